#include "game/dirt/heightcollision.h"

#include <cstddef>

#include "engine/math/scalar.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightmanager.h"
#include "game/dirt/heightmapcollision.h"

namespace Dirt
{
namespace
{
// The triangle under a position: its height and the slopes (a, b) of its unnormalised normal
// (a, 1, b). False before the near edge of the field (and for NaN), where the ground is flat
// at 0.
struct Surface
{
    float height = 0.0f;
    float a = 0.0f;
    float b = 0.0f;
};

// The height field's layout as the queries need it; the field keeps its size and spacing for
// its whole life.
struct FieldLayout
{
    const HeightFieldInterface* field;
    const HeightFieldData* data;  // read directly when present
    int32_t width;
    int32_t height;
    float inverse;  // 1 / spacing
};

[[gnu::always_inline]] inline bool Interpolate(const FieldLayout& layout, const GroundPoint& point,
                                               Surface& surface)
{
    const int32_t width = layout.width;
    const int32_t height = layout.height;
    const float inverse = layout.inverse;
    const float u = inverse * point.x;
    const float wholeU = ExactFloor(u);
    const float v = inverse * point.z;
    const float wholeV = ExactFloor(v);
    int32_t column = static_cast<int32_t>(wholeU) + width / 2;
    int32_t row = static_cast<int32_t>(wholeV) + height / 2;
    if (column < 0 || row < 0)
    {
        return false;
    }
    float fx = u - wholeU;
    float fz = v - wholeV;
    // On or past the far edge the last cell answers, at its far side.
    if (column >= width - 1)
    {
        column = width - 2;
        fx = 1.0f;
    }
    if (row >= height - 1)
    {
        row = height - 2;
        fz = 1.0f;
    }
    const float* samples = layout.data != nullptr ? layout.data->heights.data() : nullptr;
    const auto at = [&](int32_t c, int32_t r)
    {
        return samples != nullptr ? samples[static_cast<size_t>(r) * static_cast<size_t>(width) +
                                            static_cast<size_t>(c)]
                                  : layout.field->GetHeightAt(c, r);
    };
    const float h00 = at(column, row);
    const float h11 = at(column + 1, row + 1);
    const float h01 = at(column, row + 1);
    const float h10 = at(column + 1, row);
    // The triangle (00, 01, 11) when fx <= fz, else (00, 10, 11): the same operations on the
    // third corner and the two fractions in swapped roles.
    const bool upper = fx <= fz;
    const float third = SelectFloat(upper, h01, h10);
    const float across = SelectFloat(upper, fz, fx);
    const float along = SelectFloat(upper, fx, fz);
    const float dA = h11 - third;
    const float dW = h00 - third;
    surface.height = ((1.0f - across) * dW + dA * along) + third;
    const float rise = -(dA * inverse);
    const float fall = dW * inverse;
    surface.a = SelectFloat(upper, rise, fall);
    surface.b = SelectFloat(upper, fall, rise);
    return true;
}
}  // namespace

HeightCollisionInterface::~HeightCollisionInterface() = default;

HeightCollisionImp::HeightCollisionImp(const TerrainGrid* grid,
                                       const ChunkHeightBoundsArray* bounds,
                                       const HeightFieldInterface* field)
    : m_grid(grid),
      m_bounds(bounds),
      m_field(field),
      m_data(field->GetData()),
      m_width(static_cast<int32_t>(field->GetWidth())),
      m_height(static_cast<int32_t>(field->GetHeight())),
      m_inverseSpacing(1.0f / field->GetSpacing())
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

float HeightCollisionImp::GetGroundHeight(const GroundPoint& point) const
{
    Surface surface;
    return Interpolate({m_field, m_data, m_width, m_height, m_inverseSpacing}, point, surface)
               ? surface.height
               : 0.0f;
}

float HeightCollisionImp::GetGroundHeightNormal(const GroundPoint& point,
                                                Math::Vector3f& normal) const
{
    return GetGroundHeightAndNormal(point, normal);
}

float HeightCollisionImp::GetGroundHeightAndNormal(const GroundPoint& point,
                                                   Math::Vector3f& normal) const
{
    Surface surface;
    if (!Interpolate({m_field, m_data, m_width, m_height, m_inverseSpacing}, point, surface))
    {
        normal = {0.0f, 1.0f, 0.0f};
        return 0.0f;
    }
    // The z slope's square first; the inverse square root by the bit trick and two Newton
    // steps.
    const float q = surface.b * surface.b + surface.a * surface.a + 1.0f;
    const float r = Math::FastInverseSqrt(q);
    normal = {surface.a * r, r, surface.b * r};
    return surface.height;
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
