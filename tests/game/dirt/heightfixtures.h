/*
 * Builds a small terrain from a height function and searches it exhaustively for ray hits, giving
 * tests a plain answer to compare other ray code with. HeightWorld fills the grid, base heights
 * and optional water, then hands them to a manager that works on the world's own grid and bounds.
 * BruteForceRay goes through the chunks and passes each one's ground, then its water, to
 * BruteForceField. One best hit and its distance are carried through all those calls, so the
 * nearest triangle wins whatever chunk it lies in.
 */
#pragma once

// Height fields for the tests and the benchmark of the terrain's heights and rays: a grid, its
// chunk height bounds and a height manager over heights given by a function, with water in
// chosen chunks, and a brute-force ray test over every triangle of the ground and the water.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math/rayclip.h"
#include "game/dirt/heightcollision.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightmanager.h"
#include "game/dirt/terraingrid.h"

namespace heighttest
{
using HeightFunction = std::function<float(int32_t column, int32_t row)>;

struct WaterChunk
{
    int32_t column = 0;
    int32_t row = 0;
    float level = 0.0f;
};

struct HeightWorld
{
    // The manager is given the addresses of this object's grid and bounds, so a world must stay
    // where it was constructed for as long as its manager is used.
    HeightWorld(uint32_t width, uint32_t height, uint32_t chunksX, uint32_t chunksZ,
                const HeightFunction& heights, const std::vector<WaterChunk>& water = {})
    {
        // The grid is built before the water because each water field takes its size from
        // grid.chunkSamples.
        grid.Build(width, height, chunksX, chunksZ);
        bounds.Resize(chunksX, chunksZ);
        auto base = std::make_unique<Dirt::HeightFieldData>(
            Dirt::HeightFieldData::Flat(width, height, 1.0f));
        for (uint32_t row = 0; row < height; ++row)
        {
            for (uint32_t column = 0; column < width; ++column)
            {
                // Samples are stored row by row: with a width of 65, column 3 of row 2 is at index
                // 2 * 65 + 3 = 133.
                base->heights[static_cast<size_t>(row) * width + column] =
                    heights(static_cast<int32_t>(column), static_cast<int32_t>(row));
            }
        }
        // Stays null when no water is given, so a dry world has no water object at all, and
        // BruteForceRay checks for that.
        std::unique_ptr<Dirt::WaterHeights> waterHeights;
        if (!water.empty())
        {
            waterHeights = std::make_unique<Dirt::WaterHeights>(&grid);
            for (const WaterChunk& chunk : water)
            {
                waterHeights->SetWaterChunk(
                    chunk.column, chunk.row,
                    std::make_unique<Dirt::HeightFieldData>(Dirt::HeightFieldData::Flat(
                        grid.chunkSamples, grid.chunkSamples, 1.0f, chunk.level)));
            }
        }
        // Attach must come before the refresh: the bounds have only been sized so far, and their
        // values are worked out from the attached heights.
        manager = std::make_unique<Dirt::HeightManager>(&grid, &bounds);
        manager->Attach(std::move(base), std::move(waterHeights));
        manager->RefreshAllChunkHeightBounds();
    }

    const Dirt::HeightCollisionImp& Collision() const { return *manager->GetCollision(); }

    Dirt::TerrainGrid grid;
    Dirt::ChunkHeightBoundsArray bounds;
    // Declared last so that it is destroyed first, while the grid and bounds it was given still
    // exist.
    std::unique_ptr<Dirt::HeightManager> manager;
};

// On a miss, point holds nothing of use and surface stays kSurfaceNone.
struct RayHit
{
    bool hit = false;
    Math::Vector3f point;
    int32_t surface = Dirt::kSurfaceNone;
};

// The nearest hit of the ray over every triangle of a field of `columns` x `rows` samples
// centred at `centre`, as the ray walk builds them (each corner pushed 0.01 outward).
template <typename Heights>
void BruteForceField(int32_t columns, int32_t rows, const Math::Vector3f& centre, const Heights& at,
                     int32_t surface, const Math::Vector3f& origin, const Math::Vector3f& direction,
                     RayHit& best, float& bestDistance)
{
    // Half the distance between the first and last sample: 33 columns give 16, so samples run from
    // centre.x - 16 to centre.x + 16.
    const float halfX = static_cast<float>(columns) * 0.5f - 0.5f;
    const float halfZ = static_cast<float>(rows) * 0.5f - 0.5f;
    // There is one cell fewer than samples along each axis, so a field of a single row or column
    // yields no triangles.
    for (int32_t g = 0; g + 1 < rows; ++g)
    {
        for (int32_t f = 0; f + 1 < columns; ++f)
        {
            const float x0 = static_cast<float>(f) - halfX + centre.x;
            const float z0 = static_cast<float>(g) - halfZ + centre.z;
            // Only x and z are pushed out; the heights are those of the true corners. Neighbouring
            // cells therefore overlap by 0.02, and a ray down a shared edge does not slip between
            // them.
            const Math::Vector3f p00{x0 - 0.01f, at(f, g), z0 - 0.01f};
            const Math::Vector3f p01{x0 - 0.01f, at(f, g + 1), z0 + 1.0f + 0.01f};
            const Math::Vector3f p11{x0 + 1.0f + 0.01f, at(f + 1, g + 1), z0 + 1.0f + 0.01f};
            const Math::Vector3f p10{x0 + 1.0f + 0.01f, at(f + 1, g), z0 - 0.01f};
            // Both triangles start at p00 and share the diagonal to p11: the first covers the p01
            // side, the second the p10 side.
            const Math::Vector3f edges[2][2] = {{p01 - p00, p11 - p00}, {p11 - p00, p10 - p00}};
            for (const auto& [u, w] : edges)
            {
                Math::Vector3f point;
                if (Math::IntersectRayTriangle(p00, u, w, origin, direction, point))
                {
                    const Math::Vector3f d = point - origin;
                    // The squared distance is enough to order hits, and it does not depend on the
                    // length of direction.
                    const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
                    // Ground (tested first) keeps a tie.
                    if (!best.hit || distance < bestDistance)
                    {
                        best = {true, point, surface};
                        bestDistance = distance;
                    }
                }
            }
        }
    }
}

// Every ground triangle of the field and, with `includeWater`, every water triangle of every
// chunk, spacing 1 and an odd grid: the nearest hit inside the terrain's extent.
inline RayHit BruteForceRay(const HeightWorld& world, const Math::Vector3f& origin,
                            const Math::Vector3f& direction, bool includeWater)
{
    RayHit best;
    // Not compared until best.hit is set, so the starting 0 cannot shut out the first hit.
    float bestDistance = 0.0f;
    const Dirt::TerrainGrid& grid = world.grid;
    const Dirt::HeightFieldInterface& field = *world.manager->GetCurrentHeightField();
    for (int32_t row = 0; row < static_cast<int32_t>(grid.chunksZ); ++row)
    {
        for (int32_t column = 0; column < static_cast<int32_t>(grid.chunksX); ++column)
        {
            // The rectangle's ends are inclusive, hence the + 1 in the sample counts below:
            // columns 32 to 64 make 33 samples.
            const Dirt::SampleRect& rect = grid.GetChunkRect(column, row);
            const Dirt::GroundPoint low = Dirt::SampleToWorld(grid, rect.x0, rect.z0);
            const Dirt::GroundPoint high = Dirt::SampleToWorld(grid, rect.x1, rect.z1);
            const Math::Vector3f centre{(low.x + high.x) * 0.5f, 0.0f, (low.z + high.z) * 0.5f};
            BruteForceField(
                rect.x1 - rect.x0 + 1, rect.z1 - rect.z0 + 1, centre,
                [&](int32_t f, int32_t g) { return field.GetHeightAt(rect.x0 + f, rect.z0 + g); },
                Dirt::kSurfaceGround, origin, direction, best, bestDistance);
            const Dirt::WaterHeights* water = world.manager->GetWaterHeights();
            // Null when water is not asked for, when the world has none, or when this chunk is
            // dry.
            const Dirt::HeightFieldData* chunkWater =
                includeWater && water != nullptr ? water->GetWaterChunk(column, row) : nullptr;
            if (chunkWater != nullptr)
            {
                // Water is indexed from the chunk's own corner, unlike the ground, whose lambda
                // adds rect.x0 and rect.z0 to reach the whole field.
                BruteForceField(
                    static_cast<int32_t>(chunkWater->width),
                    static_cast<int32_t>(chunkWater->height), centre,
                    [&](int32_t f, int32_t g) {
                        return chunkWater->GetHeightAt(static_cast<uint32_t>(f),
                                                       static_cast<uint32_t>(g));
                    },
                    Dirt::kSurfaceWater, origin, direction, best, bestDistance);
            }
        }
    }
    // The outward push lets border triangles reach 0.01 past the last samples. A nearest hit out
    // there is turned into a miss, with point and surface reset too.
    const Dirt::WorldRect extent = Dirt::TerrainWorldRect(grid);
    if (best.hit && (best.point.x < extent.minX || best.point.x > extent.maxX ||
                     best.point.z < extent.minZ || best.point.z > extent.maxZ))
    {
        best = {};
    }
    return best;
}
}  // namespace heighttest
