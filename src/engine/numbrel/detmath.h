#pragma once

// Deterministic single-precision elementary functions. The simulation calls these in place of
// the C library's, whose results differ between CPUs and library versions.
//
// Same bits everywhere: each function is plain IEEE double arithmetic in a fixed order (SSE2,
// no contraction into FMA, no long double, no x87, no library call except the correctly rounded
// square root), with integer arithmetic for the argument reduction of large angles. The result
// on every x86-64 machine and at every optimisation level is the same.
//
// Accuracy: the double approximation has a relative error far below a float ulp and is rounded
// once to float, so every result is within 1 ulp of the true value and almost always the
// correctly rounded one. Angle reduction is exact for every finite float, however large.
//
// Assumes the floating-point state the program keeps: round to nearest, denormals neither
// flushed to zero nor read as zero.
//
// Sqrt, Floor, Ceil and Fabs are exact in IEEE arithmetic; they are here so that the simulation
// reaches every elementary function through one library, and so that their bits are pinned like
// the others' (Sqrt uses the correctly rounded instruction, the others integer arithmetic).
//
// Edge inputs follow the C99 rules (Annex F): signed zeros are kept where the function is odd
// (Sin(-0) is -0), infinities give the usual limits, results that overflow give infinity and
// results that underflow give a (signed) zero or denormal. A NaN input comes back as the same
// NaN with its quiet bit set; an invalid operation (Sin of infinity, Log of a negative number,
// Asin outside [-1, 1], Pow of a negative number to a non-integer power) gives the positive
// quiet NaN 0x7FC00000.

namespace Numbrel
{
// Square root; Sqrt(-0) is -0, a negative number gives NaN.
float Sqrt(float x);

// Rounding to an integral value towards -inf (Floor) and +inf (Ceil); zeros, infinities and
// integral values come back unchanged, Floor(-0.5) is -1 and Ceil(-0.5) is -0.
float Floor(float x);
float Ceil(float x);

// Absolute value: the sign bit cleared (also of a NaN).
float Fabs(float x);

// Trigonometric functions of an angle in radians.
float Sin(float x);
float Cos(float x);
float Tan(float x);

// Inverse trigonometric functions. Asin gives [-pi/2, pi/2], Acos [0, pi], Atan [-pi/2, pi/2].
float Asin(float x);
float Acos(float x);
float Atan(float x);

// Angle of the point (x, y) from the +x axis, in [-pi, pi]; the signs of zeros choose the
// quadrant as in C (Atan2(+0, -0) is pi, Atan2(-0, +0) is -0, Atan2(0, 0) is 0, not NaN).
float Atan2(float y, float x);

// e to the power x; overflows to +inf above about 88.72, underflows to +0 below about -103.97.
float Exp(float x);

// Natural logarithm: Log(+-0) is -inf, Log of a negative number is NaN, Log(1) is +0.
float Log(float x);

// x to the power y, with the C special cases: Pow(x, +-0) is 1 and Pow(1, y) is 1 even for NaN,
// Pow(-1, +-inf) is 1, a negative x needs an integer y (an odd y keeps the sign), Pow(+-0, y)
// with y < 0 is infinity.
float Pow(float x, float y);
}  // namespace Numbrel
