// vintra-render: renders a span of a demo in chunks, as local processes or a Slurm array job, and
// joins them into one video with the sound of the whole span.
#include <filesystem>
#include <iostream>
#include <limits>

#include "chunk_plan.h"
#include "local_run.h"
#include "pending_work.h"
#include "render_options.h"
#include "render_tasks.h"
#include "slurm_jobs.h"

namespace {

// This program's own path, which the tasks run.
std::string SelfPath(const char* argv0) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::absolute(argv0).string() : self.string();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace render;
  const std::string self = SelfPath(argv[0]);
  OptionsResult parsed = ParseRenderOptions(std::vector<std::string>(argv + 1, argv + argc), self);
  if (!parsed.options) {
    std::cerr << "vintra-render: " << parsed.error << " (see vintra-render --help)\n";
    return 2;
  }
  const RenderOptions& o = *parsed.options;
  if (o.help) {
    std::cout << RenderUsage();
    return 0;
  }
  // The span against the demo's length waits for the inputs' checks; a task has its span from the
  // front, which checked it.
  ChunkPlan plan;
  if (std::string error; !MakePlan(o, std::numeric_limits<double>::infinity(), plan, error)) {
    std::cerr << "vintra-render: " << error << "\n";
    return 2;
  }

  // A task may be the first on its node to see the work folder (a cluster's shared folder).
  if (o.task != TaskKind::kNone) {
    if (std::string error = PrepareWorkFolder(o, plan); !error.empty()) {
      std::cerr << "vintra-render: " << error << "\n";
      return 1;
    }
  }
  switch (o.task) {
    case TaskKind::kChunk: return RunChunkTask(o, plan, o.taskIndex);
    case TaskKind::kSound: return RunSoundTask(o, plan);
    case TaskKind::kJoin: return RunJoinTask(o, plan);
    case TaskKind::kNone: break;
  }

  if (std::string error = CheckInputs(o); !error.empty()) {
    std::cerr << "vintra-render: " << error << "\n";
    return 1;
  }
  // The span against the demo's length, read by the player (checked by CheckTools first).
  std::string error = o.printJob ? std::string() : CheckTools(o);
  if (!error.empty()) {
    std::cerr << "vintra-render: " << error << "\n";
    return 1;
  }
  double length = 0;
  if (error = ReadDemoLength(o, length); !error.empty()) {
    std::cerr << "vintra-render: " << error << "\n";
    return 1;
  }
  if (!MakePlan(o, length, plan, error)) {
    std::cerr << "vintra-render: " << error << "\n";
    return 2;
  }
  if (o.printJob) {
    PrintJobs(o, FindPendingWork(o, plan), self);
    return 0;
  }
  if (error = PrepareWorkFolder(o, plan); !error.empty()) {
    std::cerr << "vintra-render: " << error << "\n";
    return 1;
  }
  return o.runner == Runner::kSlurm ? RunSlurm(o, plan, self) : RunLocal(o, plan, self);
}
