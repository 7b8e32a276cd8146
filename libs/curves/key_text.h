// key_text.h - the key texts of the spline effects: reading one into a spline, and writing a
// spline's keys back as text.
//
// A key is the word "KEY" (any case), the time, the spline's `dimension` values, then tension,
// bias and continuity (in that order, which differs from the key record's):
//   "KEY 0 0 0 0 0  KEY 1 0 0 0 0  KEY 2 0 0 0 0 "   (one value per key)
// Keys may come in any time order. Words are blank-separated; a number is the longest numeric
// prefix of its word in the C locale ("12abc" is 12, "abc" is 0), whatever the process locale.
//
// Bad input, and what the reader does with it (no text is ever refused as a whole):
// - Other words between keys (markers, comments) are skipped.
// - Missing numbers at the end of the text, or before the next "KEY", read as 0: a short key
//   never swallows the key after it.
// - Extra numbers after a key's 4 + dimension numbers are skipped, so a text written for
//   another dimension still gives one key per "KEY" (with its numbers shifted).
// - A key with a NaN or infinite number (also a number too large for a float) is left out,
//   with a line on the standard error saying which key and why.
// - Keys with equal times make a step (see the spline facility); negative times are fine.
// - At most kMaxKeys keys are read; the rest are left out with one line on the standard error.
#ifndef LIBS_CURVES_KEY_TEXT_H
#define LIBS_CURVES_KEY_TEXT_H

#include <string>

#include "libs/violib/violib.h"

namespace curves {

inline constexpr int kMaxKeys = 1000000;

// Reads the keys of `text` into `spline` (which keeps any keys it already has), multiplying
// every key time by `timeFactor`, and prepares it. With `progress`, writes "QSpline got key\n"
// to the debug channel (vintra/debug.h) for each key added. A null text reads as an empty one.
// Returns the largest key time after the factor, but never less than -1 (its starting value):
// -1 when no key was added.
float ReadKeyText(const char* text, VioSpline* spline, float timeFactor, bool progress);

// Checks that every key of `text` parses, for a spline of `dimension` values: each of the (up to)
// 4 + dimension words after a "KEY" that are not the next "KEY" must be a whole number in the C
// locale ("0KEY", "1,5" and "abc" are not). Other words (labels before, between and after keys)
// are fine, and so is a key cut short. Returns true, or false with
// `problem` saying which key (from 1) and where reading stopped: "key 2: '0KEY' is not a number,
// at '0KEY 2 1 0 0 0'". ReadKeyText reads any text; hosts call this first to refuse one whose
// keys would not read as written.
bool CheckKeyText(const char* text, int dimension, std::string& problem);

// The keys of `spline` from the first key on, each as "KEY %f " with the time, "%f " for each
// value, then tension, bias and continuity as "%f %f %f\n" (six decimals, C locale). A spline
// without keys gives "". Times are written divided by `timeFactor`, the factor ReadKeyText read
// them with, so the text reads back into the same keys with that factor: as the author wrote
// them, not stretched again at every save. Where a six-decimal time reads back to exactly the
// stored one, that one is written, so that writing and reading again repeats the same text. A
// factor of 0 or one that is not finite cannot be undone: the stored times are written.
std::string WriteKeyText(const VioSpline* spline, float timeFactor = 1);

// The value of one word as ReadKeyText reads it: its longest numeric prefix in the C locale
// ("inf", "nan" and exponents included; beyond the float range: infinite; none: 0).
float WordNumber(const char* word);

}  // namespace curves

#endif  // LIBS_CURVES_KEY_TEXT_H
