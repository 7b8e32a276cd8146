// music_rows.h - the music channel's picture: 512 x 2 bytes, row 0 the spectrum and row 1 the
// waveform of the latest samples of the mix, as shaders written for the playgrounds read it.
//
// Spectrum: the last kSpectrumInput samples, Blackman-windowed, transformed; bin k of 512 (k x
// 44100 / 1024 Hz) is the magnitude |X_k| / kSpectrumInput in decibels, mapped from -100 dB
// (0) to -30 dB (255). There is no smoothing from frame to frame, so a frame's row depends on
// that frame's samples only. Waveform: the last 512 samples, -1..1 mapped to 0..255 (128 is
// silence). Pure arithmetic, any thread.
#ifndef PLUGINS_SHADERFX_COMMON_MUSIC_ROWS_H
#define PLUGINS_SHADERFX_COMMON_MUSIC_ROWS_H

#include <cstdint>

namespace shaderfx {

constexpr int kMusicWidth = 512;
constexpr int kSpectrumInput = 1024;  // samples transformed, the last ones of the mix
constexpr float kSpectrumFloorDb = -100.0f, kSpectrumCeilingDb = -30.0f;

// Fills `rows` (2 x kMusicWidth bytes: the spectrum, then the waveform) from the last
// kSpectrumInput samples of the mix, oldest first.
void MusicRows(const float samples[kSpectrumInput], uint8_t rows[2 * kMusicWidth]);

}  // namespace shaderfx

#endif  // PLUGINS_SHADERFX_COMMON_MUSIC_ROWS_H
