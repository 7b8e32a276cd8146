// The packed-archive driver "kvarn". The archive format is described in archive_driver.h.
//
// Sections: directory reading - driver state - the driver's functions - the record.
//
// init reads the directory once and builds an index from each name's match key to its first
// entry, so an open finds its entry in constant time however large the directory. Each open
// reads the entry's packed bytes from the archive and unpacks them into a block that the
// file's slot owns until close.
#include "archive/archive_driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace kvarn {

// ---- directory reading -------------------------------------------------------------------

namespace {

// Builds the value from single bytes, lowest first, so it depends neither on the host's byte order
// nor on alignment: bytes 01 02 00 00 give 513. Each byte is widened to uint32_t before its shift;
// as a plain int, a high top byte would be shifted into the sign bit.
uint32_t word32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Makes a name from the archive fit for a one-line error message: at most 80 of its bytes, with
// control characters shown as question marks.
std::string printable(std::string_view name) {
  std::string out = name.size() > 80 ? std::string(name.substr(0, 80)) + "..." : std::string(name);
  // The unsigned cast keeps bytes from 128 up, as in UTF-8 names; where char is signed they would
  // be negative and pass for control characters.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32) c = '?';
  return out;
}

// Where the trailer says the directory is. -> false with error when it does not fit the file.
bool parseTrailer(const uint8_t* trailer, uint64_t fileSize, uint32_t& count,
                  uint32_t& directoryOffset, std::string& error) {
  count = word32(trailer + 4);
  directoryOffset = word32(trailer + 8);
  // Needs a fileSize of at least kTrailerSize, or this unsigned subtraction wraps; both callers
  // test that first.
  const uint64_t directoryEnd = fileSize - kTrailerSize;
  if (directoryOffset > directoryEnd) {
    error = "directory offset " + std::to_string(directoryOffset) + " lies beyond the end of the " +
            std::to_string(fileSize) + "-byte file";
    return false;
  }
  // The smallest entry is its four words and the name's 0 byte.
  if (count > (directoryEnd - directoryOffset) / (kEntryHeaderSize + 1)) {
    // An entry takes at least 17 bytes, so a 100-byte directory holds at most 5 and a count of 6
    // ends here. The bound also keeps the reserve in parseEntries in proportion to the file.
    error = std::to_string(count) + " entries do not fit in the " +
            std::to_string(directoryEnd - directoryOffset) + "-byte directory at offset " +
            std::to_string(directoryOffset);
    return false;
  }
  return true;
}

// Parses `count` entries from the directory bytes. The entries' packed bytes must lie in the
// file before the trailer.
bool parseEntries(const uint8_t* dir, size_t dirSize, uint32_t count, uint64_t fileSize,
                  std::vector<Entry>& entries, std::string& error) {
  entries.clear();
  entries.reserve(count);
  size_t p = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const std::string where = "directory entry " + std::to_string(i);
    // p never passes dirSize, so the subtraction cannot wrap. The extra byte leaves memchr at
    // least one byte to search after the header.
    if (dirSize - p < kEntryHeaderSize + 1) {
      error = where + ": the directory ends inside it";
      return false;
    }
    Entry e;
    e.offset = word32(dir + p);
    e.unpackedSize = word32(dir + p + 4);
    e.packedSize = word32(dir + p + 8);
    e.reserved = word32(dir + p + 12);
    p += kEntryHeaderSize;
    const auto* zero = static_cast<const uint8_t*>(std::memchr(dir + p, 0, dirSize - p));
    if (!zero) {
      error = where + ": name without its ending 0 byte";
      return false;
    }
    e.name.assign(reinterpret_cast<const char*>(dir + p), zero - (dir + p));
    // Steps over the name and its 0 byte: a 5-byte name moves p by 6, to the next entry's header.
    p = static_cast<size_t>(zero - dir) + 1;
    const std::string named = where + " '" + printable(e.name) + "'";
    // The slots, the driver's file record and VioPackedBlock carry sizes as int32_t, so this limit
    // is what lets the later casts keep their values.
    if (e.unpackedSize > INT32_MAX || e.packedSize > INT32_MAX) {
      error = named + ": size beyond 2 GiB";
      return false;
    }
    // The sum is made in 64 bits; in 32 bits a large offset plus a size could wrap to a small
    // number and pass.
    if (uint64_t(e.offset) + e.packedSize > fileSize - kTrailerSize) {
      error = named + ": packed bytes " + std::to_string(e.offset) + " + " +
              std::to_string(e.packedSize) + " lie beyond the end of the " +
              std::to_string(fileSize) + "-byte file";
      return false;
    }
    entries.push_back(std::move(e));
  }
  return true;
}

}  // namespace

bool parseArchive(const uint8_t* bytes, size_t size, std::vector<Entry>& entries,
                  std::string& error) {
  entries.clear();
  if (!bytes || size < kTrailerSize) {
    error = "shorter than its 12-byte trailer";
    return false;
  }
  uint32_t count, directoryOffset;
  if (!parseTrailer(bytes + size - kTrailerSize, size, count, directoryOffset, error)) return false;
  // parseTrailer has shown that the offset is not beyond the trailer's start, so the length cannot
  // wrap. Bytes left after the last counted entry are ignored.
  return parseEntries(bytes + directoryOffset, size - kTrailerSize - directoryOffset, count, size,
                      entries, error);
}

namespace {

// Reads exactly n bytes at offset. -> false on a short read.
bool readAt(int fd, void* dst, size_t n, uint64_t offset) {
  // pread may deliver less than asked, so the loop goes on from where it stopped. An interrupted
  // call is repeated, while end of file or another error fails. With n at 0 nothing is read and
  // the result is true.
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

// After the open, each step runs only while ok still holds, so every outcome passes the one close.
// The entries are parsed after it, since they need only the bytes in memory.
bool readDirectory(const std::string& path, std::vector<Entry>& entries, std::string& error) {
  entries.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!ok) error = path + ": not a regular file";
  const uint64_t fileSize = ok ? uint64_t(info.st_size) : 0;
  if (ok && fileSize < kTrailerSize) {
    error = path + ": shorter than its 12-byte trailer";
    ok = false;
  }
  uint32_t count = 0, directoryOffset = 0;
  uint8_t trailer[kTrailerSize];
  if (ok && !readAt(fd, trailer, kTrailerSize, fileSize - kTrailerSize)) {
    error = path + ": cannot read the trailer";
    ok = false;
  }
  if (ok && !parseTrailer(trailer, fileSize, count, directoryOffset, error)) {
    error = path + ": " + error;
    ok = false;
  }
  std::vector<uint8_t> directory;
  if (ok) {
    directory.resize(fileSize - kTrailerSize - directoryOffset);
    if (!readAt(fd, directory.data(), directory.size(), directoryOffset)) {
      error = path + ": cannot read the directory";
      ok = false;
    }
  }
  ::close(fd);
  if (ok && !parseEntries(directory.data(), directory.size(), count, fileSize, entries, error)) {
    error = path + ": " + error;
    ok = false;
  }
  return ok;
}

// Gives the form in which names are compared: "Gfx\Logo.PNG" becomes "gfx/logo.png". Only ASCII
// letters are folded. kvarnInit builds the index with it and kvarnOpen looks names up with it, so
// both must keep using the same function.
std::string matchKey(std::string_view name) {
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

constexpr int kSlots = 511;  // numbered 1 to 511

struct Slot {
  bool inUse = false;
  std::string path;
  int32_t size = 0;
  bool readable = false;
  bool binary = false;
  int32_t position = 0;
  uint8_t* block = nullptr;  // the unpacked entry, from vio_alloc
  size_t entry = 0;
};

struct State {
  std::string archive = "data.dat";
  bool strip = true;
  std::vector<kvarn::Entry> directory;
  std::unordered_map<std::string, size_t> index;  // match key -> first entry of that name
  // Element 0 is never handed out, so a zeroed file record, whose handle is 0, matches no slot.
  Slot slots[kSlots + 1];
  int pendingSeek = 0;  // announced seek code, shared by every file of the driver
};

State& state() {
  static State s;
  return s;
}

// Turns a file record into its slot, or null when the record is null, its number is out of range
// or the slot is free. Close, read and control all go through this check.
Slot* slotOf(VioDriverFile* file) {
  if (!file || file->handle < 1 || file->handle > kSlots) return nullptr;
  Slot& slot = state().slots[file->handle];
  return slot.inUse ? &slot : nullptr;
}

// Frees the block before the reset, which clears the only pointer the slot has to it and marks the
// slot free.
void releaseSlot(Slot& slot) {
  vio_free(slot.block);
  slot = Slot{};
}

// Reads and unpacks one entry. -> the block, or null with vio_error set.
uint8_t* unpackEntry(const std::string& archive, const kvarn::Entry& entry) {
  // The archive is opened anew for each entry, while offsets and sizes come from the last init. A
  // changed archive therefore needs another init before its entries are read.
  const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    vio_set_error("%s: %s", archive.c_str(), std::strerror(errno));
    return nullptr;
  }
  void* packed = vio_alloc(entry.packedSize);
  const bool read = packed && kvarn::readAt(fd, packed, entry.packedSize, entry.offset);
  ::close(fd);
  if (!read) {
    if (packed) vio_set_error("%s: cannot read entry '%s'", archive.c_str(), entry.name.c_str());
    vio_free(packed);
    return nullptr;
  }
  VioPackedBlock block{int32_t(entry.packedSize), int32_t(entry.unpackedSize), 0, packed, nullptr};
  const int unpacked = vio_decompress(&block);
  // The packed bytes are finished with whether or not unpacking worked, so they are freed before
  // the result is tested.
  vio_free(packed);
  if (!unpacked) {
    vio_set_error("%s: entry '%s': %s", archive.c_str(), entry.name.c_str(), vio_error());
    return nullptr;
  }
  return static_cast<uint8_t*>(block.output);
}

// ---- the driver's functions --------------------------------------------------------------

int32_t kvarnInit(char** args) {
  // Null args keep the archive path and the strip setting of the previous init. Otherwise strip
  // returns to true unless "-r" is given, while the path changes only with "-d" and a value after
  // it.
  State& s = state();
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
  // A new init ends all open files: their blocks are freed here, so pointers taken from a record's
  // bytes must not be used afterwards.
  for (Slot& slot : s.slots) releaseSlot(slot);
  s.pendingSeek = 0;
  s.index.clear();
  std::string error;
  if (!kvarn::readDirectory(s.archive, s.directory, error)) {
    // A failed parse can leave the entries that preceded the bad one; they are dropped to match
    // the empty index.
    s.directory.clear();
    vio_set_error("%s", error.c_str());
    return 0;
  }
  s.index.reserve(s.directory.size());
  for (size_t i = 0; i < s.directory.size(); ++i)
    s.index.emplace(kvarn::matchKey(s.directory[i].name), i);  // keeps the first of a name
  return 1;
}

int32_t kvarnReady() { return 1; }

VioDriverFile* kvarnOpen(const char* path, const char* mode) {
  State& s = state();
  if (!path) return nullptr;
  int number = 1;
  while (number <= kSlots && s.slots[number].inUse) ++number;
  if (number > kSlots) {
    vio_set_error("kvarn: all %d files are open", kSlots);
    return nullptr;
  }
  auto* file = static_cast<VioDriverFile*>(vio_alloc(sizeof(VioDriverFile)));
  if (!file) return nullptr;
  std::memset(file, 0, sizeof *file);

  // No mode at all means readable. A mode without an r, such as "w", still opens the entry, but
  // kvarnRead then answers -2 while bytes remain.
  bool readable = mode == nullptr, binary = false;
  for (const char* m = mode; m && *m; ++m) {
    if (*m == 'r' || *m == 'R') readable = true, binary = false;
    if (*m == 'b' || *m == 'B') binary = true;
  }
  if (s.strip) {
    // Cuts after the first slash only: "demo/gfx/a.png" is looked up as "gfx/a.png". With "-r" the
    // path is used whole.
    if (const char* cut = std::strpbrk(path, "/\\")) path = cut + 1;
  }
  std::printf("pfs: reading %s\n", path);

  const auto found = s.index.find(kvarn::matchKey(path));
  uint8_t* block = nullptr;
  if (found != s.index.end()) block = unpackEntry(s.archive, s.directory[found->second]);
  // An unknown name and a failed unpacking both end here. The slot is claimed only further down,
  // so the record is all there is to give back.
  if (!block) {
    vio_free(file);
    return nullptr;
  }
  Slot& slot = s.slots[number];
  slot.inUse = true;
  slot.path = path;
  slot.size = int32_t(s.directory[found->second].unpackedSize);
  slot.readable = readable;
  slot.binary = binary;
  slot.position = 0;
  slot.block = block;
  slot.entry = found->second;
  file->handle = number;
  file->zero = 0;
  // The record only borrows the block; the slot owns it, and kvarnClose clears this pointer once
  // the block is freed.
  file->bytes = block;
  file->size = slot.size;
  return file;
}

int32_t kvarnClose(VioDriverFile* file) {
  Slot* slot = slotOf(file);
  if (!slot) return 0;
  releaseSlot(*slot);
  file->bytes = nullptr;
  return 1;
}

int32_t kvarnRead(VioDriverFile* file, void* dst, int32_t count) {
  Slot* slot = slotOf(file);
  if (!slot) return -1;
  // The end is tested before the mode, so at the end even a file not opened for reading gives 0.
  if (slot->position >= slot->size) return 0;
  if (!slot->readable) return -2;
  // At position 90 of 100, a request for 64 gives 10. A negative count stays negative and gives 0
  // below.
  count = std::min(count, slot->size - slot->position);
  if (count <= 0) return 0;
  vio_copy(dst, slot->block + slot->position, size_t(count));
  slot->position += count;
  file->position = slot->position;
  return count;
}

int32_t kvarnWrite(VioDriverFile*, const void*, int32_t) { return -1; }

// Seeking takes two calls: the first announces the kind of seek, the second passes the distance in
// the same parameter. While a seek is pending the number is taken as a distance even if it equals
// a code, so no control call for another open file may come between.
int32_t kvarnControl(VioDriverFile* file, int32_t codeOrValue, void*) {
  State& s = state();
  Slot* slot = slotOf(file);
  if (!slot) return -1;  // a pending seek stays pending
  if (s.pendingSeek) {
    // In 64 bits the addition cannot overflow before the clamp. In a 100-byte file at position 40,
    // a current-relative -50 gives -10 and lands on 0; an end-relative -10 lands on 90.
    int64_t target = codeOrValue;
    if (s.pendingSeek == VIO_CONTROL_SEEK_CUR) target += slot->position;
    if (s.pendingSeek == VIO_CONTROL_SEEK_END) target += slot->size;
    slot->position = int32_t(std::clamp<int64_t>(target, 0, slot->size));
    file->position = slot->position;
    s.pendingSeek = 0;
    return 0;
  }
  switch (codeOrValue) {
    case VIO_CONTROL_AT_END: return slot->position >= slot->size ? 1 : 0;
    case VIO_CONTROL_TELL: return slot->position;
    // Works like VIO_CONTROL_SEEK_SET, with the next number as the absolute position, but answers
    // 1 instead of 0.
    case VIO_CONTROL_SEEK_TO: s.pendingSeek = codeOrValue; return 1;
    case VIO_CONTROL_SIZE: return slot->size;
    case VIO_CONTROL_SEEK_SET:
    case VIO_CONTROL_SEEK_CUR:
    case VIO_CONTROL_SEEK_END: s.pendingSeek = codeOrValue; return 0;
    default: return 0;
  }
}

const char* kvarnDescribe() { return "..."; }

// ---- the record --------------------------------------------------------------------------

const VioFileDriver kvarnRecord = {
    "kvarn",     "Kvarn device driver / v 0.0.1 / Marbo of VINTRA",
    0,           kvarnInit,
    kvarnReady,  kvarnOpen,
    kvarnClose,  kvarnRead,
    kvarnWrite,  kvarnControl,
    kvarnDescribe,
};

}  // namespace

// The record is a constant that lasts as long as the program, so callers may keep the pointer and
// must not free it.
extern "C" const VioFileDriver* kvarn_driver(void) { return &kvarnRecord; }
