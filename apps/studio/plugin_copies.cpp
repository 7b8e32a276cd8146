// The studio's private plug-in copies; see plugin_copies.h.
#include "plugin_copies.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "libs/loadable/loadable_length.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "studio-plugins-";

fs::path TemporaryDirectory() {
  std::error_code ec;
  fs::path p = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : p;
}

// Every live copy directory of this process, removed by exit() too.
std::mutex liveMutex;
std::set<std::string>& Live() {
  static std::set<std::string>* live = new std::set<std::string>;  // outlives static destruction
  return *live;
}

void RemoveLiveAtExit() {
  std::lock_guard<std::mutex> hold(liveMutex);
  for (const std::string& dir : Live()) {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  Live().clear();
}

// "" when the copy at `to` has the length of `from` and the length its own headers declare,
// else why not.
std::string CheckedCopy(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  const uintmax_t source = fs::file_size(from, ec);
  const uintmax_t copied = ec ? 0 : fs::file_size(to, ec);
  if (ec) return ec.message();
  if (copied != source)
    return "the copy is truncated (" + std::to_string(copied) + " of " + std::to_string(source) +
           " bytes)";
  const std::string cut = loadable::TruncationReason(to.string());
  return cut.empty() ? "" : "the file is " + cut;
}

}  // namespace

bool PluginCopies::makeRoot(std::string& error) {
  if (!root_.empty()) return true;
  std::string pattern = (TemporaryDirectory() / (std::string(kPrefix) + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    error = "can't make a directory for the plug-ins: " + pattern;
    return false;
  }
  // The lock says "in use" to other studios sweeping stale copies.
  lock_ = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock_ >= 0) flock(lock_, LOCK_EX | LOCK_NB);
  root_ = pattern;
  static const bool registered = (std::atexit(RemoveLiveAtExit), true);
  (void)registered;
  std::lock_guard<std::mutex> hold(liveMutex);
  Live().insert(root_);
  return true;
}

void PluginCopies::removeRoot() {
  if (root_.empty()) return;
  std::error_code ec;
  fs::remove_all(root_, ec);
  {
    std::lock_guard<std::mutex> hold(liveMutex);
    Live().erase(root_);
  }
  if (lock_ >= 0) close(lock_);
  lock_ = -1;
  root_.clear();
}

PluginCopies::~PluginCopies() { removeRoot(); }

std::string PluginCopies::copy(const std::string& pluginDirectory, std::string& error) {
  if (!makeRoot(error)) return "";
  std::error_code ec;
  const fs::path copy = fs::path(root_) / std::to_string(++count_);
  fs::create_directories(copy, ec);
  int count = 0;
  for (const auto& entry : fs::directory_iterator(pluginDirectory, ec)) {
    if (entry.path().extension() != ".so") continue;
    fs::copy_file(entry.path(), copy / entry.path().filename(),
                  fs::copy_options::overwrite_existing, ec);
    if (ec) {
      error = "can't copy the plug-in " + entry.path().string() + ": " + ec.message();
      fs::remove_all(copy, ec);
      return "";
    }
    // A copy cut short (the disk ran full, the source was being rewritten) would map and fault
    // when loaded: it is checked here, where the reason is known.
    const std::string cut = CheckedCopy(entry.path(), copy / entry.path().filename());
    if (!cut.empty()) {
      error = "can't copy the plug-in " + entry.path().string() + ": " + cut;
      fs::remove_all(copy, ec);
      return "";
    }
    ++count;
  }
  if (ec || count == 0) {
    error = "no plug-ins in " + pluginDirectory + (ec ? ": " + ec.message() : "");
    fs::remove_all(copy, ec);
    return "";
  }
  return copy.string();
}

void PluginCopies::discard(const std::string& copyPath) {
  if (copyPath.empty()) return;
  std::error_code ec;
  fs::remove_all(copyPath, ec);
}

int RemoveStalePluginCopies(int graceSeconds) {
  int removed = 0;
  std::error_code ec;
  const uid_t me = getuid();
  for (const auto& entry : fs::directory_iterator(TemporaryDirectory(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kPrefix, 0) != 0) continue;
    struct stat info;
    if (lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != me)
      continue;
    // One made a moment ago may not hold its lock yet.
    if (time(nullptr) - info.st_ctime < graceSeconds) continue;
    const int fd = open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code rec;
      if (fs::remove_all(entry.path(), rec) > 0 && !rec) ++removed;
    }
    close(fd);
  }
  return removed;
}

}  // namespace studio
