/*
 * Decides what a rerun may keep by testing each planned chunk's file and then the sound, so
 * finished work is not rendered twice.
 */
#include "pending_work.h"

#include <filesystem>
#include <iostream>

#include "render_tasks.h"

namespace render {

PendingWork FindPendingWork(const RenderOptions& o, const ChunkPlan& plan) {
  PendingWork work;
  int kept = 0;
  for (const Chunk& c : plan.chunks) {
    std::error_code ec;
    const std::string file = ChunkFile(o, c.index);
    // A chunk never rendered is queued silently; only a file that is there and fails the check is
    // reported.
    if (!std::filesystem::exists(file, ec)) {
      work.chunks.push_back(c.index);
      continue;
    }
    if (std::string bad = CheckVideo(o, file, c.count); !bad.empty()) {
      std::cerr << "vintra-render: " << ChunkName(c) << ": " << bad << "; rendering it again\n";
      work.chunks.push_back(c.index);
      continue;
    }
    ++kept;
  }
  if (kept > 0)
    std::cerr << "vintra-render: " << kept << " of " << plan.chunks.size()
              << " chunks are already complete in " << o.workDirectory << "\n";
  work.sound = !SoundComplete(o, plan);
  return work;
}

}  // namespace render
