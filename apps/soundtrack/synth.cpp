/*
 * Synthesizes instruments sample by sample and adds them into a shared stereo mix, then turns that
 * mix into 16-bit samples. Each instrument converts its start time to a frame, runs its own
 * oscillators, filters and envelope, and hands the values to Mix::add, which also fills a pair of
 * echo send lines. Master comes last: it reads those sends, adds the echo and sets the level.
 * Impact stands apart, rendering its own mono buffer without a mix.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace soundtrack {

namespace {

constexpr double kTau = 6.283185307179586;

// A fixed linear congruential generator for every noise: one sequence, whatever the platform.
struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed * 2654435761u + 1u) {}
  // The unsigned arithmetic wraps modulo 2^32 by definition. The top 24 bits, 0 to 16777215, are
  // scaled to run from -1 to just under 1.
  double next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;  // -1 .. 1
  }
};

// Seeds noise from the start time, so that each hit is its own but the same on every run.
uint32_t SeedOf(double t, uint32_t salt) {
  // The salt keeps instruments that start together from sharing one noise: at 0.5 s a snare gets
  // 500 * 31 + 7 = 15507 and a hat 15513.
  return static_cast<uint32_t>(std::llround(t * 1000.0)) * 31u + salt;
}

// Rounds to the nearest frame and clamps negative times to 0, which also keeps the unsigned cast
// defined. Used for durations as well as start times.
size_t FrameOf(double t) { return static_cast<size_t>(std::max(0.0, std::floor(t * kRate + 0.5))); }

// A band-limited-enough saw from a phase in [0, 1) (with a small polynomial smoothing at the wrap).
double Saw(double phase, double dt) {
  double v = 2.0 * phase - 1.0;
  // dt is the phase step per sample. Within one step of the wrap the jump from 1 to -1 is bent so
  // that both sides meet at 0: at phase 0 the correction is -1, giving -1 + 1 = 0, and at phase dt
  // it has shrunk to 0.
  if (phase < dt) {
    const double x = phase / dt;
    v -= x + x - x * x - 1.0;
  } else if (phase > 1.0 - dt) {
    const double x = (phase - 1.0) / dt;
    v -= x * x + x + x + 1.0;
  }
  return v;
}

// One-pole low-pass.
struct LowPass {
  double y = 0.0;
  double step(double x, double cutoffHz) {
    // The coefficient is worked out on each call, so callers can sweep the cutoff. The filter
    // remembers its last output, so each voice needs its own, stepped once per sample.
    const double a = 1.0 - std::exp(-kTau * cutoffHz / kRate);
    y += a * (x - y);
    return y;
  }
};

}  // namespace

// The other three buffers take their size from left, so left has to be declared before them in the
// class.
Mix::Mix(double seconds)
    : left(FrameOf(seconds)), right(left.size()), sendLeft(left.size()), sendRight(left.size()) {}

void Mix::add(size_t i, double v, double pan, double send) {
  // Tails that ring past the end of the piece are dropped here, so instruments need no length
  // check of their own.
  if (i >= left.size()) return;
  // Equal-power panning: the squares of the two gains add up to 1, so loudness holds as a sound
  // moves. Pan must stay within -1 to 1; 0.6 gives about 0.45 left and 0.89 right.
  const double l = std::sqrt(0.5 * (1.0 - pan)), r = std::sqrt(0.5 * (1.0 + pan));
  left[i] += v * l;
  right[i] += v * r;
  sendLeft[i] += v * l * send;
  sendRight[i] += v * r * send;
}

// Note 69 is 440 Hz and 12 steps double the frequency, so 57 gives 220. Fractions are allowed, and
// Pad detunes with them.
double NoteHz(double n) { return 440.0 * std::pow(2.0, (n - 69.0) / 12.0); }

void Kick(Mix& m, double t, double gain) {
  const size_t start = FrameOf(t), n = FrameOf(0.45);
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double s = static_cast<double>(i) / kRate;
    // The pitch drops from 158 Hz towards 48. Since it changes, the phase is summed step by step;
    // hz * s would bend the sweep wrongly.
    const double hz = 48.0 + 110.0 * std::exp(-s * 28.0);
    phase += hz / kRate;
    const double body = std::sin(kTau * phase) * std::exp(-s * 7.0);
    const double click = s < 0.004 ? (1.0 - s / 0.004) * 0.4 : 0.0;
    m.add(start + i, gain * (body + click), 0.0);
  }
}

void Snare(Mix& m, double t, double gain) {
  Noise noise(SeedOf(t, 7));
  LowPass lp;
  const size_t start = FrameOf(t), n = FrameOf(0.3);
  for (size_t i = 0; i < n; ++i) {
    const double s = static_cast<double>(i) / kRate;
    const double white = noise.next();
    const double bright = white - lp.step(white, 1200.0);  // high-passed noise
    const double tone = std::sin(kTau * 185.0 * s) * std::exp(-s * 30.0);
    m.add(start + i, gain * (0.55 * bright * std::exp(-s * 16.0) + 0.45 * tone), 0.05, 0.12);
  }
}

void Hat(Mix& m, double t, double gain, bool open) {
  Noise noise(SeedOf(t, 13));
  LowPass lp;
  const double decay = open ? 9.0 : 55.0;
  // The length goes with the decay: by the cut the envelope is down to about 0.04 open and 0.01
  // closed, so changing one calls for changing the other.
  const size_t start = FrameOf(t), n = FrameOf(open ? 0.35 : 0.08);
  for (size_t i = 0; i < n; ++i) {
    const double s = static_cast<double>(i) / kRate;
    const double white = noise.next();
    m.add(start + i, gain * 0.5 * (white - lp.step(white, 7000.0)) * std::exp(-s * decay), 0.3);
  }
}

void Crash(Mix& m, double t, double gain) {
  Noise noise(SeedOf(t, 17));
  LowPass lp;
  const size_t start = FrameOf(t), n = FrameOf(2.5);
  for (size_t i = 0; i < n; ++i) {
    const double s = static_cast<double>(i) / kRate;
    const double white = noise.next();
    const double v = gain * 0.45 * (white - lp.step(white, 4000.0)) * std::exp(-s * 1.8);
    // Alternate frames lean left and right, so the two channels carry differing noise and the
    // cymbal sounds wide.
    m.add(start + i, v, (i & 1) ? 0.5 : -0.5, 0.25);
  }
}

void Riser(Mix& m, double t, double length, double gain) {
  Noise noise(SeedOf(t, 23));
  LowPass lp;
  const size_t start = FrameOf(t), n = FrameOf(length);
  for (size_t i = 0; i < n; ++i) {
    // x runs from 0 to just under 1 and drives cutoff, loudness and three pan sweeps. Halfway the
    // cutoff is 2550 Hz and the loudness a quarter. There is no release: the sound stops at its
    // loudest.
    const double x = static_cast<double>(i) / static_cast<double>(n);
    const double v = lp.step(noise.next(), 300.0 + 9000.0 * x * x);
    m.add(start + i, gain * v * x * x, std::sin(kTau * x * 3.0) * 0.6, 0.3);
  }
}

void Bass(Mix& m, double t, double note, double length, double gain) {
  const double hz = NoteHz(note), dt = hz / kRate;
  LowPass lp1, lp2;
  // The extra 0.05 s holds the release, which begins once length has passed.
  const size_t start = FrameOf(t), n = FrameOf(length + 0.05);
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double s = static_cast<double>(i) / kRate;
    phase += dt;
    // Saw expects a phase in [0, 1), so it is wrapped after each step.
    phase -= std::floor(phase);
    const double raw = 0.7 * Saw(phase, dt) + 0.5 * std::sin(kTau * phase);
    const double cutoff = 180.0 + 1400.0 * std::exp(-s * 12.0);
    const double env =
        std::min(1.0, s / 0.004) * (s < length ? 1.0 : std::max(0.0, 1.0 - (s - length) / 0.05));
    m.add(start + i, gain * env * lp2.step(lp1.step(raw, cutoff), cutoff * 1.5), 0.0);
  }
}

void Pad(Mix& m, double t, const std::vector<int>& notes, double length, double gain,
         double brightness) {
  // The 0.6 s release rings on after length, so chords placed back to back overlap.
  const size_t start = FrameOf(t), n = FrameOf(length + 0.6);
  const double detune[3] = {-0.09, 0.0, 0.11};
  const double pans[3] = {-0.6, 0.0, 0.6};
  for (size_t k = 0; k < notes.size(); ++k) {
    for (int d = 0; d < 3; ++d) {
      const double hz = NoteHz(notes[k] + detune[d]), dt = hz / kRate;
      // Staggered starting phases keep the detuned voices from beginning in step. The value may
      // exceed 1 (k = 2, d = 2 gives 1.04); the wrap below brings it back before use.
      double phase = 0.13 * static_cast<double>(k * 3 + d);
      LowPass lp;
      for (size_t i = 0; i < n; ++i) {
        const double s = static_cast<double>(i) / kRate;
        phase += dt;
        phase -= std::floor(phase);
        const double attack = std::min(1.0, s / 0.25);
        const double release = s < length ? 1.0 : std::max(0.0, 1.0 - (s - length) / 0.6);
        const double v = lp.step(Saw(phase, dt), 500.0 + 2500.0 * brightness);
        // The division evens out the three voices of a note, not the number of notes, so bigger
        // chords come out louder.
        m.add(start + i, gain * attack * release * v / 3.0, pans[d] * 0.8, 0.35);
      }
    }
  }
}

void Lead(Mix& m, double t, double note, double length, double gain) {
  const double hz = NoteHz(note);
  const size_t start = FrameOf(t), n = FrameOf(length + 0.12);
  double phase = 0.0;
  LowPass lp;
  for (size_t i = 0; i < n; ++i) {
    const double s = static_cast<double>(i) / kRate;
    // Vibrato of 0.4 % either way at 5.5 Hz, eased in over the first 0.3 s so that the note starts
    // on pitch.
    const double vibrato = 1.0 + 0.004 * std::sin(kTau * 5.5 * s) * std::min(1.0, s / 0.3);
    phase += hz * vibrato / kRate;
    phase -= std::floor(phase);
    const double pulse = (phase < 0.35 ? 1.0 : -1.0) * 0.6 + Saw(phase, hz / kRate) * 0.4;
    const double env =
        std::min(1.0, s / 0.01) *
        (s < length ? 0.85 + 0.15 * std::exp(-s * 6.0) : std::max(0.0, 1.0 - (s - length) / 0.12));
    m.add(start + i, gain * env * lp.step(pulse, 2600.0), 0.15, 0.45);
  }
}

void Pluck(Mix& m, double t, double note, double gain, double pan) {
  const double hz = NoteHz(note);
  const size_t start = FrameOf(t), n = FrameOf(0.4);
  LowPass lp;
  for (size_t i = 0; i < n; ++i) {
    const double s = static_cast<double>(i) / kRate;
    // The pitch is constant, so the phase comes straight from the time, with no running sum.
    const double phase = hz * s - std::floor(hz * s);
    const double tri = 4.0 * std::fabs(phase - 0.5) - 1.0;
    const double v =
        lp.step(tri + 0.3 * Saw(phase, hz / kRate), 800.0 + 5000.0 * std::exp(-s * 20.0));
    m.add(start + i, gain * v * std::exp(-s * 9.0), pan, 0.5);
  }
}

std::vector<int16_t> Impact(int rate) {
  Noise noise(99);
  LowPass lp;
  const size_t n = static_cast<size_t>(rate * 3 / 2);
  std::vector<double> v(n);
  double phase = 0.0, top = 1e-9;
  for (size_t i = 0; i < n; ++i) {
    const double s = static_cast<double>(i) / rate;
    phase += (35.0 + 85.0 * std::exp(-s * 6.0)) / rate;
    const double boom = std::sin(kTau * phase) * std::exp(-s * 2.5);
    const double burst = lp.step(noise.next(), 3000.0) * std::exp(-s * 9.0);
    // tanh rounds off the peaks, and the second factor ramps the last 0.05 s down so that the end
    // does not click.
    v[i] = std::tanh(1.5 * boom + 0.8 * burst) *
           std::min(1.0, static_cast<double>(n - i) / (0.05 * rate));
    top = std::max(top, std::fabs(v[i]));
  }
  std::vector<int16_t> out(n);
  for (size_t i = 0; i < n; ++i)
    out[i] = static_cast<int16_t>(std::lround(v[i] / top * 0.9 * 32767.0));
  return out;
}

// Changes the mix in place, so call it once, after all instruments are in; a second call would add
// the echo again. Keep peak at 1 or below, or the 16-bit casts overflow.
std::vector<int16_t> Master(Mix& m, double delay, double peak) {
  const size_t frames = m.frames(), d = FrameOf(delay);
  // Ping-pong echo: what comes back on one side feeds the other side's line.
  std::vector<double> lineL(frames), lineR(frames);
  for (size_t i = 0; i < frames; ++i) {
    const double outL = i >= d ? lineL[i - d] : 0.0, outR = i >= d ? lineR[i - d] : 0.0;
    // A left send of 1 returns on the left at 0.35 after one delay, then on the right at 0.45 *
    // 0.35 = 0.1575 after two, and so on, fading by 0.45 each time.
    lineL[i] = m.sendLeft[i] + 0.45 * outR;
    lineR[i] = m.sendRight[i] + 0.45 * outL;
    m.left[i] += 0.35 * outL;
    m.right[i] += 0.35 * outR;
  }
  double top = 1e-9;
  const size_t fade = FrameOf(2.5);  // the last seconds fade to silence
  for (size_t i = 0; i < frames; ++i) {
    // Written as i + fade > frames because frames - fade would wrap around for a piece shorter
    // than the fade.
    const double g =
        i + fade > frames ? static_cast<double>(frames - i) / static_cast<double>(fade) : 1.0;
    m.left[i] = std::tanh(m.left[i] * 0.9) * g;
    m.right[i] = std::tanh(m.right[i] * 0.9) * g;
    // One maximum for both channels, taken after the fade, so that a single scale keeps the stereo
    // balance.
    top = std::max({top, std::fabs(m.left[i]), std::fabs(m.right[i])});
  }
  std::vector<int16_t> out(2 * frames);
  const double scale = peak / top * 32767.0;
  for (size_t i = 0; i < frames; ++i) {
    out[2 * i] = static_cast<int16_t>(std::lround(m.left[i] * scale));
    out[2 * i + 1] = static_cast<int16_t>(std::lround(m.right[i] * scale));
  }
  return out;
}

}  // namespace soundtrack
