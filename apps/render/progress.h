// What a render has done so far, read from the work folder (the same on a shared file system
// while Slurm runs the tasks elsewhere): chunks finished, frames drawn, rate and time left.
#pragma once

#include <chrono>
#include <string>

#include "chunk_plan.h"
#include "render_options.h"

namespace render {

class Progress {
 public:
  // Counts what is already finished as done before this run (it does not enter the rate).
  Progress(const RenderOptions& o, const ChunkPlan& plan);

  // Looks at the work folder again; returns the line to show, e.g.
  // "vintra-render: 2/4 chunks, 61/100 frames, 4.2 frames/s, 0:09 left".
  std::string Update();

  int chunksDone() const { return chunksDone_; }

 private:
  long FramesNow(int& chunksDone) const;

  const RenderOptions& o_;
  const ChunkPlan& plan_;
  std::chrono::steady_clock::time_point start_;
  long framesAtStart_ = 0;
  int chunksDone_ = 0;
};

// Whether a chunk's finished file is there (not checked further).
bool ChunkFilePresent(const RenderOptions& o, int index);

}  // namespace render
