#pragma once

// A library that calls C library math functions on purpose, so that the symbol scan can show
// it finds them; and exact functions it must let pass.
namespace LibmFixture
{
float Sine(float x);
double Angle(double y, double x);
float Power(float x, float y);
float Exponential(float x);
long double Logarithm(long double x);

float Root(float x);
float Floor(float x);
double Remainder(double x, double y);
}  // namespace LibmFixture
