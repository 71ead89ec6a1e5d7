#include "game/dirt/heightcollision.h"

#include <xmmintrin.h>

#include <cstddef>

#include "engine/math/scalar.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightmanager.h"
#include "game/dirt/heightmapcollision.h"

namespace Dirt
{
namespace
{
// `first` where the mask's bits are set, else `second`: chosen by masking in the float
// registers rather than by a branch, as the height queries pick between two cases that are
// equally likely.
[[gnu::always_inline]] inline float Select(__m128 mask, float first, float second)
{
    return _mm_cvtss_f32(
        _mm_or_ps(_mm_and_ps(mask, _mm_set_ss(first)), _mm_andnot_ps(mask, _mm_set_ss(second))));
}

// The corners (column, row), (column + 1, row + 1), (column, row + 1), (column + 1, row) of a
// cell: from the field's array, or through its interface when it has none.
struct ArrayCorners
{
    const float* samples;
    int32_t width;
    void Read(int32_t column, int32_t row, float corners[4]) const
    {
        const float* near = samples + (static_cast<size_t>(row) * static_cast<size_t>(width) +
                                       static_cast<size_t>(column));
        const float* far = near + width;
        corners[0] = near[0];
        corners[1] = far[1];
        corners[2] = far[0];
        corners[3] = near[1];
    }
};

struct InterfaceCorners
{
    const HeightFieldInterface* field;
    void Read(int32_t column, int32_t row, float corners[4]) const
    {
        corners[0] = field->GetHeightAt(column, row);
        corners[1] = field->GetHeightAt(column + 1, row + 1);
        corners[2] = field->GetHeightAt(column, row + 1);
        corners[3] = field->GetHeightAt(column + 1, row);
    }
};

// The interpolated height at a position, and when `normal` is given the unit normal of the
// triangle under it. Before the near edge of the field (and for NaN) the ground is flat at 0.
template <class Corners>
[[gnu::always_inline]] inline float Query(const HeightCollisionImp::FieldLayout& layout,
                                          const Corners& corners, const GroundPoint& point,
                                          Math::Vector3f* normal)
{
    const float inverse = layout.inverse;
    const float u = inverse * point.x;
    const float v = inverse * point.z;
    const int32_t wholeU = ExactFloorToInt(u);
    const int32_t wholeV = ExactFloorToInt(v);
    int32_t column = wholeU + layout.halfWidth;
    int32_t row = wholeV + layout.halfHeight;
    if ((column | row) < 0)
    {
        if (normal != nullptr)
        {
            *normal = {0.0f, 1.0f, 0.0f};
        }
        return 0.0f;
    }
    float fx = u - static_cast<float>(wholeU);
    float fz = v - static_cast<float>(wholeV);
    // On or past the far edge the last cell answers, at its far side: rare, so branches
    // that the processor predicts.
    if (column >= layout.width - 1)
    {
        column = layout.width - 2;
        fx = 1.0f;
    }
    if (row >= layout.height - 1)
    {
        row = layout.height - 2;
        fz = 1.0f;
    }
    float h[4];
    corners.Read(column, row, h);
    const float h00 = h[0];
    const float h11 = h[1];
    const float h01 = h[2];
    const float h10 = h[3];
    // The triangle (00, 01, 11) when fx <= fz, else (00, 10, 11): the same operations on the
    // third corner and the two fractions in swapped roles.
    // The fraction across the diagonal is fz in the first and fx in the second, the larger
    // one either way, and the one along it the other: the processor's max and min give them,
    // fz and fx where they are equal (+0 and -0 compare equal).
    const __m128 x = _mm_set_ss(fx);
    const __m128 z = _mm_set_ss(fz);
    const __m128 upper = _mm_cmple_ss(x, z);
    const float third = Select(upper, h01, h10);
    const float across = _mm_cvtss_f32(_mm_max_ss(x, z));
    const float along = _mm_cvtss_f32(_mm_min_ss(z, x));
    const float dA = h11 - third;
    const float dW = h00 - third;
    const float height = ((1.0f - across) * dW + dA * along) + third;
    if (normal != nullptr)
    {
        // The normal (a, 1, b) unnormalised, a and b the slopes `rise` and `fall` in the upper
        // triangle and swapped in the lower one; the z slope's square first, which as a sum
        // of the same two squares needs no choice. The inverse square root by the bit trick
        // and two Newton steps (q is at least 1).
        const float rise = -(dA * inverse);
        const float fall = dW * inverse;
        const float q = (fall * fall + rise * rise) + 1.0f;
        const float r = Math::FastInverseSqrtPositive(q);
        const float riseR = rise * r;
        const float fallR = fall * r;
        *normal = {Select(upper, riseR, fallR), r, Select(upper, fallR, riseR)};
    }
    return height;
}

}  // namespace

HeightCollisionImp::FieldLayout HeightCollisionImp::MakeLayout(const HeightFieldInterface& field)
{
    const int32_t width = static_cast<int32_t>(field.GetWidth());
    const int32_t height = static_cast<int32_t>(field.GetHeight());
    return {width, height, width / 2, height / 2, 1.0f / field.GetSpacing()};
}

HeightCollisionInterface::~HeightCollisionInterface() = default;

HeightCollisionImp::HeightCollisionImp(const TerrainGrid* grid,
                                       const ChunkHeightBoundsArray* bounds,
                                       const HeightFieldInterface* field)
    : m_grid(grid),
      m_bounds(bounds),
      m_field(field),
      m_data(field->GetData()),
      m_layout(MakeLayout(*field))
{
}

uint32_t HeightCollisionImp::GetWidth() const
{
    return m_field->GetWidth();
}

uint32_t HeightCollisionImp::GetHeight() const
{
    return m_field->GetHeight();
}

bool HeightCollisionImp::IntersectSphere(const Math::Spheref& /*sphere*/, Math::Vector3f& /*hit*/,
                                         Math::Vector3f& /*normal*/, int32_t& /*surface*/) const
{
    return false;
}

bool HeightCollisionImp::IntersectRay(const Math::Vector3f& origin, const Math::Vector3f& direction,
                                      bool includeWater, Math::Vector3f& hit,
                                      Math::Vector3f& normal, int32_t& surface) const
{
    HeightMapCollision::TChunkCellIntersecter tester(m_grid, m_bounds, m_tolerance, m_field,
                                                     m_water, includeWater);
    const HeightMapCollision::WalkGrid chunks{
        static_cast<int32_t>(m_grid->chunksX), static_cast<int32_t>(m_grid->chunksZ),
        m_grid->spacing * static_cast<float>(m_grid->chunkSamples - 1), false};
    if (!HeightMapCollision::WalkCells(chunks, origin, direction, tester))
    {
        return false;
    }
    const Math::Vector3f& point = tester.GetHit();
    if (point.x < -tester.GetHalfX() || point.x > tester.GetHalfX() ||
        point.z < -tester.GetHalfZ() || point.z > tester.GetHalfZ())
    {
        return false;
    }
    hit = point;
    normal = tester.GetNormal();
    surface = tester.GetSurface();
    return true;
}

float HeightCollisionImp::GetSampleHeight(const SampleCoord& sample) const
{
    return m_field->GetHeightAt(sample.column, sample.row);
}

// The queries of a field without data of its own, kept out of the fast path.
[[gnu::noinline]] float HeightCollisionImp::HeightAndNormalThroughField(
    const GroundPoint& point, Math::Vector3f* normal) const
{
    return Query(m_layout, InterfaceCorners{m_field}, point, normal);
}

[[gnu::always_inline]] inline float HeightCollisionImp::HeightAndNormal(
    const GroundPoint& point, Math::Vector3f* normal) const
{
    if (m_data == nullptr)
    {
        return HeightAndNormalThroughField(point, normal);
    }
    return Query(m_layout, ArrayCorners{m_data->heights.data(), m_layout.width}, point, normal);
}

float HeightCollisionImp::GetGroundHeight(const GroundPoint& point) const
{
    return HeightAndNormal(point, nullptr);
}

float HeightCollisionImp::GetGroundHeightNormal(const GroundPoint& point,
                                                Math::Vector3f& normal) const
{
    return HeightAndNormal(point, &normal);
}

float HeightCollisionImp::GetGroundHeightAndNormal(const GroundPoint& point,
                                                   Math::Vector3f& normal) const
{
    return HeightAndNormal(point, &normal);
}

float HeightCollisionImp::GetWaterHeight(const GroundPoint& point) const
{
    if (m_water == nullptr)
    {
        return 0.0f;
    }
    const SampleCoord sample = WorldToSample(*m_grid, point.x, point.z);
    return sample.valid ? m_water->GetWaterHeightAtSample(sample.column, sample.row) : 0.0f;
}

bool HeightCollisionImp::IsPointAbove(const Math::Vector3f& point) const
{
    return IsInsideTerrain(*m_grid, point.x, point.z) &&
           GetGroundHeight({point.x, point.z}) < point.y;
}

void HeightCollisionImp::CopyHeights(const SampleRect& rect, FloatGrid& out) const
{
    out = FloatGrid{};
    if (rect.x0 < 0 || rect.z0 < 0 || rect.x1 < rect.x0 || rect.z1 < rect.z0 ||
        rect.x1 >= static_cast<int32_t>(m_field->GetWidth()) ||
        rect.z1 >= static_cast<int32_t>(m_field->GetHeight()))
    {
        return;
    }
    out.width = static_cast<uint32_t>(rect.x1 - rect.x0 + 1);
    out.height = static_cast<uint32_t>(rect.z1 - rect.z0 + 1);
    out.values.reserve(static_cast<size_t>(out.width) * out.height);
    for (int32_t row = rect.z0; row <= rect.z1; ++row)
    {
        for (int32_t column = rect.x0; column <= rect.x1; ++column)
        {
            out.values.push_back(GetSampleHeight({column, row, true}));
        }
    }
}
}  // namespace Dirt
