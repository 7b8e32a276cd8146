// turtle.h - runs the extruder's command lists: a turtle frame that turns and
// moves forward, extruding a 16-sided ring at every draw step.
//
// Matrices are 16 floats in OpenGL column order (m[12..14] the translation);
// local +z is forward. The run is bounded: the bracket stack holds 32 states,
// and a run stops after a fixed number of commands, draw steps or nested
// calls, so that no command text (a call that never ends, a grammar that
// doubles at every level) can take unbounded time or memory.
#ifndef LIBS_TURTLE_TURTLE_H
#define LIBS_TURTLE_TURTLE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "turtle_commands.h"

namespace turtle {

inline constexpr int kLists = 5;  // the axiom and four functions
inline constexpr int kVariables = 8;
inline constexpr int kStackDepth = 32;
inline constexpr int kRingPoints = 16;

struct Point {
  float x, y, z;
};

// A ring of the tube in structure coordinates, with its outward unit normals.
struct Ring {
  std::array<Point, kRingPoints> points;
  std::array<Point, kRingPoints> normals;
};

// What one run may do at most. Past any of these the run stops where it is;
// what was drawn until then stays.
struct Limits {
  int64_t commands = 4'000'000;  // commands run, calls included
  int64_t segments = 250'000;    // draw steps
  int32_t nesting = 65'536;      // calls active at once
};

// What a run did.
struct RunReport {
  int64_t commands = 0;
  int64_t segments = 0;
  bool limitReached = false;    // stopped by Limits
  bool stackOverflow = false;   // a "[" found all 32 places taken: it saved nothing
  bool stackUnderflow = false;  // a "]" found nothing saved: it restored nothing
  bool badIndex = false;  // a variable or list number outside its range: the command did nothing
};

// Receives the tube, one segment (the ring before and the new ring) at a time.
class SegmentSink {
 public:
  virtual void segment(const Ring& from, const Ring& to) = 0;

 protected:
  ~SegmentSink() = default;
};

using CommandLists = std::array<std::vector<Command>, kLists>;

// 4 x 4 helpers in the column order above, exposed for tests.
using Matrix = std::array<float, 16>;
Matrix Multiply(const Matrix& a, const Matrix& b);  // a x b
// The rotation by `radians` about the axis (x, y, z), normalised first; the
// identity for a zero (or not finite) axis.
Matrix AxisAngle(float x, float y, float z, double radians);

class Turtle {
 public:
  Turtle();

  // Runs list 0 at depth `rec` (0 or less runs nothing) from the identity
  // frame with width 0.1, length 1 and the given variables, handing every
  // segment to `sink`. Variable numbers outside 0..7 and list numbers outside
  // 0..4 make their command do nothing; a rotation about a zero axis turns
  // nothing. Reuses its own buffers: no allocation once they have grown.
  RunReport run(const CommandLists& lists, const std::array<float, kVariables>& variables,
                int32_t rec, SegmentSink& sink, const Limits& limits = Limits{});

 private:
  struct State {
    Matrix frame;
    Ring ring;
    float width, len;
    std::array<float, kVariables> variables;
  };
  struct Call {
    int32_t list;
    int32_t depth;
    size_t next;
  };

  void makeRing(Ring& ring) const;

  std::array<Point, kRingPoints> circle_;
  State state_{};
  std::array<State, kStackDepth> stack_{};
  int depth_ = 0;
  std::vector<Call> calls_;
};

}  // namespace turtle
#endif  // LIBS_TURTLE_TURTLE_H
