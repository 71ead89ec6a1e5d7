#include "game/dirt/stripcurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"

namespace
{
using Dirt::StripCurve;
using Math::Vector2f;

Vector2f At(const StripCurve& curve, float t)
{
    Vector2f p;
    curve.Evaluate(t, &p, nullptr);
    return p;
}
}  // namespace

// The clamped uniform knots: four points make one Bezier segment from the first point to the
// last; five have the interior knot 0.5; parameters outside 0..1 are clamped.
TEST(StripCurve, KnotsAndEndPoints)
{
    const StripCurve bezier({{0, 0}, {1, 2}, {3, 2}, {4, 0}}, 1.0f);
    EXPECT_EQ(bezier.GetBasis().knots, (std::vector<float>{0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(At(bezier, 0.0f).x, 0.0f);
    EXPECT_FLOAT_EQ(At(bezier, 1.0f).x, 4.0f);
    EXPECT_FLOAT_EQ(At(bezier, 1.0f).y, 0.0f);
    EXPECT_FLOAT_EQ(At(bezier, -3.0f).x, 0.0f);
    EXPECT_FLOAT_EQ(At(bezier, 7.0f).x, 4.0f);
    // The Bezier midpoint: (P0 + 3 P1 + 3 P2 + P3) / 8.
    EXPECT_NEAR(At(bezier, 0.5f).x, 2.0f, 1e-6f);
    EXPECT_NEAR(At(bezier, 0.5f).y, 1.5f, 1e-6f);
    // The derivative at 0 is 3 (P1 - P0).
    Vector2f d;
    bezier.Evaluate(0.0f, nullptr, &d);
    EXPECT_NEAR(d.x, 3.0f, 1e-5f);
    EXPECT_NEAR(d.y, 6.0f, 1e-5f);

    const StripCurve five({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 1.0f);
    EXPECT_EQ(five.GetBasis().knots, (std::vector<float>{0, 0, 0, 0, 0.5f, 1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(At(five, 1.0f).x, 4.0f);
    // Evenly spaced collinear points: the curve runs along them, the midpoint at x = 2.
    EXPECT_NEAR(At(five, 0.5f).x, 2.0f, 1e-5f);
}

// Arc length by Romberg integration and the parameter at a length by Newton's method.
TEST(StripCurve, LengthsAndTheParameterAtALength)
{
    const StripCurve line({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}, 3.0f);
    EXPECT_NEAR(line.Length(), 40.0f, 1e-2f);
    EXPECT_NEAR(line.LengthTo(0.0f), 0.0f, 1e-6f);

    const StripCurve arch({{0, 0}, {2, 4}, {6, 4}, {8, 0}}, 1.0f);  // symmetric
    const float half = 0.5f * arch.Length();
    const float t = arch.ParameterAtLength(half);
    ASSERT_NE(t, StripCurve::kNotFound);
    EXPECT_NEAR(arch.LengthTo(t), half, 0.1f);
    EXPECT_NEAR(t, 0.5f, 0.02f);
    const float damped = arch.ParameterAtLengthDamped(half);
    ASSERT_NE(damped, StripCurve::kNotFound);
    EXPECT_NEAR(arch.LengthTo(damped), half, 0.1f);

    EXPECT_EQ(arch.ParameterAtLength(-1.0f), 0.0f);
    EXPECT_EQ(arch.ParameterAtLength(arch.Length() + 5.0f), 1.0f);
}

// The width and second value curves: a strip of width 3 is 3 wide everywhere; lists of
// different lengths change nothing; a clone keeps the points and the per-point values.
TEST(StripCurve, WidthCurvesAndClones)
{
    const StripCurve strip({{0, 0}, {5, 1}, {10, -1}, {15, 0}, {20, 2}}, 3.0f);
    ASSERT_NE(strip.GetWidthCurve(), nullptr);
    for (const float t : {0.0f, 0.3f, 0.5f, 0.77f, 1.0f})
    {
        EXPECT_NEAR(strip.GetWidthCurve()->ValueAt(t), 3.0f, 1e-5f) << t;
        EXPECT_NEAR(strip.GetSecondValueCurve()->ValueAt(t), 0.0f, 1e-6f) << t;
    }
    EXPECT_EQ(strip.GetWidthCurve()->GetControlPoints()[4].x, 1.0f);

    StripCurve edited;
    const std::vector<Vector2f> points{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    edited.SetPointsAndValues(points, {1, 2, 3, 4}, {0, 0, 1, 1});
    edited.SetPointsAndValues({{9, 9}}, {1, 2}, {0});  // lengths differ: unchanged
    EXPECT_EQ(edited.GetControlPoints().size(), 4u);
    EXPECT_FLOAT_EQ(edited.GetWidthCurve()->ValueAt(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(edited.GetWidthCurve()->ValueAt(1.0f), 4.0f);

    const std::unique_ptr<StripCurve> copy = edited.Clone();
    EXPECT_EQ(copy->GetControlPoints(), edited.GetControlPoints());
    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_EQ(copy->GetWidthCurve()->GetControlPoints()[i],
                  edited.GetWidthCurve()->GetControlPoints()[i]);
        EXPECT_EQ(copy->GetSecondValueCurve()->GetControlPoints()[i],
                  edited.GetSecondValueCurve()->GetControlPoints()[i]);
    }

    // Too few points to be a curve: it evaluates to the origin, with no length.
    const StripCurve empty;
    EXPECT_EQ(At(empty, 0.5f), (Vector2f{0, 0}));
    EXPECT_EQ(empty.Length(), 0.0f);
}

namespace
{
std::vector<uint8_t> Saved(const StripCurve& curve)
{
    fs::RamStream stream;
    stream.Open(0);
    fs::Chunky writer(stream, fs::Chunky::kPlatformNative);
    curve.Save(writer);
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

void LoadInto(StripCurve& curve, const std::vector<uint8_t>& bytes)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky reader(stream, fs::Chunky::kPlatformNative);
    curve.Load(reader);
}

// "STSP" bytes: a folder and its data chunk with the given lists.
std::vector<uint8_t> Stsp(const std::vector<Vector2f>& points, const std::vector<float>& widths,
                          const std::vector<float>& seconds)
{
    fs::RamStream stream;
    stream.Open(0);
    fs::Chunky writer(stream, fs::Chunky::kPlatformNative);
    writer.WriteFolderChunk("STSP", 2000);
    writer.WriteDataChunk("DATA", 2002);
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(points.size()));
    for (const Vector2f& p : points)
    {
        out.WriteFloat(p.x);
        out.WriteFloat(p.y);
    }
    for (const std::vector<float>* values : {&widths, &seconds})
    {
        out.WriteUInt32(static_cast<uint32_t>(values->size()));
        for (const float v : *values)
        {
            out.WriteFloat(v);
        }
    }
    writer.PopChunk();
    writer.PopChunk();
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}
}  // namespace

// Saving and loading keeps the points and the per-point widths and second values exactly, and
// saves the same bytes again.
TEST(StripCurve, SaveAndLoadKeepEveryValue)
{
    StripCurve curve;
    curve.SetPointsAndValues({{0, 0}, {1.25f, 3}, {2, -1}, {7.5f, 0.1f}, {9, 9}},
                             {4, 4.5f, 5, 3, 1}, {0, 0.25f, 1, 0, 2});
    const std::vector<uint8_t> bytes = Saved(curve);
    StripCurve loaded;
    LoadInto(loaded, bytes);
    EXPECT_EQ(loaded.GetControlPoints(), curve.GetControlPoints());
    EXPECT_EQ(loaded.GetWidthCurve()->GetControlPoints(),
              curve.GetWidthCurve()->GetControlPoints());
    EXPECT_EQ(loaded.GetSecondValueCurve()->GetControlPoints(),
              curve.GetSecondValueCurve()->GetControlPoints());
    EXPECT_EQ(Saved(loaded), bytes);
}

// A stored curve of fewer than four points, or with value lists of other lengths, is refused and
// the curve keeps what it had.
TEST(StripCurve, LoadRefusesCurvesThatCannotBeMade)
{
    const std::vector<Vector2f> four{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"three points", Stsp({{0, 0}, {1, 0}, {2, 0}}, {1, 1, 1}, {0, 0, 0})},
        {"one point, one width", Stsp({{0, 0}}, {1}, {0})},
        {"fewer widths", Stsp(four, {1, 1, 1}, {0, 0, 0, 0})},
        {"more second values", Stsp(four, {1, 1, 1, 1}, {0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases)
    {
        StripCurve curve({{5, 5}, {6, 5}, {7, 5}, {8, 5}}, 2.0f);
        EXPECT_THROW(LoadInto(curve, c.bytes), fs::Chunky::Exception) << c.what;
        EXPECT_EQ(curve.GetControlPoints().front(), (Vector2f{5, 5})) << c.what;
        EXPECT_NEAR(curve.GetWidthCurve()->ValueAt(0.5f), 2.0f, 1e-5f) << c.what;
    }
}
