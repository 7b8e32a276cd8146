// Documents whose shaders cannot run: each is a load error that names the element and says what,
// with the shader file and the line in that file where the driver found the fault.
#include "plugins/shaderfx/shader_documents_test.h"

namespace shaderfxtest {
namespace {

// Every case must fail while loading, before any frame is drawn. The files written first are
// shared by the cases; shaders/none.glsl and missing.jpg are deliberately never written, so they
// stand for missing files.
TEST_F(ShaderDocuments, ShadersThatCannotRunAreDocumentErrors) {
  // The line is where the driver saw the fault, in the author's file: the playground form is
  // wrapped, the plain one is not.
  write("shaders/plain.glsl",
        "void main() {\n  vec3 c = vec3(1.0);\n  gl_FragColor = vec4(c c);\n}\n");
  write("shaders/tunnel.glsl",
        "// a tunnel\nvoid mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
        "  vec3 p = iTime\n  fragColor = vec4(p, 1.0);\n}\n");
  write("shaders/types.glsl",
        "void mainImage(out vec4 c, in vec2 f) {\n  c = vec4(1.0);\n  c.rgb = nosuch(f);\n}\n");
  write(
      "shaders/versioned.glsl",
      "#version 330 compatibility\nuniform float iTime;\nvoid main() { gl_FragColor = vec4(iTime) }\n");
  // The fault is in the document, which tries to set the sampler from p0.
  write(
      "shaders/sampler.glsl",
      "uniform sampler2D picture;\nvoid mainImage(out vec4 c, in vec2 f) { c = texture(picture, f); }\n");
  // A valid shader, used where the element's other properties are at fault: channel sources, a
  // missing image, a `self` channel, and wrong kinds or numbers of inputs for `speed`.
  write("shaders/speed.glsl",
        "uniform float speed;\nvoid mainImage(out vec4 c, in vec2 f) { c = vec4(speed); }\n");
  // An existing file of zero bytes has its own message, apart from that of a missing file.
  write("shaders/empty.glsl", "");
  struct Case {
    std::string sets;                  // inside <effect type="glslpaint" name="x">
    std::vector<std::string> message;  // parts of the load error, in order
  };
  // Inline code has no file name, so its errors name the element and count lines within the code
  // text: undefinedThing is on the second line, hence 'x':2.
  const Case cases[] = {
      {R"(<set property="file" value="shaders/plain.glsl"/>)",
       {"doc.qap:3: glslpaint 'x': init failed: shaders/plain.glsl:3: ", "error"}},
      {R"(<set property="file" value="shaders/tunnel.glsl"/>)",
       {"doc.qap:3: glslpaint 'x': init failed: shaders/tunnel.glsl:4: ", "syntax error"}},
      {R"(<set property="file" value="shaders/types.glsl"/>)",
       {"shaders/types.glsl:3: ", "nosuch"}},
      {R"(<set property="file" value="shaders/versioned.glsl"/>)",
       {"shaders/versioned.glsl:3: ", "syntax error"}},
      {R"(<set property="code">void mainImage(out vec4 c, in vec2 f) {
c = vec4(1.0) * undefinedThing;
}</set>)",
       {"glslpaint 'x': init failed: glslpaint 'x':2: ", "undefinedThing"}},
      {R"(<set property="file" value="shaders/none.glsl"/>)", {"doc.qap:3: ", "shaders/none.glsl"}},
      {R"(<set property="file" value="shaders/empty.glsl"/>)",
       {"shaders/empty.glsl: the shader file is empty"}},
      {"", {"glslpaint 'x': init failed: no shader: give a file or the code"}},
      {R"(<set property="file" value="shaders/speed.glsl"/><set property="channel1" source="nosuch.texture"/>)",
       {"doc.qap:", "nosuch"}},
      {R"(<set property="file" value="shaders/speed.glsl"/><set property="channel1" source="screen.texture"/>)",
       {"doc.qap:", "screen"}},
      {R"(<set property="file" value="shaders/speed.glsl"/><set property="channel2" value="missing.jpg"/>)",
       {"doc.qap:", "missing.jpg"}},
      {R"(<set property="file" value="shaders/speed.glsl"/><set property="channel0kind" value="self"/>)",
       {"channel0kind: 'self' is the previous frame of a glslbuffer; this element has none"}},
      {R"(<set property="file" value="shaders/sampler.glsl"/><set property="uniforms" value="picture=p0"/>)",
       {"uniforms: 'picture' is a sampler2D in the shader; the document sets float and vec3 uniforms only"}},
      {R"(<set property="file" value="shaders/speed.glsl"/><set property="uniforms" value="speed=v1"/>)",
       {"uniforms: 'speed' is a float in the shader, given a vec3"}},
      {R"(<set property="file" value="shaders/speed.glsl"/><set property="uniforms" value="speed=p8"/>)",
       {"uniforms: 'speed=p8': there are inputs p0 to p7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sets);
    const std::string text =
        "<demo>\n<context type=\"openglrender\" name=\"screen\">\n"
        "<effect type=\"glslpaint\" name=\"x\">" +
        c.sets + "</effect>\n</context>\n</demo>\n";
    EXPECT_EQ(load(text), nullptr);
    const std::string message = error();
    // The search for each part resumes after the previous match, so the parts must appear in
    // order. A part that is not found leaves the position alone, and the remaining parts are still
    // checked.
    size_t at = 0;
    for (const std::string& part : c.message) {
      const size_t found = message.find(part, at);
      EXPECT_NE(found, std::string::npos) << "'" << part << "' in: " << message;
      if (found != std::string::npos) at = found + part.size();
    }
    // The whole error has to fit on one line, whatever the driver's log looks like.
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace shaderfxtest
