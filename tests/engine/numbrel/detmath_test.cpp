/*
 * Checks Numbrel's float math from several sides: closeness to the C library over large input
 * sets, agreement on edge inputs, fixed bits for special results and NaNs, and stored bits that
 * must not move. The accuracy tests send the same inputs through our function and a
 * double-precision reference, turn the two results into a distance in ulps, and keep only the
 * worst one with its input for the failure message. Ulp distance cannot tell +0 from -0, so the
 * edge tests compare zeros and infinities by bit pattern instead. Inputs come from sweeps and
 * fixed seeds, so each run sees the same values, and the tests share no changing state.
 */
#include "engine/numbrel/detmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/numbrel/floatinputs.h"
#include "engine/numbrel/pinnedresults.h"

namespace
{
using numbreltest::AllExponentsSweep;
using numbreltest::BitsOfFloat;
using numbreltest::Concatenated;
using numbreltest::ConsecutiveFloats;
using numbreltest::FloatFromBits;
using numbreltest::LinearSweep;
using numbreltest::NearMultiplesOfHalfPi;
using numbreltest::RandomFiniteFloats;
using numbreltest::RandomUniformFloats;

using UnaryFunction = float (*)(float);
using BinaryFunction = float (*)(float, float);

// The C library in double precision, rounded to float: all but correctly rounded.
float ReferenceSin(float x)
{
    // Widening a float to double is exact, so the only errors are the tiny one of the double
    // function and the single rounding in the outer cast.
    return static_cast<float>(std::sin(static_cast<double>(x)));
}
float ReferenceCos(float x)
{
    return static_cast<float>(std::cos(static_cast<double>(x)));
}
float ReferenceTan(float x)
{
    return static_cast<float>(std::tan(static_cast<double>(x)));
}
float ReferenceAsin(float x)
{
    return static_cast<float>(std::asin(static_cast<double>(x)));
}
float ReferenceAcos(float x)
{
    return static_cast<float>(std::acos(static_cast<double>(x)));
}
float ReferenceAtan(float x)
{
    return static_cast<float>(std::atan(static_cast<double>(x)));
}
float ReferenceExp(float x)
{
    // Results outside the float range settle in the cast: exp(89) is about 4.5e38 in double, above
    // the largest float (about 3.4e38), and becomes infinity.
    return static_cast<float>(std::exp(static_cast<double>(x)));
}
float ReferenceLog(float x)
{
    return static_cast<float>(std::log(static_cast<double>(x)));
}
float ReferenceAtan2(float y, float x)
{
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
float ReferencePow(float x, float y)
{
    return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}

// Floats in an order where neighbours differ by 1 (+0 and -0 both map to 0).
int64_t OrderedKey(float x)
{
    const uint32_t bits = BitsOfFloat(x);
    // Without its sign bit, a float's pattern counts upwards with its magnitude. Widening to 64
    // bits leaves room to negate it and to subtract two keys of opposite sign. The smallest
    // denormals 0x00000001 and 0x80000001 get keys 1 and -1, so they are 2 apart with the shared
    // zero between them.
    const int64_t magnitude = bits & 0x7FFFFFFFu;
    return (bits & 0x80000000u) != 0 ? -magnitude : magnitude;
}

// Distance in ulps; 0 when both are NaN, the maximum when only one is.
uint64_t UlpDistance(float a, float b)
{
    // NaNs must be caught before the keys are taken, because their patterns would pass for
    // ordinary values: 0x7F800001 would lie 1 ulp from infinity. Returning the maximum makes a NaN
    // on one side only exceed whatever bound the caller uses.
    if (std::isnan(a) || std::isnan(b))
    {
        return std::isnan(a) && std::isnan(b) ? 0 : std::numeric_limits<uint64_t>::max();
    }
    const int64_t d = OrderedKey(a) - OrderedKey(b);
    return static_cast<uint64_t>(d < 0 ? -d : d);
}

std::string Describe(float x)
{
    char text[64];
    // Nine significant digits are enough to tell any two floats apart, and the hex pattern adds
    // what decimals hide, such as a NaN's payload. 1.0f gives "1 (0x3F800000)".
    std::snprintf(text, sizeof text, "%.9g (0x%08X)", static_cast<double>(x), BitsOfFloat(x));
    return text;
}

// ---- Accuracy against the C library -------------------------------------------------------

struct UnaryAccuracyCase
{
    // Also becomes the test's name suffix, so it must be unique and hold only characters that
    // GoogleTest accepts there.
    const char* name;
    UnaryFunction ours;
    UnaryFunction reference;
    // A function rather than a vector, so the large input sets are built when a test runs and not
    // while the tests are being registered.
    std::vector<float> (*inputs)();
    uint64_t maxUlp;
};

std::vector<float> TrigInputs()
{
    // The wide uniform range and the multiples of pi/2 stress argument reduction. The stride
    // 0x4001 takes about 512 values from each exponent, and being odd it keeps changing the low
    // mantissa bits instead of repeating round patterns.
    return Concatenated({LinearSweep(-8.0, 8.0, 200001), RandomUniformFloats(1, -1e5, 1e5, 100000),
                         NearMultiplesOfHalfPi(30000), AllExponentsSweep(0x4001),
                         RandomFiniteFloats(2, 100000)});
}

std::vector<float> InverseSineInputs()
{
    // The run from 0.999f reaches 1 after about 16,800 steps and goes on past it. The run from
    // -0.999f does the same towards -1, since counting the pattern up grows the magnitude. Beyond
    // 1 both sides must give NaN, which counts as distance 0.
    return Concatenated({LinearSweep(-1.0, 1.0, 400001), ConsecutiveFloats(0.999f, 20000),
                         ConsecutiveFloats(-0.999f, 20000), ConsecutiveFloats(1e-30f, 20000),
                         RandomUniformFloats(3, -1.0, 1.0, 100000), AllExponentsSweep(0x4001)});
}

std::vector<float> AtanInputs()
{
    // The plain sweep covers the curved part of the function; the other two sets reach tiny
    // arguments, where atan(x) is nearly x, and huge ones, where it flattens out at pi/2.
    return Concatenated({LinearSweep(-20.0, 20.0, 200001), AllExponentsSweep(0x4001),
                         RandomFiniteFloats(4, 100000)});
}

std::vector<float> ExpInputs()
{
    // The first three runs cross the places where the result changes kind. Floats near 88.7 are
    // 2^-17 apart, so 20000 of them span about 0.15 and pass the overflow point near 88.723. The
    // runs from -87.3f and -103.9f likewise pass the start of denormal results near -87.337 and
    // the rounding to zero near -103.972.
    return Concatenated({LinearSweep(-104.0, 89.0, 400001), ConsecutiveFloats(88.7f, 20000),
                         ConsecutiveFloats(-87.3f, 20000), ConsecutiveFloats(-103.9f, 20000),
                         ConsecutiveFloats(1e-9f, 20000), AllExponentsSweep(0x4001),
                         RandomFiniteFloats(5, 100000)});
}

std::vector<float> LogInputs()
{
    // The run from 0.999f passes through 1, where the logarithm goes through zero and a small
    // absolute error is many ulps. The exponent sweep and the random floats also supply negative
    // arguments, for which both sides must return NaN.
    return Concatenated({LinearSweep(0.01, 100.0, 200001), ConsecutiveFloats(0.999f, 40000),
                         ConsecutiveFloats(1.0f, 20000), AllExponentsSweep(0x1001),
                         RandomFiniteFloats(6, 100000)});
}

// GoogleTest finds this by argument-dependent lookup; without it, a parameter would be printed as
// raw bytes.
void PrintTo(const UnaryAccuracyCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnaryAccuracy : public testing::TestWithParam<UnaryAccuracyCase>
{
};

// The bound is the documented guarantee, 1 ulp. Measured on these inputs: 0 for every function
// (each result equals the rounded double reference). Measured over all 2^32 floats (-O2 build,
// not run here): 0 for all but Cos, which is 1 ulp off at two inputs whose true value lies within
// 2^-50 of a halfway point (e.g. -2.76959942e20).
TEST_P(UnaryAccuracy, StaysWithinBoundOfCLibrary)
{
    const UnaryAccuracyCase& c = GetParam();
    uint64_t worst = 0;
    float worstInput = 0.0f;
    for (float x : c.inputs())
    {
        const uint64_t ulps = UlpDistance(c.ours(x), c.reference(x));
        // The strict comparison keeps the first input that reaches the worst distance.
        if (ulps > worst)
        {
            worst = ulps;
            worstInput = x;
        }
    }
    // One check after the loop gives a single message instead of one for each bad input. The
    // message is printed only when worst is above the bound, so worstInput has been set by then.
    EXPECT_LE(worst, c.maxUlp) << c.name << " at " << Describe(worstInput) << ": ours "
                               << Describe(c.ours(worstInput)) << ", reference "
                               << Describe(c.reference(worstInput));
}

INSTANTIATE_TEST_SUITE_P(
    Numbrel, UnaryAccuracy,
    testing::Values(UnaryAccuracyCase{"Sin", Numbrel::Sin, ReferenceSin, TrigInputs, 1},
                    UnaryAccuracyCase{"Cos", Numbrel::Cos, ReferenceCos, TrigInputs, 1},
                    UnaryAccuracyCase{"Tan", Numbrel::Tan, ReferenceTan, TrigInputs, 1},
                    UnaryAccuracyCase{"Asin", Numbrel::Asin, ReferenceAsin, InverseSineInputs, 1},
                    UnaryAccuracyCase{"Acos", Numbrel::Acos, ReferenceAcos, InverseSineInputs, 1},
                    UnaryAccuracyCase{"Atan", Numbrel::Atan, ReferenceAtan, AtanInputs, 1},
                    UnaryAccuracyCase{"Exp", Numbrel::Exp, ReferenceExp, ExpInputs, 1},
                    UnaryAccuracyCase{"Log", Numbrel::Log, ReferenceLog, LogInputs, 1}),
    [](const testing::TestParamInfo<UnaryAccuracyCase>& info) { return info.param.name; });

// Arguments in the order the function under test takes them: a is y for Atan2 and the base for
// Pow.
struct FloatPair
{
    float a;
    float b;
};

// Pairs (a, b) with a from one set and b from another, zipped.
std::vector<FloatPair> Zipped(const std::vector<float>& as, const std::vector<float>& bs)
{
    std::vector<FloatPair> pairs;
    // Stops at the end of the shorter set, so the extra values of a longer one are dropped.
    for (size_t i = 0; i < as.size() && i < bs.size(); ++i)
    {
        pairs.push_back({as[i], bs[i]});
    }
    return pairs;
}

void Append(std::vector<FloatPair>& to, const std::vector<FloatPair>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// Returns the largest distance over the pairs. It writes *worstInput only when a pair exceeds the
// worst so far, so when all results match the caller's value stays as it was.
uint64_t WorstBinaryError(BinaryFunction ours, BinaryFunction reference,
                          const std::vector<FloatPair>& inputs, FloatPair* worstInput)
{
    uint64_t worst = 0;
    for (const FloatPair& p : inputs)
    {
        const uint64_t ulps = UlpDistance(ours(p.a, p.b), reference(p.a, p.b));
        if (ulps > worst)
        {
            worst = ulps;
            *worstInput = p;
        }
    }
    return worst;
}

TEST(BinaryAccuracy, Atan2StaysWithinBoundOfCLibrary)
{
    std::vector<FloatPair> inputs =
        Zipped(RandomFiniteFloats(11, 100000), RandomFiniteFloats(12, 100000));
    // Random bit patterns mostly pair numbers of very different size, whose angles lie close to an
    // axis. These uniform pairs are of similar size and fill the angles between.
    Append(inputs, Zipped(RandomUniformFloats(13, -10.0, 10.0, 200000),
                          RandomUniformFloats(14, -10.0, 10.0, 200000)));
    // Points on the unit circle, and points just off the axes.
    for (float t : LinearSweep(-3.2, 3.2, 100001))
    {
        // Sine goes in as y and cosine as x, so the angle found is about t. The sweep goes a
        // little beyond pi on both sides and so crosses the jump on the negative x axis.
        inputs.push_back({ReferenceSin(t), ReferenceCos(t)});
    }
    // Runs over the whole finite range in both signs, zeros included, not just over small values.
    // With x = 1, a small value lies by the x axis and a huge one by the y axis. With x = -1, the
    // sign of y decides between about pi and about -pi.
    for (float tiny : AllExponentsSweep(0x40001))
    {
        inputs.push_back({tiny, 1.0f});
        inputs.push_back({tiny, -1.0f});
        inputs.push_back({1.0f, tiny});
        inputs.push_back({-3.0f, tiny});
    }

    FloatPair worstInput{};
    const uint64_t worst = WorstBinaryError(Numbrel::Atan2, ReferenceAtan2, inputs, &worstInput);
    // Measured 0 here, and 0 over 8e7 random pairs (-O2 build, not run here).
    EXPECT_LE(worst, 1u) << "at y " << Describe(worstInput.a) << ", x " << Describe(worstInput.b);
}

TEST(BinaryAccuracy, PowStaysWithinBoundOfCLibrary)
{
    std::vector<FloatPair> inputs = Zipped(RandomUniformFloats(21, 0.0, 10.0, 200000),
                                           RandomUniformFloats(22, -30.0, 30.0, 200000));
    // Powers up to 150 on bases from 0.5 to 2 reach results from 2^-150 to 2^150, past both
    // overflow at 2^128 and the smallest denormal, 2^-149.
    Append(inputs, Zipped(RandomUniformFloats(23, 0.5, 2.0, 100000),
                          RandomUniformFloats(24, -150.0, 150.0, 100000)));
    Append(inputs, Zipped(RandomFiniteFloats(25, 100000), RandomFiniteFloats(26, 100000)));
    // Every exponent of x with small powers, and x near 1 with large ones.
    const std::vector<float> xs = AllExponentsSweep(0x4001);
    // As many powers are drawn as there are bases, so that Zipped drops none of them.
    Append(inputs, Zipped(xs, RandomUniformFloats(27, -2.0, 2.0, static_cast<int>(xs.size()))));
    // The bases run from 0.9999 to about 1.012. A large power multiplies any error in the
    // logarithm of the base, which makes these pairs demanding.
    Append(inputs,
           Zipped(ConsecutiveFloats(0.9999f, 100000), RandomUniformFloats(28, -1e6, 1e6, 100000)));
    // Negative x with integer powers.
    const std::vector<float> negatives = RandomUniformFloats(29, -10.0, -0.1, 100000);
    const std::vector<float> powers = RandomUniformFloats(30, -40.0, 40.0, 100000);
    for (size_t i = 0; i < negatives.size(); ++i)
    {
        // The cast through int cuts the power towards zero, so -3.7 becomes -3. A fractional power
        // of a negative base would only give NaN; whole ones test the magnitude and also the sign,
        // negative for odd powers and positive for even ones.
        inputs.push_back({negatives[i], static_cast<float>(static_cast<int>(powers[i]))});
    }

    FloatPair worstInput{};
    const uint64_t worst = WorstBinaryError(Numbrel::Pow, ReferencePow, inputs, &worstInput);
    // Measured 0 here; 1 over 2e8 random pairs (-O2 build, not run here), at 19 pairs whose true
    // value is within 2^-44 of a halfway point or on it, e.g. Pow(-4.31152344, 2).
    EXPECT_LE(worst, 1u) << "at x " << Describe(worstInput.a) << ", y " << Describe(worstInput.b);
}

// ---- Edge inputs ---------------------------------------------------------------------------

// Same NaN-ness; zeros and infinities bit for bit (the sign of zero included); other values
// within 1 ulp.
void ExpectSameEdgeResult(float ours, float reference, const std::string& what)
{
    if (std::isnan(reference))
    {
        EXPECT_TRUE(std::isnan(ours)) << what << ": got " << Describe(ours);
    }
    else if (reference == 0.0f || std::isinf(reference))
    {
        // UlpDistance would be too lenient here: it gives 0 between +0 and -0, and only 1 between
        // the largest finite float and infinity.
        EXPECT_EQ(BitsOfFloat(ours), BitsOfFloat(reference))
            << what << ": got " << Describe(ours) << ", expected " << Describe(reference);
    }
    else
    {
        // If ours is NaN here, the distance is the maximum and the check fails.
        EXPECT_LE(UlpDistance(ours, reference), 1u)
            << what << ": got " << Describe(ours) << ", expected " << Describe(reference);
    }
}

const std::vector<float>& EdgeValues()
{
    // Built on the first call and then shared, so the returned reference stays valid and nested
    // loops can walk the same vector.
    static const std::vector<float> values = []
    {
        std::vector<float> v;
        // Chosen to hit borders and the parity rules of Pow: 0x1.fffffcp-127f is the largest
        // denormal, just below min(); 0.5, 0.75 and 1.5 are fractions; 3 and 8388609 (2^23 + 1)
        // are odd; 2 and 16777216 (2^24) are even. With both signs and one NaN that makes 31
        // values.
        for (float x : {0.0f, std::numeric_limits<float>::denorm_min(), 0x1.fffffcp-127f,
                        std::numeric_limits<float>::min(), 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f,
                        8388609.0f, 16777216.0f, 1e30f, std::numeric_limits<float>::max(),
                        std::numeric_limits<float>::infinity()})
        {
            v.push_back(x);
            v.push_back(-x);
        }
        v.push_back(std::numeric_limits<float>::quiet_NaN());
        return v;
    }();
    return values;
}

TEST(EdgeInputs, UnaryFunctionsFollowTheCRules)
{
    const struct
    {
        const char* name;
        UnaryFunction ours;
        UnaryFunction reference;
    } functions[] = {
        {"Sin", Numbrel::Sin, ReferenceSin},    {"Cos", Numbrel::Cos, ReferenceCos},
        {"Tan", Numbrel::Tan, ReferenceTan},    {"Asin", Numbrel::Asin, ReferenceAsin},
        {"Acos", Numbrel::Acos, ReferenceAcos}, {"Atan", Numbrel::Atan, ReferenceAtan},
        {"Exp", Numbrel::Exp, ReferenceExp},    {"Log", Numbrel::Log, ReferenceLog},
    };
    for (const auto& f : functions)
    {
        // Includes arguments outside a function's domain, such as Asin(1.5) or Log(-1), where the
        // reference gives NaN and ours must too.
        for (float x : EdgeValues())
        {
            ExpectSameEdgeResult(f.ours(x), f.reference(x),
                                 std::string(f.name) + "(" + Describe(x) + ")");
        }
    }
}

TEST(EdgeInputs, BinaryFunctionsFollowTheCRulesOnEveryPair)
{
    for (float a : EdgeValues())
    {
        // Both loops walk the full list, so each function sees 31 * 31 = 961 pairs, with each two
        // values in both orders.
        for (float b : EdgeValues())
        {
            ExpectSameEdgeResult(Numbrel::Atan2(a, b), ReferenceAtan2(a, b),
                                 "Atan2(" + Describe(a) + ", " + Describe(b) + ")");
            ExpectSameEdgeResult(Numbrel::Pow(a, b), ReferencePow(a, b),
                                 "Pow(" + Describe(a) + ", " + Describe(b) + ")");
        }
    }
}

// The rules that callers lean on, spelled out.
TEST(EdgeInputs, SpecialResultsAreExact)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected values are written out, so these checks do not depend on the C library. Some
    // Pow rows turn on parity: 8388609 is odd, giving -inf for base -3, while 1e10f is even, as
    // are all floats from 2^24 up, giving +inf for base -2. 2^-151 is a quarter of the smallest
    // denormal and rounds to zero, and the odd power leaves base -2 with -0.
    const struct
    {
        const char* what;
        float got;
        float expected;
    } cases[] = {
        {"Sin(-0)", Numbrel::Sin(-0.0f), -0.0f},
        {"Tan(-0)", Numbrel::Tan(-0.0f), -0.0f},
        {"Cos(-0)", Numbrel::Cos(-0.0f), 1.0f},
        {"Asin(-1)", Numbrel::Asin(-1.0f), -1.57079637f},
        {"Acos(1)", Numbrel::Acos(1.0f), 0.0f},
        {"Acos(-1)", Numbrel::Acos(-1.0f), 3.14159274f},
        {"Atan(-inf)", Numbrel::Atan(-inf), -1.57079637f},
        {"Atan2(+0, -0)", Numbrel::Atan2(0.0f, -0.0f), 3.14159274f},
        {"Atan2(-0, +0)", Numbrel::Atan2(-0.0f, 0.0f), -0.0f},
        {"Atan2(-0, -1)", Numbrel::Atan2(-0.0f, -1.0f), -3.14159274f},
        {"Atan2(inf, -inf)", Numbrel::Atan2(inf, -inf), 2.35619450f},
        {"Exp(-inf)", Numbrel::Exp(-inf), 0.0f},
        {"Exp(89)", Numbrel::Exp(89.0f), inf},
        {"Exp(-104)", Numbrel::Exp(-104.0f), 0.0f},
        {"Exp(0)", Numbrel::Exp(0.0f), 1.0f},
        {"Log(-0)", Numbrel::Log(-0.0f), -inf},
        {"Log(1)", Numbrel::Log(1.0f), 0.0f},
        {"Log(inf)", Numbrel::Log(inf), inf},
        {"Pow(nan, 0)", Numbrel::Pow(nan, 0.0f), 1.0f},
        {"Pow(1, nan)", Numbrel::Pow(1.0f, nan), 1.0f},
        {"Pow(-1, inf)", Numbrel::Pow(-1.0f, inf), 1.0f},
        {"Pow(-0, -3)", Numbrel::Pow(-0.0f, -3.0f), -inf},
        {"Pow(-0, 3)", Numbrel::Pow(-0.0f, 3.0f), -0.0f},
        {"Pow(-0, -2)", Numbrel::Pow(-0.0f, -2.0f), inf},
        {"Pow(-inf, 3)", Numbrel::Pow(-inf, 3.0f), -inf},
        {"Pow(-inf, -3)", Numbrel::Pow(-inf, -3.0f), -0.0f},
        {"Pow(0.5, -inf)", Numbrel::Pow(0.5f, -inf), inf},
        {"Pow(-2, 3)", Numbrel::Pow(-2.0f, 3.0f), -8.0f},
        {"Pow(-2, 1e10)", Numbrel::Pow(-2.0f, 1e10f), inf},
        {"Pow(-3, 8388609)", Numbrel::Pow(-3.0f, 8388609.0f), -inf},
        {"Pow(10, 10)", Numbrel::Pow(10.0f, 10.0f), 1e10f},
        {"Pow(2, -149)", Numbrel::Pow(2.0f, -149.0f), std::numeric_limits<float>::denorm_min()},
        {"Pow(2, -151)", Numbrel::Pow(2.0f, -151.0f), 0.0f},
        {"Pow(-2, -151)", Numbrel::Pow(-2.0f, -151.0f), -0.0f},
    };
    for (const auto& c : cases)
    {
        // Compares bits because == would accept +0 where -0 is expected.
        EXPECT_EQ(BitsOfFloat(c.got), BitsOfFloat(c.expected))
            << c.what << ": got " << Describe(c.got) << ", expected " << Describe(c.expected);
    }
}

TEST(EdgeInputs, NaNKeepsItsPayloadAndInvalidGivesTheDefaultNaN)
{
    // A signalling NaN has the quiet bit 0x00400000 clear. Setting that bit and keeping the rest
    // turns 0x7F800123 into the 0x7FC00123 expected below.
    const float signalling = FloatFromBits(0x7F800123u);
    // Already quiet, so it must come back unchanged, sign included. In the Pow row with two NaNs,
    // it is the first argument's that is expected.
    const float negativeQuiet = FloatFromBits(0xFFC00456u);
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* what;
        float got;
        // Kept as a bit pattern because a NaN never compares equal, even to itself. 0x7FC00000 is
        // the positive quiet NaN with an empty payload, expected wherever an argument that is not
        // NaN has no valid result.
        uint32_t expected;
    } cases[] = {
        {"Sin(sNaN)", Numbrel::Sin(signalling), 0x7FC00123u},
        {"Log(-qNaN)", Numbrel::Log(negativeQuiet), 0xFFC00456u},
        {"Atan2(1, sNaN)", Numbrel::Atan2(1.0f, signalling), 0x7FC00123u},
        {"Pow(-qNaN, sNaN)", Numbrel::Pow(negativeQuiet, signalling), 0xFFC00456u},
        {"Pow(2, sNaN)", Numbrel::Pow(2.0f, signalling), 0x7FC00123u},
        {"Sin(inf)", Numbrel::Sin(inf), 0x7FC00000u},
        {"Cos(-inf)", Numbrel::Cos(-inf), 0x7FC00000u},
        {"Tan(inf)", Numbrel::Tan(inf), 0x7FC00000u},
        {"Asin(1.0000001)", Numbrel::Asin(1.00000012f), 0x7FC00000u},
        {"Acos(-2)", Numbrel::Acos(-2.0f), 0x7FC00000u},
        {"Log(-1)", Numbrel::Log(-1.0f), 0x7FC00000u},
        {"Log(-inf)", Numbrel::Log(-inf), 0x7FC00000u},
        {"Pow(-8, 1/3)", Numbrel::Pow(-8.0f, 1.0f / 3.0f), 0x7FC00000u},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(BitsOfFloat(c.got), c.expected) << c.what << ": got " << Describe(c.got);
    }
}

// ---- Exact functions ----------------------------------------------------------------------

// Sqrt, Floor, Ceil and Fabs are exact: the same bits as the C library for every input, NaNs
// aside (ours come back quiet with their payload, an invalid Sqrt gives the default NaN).
TEST(ExactFunctions, MatchTheCLibraryBitForBit)
{
    // std::sqrt and the others are overloaded; each lambda picks the float overload and, capturing
    // nothing, converts to a plain function pointer.
    const struct
    {
        const char* name;
        UnaryFunction ours;
        UnaryFunction reference;
    } functions[] = {
        {"Sqrt", Numbrel::Sqrt, [](float x) { return std::sqrt(x); }},
        {"Floor", Numbrel::Floor, [](float x) { return std::floor(x); }},
        {"Ceil", Numbrel::Ceil, [](float x) { return std::ceil(x); }},
        {"Fabs", Numbrel::Fabs, [](float x) { return std::fabs(x); }},
    };
    // The last run starts at 8388600, where floats are 0.5 apart, and ends at 8388611. From
    // 8388608 (2^23) on every float is a whole number, so Floor and Ceil must return it unchanged.
    std::vector<float> inputs =
        Concatenated({LinearSweep(-20.0, 20.0, 40001), AllExponentsSweep(0x1001),
                      RandomFiniteFloats(7, 100000), ConsecutiveFloats(8388600.0f, 20)});
    inputs.insert(inputs.end(), EdgeValues().begin(), EdgeValues().end());
    for (const auto& f : functions)
    {
        for (float x : inputs)
        {
            const float ours = f.ours(x);
            const float reference = f.reference(x);
            if (std::isnan(reference))
            {
                EXPECT_TRUE(std::isnan(ours)) << f.name << "(" << Describe(x) << ")";
                // The C library's NaN bits are no yardstick here, so only NaN-ness is compared;
                // the three checks after the loops cover the exact patterns.
                continue;
            }
            // ASSERT ends the whole test at the first mismatch, so a broken function does not
            // print a message for each of its many inputs. The functions after it are then not
            // checked in that run.
            ASSERT_EQ(BitsOfFloat(ours), BitsOfFloat(reference))
                << f.name << "(" << Describe(x) << "): got " << Describe(ours) << ", expected "
                << Describe(reference);
        }
    }
    EXPECT_EQ(BitsOfFloat(Numbrel::Sqrt(-1.0f)), 0x7FC00000u);
    EXPECT_EQ(BitsOfFloat(Numbrel::Floor(FloatFromBits(0x7F800123u))), 0x7FC00123u);
    // Fabs clears the sign even of a NaN: 0xFFC00456 becomes 0x7FC00456 with its payload kept.
    EXPECT_EQ(BitsOfFloat(Numbrel::Fabs(FloatFromBits(0xFFC00456u))), 0x7FC00456u);
}

// ---- Pinned results ------------------------------------------------------------------------

TEST(PinnedResults, NeverChange)
{
    const numbreltest::MathFunctions library = numbreltest::LibraryFunctions();
    for (const numbreltest::PinnedCase& c : numbreltest::kPinnedCases)
    {
        // Stricter than the accuracy tests: a result that moves by one ulp could still meet their
        // bound but fails here. Arguments and results are stored as bit patterns, so no decimal
        // conversion can blur them.
        EXPECT_EQ(BitsOfFloat(numbreltest::EvaluatePinned(library, c)), c.result)
            << c.function << "(" << Describe(FloatFromBits(c.x)) << ", "
            << Describe(FloatFromBits(c.y)) << ")";
    }
}
}  // namespace
