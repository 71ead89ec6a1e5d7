#include "game/gamemod/simulation/cover/terraincoverspots.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/gamemod/simulation/grounddynamicsutils.h"

namespace
{
constexpr int32_t kUnknown = 255;
// A search wider than this many cells each way is cut to it.
constexpr int32_t kMaxSearchCells = 64;
}  // namespace

TerrainCoverSpots::TerrainCoverSpots(CoverTypeAt coverTypeAt)
    : m_coverTypeAt(std::move(coverTypeAt))
{
}

bool TerrainCoverSpots::FindObjectCoverSpots(const Math::Vector2f& /*centre*/, float /*radius*/,
                                             const ComparePred& /*pred*/, size_t /*count*/,
                                             std::vector<CoverSpot>& /*out*/) const
{
    return false;
}

int32_t TerrainCoverSpots::GetCoverTypeAt(const Math::Vector2f& position) const
{
    const int32_t type = m_coverTypeAt ? m_coverTypeAt(position) : -1;
    return type >= 0 && type != kUnknown ? type : -1;
}

bool TerrainCoverSpots::FindTerrainCoverSpots(const Math::Vector2f& centre, float radius,
                                              const ComparePred& pred, size_t count,
                                              std::vector<CoverSpot>& out) const
{
    if (!(radius > 0.0f) || count == 0 || !std::isfinite(centre.x) || !std::isfinite(centre.y))
    {
        return false;
    }
    const int32_t width = GroundDynamicsUtils::GetGridWidth();
    const int32_t height = GroundDynamicsUtils::GetGridHeight();
    const float halfWidth = static_cast<float>(width) * 0.5f;
    const float halfHeight = static_cast<float>(height) * 0.5f;
    const PathCell middle = GroundDynamicsUtils::WorldToCell(centre.x, centre.y);
    const int32_t reach = std::min(kMaxSearchCells, static_cast<int32_t>(std::ceil(radius)) + 1);
    std::vector<CoverSpot> candidates;
    for (int32_t row = middle.y - reach; row <= middle.y + reach; ++row)
    {
        for (int32_t column = middle.x - reach; column <= middle.x + reach; ++column)
        {
            if (column < 0 || row < 0 || column >= width || row >= height)
            {
                continue;
            }
            const Math::Vector2f point{static_cast<float>(column) - halfWidth + 0.5f,
                                       static_cast<float>(row) - halfHeight + 0.5f};
            if (Math::Length(point - centre) > radius)
            {
                continue;
            }
            const int32_t type = GetCoverTypeAt(point);
            if (type < 0)
            {
                continue;
            }
            CoverSpot spot;
            spot.type = 1;
            spot.position = point;
            spot.coverID = type;
            candidates.push_back(spot);
        }
    }
    RankCandidates(candidates, {}, pred, count, out);
    return !out.empty();
}
