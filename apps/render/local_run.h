// Runs a render's tasks as processes on this machine, J at a time, then joins.
#pragma once

#include <string>

#include "chunk_plan.h"
#include "render_options.h"

namespace render {

// Renders what is missing (each task a child process of selfPath, this program, with --task),
// shows progress on standard error, and joins. 0 when OUTPUT is made; 1 after naming each task
// that failed twice (the finished chunks stay for a rerun).
int RunLocal(const RenderOptions& o, const ChunkPlan& plan, const std::string& selfPath);

}  // namespace render
