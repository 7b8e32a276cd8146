/*
 * Turns the unfinished parts of a render into bash scripts for Slurm, submits them with sbatch and
 * polls the join job until it has ended. MakeJobScripts builds the script texts for both callers:
 * PrintJobs only prints them, while RunSlurm writes them to the job folder and submits them. The
 * join script comes last in that list, because submitting it needs the ids of the jobs before it.
 * Each script runs the program at selfPath again with --task. RunSlurm judges the result by the
 * output file and the failure files rather than by the job's final state.
 */
#include "slurm_jobs.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>
#include <unistd.h>

#include "process.h"
#include "progress.h"
#include "render_tasks.h"

namespace render {

namespace fs = std::filesystem;

namespace {

// "0-3" for a run of indices, else "0,2,5".
std::string ArrayIndices(const std::vector<int>& indices) {
  bool run = true;
  for (size_t i = 1; i < indices.size(); ++i) run = run && indices[i] == indices[i - 1] + 1;
  // The size test gives a single index the list form, so {4} becomes "4" and not "4-4". It also
  // keeps front() and back() from being called on an empty list, which returns an empty string.
  if (run && indices.size() > 1)
    return std::to_string(indices.front()) + "-" + std::to_string(indices.back());
  std::string list;
  for (int i : indices) list += (list.empty() ? "" : ",") + std::to_string(i);
  return list;
}

std::string JobName(const RenderOptions& o, const char* what) {
  return "render-" + std::string(what) + "-" + fs::path(o.output).stem().string();
}

// The top of a script. sbatch stops reading #SBATCH lines at the first command, so callers append
// further options directly after this text. Only the chunk job passes chunkResources; the sound
// and join jobs leave CPUs, memory and gres to the cluster's defaults.
std::string Header(const RenderOptions& o, const std::string& name, const std::string& log,
                   bool chunkResources) {
  std::string h = "#!/bin/bash\n";
  auto line = [&h](const std::string& option) { h += "#SBATCH " + option + "\n"; };
  line("--job-name=" + name);
  line("--output=" + log);
  // A requeued task opens the same log again; appending keeps what its earlier run wrote.
  line("--open-mode=append");
  // A node that fails puts the task back in the queue.
  line("--requeue");
  if (!o.partition.empty()) line("--partition=" + o.partition);
  if (!o.account.empty()) line("--account=" + o.account);
  if (!o.timeLimit.empty()) line("--time=" + o.timeLimit);
  if (chunkResources) {
    if (!o.cpusPerTask.empty()) line("--cpus-per-task=" + o.cpusPerTask);
    if (!o.memory.empty()) line("--mem=" + o.memory);
    if (!o.gres.empty()) line("--gres=" + o.gres);
  }
  return h;
}

// exec replaces the shell with the program, so signals from Slurm and the exit status pass
// directly. The options are quoted one by one, but task goes in as given, so a caller can pass
// text that bash must still expand.
std::string TaskCommand(const RenderOptions& o, const std::string& selfPath,
                        const std::string& task) {
  std::string c = "exec " + ShellQuote(selfPath) + " --task " + task;
  for (const std::string& a : ToArguments(o)) c += " " + ShellQuote(a);
  return c + "\n";
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// sbatch --parsable prints "ID" or "ID;CLUSTER".
std::string Submit(const std::vector<std::string>& args, std::string& error) {
  ProcessResult r = Run(args, {}, true);
  if (!r.started) {
    error = "cannot start sbatch";
    return {};
  }
  std::string id = Trim(r.output);
  // Without a ';' find gives npos and the whole text stays; "1234;alpha" becomes "1234".
  id = id.substr(0, id.find(';'));
  // Only digits pass as an id, since it is later built into the join's dependency list and the
  // squeue query.
  if (r.status != 0 || id.empty() || id.find_first_not_of("0123456789") != std::string::npos) {
    error = "sbatch refused " + args.back() + " (status " + std::to_string(r.status) +
            "; its message is above)";
    return {};
  }
  return id;
}

// The join job's state as the controller knows it; empty when squeue did not answer (the job
// forgotten, or the controller busy for a moment).
std::string JobState(const std::string& id) {
  // squeue leaves finished jobs out by default; "-t all" lets the final state be seen. %T prints
  // the long state names that StillToRun compares.
  ProcessResult r = Run({"squeue", "-h", "-t", "all", "-j", id, "-o", "%T"}, "/dev/null", true);
  if (!r.started || r.status != 0) return {};
  return Trim(r.output);
}

// A state not listed here, such as COMPLETED, FAILED or CANCELLED, counts as ended. So does an
// empty one, which is why RunSlurm tests for empty first.
bool StillToRun(const std::string& state) {
  for (const char* s : {"PENDING", "RUNNING", "CONFIGURING", "COMPLETING", "REQUEUED",
                        "REQUEUE_HOLD", "REQUEUE_FED", "RESIZING", "SUSPENDED", "STAGE_OUT"})
    if (state == s) return true;
  return false;
}

}  // namespace

// Bash expands nothing inside single quotes. A quote in the text closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'. Empty text gives '', which still
// counts as an argument.
std::string ShellQuote(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::vector<JobScript> MakeJobScripts(const RenderOptions& o, const PendingWork& pending,
                                      const std::string& selfPath) {
  std::vector<JobScript> scripts;
  const std::string logs = o.workDirectory + "/logs/";
  if (!pending.chunks.empty()) {
    std::string indices = ArrayIndices(pending.chunks);
    // Slurm reads "0-3%2" as tasks 0 to 3 with at most two running at once.
    if (!o.arrayLimit.empty()) indices += "%" + o.arrayLimit;
    std::string text = Header(o, JobName(o, "chunks"), logs + "chunk_%a.log", true);
    text += "#SBATCH --array=" + indices + "\n";
    text +=
        "# One chunk a task: the task's number is the chunk's. A task that fails is tried once\n"
        "# more in the same step and then names itself in chunk_NNNN.failed.\n";
    if (!o.cpusPerTask.empty()) {
      // The software renderer starts a drawing thread per core it sees, not per core granted.
      text += "export LP_NUM_THREADS=" + o.cpusPerTask + "\n";
    }
    // The double quotes let bash fill in the task number when the task runs; ShellQuote would pass
    // the variable's name on literally.
    text += TaskCommand(o, selfPath, "\"chunk:$SLURM_ARRAY_TASK_ID\"");
    scripts.push_back({"chunks.sh", text});
  }
  if (pending.sound) {
    std::string text = Header(o, JobName(o, "sound"), logs + "sound.log", false);
    text += "# The sound of the whole span, mixed once, for the join.\n";
    text += TaskCommand(o, selfPath, "sound");
    scripts.push_back({"sound.sh", text});
  }
  std::string text = Header(o, JobName(o, "join"), logs + "join.log", false);
  text +=
      "# Submitted with --dependency=afterok on the jobs above: runs when all have succeeded.\n";
  text += TaskCommand(o, selfPath, "join");
  scripts.push_back({"join.sh", text});
  return scripts;
}

void PrintJobs(const RenderOptions& o, const PendingWork& pending, const std::string& selfPath) {
  const std::vector<JobScript> scripts = MakeJobScripts(o, pending, selfPath);
  std::string dependency;
  std::string submit;
  for (const JobScript& s : scripts) {
    std::cout << "# ===== " << s.name << " =====\n" << s.text << "\n";
    const std::string var = s.name.substr(0, s.name.find('.'));
    if (s.name == "join.sh") {
      submit += "sbatch --parsable" +
                (dependency.empty()
                     ? ""
                     : " --dependency=afterok" + dependency + " --kill-on-invalid-dep=yes") +
                " join.sh\n";
    } else {
      submit += var + "=$(sbatch --parsable " + s.name + ")\n";
      // The shell's %%;* drops a ";CLUSTER" suffix, as Submit does. With both jobs pending the
      // join gets --dependency=afterok:${chunks%%;*}:${sound%%;*}.
      dependency += ":${" + var + "%%;*}";
    }
  }
  std::cout << "# ===== to submit: save the scripts above in one folder and run there =====\n"
            << "mkdir -p " << ShellQuote(o.workDirectory + "/logs") << "\n"
            << submit;
}

int RunSlurm(const RenderOptions& o, const ChunkPlan& plan, const std::string& selfPath) {
  const PendingWork pending = FindPendingWork(o, plan);
  const std::vector<JobScript> scripts = MakeJobScripts(o, pending, selfPath);
  std::error_code ec;
  fs::create_directories(JobFolder(o), ec);
  for (const JobScript& s : scripts) {
    std::ofstream out(JobFolder(o) + "/" + s.name, std::ios::trunc);
    out << s.text;
    // The flush brings out write errors before sbatch reads the script. The test also fails when
    // the file could not be opened, for instance because the folder was not created.
    if (!out.flush()) {
      std::cerr << "vintra-render: cannot write " << JobFolder(o) << "/" << s.name << "\n";
      return 1;
    }
  }
  // Markers of an earlier run's failures would be taken for this run's.
  for (int i : pending.chunks) fs::remove(ChunkFailedFile(o, i), ec);
  // The markers go before the first Submit, because a job may start and fail at once and its new
  // marker has to survive.
  fs::remove(SoundFailedFile(o), ec);
  fs::remove(JoinFailedFile(o), ec);

  // Taken on the file clock, before any job exists, so it can be compared with the output's write
  // time below. An output left by an earlier run is older and does not count as success.
  const auto submitted = fs::file_time_type::clock::now();
  std::string error, dependency, chunksId, soundId;
  for (const JobScript& s : scripts) {
    if (s.name == "join.sh") continue;
    std::string id = Submit(
        {"sbatch", "--parsable", "--chdir=" + o.workDirectory, JobFolder(o) + "/" + s.name}, error);
    if (id.empty()) {
      std::cerr << "vintra-render: " << error << "\n";
      return 1;
    }
    (s.name == "chunks.sh" ? chunksId : soundId) = id;
    dependency += ":" + id;
  }
  std::vector<std::string> joinArgs = {"sbatch", "--parsable", "--chdir=" + o.workDirectory};
  // With nothing else pending the list is empty, and the join is submitted without a condition.
  // Jobs 12 and 13 give "afterok:12:13".
  if (!dependency.empty()) {
    joinArgs.push_back("--dependency=afterok" + dependency);
    // Once a job fails, afterok can no longer be met. Without this option the join could stay
    // PENDING, and the loop below would go on waiting.
    joinArgs.push_back("--kill-on-invalid-dep=yes");
  }
  joinArgs.push_back(JobFolder(o) + "/join.sh");
  const std::string joinId = Submit(joinArgs, error);
  if (joinId.empty()) {
    std::cerr << "vintra-render: " << error << "\n";
    return 1;
  }
  std::cerr << "vintra-render: submitted";
  if (!chunksId.empty())
    std::cerr << " chunks " << ArrayIndices(pending.chunks) << " as array job " << chunksId << ",";
  if (!soundId.empty()) std::cerr << " the sound as job " << soundId << ",";
  std::cerr << " the join as job " << joinId << " (scripts and logs in " << o.workDirectory
            << ")\n";
  if (!o.wait) {
    std::cout << "join job " << joinId << "\n";
    return 0;
  }

  const bool terminal = isatty(STDERR_FILENO) == 1;
  Progress progress(o, plan);
  // An hour back, so the first pass shows its line at once.
  auto lastShown = std::chrono::steady_clock::now() - std::chrono::hours(1);
  int shownChunks = -1;
  std::string state;
  int unanswered = 0;
  for (;;) {
    state = JobState(joinId);
    // A controller that misses one question is not a job that ended: three in a row are.
    unanswered = state.empty() ? unanswered + 1 : 0;
    if (unanswered >= 3 || (!state.empty() && !StillToRun(state))) break;
    const std::string line = progress.Update();
    const auto now = std::chrono::steady_clock::now();
    if (terminal && now - lastShown > std::chrono::milliseconds(500)) {
      // The line is drawn over the previous one; \033[K erases what is left of a longer one.
      std::cerr << "\r" << line << "\033[K" << std::flush;
      lastShown = now;
    } else if (!terminal && (progress.chunksDone() != shownChunks ||
                             now - lastShown > std::chrono::seconds(10))) {
      std::cerr << line << "\n";
      lastShown = now;
    }
    shownChunks = progress.chunksDone();
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  std::cerr << (terminal ? "\r" : "") << progress.Update() << (terminal ? "\033[K\n" : "\n");

  // The state is not consulted, as Slurm may have forgotten the job by now. Success needs an
  // output written since submission and no failure file from the join.
  if (fs::exists(o.output, ec) && fs::last_write_time(o.output, ec) >= submitted &&
      !fs::exists(JoinFailedFile(o), ec)) {
    std::cout << OutputSummary(o, plan) << "\n";
    return 0;
  }
  // Counts the failures that left a reason. If it stays 0, as when Slurm ends a job before it can
  // write one, the message falls back to the join's last state and the logs.
  int named = 0;
  for (const Chunk& c : plan.chunks)
    if (std::string why = ReadFailure(ChunkFailedFile(o, c.index)); !why.empty()) {
      std::cerr << "vintra-render: " << ChunkName(c) << " failed twice: " << why << "\n";
      ++named;
    }
  if (std::string why = ReadFailure(SoundFailedFile(o)); !why.empty()) {
    std::cerr << "vintra-render: the sound failed twice: " << why << "\n";
    ++named;
  }
  if (std::string why = ReadFailure(JoinFailedFile(o)); !why.empty()) {
    std::cerr << "vintra-render: the join failed: " << why << "\n";
    ++named;
  }
  if (named == 0)
    std::cerr << "vintra-render: the join job " << joinId << " ended ("
              << (state.empty() ? "no longer known to Slurm" : state) << ") without making "
              << o.output << "; see the logs in " << o.workDirectory << "/logs\n";
  std::cerr << "vintra-render: the finished chunks are kept in " << o.workDirectory
            << "; a rerun renders only what is missing\n";
  return 1;
}

}  // namespace render
