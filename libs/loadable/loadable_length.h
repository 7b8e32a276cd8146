// loadable_length.h - is a shared object as long as its headers say?
//
// The dynamic loader maps a library's segments straight from the file; a file cut short maps
// fine and faults (SIGBUS) when a page past its end is first touched. The check reads the ELF
// header, the program headers and the section headers and compares the file's length with the
// furthest byte any of them declares.
#ifndef LIBS_LOADABLE_LOADABLE_LENGTH_H
#define LIBS_LOADABLE_LOADABLE_LENGTH_H

#include <cstdint>
#include <string>

namespace loadable {

// What the check found.
enum class Length {
  kWhole,       // as long as every header, program segment and section it declares
  kTruncated,   // shorter than the length it declares (`have` of `need` bytes)
  kNotElf,      // no ELF magic, or a class or byte order this check does not read: left to the
                // loader, which says why it refuses the file
  kUnreadable,  // the file cannot be opened or read (`error` holds the system's reason)
};

struct LengthCheck {
  Length length = Length::kUnreadable;
  uint64_t have = 0;  // the file's length in bytes
  uint64_t need = 0;  // the length its headers declare (kWhole, kTruncated)
  std::string error;  // kUnreadable: the system's reason
};

// Reads the headers of the file at `path`. Never throws; touches nothing but the file's
// headers (read with pread, never mapped). Safe from any thread.
LengthCheck CheckLength(const std::string& path);

// For a loader: "" when the file may be handed to the loader (whole, or not ELF, so the loader
// gives its own reason), else the reason it must not be, as "truncated (N of M bytes)".
std::string TruncationReason(const std::string& path);

}  // namespace loadable
#endif
