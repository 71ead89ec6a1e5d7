/*
 * Evaluates a clamped uniform cubic B-spline in the ground plane, measures it by arc length and
 * reads and writes it as a chunk. A top-level curve owns two nested curves, one for widths and one
 * for second values, which hold their numbers in y and have no nested curves themselves.
 * SetControlPoints rebuilds the knots whenever the points change, because Evaluate pairs the two
 * by index. Evaluate supplies Speed, LengthTo integrates Speed, and Search inverts LengthTo to
 * turn a distance into a parameter.
 */
#include "game/dirt/stripcurve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/filesystem/chunky.h"

namespace Dirt
{
namespace
{
constexpr uint32_t kFolderVersion = 2000;
constexpr uint32_t kDataVersion = 2002;

// The non-zero cubic basis functions at t (span s: functions s - 3 .. s) and their first
// derivatives, by the Cox-de Boor recurrence over the knots.
struct Basis
{
    int32_t span = 3;
    std::array<float, 4> value{};
    std::array<float, 4> derivative{};
};

// Needs at least four control points and the knots Build made for that same count. Past either end
// t is clamped, so the result is the end point with the end's own derivative, not zero. With 4
// points and t = 0.5 the knots are 0 0 0 0 1 1 1 1, the span is 3, the values are 0.125, 0.375,
// 0.375, 0.125 and the derivatives -0.75, -0.75, 0.75, 0.75.
Basis BasisAt(const std::vector<float>& knots, int32_t count, float t)
{
    Basis out;
    if (t <= 0.0f)
    {
        t = 0.0f;
        out.span = 3;
    }
    else if (t >= 1.0f)
    {
        t = 1.0f;
        out.span = count - 1;
    }
    else
    {
        // The inner knots are evenly spaced, so the span comes from a multiplication instead of a
        // search. With 6 points and t = 0.5 this is 3 + int(1.5) = 4, and t lies between knots 4
        // (1/3) and 5 (2/3).
        out.span = 3 + static_cast<int32_t>(t * static_cast<float>(count - 3));
        // For t just below 1 the product can round up to count - 3, which would give a span one
        // past the last.
        out.span = std::min(out.span, count - 1);
    }
    const int32_t s = out.span;
    const auto knot = [&](int32_t i) { return knots[static_cast<size_t>(i)]; };
    const auto ratio = [](float num, float den) { return den != 0.0f ? num / den : 0.0f; };
    // n[k][j]: the degree-k function s - k + j, for j = 0 .. k.
    float n[4][4] = {};
    n[0][0] = 1.0f;
    for (int32_t k = 1; k <= 3; ++k)
    {
        for (int32_t j = 0; j <= k; ++j)
        {
            const int32_t i = s - k + j;  // the function's index
            float value = 0.0f;
            if (j > 0)  // N(i, k-1) is row k-1's j-1
            {
                value += ratio(t - knot(i), knot(i + k) - knot(i)) * n[k - 1][j - 1];
            }
            if (j < k)  // N(i+1, k-1) is row k-1's j
            {
                value += ratio(knot(i + k + 1) - t, knot(i + k + 1) - knot(i + 1)) * n[k - 1][j];
            }
            n[k][j] = value;
        }
    }
    for (int32_t j = 0; j <= 3; ++j)
    {
        const int32_t i = s - 3 + j;
        out.value[static_cast<size_t>(j)] = n[3][j];
        // d/dt N(i, 3) = 3 N(i, 2) / (k(i+3) - k(i)) - 3 N(i+1, 2) / (k(i+4) - k(i+1)).
        float d = 0.0f;
        if (j > 0)
        {
            d += ratio(3.0f * n[2][j - 1], knot(i + 3) - knot(i));
        }
        if (j < 3)
        {
            d -= ratio(3.0f * n[2][j], knot(i + 4) - knot(i + 1));
        }
        out.derivative[static_cast<size_t>(j)] = d;
    }
    return out;
}
}  // namespace

// Makes count + 4 knots: four zeros, the even inner steps, then four ones, so that the curve
// starts and ends exactly on its first and last points. Six points give 0 0 0 0 1/3 2/3 1 1 1 1.
// The division runs only from five points up, so its divisor is at least 2; a count of 0 leaves
// just four zeros.
void StripCurveBasis::Build(int32_t controlPoints)
{
    count = controlPoints;
    degree = 3;
    clamped = true;
    uniform = true;
    knots.assign(static_cast<size_t>(std::max(controlPoints, 0) + 4), 0.0f);
    for (int32_t i = 4; i < controlPoints; ++i)
    {
        knots[static_cast<size_t>(i)] =
            static_cast<float>(i - 3) / static_cast<float>(controlPoints - 3);
    }
    for (int32_t i = std::max(controlPoints, 4); i < controlPoints + 4; ++i)
    {
        knots[static_cast<size_t>(i)] = 1.0f;
    }
}

StripCurve::StripCurve() : m_width(new StripCurve(0)), m_second(new StripCurve(0))
{
    m_basis.Build(0);
}

// Builds a nested curve, whose own width and second curves stay null. The default constructor must
// use this one for its members, or it would call itself without end.
StripCurve::StripCurve(int /*nested*/)
{
    m_basis.Build(0);
}

StripCurve::StripCurve(const std::vector<Math::Vector2f>& points, float width)
{
    SetControlPoints(points);
    m_width = ScalarCurve(std::vector<float>(points.size(), width));
    m_second = ScalarCurve(std::vector<float>(points.size(), 0.0f));
}

StripCurve::~StripCurve() = default;

// Leaves the width and second curves as they were, so after a change in the number of points their
// counts differ until SetPointsAndValues replaces them.
void StripCurve::SetControlPoints(const std::vector<Math::Vector2f>& points)
{
    m_wrapCount = 0;
    m_points = points;
    m_basis.Build(static_cast<int32_t>(m_points.size()));
}

void StripCurve::SetPointsAndValues(const std::vector<Math::Vector2f>& points,
                                    const std::vector<float>& widths,
                                    const std::vector<float>& secondValues)
{
    // Lists of different lengths change nothing, and the caller is not told.
    if (points.size() != widths.size() || points.size() != secondValues.size())
    {
        return;
    }
    SetControlPoints(points);
    m_width = ScalarCurve(widths);
    m_second = ScalarCurve(secondValues);
}

std::unique_ptr<StripCurve> StripCurve::Clone() const
{
    auto copy = std::make_unique<StripCurve>();
    copy->m_closed = m_closed;
    // ValuesOf returns one value per point, so the length check in SetPointsAndValues passes here.
    // That call does not touch m_closed, which is why it is copied separately.
    copy->SetPointsAndValues(m_points, ValuesOf(m_width.get()), ValuesOf(m_second.get()));
    return copy;
}

// Having as many points as the main curve gives it the same knots, so at a given t width i is
// weighted exactly as point i is. ValueAt reads only y; x merely spreads the values over 0 to 1,
// as 0, 0.25, 0.5, 0.75, 1 for five.
std::unique_ptr<StripCurve> StripCurve::ScalarCurve(const std::vector<float>& values)
{
    std::unique_ptr<StripCurve> curve(new StripCurve(0));
    std::vector<Math::Vector2f> points;
    const size_t n = values.size();
    for (size_t i = 0; i < n; ++i)
    {
        const float p = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        points.push_back({p, values[i]});
    }
    curve->SetControlPoints(points);
    return curve;
}

// Returns the control values, not points on the curve, fitted to this curve's point count: missing
// ones, or a null curve, give 0 and surplus ones are dropped.
std::vector<float> StripCurve::ValuesOf(const StripCurve* curve) const
{
    std::vector<float> values(m_points.size(), 0.0f);
    for (size_t i = 0; curve != nullptr && i < values.size() && i < curve->m_points.size(); ++i)
    {
        values[i] = curve->m_points[i].y;
    }
    return values;
}

// Either output may be null. With fewer than kMinPoints points no basis is computed and nothing is
// summed.
void StripCurve::Evaluate(float t, Math::Vector2f* position, Math::Vector2f* derivative) const
{
    Math::Vector2f p;
    Math::Vector2f d;
    const auto count = static_cast<int32_t>(m_points.size());
    if (count >= static_cast<int32_t>(kMinPoints))
    {
        const Basis basis = BasisAt(m_basis.knots, count, t);
        for (int32_t j = 0; j < 4; ++j)
        {
            const Math::Vector2f& point = m_points[static_cast<size_t>(basis.span - 3 + j)];
            const float w = basis.value[static_cast<size_t>(j)];
            const float dw = basis.derivative[static_cast<size_t>(j)];
            p.x += point.x * w;
            p.y += point.y * w;
            d.x += point.x * dw;
            d.y += point.y * dw;
        }
    }
    if (position != nullptr)
    {
        *position = p;
    }
    if (derivative != nullptr)
    {
        *derivative = d;
    }
}

float StripCurve::ValueAt(float t) const
{
    Math::Vector2f p;
    Evaluate(t, &p, nullptr);
    return p.y;
}

float StripCurve::Speed(float t) const
{
    Math::Vector2f d;
    Evaluate(t, nullptr, &d);
    return std::sqrt(d.x * d.x + d.y * d.y);
}

float StripCurve::Length() const
{
    return LengthTo(1.0f);
}

// Each row halves the step and samples only the new midpoints, so the five rows cost 17 Speed
// calls. With speeds 10, 4, 10 at the start, middle and end of [0, 1], the first row gives 10, the
// second 0.5 x 10 + 0.5 x 4 = 7, and extrapolation gives (4 x 7 - 10) / 3 = 6.
float StripCurve::LengthTo(float t) const
{
    // Romberg over [0, t], five rows: the trapezoid, then halved steps extrapolated.
    constexpr int kRows = 5;
    float r[kRows][kRows] = {};
    const float a = 0.0f;
    const float b = t;
    float h = b - a;
    r[0][0] = h * (Speed(a) + Speed(b)) * 0.5f;
    int points = 1;
    for (int i = 1; i < kRows; ++i)
    {
        h *= 0.5f;
        float sum = 0.0f;
        for (int k = 0; k < points; ++k)
        {
            sum += Speed(a + h * static_cast<float>(2 * k + 1));
        }
        r[i][0] = 0.5f * r[i - 1][0] + h * sum;
        float factor = 1.0f;
        for (int k = 1; k <= i; ++k)
        {
            factor *= 4.0f;
            r[i][k] = (factor * r[i][k - 1] - r[i - 1][k - 1]) / (factor - 1.0f);
        }
        points *= 2;
    }
    return r[kRows - 1][kRows - 1];
}

float StripCurve::ParameterAtLength(float s) const
{
    return Search(s, false);
}

float StripCurve::ParameterAtLengthDamped(float s) const
{
    return Search(s, true);
}

// Newton's method on LengthTo(t) - s, whose derivative is Speed(t). It stops within 0.1 of the
// wanted length, and callers must check for kNotFound. For length 120 and s = 30 the first guess
// is 0.25; if the length there is 40 and the speed 200, the next t is 0.25 - 10 / 200 = 0.2.
float StripCurve::Search(float s, bool damped) const
{
    const float length = Length();
    if (s <= 0.0f)
    {
        return 0.0f;
    }
    // Also catches a curve of zero length, so the division below never has a zero divisor.
    if (s >= length)
    {
        return 1.0f;
    }
    float t = s / length;
    float factor = 1.0f;
    float lastError = 0.0f;
    for (int step = 0; step < 100; ++step)
    {
        const float error = LengthTo(std::clamp(t, 0.0f, 1.0f)) - s;
        if (std::fabs(error) < 0.1f)
        {
            return t;
        }
        if (damped && step > 0)
        {
            // An error that grew cuts the step to a tenth; one that did not lets it grow tenfold
            // again, up to a full step. Errors of 2, 5, 3 give factors of 1, 0.1, 1.
            factor = std::fabs(error) > std::fabs(lastError) ? factor * 0.1f
                                                             : std::min(1.0f, factor * 10.0f);
        }
        lastError = error;
        const float speed = Speed(t);
        // Written as a negation so that a NaN speed ends the search too, as well as a standstill.
        if (!(speed > 0.0f))
        {
            return kNotFound;
        }
        t = std::clamp(t - factor * error / speed, 0.0f, 1.0f);
    }
    return kNotFound;
}
void StripCurve::Save(fs::Chunky& writer) const
{
    writer.WriteFolderChunk("STSP", kFolderVersion);
    writer.WriteDataChunk("DATA", kDataVersion);
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(m_points.size()));
    for (const Math::Vector2f& point : m_points)
    {
        out.WriteFloat(point.x);
        out.WriteFloat(point.y);
    }
    // Widths go before second values, each list with its own count, in the order Load reads them.
    // ValuesOf makes both as long as the point list, which Load insists on.
    for (const StripCurve* curve : {m_width.get(), m_second.get()})
    {
        const std::vector<float> values = ValuesOf(curve);
        out.WriteUInt32(static_cast<uint32_t>(values.size()));
        for (const float value : values)
        {
            out.WriteFloat(value);
        }
    }
    writer.PopChunk();
    writer.PopChunk();
}

void StripCurve::Load(fs::Chunky& reader)
{
    reader.ReadFolderChunk("STSP", kFolderVersion);
    reader.ReadDataChunk("DATA", kDataVersion);
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    const uint32_t count = reader.ReadCount(8, "strip curve points");
    std::vector<Math::Vector2f> points(count);
    for (Math::Vector2f& point : points)
    {
        point.x = in.ReadFloat();
        point.y = in.ReadFloat();
    }
    std::vector<float> lists[2];
    for (std::vector<float>& values : lists)
    {
        values.resize(reader.ReadCount(4, "strip curve values"));
        for (float& value : values)
        {
            value = in.ReadFloat();
        }
    }
    reader.PopChunk();
    reader.PopChunk();
    // Fewer points, or value lists of other lengths, cannot make a curve (the values' parameter
    // i / (m - 1) would divide by zero).
    if (count < kMinPoints || lists[0].size() != count || lists[1].size() != count)
    {
        throw fs::Chunky::Exception("terrain: a strip curve of " + std::to_string(count) +
                                    " points with " + std::to_string(lists[0].size()) +
                                    " widths and " + std::to_string(lists[1].size()) +
                                    " second values");
    }
    SetPointsAndValues(points, lists[0], lists[1]);
}
}  // namespace Dirt
