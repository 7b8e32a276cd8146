#include "frame_capture.h"

#include <GL/gl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace player {

std::string CaptureFramePath(const std::string& directory, long frame) {
  char name[40];
  std::snprintf(name, sizeof name, "frame_%05ld.png", frame);
  return (std::filesystem::path(directory) / name).string();
}

std::string PrepareCaptureDirectory(const std::string& directory) {
  std::error_code ec;
  if (std::filesystem::exists(directory, ec) && !std::filesystem::is_directory(directory, ec))
    return "The capture directory " + directory + " is not a directory";
  std::filesystem::create_directories(directory, ec);
  if (ec) return "Can't make the capture directory " + directory + ": " + ec.message();
  if (!std::filesystem::is_directory(directory, ec))
    return "The capture directory " + directory + " is not a directory";
  const std::string probe = (std::filesystem::path(directory) / ".player-write-test").string();
  std::FILE* f = std::fopen(probe.c_str(), "wb");
  if (!f)
    return "Can't write into the capture directory " + directory + ": " + std::strerror(errno);
  std::fclose(f);
  std::remove(probe.c_str());
  return {};
}

std::string CaptureBackBuffer(const std::string& path, int width, int height) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  // OpenGL gives the bottom row first: start at the last row and step backwards.
  const unsigned char* top = pixels.data() + static_cast<size_t>(width) * 3 * (height - 1);
  if (!stbi_write_png(path.c_str(), width, height, 3, top, -width * 3))
    return "Can't write the frame " + path + ": " + std::strerror(errno ? errno : EIO);
  return {};
}

}  // namespace player
