/*
 * Replaces Lua's math functions, its random numbers and tostring. The functions are built from
 * basic arithmetic, floor, fabs and sqrt instead of the C library's sin, exp and the like. Most
 * bring the argument into a small range, sum a fixed number of series terms there and undo the
 * reduction. VeskRandom feeds math.random and takes its seed at the first draw unless one was set
 * or restored. InstallScenarioMath puts it all into a state whose math table must already exist,
 * and the generator must outlive that state.
 */
#include "game/gamemod/mod/veskmath.h"

#include <bit>
#include <cmath>
#include <limits>

namespace VeskMath
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kQuarterPi = 0.78539816339744830962;
constexpr double kSixthPi = 0.52359877559829887308;
constexpr double kTwoOverPi = 0.63661977236758134308;
constexpr double kSqrt3 = 1.73205080756887729353;
constexpr double kTanTwelfthPi = 0.26794919243112270647;
constexpr double kSqrt2 = 1.41421356237309504880;
constexpr double kLn10 = 2.30258509299404568402;
constexpr double kOverLn2 = 1.44269504088896340736;
// pi/2 and ln 2 in parts whose leading parts have trailing zero bits, so that k times a
// leading part is exact for the multiples the reductions use.
constexpr double kHalfPiHigh = 1.57079632673412561417e+00;
constexpr double kHalfPiMiddle = 6.07710050630396597660e-11;
constexpr double kHalfPiLow = 2.02226624879595063154e-21;
constexpr double kLn2High = 6.93147180369123816490e-01;
constexpr double kLn2Low = 1.90821492927058770002e-10;
// exp overflows above and underflows to zero below these.
constexpr double kExpMax = 709.782712893383973096;
constexpr double kExpMin = -745.13321910194110842;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool IsNaN(double x)
{
    // NaN is the one value that differs from itself. A build option that assumes there are no NaNs
    // would break this test.
    return x != x;
}

bool IsInfinite(double x)
{
    return x == kInfinity || x == -kInfinity;
}

bool SignBit(double x)
{
    // Reads the bit itself because -0.0 < 0.0 is false, and the callers must tell the two zeros
    // apart.
    return (std::bit_cast<uint64_t>(x) >> 63) != 0;
}

double WithSignOf(double magnitude, double sign)
{
    const uint64_t bits = (std::bit_cast<uint64_t>(magnitude) & ~(uint64_t{1} << 63)) |
                          (std::bit_cast<uint64_t>(sign) & (uint64_t{1} << 63));
    return std::bit_cast<double>(bits);
}

// 2^e for e in [-1022, 1023].
double PowerOfTwo(int e)
{
    // Builds the exponent field directly: e = 0 gives 1023, which is 1.0. There is no range check;
    // e = 1024 would give infinity and e = -1023 zero.
    return std::bit_cast<double>(static_cast<uint64_t>(e + 1023) << 52);
}

// The integer nearest to x (halves away from zero), for |x| < 2^52.
double Nearest(double x)
{
    // 2.5 gives 3 and -2.5 gives -3. The negative side is mirrored, because floor(x + 0.5) alone
    // would turn -2.5 into -2.
    return x >= 0.0 ? std::floor(x + 0.5) : -std::floor(0.5 - x);
}

// The sum of a series' terms, the smallest (last) first.
template <int Count>
double SumSmallestFirst(const double (&terms)[Count])
{
    // Small terms added to each other first keep low bits that they would lose one by one against
    // a large sum.
    double sum = 0.0;
    for (int k = Count - 1; k >= 0; --k)
    {
        sum += terms[k];
    }
    return sum;
}

// sin and cos on [-pi/4, pi/4] by their Taylor series.
double SinKernel(double x)
{
    // Each term comes from the one before: k = 1 gives -x^3/6, k = 2 gives x^5/120. The first term
    // left out, x^23/23!, is about 1.5e-25 at pi/4, far below a double's precision.
    const double z = x * x;
    double terms[11];
    terms[0] = x;
    for (int k = 1; k < 11; ++k)
    {
        terms[k] = -terms[k - 1] * z / static_cast<double>((2 * k) * (2 * k + 1));
    }
    return SumSmallestFirst(terms);
}

double CosKernel(double x)
{
    const double z = x * x;
    double terms[11];
    terms[0] = 1.0;
    for (int k = 1; k < 11; ++k)
    {
        // The divisors are 1*2, 3*4 and so on: -z/2, then z^2/24.
        terms[k] = -terms[k - 1] * z / static_cast<double>((2 * k - 1) * (2 * k));
    }
    return SumSmallestFirst(terms);
}

// x = quadrant * pi/2 + reduced, |reduced| <= about pi/4; the quadrant modulo 4.
int Reduce(double x, double& reduced)
{
    // A small argument is passed through unchanged, so it picks up no rounding from the
    // subtraction below.
    if (std::fabs(x) <= kQuarterPi)
    {
        reduced = x;
        return 0;
    }
    // For x = 3, k is Nearest(1.91) = 2, reduced is 3 - pi = -0.1416 and the quadrant is 2. For k
    // = -1 the floor below is -1, which gives quadrant 3, where the % operator would give -1.
    const double k = Nearest(x * kTwoOverPi);
    // The leading part is taken off first, while its product with k is exact; the two smaller
    // parts then correct the remainder. Regrouping the products would lose those digits.
    reduced = ((x - k * kHalfPiHigh) - k * kHalfPiMiddle) - k * kHalfPiLow;
    // k - 4 floor(k / 4) is exact: k is whole and a quarter of it is exact.
    return static_cast<int>(k - 4.0 * std::floor(k * 0.25));
}

// atan on [0, 1].
double AtanUnit(double a)
{
    double offset = 0.0;
    // Uses atan(a) = pi/6 + atan((a sqrt3 - 1) / (a + sqrt3)), which brings the argument within
    // about 0.268 of zero, where 17 terms are enough. For a = 1 it becomes 0.268, whose atan is
    // pi/12, and pi/6 + pi/12 = pi/4.
    if (a > kTanTwelfthPi)
    {
        a = (a * kSqrt3 - 1.0) / (a + kSqrt3);
        offset = kSixthPi;
    }
    const double z = a * a;
    double power = a;
    double terms[17];
    for (int k = 0; k < 17; ++k)
    {
        terms[k] = (k % 2 == 0 ? power : -power) / static_cast<double>(2 * k + 1);
        power *= z;
    }
    return offset + SumSmallestFirst(terms);
}

// e^r for |r| <= ln(2)/2 by its Taylor series.
double ExpKernel(double r)
{
    // With |r| at most 0.347 the first term left out, r^19/19!, is about 1e-26.
    double terms[19];
    terms[0] = 1.0;
    for (int k = 1; k < 19; ++k)
    {
        terms[k] = terms[k - 1] * r / static_cast<double>(k);
    }
    return SumSmallestFirst(terms);
}
}  // namespace

namespace
{
// sin(q pi/2 + r) for the quadrant q (0 to 3) and |r| <= pi/4; cos x is the sine of the next
// quadrant.
double SineInQuadrant(int quadrant, double r)
{
    // The mask wraps the quadrant + 1 that Cos passes: 4 becomes 0.
    switch (quadrant & 3)
    {
        case 0:
            return SinKernel(r);
        case 1:
            return CosKernel(r);
        case 2:
            return -SinKernel(r);
        default:
            return -CosKernel(r);
    }
}
}  // namespace

double Sin(double x)
{
    // Infinity has to stop here: Reduce would compute infinity minus infinity, and converting the
    // resulting NaN to int is undefined.
    if (IsNaN(x) || IsInfinite(x))
    {
        return kNaN;
    }
    double r = 0.0;
    const int quadrant = Reduce(x, r);
    return SineInQuadrant(quadrant, r);
}

double Cos(double x)
{
    if (IsNaN(x) || IsInfinite(x))
    {
        return kNaN;
    }
    double r = 0.0;
    const int quadrant = Reduce(x, r);
    return SineInQuadrant(quadrant + 1, r);
}

double Tan(double x)
{
    if (IsNaN(x) || IsInfinite(x))
    {
        return kNaN;
    }
    double r = 0.0;
    const int quadrant = Reduce(x, r);
    // The tangent repeats every pi, so only the quadrant's parity matters. In an odd one tan(r +
    // pi/2) = -cos r / sin r.
    return quadrant % 2 == 0 ? SinKernel(r) / CosKernel(r) : -CosKernel(r) / SinKernel(r);
}

double Atan(double x)
{
    if (IsNaN(x))
    {
        return x;
    }
    const double a = std::fabs(x);
    // Above 1, atan(a) = pi/2 - atan(1/a) brings the argument back into [0, 1]. An infinite a
    // gives 1/a = 0 and so exactly kHalfPi.
    const double result = a > 1.0 ? kHalfPi - AtanUnit(1.0 / a) : AtanUnit(a);
    // The sign bit, not a comparison with zero, so that -0.0 returns -0.0.
    return SignBit(x) ? -result : result;
}

double Atan2(double y, double x)
{
    if (IsNaN(x) || IsNaN(y))
    {
        return kNaN;
    }
    if (y == 0.0)
    {
        // Signed zeros: +0 or -0 toward positive x, +-pi toward negative x.
        return SignBit(x) ? WithSignOf(kPi, y) : y;
    }
    if (IsInfinite(x))
    {
        // With both infinite y / x would be NaN, so the diagonals are given directly: pi/4 for
        // positive x and 3 pi/4 for negative, with the sign of y.
        if (IsInfinite(y))
        {
            return WithSignOf(x > 0.0 ? kQuarterPi : 3.0 * kQuarterPi, y);
        }
        return x > 0.0 ? WithSignOf(0.0, y) : WithSignOf(kPi, y);
    }
    if (IsInfinite(y) || x == 0.0)
    {
        return WithSignOf(kHalfPi, y);
    }
    // The quotient loses which half-plane the point was in, so for negative x the angle is off by
    // pi. For y = 1, x = -1, t is -pi/4 and adding pi gives 3 pi/4; for y = -1, x = -1, t is pi/4
    // and subtracting pi gives -3 pi/4.
    const double t = Atan(y / x);
    if (x > 0.0)
    {
        return t;
    }
    return SignBit(y) ? t - kPi : t + kPi;
}

double Asin(double x)
{
    // Written as a negation so that NaN, which fails every ordered comparison, is caught along
    // with values beyond 1.
    if (!(std::fabs(x) <= 1.0))
    {
        return kNaN;
    }
    // The angle whose sine is x and whose cosine is sqrt(1 - x^2). The factored form keeps digits
    // near +-1 that 1 - x * x would lose to rounding. At x = 1 the cosine is 0 and Atan2 returns
    // pi/2.
    return Atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

double Acos(double x)
{
    if (!(std::fabs(x) <= 1.0))
    {
        return kNaN;
    }
    // The same triangle with the sides exchanged: x = -1 becomes Atan2(0, -1), which is pi.
    return Atan2(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

double Exp(double x)
{
    if (IsNaN(x))
    {
        return x;
    }
    if (x > kExpMax)
    {
        return kInfinity;
    }
    if (x < kExpMin)
    {
        return 0.0;
    }
    // Splits x into k ln 2 + r, so that e^x = 2^k e^r. For x = 1, k is 1, r is 0.3069, e^r is
    // 1.3591 and doubling it gives 2.7183.
    const double k = Nearest(x * kOverLn2);
    const double r = (x - k * kLn2High) - k * kLn2Low;
    const int e = static_cast<int>(k);
    // Two steps keep each power of two a normal number.
    const int half = e / 2;
    // Just below the overflow limit k is 1024, for which PowerOfTwo would return infinity; 512 and
    // 512 stay in range. The order matters too: multiplying the two powers first would overflow.
    return ExpKernel(r) * PowerOfTwo(half) * PowerOfTwo(e - half);
}

double Log(double x)
{
    if (IsNaN(x) || x == kInfinity)
    {
        return x;
    }
    if (x < 0.0)
    {
        return kNaN;
    }
    if (x == 0.0)
    {
        return -kInfinity;
    }
    int e = 0;
    if (x < std::numeric_limits<double>::min())
    {
        x *= PowerOfTwo(54);  // subnormal: make it normal first
        e = -54;
    }
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    // Added to e, not assigned, so that the -54 of a scaled subnormal still counts.
    e += static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    // The mantissa in [1, 2), then in [sqrt(1/2), sqrt(2)).
    double m = std::bit_cast<double>((bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1023} << 52));
    // Halving above sqrt(2) centres m on 1, where the series converges fastest. For x = 3, m = 1.5
    // and e = 1 become 0.75 and 2, and 2 ln 2 + ln 0.75 = 1.3863 - 0.2877 = 1.0986.
    if (m > kSqrt2)
    {
        m *= 0.5;
        ++e;
    }
    // log(m) = 2 atanh(s) with s = (m - 1) / (m + 1), |s| < 0.172.
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    double power = s;
    double terms[13];
    for (int k = 0; k < 13; ++k)
    {
        terms[k] = power / static_cast<double>(2 * k + 1);
        power *= z;
    }
    const double sum = SumSmallestFirst(terms);
    const double exponent = static_cast<double>(e);
    // The two small parts are added together before they meet the large product, which is exact
    // for these exponents.
    return exponent * kLn2High + (exponent * kLn2Low + 2.0 * sum);
}

double Log10(double x)
{
    return Log(x) / kLn10;
}

double Pow(double x, double y)
{
    // Comes before the NaN test because, as in C's pow, an exponent of 0 or a base of 1 gives 1
    // even when the other argument is NaN.
    if (y == 0.0 || x == 1.0)
    {
        return 1.0;
    }
    if (IsNaN(x) || IsNaN(y))
    {
        return kNaN;
    }
    const bool integral = std::floor(y) == y;
    // Whole exponents of moderate size by repeated squaring, exactly where the result fits.
    if (integral && std::fabs(y) < 2147483648.0)
    {
        // Walks the exponent's bits from the lowest. For y = 5, binary 101, the result takes x,
        // skips x^2 and takes x^4. A negative base needs no special case here, as the products
        // carry the sign.
        uint64_t n = static_cast<uint64_t>(std::fabs(y));
        double base = x;
        double result = 1.0;
        while (n != 0)
        {
            if ((n & 1) != 0)
            {
                result *= base;
            }
            n >>= 1;
            if (n != 0)
            {
                base *= base;
            }
        }
        return y < 0.0 ? 1.0 / result : result;
    }
    // What gets this far is a fractional exponent, an infinite one or a whole one of at least 2^31
    // in size.
    if (x < 0.0)
    {
        if (!integral)
        {
            return kNaN;
        }
        // A whole y is odd when its half isn't whole. The recursion goes one level deep, because
        // -x is positive.
        const bool odd = std::floor(y * 0.5) != y * 0.5;
        const double magnitude = Pow(-x, y);
        return odd ? -magnitude : magnitude;
    }
    if (x == 0.0)
    {
        return y > 0.0 ? 0.0 : kInfinity;
    }
    if (IsInfinite(x))
    {
        return y > 0.0 ? kInfinity : 0.0;
    }
    if (IsInfinite(y))
    {
        // Infinity when the base is above 1 and y is +infinity, or the base is below 1 and y is
        // -infinity: 0.5 to the -infinity grows without bound. A base of exactly 1 has already
        // returned.
        return (x > 1.0) == (y > 0.0) ? kInfinity : 0.0;
    }
    return Exp(y * Log(x));
}

double Sinh(double x)
{
    // Near zero e^x and e^-x are almost equal and their difference would lose most of its digits,
    // so the series is used instead. NaN fails the comparison and passes through Exp.
    if (std::fabs(x) < 0.5)
    {
        const double z = x * x;
        double terms[9];
        terms[0] = x;
        for (int k = 1; k < 9; ++k)
        {
            terms[k] = terms[k - 1] * z / static_cast<double>((2 * k) * (2 * k + 1));
        }
        return SumSmallestFirst(terms);
    }
    const double e = Exp(std::fabs(x));
    const double result = 0.5 * (e - 1.0 / e);
    return SignBit(x) ? -result : result;
}

double Cosh(double x)
{
    // A sum of two positive values has no such cancellation, so it needs no series near zero.
    const double e = Exp(std::fabs(x));
    return 0.5 * (e + 1.0 / e);
}

double Tanh(double x)
{
    if (IsNaN(x))
    {
        return x;
    }
    // At 22 the distance from 1 is about 2e^-44, or 1.6e-19, too small for a double to show. For
    // large x the quotient below would also be infinity over infinity, which is NaN.
    if (std::fabs(x) > 22.0)
    {
        return SignBit(x) ? -1.0 : 1.0;
    }
    return Sinh(x) / Cosh(x);
}
}  // namespace VeskMath

// ---------------------------------------------------------------------------------------------
// The random generator

namespace
{
// Keeps the scripts' sequence apart from the world's stream of the same seed.
constexpr uint32_t kSeedSalt = 0x5645534Bu;  // "VESK"
}  // namespace

VeskRandom::VeskRandom(std::function<uint32_t()> seedSource) : m_seedSource(std::move(seedSource))
{
}

uint32_t VeskRandom::Draw()
{
    // The first draw fetches the seed unless Seed or Restore has set one. An empty source counts
    // as seed 0.
    if (!m_seeded)
    {
        Seed((m_seedSource ? m_seedSource() : 0u) ^ kSeedSalt);
    }
    // The whole range is one draw of the generator's 32 bits.
    const int64_t value = m_generator.GetRange(std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max());
    // Shifts the signed range up to start at 0: -2147483648 becomes 0 and 2147483647 becomes
    // 4294967295. The 64-bit value keeps the subtraction from overflowing.
    return static_cast<uint32_t>(value - std::numeric_limits<int32_t>::min());
}

void VeskRandom::Seed(uint32_t seed)
{
    m_generator.SetSeed(seed);
    m_seeded = true;
}

// With seeded false the next Draw fetches a new seed, and the seed and index given here have no
// effect on it.
void VeskRandom::Restore(bool seeded, uint32_t seed, uint32_t index)
{
    m_seeded = seeded;
    m_generator.SetSeed(seed);
    m_generator.SetIndex(index);
}

// ---------------------------------------------------------------------------------------------
// The Lua functions

namespace
{
// The function is a template argument, so each instance is a plain function that Lua can call
// without an upvalue. An argument that isn't a number raises a script error and doesn't return
// here.
template <double (*Function)(double)>
int Unary(lua_State* state)
{
    lua_pushnumber(state, Function(luaL_checknumber(state, 1)));
    return 1;
}

template <double (*Function)(double, double)>
int Binary(lua_State* state)
{
    lua_pushnumber(state, Function(luaL_checknumber(state, 1), luaL_checknumber(state, 2)));
    return 1;
}

VeskRandom& RandomOf(lua_State* state)
{
    // Valid only inside the closures that InstallScenarioMath creates with the generator as their
    // first upvalue.
    return *static_cast<VeskRandom*>(lua_touserdata(state, lua_upvalueindex(1)));
}

// An integer argument within int32 (truncated toward zero, as the library's are).
int32_t CheckInt32(lua_State* state, int argument)
{
    const double value = luaL_checknumber(state, argument);
    // The bounds lie one beyond int32 because the fraction is cut off afterwards: -2147483648.9 is
    // accepted and becomes -2147483648. The negated test also refuses NaN, whose conversion would
    // be undefined.
    if (!(value > -2147483649.0 && value < 2147483648.0))
    {
        luaL_argerror(state, argument, "number out of range");
    }
    return static_cast<int32_t>(value);
}

// math.random(), math.random(m), math.random(m, n): [0, 1), [1, m] and [m, n], one draw each.
int MathRandom(lua_State* state)
{
    const int arguments = lua_gettop(state);
    if (arguments > 2)
    {
        return luaL_error(state, "wrong number of arguments");
    }
    int64_t low = 1;
    int64_t high = 0;
    if (arguments == 1)
    {
        high = CheckInt32(state, 1);
        luaL_argcheck(state, low <= high, 1, "interval is empty");
    }
    else if (arguments == 2)
    {
        low = CheckInt32(state, 1);
        high = CheckInt32(state, 2);
        luaL_argcheck(state, low <= high, 2, "interval is empty");
    }
    // Drawn after the arguments are checked, so a call that fails leaves the sequence where it
    // was.
    const uint64_t x = RandomOf(state).Draw();
    if (arguments == 0)
    {
        // Division by 2^32 keeps the result below 1: the largest draw gives 4294967295 /
        // 4294967296.
        lua_pushnumber(state, static_cast<double>(x) / 4294967296.0);
        return 1;
    }
    // Scales the draw to the interval by its high bits. For random(6), span is 6 and x = 2^31
    // gives 3, so the result is 4. Even the full int32 interval, a span of 2^32, keeps x * span
    // within 64 bits.
    const uint64_t span = static_cast<uint64_t>(high - low) + 1;
    lua_pushnumber(state, static_cast<double>(low + static_cast<int64_t>((x * span) >> 32)));
    return 1;
}

int MathRandomSeed(lua_State* state)
{
    // Negative seeds wrap: -1 becomes 4294967295.
    RandomOf(state).Seed(static_cast<uint32_t>(CheckInt32(state, 1)));
    return 0;
}

// tostring(v): as the base library's, but a table, function, userdata or thread without a
// __tostring shows its type only, never its address.
int ToString(lua_State* state)
{
    luaL_checkany(state, 1);
    if (luaL_callmeta(state, 1, "__tostring") != 0)
    {
        return 1;
    }
    switch (lua_type(state, 1))
    {
        case LUA_TNUMBER:
        case LUA_TSTRING:
            // lua_tostring converts the value in place, so it works on a copy and the argument
            // keeps its type.
            lua_pushvalue(state, 1);
            lua_tostring(state, -1);
            break;
        case LUA_TBOOLEAN:
            lua_pushstring(state, lua_toboolean(state, 1) != 0 ? "true" : "false");
            break;
        case LUA_TNIL:
            lua_pushliteral(state, "nil");
            break;
        default:
            lua_pushstring(state, luaL_typename(state, 1));
            break;
    }
    return 1;
}
}  // namespace

void InstallScenarioMath(lua_State* state, VeskRandom& random)
{
    lua_pushcfunction(state, ToString);
    lua_setfield(state, LUA_GLOBALSINDEX, "tostring");
    lua_getfield(state, LUA_GLOBALSINDEX, "math");
    // Without a math table only tostring is replaced. The pop leaves the stack as the caller had
    // it.
    if (!lua_istable(state, -1))
    {
        lua_pop(state, 1);
        return;
    }
    const struct
    {
        const char* name;
        lua_CFunction function;
    } functions[] = {
        {"sin", Unary<VeskMath::Sin>},      {"cos", Unary<VeskMath::Cos>},
        {"tan", Unary<VeskMath::Tan>},      {"asin", Unary<VeskMath::Asin>},
        {"acos", Unary<VeskMath::Acos>},    {"atan", Unary<VeskMath::Atan>},
        {"atan2", Binary<VeskMath::Atan2>}, {"exp", Unary<VeskMath::Exp>},
        {"log", Unary<VeskMath::Log>},      {"log10", Unary<VeskMath::Log10>},
        {"pow", Binary<VeskMath::Pow>},     {"sinh", Unary<VeskMath::Sinh>},
        {"cosh", Unary<VeskMath::Cosh>},    {"tanh", Unary<VeskMath::Tanh>},
    };
    for (const auto& entry : functions)
    {
        lua_pushcfunction(state, entry.function);
        // With the function on top the table is at -2; lua_setfield pops the function, so the
        // table is on top again for the next entry.
        lua_setfield(state, -2, entry.name);
    }
    // A bare pointer that Lua neither owns nor frees. Both closures get the same one, so
    // math.randomseed acts on the sequence math.random draws from.
    lua_pushlightuserdata(state, &random);
    lua_pushcclosure(state, MathRandom, 1);
    lua_setfield(state, -2, "random");
    lua_pushlightuserdata(state, &random);
    lua_pushcclosure(state, MathRandomSeed, 1);
    lua_setfield(state, -2, "randomseed");
    lua_pop(state, 1);
}
