// records.h - the engine-owned records that effects read and write in place.
//
// Sections:
//   1. PropertyRecord and ContextRecord
//   2. Value layouts, one struct per property type
//   3. Published records that several effects share (arrays, geometry lists,
//      grids, pixmaps)
//
// Every record starts with an 8-byte header that belongs to the engine; the
// value follows at offset 8. Effects keep pointers to records and read and
// write the value in place; they never allocate or free a record.
#ifndef VINTRA_RECORDS_H
#define VINTRA_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------
// 1. PropertyRecord and ContextRecord
// ---------------------------------------------------------------------------

// Bytes 0..7 are the engine's; the value in the layout of its type follows.
typedef struct FxPropertyRecord {
  uint8_t engineHeader[8];
} FxPropertyRecord;

// The engine's header followed by one pointer that a context effect may
// publish for the effects nested in it (the 3D scene context publishes its
// scene); null otherwise.
typedef struct FxContextRecord {
  uint8_t engineHeader[8];
  void* value;
} FxContextRecord;

// Where the value of a property record starts.
#define FX_VALUE_OFFSET 8

// ---------------------------------------------------------------------------
// 2. Value layouts (what follows the header, by property type)
// ---------------------------------------------------------------------------

typedef float FxFloatValue;         // "float"
typedef int32_t FxIntValue;         // "int"
typedef int32_t FxEnumValue;        // "enum(...)": 0-based position of the name
typedef const char* FxStringValue;  // "string": NUL-terminated text owned by the engine
typedef uint32_t FxImageValue;      // "image": OpenGL texture name, 0 for none

typedef struct FxVector {  // "vector"
  float x, y, z;
} FxVector;

typedef struct FxRGBA {  // "rgba", components 0 to 1
  float r, g, b, a;
} FxRGBA;

typedef struct FxAngleAxis {  // "angleaxis": angle in degrees, then the axis
  float angle, x, y, z;
} FxAngleAxis;

typedef struct FxQuaternion {  // "quaternion": components in the producer's order
  float q[4];
} FxQuaternion;

typedef struct FxResource {  // "resource": a whole file in memory, owned by the engine
  const char* name;
  int32_t size;
  const uint8_t* bytes;
} FxResource;

// ---------------------------------------------------------------------------
// 3. Published records
// ---------------------------------------------------------------------------

// "float-array", "vector-array", "rgba-array": the value is a pointer to this
// header (null when nothing is connected). Elements are 1, 3 or 4 floats.
// The producer allocates the header and keeps its address; the count may
// change from frame to frame.
typedef struct FxArray {
  int32_t count;
  float* elements;
} FxArray;

// ---- Geometry list ("geom", "trivertexarray") -----------------------------
//
// A flat list of primitives, passed from effect to effect by pointer: the
// value of a geom property is an FxGeomList* (null while nothing has been
// produced). There is no index array and no sharing: vertices are stored
// primitive after primitive, three per triangle or four per quad, so the
// vertex count is FxGeomVertexCount(list).
//
// Ownership: the effect that allocates a list owns the record and its arrays
// and frees them when it is destroyed; the pointer stays valid for the
// effect's life (producers rewrite the contents in place every render, never
// the address). Consumers read it. Distorters change `positions` in place
// and publish the same pointer as their output: a chain producer ->
// distorter -> ... -> drawer allocates nothing per frame, and because the
// producer rewrites its positions every render, each frame's distortion
// starts from fresh geometry. A consumer must not keep pointers into the
// arrays across renders, and must not write to any array but `positions`.
//
// Arrays are tightly packed floats. `positions` is never null when count is
// above 0. `normals`, `texcoords` and `colours` may be null; a non-null array
// holds an entry for every vertex. A producer sets a flag bit exactly when it
// fills the matching array; drawers send texture coordinates only with
// FX_GEOM_TEXCOORDS and colours only with FX_GEOM_COLOURS. Distorters treat
// every list as triangles (count x 3 vertices), whatever FX_GEOM_QUADS says.
enum {
  FX_GEOM_TEXCOORDS = 1,  // texcoords holds (u, v) per vertex
  FX_GEOM_NORMALS = 4,    // normals holds (x, y, z) per vertex
  FX_GEOM_COLOURS = 8,    // colours holds (r, g, b) per vertex
  FX_GEOM_QUADS = 16      // four vertices per primitive; otherwise three
};

typedef struct FxGeomList {
  int32_t flags;     // FX_GEOM_* bits
  int32_t count;     // number of primitives (triangles, or quads with FX_GEOM_QUADS)
  float* positions;  // x, y, z per vertex
  float* normals;    // x, y, z per vertex, or null
  float* texcoords;  // u, v per vertex, or null
  float* colours;    // r, g, b per vertex, or null
} FxGeomList;

// Vertices in the list: count x 3, or count x 4 for quads; 0 for a null list
// or a count below 1.
static inline int64_t FxGeomVertexCount(const FxGeomList* list) {
  if (!list || list->count < 1) return 0;
  return (int64_t)list->count * ((list->flags & FX_GEOM_QUADS) ? 4 : 3);
}

struct FxFloatGrid;  // "float-grid"
struct VioPixmap;    // "viopixmap": pixmap record of the file library

// ---------------------------------------------------------------------------
// 3.1 Grids ("float-grid")
// ---------------------------------------------------------------------------

// A mesh of rows x columns nodes, each with (u, v) texture coordinates and an
// (r, g, b) colour, row-major: node (i, j) of row i and column j is number
// i * columns + j in both arrays.
//
// Ownership: the effect that publishes a grid (a grid generator, gridblend)
// allocates the record and both arrays and frees them when it is destroyed;
// consumers only read. The record's address never changes while its
// producer lives, but a producer may resize it (when its size inputs are
// re-bound): both arrays are then replaced and rows and columns change, so a
// consumer must not keep the array pointers or the size from one frame to
// the next, only the record's address.
//
// Rows and columns are never negative. A grid with no nodes (rows or columns
// 0) may have null arrays. Otherwise both arrays hold rows * columns entries;
// the colour array is allocated for every grid but holds data only when
// FX_GRID_COLOURS is set in flags.
#define FX_GRID_TEXCOORDS 1  // always set by the producers
#define FX_GRID_COLOURS 2    // the colour array holds data

// The most nodes a producer allocates; a larger size is refused with a
// message and leaves the grid empty (0 x 0, null arrays).
#define FX_GRID_MAX_NODES (1 << 24)

typedef struct FxFloatGrid {
  int32_t rows;      // node rows
  int32_t columns;   // nodes per row
  int32_t flags;     // FX_GRID_TEXCOORDS, | FX_GRID_COLOURS when colours hold data
  float* texcoords;  // rows * columns pairs (u, v)
  float* colours;    // rows * columns triples (r, g, b)
} FxFloatGrid;

typedef struct FxArray* FxArrayValue;
typedef struct FxGeomList* FxGeomValue;
typedef struct FxFloatGrid* FxFloatGridValue;
typedef struct VioPixmap* FxPixmapValue;

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(FxPropertyRecord) == 8);
static_assert(sizeof(FxVector) == 12 && offsetof(FxVector, z) == 8);
static_assert(sizeof(FxRGBA) == 16 && offsetof(FxRGBA, a) == 12);
static_assert(sizeof(FxAngleAxis) == 16 && offsetof(FxAngleAxis, angle) == 0);
static_assert(sizeof(FxQuaternion) == 16);
// The records with pointers are pinned for 64-bit hosts, which load plug-ins from files; the web
// build (32-bit pointers) links its plug-ins in, so their layout is its compiler's own.
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(offsetof(FxContextRecord, value) == 8 && sizeof(FxContextRecord) == 16);
static_assert(offsetof(FxResource, size) == 8 && offsetof(FxResource, bytes) == 16 &&
              sizeof(FxResource) == 24);
static_assert(offsetof(FxArray, elements) == 8 && sizeof(FxArray) == 16);
static_assert(offsetof(FxFloatGrid, columns) == 4 && offsetof(FxFloatGrid, flags) == 8 &&
              offsetof(FxFloatGrid, texcoords) == 16 && offsetof(FxFloatGrid, colours) == 24 &&
              sizeof(FxFloatGrid) == 32);
static_assert(offsetof(FxGeomList, count) == 4 && offsetof(FxGeomList, positions) == 8 &&
              offsetof(FxGeomList, normals) == 16 && offsetof(FxGeomList, texcoords) == 24 &&
              offsetof(FxGeomList, colours) == 32 && sizeof(FxGeomList) == 40);
#endif

namespace fx {

// The value of a property record, viewed as type T.
template <typename T>
inline T& Value(FxPropertyRecord* record) {
  return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(record) + FX_VALUE_OFFSET);
}

}  // namespace fx
#endif
#endif  // VINTRA_RECORDS_H
