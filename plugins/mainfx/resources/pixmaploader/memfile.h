// memfile.h - the "memfile" file driver: every file it opens is the memory
// block set last, whatever the name, so that the file library's image
// readers (which read by name through the drivers) can decode a resource
// already in memory.
//
// The driver is mounted at priority 1000, above which a driver serves only
// while it is selected: it never answers an ordinary open. A loader sets the
// block, selects "memfile", reads, ends the selection and clears the block.
// One block for the whole process, on the rendering thread only.
#ifndef PLUGINS_MAINFX_RESOURCES_PIXMAPLOADER_MEMFILE_H
#define PLUGINS_MAINFX_RESOURCES_PIXMAPLOADER_MEMFILE_H

#include <cstdint>

#include "libs/violib/violib.h"

namespace mainfx::memfile {

// The driver record: name "memfile", banner "Memfile VIO driver / v 0.1 /
// Marbo". open: a new file over the current block at position 0 (null when
// no block is set or memory runs out). read: -1 for a file without bytes,
// else up to count bytes from the position (0 at the end). control: the
// codes 4097 to 4103 with the driver-wide pending seek (positions limited to
// 0 .. size), and without a pending seek 256 (byte pointer = extra) and 257
// (size = *(int32_t*)extra, negative sizes as 0). write: -1. close: 1.
const VioFileDriver* Driver();

// Registers and mounts the driver at priority 1000 unless the library
// already knows "memfile". -> true when "memfile" can be selected.
bool EnsureMounted();

// The block that files opened from now on read; the caller keeps it alive
// until ClearBlock. A negative size counts as 0.
void SetBlock(const uint8_t* bytes, int32_t size);
void ClearBlock();

}  // namespace mainfx::memfile
#endif  // PLUGINS_MAINFX_RESOURCES_PIXMAPLOADER_MEMFILE_H
