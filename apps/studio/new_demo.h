// new_demo.h - a new demo folder that plays at once (File > New demo, `studio --new DIR`, the
// `new DIR` action of --run):
//
//   DIR/effects/*.so       the plug-ins the studio loads, copied
//   DIR/music.mp3          the first bars of the project's own soundtrack (its generator, run
//                          with --seconds), or no file and no music player when there is none
//   DIR/demo.qap           a context that draws on the screen, the music, a curve and a title
//                          that the curve moves (the curve first, so the title reads its value
//                          of the same frame), and the demo's length
//   DIR/demo.qap.studio    the beat grid: 120 beats a minute from 0 s
//
// The length is 8 bars at 120 beats a minute (16 s). A folder that holds a demo.qap already is
// refused, and so is a path that is a file; nothing is overwritten.
#ifndef APPS_STUDIO_NEW_DEMO_H
#define APPS_STUDIO_NEW_DEMO_H

#include <string>

namespace studio {

struct NewDemo {
  std::string directory;          // made when missing (with its parents)
  std::string pluginDirectory;    // where the *.so files are copied from
  std::string soundtrackProgram;  // "" or a missing file: silence
};

inline constexpr double kNewDemoSeconds = 16;
inline constexpr double kNewDemoTempo = 120;

// Makes the folder. Returns the document's path, or "" with `error` naming what failed (what was
// made by then stays, the document last of all).
std::string MakeNewDemo(const NewDemo& demo, std::string& error);

// The document MakeNewDemo writes, with `title` shown and music when `music`.
std::string NewDemoDocument(const std::string& title, bool music);

}  // namespace studio

#endif  // APPS_STUDIO_NEW_DEMO_H
