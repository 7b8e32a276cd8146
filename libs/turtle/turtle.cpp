/*
 * Interprets command lists as a turtle that sweeps a ring through space and hands each pair of
 * successive rings to a sink. The constructor prepares a unit circle; run resets the state, then
 * steps through an explicit stack of calls instead of recursing, so nesting is bounded by a limit
 * and not by the machine stack. Rotations and draws change the current frame, makeRing places the
 * circle in it, and push and pop copy the whole state.
 */
#include "turtle.h"

#include <cmath>

namespace turtle {

namespace {
constexpr double kPi = 3.141592653589793;
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool ValidVariable(int32_t v) { return v >= 0 && v < kVariables; }
}  // namespace

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix c;
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      // Element (row, col) sits at index 4 * col + row. Summing in double rounds to float only
      // once per element.
      for (int k = 0; k < 4; ++k) sum += double(a[4 * k + row]) * b[4 * col + k];
      c[4 * col + row] = float(sum);
    }
  return c;
}

Matrix AxisAngle(float ax, float ay, float az, double radians) {
  const double length = std::sqrt(double(ax) * ax + double(ay) * ay + double(az) * az);
  // The negated test also catches a NaN length, which a plain length <= 0 would let through.
  if (!(length > 0) || !std::isfinite(length)) return kIdentity;
  const double x = ax / length, y = ay / length, z = az / length;
  const double c = std::cos(radians), s = std::sin(radians), k = 1 - c;
  // The values are listed column by column. A quarter turn about (0, 0, 1) gives m[1] = -1, so
  // local +x turns to -y.
  return {float(c + k * x * x),
          float(k * x * y - z * s),
          float(k * x * z + y * s),
          0,
          float(k * x * y + z * s),
          float(c + k * y * y),
          float(k * y * z - x * s),
          0,
          float(k * x * z - y * s),
          float(k * y * z + x * s),
          float(c + k * z * z),
          0,
          0,
          0,
          0,
          1};
}

Turtle::Turtle() {
  for (int i = 0; i < kRingPoints; ++i)
    circle_[size_t(i)] = {float(std::cos(i * kPi / 8)), float(std::sin(i * kPi / 8)), 0};
}

void Turtle::makeRing(Ring& ring) const {
  const Matrix& m = state_.frame;
  const float w = state_.width;
  for (size_t i = 0; i < kRingPoints; ++i) {
    const float cx = circle_[i].x, cy = circle_[i].y;  // the circle's z is 0
    const Point d = {m[0] * cx + m[4] * cy, m[1] * cx + m[5] * cy, m[2] * cx + m[6] * cy};
    // The direction is stored before scaling by width, so the normal keeps unit length as long as
    // the frame is a pure rotation.
    ring.normals[i] = d;
    ring.points[i] = {d.x * w + m[12], d.y * w + m[13], d.z * w + m[14]};
  }
}

RunReport Turtle::run(const CommandLists& lists, const std::array<float, kVariables>& variables,
                      int32_t rec, SegmentSink& sink, const Limits& limits) {
  RunReport report;
  state_.frame = kIdentity;
  state_.width = 0.1f;
  state_.len = 1.0f;
  state_.variables = variables;
  makeRing(state_.ring);
  depth_ = 0;
  calls_.clear();
  if (rec <= 0) return report;
  calls_.push_back({0, rec, 0});

  Ring fresh;
  while (!calls_.empty()) {
    Call& top = calls_.back();
    const std::vector<Command>& list = lists[size_t(top.list)];
    if (top.next >= list.size()) {
      calls_.pop_back();
      continue;
    }
    // The index advances before the command runs, so after a call the list resumes at the command
    // behind it.
    const Command& c = list[top.next++];
    if (report.commands == limits.commands) {
      report.limitReached = true;
      break;
    }
    ++report.commands;
    auto& v = state_.variables;
    switch (c.code) {
      case kRot:
        if (!ValidVariable(c.a)) {
          report.badIndex = true;
          break;
        }
        // Multiplying on the right makes the turn act about the turtle's local axes. The factor
        // converts degrees: 90 becomes pi / 2.
        state_.frame = Multiply(state_.frame,
                                AxisAngle(c.x, c.y, c.z, v[size_t(c.a)] * 2 * kPi * (1.0 / 360)));
        break;
      case kDraw: {
        if (report.segments == limits.segments) {
          report.limitReached = true;
          // The break leaves only the switch; emptying the call stack is what ends the loop.
          calls_.clear();
          break;
        }
        Matrix& m = state_.frame;  // frame x translation (0, 0, len)
        const float len = state_.len;
        m[12] = m[8] * len + m[12];
        m[13] = m[9] * len + m[13];
        m[14] = m[10] * len + m[14];
        makeRing(fresh);
        sink.segment(state_.ring, fresh);
        // The next segment starts from this ring as drawn, so a later width change tapers the tube
        // between the two rings.
        state_.ring = fresh;
        ++report.segments;
        break;
      }
      case kPush:
        if (depth_ == kStackDepth) {
          report.stackOverflow = true;
          break;
        }
        // The copy includes ring and variables, so a pop also undoes add and mul, and a branch
        // starts from the ring saved here.
        stack_[size_t(depth_++)] = state_;
        break;
      case kPop:
        if (depth_ == 0) {
          report.stackUnderflow = true;
          break;
        }
        state_ = stack_[size_t(--depth_)];
        break;
      case kWidth:
      case kLen:
        if (!ValidVariable(c.a)) {
          report.badIndex = true;
          break;
        }
        (c.code == kWidth ? state_.width : state_.len) = v[size_t(c.a)];
        break;
      case kAdd:
      case kMul:
        if (!ValidVariable(c.a) || !ValidVariable(c.b)) {
          report.badIndex = true;
          break;
        }
        v[size_t(c.a)] =
            c.code == kAdd ? v[size_t(c.b)] + v[size_t(c.a)] : v[size_t(c.b)] * v[size_t(c.a)];
        break;
      case kCall: {
        if (c.a < 0 || c.a >= kLists) {
          report.badIndex = true;
          break;
        }
        // With rec 3 the first list runs at depth 3, its callee at 2 and the next at 1; calls made
        // at depth 1 are skipped but still count as commands.
        const int32_t depth = top.depth - 1;  // `top` is not valid after the push
        if (depth <= 0) break;
        if (int64_t(calls_.size()) == limits.nesting) {
          report.limitReached = true;
          calls_.clear();
          break;
        }
        calls_.push_back({c.a, depth, 0});
        break;
      }
      default:  // tex and code 0
        break;
    }
  }
  calls_.clear();
  return report;
}

}  // namespace turtle
