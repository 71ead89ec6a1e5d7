#pragma once

// The math functions of one build of detmath.cpp, reached through pointers so that builds made
// with different compiler flags can be compared in one process.

namespace numbreltest
{
struct MathFunctions
{
    float (*sin)(float);
    float (*cos)(float);
    float (*tan)(float);
    float (*asin)(float);
    float (*acos)(float);
    float (*atan)(float);
    float (*atan2)(float, float);
    float (*exp)(float);
    float (*log)(float);
    float (*pow)(float, float);
    float (*sqrt)(float);
    float (*floor)(float);
    float (*ceil)(float);
    float (*fabs)(float);
};
}  // namespace numbreltest

// detmath.cpp built again at -O0 and at -O2, with its namespace renamed (-DNumbrel=NumbrelO0,
// -DNumbrel=NumbrelO2) so that both can sit beside the library in one executable.
namespace NumbrelO0
{
const numbreltest::MathFunctions& Functions();
}
namespace NumbrelO2
{
const numbreltest::MathFunctions& Functions();
}
