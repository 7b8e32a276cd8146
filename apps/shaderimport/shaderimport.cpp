// shaderimport: a shader playground's exported JSON into shader files and a document.
//
//   shaderimport FILE.json DIR
//
// Writes DIR/demo.qap and DIR/shaders/*.glsl, and lists on standard output the files written
// and what could not be mapped ("not mapped: Image iChannel1: keyboard"). Status 0 when the files
// are written, 1 when the export cannot be read or a file cannot be written (the reason on
// standard error), 2 for wrong arguments.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "shader_import.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: shaderimport FILE.json DIR\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  shaderimport::Import import;
  std::string error;
  if (!shaderimport::ImportShader(text.str(), argv[1], import, error) ||
      !shaderimport::WriteImport(import, argv[2], error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  for (const auto& [name, bytes] : import.files)
    std::printf("wrote %s/%s\n", argv[2], name.c_str());
  for (const std::string& what : import.unmapped) std::printf("not mapped: %s\n", what.c_str());
  return 0;
}
