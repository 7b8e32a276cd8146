// Hostile and careless input against the engine and the file library: decompression bombs in
// the archive, documents of nothing but line feeds, pipes where files belong, repeated
// attributes, second roots, text that would steer a terminal. Each case is made by the test,
// small on disk, and loaded in a child process under an address-space limit (setrlimit), so
// that a case which needs memory out of proportion fails instead of passing slowly.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "libs/archive/archive_driver.h"
#include "libs/violib/violib.h"

namespace {

using ::testing::HasSubstr;

// A zstd frame of `bytes` copies of `fill`, made a megabyte at a time: a few kilobytes for
// hundreds of megabytes.
std::string BombFrame(size_t bytes, char fill) {
  ZSTD_CCtx* z = ZSTD_createCCtx();
  ZSTD_CCtx_setPledgedSrcSize(z, bytes);
  const std::string chunk(1 << 20, fill);
  std::string out;
  std::string buffer(ZSTD_CStreamOutSize(), '\0');
  for (size_t done = 0; done < bytes;) {
    const size_t n = std::min(chunk.size(), bytes - done);
    done += n;
    ZSTD_inBuffer in{chunk.data(), n, 0};
    const ZSTD_EndDirective mode = done == bytes ? ZSTD_e_end : ZSTD_e_continue;
    for (;;) {
      ZSTD_outBuffer o{buffer.data(), buffer.size(), 0};
      const size_t left = ZSTD_compressStream2(z, &o, &in, mode);
      out.append(buffer.data(), o.pos);
      if (mode == ZSTD_e_end ? left == 0 : in.pos == in.size) break;
    }
  }
  ZSTD_freeCCtx(z);
  return out;
}

void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char(v >> (8 * i));
}

// One entry of a test archive: its name, its packed bytes, the size they unpack to, and the
// packed size the directory gives (the real one unless a test makes it lie).
struct Entry {
  std::string name;
  std::string frame;
  uint32_t unpacked;
  int64_t packedAs = -1;
};

// The archive's bytes: the frames, the directory, the 12-byte trailer.
std::string ArchiveOf(const std::vector<Entry>& entries) {
  std::string file, dir;
  for (const Entry& e : entries) {
    Put32(dir, uint32_t(file.size()));
    Put32(dir, e.unpacked);
    Put32(dir, e.packedAs < 0 ? uint32_t(e.frame.size()) : uint32_t(e.packedAs));
    Put32(dir, 0);
    dir += e.name + '\0';
    file += e.frame;
  }
  const uint32_t directory = uint32_t(file.size());
  file += dir;
  Put32(file, 0);
  Put32(file, uint32_t(entries.size()));
  Put32(file, directory);
  return file;
}

std::string Packed(const std::string& text) {
  std::string out(ZSTD_compressBound(text.size()), '\0');
  out.resize(ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3));
  return out;
}

class HostileInput : public enginetest::EngineTest {
 protected:
  // Runs `body` in a child whose address space may grow by at most `megabytes` beyond what it
  // has now; the child's exit status is 0 when body returns true.
  static void underLimit(size_t megabytes, const std::function<bool()>& body) {
    EXPECT_EXIT(runLimited(megabytes, body), ::testing::ExitedWithCode(0), "");
  }

  [[noreturn]] static void runLimited(size_t megabytes, const std::function<bool()>& body) {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(megabytes) << 20);
    const rlimit r{limit, limit};
    setrlimit(RLIMIT_AS, &r);
    std::exit(body() ? 0 : 1);
  }

  // Mounts `archive` (written as data.dat in the test's directory) as the only source of files.
  bool mountArchive(const std::string& bytes, std::string& error) {
    const std::string path = dir.write("data.dat", bytes);
    const VioFileDriver* kvarn = kvarn_driver();
    vio_register_driver(kvarn);
    vio_mount("kvarn", VIO_PRIORITY_ARCHIVE);
    char dashD[] = "-d", dashR[] = "-r";
    char* args[] = {dashD, const_cast<char*>(path.c_str()), dashR, nullptr};
    if (!kvarn->init(args)) {
      error = vio_error();
      return false;
    }
    return true;
  }

  // The load error of a document read from the archive alone.
  std::string archivedLoadError(const std::string& name) {
    vio_prepare_select();
    vio_select("kvarn");
    FxeDocument* doc = fxe_load_document(name.c_str(), plugins);
    vio_end_select("kvarn");
    if (doc) unload(doc);
    return doc ? "loaded" : fxe_last_error();
  }
};

TEST_F(HostileInput, ADecompressionBombIsRefusedByItsSizeBeforeItUnpacks) {
  // 16 KB on disk, 512 MiB of line feeds unpacked: refused in a child that may not grow by
  // even 256 MiB.
  const std::string frame = BombFrame(512u << 20, '\n');
  ASSERT_LT(frame.size(), 64u << 10);
  underLimit(256, [&] {
    std::string error;
    if (!mountArchive(ArchiveOf({{"demo.qap", frame, 512u << 20}}), error)) return false;
    const std::string message = archivedLoadError("demo.qap");
    std::fprintf(stderr, "%s\n", message.c_str());
    return message.find("demo.qap: 536870912 bytes, more than the 67108864 this file may have") !=
           std::string::npos;
  });
}

TEST_F(HostileInput, ALargeEntryStreamsThroughASmallBuffer) {
  // 1 GiB unpacked, read in 1 MiB pieces by a child that may grow by 128 MiB: the entry is
  // unpacked as it is read, never whole.
  const uint32_t size = 1u << 30;
  const std::string frame = BombFrame(size, 'z');
  underLimit(128, [&] {
    std::string error;
    if (!mountArchive(ArchiveOf({{"big.bin", frame, size}}), error)) return false;
    vio_prepare_select();
    vio_select("kvarn");
    VioFile* f = vio_open("big.bin", "rb");
    vio_end_select("kvarn");
    if (!f || vio_size(f) != long(size)) return false;
    std::string buffer(1 << 20, '\0');
    long total = 0, got;
    while ((got = vio_read(f, buffer.data(), long(buffer.size()))) > 0) {
      if (buffer.find_first_not_of('z', 0) < size_t(got)) return false;
      total += got;
    }
    // A seek back starts the frame again.
    const bool again = vio_seek(f, 5, SEEK_SET) == 0 && vio_read(f, buffer.data(), 3) == 3;
    vio_close(f);
    return got == 0 && total == long(size) && again;
  });
}

TEST_F(HostileInput, ADocumentOfLineFeedsNeedsMemoryOnlyInProportion) {
  // 48 MiB of line feeds inside the root: the document, its one kept copy and a line index of
  // one bit a byte fit well under 256 MiB; an index of a word per line would need 384 MiB.
  const std::string path =
      dir.write("feeds.qap", "<demo>" + std::string(48u << 20, '\n') + "<oops/></demo>");
  underLimit(256, [&] {
    FxeDocument* doc = fxe_load_document(path.c_str(), plugins);
    const std::string error = fxe_last_error();
    std::fprintf(stderr, "%s\n", error.c_str());
    return !doc && error.find("feeds.qap:50331649: unknown element 'oops'") != std::string::npos;
  });
}

TEST_F(HostileInput, DamagedEntriesFailAloneAndPipesNeverBlock) {
  // An archive whose first entry runs past the file: the second one still reads.
  const std::string good = "<demo><effect type=\"probe\"/></demo>";
  std::string error;
  ASSERT_TRUE(mountArchive(ArchiveOf({{"broken.qap", Packed("<demo/>"), 7, 100000},
                                      {"good.qap", Packed(good), uint32_t(good.size())}}),
                           error))
      << error;
  EXPECT_THAT(archivedLoadError("broken.qap"),
              HasSubstr("entry 'broken.qap': packed bytes 0 + 100000 lie beyond"));
  EXPECT_EQ(archivedLoadError("good.qap"), "loaded");

  // A FIFO where a document, an image or the archive should be: refused at once.
  const std::string fifo = dir.path() + "/pipe.qap";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(vio_open(fifo.c_str(), "rb"), nullptr);
  EXPECT_THAT(vio_error(), HasSubstr("pipe.qap: not a regular file"));
  FxeDocument* doc = fxe_load_document(fifo.c_str(), plugins);
  EXPECT_EQ(doc, nullptr);
  EXPECT_THAT(fxe_last_error(), HasSubstr("not a regular file"));
  std::vector<kvarn::Entry> entries;
  error.clear();
  EXPECT_FALSE(kvarn::ReadDirectory(fifo, entries, error));
  EXPECT_THAT(error, HasSubstr("pipe.qap: not a regular file"));
  EXPECT_EQ(vio_read_image((dir.path() + "/pipe.qap").c_str()), nullptr);
}

TEST_F(HostileInput, CarelessDocumentsGetMessagesWithTheirLine) {
  const std::string longName(300, 'x');
  struct Case {
    std::string xml;
    std::string message;
  } cases[] = {
      {"<demo>\n<effect type=\"probe\" start=\"1\" start=\"2\"/>\n</demo>",
       ":2: effect: attribute 'start' is given twice"},
      {"<demo>\n<clock name=\"a\" name=\"b\"/>\n</demo>",
       ":2: clock: attribute 'name' is given twice"},
      {"<demo/>\n<demo/>", ":2: a second root element 'demo'; a document has one 'demo'"},
      // Control characters are escaped; a long stray text is cut at 80 characters.
      {"<demo>\n<effect type=\"pro\x1b[31mbe\"/>\n</demo>",
       ":2: unknown effect type 'pro\\x1b[31mbe'"},
      {"<demo>\n" + longName + "\n</demo>",
       ":2: unexpected text '" + std::string(80, 'x') + "...'"},
      {"<demo>\n<effect type=\"probe\" start=\"1e-50\" end=\"1e-40\"/>\n</demo>", "loaded"},
  };
  for (const Case& c : cases) {
    if (c.message == "loaded") {
      EXPECT_NE(load(c.xml), nullptr) << c.xml << ": " << fxe_last_error();
    } else {
      EXPECT_THAT(loadError(c.xml), HasSubstr(c.message)) << c.xml;
    }
  }
}

}  // namespace
