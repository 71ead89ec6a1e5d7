/*
 * Wraps one <cmath> call per function, where the argument type picks the overload: float reaches
 * sinf, powf and expf, double atan2, and long double logl.
 */
#include "libm_fixture.h"

#include <cmath>

namespace LibmFixture
{
float Sine(float x)
{
    return std::sin(x);
}

double Angle(double y, double x)
{
    return std::atan2(y, x);
}

float Power(float x, float y)
{
    return std::pow(x, y);
}

float Exponential(float x)
{
    return std::exp(x);
}

long double Logarithm(long double x)
{
    return std::log(x);
}

float Root(float x)
{
    return std::sqrt(x);
}

float Floor(float x)
{
    return std::floor(x);
}

double Remainder(double x, double y)
{
    return std::fmod(x, y);
}
}  // namespace LibmFixture
