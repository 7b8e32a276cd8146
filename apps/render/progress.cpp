/*
 * Measures progress from the files of the work folder alone, so it needs no contact with the
 * running tasks. The constructor takes a first count as the baseline, and each Update counts again
 * and derives the rate from the difference. The options and the plan are held by reference and
 * must outlive the object.
 */
#include "progress.h"

#include <cstdio>
#include <filesystem>

namespace render {

namespace fs = std::filesystem;

bool ChunkFilePresent(const RenderOptions& o, int index) {
  std::error_code ec;
  return fs::exists(ChunkFile(o, index), ec);
}

Progress::Progress(const RenderOptions& o, const ChunkPlan& plan)
    : o_(o), plan_(plan), start_(std::chrono::steady_clock::now()) {
  // Also sets chunksDone_, so the count is valid before the first Update.
  framesAtStart_ = FramesNow(chunksDone_);
}

long Progress::FramesNow(int& chunksDone) const {
  long frames = 0;
  chunksDone = 0;
  for (const Chunk& c : plan_.chunks) {
    if (ChunkFilePresent(o_, c.index)) {
      frames += c.count;
      ++chunksDone;
      continue;
    }
    // A running chunk: the pictures the player has written so far (at most the chunk's count).
    long drawn = 0;
    std::error_code ec;
    // A folder that is not there yet sets ec and the loop is skipped, which counts as 0 frames.
    for (fs::directory_iterator it(ChunkFramesFolder(o_, c.index), ec), end; !ec && it != end;
         it.increment(ec))
      if (it->path().extension() == ".png") ++drawn;
    frames += std::min(drawn, c.count);
  }
  return frames;
}

std::string Progress::Update() {
  const long frames = FramesNow(chunksDone_);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(frames - framesAtStart_) / seconds : 0;
  char line[200];
  int n = std::snprintf(line, sizeof line, "vintra-render: %d/%zu chunks, %ld/%ld frames",
                        chunksDone_, plan_.chunks.size(), frames, plan_.frames);
  if (rate > 0) {
    // With 20 frames at the start and 60 of 100 after 10 s, the rate is 4 and 40 / 4 + 0.5 gives
    // 10, shown as 0:10.
    const long left = static_cast<long>(static_cast<double>(plan_.frames - frames) / rate + 0.5);
    std::snprintf(line + n, sizeof line - static_cast<size_t>(n), ", %.1f frames/s, %ld:%02ld left",
                  rate, left / 60, left % 60);
  }
  return line;
}

}  // namespace render
