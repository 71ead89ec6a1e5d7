#pragma once

// Products, inverses and scales of matrices and the transforms of points. Row vectors: "A then
// B" is A * B.

#include "engine/math/matrix.h"
#include "engine/math/obb.h"
#include "engine/math/vector.h"

namespace Math
{
// Points and directions
// v * M for a 3x3 M (no translation).
Vector3f Vector3RotateBy(const Vector3f& v, const Matrix33f& m);
// p * M + translation.
Vector3f TransformPoint43(const Vector3f& p, const Matrix43f& m);
// p * the 3x3 part + row 3, for an affine 4x4 (no division by w).
Vector3f TransformPoint4(const Vector3f& p, const Matrix4f& m);

// 3x3
// self = self then other.
void Matrix33MultiplyInPlace(Matrix33f& self, const Matrix33f& other);
// In place: the cofactors divided by the determinant. A singular matrix gives infinities or
// NaNs (a debug build reports it).
void Matrix33Invert(Matrix33f& m);
// The determinant (the triple product of the three rows).
float Matrix33Determinant(const Matrix33f& m);
// The transpose of the 3x3 part of a transform, or of a box's three axes.
Matrix33f Matrix33Transpose(const Matrix43f& m);
Matrix33f Matrix33Transpose(const OBBf& box);
// Keeps the Y axis's direction and normalises it; Z = normalise(X x Y); X = normalise(Y x Z).
void Matrix33Orthonormalize(Matrix33f& m);

// 4x3
// other then self: the axes of other times self's 3x3; other's translation times self's 3x3
// plus self's translation.
Matrix43f Matrix43Multiply(const Matrix43f& self, const Matrix43f& other);
// out = b then a (b * a), the form the skinning palette is written in: an inverse bind matrix
// b times an animated bone matrix a. out may be a or b.
void Matrix43fMultiply(const Matrix43f& a, const Matrix43f& b, Matrix43f& out);
// The axes of m times r; the translation unchanged.
Matrix43f Matrix43RotateBy(const Matrix43f& m, const Matrix33f& r);
// normalise(Y x Z) of the second and third axes.
Vector3f AxisFromCross(const Matrix43f& m);
// Every row, the translation too, times (sx, sy, sz) component-wise.
void Matrix43Scale(Matrix43f& m, float sx, float sy, float sz);

// 4x4
// self = self then other.
void Matrix4MultiplyInPlace(Matrix4f& self, const Matrix4f& other);
// first then then: the 3x3 parts multiplied, the translation first.t * then's 3x3 + then.t;
// fourth column 0, 0, 0, 1.
Matrix4f Matrix4MultiplyMatrix43(const Matrix4f& first, const Matrix43f& then);
// m = m then the scale diag(sx, sy, sz).
void Matrix4ScaleAxes(Matrix4f& m, float sx, float sy, float sz);

// Conversions between the affine forms
Matrix43f Matrix43FromMatrix4(const Matrix4f& m);
Matrix4f Matrix4FromMatrix43(const Matrix43f& m);
}  // namespace Math
