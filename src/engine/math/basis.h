#pragma once

// Basis builders: each fills the three axes of a 3x3 or 4x3 matrix from a direction, or aims a
// transform from one point at another. Where "snapped", every component strictly between
// -1e-15 and 1e-15 of a normalised axis is set to 0 (not of the axis made by the last cross
// product).

#include "engine/math/matrix.h"
#include "engine/math/vector.h"

namespace Math
{
// Y = n normalised ((0, 1, 0) for a zero n); X and Z from the world X axis when Y is nearly
// vertical (|Y.y| > 0.9), else from the world Y axis. Snapped. The translation is not written.
void BasisFromUpAxis(const Vector3f& n, Matrix33f& out);
void BasisFromUpAxis(const Vector3f& n, Matrix43f& out);
// Z = n normalised ((0, 0, 1) for a zero n); X and Y from the world Y axis when |Z.z| > 0.9,
// else from the world Z axis. Snapped. The translation is not written.
void BasisFromForwardAxis(const Vector3f& n, Matrix33f& out);
void BasisFromForwardAxis(const Vector3f& n, Matrix43f& out);

// Z = normalise(a - b), X = normalise(up x Z), Y = Z x X.
Matrix33f Matrix33LookAt(const Vector3f& a, const Vector3f& b, const Vector3f& up);
// The same with Z and X snapped; the translation is not written.
void Matrix43LookAtSnapped(Matrix43f& out, const Vector3f& a, const Vector3f& b,
                           const Vector3f& up);
// Aims from the position at the target: Z = normalise(target - position), or (1, 0, 0) when
// their squared distance is at most 1e-6. The up vector is normalised; one parallel to Z is
// replaced by (0, 1, 0) when Z is the world Z axis (either way), else by (0, 0, 1).
// X = normalise(up x Z), Y = Z x X; the translation is the position.
void Matrix43LookAt(const Vector3f& target, Matrix43f& out, const Vector3f& position,
                    const Vector3f& up);
// Matrix43LookAt as a 4x4 with the fourth column 0, 0, 0, 1; used to aim cameras.
Matrix4f Matrix4LookAt(const Vector3f& target, const Vector3f& position, const Vector3f& up);
}  // namespace Math
