// command_line.h - the player's options.
//
//   player [--no-dialog] [--size WxH] [--bits 16|32] [--windowed] [--mute]
//          [--data DIR] [--plugins DIR]... [--headless] [--start SECONDS]
//          [--seconds S | --frames N | --frame-range A B] [--capture DIR --fps N]
//          [--video FILE --fps N] [--no-sound] [--audio-out FILE.wav] [--explain-preroll]
//          [--benchmark] [--no-vsync] [--no-glthread] [--verbose] [--help]
//
// Without options the player runs as a viewer expects: options dialog, window, demo, end.
#ifndef APPS_PLAYER_COMMAND_LINE_H
#define APPS_PLAYER_COMMAND_LINE_H

#include <optional>
#include <string>
#include <vector>

#include "settings.h"

namespace player {

struct PlayerOptions {
  bool showDialog = true;
  Settings settings;          // --size, --bits, --windowed, --mute change the dialog's start values
  std::string dataDirectory;  // empty: the directory of the player program
  std::vector<std::string> pluginDirectories;  // --plugins, in the order given
  bool headless = false;          // offscreen rendering, no sound device, no dialog, no boxes
  double start = 0.0;             // seconds the demo is moved forward before the first frame
  std::optional<double> seconds;  // end when the shown time reaches this
  std::optional<long> frames;     // end after this many frames
  std::optional<int> fps;         // fixed time step of 1/fps seconds instead of real time
  std::string captureDirectory;   // write every frame as a PNG here (needs fps), and the sound
  std::string videoFile;          // make this video file of the frames and the sound (needs fps)
  // --frame-range A B: draw frames A..B-1 (frame k shows start + k / fps), after the pre-roll
  // their state needs; captured frames keep their numbers. Needs fps.
  std::optional<long> rangeFirst, rangeEnd;
  bool noSound = false;         // capture and video without the sound
  std::string audioOutFile;     // write the mix of the drawn frames here as a WAV (needs fps)
  bool explainPreroll = false;  // list the stateful elements and their pre-roll, then end
  bool printLength = false;     // print the document's length in seconds, then end
  bool benchmark = false;
  bool vsync = true;     // swap buffers with the screen's refresh (swap interval 1)
  bool glthread = true;  // ask Mesa to run the GL driver's work on a thread of its own
  bool verbose = false;  // the debug channel on (FX_DEBUG=1)
  bool help = false;
  std::string scriptFile;  // test aid: input events and probes at given frames
};

struct ParseResult {
  std::optional<PlayerOptions> options;  // empty when the line is wrong
  std::string error;                     // what is wrong, naming the option
};

// Reads the arguments after the program name. Options may be given as "--size 800x600" or
// "--size=800x600". An unknown option, a missing or malformed value, a value out of range or a
// contradiction (--seconds with --frames, --capture or --video without --fps) is an error, and
// so is a frame range that is not two whole numbers A < B. Whether the range ends within the
// document is checked once it is loaded (RangePastTheEnd).
ParseResult ParseCommandLine(const std::vector<std::string>& args);

// The error text when the last frame of the options' frame range shows a time past `length`
// seconds (the document's length, fxe_document_length: a run ends there); "" when it does not or
// when no range is given.
std::string RangePastTheEnd(const PlayerOptions& o, double length);
ParseResult ParseCommandLine(const std::vector<std::string>& args);

// The text --help prints.
std::string UsageText();

}  // namespace player
#endif
