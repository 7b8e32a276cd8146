/* sound.h - the sound layer: music streams, a mixer, and the output it feeds.
 *
 * Streams are opened by name through the file library (libviolib), so music can live in the
 * packed archive. MP3 (libmpg123), WAV, Ogg Vorbis, FLAC and the other formats of libsndfile
 * play; the format is told from the first bytes. Every stream is converted to 44100 Hz stereo
 * (mono is doubled, a third channel and beyond are dropped, other rates are resampled) and mixed
 * by the layer itself: each playing stream at its channel volume and pan, summed and clipped to
 * 16 bits.
 *
 * The mix goes one of two ways:
 *   - a sound device (SDL2's audio output) pulls it in real time, or
 *   - the program pulls it with fxs_mix, sample-exact: for muted and headless runs, for capture
 *     to a file, and in tests. Levels (fxs_channel_vu) are computed from the mixed samples either
 *     way, so what the effects see does not depend on whether a sound card exists.
 *
 * Handles: a stream (FxsStream*) is what fxs_stream_open returns; a channel is the number
 * fxs_stream_play returns. A stream has one channel; playing it again while it plays returns the
 * same number. Calls with a null stream or an unknown channel do nothing and report failure, so a
 * stream that did not open makes no sound and breaks nothing.
 *
 * Failures are results (null, 0, -1); each one that concerns a file writes one line to standard
 * error naming it ("sound: music.mp3: ..."). Nothing throws. The calls may be made from one
 * thread; the device's thread is the layer's own business.
 */
#ifndef PLATFORM_SOUND_SOUND_H
#define PLATFORM_SOUND_SOUND_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(FXSOUND_BUILDING)
#define FXS_API __attribute__((visibility("default")))
#else
#define FXS_API
#endif

/* The mix: 44100 frames a second, two channels (left, right), signed 16-bit samples. */
enum { FXS_RATE = 44100, FXS_CHANNELS = 2 };

/* Sound files of more bytes than this are refused by their size, before they are read (they are
 * read whole into memory): 256 MiB, about 25 minutes of 16-bit stereo WAV at 44100 Hz. */
#define FXS_MAX_FILE_BYTES ((size_t)256 * 1024 * 1024)

/* Pan: FXS_PAN_STEREO plays both sides at full volume; 0 (left) .. 128 (middle) .. 255 (right)
 * turns the other side down. */
enum { FXS_PAN_STEREO = -1 };

/* Where fxs_setup sends the mix. */
typedef enum FxsOutput {
  FXS_OUTPUT_DEVICE = 0, /* the default: the sound device, when one opens */
  FXS_OUTPUT_NONE = 1    /* no device: the program pulls the mix with fxs_mix */
} FxsOutput;

/* The layer's version, 1.0. */
FXS_API float fxs_version(void);

/* Chooses the output before fxs_setup runs; later calls change nothing. The player chooses
 * FXS_OUTPUT_NONE when muted, headless or capturing. */
FXS_API void fxs_set_output(FxsOutput output);

/* Sets the layer up once per process; later calls do nothing. With FXS_OUTPUT_DEVICE it opens the
 * sound device and starts it pulling; when no device opens, one line on standard error says why
 * and the layer goes on without one (fxs_device_active then answers 0).
 * -> 1 (the layer always works, with or without a device). */
FXS_API int fxs_setup(void);

/* -> 1 when a sound device pulls the mix in real time; 0 when nothing does, and the program
 * should pull it with fxs_mix to keep the streams moving (also before fxs_setup). */
FXS_API int fxs_device_active(void);

/* Mixes the next `frames` frames of every playing stream into out (2 x frames samples, left
 * first) and moves the streams on. With a device active it refuses (the device pulls), and
 * returns 0 with out untouched. Works without fxs_setup (silence with no streams).
 * -> frames written, 0 for frames <= 0, a null out or an active device. */
FXS_API int32_t fxs_mix(int16_t* out, int32_t frames);

/* The most frames fxs_recent_mix gives: 2048, about 46 ms. */
enum { FXS_RECENT_FRAMES = 2048 };

/* The last `frames` frames mixed (by the device or by fxs_mix), left and right averaged, as
 * floats -1..1, oldest first, into out; frames before the first mix are 0. It depends only on
 * how far the mix has gone, so a program that pulls the mix frame by frame (a capture) reads the
 * same samples at the same frame. Any thread.
 * -> frames written (frames is cut to FXS_RECENT_FRAMES), 0 for frames <= 0 or a null out. */
FXS_API int32_t fxs_recent_mix(float* out, int32_t frames);

typedef struct FxsStream FxsStream;

/* Opens a stream by name through the file library: reads the file, tells its format, and
 * prepares decoding from the start. The stream is not playing.
 * -> a stream to close with fxs_stream_close, or null (a missing file, one of more than
 * FXS_MAX_FILE_BYTES, a file that is not sound, a format or rate that cannot play, memory that
 * runs out; one line on standard error names the file and why).
 * A file damaged further on (a truncated MP3, a WAV whose header promises more than it holds)
 * opens: its playable part plays, then silence. */
FXS_API FxsStream* fxs_stream_open(const char* name);

/* Starts the stream from its current position. -> its channel number (>= 0), or -1 for null. */
FXS_API int fxs_stream_play(FxsStream* stream);

/* Stops the stream and moves it back to its start; its channel falls silent.
 * -> 1, or 0 for null. */
FXS_API int fxs_stream_stop(FxsStream* stream);

/* Moves the stream to `milliseconds` from its start (clamped at 0; past the end, it is silent).
 * Playing or not, it goes on from there. -> 1, or 0 for null. */
FXS_API int fxs_stream_set_time(FxsStream* stream, int64_t milliseconds);

/* -> the position in frames at 44100 Hz from the stream's start (how far the mix has taken it),
 * or -1 for null. */
FXS_API int64_t fxs_stream_position(FxsStream* stream);

/* Stops and releases the stream. Its channel number is free afterwards. Null is fine. */
FXS_API void fxs_stream_close(FxsStream* stream);

/* Channel volume: 0 silent .. 255 full; values outside are clamped. -> 1, or 0 for an unknown
 * channel. A new channel plays at 255. */
FXS_API int fxs_channel_set_volume(int channel, int volume);

/* Channel pan: FXS_PAN_STEREO, or 0..255 (clamped). -> 1, or 0 for an unknown channel. */
FXS_API int fxs_channel_set_pan(int channel, int pan);

/* The channel's level: the largest magnitude of its samples (after volume and pan, as a fraction
 * of full scale, 0..1) in the last 1793 to 2048 frames mixed (about 45 ms: the blocks of 256
 * frames, counted from the first frame ever mixed, that the last 2048 frames touch). It depends
 * only on how far the mix has gone, not on how the mix was pulled. 0 for an unknown, stopped or
 * silent channel, and before the first mix. */
FXS_API float fxs_channel_vu(int channel);

#ifdef __cplusplus
}
#endif
#endif /* PLATFORM_SOUND_SOUND_H */
