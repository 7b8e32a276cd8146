/*
 * Names the numbered PNG files of a capture and checks that their directory exists and takes
 * files.
 */
#include "frame_capture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace player {

std::string CaptureFramePath(const std::string& directory, long frame) {
  char name[40];
  std::snprintf(name, sizeof name, "frame_%05ld.png", frame);
  return (std::filesystem::path(directory) / name).string();
}

std::string PrepareCaptureDirectory(const std::string& directory) {
  std::error_code ec;
  // Tested first so that a plain file under this name gets its own message rather than the
  // system's reason from create_directories.
  if (std::filesystem::exists(directory, ec) && !std::filesystem::is_directory(directory, ec))
    return "The capture directory " + directory + " is not a directory";
  std::filesystem::create_directories(directory, ec);
  if (ec) return "Can't make the capture directory " + directory + ": " + ec.message();
  if (!std::filesystem::is_directory(directory, ec))
    return "The capture directory " + directory + " is not a directory";
  // Only making a file shows missing write permission, since create_directories also succeeds on
  // an existing directory that is read-only.
  const std::string probe = (std::filesystem::path(directory) / ".player-write-test").string();
  std::FILE* f = std::fopen(probe.c_str(), "wb");
  if (!f)
    return "Can't write into the capture directory " + directory + ": " + std::strerror(errno);
  std::fclose(f);
  std::remove(probe.c_str());
  return {};
}

}  // namespace player
