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

    using CoverSpotManager::FindObjectCoverSpots;
    using CoverSpotManager::FindTerrainCoverSpots;

    bool FindObjectCoverSpots(const Math::Vector2f& centre, float radius, const ComparePred& pred,
                              size_t count, std::vector<CoverSpot>& out) const override;
    bool FindTerrainCoverSpots(const Math::Vector2f& centre, float radius, const ComparePred& pred,
                               size_t count, std::vector<CoverSpot>& out) const override;
    // The candidates of both searches (terrain cells with their slope facing).
    void GatherObjectCandidates(const Math::Vector2f& centre, float radius,
                                std::vector<Candidate>& out) const override;
    void GatherTerrainCandidates(const Math::Vector2f& centre, float radius,
                                 std::vector<Candidate>& out) const override;
    int32_t GetCoverTypeAt(const Math::Vector2f& position) const override;

    bool AddObjectSpot(uint32_t entityID, const Math::Vector2f& position,
                       int32_t coverType) override;
    void RemoveObjectSpots(const Math::Vector2f& position, float reach, uint32_t entityID) override;
    size_t GetObjectSpotCount() const override;

    static constexpr int32_t kBucketSize = 4;

    // Slope facing: per precise-map cell the horizontal direction a steep slope of the terrain
    // faces, as a code 0 .. 254 (254 steps round the circle), or kNoFacing.
    static constexpr uint8_t kNoFacing = 255;
    // cos 25 degrees: a terrain normal whose upward part is above it (or below its negative)
    // leans too little to face anywhere.
    static constexpr float kSlopeFacingCosLimit = 0.9063078f;
    // The code of a terrain normal: kNoFacing for a gentle slope or a normal without a usable
    // horizontal part; else the angle from (1, 0) to its normalised horizontal part (x, z),
    // clockwise in [0, 2 pi), in steps of 360 / 254 degrees, truncated.
    static uint8_t EncodeSlopeFacing(const Math::Vector3f& normal);
    // The unit direction (x, z) of a code other than kNoFacing.
    static Math::Vector2f DecodeSlopeFacing(uint8_t code);
    // The terrain normal at a world position (x, z).
    using NormalAt = std::function<Math::Vector3f(float x, float z)>;
    // The codes of every cell of a grid of width x height cells centred on the origin, each from
    // the normal at its centre ((column - width / 2) + 0.5, (row - height / 2) + 0.5, integer
    // halves), row by row; the normal source is kept for region updates.
    void BuildSlopeFacingGrid(int32_t width, int32_t height, NormalAt normalAt);
    // After the terrain changed in the region: the codes of the cells from the minimum corner's
    // up to, not including, the maximum corner's (corners clamped into the grid first).
    void UpdateSlopeFacingRegion(float minX, float maxX, float minZ, float maxZ);
    // False and (0, 0) outside the grid (or before it is built); true with (0, 0) for a cell
    // without facing, else true with the cell's direction.
    bool GetSlopeFacing(const Math::Vector2f& position, Math::Vector2f& direction) const override;

private:
    uint8_t SlopeFacingOfCell(int32_t column, int32_t row) const;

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
    int32_t m_facingWidth = 0;
    int32_t m_facingHeight = 0;
    std::vector<uint8_t> m_slopeFacing;  // column + row x width
    NormalAt m_normalAt;
};
