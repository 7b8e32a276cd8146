// The length check of a shared object; see loadable_length.h.
#include "loadable_length.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace loadable {
namespace {

// Reads exactly `size` bytes at `offset`; false past the end or on an error.
bool ReadAt(int fd, uint64_t offset, void* out, size_t size) {
  auto* to = static_cast<char*>(out);
  while (size > 0) {
    const ssize_t n = pread(fd, to, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    to += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The end of [offset, offset + size), saturated so that a hostile header cannot wrap.
uint64_t EndOf(uint64_t offset, uint64_t size) {
  return size > UINT64_MAX - offset ? UINT64_MAX : offset + size;
}

uint64_t EndOf(uint64_t offset, uint64_t count, uint64_t entrySize) {
  if (entrySize != 0 && count > UINT64_MAX / entrySize) return UINT64_MAX;
  return EndOf(offset, count * entrySize);
}

// The furthest byte the headers of one ELF class declare. Entries that lie past the file's end
// are not read (their extent alone already makes the file too short).
template <typename Ehdr, typename Phdr, typename Shdr>
uint64_t DeclaredLength(int fd, uint64_t have) {
  Ehdr header;
  if (have < sizeof header || !ReadAt(fd, 0, &header, sizeof header)) return sizeof header;
  uint64_t need = sizeof header;
  if (header.e_phnum > 0) {
    need = std::max(need, EndOf(header.e_phoff, header.e_phnum, header.e_phentsize));
    if (header.e_phentsize >= sizeof(Phdr)) {
      for (uint64_t i = 0; i < header.e_phnum; ++i) {
        const uint64_t at = header.e_phoff + i * header.e_phentsize;
        Phdr segment;
        if (EndOf(at, sizeof segment) > have || !ReadAt(fd, at, &segment, sizeof segment)) break;
        need = std::max(need, EndOf(segment.p_offset, segment.p_filesz));
      }
    }
  }
  if (header.e_shnum > 0) {
    need = std::max(need, EndOf(header.e_shoff, header.e_shnum, header.e_shentsize));
    if (header.e_shentsize >= sizeof(Shdr)) {
      for (uint64_t i = 0; i < header.e_shnum; ++i) {
        const uint64_t at = header.e_shoff + i * header.e_shentsize;
        Shdr section;
        if (EndOf(at, sizeof section) > have || !ReadAt(fd, at, &section, sizeof section)) break;
        if (section.sh_type != SHT_NOBITS)  // .bss and the like take no room in the file
          need = std::max(need, EndOf(section.sh_offset, section.sh_size));
      }
    }
  }
  return need;
}

}  // namespace

LengthCheck CheckLength(const std::string& path) {
  LengthCheck result;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    result.error = std::strerror(errno);
    if (fd >= 0) close(fd);
    return result;
  }
  result.have = static_cast<uint64_t>(info.st_size);
  unsigned char ident[EI_NIDENT] = {};
  const size_t identRead = static_cast<size_t>(std::min<uint64_t>(result.have, EI_NIDENT));
  if (!ReadAt(fd, 0, ident, identRead) || identRead < SELFMAG ||
      std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
    close(fd);
    result.length = Length::kNotElf;
    return result;
  }
  // The headers are read in this machine's byte order; another order is the loader's to refuse.
  const unsigned char native =
      __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
  if (identRead < EI_NIDENT) {
    result.need = EI_NIDENT;
  } else if (ident[EI_DATA] != native) {
    close(fd);
    result.length = Length::kNotElf;
    return result;
  } else if (ident[EI_CLASS] == ELFCLASS64) {
    result.need = DeclaredLength<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(fd, result.have);
  } else if (ident[EI_CLASS] == ELFCLASS32) {
    result.need = DeclaredLength<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(fd, result.have);
  } else {
    close(fd);
    result.length = Length::kNotElf;
    return result;
  }
  close(fd);
  result.length = result.have < result.need ? Length::kTruncated : Length::kWhole;
  return result;
}

std::string TruncationReason(const std::string& path) {
  const LengthCheck check = CheckLength(path);
  switch (check.length) {
    case Length::kTruncated:
      return "truncated (" + std::to_string(check.have) + " of " + std::to_string(check.need) +
             " bytes)";
    case Length::kUnreadable: return check.error;
    case Length::kWhole:
    case Length::kNotElf: break;
  }
  return "";
}

}  // namespace loadable
