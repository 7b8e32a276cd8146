#include "compose.h"

#include <algorithm>
#include <cmath>

namespace soundtrack {

namespace {

constexpr double kBeat = 0.5;
constexpr double kBar = 4 * kBeat;

struct Chord {
  std::vector<int> pad;  // voicing around middle C
  int root;              // bass note
};

const Chord kAm{{57, 60, 64}, 45}, kF{{53, 57, 60}, 41}, kC{{55, 60, 64}, 48}, kG{{55, 59, 62}, 43};
const Chord kDm{{53, 57, 62}, 50}, kE{{56, 59, 64}, 40}, kEm{{55, 59, 64}, 40};
const std::vector<Chord> kVerse = {kAm, kF, kC, kG};    // i VI III VII
const std::vector<Chord> kSecond = {kDm, kAm, kF, kE};  // iv i VI V
const std::vector<Chord> kBridge = {kF, kG, kEm, kAm};

struct Note {
  double beat, note, beats;
};
// Four-bar melodies, beats from the phrase start.
const std::vector<Note> kMelodyA = {{0, 76, 1.5},    {1.5, 74, 0.5}, {2, 72, 1},     {3, 69, 1},
                                    {4, 69, 1.5},    {5.5, 72, 0.5}, {6, 77, 1},     {7, 76, 1},
                                    {8, 76, 1},      {9, 74, 0.5},   {9.5, 72, 0.5}, {10, 79, 1.5},
                                    {11.5, 76, 0.5}, {12, 74, 2},    {14, 71, 1},    {15, 74, 1}};
const std::vector<Note> kMelodyB = {
    {0, 74, 0.5}, {0.5, 77, 0.5}, {1, 81, 1},  {2, 79, 0.5}, {2.5, 77, 0.5}, {3, 76, 1},
    {4, 76, 1.5}, {5.5, 72, 0.5}, {6, 69, 2},  {8, 72, 0.5}, {8.5, 77, 0.5}, {9, 81, 1},
    {10, 84, 1},  {11, 81, 1},    {12, 80, 2}, {14, 76, 1},  {15, 71, 1}};
const std::vector<Note> kMelodyC = {{0, 72, 1},   {1, 74, 1},     {2, 77, 2},  {4, 79, 1},
                                    {5, 77, 0.5}, {5.5, 76, 0.5}, {6, 74, 2},  {8, 71, 1},
                                    {9, 74, 1},   {10, 79, 2},    {12, 76, 3}, {15, 72, 1}};

// A span of the piece: from `start` for `bars` bars (the last may be cut at `end`).
struct Span {
  double start, end;
  int bars() const { return static_cast<int>(std::ceil((end - start) / kBar - 1e-9)); }
  double bar(int b) const { return start + b * kBar; }
  bool inside(double t) const { return t >= start - 1e-9 && t < end - 1e-9; }
};

void Pads(Mix& m, const Span& s, const std::vector<Chord>& chords, double gain, double brightFrom,
          double brightTo) {
  const int n = s.bars();
  for (int b = 0; b < n; ++b) {
    const double length = std::min(kBar, s.end - s.bar(b));
    const double bright = brightFrom + (brightTo - brightFrom) * b / std::max(1, n - 1);
    Pad(m, s.bar(b), chords[b % chords.size()].pad, length, gain, bright);
  }
}

void Arpeggio(Mix& m, const Span& s, const std::vector<Chord>& chords, double gain,
              int octave = 12) {
  for (int b = 0; b < s.bars(); ++b) {
    const std::vector<int>& c = chords[b % chords.size()].pad;
    const int pattern[8] = {c[0], c[1], c[2], c[0] + 12, c[2], c[1], c[0] + 12, c[2]};
    for (int i = 0; i < 8; ++i) {
      const double t = s.bar(b) + i * kBeat / 2;
      if (s.inside(t)) Pluck(m, t, pattern[i] + octave, gain, i % 2 ? 0.45 : -0.45);
    }
  }
}

// Bass lines: 0 straight eighths with octave jumps, 1 syncopated, 2 driving sixteenths, 3 long
// notes.
void Bassline(Mix& m, const Span& s, const std::vector<Chord>& chords, int style, double gain) {
  for (int b = 0; b < s.bars(); ++b) {
    const int root = chords[b % chords.size()].root;
    const double t0 = s.bar(b);
    auto play = [&](double beat, int note, double beats) {
      if (s.inside(t0 + beat * kBeat)) Bass(m, t0 + beat * kBeat, note, beats * kBeat * 0.9, gain);
    };
    switch (style) {
      case 0:
        for (int i = 0; i < 8; ++i) play(i * 0.5, root + (i % 4 == 3 ? 12 : 0), 0.5);
        break;
      case 1:
        for (double beat : {0.0, 0.75, 1.5, 2.5, 3.0, 3.5})
          play(beat, root + (beat == 2.5 ? 12 : 0), 0.5);
        break;
      case 2:
        for (int i = 0; i < 16; ++i)
          play(i * 0.25, root + (i % 8 == 6 ? 12 : i % 8 == 7 ? 7 : 0), 0.25);
        break;
      default: play(0, root, 3.5); break;
    }
  }
}

void Melody(Mix& m, const Span& s, const std::vector<Note>& notes, double transpose, double gain) {
  for (double phrase = s.start; phrase < s.end - 1e-9; phrase += 4 * kBar)
    for (const Note& n : notes) {
      const double t = phrase + n.beat * kBeat;
      if (s.inside(t))
        Lead(m, t, n.note + transpose, std::min(n.beats * kBeat * 0.92, s.end - t), gain);
    }
}

// Drum grooves: 0 four on the floor, 1 half time, 2 kick on the first beat only.
void Drums(Mix& m, const Span& s, int groove, int hatsPerBeat, double gain, bool openHats = false) {
  for (double t = s.start; t < s.end - 1e-9; t += kBeat) {
    const int beat = static_cast<int>(std::lround((t - s.start) / kBeat)) % 4;
    if (groove == 0 || (groove == 1 && (beat == 0 || beat == 2)) || (groove == 2 && beat == 0))
      Kick(m, t, gain);
    if (groove == 1 && beat == 1) Kick(m, t + kBeat / 2, gain * 0.8);
    if ((groove == 0 && (beat == 1 || beat == 3)) || (groove == 1 && beat == 2))
      Snare(m, t, gain * 0.8);
    for (int h = 0; h < hatsPerBeat; ++h) {
      const bool offbeat = hatsPerBeat == 1;
      const double th = t + (offbeat ? kBeat / 2 : h * kBeat / hatsPerBeat);
      if (th < s.end) Hat(m, th, gain * (h == 0 ? 0.35 : 0.22), openHats && offbeat);
    }
  }
}

// A snare fill over [from, to): sixteenths growing louder.
void Fill(Mix& m, double from, double to, double gain) {
  const int n = static_cast<int>(std::lround((to - from) / (kBeat / 4)));
  for (int i = 0; i < n; ++i)
    Snare(m, from + i * kBeat / 4, gain * (0.35 + 0.65 * i / std::max(1, n - 1)));
}

}  // namespace

void Compose(Mix& m) {
  // Opening (0-30): pads brighten, the arpeggio joins at 8 s, a pulse at 16 s, a riser and a roll
  // into the first groove.
  const Span opening{0, 30};
  Pads(m, opening, kVerse, 0.32, 0.05, 0.7);
  Arpeggio(m, Span{8, 30}, kVerse, 0.16);
  Drums(m, Span{16, 28}, 2, 1, 0.55);
  Bassline(m, Span{16, 28}, kVerse, 3, 0.45);
  Riser(m, 22, 8, 0.3);
  Fill(m, 28, 30, 0.6);

  // Curves (30-50): the first groove with the main melody.
  const Span curves{30, 50};
  Crash(m, 30, 0.7);
  Pads(m, curves, kVerse, 0.18, 0.5, 0.5);
  Drums(m, Span{30, 48}, 0, 1, 0.75);
  Bassline(m, curves, kVerse, 0, 0.5);
  Melody(m, curves, kMelodyA, 0, 0.22);
  Fill(m, 48, 50, 0.55);

  // Grids (50-70): the second progression, sixteenth hats, syncopated bass, second melody.
  const Span grids{50, 70};
  Crash(m, 50, 0.7);
  Pads(m, grids, kSecond, 0.16, 0.6, 0.6);
  Drums(m, grids, 0, 4, 0.75);
  Bassline(m, grids, kSecond, 1, 0.55);
  Arpeggio(m, grids, kSecond, 0.09);
  Melody(m, grids, kMelodyB, 0, 0.2);
  Riser(m, 66, 4, 0.25);

  // 3D (70-95): half time, wide bright pads, the main melody an octave up in long lines.
  const Span scene{70, 95};
  Crash(m, 70, 0.75);
  Pads(m, scene, kVerse, 0.26, 0.8, 0.9);
  Drums(m, Span{70, 94}, 1, 2, 0.8);
  Bassline(m, scene, kVerse, 3, 0.55);
  Melody(m, Span{78, 94}, kMelodyA, 12, 0.16);
  Fill(m, 94, 95, 0.6);

  // Particles and tunnel (95-115): a breakdown without drums, then a build with a rising roll.
  Crash(m, 95, 0.5);
  Pads(m, Span{95, 115}, kVerse, 0.3, 0.2, 0.9);
  Arpeggio(m, Span{95, 115}, kVerse, 0.14, 24);
  Drums(m, Span{105, 111}, 2, 2, 0.6);
  Drums(m, Span{111, 113}, 0, 2, 0.7);
  Riser(m, 107, 8, 0.35);
  Fill(m, 113, 115, 0.75);

  // The drop (115-150): everything at once, driving bass, open hats, both melodies.
  const Span drop{115, 150};
  for (double t = 115; t < 150; t += 8 * kBar) Crash(m, t, 0.7);
  Pads(m, drop, kVerse, 0.2, 0.7, 0.7);
  Drums(m, Span{115, 147}, 0, 1, 0.85, true);
  Drums(m, Span{115, 147}, 2, 4, 0.3);
  Bassline(m, drop, kVerse, 2, 0.5);
  Melody(m, Span{115, 131}, kMelodyA, 0, 0.22);
  Melody(m, Span{131, 147}, kMelodyA, 12, 0.17);
  Arpeggio(m, drop, kVerse, 0.08, 24);
  Fill(m, 147, 150, 0.7);

  // Bridge (150-170): the third progression, lighter drums, a new melody.
  const Span bridge{150, 170};
  Crash(m, 150, 0.6);
  Pads(m, bridge, kBridge, 0.22, 0.4, 0.6);
  Drums(m, Span{150, 168}, 0, 2, 0.65);
  Bassline(m, bridge, kBridge, 1, 0.5);
  Melody(m, bridge, kMelodyC, 0, 0.2);
  Fill(m, 168, 170, 0.6);

  // Outro (170-180): one last hit, the pads and the arpeggio settle on A minor.
  Crash(m, 170, 0.7);
  Kick(m, 170, 0.9);
  Pads(m, Span{170, 178}, kVerse, 0.3, 0.6, 0.1);
  Pad(m, 178, kAm.pad, 1.4, 0.3, 0.1);
  Arpeggio(m, Span{170, 176}, kVerse, 0.12);
  Bass(m, 178, kAm.root - 12, 1.5, 0.5);
}

}  // namespace soundtrack
