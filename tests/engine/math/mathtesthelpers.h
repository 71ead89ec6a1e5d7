/*
 * Gives the math tests repeatable input and ways to judge results. Random draws all its values
 * from a single engine, so every call moves the sequence on, and adding or reordering calls
 * changes what later ones return. Its vectors and quaternions are built from Uniform, and
 * RigidTransform combines the two. ExpectNear and MaxDifference compare element by element, while
 * TraceCapture listens to the trace output for as long as the object exists.
 */
#pragma once

// Shared pieces of the math tests: fixed-seed random values (drawn from integers, so the same
// with every standard library), tolerant comparisons and a capture of trace lines.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/debug/tracehandlers.h"
#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/rotation.h"
#include "engine/math/vector.h"

namespace mathtest
{
// Widening for the double-precision oracles.
inline double D(float x)
{
    return static_cast<double>(x);
}

class Random
{
public:
    explicit Random(uint32_t seed) : m_engine(seed) {}

    // Uniform in [low, high].
    float Uniform(float low, float high)
    {
        // The engine yields 0 to 4294967295, so dividing by that maximum makes both 0 and 1
        // reachable.
        const double unit = static_cast<double>(m_engine()) / 4294967295.0;
        return static_cast<float>(static_cast<double>(low) +
                                  (static_cast<double>(high) - static_cast<double>(low)) * unit);
    }
    // Both ends are included: for 3 and 5 the remainder modulo 3 is 0 to 2, giving 3 to 5. high
    // must not be below low, and high - low + 1 must fit in an int32_t.
    int32_t Integer(int32_t low, int32_t high)
    {
        return low + static_cast<int32_t>(m_engine() % static_cast<uint32_t>(high - low + 1));
    }
    Math::Vector2f Vector2(float low, float high)
    {
        return {Uniform(low, high), Uniform(low, high)};
    }
    Math::Vector3f Vector3(float low, float high)
    {
        return {Uniform(low, high), Uniform(low, high), Uniform(low, high)};
    }
    Math::Vector3f UnitVector3()
    {
        for (;;)
        {
            const Math::Vector3f v = Vector3(-1.0f, 1.0f);
            const float lengthSq = Math::LengthSq(v);
            // Keeping only points inside the unit ball makes all directions equally likely;
            // normalizing the whole cube would favour its corners. The lower limit avoids scaling
            // up a very short vector. Rejected tries use up draws too.
            if (lengthSq > 0.01f && lengthSq <= 1.0f)
            {
                return Math::Normalized(v);
            }
        }
    }
    Math::Quaternionf UnitQuaternion()
    {
        for (;;)
        {
            Math::Quaternionf q{Uniform(-1.0f, 1.0f), Uniform(-1.0f, 1.0f), Uniform(-1.0f, 1.0f),
                                Uniform(-1.0f, 1.0f)};
            const float lengthSq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
            // The same rejection in four dimensions, so that no rotations are favoured.
            if (lengthSq > 0.01f && lengthSq <= 1.0f)
            {
                return Math::QuaternionNormalize(q);
            }
        }
    }
    // A rotation and a translation.
    Math::Matrix43f RigidTransform(float reach)
    {
        return Math::Matrix43FromQuaternion(UnitQuaternion(), Vector3(-reach, reach));
    }

private:
    std::mt19937 m_engine;
};

inline void ExpectNear(const Math::Vector3f& got, const Math::Vector3f& expected, float tolerance,
                       const std::string& what = "")
{
    EXPECT_NEAR(got.x, expected.x, tolerance) << what;
    EXPECT_NEAR(got.y, expected.y, tolerance) << what;
    EXPECT_NEAR(got.z, expected.z, tolerance) << what;
}

inline void ExpectNear(const Math::Vector2f& got, const Math::Vector2f& expected, float tolerance,
                       const std::string& what = "")
{
    EXPECT_NEAR(got.x, expected.x, tolerance) << what;
    EXPECT_NEAR(got.y, expected.y, tolerance) << what;
}

// The largest difference of two matrices' elements.
template <class Matrix>
float MaxDifference(const Matrix& a, const Matrix& b)
{
    float worst = 0.0f;
    const float* pa = &a.m[0][0];
    const float* pb = &b.m[0][0];
    // The count comes from the size of m, so any matrix type whose m is a two-dimensional float
    // array works.
    for (size_t i = 0; i < sizeof(a.m) / sizeof(float); ++i)
    {
        worst = std::fmax(worst, std::fabs(pa[i] - pb[i]));
    }
    return worst;
}

// Collects the trace lines written while it lives.
class TraceCapture
{
public:
    // The handler holds this, so the object must stay at one address while registered. Each line
    // is copied into a string, so the caller's buffer may change afterwards.
    TraceCapture()
        : m_id(dbTrace::AddHandler([this](const char* line) { m_lines.emplace_back(line); }))
    {
    }
    ~TraceCapture() { dbTrace::RemoveHandler(m_id); }
    // A copy would remove the same handler id a second time.
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // Lines that contain the text.
    int Count(const std::string& text) const
    {
        // Counts lines, not occurrences: a line holding the text twice adds 1.
        int n = 0;
        for (const std::string& line : m_lines)
        {
            n += line.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    // Declared before m_id so that the vector already exists when the handler is registered.
    std::vector<std::string> m_lines;
    int m_id;
};
}  // namespace mathtest
