// plugin_copies.h - the studio's private copies of the plug-in directory.
//
// The studio loads plug-ins from copies, so that a rebuilt plug-in loads as new code while the
// old one is still mapped. The copies live in one directory per studio, /tmp/studio-plugins-
// XXXXXX (under $TMPDIR when set), which the studio holds a lock on while it runs. The
// directory goes when the studio ends, however it ends: normally, through exit(), or on SIGTERM,
// SIGINT or SIGHUP (main.cpp quits the main loop for those). A studio that was killed outright
// leaves its directory behind; the next studio removes every such directory whose lock nobody
// holds.
#ifndef APPS_STUDIO_PLUGIN_COPIES_H
#define APPS_STUDIO_PLUGIN_COPIES_H

#include <string>

namespace studio {

class PluginCopies {
 public:
  PluginCopies() = default;
  ~PluginCopies();  // removes the directory
  PluginCopies(const PluginCopies&) = delete;
  PluginCopies& operator=(const PluginCopies&) = delete;

  // A new copy of the "*.so" files of `pluginDirectory`. Returns its path, or "" with `error`.
  std::string copy(const std::string& pluginDirectory, std::string& error);
  // Removes a copy made by copy() (after its plug-ins are unloaded).
  void discard(const std::string& copyPath);
  // The directory holding the copies; "" before the first copy.
  const std::string& root() const { return root_; }

 private:
  bool makeRoot(std::string& error);
  void removeRoot();

  std::string root_;
  int lock_ = -1;
  int count_ = 0;
};

// Removes the plug-in copy directories in the temporary directory that no running studio holds
// (left by one that was killed) and that are older than `graceSeconds` (a studio starting at
// this moment takes its lock just after it makes its directory). Returns how many it removed.
int RemoveStalePluginCopies(int graceSeconds = 2);

}  // namespace studio

#endif  // APPS_STUDIO_PLUGIN_COPIES_H
