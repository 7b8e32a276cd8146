// The vio tool as a user runs it: pack, list, cat and image, on archives from vio pack and from
// an independent writer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>
#include <string>

#include "tests/libs/archive/archive_maker.h"

namespace fs = std::filesystem;

namespace {

// status is the exit code, or -1 when the tool did not exit normally, for instance when a signal
// ended it.
struct ToolRun {
  int status;
  std::string out, err;
};

// Runs vio with the arguments (each quoted) and collects its output and exit status.
ToolRun Vio(const std::vector<std::string>& args, const fs::path& scratch) {
  // Single quotes make the shell pass blanks and backslashes through unchanged, which the names
  // such as images\deep\X.BIN need. An argument must not contain a single quote itself, since that
  // would end the quoting.
  std::string command = "'" VIO_TOOL "'";
  for (const auto& a : args) command += " '" + a + "'";
  const fs::path err = scratch / "stderr.txt";
  // The pipe from popen carries standard output only, so standard error goes through a file and
  // the two can be checked apart.
  command += " 2>'" + err.string() + "'";
  ToolRun run{};
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  // Appending by count keeps zero bytes, so binary entries arrive whole.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  // pclose waits for the tool to end, so stderr.txt is complete when it is read below.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream e(err);
  run.err.assign(std::istreambuf_iterator<char>(e), {});
  return run;
}

// Gives the same bytes for the same size and seed, so a test can build the expected content anew
// instead of storing it. The shifted term keeps the pattern from repeating every 256 bytes: with
// seed 13, byte 0 is 0 and byte 256 is 8.
std::string BinaryContent(int size, int seed) {
  std::string s;
  for (int i = 0; i < size; ++i) s.push_back(char((i * seed + (i >> 5)) & 0xff));
  return s;
}

class VioTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir = fs::temp_directory_path() / ("vio_tool_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(VioTool, CatReadsAnIndependentlyWrittenArchiveByteForByte) {
  const std::vector<archive_test::Item> items = {
      {"Scenes\\Intro.3ds", BinaryContent(70000, 13), ""},
      {"music\\track.ogg", BinaryContent(1234, 7), ""},
      {"empty", "", ""},
      {"demo.qap", "<demo>\r\n</demo>\n", ""},
  };
  const std::string archive = (dir / "other.dat").string();
  archive_test::WriteFile(archive, archive_test::MakeArchive(items));
  // item is an index into items. The first two names both lead to item 0, stored as
  // Scenes\Intro.3ds, so a lookup must ignore case and treat both slashes alike.
  const struct {
    const char* name;
    size_t item;
  } cases[] = {{"scenes/intro.3ds", 0},
               {"SCENES\\INTRO.3DS", 0},
               {"Music/Track.OGG", 1},
               {"empty", 2},
               {"demo.qap", 3}};
  // With the debug channel on, the driver's log line goes to standard error, never into the bytes.
  setenv("FX_DEBUG", "1", 1);
  for (const auto& c : cases) {
    const ToolRun run = Vio({"cat", archive, c.name}, dir);
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    // Comparing inside EXPECT_TRUE keeps a failure from printing up to 70000 binary bytes; the
    // size is reported instead.
    EXPECT_TRUE(run.out == items[c.item].content) << c.name << ": " << run.out.size() << " bytes";
    EXPECT_NE(run.err.find("pfs: reading"), std::string::npos);
  }
  // The variable is set in the test process and inherited by each vio it starts, so it has to go
  // before other tests run.
  unsetenv("FX_DEBUG");
}

TEST_F(VioTool, CatFailsClearlyForMissingEntriesAndDamagedArchives) {
  const std::string archive = (dir / "a.dat").string();
  // The third field of bad.bin needs its explicit length of 6: built from the literal alone, the
  // string would stop at the first zero byte and hold 4.
  archive_test::WriteFile(
      archive,
      archive_test::MakeArchive(
          {{"a.txt", "text", ""}, {"bad.bin", "xxxx", std::string("\x28\xb5\x2f\xfd\0\0", 6)}}));
  // a.tx is the beginning of the stored a.txt, so this also shows that a name has to match in
  // full.
  ToolRun run = Vio({"cat", archive, "a.tx"}, dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("a.tx: not found in"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  run = Vio({"cat", archive, "bad.bin"}, dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("bad.bin"), std::string::npos) << run.err;
  // A loose file of the asked name is not what cat shows.
  archive_test::WriteFile((dir / "a.tx").string(), "loose");
  EXPECT_EQ(Vio({"cat", archive, (dir / "a.tx").string()}, dir).status, 1);

  archive_test::WriteFile(archive, "not an archive at all");
  run = Vio({"cat", archive, "a.txt"}, dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(archive), std::string::npos) << run.err;
  run = Vio({"list", archive}, dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("directory"), std::string::npos) << run.err;
  EXPECT_EQ(Vio({"list", (dir / "none.dat").string()}, dir).status, 1);
}

TEST_F(VioTool, PackListAndCatRoundTrip) {
  const fs::path tree = dir / "tree";
  fs::create_directories(tree / "images" / "deep");
  archive_test::WriteFile((tree / "demo.qap").string(), "<demo/>");
  archive_test::WriteFile((tree / "images" / "logo.tga").string(), BinaryContent(4096, 3));
  archive_test::WriteFile((tree / "images" / "deep" / "x.bin").string(), BinaryContent(100000, 11));
  archive_test::WriteFile((tree / "CMakeLists.txt").string(), "# build file");
  const fs::path loose = dir / "loose.txt";
  archive_test::WriteFile(loose.string(), "a single file");
  const std::string archive = (dir / "packed.dat").string();

  // Five files are offered and one is excluded, which leaves the four entries expected below.
  // Files from the directory are listed by their path inside it, the single file by its bare name.
  ToolRun run =
      Vio({"pack", "--exclude", "CMakeLists.txt", archive, tree.string(), loose.string()}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  run = Vio({"list", archive}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  // One line per entry: name, unpacked size, packed size; names relative to the directory.
  std::istringstream lines(run.out);
  // Reading stops at the first line that is not a name and two numbers, so this works only for
  // names without blanks.
  std::map<std::string, std::pair<long, long>> listed;
  std::string name;
  long unpacked, packed;
  while (lines >> name >> unpacked >> packed) listed[name] = {unpacked, packed};
  ASSERT_EQ(listed.size(), 4u) << run.out;
  EXPECT_EQ(listed["demo.qap"].first, 7);
  EXPECT_EQ(listed["images/logo.tga"].first, 4096);
  EXPECT_EQ(listed["images/deep/x.bin"].first, 100000);
  // BinaryContent repeats itself every 8192 bytes, so 100000 bytes of it must shrink when packed.
  EXPECT_LT(listed["images/deep/x.bin"].second, 100000);
  EXPECT_EQ(listed["loose.txt"].first, 13);

  EXPECT_EQ(Vio({"cat", archive, "images\\deep\\X.BIN"}, dir).out, BinaryContent(100000, 11));
  EXPECT_EQ(Vio({"cat", archive, "loose.txt"}, dir).out, "a single file");
}

TEST_F(VioTool, PackRefusesWhatTheReaderCouldNotServe) {
  const fs::path tree = dir / "tree";
  fs::create_directories(tree);
  // The names differ only in case, and lookups ignore case, so one of the two could not be
  // reached. The setup needs a file system that tells case apart; elsewhere the second write would
  // replace the first file.
  archive_test::WriteFile((tree / "Same.txt").string(), "1");
  archive_test::WriteFile((tree / "same.TXT").string(), "2");
  const std::string archive = (dir / "out.dat").string();
  archive_test::WriteFile(archive, "earlier archive");
  ToolRun run = Vio({"pack", archive, tree.string()}, dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("case"), std::string::npos) << run.err;
  // The clash has to go first, or the next pack could fail for the old reason instead of the long
  // name.
  fs::remove(tree / "same.TXT");
  // A name of 301 bytes: a folder of 100 and a file of 200 (a file name alone stops at 255).
  fs::create_directories(tree / std::string(100, 'd'));
  archive_test::WriteFile((tree / std::string(100, 'd') / std::string(200, 'n')).string(), "long");
  run = Vio({"pack", archive, tree.string()}, dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("255"), std::string::npos) << run.err;
  // A failed pack leaves the earlier archive untouched.
  std::ifstream in(archive, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier archive");
  EXPECT_EQ(Vio({"pack", archive, (dir / "nothing").string()}, dir).status, 1);
  // Status 2 stands for a command line that cannot be understood, status 1 for a command that was
  // understood but failed.
  EXPECT_EQ(Vio({"pack"}, dir).status, 2);
  EXPECT_EQ(Vio({"frobnicate"}, dir).status, 2);
}

TEST_F(VioTool, ImageWritesAPngAndPrintsItsSize) {
  const std::string data = std::string(FX_TEST_DATA_DIR) + "/libs/violib/data/";
  const std::string png = (dir / "out.png").string();
  for (const char* file : {"pattern.jpg", "pattern_rle.tga", "pattern.gif", "pattern_8bit.pcx"}) {
    // Without this, the picture of the previous round would satisfy the check that the file
    // exists.
    fs::remove(png);
    const ToolRun run = Vio({"image", data + file, png}, dir);
    EXPECT_EQ(run.status, 0) << file << ": " << run.err;
    EXPECT_EQ(run.out, "32x16\n") << file;
    ASSERT_TRUE(fs::exists(png)) << file;
    std::ifstream in(png, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    // A PNG file starts with a non-ASCII byte followed by these three letters, hence the offset of
    // 1.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG") << file;
  }
  const ToolRun bad = Vio({"image", data + "pattern.jpg.missing", png}, dir);
  EXPECT_EQ(bad.status, 1);
  EXPECT_FALSE(bad.err.empty());
}

}  // namespace
