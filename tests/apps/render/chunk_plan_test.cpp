// The split of a span into chunks, and the options a task is started with.
#include <gtest/gtest.h>

#include <limits>

#include "apps/render/chunk_plan.h"
#include "apps/render/render_options.h"
#include "apps/render/slurm_jobs.h"

namespace render {
namespace {

// Checks how a span of the demo becomes chunks, which spans are refused, and how options survive
// being turned into arguments and Slurm scripts. The chunk tests build their options here and hand
// them to MakePlan, which fills a plan or an error. The option test parses, writes the arguments
// out and parses again; the Slurm test looks for exact lines in the scripts made from a parsed
// command line.
RenderOptions Options(double from, double to, int fps, int chunks) {
  RenderOptions o;
  o.from = from;
  o.to = to;
  o.fps = fps;
  o.chunks = chunks;
  o.width = 320;
  o.height = 240;
  return o;
}

// The uneven rows expect chunk i to start at i * frames / chunks rounded down: 10 frames in 3
// chunks start at 0, 3 and 6, which gives 3, 3 and 4.
TEST(ChunkPlan, ChunksCoverTheSpansFramesOnceInOrder) {
  const struct {
    double from, to;
    int fps, chunks;
    long frames;
    std::vector<long> counts;
  } cases[] = {
      {0, 10, 10, 4, 100, {25, 25, 25, 25}},
      {0, 1, 10, 3, 10, {3, 3, 4}},
      {0, 180, 60, 7, 10800, {1542, 1543, 1543, 1543, 1543, 1543, 1543}},
      {0.1, 0.3, 10, 2, 2, {1, 1}},    // 0.3 - 0.1 is a hair under 0.2: still 2 frames
      {0, 0.25, 10, 3, 3, {1, 1, 1}},  // 0, 0.1, 0.2 are before 0.25
      {179.99, 180, 60, 1, 1, {1}},    // the last frame of the demo
      {12.5, 13, 30, 15, 15, std::vector<long>(15, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to) +
                 " K=" + std::to_string(c.chunks));
    ChunkPlan plan;
    std::string error;
    ASSERT_TRUE(MakePlan(Options(c.from, c.to, c.fps, c.chunks), 180, plan, error)) << error;
    EXPECT_EQ(plan.frames, c.frames);
    // Stops on a mismatch, because the loop below indexes c.counts by the plan's chunks.
    ASSERT_EQ(plan.chunks.size(), c.counts.size());
    long next = 0;
    for (size_t i = 0; i < plan.chunks.size(); ++i) {
      EXPECT_EQ(plan.chunks[i].first, next);
      EXPECT_EQ(plan.chunks[i].count, c.counts[i]);
      next += plan.chunks[i].count;
    }
    EXPECT_EQ(next, plan.frames);
  }
}

TEST(ChunkPlan, RefusesSpansOutsideTheDemoAndMoreChunksThanFrames) {
  const double unknown = std::numeric_limits<double>::infinity();  // before the length is read
  const struct {
    double from, to, length;
    int chunks;
    const char* message;  // "" when the plan is made
  } cases[] = {
      {-0.5, 10, unknown, 1, "the span -0.5 s to 10 s is outside the demo (0 <= --from < --to)"},
      {10, 10, unknown, 1, "outside the demo"},
      {20, 10, 180, 1, "outside the demo"},
      {170, 180.1, 180, 1, "the span 170 s to 180.1 s is outside the demo: the demo is 180 s long"},
      {170, 190, unknown, 1, ""},
      {0, 30, 30, 1, ""},
      {29, 30.5, 30, 1, "outside the demo: the demo is 30 s long"},
      {0, 2.5, 2.5, 1, ""},
      {0, 1, 180, 11, "--chunks 11 is more than the 10 frames"},
  };
  // The rows run at 10 fps, so 0 to 1 s has 10 frames and 11 chunks would leave one empty.
  for (const auto& c : cases) {
    ChunkPlan plan;
    std::string error;
    // An empty message begins with its terminating zero, so !*c.message is true just for the rows
    // that must give a plan.
    EXPECT_EQ(MakePlan(Options(c.from, c.to, 10, c.chunks), c.length, plan, error), !*c.message)
        << c.from << ".." << c.to;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// A task gets the front's options back through its command line, to the last bit of --from.
TEST(RenderOptions, ATasksArgumentsGiveTheSameOptions) {
  const std::vector<std::string> args = {
      "demo dir", "out 'x'.mkv", "--from", "0.1",       "--to",     "170.30000000000001",
      "--fps",    "60",          "--size", "3840x2160", "--chunks", "32",
      "--codec",  "ffv1",        "--keep", "--slurm"};
  OptionsResult first = ParseRenderOptions(args, "/opt/x/bin/vintra-render");
  ASSERT_TRUE(first.options) << first.error;
  EXPECT_EQ(first.options->player, "/opt/x/bin/player");
  // The player is found beside the program, so under this other path b.player can equal a.player
  // only if the arguments carry it.
  OptionsResult again = ParseRenderOptions(ToArguments(*first.options), "/elsewhere/vintra-render");
  ASSERT_TRUE(again.options) << again.error;
  const RenderOptions &a = *first.options, &b = *again.options;
  EXPECT_EQ(a.demoDirectory, b.demoDirectory);
  EXPECT_EQ(a.output, b.output);
  // Exact comparison: a number written with too few digits could come back as a neighbouring
  // double and fail here.
  EXPECT_EQ(a.from, b.from);
  EXPECT_EQ(a.to, b.to);
  EXPECT_EQ(a.fps, b.fps);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.chunks, b.chunks);
  EXPECT_EQ(a.codec, b.codec);
  EXPECT_EQ(a.workDirectory, b.workDirectory);
  EXPECT_EQ(a.player, b.player);
  EXPECT_EQ(a.keep, b.keep);
}

TEST(SlurmJobs, ScriptsQuoteEveryPathAndAskForTheRightArray) {
  OptionsResult parsed = ParseRenderOptions(
      {"/d", "/o/it's $HOME.mp4", "--from", "0", "--to", "10", "--fps", "10", "--size", "64x48",
       "--chunks", "6", "--slurm", "--array-limit", "2", "--mem", "2G", "--cpus-per-task", "3"},
      "/b/vintra-render");
  ASSERT_TRUE(parsed.options) << parsed.error;
  const std::vector<JobScript> scripts =
      MakeJobScripts(*parsed.options, {{1, 2, 5}, true}, "/b/vintra-render");
  ASSERT_EQ(scripts.size(), 3u);
  // Chunks 1, 2 and 5 are not one unbroken run, so they are listed; %2 comes from --array-limit
  // and lets Slurm run at most two at a time.
  EXPECT_NE(scripts[0].text.find("#SBATCH --array=1,2,5%2\n"), std::string::npos)
      << scripts[0].text;
  EXPECT_NE(scripts[0].text.find("#SBATCH --mem=2G\n"), std::string::npos);
  // The software renderer draws with the cores the task was given, not the node's.
  EXPECT_NE(scripts[0].text.find("export LP_NUM_THREADS=3\n"), std::string::npos);
  EXPECT_EQ(scripts[1].text.find("--mem"), std::string::npos)
      << "the sound asks for no chunk's memory";
  // The shell expands nothing inside single quotes, so $HOME stays as written; the apostrophe
  // closes the quotes, follows a backslash, and opens them again.
  EXPECT_NE(scripts[2].text.find("'/o/it'\\''s $HOME.mp4'"), std::string::npos) << scripts[2].text;
  // An unbroken run of chunks becomes a range. The text is copied because the returned vector is
  // gone after this statement.
  const std::string all =
      MakeJobScripts(*parsed.options, {{0, 1, 2, 3, 4, 5}, false}, "/b/vintra-render")[0].text;
  EXPECT_NE(all.find("#SBATCH --array=0-5%2\n"), std::string::npos) << all;
}

}  // namespace
}  // namespace render
