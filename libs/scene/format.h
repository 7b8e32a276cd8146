// format.h - the scene file: a tree of tagged binary chunks.
//
// Byte format (everything little-endian, no alignment, no padding, no file header):
//
//   A file is a sequence of top-level chunks from byte 0 to the end of the data.
//   Every chunk starts with a 20-byte header:
//     int32 reserved A   (not interpreted)
//     int32 type         four-character code, compared as the little-endian value
//     int32 reserved B   (not interpreted)
//     int32 data size    payload bytes that follow the header
//     int32 total size   bytes from this chunk's first byte to its next sibling:
//                        20 + data size + the total sizes of all its children
//   The payload follows the header. A chunk has children exactly when its total size
//   is larger than 20 + data size; they start right after the payload and follow each
//   other directly, each a complete chunk.
//
//   Payloads of cameras, helpers, lights, meshes, materials, targets and textures begin
//   with the common object header: int32 id, int32 reference, int32 target id
//   (-1: none), int32 name length, then that many name bytes (no terminator).
//   Transforms, controllers and maps have no common header. The payload of each type
//   is listed at its class in objects.h.
//
// This header holds the constants of the format; chunk_walker.h walks the tree,
// payload_reader.h reads one payload, loader.h turns a file into a Scene and
// writer.h writes one.
#ifndef LIBS_SCENE_FORMAT_H
#define LIBS_SCENE_FORMAT_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

static_assert(std::endian::native == std::endian::little,
              "the scene file reader copies little-endian fields as they are");

namespace scenefile {

// Chunk type codes: the four bytes in file order read as one little-endian int32.
enum ChunkType : uint32_t {
  kCameraChunk = 0x43414D52,      // "RMAC"
  kControllerChunk = 0x4354524C,  // "LRTC"
  kHelperChunk = 0x484C5052,      // "RPLH"
  kTransformChunk = 0x49505253,   // "SRPI"
  kLightChunk = 0x4C474854,       // "THGL"
  kMeshChunk = 0x4D455348,        // "HSEM"
  kMapChunk = 0x4D4D4150,         // "PAMM"
  kMaterialChunk = 0x4D54524C,    // "LRTM"
  kTargetChunk = 0x5447544D,      // "MTGT"
  kTextureChunk = 0x54585452,     // "RTXT"
};

inline constexpr size_t kChunkHeaderSize = 20;

// Ids index tables of this many slots; valid ids are 0 .. kTableSize - 1.
inline constexpr int32_t kTableSize = 1000;

// Vertex format bits and the floats each adds to a mesh vertex (bits 10..31 add none).
// Drawing takes the position from floats 0..2, the normal from 3..5 and the texture
// coordinate from 6..7 of every vertex, so the usual format is
// kVertexPosition | kVertexNormal | kVertexTexCoord (stride 8).
enum VertexFormatBit : int32_t {
  kVertexPosition = 1 << 1,
  kVertexNormal = 1 << 3,
  kVertexTexCoord = 1 << 6,
};
inline constexpr int32_t kVertexBitFloats[10] = {2, 3, 4, 3, 3, 4, 2, 3, 2, 3};

// Floats per vertex for a vertex format.
inline int32_t VertexStride(int32_t format) {
  int32_t stride = 0;
  for (int bit = 0; bit < 10; ++bit)
    if (format & (1 << bit)) stride += kVertexBitFloats[bit];
  return stride;
}

// Mesh group primitive that draws (a triangle list); other values draw nothing.
inline constexpr int32_t kTriangleList = 4;
// Map kinds with a meaning of their own; other kinds bind as base textures.
inline constexpr int32_t kMapBase = 1;
inline constexpr int32_t kMapReflection = 5;
// Controller kind that carries sampled position and rotation.
inline constexpr int32_t kSampledPositionRotation = 4;
// Texture flag: the image follows.
inline constexpr int32_t kTextureHasImage = 1;

// The four type bytes in file order up to the first zero byte ("HSEM"), for the unknown-chunk
// message; bytes outside printable ASCII (and \ and ') are written as \xNN, so a damaged file
// cannot put control characters into a message.
std::string TypeBytes(uint32_t type);
// All four bytes, escaped the same way, for messages about damaged files.
std::string TypeText(uint32_t type);

}  // namespace scenefile
#endif  // LIBS_SCENE_FORMAT_H
