/*
 * Stores a grid of height samples centred on the origin and answers the ground's height and normal
 * at positions between them. Both interpolating queries go through Interpolate, which finds the
 * cell, picks one of its two triangles and reads the corners through the clamping GetHeightAt. No
 * result is cached, so a changed sample shows in the next query.
 */
#include "engine/corvane/collision/heightfield.h"

#include <algorithm>

#include "engine/corvane/collision/worldtocell.h"
#include "engine/math/scalar.h"

HeightField::HeightField() : HeightField(kMinSamples, kMinSamples, 1.0f) {}

// The members must stay declared in this order, since the inverse spacing and the sample count
// read members set before them. A NaN spacing fails the comparison and becomes 1, as does one
// above 1.0e6.
HeightField::HeightField(int32_t width, int32_t height, float spacing, float level)
    : m_width(std::clamp(width, kMinSamples, kMaxSamples)),
      m_height(std::clamp(height, kMinSamples, kMaxSamples)),
      m_spacing(spacing > 0.0f && spacing <= 1.0e6f ? spacing : 1.0f),
      m_inverseSpacing(1.0f / m_spacing),
      m_samples(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), level)
{
}

float HeightField::GetMinX() const
{
    const int32_t half = m_width / 2;
    return static_cast<float>(-half) * m_spacing;
}

// An even width reaches one spacing less on the positive side: 4 samples at spacing 1 run from -2
// to 1.
float HeightField::GetMaxX() const
{
    const int32_t half = m_width / 2;
    return static_cast<float>(m_width - 1 - half) * m_spacing;
}

float HeightField::GetMinZ() const
{
    const int32_t half = m_height / 2;
    return static_cast<float>(-half) * m_spacing;
}

float HeightField::GetMaxZ() const
{
    const int32_t half = m_height / 2;
    return static_cast<float>(m_height - 1 - half) * m_spacing;
}

float HeightField::GetHeightAt(int32_t column, int32_t row) const
{
    column = std::clamp(column, 0, m_width - 1);
    row = std::clamp(row, 0, m_height - 1);
    return m_samples[static_cast<size_t>(row) * static_cast<size_t>(m_width) +
                     static_cast<size_t>(column)];
}

void HeightField::SetHeightAt(int32_t column, int32_t row, float height)
{
    // Unlike a read, a write outside the field is dropped, because clamping it would overwrite an
    // edge sample.
    if (column < 0 || row < 0 || column >= m_width || row >= m_height)
    {
        return;
    }
    m_samples[static_cast<size_t>(row) * static_cast<size_t>(m_width) +
              static_cast<size_t>(column)] = height;
}

void HeightField::Interpolate(float x, float z, float& height, float& a, float& b) const
{
    const GridCell cx = WorldToCell(x, m_inverseSpacing, m_width / 2, m_width - 1);
    const GridCell cz = WorldToCell(z, m_inverseSpacing, m_height / 2, m_height - 1);
    const int32_t column = cx.index;
    const int32_t row = cz.index;
    const float fx = cx.fraction;
    const float fz = cz.fraction;
    const float h00 = GetHeightAt(column, row);
    const float h11 = GetHeightAt(column + 1, row + 1);
    if (fx <= fz)
    {
        // With h00 = 0, h01 = 2, h11 = 4, fx = 0.25 and fz = 0.5, dA is 2 and dW is -2, so height
        // = (-1 + 0.5) + 2 = 1.5.
        const float h01 = GetHeightAt(column, row + 1);
        const float dA = h11 - h01;
        const float dW = h00 - h01;
        height = ((1.0f - fz) * dW + dA * fx) + h01;
        a = -(dA * m_inverseSpacing);
        b = dW * m_inverseSpacing;
    }
    else
    {
        const float h10 = GetHeightAt(column + 1, row);
        const float dA = h11 - h10;
        const float dW = h00 - h10;
        height = ((1.0f - fx) * dW + dA * fz) + h10;
        a = dW * m_inverseSpacing;
        b = -(dA * m_inverseSpacing);
    }
}

float HeightField::GetInterpolatedHeight(float x, float z) const
{
    float height = 0.0f;
    float a = 0.0f;
    float b = 0.0f;
    Interpolate(x, z, height, a, b);
    return height;
}

void HeightField::GetInterpolatedHeightNormal(float x, float z, float& height,
                                              Math::Vector3f& normal) const
{
    float a = 0.0f;
    float b = 0.0f;
    Interpolate(x, z, height, a, b);
    // The terrain's own normalisation: the z term's square first, then two Newton steps of the
    // inverse square root from the bit-trick guess.
    const float q = b * b + a * a + 1.0f;
    // The added 1 keeps q away from zero on flat ground.
    const float r = Math::FastInverseSqrt(q);
    normal = {a * r, r, b * r};
}
