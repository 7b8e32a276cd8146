// The archive driver "kvarn": directory reading, name matching, slots, reads, control codes,
// damaged archives, and its place among the library's drivers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_maker.h"
#include "libs/archive/archive_driver.h"
#include "libs/violib/violib.h"
#include "tests/support/output_capture.h"

namespace fs = std::filesystem;
using archive_test::Item;

namespace {

// A 5000-byte pattern for binary reads. The shifted term varies the sequence from one stretch to
// the next, so a read from a wrong offset shows up. It contains zero bytes, the first one at index
// 0, so it must be handled by size and not as a C string.
const std::string kBinary = [] {
  std::string s;
  for (int i = 0; i < 5000; ++i) s.push_back(char((i * 7) ^ (i >> 3)));
  return s;
}();

// The tests depend on these names and their order. "demo.qap" exists with and without a directory,
// to show whether the path was stripped. The two "dup" names differ only in case and so collide
// when matched. Only "broken.bin" brings packed bytes of its own, which do not unpack.
std::vector<Item> StandardItems() {
  return {
      {"demo.qap", "<demo/>", ""},
      {"data\\demo.qap", "<demo from data/>", ""},
      {"images\\Logo.jpg", kBinary, ""},
      {"empty.txt", "", ""},
      {"dup.txt", "first written", ""},
      {"DUP.TXT", "second written, first in the directory", ""},
      {"broken.bin", "this entry does not unpack", std::string("\x28\xb5\x2f\xfd garbage", 12)},
  };
}

// Gives each test a new archive file, but the driver itself keeps its state between tests in one
// process. A test that reads entries therefore calls init or initWhole first.
class Kvarn : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's directory.
    dir = fs::temp_directory_path() / ("kvarn_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
    archive = (dir / "data.dat").string();
    archive_test::WriteFile(archive, archive_test::MakeArchive(StandardItems()));
    driver = kvarn_driver();
    // SetUp runs before each test, so registering and mounting the same driver again in one
    // process must also answer 1.
    ASSERT_EQ(vio_register_driver(driver), 1);
    ASSERT_EQ(vio_mount("kvarn", VIO_PRIORITY_ARCHIVE), 1);
  }
  // Removes only the files. Slots left open would stay taken in the driver, which is why the tests
  // close what they open.
  void TearDown() override { fs::remove_all(dir); }

  // Builds an argv-like list for the driver. The arguments are taken by value to give writable
  // characters, and the pointers are valid only until this helper returns.
  int init(std::vector<std::string> args) {
    std::vector<char*> list;
    for (auto& a : args) list.push_back(a.data());
    // The driver gets no count, so the null pointer is what ends the list.
    list.push_back(nullptr);
    return driver->init(list.data());
  }
  // With "-r" the driver matches paths whole; without it, the part up to the first slash is
  // dropped before matching.
  int initWhole() { return init({"-d", archive, "-r"}); }

  // The content of an entry read through the driver's own functions, or "<null>".
  std::string content(const char* path) {
    // A failed open gives "<null>", which keeps a missing entry apart from an empty one, whose
    // content is "".
    VioDriverFile* f = driver->open(path, "rb");
    if (!f) return "<null>";
    std::string out(size_t(f->size), '\0');
    EXPECT_EQ(driver->read(f, out.data(), f->size), f->size);
    driver->close(f);
    // Closing gives back the slot but not the record, which the caller must free separately.
    vio_free(f);
    return out;
  }

  fs::path dir;
  std::string archive;
  const VioFileDriver* driver = nullptr;
};

TEST_F(Kvarn, RecordCarriesItsNameAndFixedAnswers) {
  EXPECT_STREQ(driver->name, "kvarn");
  EXPECT_STREQ(driver->banner, "Kvarn device driver / v 0.0.1 / Marbo of VINTRA");
  EXPECT_EQ(driver->reserved, 0);
  EXPECT_EQ(driver->ready(), 1);
  // The refusal must come before the file is looked at, since it is null here.
  EXPECT_EQ(driver->write(nullptr, "x", 1), -1);
  EXPECT_STREQ(driver->describe(), "...");
}

TEST_F(Kvarn, NamesMatchWholeIgnoringCaseAndSlashDirection) {
  ASSERT_EQ(initWhole(), 1) << vio_error();
  const struct {
    const char* path;
    std::string want;
  } cases[] = {
      {"demo.qap", "<demo/>"},
      {"DEMO.QAP", "<demo/>"},
      {"data/demo.qap", "<demo from data/>"},
      {"Data\\Demo.Qap", "<demo from data/>"},
      {"images/logo.JPG", kBinary},
      {"images/logo.jp", "<null>"},  // one character shorter
      {"images/logo.jpgx", "<null>"},
      {"logo.jpg", "<null>"},
      {"empty.txt", ""},
      {"dup.txt", "second written, first in the directory"},  // the first entry of a name wins
      {"", "<null>"},
  };
  for (const auto& c : cases) EXPECT_EQ(content(c.path), c.want) << c.path;
}

// Only the first part of the path goes, and either slash ends it: "x/images\logo.jpg" is looked up
// as "images\logo.jpg". A path without a slash stays as it is.
TEST_F(Kvarn, StripFlagDropsThePathUpToItsFirstSlash) {
  ASSERT_EQ(init({"-d", archive}), 1) << vio_error();  // a list without "-r": strip on
  EXPECT_EQ(content("data\\demo.qap"), "<demo/>");
  EXPECT_EQ(content("x/images\\logo.jpg"), kBinary);
  EXPECT_EQ(content("demo.qap"), "<demo/>");
  // The same archive with the flag given: the path now counts, so the other "demo.qap" is found.
  // The order of "-r" and "-d" does not matter.
  ASSERT_EQ(init({"-r", "-d", archive}), 1);
  EXPECT_EQ(content("data\\demo.qap"), "<demo from data/>");
  // A null list keeps the flag and the archive as they are.
  ASSERT_EQ(driver->init(nullptr), 1);
  EXPECT_EQ(content("data\\demo.qap"), "<demo from data/>");
}

// The name is logged after stripping, so "a/b/c.txt" appears as "b/c.txt", and also when no such
// entry exists.
TEST_F(Kvarn, EveryOpenAttemptIsLoggedOnTheDebugChannel) {
  ASSERT_EQ(init({"-d", archive}), 1);
  for (const bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "debug channel on" : "debug channel off");
    const fxtest::CapturedOutput said = fxtest::CaptureOutput(debug, [&] {
      content("data\\demo.qap");
      content("missing.txt");
      content("a/b/c.txt");
    });
    // The log lines go to stderr, so stdout stays empty even with the channel on.
    EXPECT_EQ(said.out, "");
    EXPECT_EQ(
        said.err,
        debug ? "pfs: reading demo.qap\npfs: reading missing.txt\npfs: reading b/c.txt\n" : "");
  }
}

TEST_F(Kvarn, InitArguments) {
  // "-d" without a following text is ignored; the archive stays the one set before.
  ASSERT_EQ(initWhole(), 1);
  // Here the text after "-d" is the null that ends the list, which must not be taken as an archive
  // name.
  EXPECT_EQ(init({"-r", "-d"}), 1);
  EXPECT_EQ(content("demo.qap"), "<demo/>");
  // "-dx" counts as "-d"; an unknown argument is ignored.
  EXPECT_EQ(init({"-dx", archive, "--verbose", "-rr"}), 1);
  // Finding the entry under "data" shows that "-rr" counted as "-r"; with stripping on, the answer
  // would be "<demo/>".
  EXPECT_EQ(content("data/demo.qap"), "<demo from data/>");
  // A missing archive: 0, and nothing is found afterwards.
  EXPECT_EQ(init({"-d", (dir / "none.dat").string()}), 0);
  EXPECT_NE(std::string(vio_error()).find("none.dat"), std::string::npos);
  // A failed init also drops the archive that was open before, instead of going on serving it.
  EXPECT_EQ(content("demo.qap"), "<null>");
}

TEST_F(Kvarn, Slots511OpenAtOnceThe512thFails) {
  ASSERT_EQ(initWhole(), 1);
  std::vector<VioDriverFile*> open;
  // Holds back whatever the opens print to stdout; the captured text is thrown away below.
  testing::internal::CaptureStdout();
  for (int i = 0; i < 511; ++i) {
    VioDriverFile* f = driver->open("empty.txt", "r");
    ASSERT_NE(f, nullptr) << i;
    // Handles count from 1, so the file at index i of the list has handle i + 1 and the last of
    // the 511 has handle 511.
    EXPECT_EQ(f->handle, i + 1);
    EXPECT_EQ(f->zero, 0);
    open.push_back(f);
  }
  EXPECT_EQ(driver->open("demo.qap", "r"), nullptr);
  // Closing one frees the lowest slot for the next open.
  EXPECT_EQ(driver->close(open[41]), 1);
  // The record can still be passed to the driver after its close because it is freed only on the
  // next line.
  EXPECT_EQ(driver->close(open[41]), 0);  // not open any more
  vio_free(open[41]);
  VioDriverFile* again = driver->open("demo.qap", "r");
  ASSERT_NE(again, nullptr);
  // Index 41 had handle 42, and the next open gets that number back.
  EXPECT_EQ(again->handle, 42);
  // Puts the new record in place of the freed one, so that the loop below closes each open slot
  // and frees each record once.
  open[41] = again;
  testing::internal::GetCapturedStdout();
  for (VioDriverFile* f : open) {
    driver->close(f);
    vio_free(f);
  }
}

// An "r" in either case and at any position makes the file readable, and a null mode counts as
// readable too. Without an "r" the open still succeeds, and it is the read that answers -2.
TEST_F(Kvarn, ModeLettersDecideWhetherAFileReads) {
  ASSERT_EQ(initWhole(), 1);
  const struct {
    const char* mode;
    int result;
  } cases[] = {{"b", -2}, {"", -2}, {"rb", 7}, {"br", 7}, {"RB", 7}, {"r", 7}, {nullptr, 7}};
  for (const auto& c : cases) {
    VioDriverFile* f = driver->open("demo.qap", c.mode);
    ASSERT_NE(f, nullptr);
    char buffer[16];
    // "<demo/>" is 7 bytes long, so asking for 16 gives 7.
    EXPECT_EQ(driver->read(f, buffer, 16), c.result) << (c.mode ? c.mode : "null");
    driver->close(f);
    vio_free(f);
  }
}

// A seek takes two control calls: the first names the origin, and the second passes the offset in
// the place of the code. Until that second call arrives, the next number is taken as an offset
// whatever its value.
TEST_F(Kvarn, ReadsClipAtTheEndAndControlCodesAnswer) {
  ASSERT_EQ(initWhole(), 1);
  VioDriverFile* f = driver->open("images/logo.jpg", "rb");
  ASSERT_NE(f, nullptr);
  const int size = int(kBinary.size());
  std::vector<char> buffer(100);
  EXPECT_EQ(driver->control(f, VIO_CONTROL_SIZE, nullptr), size);
  EXPECT_EQ(driver->control(f, VIO_CONTROL_SEEK_SET, nullptr), 0);
  // Second half of the seek begun above; it leaves 10 bytes before the end, so the read of 100
  // below is clipped to 10.
  EXPECT_EQ(driver->control(f, size - 10, nullptr), 0);
  EXPECT_EQ(driver->read(f, buffer.data(), 100), 10);
  EXPECT_EQ(std::string(buffer.data(), 10), kBinary.substr(size - 10));
  EXPECT_EQ(driver->read(f, buffer.data(), 100), 0);
  EXPECT_EQ(driver->control(f, VIO_CONTROL_AT_END, nullptr), 1);

  const struct {
    // "start" is where the file is put first, "result" is the answer to the origin call alone, and
    // "position" is where the offset leads. Positions are clamped to the entry: from 10, a step of
    // -100 ends at 0 and not at -90, and 5 past the end stays at the size. SEEK_TO differs from
    // the others by answering 1.
    int start, code, value, position, result;
  } seeks[] = {
      {10, VIO_CONTROL_SEEK_CUR, -100, 0, 0},        {10, VIO_CONTROL_SEEK_END, 5, size, 0},
      {10, VIO_CONTROL_SEEK_END, -5, size - 5, 0},   {10, VIO_CONTROL_SEEK_CUR, 7, 17, 0},
      {10, VIO_CONTROL_SEEK_SET, size + 9, size, 0}, {10, VIO_CONTROL_SEEK_TO, 3, 3, 1},
  };
  for (const auto& s : seeks) {
    driver->control(f, VIO_CONTROL_SEEK_SET, nullptr);
    driver->control(f, s.start, nullptr);
    EXPECT_EQ(driver->control(f, s.code, nullptr), s.result) << s.code;
    EXPECT_EQ(driver->control(f, s.value, nullptr), 0) << s.code;
    EXPECT_EQ(driver->control(f, VIO_CONTROL_TELL, nullptr), s.position)
        << s.code << " " << s.value;
    EXPECT_EQ(f->position, s.position);
  }
  // The last row left the position at 3, well before the end.
  EXPECT_EQ(driver->control(f, VIO_CONTROL_AT_END, nullptr), 0);
  EXPECT_EQ(driver->control(f, 12345, nullptr), 0);  // unknown code
  driver->close(f);
  vio_free(f);
}

// The driver keeps a single pending origin for all its files. Between the two calls of a seek, no
// control call on another open file may come in, or that call takes the offset.
TEST_F(Kvarn, ThePendingSeekBelongsToTheDriverNotTheFile) {
  ASSERT_EQ(initWhole(), 1);
  VioDriverFile* a = driver->open("images/logo.jpg", "rb");
  VioDriverFile* b = driver->open("images/logo.jpg", "rb");
  VioDriverFile* closed = driver->open("demo.qap", "rb");
  ASSERT_TRUE(a && b && closed);
  driver->close(closed);
  driver->control(a, VIO_CONTROL_SEEK_SET, nullptr);
  // A control on a file that is not open fails and leaves the seek pending.
  EXPECT_EQ(driver->control(closed, 300, nullptr), -1);
  // The null buffer is never reached, because a file that is not open is refused first.
  EXPECT_EQ(driver->read(closed, nullptr, 1), -1);
  EXPECT_EQ(driver->control(b, 300, nullptr), 0);  // the offset lands on b
  EXPECT_EQ(driver->control(b, VIO_CONTROL_TELL, nullptr), 300);
  // File a started the seek but did not move, since b used up the offset.
  EXPECT_EQ(driver->control(a, VIO_CONTROL_TELL, nullptr), 0);
  for (VioDriverFile* f : {a, b, closed}) {
    // For "closed" this is a second close, which merely answers 0; its record still has to be
    // freed.
    driver->close(f);
    vio_free(f);
  }
}

TEST_F(Kvarn, AnEntryThatDoesNotUnpackFailsAloneWithAMessage) {
  ASSERT_EQ(initWhole(), 1);
  // Clears the message, so that the name found below must come from this open.
  vio_set_error("%s", "");
  EXPECT_EQ(driver->open("broken.bin", "rb"), nullptr);
  EXPECT_NE(std::string(vio_error()).find("broken.bin"), std::string::npos) << vio_error();
  EXPECT_EQ(content("demo.qap"), "<demo/>");
  // The same failure through the library: its open must still leave a message that names the
  // entry.
  EXPECT_EQ(vio_open("broken.bin", "rb"), nullptr);
  EXPECT_NE(std::string(vio_error()).find("broken.bin"), std::string::npos) << vio_error();
}

// An entry is unpacked once: a first read of the whole entry straight into the reader's
// buffer (no block of the driver's own), any other first read into the slot's block, which
// later reads, after seeks too, copy from.
TEST_F(Kvarn, AnEntryIsUnpackedOnceStraightIntoAWholeRead) {
  ASSERT_EQ(initWhole(), 1);
  const int size = int(kBinary.size());
  std::string whole(size_t(size), '\0');
  VioDriverFile* f = driver->open("images/logo.jpg", "rb");
  ASSERT_NE(f, nullptr);
  // Asking for more than the entry holds still counts as a whole read, and the answer is clipped
  // to the entry's size.
  EXPECT_EQ(driver->read(f, whole.data(), size + 10), size);
  EXPECT_EQ(whole, kBinary);
  EXPECT_EQ(f->bytes, nullptr) << "unpacked straight into the reader's buffer";
  EXPECT_EQ(driver->read(f, whole.data(), 1), 0);
  driver->control(f, VIO_CONTROL_SEEK_SET,
                  nullptr);  // back to the start: unpacked again, into a block
  driver->control(f, 100, nullptr);
  char piece[20];
  EXPECT_EQ(driver->read(f, piece, 20), 20);
  EXPECT_EQ(std::string(piece, 20), kBinary.substr(100, 20));
  driver->close(f);
  vio_free(f);

  f = driver->open("images/logo.jpg", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(driver->read(f, piece, 20), 20);  // a part: the entry goes into the slot's block
  EXPECT_NE(f->bytes, nullptr);
  std::string rest(size_t(size), '\0');
  // Asks for the full size with 20 bytes already read, so the answer is size - 20. Joined to the
  // first piece, it must give the entry without a gap or overlap.
  EXPECT_EQ(driver->read(f, rest.data(), size), size - 20);
  EXPECT_EQ(std::string(piece, 20) + rest.substr(0, size_t(size - 20)), kBinary);
  driver->close(f);
  vio_free(f);
}

// Packed bytes that are one frame of the right size but damaged inside open, and fail with a
// message naming the entry at the read that unpacks them, whole or in part.
TEST_F(Kvarn, AnEntryDamagedInsideFailsAtItsFirstRead) {
  std::string damaged = archive_test::ZstdFrame(kBinary);
  const size_t frameSize = damaged.size();
  bool found = false;
  // Starts halfway into the frame, to damage its inside and not its header, and tries one byte at
  // a time until a change has the effect needed.
  for (size_t at = frameSize / 2; at < frameSize && !found;
       ++at) {  // a byte whose change zstd notices
    std::string tried = damaged;
    tried[at] = char(tried[at] ^ 0xff);
    std::string out(kBinary.size(), '\0');
    const size_t got = ZSTD_decompress(out.data(), out.size(), tried.data(), tried.size());
    // Both conditions matter. The frame must still measure its full length, so that open accepts
    // it, and yet fail to decompress, so that the fault appears only at the read.
    if (ZSTD_findFrameCompressedSize(tried.data(), tried.size()) == frameSize &&
        ZSTD_isError(got)) {
      damaged = tried;
      found = true;
    }
  }
  // Without such a byte the rest of the test would prove nothing, so it stops here.
  ASSERT_TRUE(found);
  archive_test::WriteFile(archive, archive_test::MakeArchive({{"inside.bin", kBinary, damaged},
                                                              {"good.txt", "fine", ""}}));
  ASSERT_EQ(initWhole(), 1);
  // The first pass reads the whole entry, which unpacks into the reader's buffer; the second asks
  // for 10 bytes, which goes through the slot's block. Both must report the damage.
  for (int whole : {1, 0}) {
    VioDriverFile* f = driver->open("inside.bin", "rb");
    ASSERT_NE(f, nullptr);
    std::string out(kBinary.size(), '\0');
    vio_set_error("%s", "");
    EXPECT_EQ(driver->read(f, out.data(), whole ? f->size : 10), -1);
    EXPECT_NE(std::string(vio_error()).find("inside.bin"), std::string::npos) << vio_error();
    driver->close(f);
    vio_free(f);
  }
  void* bytes = nullptr;
  size_t size = 0;
  EXPECT_EQ(vio_load("inside.bin", &bytes, &size), 0);
  EXPECT_NE(std::string(vio_error()).find("inside.bin"), std::string::npos) << vio_error();
  EXPECT_EQ(content("good.txt"), "fine");
}

// Damage to the trailer or the directory refuses the whole archive at init. Bad numbers in one
// entry are recorded as that entry's fault, and only opening it fails.
TEST_F(Kvarn, DamagedArchivesAreRefusedAtInitDamagedEntriesWhenOpened) {
  const std::string good = archive_test::MakeArchive(StandardItems());
  auto withTrailer = [&](uint32_t count, uint32_t offset) {
    // The last 8 bytes of an archive are the entry count and the directory offset; they are cut
    // off and replaced, and the rest stays intact.
    std::string s = good.substr(0, good.size() - 8);
    archive_test::Put32(s, count);
    archive_test::Put32(s, offset);
    return s;
  };
  // Builds an archive by hand: the data, one directory record of four 32-bit numbers and the name,
  // then a 12-byte trailer of a zero, the count 1 and the directory's offset. The caller's name
  // must include its ending zero. When it does not, the zeros that follow belong to the trailer
  // and must not end the name.
  auto oneEntry = [](uint32_t offset, uint32_t unpacked, uint32_t packed, std::string name,
                     std::string data) {
    std::string s = data;
    const uint32_t dirAt = uint32_t(s.size());
    archive_test::Put32(s, offset);
    archive_test::Put32(s, unpacked);
    archive_test::Put32(s, packed);
    archive_test::Put32(s, 0);
    s += name;
    archive_test::Put32(s, 0);
    archive_test::Put32(s, 1);
    archive_test::Put32(s, dirAt);
    return s;
  };
  const std::string frame = archive_test::ZstdFrame("hello");
  // The large counts and offsets also try the size arithmetic: a sum or product that wrapped
  // around in 32 bits could make an impossible directory seem to fit.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"shorter than the trailer", "12345678901"},
      {"directory beyond the end", withTrailer(7, uint32_t(good.size()))},
      {"directory offset far beyond", withTrailer(7, 0xFFFFFFF0u)},
      {"count larger than the directory", withTrailer(100000, uint32_t(good.size() - 12 - 20))},
      {"count 2^32-1", withTrailer(0xFFFFFFFFu, 7)},
      {"name without its zero", oneEntry(0, 5, uint32_t(frame.size()), "hello.txt", frame)},
      {"truncated archive", good.substr(0, good.size() / 2)},
  };
  for (const auto& c : cases) {
    archive_test::WriteFile(archive, c.bytes);
    vio_set_error("%s", "");
    EXPECT_EQ(initWhole(), 0) << c.what;
    EXPECT_NE(std::string(vio_error()).find(archive), std::string::npos)
        << c.what << ": " << vio_error();
    // The refused archive must leave nothing behind, not even entries from the archive opened in
    // an earlier row or test.
    EXPECT_EQ(content("demo.qap"), "<null>") << c.what;
  }
  // The same archive parsed from memory gives the same verdicts.
  for (const auto& c : cases) {
    std::vector<kvarn::Entry> entries;
    std::string error;
    EXPECT_FALSE(kvarn::ParseArchive(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                     c.bytes.size(), entries, error))
        << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // An empty directory is a valid archive in which nothing is found.
  archive_test::WriteFile(archive, archive_test::MakeArchive({}));
  EXPECT_EQ(initWhole(), 1) << vio_error();
  EXPECT_EQ(content("demo.qap"), "<null>");

  // A damaged entry does not refuse the archive: its own open fails, naming the entry and why.
  const struct {
    const char* what;
    std::string bytes;
    const char* fault;
  } entries[] = {
      {"packed bytes beyond the end", oneEntry(0, 5, 1000, std::string("hello.txt\0", 10), frame),
       "packed bytes 0 + 1000 lie beyond the end"},
      {"offset beyond the end",
       oneEntry(0xFFFFFF00u, 5, uint32_t(frame.size()), std::string("hello.txt\0", 10), frame),
       "packed bytes 4294967040 + "},
      {"unpacked size beyond 2 GiB",
       oneEntry(0, 0x80000000u, uint32_t(frame.size()), std::string("hello.txt\0", 10), frame),
       "size beyond 2 GiB"},
  };
  for (const auto& c : entries) {
    archive_test::WriteFile(archive, c.bytes);
    ASSERT_EQ(initWhole(), 1) << c.what << ": " << vio_error();
    EXPECT_EQ(content("hello.txt"), "<null>") << c.what;
    // The driver's message puts the archive path and the entry name before the fault; the parsed
    // entry checked below holds the fault text.
    EXPECT_NE(std::string(vio_error()).find(archive + ": entry 'hello.txt': " + c.fault),
              std::string::npos)
        << c.what << ": " << vio_error();
    std::vector<kvarn::Entry> parsed;
    std::string error;
    // Parsing succeeds despite the bad entry, which stays in the list with its fault set.
    ASSERT_TRUE(kvarn::ParseArchive(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                    c.bytes.size(), parsed, error))
        << c.what << ": " << error;
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_NE(parsed[0].fault.find(c.fault), std::string::npos)
        << c.what << ": " << parsed[0].fault;
  }
}

TEST_F(Kvarn, NamesOfAnyLengthAreSafe) {
  const std::string longName(1000, 'n');
  archive_test::WriteFile(archive, archive_test::MakeArchive({{longName, "long", ""}}));
  ASSERT_EQ(initWhole(), 1) << vio_error();
  EXPECT_EQ(content(longName.c_str()), "long");
  // A path far longer than any entry name and made only of slashes, which must end as a plain "not
  // found".
  const std::string huge(200000, '/');
  testing::internal::CaptureStdout();
  EXPECT_EQ(content(huge.c_str()), "<null>");
  testing::internal::GetCapturedStdout();
}

// ---- the driver among the library's drivers ---------------------------------------------------

TEST_F(Kvarn, TheLibraryServesArchiveEntriesAndALooseFileWins) {
  ASSERT_EQ(initWhole(), 1);
  void* bytes = nullptr;
  size_t size = 0;
  // The library hands over the whole entry in a block that the caller releases with vio_free.
  ASSERT_EQ(vio_load("IMAGES/logo.jpg", &bytes, &size), 1) << vio_error();
  EXPECT_EQ(std::string(static_cast<char*>(bytes), size), kBinary);
  vio_free(bytes);

  VioFile* f = vio_open("data/demo.qap", "rb");
  ASSERT_NE(f, nullptr);
  char buffer[8] = {};
  // "<demo from data/>" ends in "data/>", so 6 back from the end leaves 6 bytes for a read that
  // asks for 8.
  EXPECT_EQ(vio_seek(f, -6, SEEK_END), 0);
  EXPECT_EQ(vio_read(f, buffer, sizeof buffer), 6);
  EXPECT_EQ(std::string(buffer, 6), "data/>");
  EXPECT_EQ(vio_eof(f), 1);
  EXPECT_EQ(vio_close(f), 1);

  // A loose file of the same name, relative to the working directory, comes first.
  const fs::path here = fs::current_path();
  // Loose files are looked up relative to the working directory, so the test moves into its own
  // one. It must move back before TearDown deletes that directory.
  fs::current_path(dir);
  archive_test::WriteFile("demo.qap", "<loose/>");
  ASSERT_EQ(vio_load("demo.qap", &bytes, &size), 1);
  EXPECT_EQ(std::string(static_cast<char*>(bytes), size), "<loose/>");
  vio_free(bytes);
  // Selecting the archive driver skips the disk.
  vio_prepare_select();
  ASSERT_NE(vio_select("kvarn"), 0);
  ASSERT_EQ(vio_load("demo.qap", &bytes, &size), 1);
  EXPECT_EQ(std::string(static_cast<char*>(bytes), size), "<demo/>");
  vio_free(bytes);
  // The selection belongs to the library and not to this test, so it is ended here to keep it from
  // reaching later loads.
  vio_end_select("kvarn");
  fs::current_path(here);
}

}  // namespace
