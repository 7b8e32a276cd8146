// What a render still has to do: the chunks that are missing or incomplete (checked by decoding
// them, not by their presence) and whether the sound is there.
#pragma once

#include <vector>

#include "chunk_plan.h"
#include "render_options.h"

namespace render {

struct PendingWork {
  std::vector<int> chunks;  // indices of the chunks to render
  bool sound = false;       // the span's sound is to be rendered
};

// Looks at the work folder; says on standard error which chunks are kept and which damaged
// chunks are rendered again. Reads only.
PendingWork FindPendingWork(const RenderOptions& o, const ChunkPlan& plan);

}  // namespace render
