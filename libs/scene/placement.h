// placement.h - where to put a scene file's bytes in memory so that loading moves nothing.
//
// The file format has no alignment: a mesh's vertices start wherever its name ends. A scene
// that points its arrays into the bytes it was read into needs each array to start on a
// multiple of its element size, and moves a misaligned one down in place, which costs a write
// to every page of it. Reading the file to an address a few bytes past an aligned one instead
// makes the large arrays start aligned where they are:
//
//   read the first bytes of the file (say 64 KiB) to an aligned block
//   Placement p = PlanPlacement(block, bytesRead, fileSize);
//   ... while p.needsMore, read more and plan again ...
//   move the bytes read up by p.shift, read the rest after them, load from block + p.shift
//
// Planning reads only chunk headers and the fields before and between arrays, through the
// same field lists as loading; it never reads an array's elements, so an array may reach past
// the bytes read so far.
#ifndef LIBS_SCENE_PLACEMENT_H
#define LIBS_SCENE_PLACEMENT_H

#include <cstddef>
#include <cstdint>

namespace scenefile {

struct Placement {
  // 0..3: the bytes to put before the file's first byte, after an address aligned for every
  // array type, under which the most array bytes found start aligned (the smallest such
  // shift; 0 when no array was found).
  size_t shift = 0;
  // The walk met the end of the bytes given while the arrays it found hold less than half
  // of the file: planning again with more of the file may choose better.
  bool needsMore = false;
  // Bytes of the arrays found whose elements are wider than a byte (vertices, indices,
  // samples; pixels start aligned anywhere), and of those the ones aligned under `shift`.
  size_t arrayBytes = 0;
  size_t alignedBytes = 0;
};

// Plans the placement of a scene file of `size` bytes from its first `available` bytes at
// `prefix` (available <= size). A damaged chunk ends the walk without a failure: loading says
// what is wrong with it. Needs no alignment of `prefix`.
Placement PlanPlacement(const uint8_t* prefix, size_t available, size_t size);

}  // namespace scenefile
#endif  // LIBS_SCENE_PLACEMENT_H
