// The three kinds of task a render is made of, each run as its own process (a Slurm job step or
// a local child): a chunk's frames encoded into a video, the sound of the whole span, and the join
// of the chunks with the sound into the output. Each writes under a temporary name and renames
// when its file is complete, so a file with the final name is always whole.
#pragma once

#include <string>

#include "chunk_plan.h"
#include "render_options.h"

namespace render {

// Why the video at path is not a finished piece of expectedFrames frames at the options' size,
// or empty when it is. Decodes it with ffprobe (counting frames, not trusting the header).
std::string CheckVideo(const RenderOptions& o, const std::string& path, long expectedFrames);

// The programs a render needs, or a one-line message naming the missing one.
std::string CheckTools(const RenderOptions& o);

// Makes the work folder (and its logs/), or says why it cannot; refuses a work folder whose
// chunks belong to another render (other span, size, rate, chunks or codec), so no chunk is lost.
std::string PrepareWorkFolder(const RenderOptions& o, const ChunkPlan& plan);

// Checks before anything is rendered: the demo folder, the output's folder and codec, the tools.
std::string CheckInputs(const RenderOptions& o);

// The demo's length in seconds into `length`, as the player reads it from the document
// (`player --print-length`: its `length`, or 180 s). "" on success, else the error (one line).
// Blocks while the player loads the document.
std::string ReadDemoLength(const RenderOptions& o, double& length);

// Task bodies: 0 on success; otherwise 1 after writing the error to standard error and, for a
// chunk or the sound after its second try, to its .failed file. Thread rules: one per process.
int RunChunkTask(const RenderOptions& o, const ChunkPlan& plan, int index);
int RunSoundTask(const RenderOptions& o, const ChunkPlan& plan);
// Joins the chunks and the sound into the output; prints "OUTPUT: F frames, S s" on standard
// output. Without --keep it then removes the work folder's files.
int RunJoinTask(const RenderOptions& o, const ChunkPlan& plan);

// "OUTPUT: F frames at N frames/s, S s", the duration as ffprobe reads it from the file.
std::string OutputSummary(const RenderOptions& o, const ChunkPlan& plan);

// Whether the sound of the span is finished.
bool SoundComplete(const RenderOptions& o, const ChunkPlan& plan);

// The text of a .failed file, or empty.
std::string ReadFailure(const std::string& path);

}  // namespace render
