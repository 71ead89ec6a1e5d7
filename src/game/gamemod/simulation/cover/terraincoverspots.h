#pragma once

// The cover spots the ground gives: every cell within the search radius whose terrain cover
// type is known is a candidate at its centre, gathered row by row and cell by cell (a fixed
// order), and the predicate ranks them. The ground offers no object cover. Simulation thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "game/gamemod/simulation/cover/coverspotmanager.h"

class TerrainCoverSpots : public CoverSpotManager
{
public:
    // The cover type at a world position (x, z); below 0 or 255 where none is known.
    using CoverTypeAt = std::function<int32_t(const Math::Vector2f& position)>;

    explicit TerrainCoverSpots(CoverTypeAt coverTypeAt);

    bool FindObjectCoverSpots(const Math::Vector2f& centre, float radius, const ComparePred& pred,
                              size_t count, std::vector<CoverSpot>& out) const override;
    bool FindTerrainCoverSpots(const Math::Vector2f& centre, float radius, const ComparePred& pred,
                               size_t count, std::vector<CoverSpot>& out) const override;
    int32_t GetCoverTypeAt(const Math::Vector2f& position) const override;

private:
    CoverTypeAt m_coverTypeAt;
};
