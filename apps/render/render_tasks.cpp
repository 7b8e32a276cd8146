/*
 * Does the work of a render: the checks before it, the chunk and sound tasks, and the join.
 * PrepareWorkFolder comes first, since it makes the log folder and ties the work folder to one
 * plan. A chunk or sound task runs an attempt through TryTwice, which calls the player and, for a
 * chunk, ffmpeg. Each result is written under a temporary name, checked and only then renamed, so
 * the final name marks work that passed its check. The join tests all of it again before it joins,
 * and cleans up last.
 */
#include "render_tasks.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include "process.h"

namespace render {

namespace fs = std::filesystem;

namespace {

// Samples per second assumed when the length of the sound is checked; it has to match what the
// player writes.
constexpr int kSoundRate = 44100;
// The sound task draws its pictures this small, where they cost next to nothing.
constexpr int kSoundPictureSide = 16;

// Keeps all 17 digits, so every task hands the player exactly the same start time and frame times
// agree across chunks.
std::string SecondsText(double s) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", s);
  return text;
}

std::string SizeText(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

bool WriteText(const std::string& path, const std::string& text) {
  // Tasks on several nodes may write the same file at once: each through a name of its own.
  const std::string part = path + ".part" + std::to_string(getpid());
  {
    // The block closes the file before the rename, and flush brings a failed write, such as on a
    // full disk, to light while the target is still untouched.
    std::ofstream out(part, std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(part, path, ec);
  return !ec;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The player's command line for frames [first, first + count) of the span, captured as PNG
// files without sound into folder. Frame k of the span shows from + k/fps, each drawn as in one
// pass from the span's start: the player draws first, and throws away, the frames before the
// chunk that the demo's state needs (its pre-roll).
std::vector<std::string> ChunkPlayerArguments(const RenderOptions& o, const Chunk& c,
                                              const std::string& folder) {
  // --start is the start of the span, not of the chunk; the chunk is chosen by --frame-range
  // alone, whose end is exclusive. A chunk with first 200 and count 50 passes 200 and 250.
  return {o.player,
          "--headless",
          "--data",
          o.demoDirectory,
          "--size",
          SizeText(o.width, o.height),
          "--fps",
          std::to_string(o.fps),
          "--start",
          SecondsText(o.from),
          "--frame-range",
          std::to_string(c.first),
          std::to_string(c.first + c.count),
          "--no-sound",
          "--capture",
          folder};
}

// The player's command line for the sound of the whole span into wav; its pictures, this small,
// cost next to nothing.
std::vector<std::string> SoundPlayerArguments(const RenderOptions& o, const ChunkPlan& plan,
                                              const std::string& wav) {
  // Runs all plan.frames frames from the span's start in one pass, so the sound has no seams where
  // the chunks meet.
  return {o.player,      "--headless",
          "--data",      o.demoDirectory,
          "--size",      SizeText(kSoundPictureSide, kSoundPictureSide),
          "--fps",       std::to_string(o.fps),
          "--start",     SecondsText(o.from),
          "--frames",    std::to_string(plan.frames),
          "--audio-out", wav};
}

// The captured frames keep their numbers in the span: the chunk's first is frame_<first>.png.
std::vector<std::string> EncodeArguments(const RenderOptions& o, const Chunk& c,
                                         const std::string& folder, const std::string& file) {
  // -framerate and -start_number describe the input and must stand before -i. A chunk with first
  // 200 starts reading at frame_00200.png; without the start number ffmpeg would look for a first
  // picture near 0.
  std::vector<std::string> a = {"ffmpeg",
                                "-hide_banner",
                                "-loglevel",
                                "error",
                                "-y",
                                "-framerate",
                                std::to_string(o.fps),
                                "-start_number",
                                std::to_string(c.first),
                                "-i",
                                folder + "/frame_%05d.png"};
  // FFV1 keeps the pictures in RGB at their full size. For H.264 the scale filter rounds each side
  // down to even, 1921x1081 to 1920x1080, and CheckVideo expects the same rounding, so the two
  // must change together.
  if (o.codec == Codec::kFfv1) {
    a.insert(a.end(), {"-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgr0"});
  } else {
    // The same settings for every chunk, so that the join can copy them one after another.
    a.insert(a.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p",
                       "-vf", "scale=trunc(iw/2)*2:trunc(ih/2)*2"});
  }
  // The "file:" prefix keeps ffmpeg from taking a name with a colon in it for a protocol.
  a.push_back("file:" + file);
  return a;
}

void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// Runs one attempt of a task; the message of what failed, or empty.
using Attempt = std::string (*)(const RenderOptions&, const ChunkPlan&, int);

// A task is tried twice: a node's passing trouble (a full /tmp, a killed process) does not end
// the render, and a real fault fails the same way twice and is named.
int TryTwice(const RenderOptions& o, const ChunkPlan& plan, int index, Attempt attempt,
             const std::string& what, const std::string& failedFile) {
  // The note of an earlier failure goes first, so that one found afterwards belongs to this run.
  // start is taken once, so the time printed after a second attempt includes the first.
  std::error_code ec;
  fs::remove(failedFile, ec);
  const auto start = std::chrono::steady_clock::now();
  // The task's time, in its log: what the figures of a render farm are made of.
  auto done = [&] {
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "vintra-render: %s done in %.2f s\n", what.c_str(), s);
    return 0;
  };
  std::string error = attempt(o, plan, index);
  if (error.empty()) return done();
  std::cerr << "vintra-render: " << what << ": " << error << "; trying once more\n";
  error = attempt(o, plan, index);
  if (error.empty()) return done();
  std::cerr << "vintra-render: " << what << " failed twice: " << error << "\n";
  // Only the second attempt's error is kept, in the file that ReadFailure can turn back into a
  // message.
  WriteText(failedFile, error + "\n");
  return 1;
}

// Renders one chunk in three steps: the player writes PNG files, ffmpeg encodes them into the part
// file, and CheckVideo decodes that. Both programs append to the same log. On failure the pictures
// and the part file stay where they are until the next attempt clears them.
std::string ChunkAttempt(const RenderOptions& o, const ChunkPlan& plan, int index) {
  const Chunk& c = plan.chunks[static_cast<size_t>(index)];
  const std::string folder = ChunkFramesFolder(o, index);
  const std::string part = ChunkPartFile(o, index);
  const std::string log = TaskLogFile(o, "chunk_" + std::to_string(index));
  // Pictures left by an attempt that was cut short would be counted by Progress and could be mixed
  // into this encoding.
  RemoveQuietly(folder);
  RemoveQuietly(part);
  ProcessResult p = Run(ChunkPlayerArguments(o, c, folder), log);
  if (!p.started) return "cannot start the player " + o.player;
  if (p.status != 0)
    return "the player ended with status " + std::to_string(p.status) + " (see " + log + ")";
  ProcessResult e = Run(EncodeArguments(o, c, folder, part), log);
  if (!e.started) return "cannot start ffmpeg (is it installed?)";
  if (e.status != 0)
    return "ffmpeg could not encode " + part + " (status " + std::to_string(e.status) + ", see " +
           log + ")";
  if (std::string bad = CheckVideo(o, part, c.count); !bad.empty()) return bad;
  std::error_code ec;
  // The rename is what makes the chunk count as finished for FindPendingWork and Progress, so it
  // must stay behind the check.
  fs::rename(part, ChunkFile(o, index), ec);
  if (ec) return "cannot rename " + part + ": " + ec.message();
  // Removed only after the rename, so a watcher that finds the folder gone also finds the finished
  // chunk.
  RemoveQuietly(folder);
  return {};
}

// The size of the "data" chunk of a WAV file, or -1.
long WavDataBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A WAV file starts with "RIFF", a 4-byte size and "WAVE". After that come chunks, each with a
  // 4-byte name and a 4-byte size.
  char head[12];
  if (!in.read(head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4))
    return -1;
  char chunk[8];
  while (in.read(chunk, 8)) {
    uint32_t size = 0;
    std::memcpy(&size, chunk + 4, 4);
    if (std::memcmp(chunk, "data", 4) == 0) return static_cast<long>(size);
    // Chunks are padded to an even length, and the padding is not part of the stated size: a chunk
    // of 5 bytes is skipped with 6.
    in.seekg(size + (size & 1), std::ios::cur);
  }
  return -1;
}

long ExpectedSoundBytes(const RenderOptions& o, const ChunkPlan& plan) {
  // The division comes before the factor 4 so that the result is a whole number of sample frames.
  // One frame at 24 frames/s is 44100 / 24 = 1837, thus 7348 bytes; multiplying first would give
  // 7350, which is not a multiple of 4.
  return plan.frames * kSoundRate / o.fps * 4;  // 16-bit stereo
}

// The index is unused and is there only to fit the Attempt type. The steps are those of a chunk
// without the encoding, with the byte count in place of CheckVideo.
std::string SoundAttempt(const RenderOptions& o, const ChunkPlan& plan, int) {
  const std::string wav = o.workDirectory + "/sound.part.wav";
  const std::string log = TaskLogFile(o, "sound");
  RemoveQuietly(wav);
  ProcessResult p = Run(SoundPlayerArguments(o, plan, wav), log);
  if (!p.started) return "cannot start the player " + o.player;
  if (p.status != 0)
    return "the player ended with status " + std::to_string(p.status) + " (see " + log + ")";
  // The match is exact, so the player has to round the length down just as ExpectedSoundBytes
  // does. A missing file gives -1, which never matches.
  if (WavDataBytes(wav) != ExpectedSoundBytes(o, plan))
    return "the player's sound " + wav + " does not hold the span's " +
           std::to_string(plan.frames) + " frames";
  std::error_code ec;
  fs::rename(wav, SoundFile(o), ec);
  if (ec) return "cannot rename " + wav + ": " + ec.message();
  return {};
}

// Tells the MP4 family, for which the join encodes the sound as AAC, from Matroska, which gets
// FLAC. The comparison is case-sensitive, so ".MP4" is not recognised.
bool Mp4Like(const std::string& file) {
  const std::string ext = fs::path(file).extension().string();
  return ext == ".mp4" || ext == ".mov" || ext == ".m4v";
}

}  // namespace

std::string OutputSummary(const RenderOptions& o, const ChunkPlan& plan) {
  ProcessResult d = Run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                         "csv=p=0", "file:" + o.output},
                        "/dev/null", true);
  // ffprobe ends its answer with a line break, which would split the one-line summary.
  std::string duration = d.output;
  while (!duration.empty() && (duration.back() == '\n' || duration.back() == '\r'))
    duration.pop_back();
  return o.output + ": " + std::to_string(plan.frames) + " frames at " + std::to_string(o.fps) +
         " frames/s, " + duration + " s";
}

std::string ReadFailure(const std::string& path) {
  std::string text = ReadText(path);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Returns an empty string when the video is good, else what is wrong with it. ffprobe decodes the
// whole first video stream to count its frames, so the time this takes grows with the length of
// the video.
std::string CheckVideo(const RenderOptions& o, const std::string& path, long expectedFrames) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return path + " is missing";
  ProcessResult p =
      Run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
           "stream=width,height,nb_read_frames", "-of", "csv=p=0", "file:" + path},
          "/dev/null", true);
  if (!p.started) return "cannot start ffprobe (Debian package ffmpeg) to check " + path;
  int width = 0, height = 0;
  long frames = -1;
  // The answer is one line such as "1920,1080,250". When a field is not a number, sscanf fills
  // fewer than three values and the file counts as damaged.
  if (p.status != 0 || std::sscanf(p.output.c_str(), "%d,%d,%ld", &width, &height, &frames) != 3)
    return path + " is damaged: it is not a video ffprobe can read";
  // H.264 in 4:2:0 wants even sides, so its pictures may be a pixel smaller.
  const int wantW = o.codec == Codec::kH264 ? o.width / 2 * 2 : o.width;
  // Integer division drops the odd pixel: 1081 / 2 * 2 is 1080. For FFV1 the size has to match
  // exactly.
  const int wantH = o.codec == Codec::kH264 ? o.height / 2 * 2 : o.height;
  if (width != wantW || height != wantH)
    return path + " is " + SizeText(width, height) + ", not " + SizeText(wantW, wantH);
  if (frames != expectedFrames)
    return path + " is damaged or incomplete: it has " + std::to_string(frames) + " of " +
           std::to_string(expectedFrames) + " frames";
  return {};
}

// Looks the tools up without running them. Returns the first problem found, or an empty string.
std::string CheckTools(const RenderOptions& o) {
  for (const char* tool : {"ffmpeg", "ffprobe"})
    if (FindProgram(tool).empty())
      return std::string(tool) +
             " is not on PATH: vintra-render needs it to encode, check and join the chunks "
             "(Debian package ffmpeg)";
  // --print-job submits nothing, so it also works on a machine without Slurm.
  if (o.runner == Runner::kSlurm && !o.printJob && FindProgram("sbatch").empty())
    return "sbatch is not on PATH: --slurm needs Slurm's client commands (Debian package "
           "slurm-client) on this machine, or use --local J";
  if (FindProgram(o.player).empty())
    return "the player " + o.player + " is missing or not executable (see --player)";
  return {};
}

// Meant to run before any rendering: it reports a wrong folder or file ending at once instead of
// after the chunks are done. OUTPUT's folder must exist already, as only the work folder is ever
// created.
std::string CheckInputs(const RenderOptions& o) {
  std::error_code ec;
  if (!fs::is_directory(o.demoDirectory, ec))
    return "DEMO_DIR " + o.demoDirectory + " is not a folder";
  if (!fs::exists(o.demoDirectory + "/data.dat", ec) &&
      !fs::exists(o.demoDirectory + "/demo.qap", ec))
    return "DEMO_DIR " + o.demoDirectory + " holds neither data.dat nor demo.qap";
  const fs::path folder = fs::path(o.output).parent_path();
  if (!fs::is_directory(folder, ec))
    return "OUTPUT's folder " + folder.string() + " does not exist";
  if (access(folder.c_str(), W_OK) != 0)
    return "OUTPUT's folder " + folder.string() + " is not writable";
  const std::string ext = fs::path(o.output).extension().string();
  // The container follows from the file ending, so each codec is limited to endings whose
  // container holds it together with the sound the join adds.
  if (o.codec == Codec::kFfv1 && ext != ".mkv")
    return "OUTPUT " + o.output + ": --codec ffv1 is written to a .mkv file";
  if (o.codec == Codec::kH264 && !Mp4Like(o.output) && ext != ".mkv")
    return "OUTPUT " + o.output + ": --codec h264 is written to a .mp4, .mov, .m4v or .mkv file";
  return {};
}

// Asks the player itself for the length by running it with --print-length and reading the number
// from its standard output. length is written only on success.
std::string ReadDemoLength(const RenderOptions& o, double& length) {
  const ProcessResult r =
      Run({o.player, "--headless", "--data", o.demoDirectory, "--print-length"}, "/dev/null", true);
  // Its notes (a loose demo.qap, the driver's) would break the one-line report; a failure names
  // the command to run for them.
  if (!r.started || r.status != 0)
    return "cannot read the demo's length: '" + o.player + " --headless --data " + o.demoDirectory +
           " --print-length' ended with status " + std::to_string(r.status);
  char* end = nullptr;
  const double seconds = std::strtod(r.output.c_str(), &end);
  // end equal to the start means that no number was read. Text after the number, such as the line
  // break, is ignored.
  if (end == r.output.c_str() || !std::isfinite(seconds) || !(seconds > 0))
    return "cannot read the demo's length: the player printed '" + r.output + "'";
  length = seconds;
  return {};
}

// Makes the folder, or accepts an existing one only if its plan.txt is exactly the text of this
// plan. Otherwise chunks of a different span, size or split could end up joined into one video.
std::string PrepareWorkFolder(const RenderOptions& o, const ChunkPlan& plan) {
  std::error_code ec;
  // Makes the work folder and logs in one call and is no error when both exist. Run opens log
  // files but does not make their folder.
  fs::create_directories(o.workDirectory + "/logs", ec);
  if (ec) return "cannot make the work folder " + o.workDirectory + ": " + ec.message();
  if (access(o.workDirectory.c_str(), W_OK) != 0)
    return "the work folder " + o.workDirectory + " is not writable";
  const std::string want = PlanText(o, plan);
  if (fs::exists(PlanFile(o), ec)) {
    if (ReadText(PlanFile(o)) != want)
      return "the work folder " + o.workDirectory +
             " holds chunks of another render (see its plan.txt): remove it or give --work";
    // The same plan means a rerun: the finished chunks stay and nothing is written.
    return {};
  }
  if (!WriteText(PlanFile(o), want)) return "cannot write " + PlanFile(o);
  return {};
}

// A missing or unreadable sound gives -1 and so counts as incomplete, with no separate test for
// the file.
bool SoundComplete(const RenderOptions& o, const ChunkPlan& plan) {
  return WavDataBytes(SoundFile(o)) == ExpectedSoundBytes(o, plan);
}

int RunChunkTask(const RenderOptions& o, const ChunkPlan& plan, int index) {
  // The index comes from the command line, where it was only checked against a general limit.
  // ChunkAttempt uses it on the vector without a check of its own.
  if (index < 0 || index >= static_cast<int>(plan.chunks.size())) {
    std::cerr << "vintra-render: there is no chunk " << index << " of " << plan.chunks.size()
              << "\n";
    return 1;
  }
  const Chunk& c = plan.chunks[static_cast<size_t>(index)];
  return TryTwice(o, plan, index, ChunkAttempt, ChunkName(c), ChunkFailedFile(o, index));
}

int RunSoundTask(const RenderOptions& o, const ChunkPlan& plan) {
  return TryTwice(o, plan, 0, SoundAttempt, "the sound", SoundFailedFile(o));
}

// Joins the finished chunks with the sound into the output and returns 0, or 1 with the reason in
// the join's failure file. It is tried once only, unlike the other tasks, and a failure leaves the
// chunks and the sound in place for a rerun.
int RunJoinTask(const RenderOptions& o, const ChunkPlan& plan) {
  const std::string failed = JoinFailedFile(o);
  std::error_code ec;
  fs::remove(failed, ec);
  auto fail = [&](const std::string& message) {
    std::cerr << "vintra-render: join: " << message << "\n";
    WriteText(failed, message + "\n");
    return 1;
  };
  // Decodes every chunk again, as this task may run long after the chunks were made and on another
  // machine. The first bad chunk ends the join.
  for (const Chunk& c : plan.chunks)
    if (std::string bad = CheckVideo(o, ChunkFile(o, c.index), c.count); !bad.empty())
      return fail(ChunkName(c) + ": " + bad + "; run again to render it");
  if (!SoundComplete(o, plan))
    return fail("the sound " + SoundFile(o) + " is missing or incomplete; run again to render it");

  // The concat demuxer's list names the chunks relative to the list, so no quoting of a path.
  const std::string list = o.workDirectory + "/concat.txt";
  std::string text = "ffconcat version 1.0\n";
  // The order of the lines is the order of the pictures in the video, so plan.chunks has to be in
  // span order. Only file names are written, which requires the chunks to lie in the same folder
  // as the list.
  for (const Chunk& c : plan.chunks)
    text += "file " + fs::path(ChunkFile(o, c.index)).filename().string() + "\n";
  if (!WriteText(list, text)) return fail("cannot write " + list);

  // The joined video also gets a temporary name, so an existing output stays whole until its
  // replacement has passed the check. The video stream is copied, and only the sound is encoded
  // here.
  const std::string part = OutputPartFile(o);
  std::vector<std::string> a = {"ffmpeg",
                                "-hide_banner",
                                "-loglevel",
                                "error",
                                "-y",
                                "-f",
                                "concat",
                                "-safe",
                                "0",
                                "-i",
                                "file:" + list,
                                "-i",
                                "file:" + SoundFile(o),
                                "-map",
                                "0:v:0",
                                "-map",
                                "1:a:0",
                                "-c:v",
                                "copy"};
  // +faststart moves the index to the front of the file, so playback can begin before all of it
  // has been read.
  if (Mp4Like(o.output))
    a.insert(a.end(), {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart"});
  else
    a.insert(a.end(), {"-c:a", "flac"});
  a.push_back("file:" + part);
  const std::string log = TaskLogFile(o, "join");
  ProcessResult p = Run(a, log);
  if (!p.started) return fail("cannot start ffmpeg (Debian package ffmpeg)");
  if (p.status != 0) {
    RemoveQuietly(part);
    return fail("ffmpeg could not join the chunks into " + part + " (see " + log + ")");
  }
  // Checks the sum as well as the parts: the joined video must hold every frame of the plan.
  if (std::string bad = CheckVideo(o, part, plan.frames); !bad.empty()) {
    RemoveQuietly(part);
    return fail(bad);
  }
  fs::rename(part, o.output, ec);
  if (ec) return fail("cannot rename " + part + " to " + o.output + ": " + ec.message());

  std::cout << OutputSummary(o, plan) << "\n";
  // Cleaning comes after the rename, since until then the chunks are the only copy of the work.
  // Files are removed by name instead of clearing the whole folder, because --work may point to a
  // folder that holds other things.
  if (!o.keep) {
    for (const Chunk& c : plan.chunks) RemoveQuietly(ChunkFile(o, c.index));
    for (const std::string& f :
         {SoundFile(o), list, PlanFile(o), o.workDirectory + "/logs", JobFolder(o)})
      RemoveQuietly(f);
    // remove fails on a folder that is not empty. The error is ignored, as the video is already in
    // place.
    fs::remove(o.workDirectory, ec);  // only when nothing else is in it
  }
  return 0;
}

}  // namespace render
