// The packed-archive driver "kvarn": serves the demo's files out of one archive ("data.dat").
//
// Archive format (every number 32-bit little-endian):
//   packed entries    each one zstd frame (vio_decompress), anywhere before the directory
//   directory         one entry after another: file offset of the packed bytes, unpacked size,
//                     packed size, a reserved word, then the name and a 0 byte
//   trailer           the last 12 bytes: a reserved word, the number of entries, the file
//                     offset of the directory
// Names are matched whole, without regard to ASCII case, with "/" and "\" the same; the first
// entry of a name wins. Names are written with at most 255 bytes; longer ones are read all the
// same.
//
// Use: vio_register_driver(kvarn_driver()), vio_mount("kvarn", VIO_PRIORITY_ARCHIVE), then its
// init with the argument list: "-d FILE" names the archive (default "data.dat"), "-r" keeps
// paths whole (without it, an open drops everything up to and including the first "/" or "\").
#pragma once

#include "libs/violib/violib.h"

#ifdef __cplusplus
extern "C" {
#endif

// The driver record, named "kvarn". init -> 1, or 0 with vio_error() saying what is wrong with
// the archive (only a regular file is opened: a FIFO or a directory is "not a regular file").
// open -> null for a name that is not in the directory, or, with a message, for a damaged entry
// or one (of at most kStreamAbove bytes) whose packed bytes are not one frame of its size; an
// entry whose frame is damaged inside fails, with a message, at the read that unpacks it (the
// first read; for larger entries the read that reaches the fault). An entry is unpacked once:
// a first read that asks for the whole entry gets it unpacked straight into its buffer (as
// vio_load does). 511 files may be open at once.
const VioFileDriver* kvarn_driver(void);

#ifdef __cplusplus
}

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvarn {

struct Entry {
  uint32_t offset;
  uint32_t unpackedSize;
  uint32_t packedSize;
  uint32_t reserved;
  std::string name;
  // Why the entry cannot be read ("" when it can): its packed bytes run past the end of the
  // file, or a size is beyond 2 GiB. Such an entry is refused alone; the rest of the archive
  // reads.
  std::string fault;
};

// Entries that unpack to more than this are unpacked as they are read (held in memory a window
// at a time) rather than whole when opened, so that an entry's size, not its bytes, is what an
// open costs; vio_load_at_most can then refuse a file by size before anything is unpacked.
inline constexpr uint32_t kStreamAbove = 64u << 20;

inline constexpr size_t kTrailerSize = 12;
inline constexpr size_t kEntryHeaderSize = 16;
inline constexpr size_t kMaxWrittenName = 255;

// Reads the trailer and directory of a whole archive held in memory. -> true, or false with
// `error` saying what is wrong and where.
bool ParseArchive(const uint8_t* bytes, size_t size, std::vector<Entry>& entries,
                  std::string& error);

// Reads the trailer and directory of the archive file at path, without reading the entries.
// Only a regular file is opened (a FIFO would block): anything else is "not a regular file".
bool ReadDirectory(const std::string& path, std::vector<Entry>& entries, std::string& error);

// The form in which names are compared: lower-case ASCII, "\" as "/".
std::string MatchKey(std::string_view name);

}  // namespace kvarn
#endif
