// The scenario state's deterministic math: close to the true values, right at the special
// values, and the scripts' random generator and tostring.
#include "game/gamemod/mod/veskmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/corvane/world.h"
#include "game/gamemod/mod/vesk.h"

namespace
{
// The distance in units of the last place between two finite doubles of the same sign.
double UlpDistance(double a, double b)
{
    // Equal values leave early, which also covers 0.0 against -0.0 and two equal infinities, whose
    // difference would be NaN. One NaN argument gives NaN, and NaN fails the callers' EXPECT_LE.
    if (a == b)
    {
        return 0.0;
    }
    // The gap above the larger magnitude is the unit. 1.0 against 1.0 + 2^-52 gives 1, while 1.0
    // against 1.0 - 2^-53 gives 0.5, since doubles lie twice as close below a power of two.
    const double scale = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) / (std::nextafter(scale, INFINITY) - scale);
}

TEST(VeskMath, ValuesAreWithinAFewUlpsOfTheTrueOnes)
{
    // The C library serves as the reference of accuracy only (it is within an ulp).
    const double arguments[] = {1e-300, 1e-9,      0.1,   0.5,       0.7853981633974483,
                                1.0,    1.5707963, 2.0,   3.0,       3.14159,
                                4.5,    10.0,      100.0, 12345.678, -0.3,
                                -2.5,   -100.0,    700.0, -700.0};
    const struct
    {
        const char* name;
        double (*ours)(double);
        // Lambdas without captures convert to plain function pointers; naming std::sin itself
        // would be ambiguous among its overloads in some tables.
        double (*reference)(double);
        // The ends are inclusive: exp is still tried at 700 and -700, and asin at 1.0 but not at
        // 1.5707963. They keep each function where its result is finite.
        double lowest;
        double highest;
    } functions[] = {
        {"sin", VeskMath::Sin, [](double x) { return std::sin(x); }, -1e5, 1e5},
        {"cos", VeskMath::Cos, [](double x) { return std::cos(x); }, -1e5, 1e5},
        {"tan", VeskMath::Tan, [](double x) { return std::tan(x); }, -1e5, 1e5},
        {"atan", VeskMath::Atan, [](double x) { return std::atan(x); }, -1e300, 1e300},
        {"asin", VeskMath::Asin, [](double x) { return std::asin(x); }, -1.0, 1.0},
        {"acos", VeskMath::Acos, [](double x) { return std::acos(x); }, -1.0, 1.0},
        {"exp", VeskMath::Exp, [](double x) { return std::exp(x); }, -700.0, 700.0},
        {"log", VeskMath::Log, [](double x) { return std::log(x); }, 1e-300, 1e300},
        {"log10", VeskMath::Log10, [](double x) { return std::log10(x); }, 1e-300, 1e300},
        {"sinh", VeskMath::Sinh, [](double x) { return std::sinh(x); }, -700.0, 700.0},
        {"cosh", VeskMath::Cosh, [](double x) { return std::cosh(x); }, -700.0, 700.0},
        {"tanh", VeskMath::Tanh, [](double x) { return std::tanh(x); }, -700.0, 700.0},
    };
    for (const auto& function : functions)
    {
        for (const double x : arguments)
        {
            if (x < function.lowest || x > function.highest)
            {
                continue;
            }
            const double expected = function.reference(x);
            // Near a zero of the function the error is absolute, not relative.
            const double ours = function.ours(x);
            // log(1.0) and acos(1.0) are zero, where a tiny absolute error would be a huge number
            // of ulps. Small results such as sin(1e-300) take this branch too.
            if (std::fabs(expected) < 1e-12)
            {
                EXPECT_NEAR(ours, expected, 1e-15) << function.name << "(" << x << ")";
            }
            else
            {
                // Four ulps near 1.0 are about 8.9e-16.
                EXPECT_LE(UlpDistance(ours, expected), 4.0) << function.name << "(" << x << ")";
            }
        }
    }
    // Read as (y, x) for atan2 and (base, exponent) for pow. The first four pairs cover the four
    // quadrants.
    const double pairs[][2] = {{1.0, 1.0},  {-1.0, -1.0}, {0.5, -2.0},  {-3.0, 0.25},
                               {1e-5, 1e5}, {2.0, 0.5},   {10.0, -3.0}, {1.5, 40.5}};
    for (const auto& pair : pairs)
    {
        EXPECT_LE(UlpDistance(VeskMath::Atan2(pair[0], pair[1]), std::atan2(pair[0], pair[1])), 4.0)
            << "atan2(" << pair[0] << ", " << pair[1] << ")";
        // A negative base with a fractional exponent, such as (-3.0, 0.25), has no real power, and
        // a NaN would fail the comparison.
        if (pair[0] > 0.0)
        {
            // The bound is wider because the relative error of a power is the absolute error of
            // exponent * ln(base), which grows with the exponent. 1e-5 to the power 1e5 underflows
            // to zero on both sides and counts as distance 0.
            EXPECT_LE(UlpDistance(VeskMath::Pow(pair[0], pair[1]), std::pow(pair[0], pair[1])),
                      64.0)
                << "pow(" << pair[0] << ", " << pair[1] << ")";
        }
    }
}

TEST(VeskMath, SpecialValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The double nearest to pi. Dividing it by 2 or 4 is exact, so the comparisons below can
    // demand equality.
    const double pi = 3.141592653589793;
    // NaN compares unequal even to itself, so these cases need isnan.
    EXPECT_TRUE(std::isnan(VeskMath::Sin(inf)));
    EXPECT_TRUE(std::isnan(VeskMath::Cos(nan)));
    EXPECT_TRUE(std::isnan(VeskMath::Asin(1.5)));
    EXPECT_TRUE(std::isnan(VeskMath::Log(-1.0)));
    EXPECT_TRUE(std::isnan(VeskMath::Pow(-2.0, 0.5)));
    EXPECT_EQ(VeskMath::Log(0.0), -inf);
    EXPECT_EQ(VeskMath::Log(inf), inf);
    EXPECT_EQ(VeskMath::Log(1.0), 0.0);
    EXPECT_EQ(VeskMath::Exp(0.0), 1.0);
    // The largest double is about 1.8e308, so exp overflows a little above 709; below about -745
    // it underflows to zero.
    EXPECT_EQ(VeskMath::Exp(1000.0), inf);
    EXPECT_EQ(VeskMath::Exp(-1000.0), 0.0);
    EXPECT_EQ(VeskMath::Sin(0.0), 0.0);
    EXPECT_EQ(VeskMath::Cos(0.0), 1.0);
    EXPECT_EQ(VeskMath::Atan(inf), pi / 2);
    // The sign of a zero y chooses the side of the negative x axis: pi for 0.0, -pi for -0.0.
    EXPECT_EQ(VeskMath::Atan2(0.0, -1.0), pi);
    EXPECT_EQ(VeskMath::Atan2(-0.0, -1.0), -pi);
    // The sign bit is tested because -0.0 == 0.0 would let either zero pass an EXPECT_EQ.
    EXPECT_TRUE(std::signbit(VeskMath::Atan2(-0.0, 1.0)));
    EXPECT_EQ(VeskMath::Atan2(1.0, 0.0), pi / 2);
    EXPECT_EQ(VeskMath::Atan2(-inf, inf), -pi / 4);
    EXPECT_EQ(VeskMath::Pow(2.0, 10.0), 1024.0);
    // An integral exponent allows a negative base, and an odd one keeps the sign.
    EXPECT_EQ(VeskMath::Pow(-2.0, 3.0), -8.0);
    EXPECT_EQ(VeskMath::Pow(0.0, -1.0), inf);
    EXPECT_EQ(VeskMath::Pow(nan, 0.0), 1.0);
    EXPECT_EQ(VeskMath::Pow(0.5, inf), 0.0);
    // 1 - tanh(50) is about 2e-100 * 1.9e56, far below half an ulp of 1, so the result rounds to
    // exactly 1.
    EXPECT_EQ(VeskMath::Tanh(50.0), 1.0);
    // The smallest subnormal is 2^-1074, with a logarithm near -744.44. Its exponent field is
    // zero, so its magnitude can't be read from that field alone.
    EXPECT_LE(UlpDistance(VeskMath::Log(std::numeric_limits<double>::denorm_min()),
                          std::log(std::numeric_limits<double>::denorm_min())),
              4.0);
}

class ScenarioStateTest : public ::testing::Test
{
protected:
    // Runs `return <expression>` in the scenario state; the result as text, or the error.
    std::string Evaluate(Vesk& vesk, const std::string& expression)
    {
        Velloc& state = vesk.GetState();
        // The text must be one expression, as it lands inside tostring(...). Statements have to be
        // wrapped in a function that is called on the spot. The global `result` is overwritten by
        // the next call.
        if (!state.RunString(("result = tostring(" + expression + ")").c_str(), false))
        {
            // Returning the error as text lets a test search it for a message, and makes a failed
            // script differ from the expected value.
            return "error: " + state.GetLastError();
        }
        std::string out;
        state.GetString("result", out);
        return out;
    }

    // Declared in the fixture, so it outlives the Vesk objects that the tests build on it.
    World m_world;
};

// Lua's stock tostring appends an address to tables, functions and threads, which can differ from
// run to run; here the bare type name is expected.
TEST_F(ScenarioStateTest, ToStringShowsNoAddress)
{
    Vesk vesk(m_world);
    const struct
    {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"{}", "table"},
        {"print", "function"},
        {"coroutine.create(function() end)", "thread"},
        {"setmetatable({}, {__tostring = function() return 'named' end})", "named"},
        {"12.5", "12.5"},
        {"nil", "nil"},
        {"false", "false"},
        {"'text'", "text"},
    };
    for (const auto& entry : cases)
    {
        EXPECT_EQ(Evaluate(vesk, entry.expression), entry.expected) << entry.expression;
    }
    // Both print as "function" but must stay distinct values.
    EXPECT_EQ(Evaluate(vesk, "math.sin == math.cos"), "false");
    // In double precision the product is 2.0000000000000004; in single precision it would not
    // exceed 2.
    EXPECT_EQ(Evaluate(vesk, "math.sqrt(2) * math.sqrt(2) > 2"), "true");
}

TEST_F(ScenarioStateTest, RandomDrawsFollowTheMatchSeedAndTheLibraryRules)
{
    m_world.SetRandomSeed(1234);
    // Both states share one world and seed, yet each has its own sequence: the draws of `first`
    // don't advance `second`.
    Vesk first(m_world);
    Vesk second(m_world);
    const char* draws =
        "(function() local t = {} for i = 1, 20 do t[#t + 1] = math.random(6) end return "
        "table.concat(t, ',') end)()";
    const std::string sequence = Evaluate(first, draws);
    // Two machines of one match draw alike; another match draws otherwise.
    EXPECT_EQ(Evaluate(second, draws), sequence);
    m_world.SetRandomSeed(99);
    Vesk other(m_world);
    // Twenty draws from six values allow about 3.7e15 sequences, so a chance match is negligible.
    EXPECT_NE(Evaluate(other, draws), sequence);
    // Ranges and errors as the library's.
    EXPECT_EQ(Evaluate(first,
                       "(function() for i = 1, 200 do local x = math.random() assert(x >= "
                       "0 and x < 1) local y = math.random(-3, 3) assert(y >= -3 and y <= "
                       "3 and y == math.floor(y)) end return 'ok' end)()"),
              "ok");
    EXPECT_EQ(Evaluate(first, "math.random(5, 5)"), "5");
    // math.random(0) asks for 1 to 0, which is as empty as 3 to 2.
    const char* errors[][2] = {
        {"math.random(0)", "interval is empty"},
        {"math.random(3, 2)", "interval is empty"},
        {"math.random(1, 2, 3)", "wrong number of arguments"},
        {"math.random(1e12)", "number out of range"},
    };
    for (const auto& error : errors)
    {
        EXPECT_NE(Evaluate(first, error[0]).find(error[1]), std::string::npos) << error[0];
    }
    // randomseed restarts the sequence.
    Evaluate(first, "math.randomseed(42)");
    // By now `first` has drawn far more numbers than `second`, so equal sequences show that
    // reseeding discards the earlier position.
    const std::string seeded = Evaluate(first, draws);
    Evaluate(second, "math.randomseed(42)");
    EXPECT_EQ(Evaluate(second, draws), seeded);
}
}  // namespace
