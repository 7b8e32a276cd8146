// Files through the library: the built-in disk driver, the file interface, and how opens are
// routed by mount priority and selection. A small memory driver (the shape the memory-file
// driver uses: bytes in word 2, position in word 4, size in word 5) stands beside the disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "libs/violib/violib.h"

namespace fs = std::filesystem;

namespace {

// ---- a memory driver serving one text under the names it is told ----------------------------

struct MemoryDriver {
  // Registration takes the address of this member, so the whole struct must stay in place while
  // the driver is registered.
  VioFileDriver record;
  const char* text;
  const char* onlyName;  // null: every name
};

// A seek takes two control calls, first the code that announces it and then the offset. This state
// remembers the announcement in between, and all the memory drivers here share it.
VioSeekState seekState{};

// Returning null declines a path that is not the driver's own. The zeroed record starts the file
// at position 0, and its bytes point straight at the driver's text, so that text must outlive the
// open file.
VioDriverFile* OpenFrom(const MemoryDriver& d, const char* path) {
  if (d.onlyName && std::strcmp(path, d.onlyName) != 0) return nullptr;
  auto* f = static_cast<VioDriverFile*>(vio_alloc(sizeof(VioDriverFile)));
  std::memset(f, 0, sizeof *f);
  f->bytes = reinterpret_cast<uint8_t*>(const_cast<char*>(d.text));
  f->size = int32_t(std::strlen(d.text));
  return f;
}
// The driver table's control entry has no parameter for a seek state, so this wrapper supplies the
// shared one.
int32_t MemControl(VioDriverFile* f, int32_t code, void* extra) {
  return vio_memory_control(&seekState, f, code, extra);
}
int32_t One() { return 1; }
int32_t CloseIt(VioDriverFile*) { return 1; }

// An open callback receives a path and a mode but nothing that names its driver. Each driver
// therefore has its own global and its own open function below that reads it.
MemoryDriver anyName{}, lowA{}, highA{};

VioDriverFile* OpenAny(const char* p, const char*) { return OpenFrom(anyName, p); }
VioDriverFile* OpenLow(const char* p, const char*) { return OpenFrom(lowA, p); }
VioDriverFile* OpenHigh(const char* p, const char*) { return OpenFrom(highA, p); }

// The initialiser is positional, so the entries must keep the field order of VioFileDriver.
VioFileDriver RecordFor(const char* name, VioDriverFile* (*open)(const char*, const char*)) {
  return {name,    "test memory driver", 0,       nullptr,    One,    open,
          CloseIt, vio_memory_read,      nullptr, MemControl, nullptr};
}

// A failure comes back as the error text in angle brackets, so a failed load differs from an empty
// file, which gives an empty string. The EXPECT_NE checks below rely on this: they hold when the
// load fails.
std::string ReadAll(const char* path) {
  void* bytes = nullptr;
  size_t size = 0;
  if (!vio_load(path, &bytes, &size)) return "<" + std::string(vio_error()) + ">";
  std::string out(static_cast<char*>(bytes), size);
  // The loader puts a zero byte just past the data and leaves it out of size: for the 16-byte
  // sample, bytes[16] is 0.
  EXPECT_EQ(static_cast<char*>(bytes)[size], 0);
  vio_free(bytes);
  return out;
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's
    // directories.
    dir = fs::temp_directory_path() / ("violib_files_" + std::to_string(getpid()));
    fs::create_directories(dir / "sub");
    // Exactly 16 bytes, which the sizes and positions in the tests below count on.
    std::ofstream(dir / "sub" / "hello.txt", std::ios::binary) << "0123456789abcdef";
    std::ofstream(dir / "empty.bin", std::ios::binary);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// ---- the file interface over the disk driver --------------------------------------------------

TEST_F(Files, ReadSeekTellSizeAndEndBehaveLikeAStream) {
  VioFile* f = vio_open((dir / "sub/hello.txt").c_str(), "rb");
  ASSERT_NE(f, nullptr) << vio_error();
  char buffer[32] = {};
  EXPECT_EQ(vio_size(f), 16);
  EXPECT_EQ(vio_read(f, buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(vio_tell(f), 4);
  // Three back from the end of 16 is position 13, so the read of 100 below gets only the last 3
  // bytes.
  EXPECT_EQ(vio_seek(f, -3, SEEK_END), 0);
  EXPECT_EQ(vio_read(f, buffer, 100), 3);
  EXPECT_EQ(std::string(buffer, 3), "def");
  EXPECT_EQ(vio_eof(f), 1);
  EXPECT_EQ(vio_read(f, buffer, 10), 0);
  EXPECT_EQ(vio_seek(f, -100, SEEK_CUR), 0);  // kept within the file
  EXPECT_EQ(vio_tell(f), 0);
  EXPECT_EQ(vio_eof(f), 0);
  EXPECT_EQ(vio_seek(f, 1000, SEEK_SET), 0);
  EXPECT_EQ(vio_tell(f), 16);
  // An unknown origin is an error, while an offset outside the file is merely clamped.
  EXPECT_EQ(vio_seek(f, 0, 42), -1);
  // 2^40 does not fit in 32 bits, so it is refused instead of being clamped to 16 as 1000 was.
  EXPECT_EQ(vio_seek(f, 1L << 40, SEEK_SET), -1);
  EXPECT_EQ(vio_read(f, nullptr, 5), -1);
  EXPECT_EQ(vio_close(f), 1);
}

TEST_F(Files, LoadGivesTheWholeFileAndBackslashesWork) {
  EXPECT_EQ(ReadAll((dir / "sub/hello.txt").c_str()), "0123456789abcdef");
  EXPECT_EQ(ReadAll((dir.string() + "\\sub\\hello.txt").c_str()), "0123456789abcdef");
  // An empty file is a successful load of 0 bytes, not an error.
  EXPECT_EQ(ReadAll((dir / "empty.bin").c_str()), "");
}

TEST_F(Files, FailuresSayWhatAndWhere) {
  const std::string longPath(100000, 'a');
  const struct {
    std::string path;
    const char* mode;
  } cases[] = {{(dir / "nothing.txt").string(), "rb"},
               {(dir / "sub").string(), "rb"},  // a directory
               {(dir / "sub/hello.txt").string(), "wb"},
               {(dir / "sub/hello.txt").string(), "r+"},
               {longPath, "rb"},
               {"", "rb"}};
  for (const auto& c : cases) {
    EXPECT_EQ(vio_open(c.path.c_str(), c.mode), nullptr) << c.path.substr(0, 80);
    // Only the first 30 characters of the path are looked for, so a message may shorten the
    // 100000-character one.
    EXPECT_NE(std::string(vio_error()).find(c.path.substr(0, 30)), std::string::npos)
        << vio_error();
  }
  EXPECT_EQ(vio_open(nullptr, "rb"), nullptr);
  // Both outputs start with junk values, so the checks show that a failed load clears them.
  void* bytes = reinterpret_cast<void*>(1);
  size_t size = 7;
  EXPECT_EQ(vio_load((dir / "nothing.txt").c_str(), &bytes, &size), 0);
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(vio_close(nullptr), 0);
  EXPECT_EQ(vio_size(nullptr), -1);
}

TEST_F(Files, DiskDriverInitSetsItsBaseDirectory) {
  const VioFileDriver* disk = vio_find_driver("disk");
  ASSERT_NE(disk, nullptr);
  std::string base = dir.string();
  char dashD[] = "-d";
  // The arguments are a null-terminated list of writable strings, hence the char array and
  // base.data().
  char* args[] = {dashD, base.data(), nullptr};
  ASSERT_EQ(disk->init(args), 1);
  EXPECT_EQ(ReadAll("sub/hello.txt"), "0123456789abcdef");
  disk->init(nullptr);  // back to the working directory
  EXPECT_NE(ReadAll("sub/hello.txt"), "0123456789abcdef");
}

// ---- routing: priorities and selections -----------------------------------------------------

TEST_F(Files, RegistrationMountAndSelectionRefuseUnknownDrivers) {
  // Static, because the library keeps the record's address (vio_find_driver returns it below) and
  // this test leaves it registered.
  static VioFileDriver record = RecordFor("regtest", OpenAny);
  static VioFileDriver impostor = RecordFor("regtest", OpenAny);
  EXPECT_EQ(vio_register_driver(&record), 1);
  // Registering the same record twice is harmless, but a different record under a taken name is
  // refused.
  EXPECT_EQ(vio_register_driver(&record), 1);
  EXPECT_EQ(vio_register_driver(&impostor), 0);
  EXPECT_EQ(vio_register_driver(nullptr), 0);
  EXPECT_EQ(vio_find_driver("regtest"), &record);
  EXPECT_EQ(vio_mount("nosuch", 10), 0);
  EXPECT_EQ(vio_select("nosuch"), 0);
  EXPECT_EQ(vio_end_select("nosuch"), 0);
  EXPECT_GE(vio_prepare_select(), 2);
}

TEST_F(Files, HigherPriorityWinsAndLaterMountBreaksTies) {
  // Both drivers answer only to shared.txt, so mounting them leaves other paths alone.
  lowA = {RecordFor("low", OpenLow), "from low", "shared.txt"};
  highA = {RecordFor("high", OpenHigh), "from high", "shared.txt"};
  ASSERT_EQ(vio_register_driver(&lowA.record), 1);
  ASSERT_EQ(vio_register_driver(&highA.record), 1);
  vio_mount("low", 10);
  vio_mount("high", 20);
  EXPECT_EQ(ReadAll("shared.txt"), "from high");
  vio_mount("low", 30);  // mounting again changes the priority
  EXPECT_EQ(ReadAll("shared.txt"), "from low");
  // Both now stand at 30, and the more recent mount wins the tie.
  vio_mount("high", 30);
  EXPECT_EQ(ReadAll("shared.txt"), "from high");
  // A loose file wins over both: the disk driver sits above them.
  std::ofstream("shared.txt") << "from disk";
  EXPECT_EQ(ReadAll("shared.txt"), "from disk");
  // This file was written to the working directory, which TearDown does not clean up.
  fs::remove("shared.txt");
  vio_mount("low", -1);
  vio_mount("high", -1);
}

TEST_F(Files, ASelectOnlyDriverServesOnlyWhileSelected) {
  // With a null onlyName the driver accepts every path, so any open that reaches it succeeds. A
  // different result below therefore shows that it was not asked.
  anyName = {RecordFor("anyname", OpenAny), "memory block", nullptr};
  ASSERT_EQ(vio_register_driver(&anyName.record), 1);
  ASSERT_EQ(vio_mount("anyname", VIO_PRIORITY_SELECTED_ONLY), 1);
  EXPECT_NE(ReadAll("image.jpg"), "memory block");  // not selected: never asked
  EXPECT_EQ(ReadAll((dir / "sub/hello.txt").c_str()), "0123456789abcdef");

  vio_prepare_select();
  ASSERT_NE(vio_select("anyname"), 0);
  EXPECT_EQ(ReadAll("image.jpg"), "memory block");
  // While selected, even a file on disk comes from the selected driver.
  EXPECT_EQ(ReadAll((dir / "sub/hello.txt").c_str()), "memory block");
  // Selections nest: selecting the disk inside, then ending it, returns to the memory driver.
  ASSERT_NE(vio_select("disk"), 0);
  EXPECT_EQ(ReadAll((dir / "sub/hello.txt").c_str()), "0123456789abcdef");
  EXPECT_EQ(vio_end_select("disk"), 1);
  EXPECT_EQ(ReadAll("image.jpg"), "memory block");
  EXPECT_EQ(vio_end_select("anyname"), 1);
  // The selection has already ended, so there is nothing left to end.
  EXPECT_EQ(vio_end_select("anyname"), 0);
  EXPECT_NE(ReadAll("image.jpg"), "memory block");
}

// A library unloaded with its driver record (a rebuilt plug-in) takes it out first: the record
// is no longer found, mounted or selected, and a record of that name may come in its place.
TEST_F(Files, AnUnregisteredDriverIsGoneEverywhere) {
  static MemoryDriver leaving{RecordFor("leaving", OpenAny), "from the old library", nullptr};
  // The record's open function is OpenAny, which reads anyName and not leaving, so the text to be
  // served has to be set here.
  anyName.text = "from the old library";
  ASSERT_EQ(vio_register_driver(&leaving.record), 1);
  ASSERT_EQ(vio_mount("leaving", 50), 1);
  ASSERT_EQ(vio_select("leaving"), 1);
  EXPECT_EQ(ReadAll("whatever.txt"), "from the old library");
  EXPECT_EQ(vio_unregister_driver(&leaving.record), 1);
  EXPECT_EQ(vio_find_driver("leaving"), nullptr);
  EXPECT_NE(ReadAll("whatever.txt"), "from the old library");  // neither selected nor mounted
  EXPECT_EQ(vio_unregister_driver(&leaving.record), 0);
  EXPECT_EQ(vio_unregister_driver(vio_find_driver("disk")), 0);  // the built-in driver stays
  static VioFileDriver next = RecordFor("leaving", OpenAny);
  EXPECT_EQ(vio_register_driver(&next), 1);
  // Frees the name again, so the test can register its first record if it is repeated in the same
  // process.
  EXPECT_EQ(vio_unregister_driver(&next), 1);
}

TEST_F(Files, SeeksWorkThroughAMemoryDriverToo) {
  anyName = {RecordFor("anyname", OpenAny), "memory block", nullptr};
  vio_register_driver(&anyName.record);
  vio_select("anyname");
  VioFile* f = vio_open("x", nullptr);
  // The selection matters only while opening: the file stays with the driver that opened it, and
  // the reads and seeks below still reach it.
  vio_end_select("anyname");
  ASSERT_NE(f, nullptr);
  char buffer[8] = {};
  EXPECT_EQ(vio_seek(f, 7, SEEK_SET), 0);
  // The text has 12 bytes, so 5 remain after position 7 although the buffer holds 8.
  EXPECT_EQ(vio_read(f, buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), "block");
  EXPECT_EQ(vio_close(f), 1);
}

}  // namespace

namespace {

// ---- the helpers that drivers share ------------------------------------------------------------

TEST(DriverHelpers, AnnouncedSeeksMoveThePositionWithinTheFile) {
  struct Case {
    // Each row gives the announcing code, its return value, the offset, the starting position and
    // the resulting position in a 16-byte file. SEEK_END with -4 gives 16 - 4 = 12. INT32_MAX from
    // 10 would overflow a 32-bit sum, yet must still stop at 16.
    int32_t announce, expectAnnounce, offset, from, expected;
  } cases[] = {
      {VIO_CONTROL_SEEK_SET, 0, 7, 3, 7},           {VIO_CONTROL_SEEK_TO, 1, 7, 3, 7},
      {VIO_CONTROL_SEEK_CUR, 0, -2, 5, 3},          {VIO_CONTROL_SEEK_END, 0, -4, 0, 12},
      {VIO_CONTROL_SEEK_SET, 0, -9, 5, 0},          {VIO_CONTROL_SEEK_END, 0, 50, 0, 16},
      {VIO_CONTROL_SEEK_CUR, 0, INT32_MAX, 10, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.announce << " " << c.offset << " from " << c.from);
    VioSeekState seek{};
    VioDriverFile file{}, other{};
    file.size = other.size = 16;
    file.position = c.from;
    EXPECT_EQ(vio_driver_control(&seek, &file, c.announce), c.expectAnnounce);
    // The offset may arrive on any file of the driver; here it is the one announced for.
    EXPECT_EQ(vio_driver_control(&seek, &file, c.offset), 0);
    EXPECT_EQ(file.position, c.expected);
    EXPECT_EQ(vio_driver_control(&seek, &file, VIO_CONTROL_TELL), c.expected);
    EXPECT_EQ(vio_driver_control(&seek, &file, VIO_CONTROL_AT_END), c.expected >= 16 ? 1 : 0);
    EXPECT_EQ(other.position, 0);
  }
}

TEST(DriverHelpers, AnOffsetThatLooksLikeACodeIsStillAnOffset) {
  VioSeekState seek{};
  VioDriverFile file{};
  // Large enough that the value of VIO_CONTROL_SIZE is a position inside the file and is not
  // clamped.
  file.size = 5000;
  EXPECT_EQ(vio_driver_control(&seek, &file, VIO_CONTROL_SEEK_SET), 0);
  // Right after an announcement the same number is taken as the offset. That uses up the
  // announcement, so the last call below is a size query again.
  EXPECT_EQ(vio_driver_control(&seek, &file, VIO_CONTROL_SIZE), 0);
  EXPECT_EQ(file.position, VIO_CONTROL_SIZE);
  EXPECT_EQ(vio_driver_control(&seek, &file, VIO_CONTROL_SIZE), 5000);
}

TEST(DriverHelpers, MemoryFilesTakeTheirBytesAndSizeFromTheCaller) {
  VioSeekState seek{};
  VioDriverFile file{};
  char text[] = "0123456789";
  int32_t size = 10, shorter = 4, negative = -3;
  EXPECT_EQ(vio_memory_control(&seek, &file, VIO_CONTROL_SET_BYTES, text), 0);
  EXPECT_EQ(vio_memory_control(&seek, &file, VIO_CONTROL_SET_SIZE, &size), 0);
  // The size is passed by pointer, and a null one is refused.
  EXPECT_EQ(vio_memory_control(&seek, &file, VIO_CONTROL_SET_SIZE, nullptr), -1);
  char out[16] = {};
  EXPECT_EQ(vio_memory_read(&file, out, 6), 6);
  EXPECT_EQ(std::string(out, 6), "012345");
  // A shorter size keeps the position inside the file; reads stop at the new end.
  EXPECT_EQ(vio_memory_control(&seek, &file, VIO_CONTROL_SET_SIZE, &shorter), 0);
  // The read left the position at 6, and shrinking the size to 4 pulls it back to 4.
  EXPECT_EQ(file.position, 4);
  EXPECT_EQ(vio_memory_read(&file, out, 6), 0);
  EXPECT_EQ(vio_memory_control(&seek, &file, VIO_CONTROL_SEEK_SET, nullptr), 0);
  // Here 1 is the offset that completes the announced seek. Reading from 1 to the end at 4 then
  // gives 3 bytes.
  EXPECT_EQ(vio_memory_control(&seek, &file, 1, nullptr), 0);
  EXPECT_EQ(vio_memory_read(&file, out, 16), 3);
  EXPECT_EQ(std::string(out, 3), "123");
  // A negative size counts as 0.
  EXPECT_EQ(vio_memory_control(&seek, &file, VIO_CONTROL_SET_SIZE, &negative), 0);
  EXPECT_EQ(file.size, 0);
  EXPECT_EQ(vio_memory_read(&file, out, 16), 0);
  EXPECT_EQ(vio_memory_control(&seek, &file, VIO_CONTROL_SET_BYTES, nullptr), 0);
  // The size goes back to 10, so the empty read below is due to the missing bytes and not to a
  // zero size.
  EXPECT_EQ(vio_memory_control(&seek, &file, VIO_CONTROL_SET_SIZE, &size), 0);
  EXPECT_EQ(vio_memory_read(&file, out, 16), 0);  // no bytes: nothing to read
}

}  // namespace
