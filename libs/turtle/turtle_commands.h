// turtle_commands.h - the command texts of the tube extruder, read into lists
// of commands.
//
// A text is split into tokens at spaces, tabs, carriage returns and newlines.
// Keywords are exact and case-sensitive; their arguments are the tokens that
// follow, read as C integers or floats (a missing or unreadable argument reads
// as 0, an integer beyond the int32 range as its nearest end):
//
//   tex N             code 1   does nothing
//   rot V X Y Z       code 2   turn by variable V degrees about local axis (X, Y, Z)
//   draw              code 3   move forward and extrude a ring
//   [                 code 4   save the turtle
//   ]                 code 5   restore the turtle
//   width V           code 6   ring radius = variable V
//   len V             code 7   step length = variable V
//   call L            code 8   run list L one level deeper
//   add A B           code 9   variable A += variable B
//   mul A B           code 10  variable A *= variable B
//
// Any other token repeats the command read last in the same list (code 0,
// which does nothing, when there is none yet). Fields a command does not set
// keep the values of the command before it in the list. There is no syntax
// error: every text gives a list.
#ifndef LIBS_TURTLE_TURTLE_COMMANDS_H
#define LIBS_TURTLE_TURTLE_COMMANDS_H

#include <cstdint>
#include <vector>

namespace turtle {

enum Code : int32_t {
  kNothing = 0,
  kTex = 1,
  kRot = 2,
  kDraw = 3,
  kPush = 4,
  kPop = 5,
  kWidth = 6,
  kLen = 7,
  kCall = 8,
  kAdd = 9,
  kMul = 10,
};

// Six 4-byte fields: code, a, b, x, y, z.
struct Command {
  int32_t code = kNothing;
  int32_t a = 0, b = 0;
  float x = 0, y = 0, z = 0;
  bool operator==(const Command&) const = default;
};
static_assert(sizeof(Command) == 24);

// Appends the commands of `text` (NUL-terminated; null reads as "") to
// `list`. The text is not changed.
void ParseCommands(const char* text, std::vector<Command>& list);

}  // namespace turtle
#endif  // LIBS_TURTLE_TURTLE_COMMANDS_H
