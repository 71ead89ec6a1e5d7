#pragma once

// The curve a strip follows: a clamped uniform cubic B-spline in the ground plane (x, z), with
// two scalar curves over the same parameter (the width, and a second value that is kept but not
// drawn). Control points of the scalar curves are (i / (n - 1), value). The ribbon builder walks
// the curve by arc length: `Length`, `LengthTo` and the parameter at a length, which answers
// kNotFound when its search fails. Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector.h"

namespace fs
{
class Chunky;
}

namespace Dirt
{
// The knots of a clamped uniform cubic B-spline of `count` control points.
struct StripCurveBasis
{
    int32_t count = 0;
    int32_t degree = 3;
    std::vector<float> knots;  // count + 4 values
    bool clamped = true;
    bool uniform = true;

    void Build(int32_t controlPoints);
};

class StripCurve
{
public:
    static constexpr float kNotFound = 3.4028235e38f;
    static constexpr uint32_t kMinPoints = 4;

    // Empty, with two empty nested curves.
    StripCurve();
    // The points, a width curve of `width` everywhere and a second value curve of 0.
    StripCurve(const std::vector<Math::Vector2f>& points, float width);
    ~StripCurve();
    StripCurve(const StripCurve&) = delete;
    StripCurve& operator=(const StripCurve&) = delete;

    void SetControlPoints(const std::vector<Math::Vector2f>& points);
    // Nothing unless the three lists have the same length.
    void SetPointsAndValues(const std::vector<Math::Vector2f>& points,
                            const std::vector<float>& widths,
                            const std::vector<float>& secondValues);
    std::unique_ptr<StripCurve> Clone() const;

    // Position and derivative at t (clamped to 0..1); either output may be null. A curve of
    // fewer than four points evaluates to (0, 0).
    void Evaluate(float t, Math::Vector2f* position, Math::Vector2f* derivative) const;
    float Speed(float t) const;
    float Length() const;
    float LengthTo(float t) const;
    float ParameterAtLength(float s) const;
    float ParameterAtLengthDamped(float s) const;

    // The "STSP" folder: the control points, then each point's width and second value.
    void Save(fs::Chunky& writer) const;
    // Refused (fs::Chunky::Exception) unless it holds at least four points and as many widths
    // and second values; the curve is unchanged then.
    void Load(fs::Chunky& reader);

    const std::vector<Math::Vector2f>& GetControlPoints() const { return m_points; }
    const StripCurveBasis& GetBasis() const { return m_basis; }
    const StripCurve* GetWidthCurve() const { return m_width.get(); }
    const StripCurve* GetSecondValueCurve() const { return m_second.get(); }
    // The scalar curve's value at t (its control points' second coordinate, interpolated).
    float ValueAt(float t) const;

private:
    // A nested curve: no curves of its own.
    explicit StripCurve(int nested);
    // A scalar curve of (i / (n - 1), value i).
    static std::unique_ptr<StripCurve> ScalarCurve(const std::vector<float>& values);
    // The nested curve's control values, one per control point of this curve (0 when short).
    std::vector<float> ValuesOf(const StripCurve* curve) const;
    float Search(float s, bool damped) const;

    std::vector<Math::Vector2f> m_points;
    bool m_closed = false;
    StripCurveBasis m_basis;
    int32_t m_wrapCount = 0;
    std::unique_ptr<StripCurve> m_width;
    std::unique_ptr<StripCurve> m_second;
};
}  // namespace Dirt
