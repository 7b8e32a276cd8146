// A new demo folder; see new_demo.h.
#include "new_demo.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

#include "beat_grid.h"
#include "document_text.h"
#include "libs/markup/markup_text.h"

// Builds a playable demo folder from nothing. MakeNewDemo refuses unsuitable paths before it
// touches the disk, then copies the plug-ins, lets an outside program render the music, and writes
// the beat grid and the document. Whether the music could be made decides what NewDemoDocument
// puts into the text, so that step has to come first. The document gets its final name last: its
// presence is what makes a later call refuse the folder, so a call that failed half way can be
// repeated on the same folder.
extern char** environ;

namespace studio {

namespace fs = std::filesystem;

namespace {

// Runs `program` with `args` and waits. True when it ended with status 0.
bool Run(const std::string& program, const std::vector<std::string>& args) {
  // The pointers refer to the strings of `program` and `args`, which outlive the call. The list
  // must end with a null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The program is given by path, with no search of PATH. A failure comes back as a nonzero
  // result.
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // A signal can interrupt the wait, which is then taken up again; giving up would leave the child
  // unreaped.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  // A child ended by a signal has no exit status and counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// The curve's two keys hold a time, three values, then tension, bias and continuity: the second
// value goes from -0.6 at 0 s to 0 at 2 s, which moves the title to its place. The title is
// escaped because it lands inside a quoted attribute, where a quote or an ampersand would break
// the markup.
std::string NewDemoDocument(const std::string& title, bool music) {
  std::string text = "<demo length=\"" + FormatSeconds(kNewDemoSeconds) + "\">\n";
  text +=
      "  <context type=\"openglrender\" name=\"screen\">\n"
      "    <set property=\"clear\" value=\"all\"/>\n";
  if (music)
    text +=
        "    <effect type=\"mp3player\" name=\"music\">\n"
        "      <set property=\"music\" value=\"music.mp3\"/>\n"
        "    </effect>\n";
  // The curve comes before the title, so that the title reads the curve's value of this frame.
  text +=
      "    <effect type=\"vectorspline\" name=\"rise\">\n"
      "      <set property=\"data\">\n"
      "        KEY 0 0 -0.6 0  0 0 0\n"
      "        KEY 2 0  0   0  0 0 0\n"
      "      </set>\n"
      "    </effect>\n"
      "    <effect type=\"text\" name=\"title\">\n"
      "      <set property=\"text\" value=\"" +
      markup::Escape(title, true) +
      "\"/>\n"
      "      <set property=\"position\" source=\"rise.output\"/>\n"
      "      <set property=\"size\" value=\"0.2\"/>\n"
      "      <set property=\"blendmode\" value=\"alphamix\"/>\n"
      "    </effect>\n"
      "  </context>\n"
      "</demo>\n";
  return text;
}

std::string MakeNewDemo(const NewDemo& demo, std::string& error) {
  std::error_code ec;
  // The path is made absolute because the caller may change its working directory before it opens
  // the returned document, as main does.
  const fs::path dir = fs::absolute(demo.directory, ec).lexically_normal();
  const fs::path document = dir / "demo.qap";
  if (demo.directory.empty()) {
    error = "New demo needs a folder";
    return "";
  }
  if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
    error = dir.string() + " is a file, not a folder";
    return "";
  }
  if (fs::exists(document, ec)) {
    error = document.string() + " exists already: a new demo needs a folder without one";
    return "";
  }
  fs::create_directories(dir / "effects", ec);
  if (ec) {
    error = "cannot make " + (dir / "effects").string() + ": " + ec.message();
    return "";
  }
  // The plug-ins, as the studio finds them.
  int copied = 0;
  // A directory that cannot be opened gives an empty loop, so it ends in the "no plug-ins" error
  // below.
  for (const auto& entry : fs::directory_iterator(demo.pluginDirectory, ec)) {
    if (entry.path().extension() != ".so") continue;
    fs::copy_file(entry.path(), dir / "effects" / entry.path().filename(),
                  fs::copy_options::overwrite_existing, ec);
    if (ec) {
      error = "cannot copy " + entry.path().string() + ": " + ec.message();
      return "";
    }
    ++copied;
  }
  if (!copied) {
    error = "no plug-ins (*.so) in " + demo.pluginDirectory;
    return "";
  }
  // A few bars of the project's soundtrack, or silence.
  bool music = false;
  if (!demo.soundtrackProgram.empty() && access(demo.soundtrackProgram.c_str(), X_OK) == 0) {
    const fs::path mp3 = dir / "music.mp3";
    music =
        Run(demo.soundtrackProgram, {mp3.string(), "--seconds", FormatSeconds(kNewDemoSeconds)}) &&
        fs::file_size(mp3, ec) > 0;
    // Drops what a failed run may have left; the document is then written without a music player.
    if (!music) fs::remove(mp3, ec);
  }
  BeatGrid grid;
  grid.tempo = kNewDemoTempo;
  std::ofstream(fs::path(SettingsPath(document.string())), std::ios::binary)
      << WriteBeatGrid(grid, "demo.qap");
  std::string title = dir.filename().string();
  std::transform(title.begin(), title.end(), title.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  // The last path component is empty for a path ending in a slash, such as "demos/intro/", and for
  // the root.
  if (title.empty()) title = "MY DEMO";
  const fs::path temporary = dir / ".demo.qap.new";
  {
    // The flush brings out write errors that buffering would hide, and the block closes the stream
    // before the rename.
    std::ofstream out(temporary, std::ios::binary);
    out << NewDemoDocument(title, music);
    if (!out.flush()) {
      error = "cannot write " + temporary.string();
      return "";
    }
  }
  // Both names are in one folder, so the rename puts the finished text in place in one step and
  // demo.qap is never seen half written.
  fs::rename(temporary, document, ec);
  if (ec) {
    error = "cannot write " + document.string() + ": " + ec.message();
    return "";
  }
  return document.string();
}

}  // namespace studio
