// Starting other programs (the player, ffmpeg, ffprobe, sbatch) with an argument list, never a
// shell, and waiting for them.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace render {

// The full path of PROGRAM: as given when it holds a '/', else the first executable of that name
// on PATH. Empty when there is none.
std::string FindProgram(const std::string& program);

// Result of a finished program: its exit status (or 128 + signal), and what it wrote to standard
// output when that was asked for. started is false when it could not be started at all.
struct ProcessResult {
  bool started = false;
  int status = -1;
  std::string output;
};

// Runs args[0] (looked up on PATH) with args and waits. Standard output is captured into
// result.output when captureOutput, else goes to logFile; standard error goes to logFile (appended;
// empty: inherited). Thread rules: none; blocks until the program ends.
ProcessResult Run(const std::vector<std::string>& args, const std::string& logFile = {},
                  bool captureOutput = false);

// Starts args[0] with args without waiting, standard output and error appended to logFile (empty:
// inherited). Returns the process id, or -1 when it could not be started.
pid_t Start(const std::vector<std::string>& args, const std::string& logFile = {});

// Exit status of a status word from waitpid: the code, or 128 + the signal number.
int ExitStatus(int waitStatus);

}  // namespace render
