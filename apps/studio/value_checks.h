// value_checks.h - numbers the studio is given, checked against what it can write and the engine
// read back, before anything changes.
//
// The studio writes times with FormatSeconds (document_text.h); the engine reads a time as one
// finite 32-bit float. A number that formats to a text the engine refuses (1e300 s, whose text
// has 301 digits and is past the largest float) or that reads back so close to another that an
// end no longer comes after its start would be taken by the studio and fail at the next Save or
// load. Each check takes the text as the user typed it, so that its message quotes that text and
// not a long expansion of it. Plain functions of their arguments; safe from any thread.
#ifndef APPS_STUDIO_VALUE_CHECKS_H
#define APPS_STUDIO_VALUE_CHECKS_H

#include <string>

namespace studio {

// The longest `wait` of a script, in seconds (a day).
constexpr double kLongestWait = 86400;
// The most frames a second an export or a measurement takes.
constexpr int kMostFramesPerSecond = 1000;

// Reads `typed` as a number of seconds: finite, not negative unless `negative`, and written by
// the studio as a text the engine reads back. False with the reason, quoting `typed`.
bool ReadSeconds(const std::string& typed, bool negative, double& seconds, std::string& error);

// Whether a time range can be written: `start` (and `end`, unless it is infinite: an open end)
// as the studio writes them read back as finite numbers, and the end read back after the start.
// `what` names them in the message ("ball: "). False with the reason.
bool CheckWritableTiming(const std::string& what, double start, double end, std::string& error);

// Reads `typed` as a whole number from `least` to `most`. False with the reason, quoting `typed`
// and naming `what` ("FPS").
bool ReadWhole(const std::string& typed, const char* what, int least, int most, int& value,
               std::string& error);

}  // namespace studio

#endif  // APPS_STUDIO_VALUE_CHECKS_H
