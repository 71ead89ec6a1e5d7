#pragma once

// The terrain's heights: W x H samples with spacing s, centred on the origin (sample column c
// lies at x = (c - W / 2) * s, integer division). Between samples the height is interpolated
// over triangles: each cell is split along its diagonal from (column, row) to (column + 1,
// row + 1); the triangle (00, 01, 11) serves fx <= fz and (00, 10, 11) the rest, and the normal
// is that triangle's upward unit normal. Positions outside the field are clamped to its edge.

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

class HeightField
{
public:
    // Limits that keep every index and product in range.
    static constexpr int32_t kMinSamples = 2;
    static constexpr int32_t kMaxSamples = 8193;

    // A flat field of 2 x 2 samples at height 0 with spacing 1.
    HeightField();
    // A flat field; the sizes are clamped to [kMinSamples, kMaxSamples], a spacing that is not
    // a positive finite number becomes 1.
    HeightField(int32_t width, int32_t height, float spacing, float level = 0.0f);

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    float GetSpacing() const { return m_spacing; }
    // The extents of the field on the ground.
    float GetMinX() const;
    float GetMaxX() const;
    float GetMinZ() const;
    float GetMaxZ() const;

    // Samples; indices outside the field are clamped.
    float GetHeightAt(int32_t column, int32_t row) const;
    void SetHeightAt(int32_t column, int32_t row, float height);

    float GetInterpolatedHeight(float x, float z) const;
    void GetInterpolatedHeightNormal(float x, float z, float& height, Math::Vector3f& normal) const;

private:
    // The cell, fractions and the triangle's height and unnormalised slopes (a, b) of the
    // normal (a, 1, b).
    void Interpolate(float x, float z, float& height, float& a, float& b) const;

    int32_t m_width;
    int32_t m_height;
    float m_spacing;
    float m_inverseSpacing;
    std::vector<float> m_samples;  // row-major, W per row
};
