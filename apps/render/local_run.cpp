/*
 * Runs the pending chunk and sound tasks as child processes and joins the results once none is
 * left. A single loop fills free slots, reaps at most one ended child per pass, and otherwise
 * sleeps and refreshes the progress line. Failures are gathered until the loop ends, so one failed
 * task does not stop the others, but any failure prevents the join.
 */
#include "local_run.h"

#include <chrono>
#include <iostream>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "pending_work.h"
#include "process.h"
#include "progress.h"
#include "render_tasks.h"

namespace render {

namespace {

struct LocalTask {
  std::string name;  // for messages: "chunk 2 (frames 50..74)" or "the sound"
  std::string task;  // --task value
  std::string log;
  std::string failedFile;
};

}  // namespace

int RunLocal(const RenderOptions& o, const ChunkPlan& plan, const std::string& selfPath) {
  const PendingWork pending = FindPendingWork(o, plan);
  std::vector<LocalTask> tasks;
  for (int i : pending.chunks)
    tasks.push_back({ChunkName(plan.chunks[static_cast<size_t>(i)]), "chunk:" + std::to_string(i),
                     TaskLogFile(o, "chunk_" + std::to_string(i)), ChunkFailedFile(o, i)});
  if (pending.sound)
    tasks.push_back({"the sound", "sound", TaskLogFile(o, "sound"), SoundFailedFile(o)});

  // hardware_concurrency may return 0 when the count is unknown; without at least one slot the
  // loop would never start a task.
  const int jobs = o.localJobs > 0
                       ? o.localJobs
                       : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  const bool terminal = isatty(STDERR_FILENO) == 1;
  Progress progress(o, plan);
  // The map and the failed list hold pointers into tasks, so tasks must not grow or shrink from
  // here on.
  std::map<pid_t, const LocalTask*> running;
  std::vector<const LocalTask*> failed;
  size_t next = 0;
  auto lastShown = std::chrono::steady_clock::now();
  int shownChunks = -1;

  while (next < tasks.size() || !running.empty()) {
    while (next < tasks.size() && static_cast<int>(running.size()) < jobs) {
      const LocalTask& t = tasks[next++];
      std::vector<std::string> args = {selfPath, "--task", t.task};
      for (std::string& a : ToArguments(o)) args.push_back(std::move(a));
      const pid_t pid = Start(args, t.log);
      if (pid < 0) {
        std::cerr << "vintra-render: cannot start " << selfPath << " for " << t.name << "\n";
        // A task that could not start takes no slot, and the inner loop goes on to the next one.
        failed.push_back(&t);
        continue;
      }
      running[pid] = &t;
    }
    int status = 0;
    const pid_t done = waitpid(-1, &status, WNOHANG);
    if (done > 0 && running.count(done)) {
      if (ExitStatus(status) != 0) failed.push_back(running[done]);
      running.erase(done);
      // Skips the sleep, so that the freed slot is filled and further ended children are reaped
      // without delay.
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const std::string line = progress.Update();
    const auto now = std::chrono::steady_clock::now();
    // Without a terminal, a line is added only when the count of finished chunks has changed or 10
    // seconds have passed, which keeps a log short.
    const bool chunkFinished = progress.chunksDone() != shownChunks;
    if (terminal && now - lastShown > std::chrono::milliseconds(500)) {
      std::cerr << "\r" << line << "\033[K" << std::flush;
      lastShown = now;
    } else if (!terminal && (chunkFinished || now - lastShown > std::chrono::seconds(10))) {
      std::cerr << line << "\n";
      lastShown = now;
    }
    shownChunks = progress.chunksDone();
  }
  std::cerr << (terminal ? "\r" : "") << progress.Update() << (terminal ? "\033[K\n" : "\n");

  if (!failed.empty()) {
    for (const LocalTask* t : failed) {
      std::string why = ReadFailure(t->failedFile);
      std::cerr << "vintra-render: " << t->name
                << " failed twice: " << (why.empty() ? "see " + t->log : why) << "\n";
    }
    std::cerr << "vintra-render: " << failed.size()
              << " task(s) failed; the finished chunks are kept in " << o.workDirectory
              << " and a rerun renders only what is missing\n";
    return 1;
  }
  return RunJoinTask(o, plan);
}

}  // namespace render
