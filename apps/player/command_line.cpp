/*
 * Turns the argument list into a PlayerOptions value, or into a single error text at the first
 * thing that is wrong. One pass over the arguments splits off a value attached with '=', matches
 * the name and hands number texts to the small parsers, which write their result only on success.
 * Rules that involve more than one option are checked after the pass, so the order of options on
 * the line does not matter to them. The check of a frame range against the document's length
 * stands apart, because it needs a length that the arguments do not give.
 */
#include "command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace player {

namespace {

// The --size error text spells this limit out as a literal, so the two must be changed together.
constexpr int kMaxSide = 16384;

// Accepts a decimal whole number from min to max, both included, and leaves `out` alone on
// failure. The whole text must be used up: "12a" stops strtol at 'a' and is refused.
bool ParseInteger(const std::string& text, long min, long max, long& out) {
  // strtol would skip a leading space and accept a plus sign. For an empty text it would give 0
  // with `end` at the terminator, which would look like a valid zero.
  if (text.empty() || text[0] == '+' || text[0] == ' ') return false;
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise make a good number fail.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

bool ParseSeconds(const std::string& text, double& out) {
  if (text.empty() || text[0] == ' ') return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // strtod also reads "inf" and "nan", which the isfinite test turns away; a number too large for
  // a double, such as "1e999", is already caught through errno.
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0.0) return false;
  out = v;
  return true;
}

// Splits at the first 'x': "800x600" gives 800 and 600. In "800x600x2" the second part is "600x2",
// which ParseInteger refuses, and a missing side is an empty text, refused as well.
bool ParseSize(const std::string& text, int& width, int& height) {
  size_t x = text.find('x');
  if (x == std::string::npos) return false;
  long w = 0, h = 0;
  if (!ParseInteger(text.substr(0, x), 1, kMaxSide, w) ||
      !ParseInteger(text.substr(x + 1), 1, kMaxSide, h))
    return false;
  // Both sides are stored only after both have parsed, so a bad height cannot leave a new width
  // behind. The casts lose nothing, as kMaxSide bounds the values.
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  PlayerOptions o;
  // Every failure drops the options gathered so far: the caller gets either options or a message,
  // not a half-filled set.
  auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };

  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    // Only the first '=' splits, so "--data=a=b" gives the value "a=b". The value must be copied
    // before `name` is cut short. A text without the leading "--" stays whole.
    if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    auto flag = [&]() -> bool { return !inlineValue; };
    std::string value;
    // Takes the attached value if there is one, even an empty one as in "--data=", else the next
    // argument whatever it looks like. In that case `i` moves on, so the loop does not read the
    // value again as an option.
    auto takeValue = [&]() -> bool {
      if (inlineValue) {
        value = *inlineValue;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };

    // A new flag needs its name both in this condition and in an assignment below; with the
    // condition alone it would be accepted without effect.
    if (name == "--no-dialog" || name == "--windowed" || name == "--mute" || name == "--headless" ||
        name == "--benchmark" || name == "--no-vsync" || name == "--no-glthread" ||
        name == "--verbose" || name == "--help" || name == "-h" || name == "--no-sound" ||
        name == "--explain-preroll" || name == "--print-length") {
      if (!flag()) return fail(name + " takes no value");
      if (name == "--no-dialog") o.showDialog = false;
      if (name == "--windowed") o.settings.fullscreen = false;
      if (name == "--mute") o.settings.music = false;
      if (name == "--headless") o.headless = true;
      if (name == "--benchmark") o.benchmark = true;
      if (name == "--no-vsync") o.vsync = false;
      if (name == "--no-glthread") o.glthread = false;
      if (name == "--verbose") o.verbose = true;
      if (name == "--no-sound") o.noSound = true;
      if (name == "--explain-preroll") o.explainPreroll = true;
      if (name == "--print-length") o.printLength = true;
      // Help is only recorded here and parsing goes on, so "--help" followed by an unknown option
      // still ends in an error.
      if (name == "--help" || name == "-h") o.help = true;
      continue;
    }
    // Handled apart from the other options because takeValue yields just one value. The attached
    // form is refused, and both following arguments must exist before they are read.
    if (name == "--frame-range") {
      // Two values: "--frame-range A B".
      if (inlineValue || i + 2 >= args.size())
        return fail("--frame-range needs two frame numbers: --frame-range FIRST END");
      long a = 0, b = 0;
      const std::string& first = args[i + 1];
      const std::string& end = args[i + 2];
      i += 2;
      if (!ParseInteger(first, 0, 100000000, a))
        return fail("--frame-range: first frame '" + first + "' is not a whole number from 0");
      // The end may be one higher than the largest first frame because it is exclusive: "10 11"
      // draws frame 10 alone, and "10 10" is refused below as empty.
      if (!ParseInteger(end, 1, 100000001, b))
        return fail("--frame-range: end frame '" + end + "' is not a whole number from 1");
      if (b <= a)
        return fail("--frame-range: the range " + first + " " + end +
                    " is empty (the end frame is not drawn: it must be after the first)");
      // The two ends are set together, so the later checks can test rangeFirst alone.
      o.rangeFirst = a;
      o.rangeEnd = b;
      continue;
    }
    if (name == "--size" || name == "--bits" || name == "--data" || name == "--start" ||
        name == "--seconds" || name == "--frames" || name == "--capture" || name == "--fps" ||
        name == "--script" || name == "--video" || name == "--plugins" || name == "--audio-out") {
      if (!takeValue()) return fail(name + " needs a value");
      if (name == "--size") {
        if (!ParseSize(value, o.settings.width, o.settings.height))
          return fail("--size: '" + value + "' is not WIDTHxHEIGHT with sides from 1 to 16384");
      } else if (name == "--bits") {
        if (value == "16")
          o.settings.colorBits = 16;
        else if (value == "32")
          o.settings.colorBits = 32;
        else
          return fail("--bits: '" + value + "' is neither 16 nor 32");
      } else if (name == "--data") {
        if (value.empty()) return fail("--data: the directory name is empty");
        o.dataDirectory = value;
      } else if (name == "--plugins") {
        if (value.empty()) return fail("--plugins: the directory name is empty");
        // Repeated directories add up in the order given, whereas a repeated --data keeps the last
        // one.
        o.pluginDirectories.push_back(value);
      } else if (name == "--start") {
        if (!ParseSeconds(value, o.start))
          return fail("--start: '" + value + "' is not a number of seconds >= 0");
      } else if (name == "--seconds") {
        double s = 0;
        if (!ParseSeconds(value, s))
          return fail("--seconds: '" + value + "' is not a number of seconds >= 0");
        o.seconds = s;
      } else if (name == "--frames") {
        long n = 0;
        if (!ParseInteger(value, 1, 100000000, n))
          return fail("--frames: '" + value + "' is not a count from 1");
        o.frames = n;
      } else if (name == "--capture") {
        if (value.empty()) return fail("--capture: the directory name is empty");
        o.captureDirectory = value;
      } else if (name == "--fps") {
        long n = 0;
        if (!ParseInteger(value, 1, 1000, n))
          return fail("--fps: '" + value + "' is not a rate from 1 to 1000");
        o.fps = static_cast<int>(n);
      } else if (name == "--video") {
        if (value.empty()) return fail("--video: the file name is empty");
        o.videoFile = value;
      } else if (name == "--audio-out") {
        if (value.empty()) return fail("--audio-out: the file name is empty");
        o.audioOutFile = value;
      } else if (name == "--script") {
        o.scriptFile = value;
      }
      continue;
    }
    // Nothing has moved `i` on this path, so the message shows the argument as typed, including
    // any "=value" part.
    if (name.rfind("-", 0) == 0) return fail("unknown option '" + args[i] + "'");
    return fail("unexpected argument '" + args[i] + "'");
  }

  if (o.seconds && o.frames) return fail("--seconds and --frames cannot be given together");
  if (!o.captureDirectory.empty() && !o.fps)
    return fail("--capture needs --fps N (the frames per second of the capture)");
  if (!o.videoFile.empty() && !o.fps)
    return fail("--video needs --fps N (the frames per second of the video)");
  if (!o.audioOutFile.empty() && !o.fps)
    return fail("--audio-out needs --fps N (the frames per second that step the sound)");
  if (o.rangeFirst) {
    if (!o.fps) return fail("--frame-range needs --fps N (frame k shows the start + k/N)");
    if (o.seconds || o.frames)
      return fail("--frame-range cannot be given with --seconds or --frames");
  }
  // --seconds is a point on the shown time, not a duration: "--start 10 --seconds 12" runs for two
  // seconds. "--seconds 0" passes ParseSeconds but fails here, since the start is at least 0.
  if (o.seconds && *o.seconds <= o.start)
    return fail("--seconds must be later than --start (the shown time starts there)");
  if (o.headless) {
    o.showDialog = false;
    o.settings.fullscreen = false;
  }
  return ParseResult{o, {}};
}

std::string RangePastTheEnd(const PlayerOptions& o, double length) {
  if (!o.rangeFirst || !o.rangeEnd || !o.fps) return {};
  const long last = *o.rangeEnd - 1;
  // The cast keeps the fraction. With start 0, 60 fps, a length of 10 and an end of 602, the last
  // frame 601 shows 10.017 s and is reported; integer division would give 10 and let it pass.
  const double lastTime = o.start + static_cast<double>(last) / *o.fps;
  // The small tolerance keeps rounding from rejecting a frame that falls exactly on the end, such
  // as frame 600 in a 10 second document at 60 fps. The same amount is added before the floor
  // below, so that the frame named as last agrees with this test.
  if (lastTime <= length + 1e-9) return {};
  char text[200];
  std::snprintf(text, sizeof text,
                "--frame-range: frame %ld shows %.3f s at %d fps, past the demo's end at %g s "
                "(the last frame is %ld)",
                last, lastTime, *o.fps, length,
                static_cast<long>(std::floor((length - o.start) * *o.fps + 1e-9)));
  return text;
}

std::string UsageText() {
  // The text starts right after the parenthesis to avoid a blank first line. Defaults and option
  // names are written out by hand, so a change to the parser or to PlayerOptions has to be
  // repeated here.
  return R"(Usage: player [options]

Plays the demo: an options dialog picks resolution, colour depth and window
mode, then the demo runs until Escape, closing the window, or 180 seconds.

Options:
  --no-dialog        skip the options dialog and use its start values
                     (640x480, 32 bit, full screen) or the options below
  --size WxH         window size in pixels (default 640x480)
  --bits 16|32       colour depth (default 32)
  --windowed         open a window instead of switching to full screen
  --mute             no music
  --data DIR         directory holding data.dat and effects/
                     (default: the directory of the player program)
  --plugins DIR      also load the plug-ins of DIR (repeatable); searched
                     after the data directory's effects/ and before the
                     player's own effects/
  --headless         render offscreen without a display or sound device;
                     implies --no-dialog and --windowed
  --start SECONDS    start the demo this many seconds in
  --seconds S        end when the shown time reaches S seconds
  --frames N         end after N frames
  --fps N            fixed time step: frame k shows the start time + k/N
  --capture DIR      write frame k as DIR/frame_%05d.png and the sound of the
                     captured frames as DIR/soundtrack.wav (needs --fps)
  --video FILE       make a video of the frames and the sound with the ffmpeg
                     program (needs --fps); MP4 (H.264, AAC) or what the
                     extension says
  --frame-range A B  draw only frames A to B-1 (needs --fps; frame k shows the
                     start + k/N), each exactly as in one pass from frame 0:
                     the frames the demo's state needs are drawn first and
                     not kept; captured frames keep their numbers
  --no-sound         --capture and --video without the sound
  --audio-out FILE   write the sound of the drawn frames to FILE as a WAV
                     (needs --fps)
  --explain-preroll  list each element whose state reaches back in time and
                     the frames of pre-roll it forces, then end
  --print-length     print the document's length in seconds (its own, or 180),
                     then end
  --benchmark        print frame-time minimum, median, 99th percentile,
                     maximum, frames per second and the main thread's CPU
                     time per frame (median, 99th percentile) at the end
  --no-vsync         do not wait for the screen's refresh between frames
                     (by default the player asks for vsync)
  --no-glthread      run the GL driver's work on the player's own thread
                     (by default the player asks Mesa to run it on a thread
                     of its own: mesa_glthread)
  --verbose          also write the debug channel's text to standard error
                     (as FX_DEBUG=1 does)
  --help             show this text

Keys: Escape ends, A steps the demo back one second, D forward one second,
space restarts the demo's clock, F1 switches between full screen and window.

Test aid: --script FILE delivers input events at given frames (see docs/player.md).

Exit status: 0 normal end or dialog left with Exit; 1 a failure at start or
while running (its message says which); 2 a command line that does not parse.
)";
}

}  // namespace player
