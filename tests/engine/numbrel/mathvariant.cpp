// Built into each renamed copy of detmath.cpp: "Numbrel" below stands for NumbrelO0 or NumbrelO2.

#include "engine/numbrel/detmath.h"
#include "engine/numbrel/mathvariants.h"

namespace Numbrel
{
const numbreltest::MathFunctions& Functions()
{
    static const numbreltest::MathFunctions functions = {Sin, Cos, Tan, Asin, Acos,  Atan, Atan2,
                                                         Exp, Log, Pow, Sqrt, Floor, Ceil, Fabs};
    return functions;
}
}  // namespace Numbrel
