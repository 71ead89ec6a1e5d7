#pragma once

// The trigonometric functions of the math library beyond SinF, CosF and ACosF, each on 32-bit
// floats through the deterministic library (numbrel), so that every machine computes the same
// bits.

namespace Math
{
// Tangent of an angle in radians.
float TanF(float x);
// Arc sine in [-pi/2, pi/2]. Callers clamp the argument to [-1, 1] first.
float AsinF(float x);
// Angle of the point (x, y) from the +x axis, in [-pi, pi]; (0, 0) gives 0.
float Atan2F(float y, float x);
}  // namespace Math
