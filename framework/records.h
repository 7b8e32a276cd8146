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
#ifndef FX_FRAMEWORK_RECORDS_H
#define FX_FRAMEWORK_RECORDS_H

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

struct FxGeomList;    // "geom", "trivertexarray": geometry list
struct VioPixmap;     // "viopixmap": pixmap record of the file library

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
  int32_t rows;       // node rows
  int32_t columns;    // nodes per row
  int32_t flags;      // FX_GRID_TEXCOORDS, | FX_GRID_COLOURS when colours hold data
  float* texcoords;   // rows * columns pairs (u, v)
  float* colours;     // rows * columns triples (r, g, b)
} FxFloatGrid;

typedef struct FxArray* FxArrayValue;
typedef struct FxGeomList* FxGeomValue;
typedef struct FxFloatGrid* FxFloatGridValue;
typedef struct VioPixmap* FxPixmapValue;

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(FxPropertyRecord) == 8);
static_assert(offsetof(FxContextRecord, value) == 8 && sizeof(FxContextRecord) == 16);
static_assert(sizeof(FxVector) == 12 && offsetof(FxVector, z) == 8);
static_assert(sizeof(FxRGBA) == 16 && offsetof(FxRGBA, a) == 12);
static_assert(sizeof(FxAngleAxis) == 16 && offsetof(FxAngleAxis, angle) == 0);
static_assert(sizeof(FxQuaternion) == 16);
static_assert(offsetof(FxResource, size) == 8 && offsetof(FxResource, bytes) == 16 &&
              sizeof(FxResource) == 24);
static_assert(offsetof(FxArray, elements) == 8 && sizeof(FxArray) == 16);
static_assert(offsetof(FxFloatGrid, columns) == 4 && offsetof(FxFloatGrid, flags) == 8 &&
              offsetof(FxFloatGrid, texcoords) == 16 && offsetof(FxFloatGrid, colours) == 24 &&
              sizeof(FxFloatGrid) == 32);

namespace fx {

// The value of a property record, viewed as type T.
template <typename T>
inline T& value(FxPropertyRecord* record) {
  return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(record) + FX_VALUE_OFFSET);
}

}  // namespace fx
#endif
#endif  // FX_FRAMEWORK_RECORDS_H
