// The packed-archive driver "kvarn". The archive format is described in archive_driver.h.
//
// Sections: directory reading - driver state - the driver's functions - the record.
//
// init reads the directory once and builds an index from each name's match key to its first
// entry, so an open finds its entry in constant time however large the directory. Each open
// reads the entry's packed bytes from the archive and checks their frame; they are unpacked
// once, at the first read: straight into the reader's buffer when that read asks for the whole
// entry (what loading a file does), otherwise into a block that the file's slot owns until
// close and that later reads copy from. Entries above kStreamAbove are unpacked as they are read.
#include "archive_driver.h"

#include <zstd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>

#include "libs/violib/printable.h"
#include "vintra/debug.h"

namespace kvarn {

// ---- directory reading -------------------------------------------------------------------

namespace {

uint32_t Word32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

using vio::Printable;

// Where the trailer says the directory is. -> false with error when it does not fit the file.
bool ParseTrailer(const uint8_t* trailer, uint64_t fileSize, uint32_t& count,
                  uint32_t& directoryOffset, std::string& error) {
  count = Word32(trailer + 4);
  directoryOffset = Word32(trailer + 8);
  const uint64_t directoryEnd = fileSize - kTrailerSize;
  if (directoryOffset > directoryEnd) {
    error = "directory offset " + std::to_string(directoryOffset) + " lies beyond the end of the " +
            std::to_string(fileSize) + "-byte file";
    return false;
  }
  // The smallest entry is its four words and the name's 0 byte.
  if (count > (directoryEnd - directoryOffset) / (kEntryHeaderSize + 1)) {
    error = std::to_string(count) + " entries do not fit in the " +
            std::to_string(directoryEnd - directoryOffset) + "-byte directory at offset " +
            std::to_string(directoryOffset);
    return false;
  }
  return true;
}

// Parses `count` entries from the directory bytes. The entries' packed bytes must lie in the
// file before the trailer.
bool ParseEntries(const uint8_t* dir, size_t dirSize, uint32_t count, uint64_t fileSize,
                  std::vector<Entry>& entries, std::string& error) {
  entries.clear();
  entries.reserve(count);
  size_t p = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const std::string where = "directory entry " + std::to_string(i);
    if (dirSize - p < kEntryHeaderSize + 1) {
      error = where + ": the directory ends inside it";
      return false;
    }
    Entry e;
    e.offset = Word32(dir + p);
    e.unpackedSize = Word32(dir + p + 4);
    e.packedSize = Word32(dir + p + 8);
    e.reserved = Word32(dir + p + 12);
    p += kEntryHeaderSize;
    const auto* zero = static_cast<const uint8_t*>(std::memchr(dir + p, 0, dirSize - p));
    if (!zero) {
      error = where + ": name without its ending 0 byte";
      return false;
    }
    e.name.assign(reinterpret_cast<const char*>(dir + p), zero - (dir + p));
    p = static_cast<size_t>(zero - dir) + 1;
    // A damaged entry is kept with its fault: it is refused when opened, the others still read.
    if (e.unpackedSize > INT32_MAX || e.packedSize > INT32_MAX) {
      e.fault = "size beyond 2 GiB";
    } else if (uint64_t(e.offset) + e.packedSize > fileSize - kTrailerSize) {
      e.fault = "packed bytes " + std::to_string(e.offset) + " + " + std::to_string(e.packedSize) +
                " lie beyond the end of the " + std::to_string(fileSize) + "-byte file";
    }
    entries.push_back(std::move(e));
  }
  return true;
}

}  // namespace

bool ParseArchive(const uint8_t* bytes, size_t size, std::vector<Entry>& entries,
                  std::string& error) {
  entries.clear();
  if (!bytes || size < kTrailerSize) {
    error = "shorter than its 12-byte trailer";
    return false;
  }
  uint32_t count, directoryOffset;
  if (!ParseTrailer(bytes + size - kTrailerSize, size, count, directoryOffset, error)) return false;
  return ParseEntries(bytes + directoryOffset, size - kTrailerSize - directoryOffset, count, size,
                      entries, error);
}

namespace {

// Reads exactly n bytes at offset. -> false on a short read.
bool ReadAt(int fd, void* dst, size_t n, uint64_t offset) {
  auto* out = static_cast<uint8_t*>(dst);
  while (n > 0) {
    const ssize_t got = ::pread(fd, out, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got, n -= size_t(got), offset += uint64_t(got);
  }
  return true;
}

}  // namespace

// Opens path for reading if it is a regular file. -> the descriptor, or -1 with `error` set.
int OpenRegular(const std::string& path, std::string& error) {
  // The type is checked before the open (opening a FIFO for reading blocks until a writer comes)
  // and again on the open descriptor, which O_NONBLOCK keeps from blocking meanwhile.
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    error = path + ": " + std::strerror(errno);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    error = path + ": not a regular file";
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return -1;
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = path + ": not a regular file";
    return -1;
  }
  return fd;
}

bool ReadDirectory(const std::string& path, std::vector<Entry>& entries, std::string& error) {
  entries.clear();
  const int fd = OpenRegular(path, error);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0;
  if (!ok) error = path + ": " + std::strerror(errno);
  const uint64_t fileSize = ok ? uint64_t(info.st_size) : 0;
  if (ok && fileSize < kTrailerSize) {
    error = path + ": shorter than its 12-byte trailer";
    ok = false;
  }
  uint32_t count = 0, directoryOffset = 0;
  uint8_t trailer[kTrailerSize];
  if (ok && !ReadAt(fd, trailer, kTrailerSize, fileSize - kTrailerSize)) {
    error = path + ": cannot read the trailer";
    ok = false;
  }
  if (ok && !ParseTrailer(trailer, fileSize, count, directoryOffset, error)) {
    error = path + ": " + error;
    ok = false;
  }
  std::vector<uint8_t> directory;
  if (ok) {
    directory.resize(fileSize - kTrailerSize - directoryOffset);
    if (!ReadAt(fd, directory.data(), directory.size(), directoryOffset)) {
      error = path + ": cannot read the directory";
      ok = false;
    }
  }
  ::close(fd);
  if (ok && !ParseEntries(directory.data(), directory.size(), count, fileSize, entries, error)) {
    error = path + ": " + error;
    ok = false;
  }
  return ok;
}

std::string MatchKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c == '\\') c = '/';
  }
  return key;
}

}  // namespace kvarn

// ---- driver state ------------------------------------------------------------------------

namespace {

using vio::Printable;

constexpr int kSlots = 511;                // numbered 1 to 511
constexpr size_t kStreamWindow = 1 << 20;  // packed bytes read at a time while streaming

// An entry unpacked as it is read: the frame's decoder, and how far it has got.
struct Stream {
  ZSTD_DStream* decoder = nullptr;
  int fd = -1;
  uint64_t packedNext = 0, packedEnd = 0;  // the packed bytes still to read from the archive
  std::vector<uint8_t> in;
  ZSTD_inBuffer input{nullptr, 0, 0};
  int64_t produced = 0;  // unpacked bytes handed out so far
};

struct Slot {
  bool inUse = false;
  std::string path;
  bool readable = false;
  bool binary = false;
  uint8_t* packed = nullptr;  // the entry's packed bytes (vio_alloc), for entries unpacked whole
  uint8_t* block = nullptr;   // the unpacked entry (vio_alloc), once a read has needed it
  Stream* stream = nullptr;   // for entries unpacked as they are read
  size_t entry = 0;
};

struct State {
  std::string archive = "data.dat";
  bool strip = true;
  std::vector<kvarn::Entry> directory;
  std::unordered_map<std::string, size_t> index;  // match key -> first entry of that name
  Slot slots[kSlots + 1];
  VioSeekState seek{};  // an announced seek, shared by every file of the driver
};

State& SharedState() {
  static State s;
  return s;
}

Slot* SlotOf(VioDriverFile* file) {
  if (!file || file->handle < 1 || file->handle > kSlots) return nullptr;
  Slot& slot = SharedState().slots[file->handle];
  return slot.inUse ? &slot : nullptr;
}

void CloseStream(Stream* stream) {
  if (!stream) return;
  ZSTD_freeDStream(stream->decoder);
  if (stream->fd >= 0) ::close(stream->fd);
  delete stream;
}

void ReleaseSlot(Slot& slot) {
  vio_free(slot.packed);
  vio_free(slot.block);
  CloseStream(slot.stream);
  slot = Slot{};
}

// Reads an entry's packed bytes and checks that they are one frame of the entry's size.
// -> the bytes, or null with vio_error set.
uint8_t* ReadPacked(const std::string& archive, const kvarn::Entry& entry) {
  std::string error;
  const int fd = kvarn::OpenRegular(archive, error);
  if (fd < 0) {
    vio_set_error("%s", error.c_str());
    return nullptr;
  }
  auto* packed = static_cast<uint8_t*>(vio_alloc(entry.packedSize));
  const bool read = packed && kvarn::ReadAt(fd, packed, entry.packedSize, entry.offset);
  ::close(fd);
  if (!read) {
    if (packed)
      vio_set_error("%s: cannot read entry '%s'", archive.c_str(), Printable(entry.name).c_str());
    else
      vio_set_error("%s: entry '%s': out of memory", archive.c_str(),
                    Printable(entry.name).c_str());
    vio_free(packed);
    return nullptr;
  }
  const VioPackedBlock block{int32_t(entry.packedSize), int32_t(entry.unpackedSize), 0, packed,
                             nullptr};
  if (!vio_check_packed(&block)) {
    vio_set_error("%s: entry '%s': %s", archive.c_str(), Printable(entry.name).c_str(),
                  vio_error());
    vio_free(packed);
    return nullptr;
  }
  return packed;
}

// Unpacks an entry's packed bytes into `destination` (room for the whole entry). -> false with
// vio_error set.
bool UnpackInto(const std::string& archive, const kvarn::Entry& entry, const uint8_t* packed,
                uint8_t* destination) {
  const VioPackedBlock block{int32_t(entry.packedSize), int32_t(entry.unpackedSize), 0, packed,
                             nullptr};
  if (vio_decompress_into(&block, destination)) return true;
  vio_set_error("%s: entry '%s': %s", archive.c_str(), Printable(entry.name).c_str(), vio_error());
  return false;
}

// Starts (or starts again) unpacking an entry as it is read. -> false with vio_error set.
bool StartStream(const std::string& archive, const kvarn::Entry& entry, Stream& stream) {
  if (stream.fd < 0) {
    std::string error;
    stream.fd = kvarn::OpenRegular(archive, error);
    if (stream.fd < 0) {
      vio_set_error("%s", error.c_str());
      return false;
    }
  }
  if (!stream.decoder) stream.decoder = ZSTD_createDStream();
  if (!stream.decoder) {
    vio_set_error("%s: entry '%s': out of memory", archive.c_str(), Printable(entry.name).c_str());
    return false;
  }
  ZSTD_DCtx_reset(stream.decoder, ZSTD_reset_session_only);
  stream.packedNext = entry.offset;
  stream.packedEnd = uint64_t(entry.offset) + entry.packedSize;
  stream.in.resize(kStreamWindow);
  stream.input = {stream.in.data(), 0, 0};
  stream.produced = 0;
  return true;
}

// Unpacks up to `count` bytes of the stream into dst (or drops them when dst is null).
// -> bytes unpacked, or -1 with vio_error set when the entry does not unpack.
int64_t UnpackStream(const std::string& archive, const kvarn::Entry& entry, Stream& stream,
                     uint8_t* dst, int64_t count) {
  std::vector<uint8_t> scratch;
  if (!dst) scratch.resize(size_t(std::min<int64_t>(count, kStreamWindow)));
  int64_t done = 0;
  auto failWith = [&](const char* why) {
    vio_set_error("%s: entry '%s': %s", archive.c_str(), Printable(entry.name).c_str(), why);
    return int64_t(-1);
  };
  while (done < count) {
    if (stream.input.pos == stream.input.size) {
      if (stream.packedNext >= stream.packedEnd) return failWith("the packed bytes end early");
      const size_t n =
          size_t(std::min<uint64_t>(kStreamWindow, stream.packedEnd - stream.packedNext));
      if (!kvarn::ReadAt(stream.fd, stream.in.data(), n, stream.packedNext))
        return failWith("cannot read");
      stream.packedNext += n;
      stream.input = {stream.in.data(), n, 0};
    }
    const int64_t want =
        dst ? count - done : std::min<int64_t>(count - done, int64_t(scratch.size()));
    ZSTD_outBuffer output{dst ? dst + done : scratch.data(), size_t(want), 0};
    const size_t result = ZSTD_decompressStream(stream.decoder, &output, &stream.input);
    if (ZSTD_isError(result)) return failWith(ZSTD_getErrorName(result));
    done += int64_t(output.pos);
    stream.produced += int64_t(output.pos);
    if (result == 0 && done < count) return failWith("the frame ends before its size");
  }
  return done;
}

// ---- the driver's functions --------------------------------------------------------------

int32_t kvarnInit(char** args) {
  State& s = SharedState();
  if (args) {
    s.strip = true;
    for (int i = 0; args[i]; ++i) {
      if (std::strncmp(args[i], "-d", 2) == 0) {
        if (args[i + 1]) s.archive = args[++i];
      } else if (std::strncmp(args[i], "-r", 2) == 0) {
        s.strip = false;
      }
    }
  }
  for (Slot& slot : s.slots) ReleaseSlot(slot);
  s.seek = VioSeekState{};
  s.index.clear();
  std::string error;
  if (!kvarn::ReadDirectory(s.archive, s.directory, error)) {
    s.directory.clear();
    vio_set_error("%s", error.c_str());
    return 0;
  }
  s.index.reserve(s.directory.size());
  for (size_t i = 0; i < s.directory.size(); ++i)
    s.index.emplace(kvarn::MatchKey(s.directory[i].name), i);  // keeps the first of a name
  return 1;
}

int32_t kvarnReady() { return 1; }

VioDriverFile* kvarnOpen(const char* path, const char* mode) {
  State& s = SharedState();
  if (!path) return nullptr;
  int number = 1;
  while (number <= kSlots && s.slots[number].inUse) ++number;
  if (number > kSlots) {
    vio_set_error("kvarn: all %d files are open", kSlots);
    return nullptr;
  }
  bool readable = mode == nullptr, binary = false;
  for (const char* m = mode; m && *m; ++m) {
    if (*m == 'r' || *m == 'R') readable = true, binary = false;
    if (*m == 'b' || *m == 'B') binary = true;
  }
  if (s.strip) {
    if (const char* cut = std::strpbrk(path, "/\\")) path = cut + 1;
  }
  fx::DebugPrint("pfs: reading %s\n", path);

  const auto found = s.index.find(kvarn::MatchKey(path));
  if (found == s.index.end()) return nullptr;
  const kvarn::Entry& entry = s.directory[found->second];
  if (!entry.fault.empty()) {
    vio_set_error("%s: entry '%s': %s", s.archive.c_str(), Printable(entry.name).c_str(),
                  entry.fault.c_str());
    return nullptr;
  }
  auto* file = static_cast<VioDriverFile*>(vio_alloc(sizeof(VioDriverFile)));
  if (!file) return nullptr;
  std::memset(file, 0, sizeof *file);
  uint8_t* packed = nullptr;
  Stream* stream = nullptr;
  if (entry.unpackedSize <= kvarn::kStreamAbove) {
    packed = ReadPacked(s.archive, entry);
    if (!packed) {
      vio_free(file);
      return nullptr;
    }
  } else {
    stream = new (std::nothrow) Stream;
    if (!stream || !StartStream(s.archive, entry, *stream)) {
      CloseStream(stream);
      vio_free(file);
      return nullptr;
    }
  }
  Slot& slot = s.slots[number];
  slot.inUse = true;
  slot.path = path;
  slot.readable = readable;
  slot.binary = binary;
  slot.packed = packed;
  slot.stream = stream;
  slot.entry = found->second;
  file->handle = number;
  file->zero = 0;
  file->bytes = nullptr;  // until a read unpacks the entry into the slot's block
  file->size = int32_t(entry.unpackedSize);
  return file;
}

int32_t kvarnClose(VioDriverFile* file) {
  Slot* slot = SlotOf(file);
  if (!slot) return 0;
  ReleaseSlot(*slot);
  file->bytes = nullptr;
  return 1;
}

int32_t kvarnRead(VioDriverFile* file, void* dst, int32_t count) {
  Slot* slot = SlotOf(file);
  if (!slot) return -1;
  if (file->position >= file->size) return 0;
  if (!slot->readable) return -2;
  State& s = SharedState();
  const kvarn::Entry& entry = s.directory[slot->entry];
  if (!slot->stream) {
    if (!slot->block) {
      // A read of the whole entry gets it unpacked straight into its buffer.
      if (file->position == 0 && count >= file->size) {
        if (!UnpackInto(s.archive, entry, slot->packed, static_cast<uint8_t*>(dst))) return -1;
        file->position = file->size;
        return file->size;
      }
      auto* block = static_cast<uint8_t*>(vio_alloc(entry.unpackedSize));
      if (!block) return -1;
      if (!UnpackInto(s.archive, entry, slot->packed, block)) {
        vio_free(block);
        return -1;
      }
      slot->block = block;
      file->bytes = block;
    }
    return vio_memory_read(file, dst, count);
  }
  Stream& stream = *slot->stream;
  count = std::min(count, file->size - file->position);
  if (count <= 0) return 0;
  // A seek back starts the frame again; a seek forward unpacks and drops the bytes between.
  if (file->position < stream.produced && !StartStream(s.archive, entry, stream)) return -1;
  if (file->position > stream.produced &&
      UnpackStream(s.archive, entry, stream, nullptr, file->position - stream.produced) < 0)
    return -1;
  const int64_t got = UnpackStream(s.archive, entry, stream, static_cast<uint8_t*>(dst), count);
  if (got < 0) return -1;
  file->position += int32_t(got);
  return int32_t(got);
}

int32_t kvarnWrite(VioDriverFile*, const void*, int32_t) { return -1; }

int32_t kvarnControl(VioDriverFile* file, int32_t codeOrValue, void*) {
  if (!SlotOf(file)) return -1;  // a pending seek stays pending
  return vio_driver_control(&SharedState().seek, file, codeOrValue);
}

const char* kvarnDescribe() { return "..."; }

// ---- the record --------------------------------------------------------------------------

const VioFileDriver kvarnRecord = {
    "kvarn",
    "Kvarn device driver / v 0.0.1 / Marbo of VINTRA",
    0,
    kvarnInit,
    kvarnReady,
    kvarnOpen,
    kvarnClose,
    kvarnRead,
    kvarnWrite,
    kvarnControl,
    kvarnDescribe,
};

}  // namespace

extern "C" const VioFileDriver* kvarn_driver(void) { return &kvarnRecord; }
