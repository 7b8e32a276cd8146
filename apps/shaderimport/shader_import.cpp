/*
 * Turns a shader playground's JSON export into a set of files held in memory: a GLSL text for each
 * kept pass and a document, demo.qap, that connects them. ImportShader first sorts the passes into
 * common code, up to four buffers and one image. A second loop then writes an effect for each
 * buffer and the image and translates its inputs; it has to wait, since an input may refer to a
 * buffer that comes later in the list. What has no counterpart is noted in out.unmapped and the
 * import goes on, while a malformed structure stops it with an error. WriteImport puts the
 * collected files on disk.
 */
#include "shader_import.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace shaderimport {

namespace {

using nlohmann::json;

// The text of an XML attribute or element.
std::string Escape(const std::string& text) {
  // Each input character is looked at once, so the ampersand of an inserted entity is not escaped
  // again.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A pass's output id as text (numbers and texts both occur).
std::string IdText(const json& id) {
  // The number 257 and the text "257" give the same id, so the two forms match each other. Any
  // other kind of value gives an empty text, which the buffer lookup never matches.
  if (id.is_string()) return id.get<std::string>();
  if (id.is_number_integer()) return std::to_string(id.get<long long>());
  return "";
}

// The first three texts come from the export. element is the pass's name in the document and file
// its path among the output files; both are set once the type is known.
struct Pass {
  std::string type, name, code, element, file, outputId;
  json inputs = json::array();
};

const char* const kBufferElements[] = {"bufa", "bufb", "bufc", "bufd"};

// A missing key and a value that is not text both give an empty string, so callers have one case
// to test.
std::string Text(const json& o, const char* key) {
  const auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

bool ImportShader(const std::string& text, const std::string& source, Import& out,
                  std::string& error) {
  out = Import{};
  // With exceptions turned off, a syntax error comes back as a discarded value instead of being
  // thrown.
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    error = source + ": not JSON";
    return false;
  }
  // One shader, as the playground exports it: {"Shader": {...}}, a list holding one, or bare.
  if (root.is_array() && !root.empty()) root = root[0];
  // Done after the list is opened, so a list holding a wrapped shader loses both layers. Later
  // entries of such a list are not read.
  if (root.is_object() && root.contains("Shader")) root = root["Shader"];
  if (!root.is_object() || !root.contains("renderpass") || !root["renderpass"].is_array()) {
    error = source + ": no 'renderpass' list: not a shader export";
    return false;
  }

  std::string common;
  std::vector<Pass> buffers;
  Pass image;
  bool haveImage = false;
  int index = 0;
  for (const json& p : root["renderpass"]) {
    // Raised before the checks, so error messages number the passes from 1.
    ++index;
    const std::string at = source + ": renderpass " + std::to_string(index);
    if (!p.is_object()) {
      error = at + ": not an object";
      return false;
    }
    Pass pass;
    pass.type = Text(p, "type");
    pass.name = Text(p, "name");
    if (!p.contains("code") || !p["code"].is_string()) {
      error = at + ": 'code' is not a text";
      return false;
    }
    pass.code = p["code"].get<std::string>();
    if (p.contains("inputs")) {
      if (!p["inputs"].is_array()) {
        error = at + ": 'inputs' is not a list";
        return false;
      }
      pass.inputs = p["inputs"];
    }
    if (p.contains("outputs") && p["outputs"].is_array() && !p["outputs"].empty() &&
        p["outputs"][0].is_object() && p["outputs"][0].contains("id"))
      pass.outputId = IdText(p["outputs"][0]["id"]);
    // The name appears in messages and in the generated code, so an unnamed pass goes by its type.
    if (pass.name.empty()) pass.name = pass.type;
    if (pass.type == "common") {
      // The newline keeps a last line that is a comment or a preprocessor directive from
      // swallowing the text that follows.
      common += pass.code + "\n";
    } else if (pass.type == "buffer") {
      // kBufferElements has four entries, so this test also keeps the index below in range.
      if (buffers.size() == 4) {
        error = at + ": more than four buffers";
        return false;
      }
      // The element goes by order of appearance: the first buffer in the list becomes bufa
      // whatever name the export gives it.
      pass.element = kBufferElements[buffers.size()];
      pass.file = "shaders/" + pass.element + ".glsl";
      buffers.push_back(std::move(pass));
    } else if (pass.type == "image") {
      if (haveImage) {
        error = at + ": a second image pass";
        return false;
      }
      pass.element = "image";
      pass.file = "shaders/image.glsl";
      image = std::move(pass);
      haveImage = true;
    } else {
      out.unmapped.push_back(pass.name + ": a " + (pass.type.empty() ? "nameless" : pass.type) +
                             " pass");
    }
  }
  if (!haveImage) {
    error = source + ": no image pass";
    return false;
  }

  std::vector<Pass*> passes;
  // These pointers stay valid only because buffers is complete by now; adding another pass could
  // move its elements.
  for (Pass& b : buffers) passes.push_back(&b);
  passes.push_back(&image);
  const std::string title = root.contains("info") && root["info"].is_object()
                                ? Text(root["info"], "name")
                                : std::string();
  std::string doc = "<demo>\n";
  if (!title.empty())
    doc += "  <!-- " + Escape(title) + ", imported from a shader playground -->\n";
  doc += "  <context type=\"openglrender\" name=\"screen\">\n";
  for (Pass* pass : passes) {
    const bool buffer = pass->type == "buffer";
    doc += std::string("    <effect type=\"") + (buffer ? "glslbuffer" : "glslpaint") +
           "\" name=\"" + pass->element + "\">\n";
    doc += "      <set property=\"file\" value=\"" + pass->file + "\"/>\n";
    if (buffer) doc += "      <set property=\"format\" value=\"float\"/>\n";
    for (const json& input : pass->inputs) {
      if (!input.is_object()) continue;
      // A missing or non-integer channel becomes -1, so the range test below refuses it together
      // with numbers outside 0 to 3.
      const int channel = input.contains("channel") && input["channel"].is_number_integer()
                              ? input["channel"].get<int>()
                              : -1;
      // ctype wins when both keys hold text; type is the fallback.
      const std::string kind =
          Text(input, "ctype").empty() ? Text(input, "type") : Text(input, "ctype");
      const std::string where = pass->name + " iChannel" + std::to_string(channel);
      if (channel < 0 || channel > 3) {
        out.unmapped.push_back(pass->name + ": an input without a channel 0-3");
        continue;
      }
      const std::string c = "channel" + std::to_string(channel);
      bool mapped = true;
      if (kind == "buffer") {
        const std::string id = input.contains("id") ? IdText(input["id"]) : "";
        // Buffers are matched by output id, not by name. Those without an id are skipped, or an
        // input without one would match them.
        const Pass* from = nullptr;
        for (const Pass& b : buffers)
          if (!b.outputId.empty() && b.outputId == id) from = &b;
        if (!from) {
          out.unmapped.push_back(where + ": a buffer that is not in the export");
          continue;
        }
        // Both pointers lead into buffers, so equal addresses mean that the pass reads its own
        // output.
        if (from == pass)
          doc += "      <set property=\"" + c + "kind\" value=\"self\"/>\n";
        else
          doc += "      <set property=\"" + c + "\" source=\"" + from->element + ".texture\"/>\n";
      } else if (kind == "music" || kind == "musicstream" || kind == "mic") {
        doc += "      <set property=\"" + c + "kind\" value=\"music\"/>\n";
        // Noted although the channel was set: mapped stays true here, so the sampler settings
        // below are still written.
        out.unmapped.push_back(where + ": " + kind +
                               " (the channel shows the document's music; add a stream player)");
      } else if (kind == "texture") {
        const std::string src =
            Text(input, "src").empty() ? Text(input, "filepath") : Text(input, "src");
        out.unmapped.push_back(where + ": the texture " + (src.empty() ? "(unnamed)" : src) +
                               " (put the picture beside the document and set " + c + ")");
        mapped = false;
      } else {
        out.unmapped.push_back(where + ": " + (kind.empty() ? "an input of no type" : kind));
        mapped = false;
      }
      if (!mapped) continue;
      if (input.contains("sampler") && input["sampler"].is_object()) {
        const std::string filter = Text(input["sampler"], "filter");
        const std::string wrap = Text(input["sampler"], "wrap");
        // Other filters, such as "linear", write nothing and leave the property unset.
        if (filter == "nearest" || filter == "mipmap")
          doc += "      <set property=\"" + c + "filter\" value=\"" + filter + "\"/>\n";
        if (wrap == "repeat") doc += "      <set property=\"" + c + "wrap\" value=\"repeat\"/>\n";
      }
    }
    doc += "    </effect>\n";
    std::string code = pass->code;
    // Each pass gets its own copy of the common code, placed first so that its declarations are
    // known to the code after it.
    if (!common.empty()) code = "// common code\n" + common + "// " + pass->name + "\n" + code;
    // The key is the same path that the effect's file property names, which is how the document
    // finds the shader.
    out.files[pass->file] = code;
  }
  doc += "  </context>\n</demo>\n";
  out.files["demo.qap"] = doc;
  return true;
}

// Stops at the first file that fails; those written before it stay on disk.
bool WriteImport(const Import& import, const std::string& directory, std::string& error) {
  namespace fs = std::filesystem;
  for (const auto& [name, text] : import.files) {
    const fs::path path = fs::path(directory) / name;
    std::error_code ec;
    // The error code is not looked at here, because a missing folder makes the file fail to open,
    // and the test after close reports that.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream file(path, std::ios::binary);
    file << text;
    // Buffered text may reach the disk only on closing, so the stream is closed before its state
    // is tested.
    file.close();
    if (!file) {
      error = path.string() + ": cannot be written";
      return false;
    }
  }
  return true;
}

}  // namespace shaderimport
