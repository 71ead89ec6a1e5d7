#pragma once

// Rotations and quaternions. Angles in radians; with c and s the cosine and sine of the angle,
// Rx has the rows (1, 0, 0), (0, c, s), (0, -s, c); Ry (c, 0, -s), (0, 1, 0), (s, 0, c);
// Rz (c, s, 0), (-s, c, 0), (0, 0, 1).

#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace Math
{
// Rotation matrices
Matrix33f Matrix33RotationY(float angle);
// Ry with a zero translation.
Matrix43f Matrix43RotationY(float angle);
// m = m then Rx (Rz).
void Matrix33RotateX(Matrix33f& m, float angle);
void Matrix33RotateZ(Matrix33f& m, float angle);
// Every row, the translation too, times Rx (Ry, Rz): the transform turns about the world axis
// through the origin.
void Matrix43RotateX(Matrix43f& m, float angle);
void Matrix43RotateY(Matrix43f& m, float angle);
void Matrix43RotateZ(Matrix43f& m, float angle);
// The three axes times Ry; the translation unchanged.
void Matrix43RotateBasisY(Matrix43f& m, float angle);
// The rotation by the angle about a unit axis.
Matrix33f Matrix33FromAxisAngle(const Vector3f& axis, float angle);

// Quaternions to matrices
void Matrix33FromQuaternion(Matrix33f& out, const Quaternionf& q);
void Matrix33FromQuaternionTo(const Quaternionf& q, Matrix33f& out);
Matrix43f Matrix43FromQuaternion(const Quaternionf& q, const Vector3f& translation);
Matrix4f Matrix4FromQuaternionTranslation(const Quaternionf& q, const Vector3f& translation);
Matrix4f Matrix4FromQuaternion(const Quaternionf& q);

// Matrices to quaternions (of a rotation matrix)
Quaternionf QuaternionFromMatrix(const Matrix33f& m);
Quaternionf QuaternionFromMatrix4(const Matrix4f& m);

// Quaternion arithmetic
Quaternionf QuaternionScale(const Quaternionf& q, float s);
// In place: every component times 1 / SqrtF(x^2 + y^2 + z^2 + w^2). A zero quaternion gives NaNs
// (a debug build reports it).
Quaternionf& QuaternionNormalize(Quaternionf& q);
// Spherical interpolation from q0 (t = 0) to q1 (t = 1) the short way round; nearly equal
// quaternions are blended linearly and normalised.
void QuaternionSlerp(Quaternionf& out, const Quaternionf& q0, const Quaternionf& q1, float t);
}  // namespace Math
