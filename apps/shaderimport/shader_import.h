// shader_import.h - a shader playground's exported JSON (one shader: its render passes, their
// inputs, buffers A-D and common code) turned into shader files and a document that plays them
// with glslpaint and glslbuffer.
//
// Each buffer pass becomes a glslbuffer (float, the viewport's size) named bufa..bufd, the image
// pass a glslpaint named image, in that order in one render context; the common code goes in
// front of every pass's code in its file. A pass's inputs become its channels: a buffer as a
// link to that buffer's texture (its own: kind self), the music as the music channel, with the
// sampler's filter and wrap. What a document cannot play is named in the result: keyboard,
// cube maps, video, webcam, microphone, sound passes, and textures (the playground's pictures
// are not in the export: put the file beside the document and set the channel).
#ifndef APPS_SHADERIMPORT_SHADER_IMPORT_H
#define APPS_SHADERIMPORT_SHADER_IMPORT_H

#include <map>
#include <string>
#include <vector>

namespace shaderimport {

struct Import {
  std::map<std::string, std::string> files;  // path relative to the output folder -> text
  std::vector<std::string> unmapped;         // "Image iChannel1: keyboard", one each
};

// Reads the exported `json` (named `source` in messages). Returns false with `error` ("x.json:
// not JSON: ...", "x.json: no image pass", "x.json: renderpass 2: 'code' is not a text") when it
// cannot be imported; nothing is written by this call.
bool ImportShader(const std::string& json, const std::string& source, Import& out,
                  std::string& error);

// Writes every file of `import` under `directory` (made when missing). False with `error` naming
// the file that could not be written.
bool WriteImport(const Import& import, const std::string& directory, std::string& error);

}  // namespace shaderimport

#endif  // APPS_SHADERIMPORT_SHADER_IMPORT_H
