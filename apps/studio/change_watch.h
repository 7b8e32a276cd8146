// change_watch.h - noticing that a file (the document) or the plug-ins of a directory changed on
// disk, by polling: what an editor or a build writes in several steps is reported once, after it
// has stayed the same over two polls.
#ifndef APPS_STUDIO_CHANGE_WATCH_H
#define APPS_STUDIO_CHANGE_WATCH_H

#include <functional>
#include <string>

namespace studio {

// The device, inode, size and modification time of `path` as text; "" when it does not exist.
std::string FileSignature(const std::string& path);
// The signatures of every "*.so" in `directory`, by name.
std::string PluginSignature(const std::string& directory);

class ChangeWatch {
 public:
  explicit ChangeWatch(std::function<std::string()> signature);

  // True once when the signature differs from the last one reported (or taken by rebase) and
  // equals the one seen at the previous poll.
  bool poll();
  // Takes the present state as seen (after the studio itself wrote the file).
  void rebase();

 private:
  std::function<std::string()> signature_;
  std::string base_, previous_;
};

}  // namespace studio

#endif  // APPS_STUDIO_CHANGE_WATCH_H
