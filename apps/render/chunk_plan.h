// How a render is split: the frames of the span, the chunks' frame ranges and the files in the
// work folder that each step writes.
#pragma once

#include <string>
#include <vector>

#include "render_options.h"

namespace render {

// Frames [first, first + count) of the span; frame k of the span shows from + k / fps.
struct Chunk {
  int index = 0;
  long first = 0;
  long count = 0;
};

struct ChunkPlan {
  long frames = 0;  // frames of the whole span
  std::vector<Chunk> chunks;
};

// The plan for o, or an error (one line) when the span is outside the demo (from 0 s to `length`
// s, the document's length: the player ends it there; infinity before it is known) or there are
// more chunks than frames. Frame k is in the span while from + k / fps < to.
bool MakePlan(const RenderOptions& o, double length, ChunkPlan& plan, std::string& error);

// The work folder's files. Temporary names keep the extension, so ffmpeg picks the same format.
std::string ChunkFile(const RenderOptions& o, int index);      // finished chunk
std::string ChunkPartFile(const RenderOptions& o, int index);  // chunk being encoded
std::string ChunkFramesFolder(const RenderOptions& o, int index);
std::string ChunkFailedFile(const RenderOptions& o, int index);  // its last error, after 2 tries
std::string TaskLogFile(const RenderOptions& o, const std::string& task);
std::string SoundFile(const RenderOptions& o);
std::string SoundFailedFile(const RenderOptions& o);
std::string JoinFailedFile(const RenderOptions& o);
std::string OutputPartFile(const RenderOptions& o);  // the output being joined, beside it
std::string PlanFile(const RenderOptions& o);        // what the work folder's chunks are of
std::string JobFolder(const RenderOptions& o);       // the job scripts

// The text PlanFile holds: everything that decides the chunks' pictures.
std::string PlanText(const RenderOptions& o, const ChunkPlan& plan);

// "chunk 2 (frames 50..74)": how messages name a chunk.
std::string ChunkName(const Chunk& c);

}  // namespace render
