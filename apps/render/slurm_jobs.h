// A render as Slurm jobs: an array job with one chunk a task, a job for the sound, and a join job
// that starts when both have succeeded (--dependency=afterok). The scheduler runs them; this
// program only writes the scripts, submits them with sbatch and follows them.
#pragma once

#include <string>
#include <vector>

#include "chunk_plan.h"
#include "pending_work.h"
#include "render_options.h"

namespace render {

struct JobScript {
  std::string name;  // chunks.sh, sound.sh, join.sh
  std::string text;
};

// The scripts for what is pending (an empty pending list makes no chunk script). selfPath is the
// program the tasks run (this one; on a cluster it must be at the same path on every node).
std::vector<JobScript> MakeJobScripts(const RenderOptions& o, const PendingWork& pending,
                                      const std::string& selfPath);

// Shell-quotes text for a bash script.
std::string ShellQuote(const std::string& text);

// Prints the scripts and the sbatch commands that would submit them (--print-job).
void PrintJobs(const RenderOptions& o, const PendingWork& pending, const std::string& selfPath);

// Submits the jobs and, unless --no-wait, follows them to the end with progress on standard
// error. 0 when OUTPUT is made (or, with --no-wait, the jobs are submitted); 1 after naming what
// failed (sbatch missing or refusing, a task that failed twice, the join).
int RunSlurm(const RenderOptions& o, const ChunkPlan& plan, const std::string& selfPath);

}  // namespace render
