// fxcalc - evaluates one formula and prints its value.
//
//   fxcalc [--grid] [NAME=VALUE ...] TEXT
//
// The assignments set variables of the chosen resolver's table before the
// evaluation: t, a, b, c, d, u_x, u_y, u_z, v_x, v_y, v_z for the expression
// effects' resolver (the default), or t, row, col, numrow, numcol with --grid.
// TEXT is always the last argument. The value is printed with "%.9g". A text
// that is not a formula fails as in the effects: "parse error" on the standard
// output and exit status 1. Wrong usage: a message on the standard error and
// exit status 2.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "libs/formula/formula.h"
#include "libs/formula/process_end.h"
#include "libs/formula/scanner.h"

namespace {

constexpr const char* kUsage =
    "usage: fxcalc [--grid] [NAME=VALUE ...] TEXT\n"
    "  Evaluates the formula TEXT and prints its value.\n"
    "  NAME is one of t a b c d u_x u_y u_z v_x v_y v_z,\n"
    "  or with --grid one of t row col numrow numcol.\n";

int UsageError(const std::string& message) {
  std::fprintf(stderr, "fxcalc: %s\n%s", message.c_str(), kUsage);
  return 2;
}

// The table entry a variable name stands for, or null.
float* Variable(bool grid, std::string_view name) {
  if (grid) {
    formula::GridVariableTable& g = formula::GridVariables();
    if (name == "t") return &g.t;
    if (name == "row") return &g.row;
    if (name == "col") return &g.col;
    if (name == "numrow") return &g.numrow;
    if (name == "numcol") return &g.numcol;
    return nullptr;
  }
  formula::EffectVariableTable& e = formula::EffectVariables();
  const std::pair<std::string_view, float*> names[] = {
      {"t", &e.t},     {"a", &e.a},     {"b", &e.b},     {"c", &e.c},
      {"d", &e.d},     {"u_x", &e.u_x}, {"u_y", &e.u_y}, {"u_z", &e.u_z},
      {"v_x", &e.v_x}, {"v_y", &e.v_y}, {"v_z", &e.v_z},
  };
  for (const auto& [n, p] : names)
    if (n == name) return p;
  return nullptr;
}

// A value written as a number of the formula language, with an optional sign: digits, or digits
// with a point and more digits, or a point and digits ("2", "-0.5", ".25"); no exponent, no
// trailing point, no "inf" or "nan", so that a value reads as it would inside a formula.
bool ParseValue(std::string_view text, float* value) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  const size_t whole = i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    const size_t fraction = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == fraction) return false;  // "5." is not a number of the language
  } else if (whole == 0) {
    return false;
  }
  if (i != text.size()) return false;
  const float v = formula::NumberValue(text.data(), text.data() + text.size());
  *value = negative ? -v : v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 2) return UsageError("no formula given");

  bool grid = false;
  int last = argc - 1;  // TEXT
  // --grid must come first: it decides which names the assignments accept.
  int first = 1;
  if (last > 1 && std::strcmp(argv[1], "--grid") == 0) {
    grid = true;
    first = 2;
  }
  for (int i = first; i < last; ++i) {
    std::string_view arg = argv[i];
    size_t eq = arg.find('=');
    if (eq == std::string_view::npos)
      return UsageError("'" + std::string(arg) + "' is not NAME=VALUE");
    std::string_view name = arg.substr(0, eq);
    float* slot = Variable(grid, name);
    if (!slot)
      return UsageError("unknown variable '" + std::string(name) + "'" +
                        (grid ? " for --grid" : ""));
    float value = 0;
    if (!ParseValue(arg.substr(eq + 1), &value))
      return UsageError("'" + std::string(arg.substr(eq + 1)) + "' is not a number (in " +
                        std::string(arg) + ")");
    *slot = value;
  }

  // A text that is not a formula ends fxcalc as it ends the player.
  formula::SetFaultReport(formula::EndProcessOverFault);
  float value = formula::EvaluateExpression(
      argv[last], grid ? formula::GridNameResolver : formula::EffectNameResolver);
  std::printf("%.9g\n", static_cast<double>(value));
  return 0;
}
