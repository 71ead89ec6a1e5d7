/*
 * Holds a table of input and output bit patterns for the fourteen maths functions, and the means
 * to run one row against any build of them. A test picks a MathFunctions set, either from
 * LibraryFunctions or from another build, and passes it with each row of kPinnedCases to
 * EvaluatePinned. That function looks the row's name up, turns the stored bits into floats and
 * calls the matching pointer. The caller then compares the returned float with the row's result
 * field. Nothing here keeps state, so rows can run in any order.
 */
#pragma once

// Pinned results of the deterministic functions: input bits -> output bits. Replays and lock-step
// matches depend on these: they must never change. A failure means the functions changed, not
// that the table is stale. Checked against the library and against its -O0 and -O2 builds.

#include <cstdint>
#include <string_view>

#include "engine/numbrel/detmath.h"
#include "engine/numbrel/floatinputs.h"
#include "engine/numbrel/mathvariants.h"

namespace numbreltest
{
// One row of the table. Floats are held as their 32-bit patterns, so no decimal literal has to be
// parsed and rounded before a function sees its input. Values such as -0 (0x80000000) and the
// smallest denormal (0x00000001) are also stated exactly.
struct PinnedCase
{
    // Must be spelled exactly like a name in EvaluatePinned's list, including case. A wrong name
    // still compiles and shows up only through the NaN returned for it.
    const char* function;
    // Bits of the first argument. For Atan2 this is the ordinate, as in the standard atan2: the
    // row 3, -2 gives 2.15879893, the angle of a point at -2 across and 3 up. Swapping the two
    // fields would give another angle.
    uint32_t x;
    // Rows of one-argument functions hold 0 here, and the value is then never read.
    uint32_t y;  // second argument of Atan2 and Pow
    // Has to be compared as bits, not with ==. A float comparison takes -0 and 0 as equal, so it
    // could not tell Ceil(-0.5), pinned as 0x80000000, from a plain zero. It would also fail the
    // Sqrt(-1) row even on a match, because NaN equals nothing.
    uint32_t result;
};

// Gives the library's own functions in the same shape as any other build, so one evaluation path
// serves them all.
inline MathFunctions LibraryFunctions()
{
    // The pointers are matched to members by position alone. Most share the signature
    // float(float), so two swapped entries would compile and only give wrong results; keep this
    // order in step with the members of MathFunctions.
    return {Numbrel::Sin,  Numbrel::Cos,   Numbrel::Tan,  Numbrel::Asin, Numbrel::Acos,
            Numbrel::Atan, Numbrel::Atan2, Numbrel::Exp,  Numbrel::Log,  Numbrel::Pow,
            Numbrel::Sqrt, Numbrel::Floor, Numbrel::Ceil, Numbrel::Fabs};
}

// The case's function of one build applied to its input; NaN for an unknown function name.
inline float EvaluatePinned(const MathFunctions& f, const PinnedCase& c)
{
    using Unary = float (*)(float);
    using Binary = float (*)(float, float);
    // Maps names to the pointers of the set passed in, so it is rebuilt on each call and cannot be
    // static. Every row fills one of the two pointer columns and leaves the other null; the call
    // below relies on that to choose the argument count.
    const struct
    {
        // A string_view makes the comparison with the row's char pointer go by content. Two plain
        // pointers would compare addresses, which can differ for equal literals.
        std::string_view name;
        Unary unary;
        Binary binary;
    } functions[] = {
        {"Sin", f.sin, nullptr},     {"Cos", f.cos, nullptr},   {"Tan", f.tan, nullptr},
        {"Asin", f.asin, nullptr},   {"Acos", f.acos, nullptr}, {"Atan", f.atan, nullptr},
        {"Atan2", nullptr, f.atan2}, {"Exp", f.exp, nullptr},   {"Log", f.log, nullptr},
        {"Pow", nullptr, f.pow},     {"Sqrt", f.sqrt, nullptr}, {"Floor", f.floor, nullptr},
        {"Ceil", f.ceil, nullptr},   {"Fabs", f.fabs, nullptr},
    };
    for (const auto& candidate : functions)
    {
        if (candidate.name == c.function)
        {
            // A null unary pointer means a two-argument function. The Pow row 2, 0.5 therefore
            // goes through binary with both fields, while a Sin row passes x alone.
            return candidate.unary != nullptr
                       ? candidate.unary(FloatFromBits(c.x))
                       : candidate.binary(FloatFromBits(c.x), FloatFromBits(c.y));
        }
    }
    // The payload differs from the 0x7FC00000 pinned for Sqrt(-1). In a comparison by bits, a
    // misspelled name therefore cannot pass even on a row that expects NaN.
    return FloatFromBits(0x7FC0DEADu);
}

// The bits decide; the decimals beside them are rounded for reading. Many inputs sit at edges. Sin
// of 0x40490FDB is not 0, because that float lies slightly above pi. Exp(-95) lands in the
// denormals, as 0x00000F64. Floor leaves 8388609 alone, since floats from 2^23 upwards have no
// fraction bits, but takes -8388607.5, just below that limit, to -8388608. Pow(-3, 5) is -243: a
// negative base with a whole exponent keeps its sign when the exponent is odd.
inline constexpr PinnedCase kPinnedCases[] = {
    {"Sin", 0x3F800000u, 0x00000000u, 0x3F576AA4u},    // 1 -> 0.841470957
    {"Sin", 0x40490FDBu, 0x00000000u, 0xB3BBBD2Eu},    // 3.14159274 -> -8.74227766e-08
    {"Sin", 0x3F000000u, 0x00000000u, 0x3EF57744u},    // 0.5 -> 0.47942555
    {"Sin", 0xC0200000u, 0x00000000u, 0xBF193578u},    // -2.5 -> -0.598472118
    {"Sin", 0x47C35000u, 0x00000000u, 0x3D126D55u},    // 100000 -> 0.0357487984
    {"Sin", 0x501502F9u, 0x00000000u, 0xBEF99A64u},    // 1e+10 -> -0.487506032
    {"Sin", 0x7F7FFFFFu, 0x00000000u, 0xBF0599B3u},    // 3.40282347e+38 -> -0.521876514
    {"Sin", 0x00000001u, 0x00000000u, 0x00000001u},    // 1.40129846e-45 -> 1.40129846e-45
    {"Sin", 0x46756FDAu, 0x00000000u, 0xB9C5D390u},    // 15707.9629 -> -0.000377323944
    {"Sin", 0x69FB7681u, 0x00000000u, 0xBF5CE55Bu},    // 3.79999999e+25 -> -0.862874687
    {"Cos", 0x3F800000u, 0x00000000u, 0x3F0A5140u},    // 1 -> 0.540302277
    {"Cos", 0x40490FDBu, 0x00000000u, 0xBF800000u},    // 3.14159274 -> -1
    {"Cos", 0x3F000000u, 0x00000000u, 0x3F60A940u},    // 0.5 -> 0.87758255
    {"Cos", 0xC0200000u, 0x00000000u, 0xBF4D17BFu},    // -2.5 -> -0.801143587
    {"Cos", 0x47C35000u, 0x00000000u, 0xBF7FD61Cu},    // 100000 -> -0.9993608
    {"Cos", 0x501502F9u, 0x00000000u, 0x3F5F84C5u},    // 1e+10 -> 0.873119652
    {"Cos", 0x7F7FFFFFu, 0x00000000u, 0x3F5A5F96u},    // 3.40282347e+38 -> 0.853021026
    {"Cos", 0x00000001u, 0x00000000u, 0x3F800000u},    // 1.40129846e-45 -> 1
    {"Cos", 0x46756FDAu, 0x00000000u, 0x3F7FFFFFu},    // 15707.9629 -> 0.99999994
    {"Cos", 0x69FB7681u, 0x00000000u, 0xBF016311u},    // 3.79999999e+25 -> -0.505417883
    {"Tan", 0x3F800000u, 0x00000000u, 0x3FC75923u},    // 1 -> 1.55740774
    {"Tan", 0x40490FDBu, 0x00000000u, 0x33BBBD2Eu},    // 3.14159274 -> 8.74227766e-08
    {"Tan", 0x3F000000u, 0x00000000u, 0x3F0BDA7Bu},    // 0.5 -> 0.546302497
    {"Tan", 0xC0200000u, 0x00000000u, 0x3F3F3CDAu},    // -2.5 -> 0.747022271
    {"Tan", 0x47C35000u, 0x00000000u, 0xBD12854Fu},    // 100000 -> -0.0357716642
    {"Tan", 0x501502F9u, 0x00000000u, 0xBF0EF000u},    // 1e+10 -> -0.558349609
    {"Tan", 0x7F7FFFFFu, 0x00000000u, 0xBF1C9ECAu},    // 3.40282347e+38 -> -0.611797929
    {"Tan", 0x00000001u, 0x00000000u, 0x00000001u},    // 1.40129846e-45 -> 1.40129846e-45
    {"Tan", 0x46756FDAu, 0x00000000u, 0xB9C5D391u},    // 15707.9629 -> -0.000377323973
    {"Tan", 0x69FB7681u, 0x00000000u, 0x3FDA872Cu},    // 3.79999999e+25 -> 1.70725012
    {"Asin", 0x3F000000u, 0x00000000u, 0x3F060A92u},   // 0.5 -> 0.52359879
    {"Asin", 0xBE99999Au, 0x00000000u, 0xBE9C00ADu},   // -0.300000012 -> -0.304692656
    {"Asin", 0x3F7FFFEFu, 0x00000000u, 0x3FC8E135u},   // 0.999998987 -> 1.56937277
    {"Asin", 0x1E3CE508u, 0x00000000u, 0x1E3CE508u},   // 9.99999968e-21 -> 9.99999968e-21
    {"Acos", 0x3F000000u, 0x00000000u, 0x3F860A92u},   // 0.5 -> 1.04719758
    {"Acos", 0xBE99999Au, 0x00000000u, 0x3FF01006u},   // -0.300000012 -> 1.875489
    {"Acos", 0x3F7FFFEFu, 0x00000000u, 0x3ABA9729u},   // 0.999998987 -> 0.00142357231
    {"Acos", 0xBF7FFFEFu, 0x00000000u, 0x4048F888u},   // -0.999998987 -> 3.14016914
    {"Acos", 0x1E3CE508u, 0x00000000u, 0x3FC90FDBu},   // 9.99999968e-21 -> 1.57079637
    {"Atan", 0x3F800000u, 0x00000000u, 0x3F490FDBu},   // 1 -> 0.785398185
    {"Atan", 0xBECCCCCDu, 0x00000000u, 0xBEC2D1BCu},   // -0.400000006 -> -0.380506396
    {"Atan", 0x40400000u, 0x00000000u, 0x3F9FE0BBu},   // 3 -> 1.24904573
    {"Atan", 0x501502F9u, 0x00000000u, 0x3FC90FDBu},   // 1e+10 -> 1.57079637
    {"Atan", 0x0DA24260u, 0x00000000u, 0x0DA24260u},   // 1e-30 -> 1e-30
    {"Atan2", 0x3F800000u, 0x3F800000u, 0x3F490FDBu},  // 1, 1 -> 0.785398185
    {"Atan2", 0xC0000000u, 0x40400000u, 0xBF168757u},  // -2, 3 -> -0.588002622
    {"Atan2", 0x40400000u, 0xC0000000u, 0x400A29C3u},  // 3, -2 -> 2.15879893
    {"Atan2", 0x9E3CE508u, 0xC0A00000u, 0xC0490FDBu},  // -9.99999968e-21, -5 -> -3.14159274
    {"Atan2", 0x40E00000u, 0x0DA24260u, 0x3FC90FDBu},  // 7, 1e-30 -> 1.57079637
    {"Exp", 0x3F800000u, 0x00000000u, 0x402DF854u},    // 1 -> 2.71828175
    {"Exp", 0xBF800000u, 0x00000000u, 0x3EBC5AB2u},    // -1 -> 0.36787945
    {"Exp", 0x41280000u, 0x00000000u, 0x470DDB81u},    // 10.5 -> 36315.5039
    {"Exp", 0xC2480000u, 0x00000000u, 0x1B692BEBu},    // -50 -> 1.92874989e-22
    {"Exp", 0x42B10000u, 0x00000000u, 0x7F4CDCC4u},    // 88.5 -> 2.72308792e+38
    {"Exp", 0xC2BE0000u, 0x00000000u, 0x00000F64u},    // -95 -> 5.52111595e-42
    {"Exp", 0x358637BDu, 0x00000000u, 0x3F800008u},    // 9.99999997e-07 -> 1.00000095
    {"Log", 0x40000000u, 0x00000000u, 0x3F317218u},    // 2 -> 0.693147182
    {"Log", 0x3F000000u, 0x00000000u, 0xBF317218u},    // 0.5 -> -0.693147182
    {"Log", 0x41200000u, 0x00000000u, 0x40135D8Eu},    // 10 -> 2.30258512
    {"Log", 0x000116C2u, 0x00000000u, 0xC2B834F2u},    // 9.9999461e-41 -> -92.1034088
    {"Log", 0x7F7FFFFFu, 0x00000000u, 0x42B17218u},    // 3.40282347e+38 -> 88.7228394
    {"Log", 0x3F800001u, 0x00000000u, 0x33FFFFFFu},    // 1.00000012 -> 1.19209282e-07
    {"Pow", 0x40000000u, 0x3F000000u, 0x3FB504F3u},    // 2, 0.5 -> 1.41421354
    {"Pow", 0x41200000u, 0xC0600000u, 0x39A5CB5Fu},    // 10, -3.5 -> 0.000316227757
    {"Pow", 0xC0400000u, 0x40A00000u, 0xC3730000u},    // -3, 5 -> -243
    {"Pow", 0x3F800347u, 0x461C4000u, 0x402DFD7Eu},    // 1.00010002, 10000 -> 2.71859694
    {"Pow", 0x3F333333u, 0x437A4CCDu, 0x001268AAu},    // 0.699999988, 250.300003 -> 1.69058532e-39
    {"Pow", 0x40A00000u, 0x3FA66666u, 0x4101A70Bu},    // 5, 1.29999995 -> 8.10328197
    {"Sqrt", 0x40000000u, 0x00000000u, 0x3FB504F3u},   // 2 -> 1.41421354
    {"Sqrt", 0x3F000000u, 0x00000000u, 0x3F3504F3u},   // 0.5 -> 0.707106769
    {"Sqrt", 0x00000001u, 0x00000000u, 0x1A3504F3u},   // 1.40129846e-45 -> 3.74339207e-23
    {"Sqrt", 0x7F7FFFFFu, 0x00000000u, 0x5F7FFFFFu},   // 3.40282347e+38 -> 1.8446743e+19
    {"Sqrt", 0x40490FDBu, 0x00000000u, 0x3FE2DFC5u},   // 3.14159274 -> 1.7724539
    {"Sqrt", 0x80000000u, 0x00000000u, 0x80000000u},   // -0 -> -0
    {"Sqrt", 0xBF800000u, 0x00000000u, 0x7FC00000u},   // -1 -> nan
    {"Floor", 0xBF000000u, 0x00000000u, 0xBF800000u},  // -0.5 -> -1
    {"Floor", 0x3FC00000u, 0x00000000u, 0x3F800000u},  // 1.5 -> 1
    {"Floor", 0xC0200000u, 0x00000000u, 0xC0400000u},  // -2.5 -> -3
    {"Floor", 0x4B000001u, 0x00000000u, 0x4B000001u},  // 8388609 -> 8388609
    {"Floor", 0xCAFFFFFFu, 0x00000000u, 0xCB000000u},  // -8388607.5 -> -8388608
    {"Floor", 0x80000001u, 0x00000000u, 0xBF800000u},  // -1.40129846e-45 -> -1
    {"Ceil", 0xBF000000u, 0x00000000u, 0x80000000u},   // -0.5 -> -0
    {"Ceil", 0x3FC00000u, 0x00000000u, 0x40000000u},   // 1.5 -> 2
    {"Ceil", 0xC0200000u, 0x00000000u, 0xC0000000u},   // -2.5 -> -2
    {"Ceil", 0x4AFFFFFFu, 0x00000000u, 0x4B000000u},   // 8388607.5 -> 8388608
    {"Ceil", 0x00000001u, 0x00000000u, 0x3F800000u},   // 1.40129846e-45 -> 1
    {"Fabs", 0xC0200000u, 0x00000000u, 0x40200000u},   // -2.5 -> 2.5
    {"Fabs", 0x80000000u, 0x00000000u, 0x00000000u},   // -0 -> 0
};
}  // namespace numbreltest
