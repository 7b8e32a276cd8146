// synth.h - the instruments of the soundtrack: a stereo float buffer and voices that add notes
// into it. Everything is computed in double precision from the note's parameters and a seeded
// noise generator, so the same score gives the same samples on every run.
#ifndef APPS_SOUNDTRACK_SYNTH_H
#define APPS_SOUNDTRACK_SYNTH_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace soundtrack {

constexpr int kRate = 44100;

// Two channels of float samples, and a send bus into the echo.
struct Mix {
  explicit Mix(double seconds);
  std::vector<double> left, right;
  std::vector<double> sendLeft, sendRight;  // fed through the echo before the master
  size_t frames() const { return left.size(); }
  // Adds v at frame i with pan -1 (left) .. 1 (right) and `send` of it into the echo.
  void add(size_t i, double v, double pan, double send = 0.0);
};

// The frequency of MIDI note n (69 = A 440 Hz).
double NoteHz(double n);

// Drums: t in seconds, gain 0..1.
void Kick(Mix& m, double t, double gain);
void Snare(Mix& m, double t, double gain);
void Hat(Mix& m, double t, double gain, bool open);
void Crash(Mix& m, double t, double gain);
// A noise sweep rising over `length` seconds, ending at t + length.
void Riser(Mix& m, double t, double length, double gain);

// Pitched voices: MIDI note, start and length in seconds.
void Bass(Mix& m, double t, double note, double length, double gain);
void Pad(Mix& m, double t, const std::vector<int>& notes, double length, double gain,
         double brightness);
void Lead(Mix& m, double t, double note, double length, double gain);
void Pluck(Mix& m, double t, double note, double gain, double pan);

// A one-shot impact at `rate` Hz, mono 16-bit: a sine falling from 120 to 35 Hz under a short
// noise burst, 1.5 seconds, peak 0.9 of full scale.
std::vector<int16_t> Impact(int rate);

// The echo (a ping-pong delay of `delay` seconds) over the send bus, then a gentle limiter and a
// fade over the last 2.5 seconds; -> interleaved 16-bit stereo at a peak of `peak` (fraction of
// full scale).
std::vector<int16_t> Master(Mix& m, double delay, double peak);

}  // namespace soundtrack
#endif
