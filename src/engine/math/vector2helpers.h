#pragma once

// Headings on the ground: normalising, angles between unit vectors and turning towards a
// target. Angles in radians; counter-clockwise is from +x towards +y of the 2D vector.

#include "engine/math/vector.h"

namespace Math
{
// destination = source divided by its length; (0, 1) when the squared length is below 1e-6.
// Returns the destination.
Vector2f& Vector2NormalizeSafe(const Vector2f& source, Vector2f& destination);
Vector2f& Vector2NormalizeSafeTo(Vector2f& destination, const Vector2f& source);

// Of two unit vectors: acos of their dot product clamped to [-1, 1], in [0, pi].
float Vector2Angle(const Vector2f& a, const Vector2f& b);
// The angle from a to b counter-clockwise, in [0, 2 pi).
float Vector2AngleCCW(const Vector2f& from, const Vector2f& to);
// The angle from a to b clockwise, in (0, 2 pi]: equal vectors give 2 pi.
float Vector2AngleCW(const Vector2f& from, const Vector2f& to);

// When the angle between target and current exceeds maxAngle: output = current turned by
// maxAngle towards the target, false. Otherwise output = target, true.
bool Vector2RotateTowards(const Vector2f& target, Vector2f& output, const Vector2f& current,
                          float maxAngle);
}  // namespace Math
