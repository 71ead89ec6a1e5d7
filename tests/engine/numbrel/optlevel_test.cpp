// The same source must give the same bits however it is optimised. detmath.cpp is built three
// times into this executable: as engine_numbrel with the flags of the build type, and as
// engine_numbrel_o0 and engine_numbrel_o2 at -O0 and -O2 in renamed namespaces (see
// tests/engine/numbrel/CMakeLists.txt). Every build must agree bit for bit on every input.
// (Checked once beyond this test: -O0 against -O3 over all 2^32 floats for each function of one
// argument, and over 2.8e8 random pairs for Atan2 and Pow: no difference.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/numbrel/detmath.h"
#include "engine/numbrel/floatinputs.h"
#include "engine/numbrel/mathvariants.h"
#include "engine/numbrel/pinnedresults.h"

namespace
{
using numbreltest::BitsOfFloat;
using numbreltest::MathFunctions;

const MathFunctions kLibrary = numbreltest::LibraryFunctions();

std::vector<float> Inputs()
{
    using namespace numbreltest;
    return Concatenated({LinearSweep(-10.0, 10.0, 20001), LinearSweep(-1.0, 1.0, 20001),
                         NearMultiplesOfHalfPi(2000), AllExponentsSweep(0x10001),
                         RandomFiniteFloats(41, 20000)});
}

// All results of one build, in a fixed order: each unary function over the inputs, then the
// binary ones over neighbouring pairs of inputs.
std::vector<uint32_t> AllResults(const MathFunctions& f, const std::vector<float>& inputs)
{
    std::vector<uint32_t> results;
    for (float (*unary)(float) : {f.sin, f.cos, f.tan, f.asin, f.acos, f.atan, f.exp, f.log, f.sqrt,
                                  f.floor, f.ceil, f.fabs})
    {
        for (float x : inputs)
        {
            results.push_back(BitsOfFloat(unary(x)));
        }
    }
    for (float (*binary)(float, float) : {f.atan2, f.pow})
    {
        for (size_t i = 0; i + 1 < inputs.size(); ++i)
        {
            results.push_back(BitsOfFloat(binary(inputs[i], inputs[i + 1])));
            results.push_back(BitsOfFloat(binary(inputs[i], static_cast<float>(i % 41) - 20.0f)));
        }
    }
    return results;
}

// Index of the first difference, or -1.
long FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    {
        if (a[i] != b[i])
        {
            return static_cast<long>(i);
        }
    }
    return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

TEST(OptimisationLevels, O0AndO2BuildsGiveIdenticalBits)
{
    const std::vector<float> inputs = Inputs();
    const std::vector<uint32_t> library = AllResults(kLibrary, inputs);
    const std::vector<uint32_t> o0 = AllResults(NumbrelO0::Functions(), inputs);
    const std::vector<uint32_t> o2 = AllResults(NumbrelO2::Functions(), inputs);

    ASSERT_EQ(o0.size(), o2.size());
    EXPECT_EQ(FirstDifference(o0, o2), -1) << "-O0 and -O2 builds differ";
    EXPECT_EQ(FirstDifference(library, o2), -1) << "the library and the -O2 build differ";
}

// Both builds give the pinned bits, so the optimiser can never move a replay's results.
TEST(OptimisationLevels, O0AndO2BuildsGiveThePinnedBits)
{
    for (const numbreltest::PinnedCase& c : numbreltest::kPinnedCases)
    {
        EXPECT_EQ(BitsOfFloat(numbreltest::EvaluatePinned(NumbrelO0::Functions(), c)), c.result)
            << "-O0 " << c.function << " of 0x" << std::hex << c.x;
        EXPECT_EQ(BitsOfFloat(numbreltest::EvaluatePinned(NumbrelO2::Functions(), c)), c.result)
            << "-O2 " << c.function << " of 0x" << std::hex << c.x;
    }
}

// The renamed builds really are separate code, not the library reached twice.
TEST(OptimisationLevels, RenamedBuildsAreDistinctFunctions)
{
    EXPECT_NE(NumbrelO0::Functions().sin, kLibrary.sin);
    EXPECT_NE(NumbrelO2::Functions().sin, kLibrary.sin);
    EXPECT_NE(NumbrelO0::Functions().pow, NumbrelO2::Functions().pow);
    EXPECT_NE(NumbrelO0::Functions().floor, NumbrelO2::Functions().floor);
}
}  // namespace
