#include "engine/numbrel/detmath.h"

#include <bit>
#include <cmath>  // std::sqrt only, which IEEE 754 requires to be correctly rounded
#include <cstdint>

// Every function widens its float argument to double (exact), approximates in double with a
// relative error of about 2^-50 and rounds the result once to float. Polynomials are Taylor
// series, short because the reduced arguments are small; their coefficients are exact ratios
// that the compiler rounds to double at compile time.

namespace Numbrel
{
namespace
{
constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kPiOver2 = 0x1.921fb54442d18p+0;
constexpr double kPiOver4 = 0x1.921fb54442d18p-1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// pi/2 = part1 + part2 + part3, where part1 and part2 carry 33 bits each, so that k * part1 and
// k * part2 are exact for the quadrant counts k < 2^20 of the short reduction.
constexpr double kPiOver2Part1 = 0x1.921fb544p+0;
constexpr double kPiOver2Part2 = 0x1.0b4611a6p-34;
constexpr double kPiOver2Part3 = 0x1.3198a2e037073p-69;
constexpr float kShortReductionLimit = 0x1p20f;

// Bits of 2/pi after the binary point, most significant first, behind one word of zeros so that
// a window of bits may start before the point.
constexpr uint32_t kTwoOverPiBits[] = {0x00000000, 0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0,
                                       0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561, 0xB7246E3A};

// ln 2 = hi + lo with 44 bits in hi, so that k * hi is exact for |k| < 2^9.
constexpr double kLn2Hi = 0x1.62e42fefa38p-1;
constexpr double kLn2Lo = 0x1.ef35793c76730p-45;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;

// atan(j / 8) for j = 0..8.
constexpr double kAtanOfEighths[] = {
    0.0,
    0x1.fd5ba9aac2f6ep-4,
    0x1.f5b75f92c80ddp-3,
    0x1.6f61941e4def1p-2,
    0x1.dac670561bb4fp-2,
    0x1.1e00babdefeb4p-1,
    0x1.4978fa3269ee1p-1,
    0x1.700a7c5784634p-1,
    0x1.921fb54442d18p-1,
};

constexpr uint32_t kSignBit = 0x80000000u;
constexpr uint32_t kAbsMask = 0x7FFFFFFFu;
constexpr uint32_t kExponentMask = 0x7F800000u;
constexpr uint32_t kQuietBit = 0x00400000u;
constexpr uint32_t kDefaultNaNBits = 0x7FC00000u;

uint32_t BitsOf(float x)
{
    return std::bit_cast<uint32_t>(x);
}

float FromBits(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

bool IsNaN(float x)
{
    return (BitsOf(x) & kAbsMask) > kExponentMask;
}

bool IsInf(float x)
{
    return (BitsOf(x) & kAbsMask) == kExponentMask;
}

bool IsNegative(float x)
{
    return (BitsOf(x) & kSignBit) != 0;
}

float Abs(float x)
{
    return FromBits(BitsOf(x) & kAbsMask);
}

float Quieted(float nan)
{
    return FromBits(BitsOf(nan) | kQuietBit);
}

float InvalidResult()
{
    return FromBits(kDefaultNaNBits);
}

float Infinity()
{
    return FromBits(kExponentMask);
}

float Negated(float x)
{
    return FromBits(BitsOf(x) ^ kSignBit);
}

float WithSignOf(float magnitude, float sign)
{
    return FromBits((BitsOf(magnitude) & kAbsMask) | (BitsOf(sign) & kSignBit));
}

float ToFloat(double x)
{
    return static_cast<float>(x);
}

double ToDouble(float x)
{
    return static_cast<double>(x);
}

// 2^e for -1022 <= e <= 1023, built from its bits.
double PowerOfTwo(int e)
{
    return std::bit_cast<double>(static_cast<uint64_t>(e + 1023) << 52);
}

// Nearest integer to a non-negative x below 2^31; near halves it may be one off, which the
// callers allow for. The conversion truncates, so the result does not depend on the rounding
// mode.
int32_t RoundNonNegative(double x)
{
    return static_cast<int32_t>(x + 0.5);  // NOLINT(bugprone-incorrect-roundings)
}

int32_t RoundToInt(double x)
{
    return x < 0.0 ? -RoundNonNegative(-x) : RoundNonNegative(x);
}

// ---- Sine and cosine --------------------------------------------------------------------------

// An angle written as quadrant * pi/2 + r (modulo 2 pi), with |r| at most a hair above pi/4.
struct ReducedAngle
{
    double r;
    uint32_t quadrant;  // 0..3
};

// Payne-Hanek reduction of a large x = m * 2^e (m the 24-bit significand): x * 2/pi modulo 4 is
// m times the bits of 2/pi from weight 2^(1-e) on; the earlier bits only add multiples of 4.
// 128 bits of 2/pi, multiplied exactly in integers, leave far more than the float needs even
// for the x that lie closest to a multiple of pi/2.
ReducedAngle ReduceLargeAngle(float ax)
{
    const uint32_t bits = BitsOf(ax);
    const uint32_t m = (bits & 0x007FFFFFu) | 0x00800000u;
    const int e = static_cast<int>(bits >> 23) - 150;

    // Window w[0] (top) .. w[3] of the bits of 2/pi weighing 2^(1-e) .. 2^(-126-e).
    const int first = e + 30;  // index in kTwoOverPiBits as a bit string; >= 0 for ax >= 2^20
    const int word = first / 32;
    const int shift = first % 32;
    uint32_t w[4];
    for (int i = 0; i < 4; ++i)
    {
        w[i] = kTwoOverPiBits[word + i] << shift;
        if (shift != 0)
        {
            w[i] |= kTwoOverPiBits[word + i + 1] >> (32 - shift);
        }
    }

    // p = m * w modulo 2^128, so that x * 2/pi = p * 2^-126 modulo 4.
    uint32_t p[4];
    uint64_t carry = 0;
    for (int i = 3; i >= 0; --i)
    {
        const uint64_t t = static_cast<uint64_t>(m) * w[i] + carry;
        p[i] = static_cast<uint32_t>(t);
        carry = t >> 32;
    }

    // Round to the nearest quadrant: the top two bits of p + 2^125.
    p[0] += 0x20000000u;
    const uint32_t quadrant = p[0] >> 30;
    uint64_t hi = ((static_cast<uint64_t>(p[0]) << 32) | p[1]) & ((uint64_t{1} << 62) - 1);
    uint64_t lo = (static_cast<uint64_t>(p[2]) << 32) | p[3];

    // The remainder is (hi:lo) - 2^125; take its sign and magnitude.
    const uint64_t half = uint64_t{1} << 61;
    const bool negative = (hi & half) == 0;
    if (negative)
    {
        const uint64_t borrow = lo != 0 ? 1 : 0;
        lo = 0 - lo;
        hi = half - hi - borrow;
    }
    else
    {
        hi -= half;
    }

    // Top 53 bits of the magnitude, converted exactly, then scaled: r = f * 2^-126 * pi/2.
    uint64_t top;
    int topExponent;  // weight of the lowest bit of top, in units of 2^-126
    if (hi != 0)
    {
        const int n = std::countl_zero(hi);
        top = n == 0 ? hi : (hi << n) | (lo >> (64 - n));
        topExponent = 64 - n;
    }
    else if (lo != 0)
    {
        const int n = std::countl_zero(lo);
        top = lo << n;
        topExponent = -n;
    }
    else
    {
        return {0.0, quadrant};
    }
    const double magnitude =
        static_cast<double>(top >> 11) * PowerOfTwo(topExponent + 11 - 126) * kPiOver2;
    return {negative ? -magnitude : magnitude, quadrant};
}

// Reduces a finite, non-negative x.
ReducedAngle ReduceAngle(float ax)
{
    const double x = ToDouble(ax);
    if (x <= kPiOver4)
    {
        return {x, 0};
    }
    if (ax < kShortReductionLimit)
    {
        // Cody-Waite: x - k * part1 is exact, the later parts are far below the result's ulp.
        const int32_t k = RoundNonNegative(x * kTwoOverPi);
        const double kd = static_cast<double>(k);
        double r = x - kd * kPiOver2Part1;
        r -= kd * kPiOver2Part2;
        r -= kd * kPiOver2Part3;
        return {r, static_cast<uint32_t>(k) & 3u};
    }
    return ReduceLargeAngle(ax);
}

// sin r for |r| <= pi/4 + a hair: Taylor series to r^15 (remainder below 2^-54 relative).
double SinKernel(double r)
{
    constexpr double c3 = -1.0 / 6;
    constexpr double c5 = 1.0 / 120;
    constexpr double c7 = -1.0 / 5040;
    constexpr double c9 = 1.0 / 362880;
    constexpr double c11 = -1.0 / 39916800;
    constexpr double c13 = 1.0 / 6227020800;
    constexpr double c15 = -1.0 / 1307674368000;
    const double r2 = r * r;
    const double poly = c3 + r2 * (c5 + r2 * (c7 + r2 * (c9 + r2 * (c11 + r2 * (c13 + r2 * c15)))));
    return r + r * r2 * poly;
}

// cos r for |r| <= pi/4 + a hair: Taylor series to r^16.
double CosKernel(double r)
{
    constexpr double c2 = -1.0 / 2;
    constexpr double c4 = 1.0 / 24;
    constexpr double c6 = -1.0 / 720;
    constexpr double c8 = 1.0 / 40320;
    constexpr double c10 = -1.0 / 3628800;
    constexpr double c12 = 1.0 / 479001600;
    constexpr double c14 = -1.0 / 87178291200;
    constexpr double c16 = 1.0 / 20922789888000;
    const double r2 = r * r;
    const double poly =
        c2 + r2 * (c4 + r2 * (c6 + r2 * (c8 + r2 * (c10 + r2 * (c12 + r2 * (c14 + r2 * c16))))));
    return 1.0 + r2 * poly;
}

// sin of quadrant * pi/2 + r.
double SinOfReduced(const ReducedAngle& a)
{
    switch (a.quadrant)
    {
        case 0:
            return SinKernel(a.r);
        case 1:
            return CosKernel(a.r);
        case 2:
            return -SinKernel(a.r);
        default:
            return -CosKernel(a.r);
    }
}

// ---- Arctangent -------------------------------------------------------------------------------

// atan(u) for |u| <= 1/16: Taylor series to u^13 (remainder below 2^-56 relative).
double AtanKernel(double u)
{
    constexpr double c3 = -1.0 / 3;
    constexpr double c5 = 1.0 / 5;
    constexpr double c7 = -1.0 / 7;
    constexpr double c9 = 1.0 / 9;
    constexpr double c11 = -1.0 / 11;
    constexpr double c13 = 1.0 / 13;
    const double u2 = u * u;
    const double poly = c3 + u2 * (c5 + u2 * (c7 + u2 * (c9 + u2 * (c11 + u2 * c13))));
    return u + u * u2 * poly;
}

// atan(num / den) in [0, pi/2] for num, den >= 0, not both zero, both finite. The quotient is
// taken with the larger part as divisor, then split at the nearest j/8:
// atan(t) = atan(j/8) + atan((t - j/8) / (1 + t j/8)).
double AtanOfRatio(double num, double den)
{
    const bool inverted = num > den;
    const double t = inverted ? den / num : num / den;
    const int32_t j = RoundNonNegative(t * 8.0);
    const double c = static_cast<double>(j) * 0.125;
    const double u = (t - c) / (1.0 + t * c);
    const double a = kAtanOfEighths[j] + AtanKernel(u);
    return inverted ? kPiOver2 - a : a;
}

// ---- Exponential and logarithm ----------------------------------------------------------------

// e^t for any double t; below -200 it is 0 and above 200 infinity, both far outside float range.
double ExpOfDouble(double t)
{
    if (t > 200.0)
    {
        return ToDouble(Infinity());
    }
    if (t < -200.0)
    {
        return 0.0;
    }
    // t = k ln2 + r with |r| <= ln2 / 2 + a hair; e^r by its Taylor series to r^13.
    const int32_t k = RoundToInt(t * kInvLn2);
    const double kd = static_cast<double>(k);
    const double r = (t - kd * kLn2Hi) - kd * kLn2Lo;
    constexpr double c2 = 1.0 / 2;
    constexpr double c3 = 1.0 / 6;
    constexpr double c4 = 1.0 / 24;
    constexpr double c5 = 1.0 / 120;
    constexpr double c6 = 1.0 / 720;
    constexpr double c7 = 1.0 / 5040;
    constexpr double c8 = 1.0 / 40320;
    constexpr double c9 = 1.0 / 362880;
    constexpr double c10 = 1.0 / 3628800;
    constexpr double c11 = 1.0 / 39916800;
    constexpr double c12 = 1.0 / 479001600;
    constexpr double c13 = 1.0 / 6227020800;
    const double poly =
        c2 +
        r * (c3 +
             r * (c4 +
                  r * (c5 +
                       r * (c6 +
                            r * (c7 +
                                 r * (c8 +
                                      r * (c9 + r * (c10 + r * (c11 + r * (c12 + r * c13))))))))));
    const double er = 1.0 + r + r * r * poly;
    return er * PowerOfTwo(k);
}

// ln x for a finite x > 0 (denormals included). x = 2^e m with m in [sqrt(1/2), sqrt(2)), and
// ln m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| <= 0.1716, by its series to s^19.
double LogOfPositive(float x)
{
    const uint64_t bits = std::bit_cast<uint64_t>(ToDouble(x));  // a normal double
    int e = static_cast<int>(bits >> 52) - 1023;
    double m = std::bit_cast<double>((bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1023} << 52));
    if (m > kSqrt2)
    {
        m *= 0.5;
        ++e;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    constexpr double c3 = 1.0 / 3;
    constexpr double c5 = 1.0 / 5;
    constexpr double c7 = 1.0 / 7;
    constexpr double c9 = 1.0 / 9;
    constexpr double c11 = 1.0 / 11;
    constexpr double c13 = 1.0 / 13;
    constexpr double c15 = 1.0 / 15;
    constexpr double c17 = 1.0 / 17;
    constexpr double c19 = 1.0 / 19;
    const double poly =
        c3 +
        s2 * (c5 +
              s2 * (c7 + s2 * (c9 + s2 * (c11 + s2 * (c13 + s2 * (c15 + s2 * (c17 + s2 * c19)))))));
    const double logM = 2.0 * s + 2.0 * s * s2 * poly;
    const double ed = static_cast<double>(e);
    return ed * kLn2Hi + (ed * kLn2Lo + logM);
}

// ---- Power ------------------------------------------------------------------------------------

enum class IntegerKind
{
    NotInteger,
    Odd,
    Even,
};

// Whether a finite y is an integer, and which.
IntegerKind ClassifyInteger(float y)
{
    const uint32_t bits = BitsOf(y);
    const int exponent = static_cast<int>((bits >> 23) & 0xFFu);
    if (exponent < 127)
    {
        return (bits & kAbsMask) == 0 ? IntegerKind::Even : IntegerKind::NotInteger;
    }
    if (exponent > 150)
    {
        return IntegerKind::Even;
    }
    const int fractionBits = 150 - exponent;
    const uint32_t significand = (bits & 0x007FFFFFu) | 0x00800000u;
    if (fractionBits > 0 && (significand & ((1u << fractionBits) - 1)) != 0)
    {
        return IntegerKind::NotInteger;
    }
    return ((significand >> fractionBits) & 1u) != 0 ? IntegerKind::Odd : IntegerKind::Even;
}
// Floor (towardNegative) or ceil of a finite x with |x| >= 1 or of any x when the integral part
// is 0, by clearing the fraction bits of the significand.
float RoundTowards(float x, bool towardNegative)
{
    const uint32_t bits = BitsOf(x);
    const int exponent = static_cast<int>((bits >> 23) & 0xFFu) - 127;
    if (exponent >= 23)
    {
        return x;  // integral already, or infinite
    }
    const bool negative = IsNegative(x);
    const bool awayFromZero = negative == towardNegative;
    if (exponent < 0)
    {
        // |x| < 1: the result is a signed zero or +-1.
        if ((bits & kAbsMask) == 0 || !awayFromZero)
        {
            return FromBits(bits & kSignBit);
        }
        return negative ? -1.0f : 1.0f;
    }
    const uint32_t fractionMask = 0x007FFFFFu >> exponent;
    if ((bits & fractionMask) == 0)
    {
        return x;
    }
    uint32_t rounded = bits;
    if (awayFromZero)
    {
        rounded += 0x00800000u >> exponent;  // a carry into the exponent is the right result
    }
    return FromBits(rounded & ~fractionMask);
}
}  // namespace

float Sqrt(float x)
{
    if (IsNaN(x))
    {
        return Quieted(x);
    }
    if (IsNegative(x) && BitsOf(x) != kSignBit)
    {
        return InvalidResult();
    }
    return std::sqrt(x);
}

float Floor(float x)
{
    return IsNaN(x) ? Quieted(x) : RoundTowards(x, true);
}

float Ceil(float x)
{
    return IsNaN(x) ? Quieted(x) : RoundTowards(x, false);
}

float Fabs(float x)
{
    return Abs(x);
}

float Sin(float x)
{
    if (IsNaN(x))
    {
        return Quieted(x);
    }
    if (IsInf(x))
    {
        return InvalidResult();
    }
    const float s = ToFloat(SinOfReduced(ReduceAngle(Abs(x))));
    return IsNegative(x) ? Negated(s) : s;
}

float Cos(float x)
{
    if (IsNaN(x))
    {
        return Quieted(x);
    }
    if (IsInf(x))
    {
        return InvalidResult();
    }
    ReducedAngle a = ReduceAngle(Abs(x));
    a.quadrant = (a.quadrant + 1) & 3u;  // cos y = sin(y + pi/2)
    return ToFloat(SinOfReduced(a));
}

float Tan(float x)
{
    if (IsNaN(x))
    {
        return Quieted(x);
    }
    if (IsInf(x))
    {
        return InvalidResult();
    }
    const ReducedAngle a = ReduceAngle(Abs(x));
    const double s = SinKernel(a.r);
    const double c = CosKernel(a.r);
    // An odd quadrant never has r = 0: no float is a multiple of pi/2.
    const float t = ToFloat((a.quadrant & 1u) == 0 ? s / c : -c / s);
    return IsNegative(x) ? Negated(t) : t;
}

float Asin(float x)
{
    if (IsNaN(x))
    {
        return Quieted(x);
    }
    const float ax = Abs(x);
    if (ax > 1.0f)
    {
        return InvalidResult();
    }
    if (ax == 0.0f)
    {
        return x;
    }
    // asin a = atan(a / sqrt(1 - a^2)); (1 - a)(1 + a) keeps the precision near 1.
    const double a = ToDouble(ax);
    const double c = std::sqrt((1.0 - a) * (1.0 + a));
    return WithSignOf(ToFloat(AtanOfRatio(a, c)), x);
}

float Acos(float x)
{
    if (IsNaN(x))
    {
        return Quieted(x);
    }
    const float ax = Abs(x);
    if (ax > 1.0f)
    {
        return InvalidResult();
    }
    // acos x = atan(sqrt(1 - x^2) / x), reflected about pi/2 for negative x.
    const double a = ToDouble(ax);
    const double s = std::sqrt((1.0 - a) * (1.0 + a));
    const double angle = AtanOfRatio(s, a);
    return ToFloat(x < 0.0f ? kPi - angle : angle);
}

float Atan(float x)
{
    if (IsNaN(x))
    {
        return Quieted(x);
    }
    if (IsInf(x))
    {
        return WithSignOf(ToFloat(kPiOver2), x);
    }
    if (x == 0.0f)
    {
        return x;
    }
    return WithSignOf(ToFloat(AtanOfRatio(ToDouble(Abs(x)), 1.0)), x);
}

float Atan2(float y, float x)
{
    if (IsNaN(y))
    {
        return Quieted(y);
    }
    if (IsNaN(x))
    {
        return Quieted(x);
    }
    const bool left = IsNegative(x);  // -0 counts as left, as in C
    double angle;                     // of (|x| or -|x|, |y|), in [0, pi]
    if (IsInf(x) && IsInf(y))
    {
        angle = left ? 3.0 * kPiOver4 : kPiOver4;
    }
    else if (IsInf(y) || (x == 0.0f && y != 0.0f))
    {
        angle = kPiOver2;
    }
    else if (IsInf(x) || y == 0.0f)
    {
        angle = left ? kPi : 0.0;
    }
    else
    {
        // Both finite and non-zero: the quotient of floats never leaves double range.
        const double a = AtanOfRatio(ToDouble(Abs(y)), ToDouble(Abs(x)));
        angle = left ? kPi - a : a;
    }
    return WithSignOf(ToFloat(angle), y);
}

float Exp(float x)
{
    if (IsNaN(x))
    {
        return Quieted(x);
    }
    if (IsInf(x))
    {
        return IsNegative(x) ? 0.0f : x;
    }
    // The double result is normal for every float x; rounding it to float gives the overflow to
    // infinity and the gradual underflow.
    return ToFloat(ExpOfDouble(ToDouble(x)));
}

float Log(float x)
{
    if (IsNaN(x))
    {
        return Quieted(x);
    }
    if (x == 0.0f)
    {
        return Negated(Infinity());
    }
    if (IsNegative(x))
    {
        return InvalidResult();
    }
    if (IsInf(x))
    {
        return x;
    }
    return ToFloat(LogOfPositive(x));
}

float Pow(float x, float y)
{
    if (y == 0.0f || x == 1.0f)
    {
        return 1.0f;
    }
    if (IsNaN(x))
    {
        return Quieted(x);
    }
    if (IsNaN(y))
    {
        return Quieted(y);
    }
    const float ax = Abs(x);
    if (IsInf(y))
    {
        if (ax == 1.0f)
        {
            return 1.0f;  // x is -1
        }
        return (ax < 1.0f) == IsNegative(y) ? Infinity() : 0.0f;
    }
    const bool oddPower = ClassifyInteger(y) == IntegerKind::Odd;
    const bool negativeResult = IsNegative(x) && oddPower;
    if (ax == 0.0f || IsInf(x))
    {
        // |x|^y is 0 or infinity; the sign follows x for odd y.
        const bool large = (ax == 0.0f) == IsNegative(y);
        const float magnitude = large ? Infinity() : 0.0f;
        return negativeResult ? Negated(magnitude) : magnitude;
    }
    if (IsNegative(x) && ClassifyInteger(y) == IntegerKind::NotInteger)
    {
        return InvalidResult();
    }
    // |x|^y = e^(y ln|x|); ln|x| has a relative error near 2^-52, so the product's absolute
    // error stays below 2^-44 over the range where the result is a finite non-zero float.
    const float magnitude = ToFloat(ExpOfDouble(ToDouble(y) * LogOfPositive(ax)));
    return negativeResult ? Negated(magnitude) : magnitude;
}
}  // namespace Numbrel
