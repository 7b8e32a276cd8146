// Polling a file or a plug-in directory for changes; see change_watch.h.
#include "change_watch.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>

namespace studio {

std::string FileSignature(const std::string& path) {
  struct stat s;
  if (stat(path.c_str(), &s) != 0) return "";
  return std::to_string(s.st_dev) + ":" + std::to_string(s.st_ino) + ":" +
         std::to_string(s.st_size) + ":" + std::to_string(s.st_mtim.tv_sec) + "." +
         std::to_string(s.st_mtim.tv_nsec);
}

std::string PluginSignature(const std::string& directory) {
  // The map sorts by file name. Directory iteration has no promised order, and without sorting the
  // same files could give two different signatures.
  std::map<std::string, std::string> parts;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    if (entry.path().extension() == ".so")
      parts[entry.path().filename().string()] = FileSignature(entry.path().string());
  }
  std::string all;
  for (const auto& [name, signature] : parts) all += name + "=" + signature + ";";
  return all;
}

ChangeWatch::ChangeWatch(std::function<std::string()> signature)
    : signature_(std::move(signature)) {
  rebase();
}

void ChangeWatch::rebase() { base_ = previous_ = signature_(); }

// With "A" as the base, polls that see B, C, C, C return false, false, true, false: a new state
// must repeat once before it is reported, and then becomes the base. A file that changes and is
// back at A by the time it settles is not reported.
bool ChangeWatch::poll() {
  const std::string now = signature_();
  const bool settled = now == previous_;
  previous_ = now;
  if (!settled || now == base_) return false;
  base_ = now;
  return true;
}

}  // namespace studio
