/*
 * Turns a block of audio samples into two rows of bytes that a shader can read as a texture. The
 * samples are windowed, transformed and scaled to decibels for the first row, and the newest ones
 * are scaled directly for the second. Nothing is kept between calls.
 */
#include "music_rows.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace shaderfx {

namespace {

// In-place radix-2 transform of a power-of-two length.
void Transform(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // Puts the elements in bit-reversed order, with j as the reversed counter: for n = 8, element 1
  // (001) trades places with 4 (100). The i < j test swaps each pair once.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t length = 2; length <= n; length <<= 1) {
    const double angle = -2 * std::numbers::pi / double(length);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += length) {
      std::complex<double> w(1);
      for (size_t k = 0; k < length / 2; ++k) {
        const std::complex<double> u = a[i + k], v = a[i + k + length / 2] * w;
        a[i + k] = u + v;
        a[i + k + length / 2] = u - v;
        w *= step;
      }
    }
  }
}

uint8_t Byte(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); }

}  // namespace

void MusicRows(const float samples[kSpectrumInput], uint8_t rows[2 * kMusicWidth]) {
  std::vector<std::complex<double>> a(kSpectrumInput);
  for (int i = 0; i < kSpectrumInput; ++i) {
    const double x = 2 * std::numbers::pi * i / (kSpectrumInput - 1);
    const double window = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
    const float s = samples[i];
    // One NaN or infinity would spread through the transform to the whole row, so it counts as
    // silence.
    a[size_t(i)] = std::isfinite(s) ? s * window : 0.0;
  }
  Transform(a);
  for (int k = 0; k < kMusicWidth; ++k) {
    const double magnitude = std::abs(a[size_t(k)]) / kSpectrumInput;
    // Zero has no logarithm; -1000 dB clamps to byte 0. A level of -65 dB gives 35 / 70 * 255 =
    // 127.5, rounded to 128.
    const double db = magnitude > 0 ? 20 * std::log10(magnitude) : -1000.0;
    rows[k] = Byte((db - kSpectrumFloorDb) / (kSpectrumCeilingDb - kSpectrumFloorDb) * 255);
  }
  for (int i = 0; i < kMusicWidth; ++i) {
    const float s = samples[kSpectrumInput - kMusicWidth + i];
    // A sample of 1.0 gives 256, which Byte clamps to 255.
    rows[kMusicWidth + i] = Byte(128 + 128 * double(std::isfinite(s) ? s : 0.0f));
  }
}

}  // namespace shaderfx
