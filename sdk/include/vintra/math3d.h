// math3d.h - the vector, quaternion and 4 x 4 matrix helpers the effects share.
//
// Sections:
//   1. Types: Vec3, Quat, Matrix4
//   2. Vectors           (math3d_vector.cpp)
//   3. Quaternions       (math3d_quaternion.cpp)
//   4. Matrices          (math3d_matrix.cpp)
//
// All functions are free functions in namespace fx and keep no state. Each
// group is its own object file in the static library fx_framework_math, so a
// plug-in carries only the groups it calls.
//
// Arithmetic runs in double precision; every result is stored as a 32-bit
// float. Angles are radians. Outputs may alias inputs: every function reads
// all of its inputs before it writes.
#ifndef VINTRA_MATH3D_H
#define VINTRA_MATH3D_H

#include <cstdint>

#include "records.h"

namespace fx {

// ---------------------------------------------------------------------------
// 1. Types
// ---------------------------------------------------------------------------

// Three floats x, y, z: the layout of a "vector" property value, so property
// values are used directly.
using Vec3 = FxVector;

// Four floats x, y, z, w at positions 0 to 3.
struct Quat {
  float x, y, z, w;
};

// Sixteen floats handed to OpenGL as they are (glMultMatrixf, glGetFloatv):
// m[row + 4 * column], the translation in m[12], m[13], m[14]. The rotation
// builders fill m[4 * r + c] with element (r, c) of a rotation R acting on
// column vectors, which is R transposed to OpenGL.
struct Matrix4 {
  float m[16];
};

static_assert(sizeof(Quat) == 16 && sizeof(Matrix4) == 64);

// ---------------------------------------------------------------------------
// 2. Vectors
// ---------------------------------------------------------------------------

void VecAdd(Vec3& out, const Vec3& a, const Vec3& b);  // out = a + b
void VecSub(Vec3& out, const Vec3& a, const Vec3& b);  // out = a - b
void VecScale(Vec3& out, const Vec3& v, float s);      // out = s * v
float VecLength(const Vec3& v);                        // sqrt(x² + y² + z²)
// out = v times 1 / length. A vector of length 0 (or one whose length is not
// finite) gives (0, 0, 0) rather than NaNs: a zero direction stays zero.
void VecNormalize(Vec3& out, const Vec3& v);
void VecSet(Vec3& out, float x, float y, float z);
void VecCopy(Vec3& destination, const Vec3& source);
float VecDot(const Vec3& a, const Vec3& b);  // ax·bx + ay·by + az·bz
// 1 when all three components are exactly equal (as floats), else 0.
int32_t VecEqual(const Vec3& a, const Vec3& b);

// ---------------------------------------------------------------------------
// 3. Quaternions
// ---------------------------------------------------------------------------

float QuatLength(const Quat& q);              // sqrt(x² + y² + z² + w²)
float QuatDot(const Quat& a, const Quat& b);  // sum of the four products
// destination = source times 1 / length; a quaternion of length 0 (or of a
// length that is not finite) gives (0, 0, 0, 0) rather than NaNs.
void QuatNormalize(Quat& destination, const Quat& source);
// Normalises q in place, then writes its rotation into the 3 x 3 part of m
// (m[4r + c] as described above) and sets m[3], m[7], m[11], m[12], m[13],
// m[14] to 0 and m[15] to 1. The zero quaternion gives the identity.
void QuatToMatrix(Matrix4& m, Quat& q);
// Normalises q in place, then angle = 2·acos(w) and axis = (x, y, z) / sin(angle / 2);
// when that sine is below 0.0005 in magnitude the axis is (0, 0, 1).
void QuatToAngleAxis(float& angle, Vec3& axis, Quat& q);
// (x, y, z) = normalised axis · sin(angle / 2), w = cos(angle / 2). The exact
// zero axis gives (1, 0, 0, 0), that is x = 1 and w = 0, whatever the angle.
void QuatFromAngleAxis(Quat& out, float angle, const Vec3& axis);

// ---------------------------------------------------------------------------
// 4. Matrices
// ---------------------------------------------------------------------------

// Inverts `source` by Gauss-Jordan elimination with partial pivoting (each
// column's pivot is the entry of largest magnitude at or below the diagonal),
// in double precision, working down `source` itself to the identity (it is
// overwritten) and writing the inverse to `destination` (which may be the same
// matrix). A singular matrix yields infinities or NaNs.
void MatrixInvert(Matrix4& destination, Matrix4& source);
// The inverse of a rigid placement: a rotation in the 3 x 3 part and a
// translation t, bottom row (0, 0, 0, 1). Writes the transposed rotation and
// the translation -R^T t; exact where the general inverse rounds, and what a
// camera's view needs. Other matrices give a wrong result, not a failure.
// `destination` may be `source`.
void MatrixInvertRigid(Matrix4& destination, const Matrix4& source);
void MatrixIdentity(Matrix4& m);
// Writes the rotation of Euler angles x, y, z (radians) into the 3 x 3 part
// (m[0..2], m[4..6], m[8..10]); the other seven entries are left unchanged.
void MatrixFromEuler(Matrix4& m, float x, float y, float z);
// Adds v to the translation m[12], m[13], m[14].
void MatrixTranslate(Matrix4& m, const Vec3& v);
// out = the 3 x 3 part of m times p, plus the translation (OpenGL's order:
// out.x = m[0]·x + m[4]·y + m[8]·z + m[12], and so on).
void TransformPoint(Vec3& out, const Vec3& p, const Matrix4& m);

}  // namespace fx
#endif  // VINTRA_MATH3D_H
