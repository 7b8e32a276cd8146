// values.h - property types and their text forms.
//
// A property type is declared as text in a definition document ("float",
// "vector", "enum(false,true)", "geom" ...). This file turns that text into a
// PropertyType, gives the size of the value that follows the 8-byte header of
// a record, and converts value texts (a "default" attribute, a document's
// `set`, a setPropertyText call) into value bytes. Pure computation: no files,
// no OpenGL; image and resource values are file names that the loader reads.
#ifndef SDK_DEFINITIONS_VALUES_H
#define SDK_DEFINITIONS_VALUES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fxe {

enum class ValueKind : uint8_t {
  kFloat,       // 32-bit float
  kInt,         // 32-bit signed integer
  kString,      // pointer to an engine-owned text
  kVector,      // 3 floats
  kRgba,        // 4 floats
  kAngleAxis,   // 4 floats: angle in degrees, axis x, y, z
  kQuaternion,  // 4 floats
  kEnum,        // 32-bit index into the declared names
  kImage,       // 32-bit OpenGL texture name; text form: a file name or "none"
  kResource,    // FxResource; text form: a file name
  kPointer,     // geom, float-grid, arrays, trivertexarray, viopixmap: null unless sourced
};

struct PropertyType {
  std::string text;  // as declared, the identity of the type for sources
  ValueKind kind = ValueKind::kFloat;
  std::vector<std::string> enumNames;  // kEnum only
};

// Reads a declared type text. Returns false with a reason in `error` for a
// text that names no known type, or an enum with an empty or duplicate name or
// a name of other characters than lower-case letters and digits.
bool ParsePropertyType(std::string_view text, PropertyType& out, std::string& error);

// Bytes of the value that follows the record header.
uint32_t ValueSize(ValueKind kind);

// The largest value that ParseValue writes (4 floats).
constexpr uint32_t kMaxPlainValue = 16;

// The value of a text form for the kinds whose value lives in the record
// itself: float, int, vector, rgba, angleaxis, quaternion, enum (by name) and
// the pointer kinds (only the empty text, meaning null). Leading and trailing
// blanks are ignored. Returns false with a reason in `error` ("'1 2' is not a
// vector (3 numbers)"). Not for string, image or resource values.
bool ParseValue(const PropertyType& type, std::string_view text, uint8_t out[kMaxPlainValue],
                std::string& error);

// One finite number, the whole text (blanks around it ignored). For document
// attributes such as start, end, tempo and the set-time command.
bool ParseNumber(std::string_view text, float& out);

// Describes a kind for messages: "a vector (3 numbers)".
std::string DescribeKind(const PropertyType& type);

}  // namespace fxe
#endif
