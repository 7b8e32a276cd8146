// vintra-render's command line: what to render, how it is split and where it runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace render {

enum class Codec { kH264, kFfv1 };

// Where the tasks run.
enum class Runner { kLocal, kSlurm };

// A task the program runs inside a job (or as a local child): one chunk, the sound, or the join.
enum class TaskKind { kNone, kChunk, kSound, kJoin };

struct RenderOptions {
  std::string demoDirectory;  // absolute after parsing
  std::string output;         // absolute after parsing
  double from = 0;
  double to = 0;
  int fps = 0;
  int width = 0;
  int height = 0;
  int chunks = 0;
  Runner runner = Runner::kLocal;
  int localJobs = 0;  // 0: as many as the machine has cores
  bool printJob = false;
  bool wait = true;  // Slurm: follow the jobs to the end
  Codec codec = Codec::kH264;
  std::string workDirectory;  // absolute; default: OUTPUT.chunks beside the output
  std::string player;         // absolute; default: the player beside this program
  bool keep = false;          // keep the chunks and the sound after the join
  // Per-task resources of the Slurm jobs (empty: the cluster's defaults).
  std::string partition, cpusPerTask, memory, timeLimit, gres, account, arrayLimit;
  bool help = false;
  TaskKind task = TaskKind::kNone;
  int taskIndex = 0;
};

// Parsed options, or the message of the first thing wrong (one line, naming the option and value).
struct OptionsResult {
  std::optional<RenderOptions> options;
  std::string error;
};

// Parses args (without the program name). programPath is this program's path (for the default
// player beside it). Relative paths are made absolute against the current directory.
OptionsResult ParseRenderOptions(const std::vector<std::string>& args,
                                 const std::string& programPath);

// The options again as arguments in a canonical form (the tasks' command lines): parsing them
// gives the same options.
std::vector<std::string> ToArguments(const RenderOptions& o);

// The usage text.
const char* RenderUsage();

std::string CodecName(Codec codec);

}  // namespace render
