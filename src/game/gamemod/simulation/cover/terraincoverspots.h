#pragma once

// The world's cover spots. The ground: every cell within the search radius whose terrain cover
// type is known is a candidate at its centre, gathered row by row and cell by cell (a fixed
// order). The objects: the spots their cover extensions add, kept in buckets of 4 x 4 world
// units over the pathfinding grid (sized at the first spot), each bucket in insertion order;
// a search takes the centre's bucket, then square rings of buckets around it, and the spots
// strictly inside the radius. The predicate ranks the candidates of either search.
// Simulation thread.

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

    bool AddObjectSpot(uint32_t entityID, const Math::Vector2f& position,
                       int32_t coverType) override;
    void RemoveObjectSpots(const Math::Vector2f& position, float reach, uint32_t entityID) override;
    size_t GetObjectSpotCount() const override;

    static constexpr int32_t kBucketSize = 4;

private:
    struct ObjectSpot
    {
        uint32_t entityID = 0;
        Math::Vector2f position{0.0f, 0.0f};
        int32_t coverType = -1;
    };
    // The bucket of a position; false outside the grid.
    bool BucketOf(const Math::Vector2f& position, int32_t& column, int32_t& row) const;
    bool IsBucket(int32_t column, int32_t row) const;
    // A bucket IsBucket admits.
    std::vector<ObjectSpot>& Bucket(int32_t column, int32_t row);
    const std::vector<ObjectSpot>& Bucket(int32_t column, int32_t row) const;

    CoverTypeAt m_coverTypeAt;
    int32_t m_bucketColumns = 0;
    int32_t m_bucketRows = 0;
    float m_halfWidth = 0.0f;
    float m_halfLength = 0.0f;
    std::vector<std::vector<ObjectSpot>> m_buckets;  // column + row x columns
};
