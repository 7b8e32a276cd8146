/*
 * Turns the command line into a RenderOptions and back into arguments. ParseRenderOptions walks
 * the arguments once, checking each value as it is read, then checks what can only be judged when
 * all are known: missing options, pairs that exclude each other, and defaults derived from other
 * fields. The first fault ends the parse with a message and no options. ToArguments writes the
 * settings that define the render, so that a task started with them works on the same span, size,
 * split and folders.
 */
#include "render_options.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace render {

namespace {

namespace fs = std::filesystem;

// Accepts a whole decimal number within [min, max] and leaves out untouched otherwise. The first
// test refuses a sign or a leading space, which strtol by itself would accept.
bool ParseInteger(const std::string& text, long min, long max, long& out) {
  if (text.empty() || text[0] == '+' || text[0] == ' ' || text[0] == '-') return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  // errno catches a number too large for long, and *end catches trailing text such as the x in
  // "12x".
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

// Unlike ParseInteger this allows a sign, so a time may be negative. strtod also reads "inf" and
// "nan", which the isfinite test refuses.
bool ParseSeconds(const std::string& text, double& out) {
  if (text.empty() || text[0] == ' ') return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Splits at the first x: "1920x1080" gives 1920 and 1080, while "1920x1080x2" fails because
// "1080x2" is not a whole number. Both sides are parsed before either result is written, so a
// failure changes neither.
bool ParseSize(const std::string& text, int& width, int& height) {
  size_t x = text.find('x');
  if (x == std::string::npos) return false;
  long w = 0, h = 0;
  if (!ParseInteger(text.substr(0, x), 1, 16384, w) ||
      !ParseInteger(text.substr(x + 1), 1, 16384, h))
    return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// Works on the text only: "." and ".." are resolved without following links, and the path need not
// exist. The tasks may run from another current directory, so a relative path would not do for
// them.
std::string Absolute(const std::string& path) {
  return fs::absolute(path).lexically_normal().string();
}

// Seconds written so that reading them back gives the same double.
std::string SecondsText(double s) {
  // 17 significant digits are enough to tell any two doubles apart; 0.1 becomes
  // 0.10000000000000001, which reads back as the same value.
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", s);
  return text;
}

}  // namespace

std::string CodecName(Codec codec) { return codec == Codec::kFfv1 ? "ffv1" : "h264"; }

const char* RenderUsage() {
  return "usage: vintra-render DEMO_DIR OUTPUT --from SECONDS --to SECONDS --fps N --size WxH\n"
         "                     --chunks K [--local J | --slurm [--print-job] [--no-wait]]\n"
         "                     [--codec h264|ffv1] [--work DIR] [--player PATH] [--keep]\n"
         "                     [--partition P] [--cpus-per-task N] [--mem M] [--time T]\n"
         "                     [--gres G] [--account A] [--array-limit N]\n"
         "\n"
         "Renders the demo in DEMO_DIR (the folder with data.dat and effects/) from --from to\n"
         "--to seconds at --fps frames per second into the video OUTPUT, split into K chunks\n"
         "rendered at once, and joins them without encoding them again, with the sound of the\n"
         "whole span rendered once.\n"
         "\n"
         "  --local J         run the tasks here, J at a time (default: one per core)\n"
         "  --slurm           submit a Slurm array job (one chunk a task), a sound job and a\n"
         "                    join job that waits for both; then follow them to the end\n"
         "  --print-job       with --slurm: print the job scripts and how they would be\n"
         "                    submitted, and submit nothing\n"
         "  --no-wait         with --slurm: print the job ids and end after submitting\n"
         "  --codec C         h264 (default; MP4) or ffv1 (lossless; MKV)\n"
         "  --work DIR        the chunks, the sound, logs and job scripts (default:\n"
         "                    OUTPUT.chunks beside OUTPUT; on a cluster: a shared folder)\n"
         "  --player PATH     the player program (default: the one beside this program)\n"
         "  --keep            keep the work folder after the join\n"
         "  --partition P, --cpus-per-task N, --mem M, --time T, --gres G, --account A\n"
         "                    resources of each Slurm task (sbatch's options of those names)\n"
         "  --array-limit N   at most N chunk tasks running at once\n"
         "\n"
         "A rerun with the same options renders only the chunks that are missing or incomplete.\n";
}

OptionsResult ParseRenderOptions(const std::vector<std::string>& args,
                                 const std::string& programPath) {
  RenderOptions o;
  // Every error leaves through here, so a result with an error never carries options.
  auto fail = [](std::string message) { return OptionsResult{std::nullopt, std::move(message)}; };
  std::vector<std::string> positional;
  bool haveFrom = false, haveTo = false, haveLocal = false;

  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    // Splits "--fps=30" into name "--fps" and value "30" at the first '=', so a value may itself
    // contain one. Only names starting with "--" are split, which leaves a path such as "a=b"
    // whole.
    if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    std::string value;
    // Uses the inline value if there is one, else consumes the next argument by advancing i. That
    // argument is taken whatever it looks like, so "--from -2" reads -2 as the time and not as an
    // option.
    auto takeValue = [&]() -> bool {
      if (inlineValue) {
        value = *inlineValue;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    // Parsing goes on after this, so a wrong option elsewhere on the line is still reported
    // instead of the help.
    if (name == "--help" || name == "-h") {
      o.help = true;
      continue;
    }
    if (name == "--slurm" || name == "--print-job" || name == "--keep" || name == "--no-wait") {
      if (inlineValue) return fail(name + " takes no value");
      if (name == "--slurm") o.runner = Runner::kSlurm;
      if (name == "--print-job") o.printJob = true;
      if (name == "--keep") o.keep = true;
      if (name == "--no-wait") o.wait = false;
      continue;
    }
    if (name.rfind("--", 0) == 0) {
      if (!takeValue()) return fail(name + " needs a value");
      long n = 0;
      if (name == "--from" || name == "--to") {
        double s = 0;
        if (!ParseSeconds(value, s))
          return fail(name + ": '" + value + "' is not a number of seconds");
        (name == "--from" ? o.from : o.to) = s;
        (name == "--from" ? haveFrom : haveTo) = true;
      } else if (name == "--fps") {
        // The lower limit of 1 matters beyond the range check: 0 stays free to mean "not given" in
        // the tests after the loop. The same holds for --size and --chunks.
        if (!ParseInteger(value, 1, 1000, n))
          return fail("--fps: '" + value + "' is not a rate from 1 to 1000");
        o.fps = static_cast<int>(n);
      } else if (name == "--size") {
        if (!ParseSize(value, o.width, o.height))
          return fail("--size: '" + value + "' is not WIDTHxHEIGHT with sides from 1 to 16384");
      } else if (name == "--chunks") {
        if (!ParseInteger(value, 1, 100000, n))
          return fail("--chunks: '" + value + "' is not a count from 1 to 100000");
        o.chunks = static_cast<int>(n);
      } else if (name == "--local") {
        if (!ParseInteger(value, 1, 4096, n))
          return fail("--local: '" + value + "' is not a count of tasks at once from 1");
        o.localJobs = static_cast<int>(n);
        haveLocal = true;
      } else if (name == "--codec") {
        if (value == "h264")
          o.codec = Codec::kH264;
        else if (value == "ffv1")
          o.codec = Codec::kFfv1;
        else
          return fail("--codec: '" + value + "' is neither h264 nor ffv1");
      } else if (name == "--work") {
        if (value.empty()) return fail("--work: the folder name is empty");
        o.workDirectory = Absolute(value);
      } else if (name == "--player") {
        if (value.empty()) return fail("--player: the program name is empty");
        // A bare name is kept as it is, so that FindProgram can look it up on PATH; only a name
        // with a '/' is a path to make absolute.
        o.player = value.find('/') == std::string::npos ? value : Absolute(value);
      } else if (name == "--partition" || name == "--cpus-per-task" || name == "--mem" ||
                 name == "--time" || name == "--gres" || name == "--account" ||
                 name == "--array-limit") {
        // Handed to sbatch as one argument each; a line break would end the #SBATCH line.
        if (value.empty() || value.find_first_of("\n\r") != std::string::npos)
          return fail(name + ": '" + value + "' is not a value sbatch takes");
        // n serves the check only; these two are stored as text like the other sbatch values,
        // because an empty string stands for "not given".
        if ((name == "--cpus-per-task" || name == "--array-limit") &&
            !ParseInteger(value, 1, 100000, n))
          return fail(name + ": '" + value + "' is not a count from 1");
        // The chain must name every option of the condition above except --array-limit, which is
        // its last case; an option added there but not here would overwrite arrayLimit.
        std::string& field = name == "--partition"       ? o.partition
                             : name == "--cpus-per-task" ? o.cpusPerTask
                             : name == "--mem"           ? o.memory
                             : name == "--time"          ? o.timeLimit
                             : name == "--gres"          ? o.gres
                             : name == "--account"       ? o.account
                                                         : o.arrayLimit;
        field = value;
      } else if (name == "--task") {
        // Internal: a job step runs one task ("chunk:I", "sound", "join").
        if (value == "sound") {
          o.task = TaskKind::kSound;
        } else if (value == "join") {
          o.task = TaskKind::kJoin;
        } else if (value.rfind("chunk:", 0) == 0 && ParseInteger(value.substr(6), 0, 99999, n)) {
          o.task = TaskKind::kChunk;
          o.taskIndex = static_cast<int>(n);
        } else {
          return fail("--task: '" + value + "' is not chunk:I, sound or join");
        }
      } else {
        return fail("unknown option '" + args[i] + "'");
      }
      continue;
    }
    // A lone "-" has size 1 and passes as a positional argument, while "-x" is refused.
    if (name.size() > 1 && name[0] == '-') return fail("unknown option '" + args[i] + "'");
    positional.push_back(args[i]);
  }
  // Must come before the checks below, so that --help works without DEMO_DIR, OUTPUT or the needed
  // options.
  if (o.help) return OptionsResult{o, {}};

  if (positional.size() != 2)
    return fail(positional.size() < 2 ? "DEMO_DIR and OUTPUT are needed"
                                      : "unexpected argument '" + positional[2] + "'");
  if (positional[0].empty() || positional[1].empty()) return fail("DEMO_DIR or OUTPUT is empty");
  o.demoDirectory = Absolute(positional[0]);
  o.output = Absolute(positional[1]);
  // Flags are needed here because 0 is a valid time; the options after these use 0 itself as the
  // sign of absence.
  if (!haveFrom || !haveTo) return fail("--from and --to are needed (the span in seconds)");
  if (!o.fps) return fail("--fps is needed (frames per second of the video)");
  if (!o.width) return fail("--size is needed (WIDTHxHEIGHT of the video)");
  if (!o.chunks) return fail("--chunks is needed (how many pieces to render at once)");
  // Checked after the loop so that the order of the two options does not matter.
  if (haveLocal && o.runner == Runner::kSlurm)
    return fail("--local and --slurm cannot be given together");
  if (o.printJob && o.runner != Runner::kSlurm) return fail("--print-job needs --slurm");
  if (!o.wait && o.runner != Runner::kSlurm) return fail("--no-wait needs --slurm");
  // Needs o.output to be absolute already: "/v/a.mp4" gives "/v/a.mp4.chunks".
  if (o.workDirectory.empty()) o.workDirectory = o.output + ".chunks";
  if (o.player.empty()) {
    std::error_code ec;
    // canonical follows links, so a link to this program still finds the player beside the real
    // file. It fails when the path does not exist, and the plain absolute path is used then.
    fs::path self = fs::canonical(fs::path(programPath), ec);
    if (ec) self = fs::absolute(programPath);
    o.player = (self.parent_path() / "player").string();
  }
  return OptionsResult{o, {}};
}

// Writes every value explicitly, defaults included, so a task does not derive the work folder or
// the player again on its own machine. The runner, the limit of local jobs and the Slurm resources
// are not written and parse back as their defaults; the caller adds --task itself.
std::vector<std::string> ToArguments(const RenderOptions& o) {
  std::vector<std::string> a = {
      o.demoDirectory, o.output,
      "--from",        SecondsText(o.from),
      "--to",          SecondsText(o.to),
      "--fps",         std::to_string(o.fps),
      "--size",        std::to_string(o.width) + "x" + std::to_string(o.height),
      "--chunks",      std::to_string(o.chunks),
      "--codec",       CodecName(o.codec),
      "--work",        o.workDirectory,
      "--player",      o.player};
  if (o.keep) a.push_back("--keep");
  return a;
}

}  // namespace render
