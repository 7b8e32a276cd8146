/*
 * Turns an author's fragment shader into the text the driver compiles and maps the driver's
 * messages back. DetectForm decides whether the text needs wrapping, and AssembleFragmentSource
 * then puts a version line and missing declarations in front and a main behind. The number of
 * lines put in front travels as linesBefore to MapDriverLog, which subtracts it. Searches run on a
 * copy with comments blanked out, while the text handed on keeps them.
 */
#include "glsl_source.h"

#include <cctype>
#include <regex>

namespace shaderfx {

namespace {

// `text` with comments replaced by blanks (line breaks kept), so that searches see code only.
std::string WithoutComments(std::string_view text) {
  // Blanks replace characters one for one, so an offset found in the result fits the original text
  // too; AssembleFragmentSource relies on that to cut out the version line.
  std::string out(text);
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '/' && out[i + 1] == '/') {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
    } else if (out[i] == '/' && out[i + 1] == '*') {
      out[i] = out[i + 1] = ' ';
      for (i += 2; i < out.size() && !(out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/');
           ++i)
        if (out[i] != '\n') out[i] = ' ';
      if (i + 1 < out.size()) out[i] = out[i + 1] = ' ';
    }
  }
  return out;
}

const char* VersionLine(GlslDialect dialect) {
  return dialect == GlslDialect::kCompat330 ? "#version 330 compatibility\n" : "#version 130\n";
}

// The playground's inputs, as the wrapper declares them for a mainImage shader.
constexpr const char kStandardUniforms[] =
    "uniform vec3 iResolution;\n"
    "uniform float iTime;\n"
    "uniform float iTimeDelta;\n"
    "uniform int iFrame;\n"
    "uniform float iFrameRate;\n"
    "uniform vec4 iMouse;\n"
    "uniform vec4 iDate;\n"
    "uniform float iSampleRate;\n"
    "uniform sampler2D iChannel0;\n"
    "uniform sampler2D iChannel1;\n"
    "uniform sampler2D iChannel2;\n"
    "uniform sampler2D iChannel3;\n"
    "uniform vec3 iChannelResolution[4];\n"
    "uniform float iChannelTime[4];\n"
    "uniform vec2 fx_Origin;\n";

// gl_FragCoord counts from the window's lower left corner; subtracting fx_Origin makes mainImage's
// coordinates count from that point instead.
constexpr const char kMainImageCall[] =
    "\nvoid main() {\n"
    "  vec4 fx_colour = vec4(0.0);\n"
    "  mainImage(fx_colour, gl_FragCoord.xy - fx_Origin);\n"
    "  gl_FragColor = fx_colour;\n"
    "}\n";

int CountIn(std::string_view text, char c) {
  int n = 0;
  for (char k : text) n += k == c;
  return n;
}

}  // namespace

int CountLines(std::string_view text) {
  if (text.empty()) return 0;
  // "a\nb" has one line break and an unfinished last line, so 2 lines; "a\n" has 1.
  return CountIn(text, '\n') + (text.back() == '\n' ? 0 : 1);
}

ShaderForm DetectForm(std::string_view text) {
  const std::string code = WithoutComments(text);
  static const std::regex mainImage(R"(\bmainImage\s*\()");
  // The bracket has to follow main, so "void mainImage(" is not taken for a main.
  static const std::regex main(R"(\bvoid\s+main\s*\()");
  if (std::regex_search(code, mainImage) && !std::regex_search(code, main))
    return ShaderForm::kMainImage;
  return ShaderForm::kPlain;
}

AssembledSource AssembleFragmentSource(std::string_view text, GlslDialect dialect) {
  AssembledSource out;
  out.form = DetectForm(text);
  const std::string code = WithoutComments(text);

  // The author's own version line, when the first line with code is one.
  std::string_view body = text;
  std::string version = VersionLine(dialect);
  size_t first = code.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && code.compare(first, 8, "#version") == 0) {
    const size_t end = text.find('\n', first);
    const size_t cut = end == std::string_view::npos ? text.size() : end + 1;
    version = std::string(text.substr(0, cut));
    if (version.back() != '\n') version += '\n';
    body = text.substr(cut);
    // Blank lines and comments ahead of #version are kept with it, since GLSL allows those in
    // front of it. The kept lines are subtracted here and counted back in with `version` below, so
    // a blank line and a version line give -2 + 2 = 0.
    out.linesBefore = -CountIn(text.substr(0, cut), '\n');  // the author's lines kept in front
    if (text.substr(0, cut).back() != '\n') out.linesBefore -= 1;
  }

  std::string prefix;
  if (out.form == ShaderForm::kMainImage) {
    prefix = kStandardUniforms;
    for (int i = 0; i < 8; ++i) {
      const std::string name = "p" + std::to_string(i);
      // The search runs on the text without comments, so a declaration that is commented out does
      // not count, and the closing word boundary keeps p1 from matching p10.
      if (!std::regex_search(code, std::regex("\\buniform\\s+\\w+\\s+" + name + "\\b")))
        prefix += "uniform float " + name + ";\n";
    }
    for (int i = 0; i < 4; ++i) {
      const std::string name = "v" + std::to_string(i);
      if (!std::regex_search(code, std::regex("\\buniform\\s+\\w+\\s+" + name + "\\b")))
        prefix += "uniform vec3 " + name + ";\n";
    }
  }
  out.text = version + prefix + std::string(body);
  out.linesBefore += CountIn(version, '\n') + CountIn(prefix, '\n');
  if (!out.text.empty() && out.text.back() != '\n') out.text += '\n';
  if (out.form == ShaderForm::kMainImage) out.text += kMainImageCall;
  return out;
}

std::string PassVertexSource(GlslDialect dialect) {
  return std::string(VersionLine(dialect)) + "void main() { gl_Position = gl_Vertex; }\n";
}

std::string MapDriverLog(std::string_view log, std::string_view file, int linesBefore,
                         int authorLines) {
  // "0:14(5): error: ..." (Mesa), "ERROR: 0:14: ..." and "0(14) : error ..." (others).
  static const std::regex position(
      R"(^(?:ERROR:\s*|WARNING:\s*)?\d+[:(](\d+)(?:\(\d+\))?\)?\s*:\s*)");
  std::string out;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    if (end == std::string_view::npos) end = log.size();
    std::string line(log.substr(at, end - at));
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    std::smatch m;
    std::string mapped(file);
    if (std::regex_search(line, m, position)) {
      const int driverLine = std::stoi(m[1].str());
      const int authorLine = driverLine - linesBefore;
      const std::string rest = m.suffix().str();
      if (authorLine >= 1 && authorLine <= authorLines)
        mapped += ":" + std::to_string(authorLine) + ": " + rest;
      else
        mapped += ": (wrapper) " + rest;
    } else {
      mapped += ": " + line;
    }
    if (!out.empty()) out += '\n';
    out += mapped;
  }
  return out;
}

}  // namespace shaderfx
