/*
 * Works out which frames a span holds, shares them among chunks and names the files of the work
 * folder. MakePlan has to succeed before PlanText and ChunkName can put its result into words. The
 * path functions build strings from their arguments alone and touch no disk, so equal options give
 * equal paths.
 */
#include "chunk_plan.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace render {

namespace {

std::string Seconds(double s) {
  char text[40];
  std::snprintf(text, sizeof text, "%g", s);
  return text;
}

std::string Numbered(const RenderOptions& o, const char* pattern, int index) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, index);
  return o.workDirectory + "/" + name;
}

const char* ChunkExtension(const RenderOptions& o) {
  // Matroska takes both codecs and keeps every frame's time; the join copies the frames out.
  (void)o;
  return "mkv";
}

}  // namespace

bool MakePlan(const RenderOptions& o, double length, ChunkPlan& plan, std::string& error) {
  // With an infinite length the middle test never fires, so only the start and the order of the
  // span are checked.
  if (o.from < 0 || o.to > length || o.from >= o.to) {
    error = "the span " + Seconds(o.from) + " s to " + Seconds(o.to) + " s is outside the demo" +
            (std::isfinite(length) ? ": the demo is " + Seconds(length) + " s long" : "") +
            " (0 <= --from < --to)";
    return false;
  }
  // Frames k with from + k/fps < to; a span that is a whole number of frames up to rounding of
  // its decimal seconds counts exactly that many.
  const double exact = (o.to - o.from) * o.fps;
  // From 0.1 s to 0.4 s at 30 frames per second the product lands just above 9, and plain rounding
  // up would make 10 frames; the tolerance gives 9. A product of 3.3 still becomes 4.
  const double nearest = std::round(exact);
  plan.frames = static_cast<long>(std::fabs(exact - nearest) < 1e-6 ? nearest : std::ceil(exact));
  // A span so short that its product rounds to 0 still gets one frame.
  if (plan.frames < 1) plan.frames = 1;
  if (o.chunks > plan.frames) {
    error = "--chunks " + std::to_string(o.chunks) + " is more than the " +
            std::to_string(plan.frames) + " frames from " + Seconds(o.from) + " s to " +
            Seconds(o.to) + " s at " + std::to_string(o.fps) + " frames per second";
    return false;
  }
  plan.chunks.clear();
  for (int i = 0; i < o.chunks; ++i) {
    // One chunk's end and the next one's first come from the same formula, so there are no gaps or
    // overlaps: 10 frames in 4 chunks start at 0, 2, 5 and 7. With no more chunks than frames,
    // none is empty.
    const long first = plan.frames * i / o.chunks;
    const long end = plan.frames * (i + 1) / o.chunks;
    plan.chunks.push_back(Chunk{i, first, end - first});
  }
  return true;
}

std::string ChunkFile(const RenderOptions& o, int index) {
  return Numbered(o, "chunk_%04d.", index) + ChunkExtension(o);
}
std::string ChunkPartFile(const RenderOptions& o, int index) {
  return Numbered(o, "chunk_%04d.part.", index) + ChunkExtension(o);
}
std::string ChunkFramesFolder(const RenderOptions& o, int index) {
  return Numbered(o, "chunk_%04d.frames", index);
}
std::string ChunkFailedFile(const RenderOptions& o, int index) {
  return Numbered(o, "chunk_%04d.failed", index);
}
std::string TaskLogFile(const RenderOptions& o, const std::string& task) {
  return o.workDirectory + "/logs/" + task + ".log";
}
std::string SoundFile(const RenderOptions& o) { return o.workDirectory + "/sound.wav"; }
std::string SoundFailedFile(const RenderOptions& o) { return o.workDirectory + "/sound.failed"; }
std::string JoinFailedFile(const RenderOptions& o) { return o.workDirectory + "/join.failed"; }
std::string PlanFile(const RenderOptions& o) { return o.workDirectory + "/plan.txt"; }
std::string JobFolder(const RenderOptions& o) { return o.workDirectory + "/jobs"; }

std::string OutputPartFile(const RenderOptions& o) {
  const std::filesystem::path out(o.output);
  // For example, out/film.mp4 becomes out/.film.part.mp4.
  return (out.parent_path() / ("." + out.stem().string() + ".part" + out.extension().string()))
      .string();
}

std::string PlanText(const RenderOptions& o, const ChunkPlan& plan) {
  char span[128];
  // 17 significant digits tell any two different finite doubles apart, which the shorter %g in
  // Seconds does not.
  std::snprintf(span, sizeof span, "%.17g %.17g", o.from, o.to);
  return "demo " + o.demoDirectory + "\nspan " + span + "\nfps " + std::to_string(o.fps) +
         "\nsize " + std::to_string(o.width) + "x" + std::to_string(o.height) + "\nframes " +
         std::to_string(plan.frames) + "\nchunks " + std::to_string(o.chunks) + "\ncodec " +
         CodecName(o.codec) + "\n";
}

std::string ChunkName(const Chunk& c) {
  return "chunk " + std::to_string(c.index) + " (frames " + std::to_string(c.first) + ".." +
         std::to_string(c.first + c.count - 1) + ")";
}

}  // namespace render
