#include "turtle_commands.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace turtle {

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class Tokens {
 public:
  explicit Tokens(const char* text) : at_(text ? text : "") {}

  // The next token, or an empty view at the end of the text.
  std::string_view next() {
    while (*at_ && IsSeparator(*at_)) ++at_;
    const char* start = at_;
    while (*at_ && !IsSeparator(*at_)) ++at_;
    return {start, size_t(at_ - start)};
  }

  // The next token as an integer like atoi, without its undefined overflow.
  int32_t nextInt() {
    const std::string token(next());
    const long long v = std::strtoll(token.c_str(), nullptr, 10);
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
  }

  float nextFloat() {
    const std::string token(next());
    return float(std::strtod(token.c_str(), nullptr));
  }

 private:
  const char* at_;
};

}  // namespace

void ParseCommands(const char* text, std::vector<Command>& list) {
  Tokens tokens(text);
  // Each command starts from the fields of the one before it in the list.
  Command current = list.empty() ? Command{} : list.back();
  bool any = !list.empty();
  for (std::string_view t = tokens.next(); !t.empty(); t = tokens.next()) {
    if (t == "tex") {
      current.code = kTex;
      current.a = tokens.nextInt();
    } else if (t == "rot") {
      current.code = kRot;
      current.a = tokens.nextInt();
      current.x = tokens.nextFloat();
      current.y = tokens.nextFloat();
      current.z = tokens.nextFloat();
    } else if (t == "draw") {
      current.code = kDraw;
    } else if (t == "[") {
      current.code = kPush;
    } else if (t == "]") {
      current.code = kPop;
    } else if (t == "width") {
      current.code = kWidth;
      current.a = tokens.nextInt();
    } else if (t == "len") {
      current.code = kLen;
      current.a = tokens.nextInt();
    } else if (t == "call") {
      current.code = kCall;
      current.a = tokens.nextInt();
    } else if (t == "add" || t == "mul") {
      current.code = t == "add" ? kAdd : kMul;
      current.a = tokens.nextInt();
      current.b = tokens.nextInt();
    } else if (!any) {
      current.code = kNothing;  // nothing read yet to repeat
    }
    list.push_back(current);
    any = true;
  }
}

}  // namespace turtle
