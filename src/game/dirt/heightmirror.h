#pragma once

// The presentation's copy of the ground. The simulation's terrain changes inside the step
// (craters), possibly on a job worker, so nothing on the main thread may read its heights
// while a step runs. The mirror is built once from the loaded terrain (its base heights, its
// water heights, its grid and chunk height bounds) and owns a height collision object of its
// own over that copy, so its answers are the terrain's answers computed by the same code.
// Deformations reach it as height patches (the changed rectangle's new heights) that the
// simulation issues on the animator dispatch queue; the session's frame boundary applies them on
// the main thread, so between two frame boundaries the mirror shows the ground of the steps handed
// over.
//
// Main thread only: built, patched and asked there. Nothing it answers is read back into the
// simulation.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/math/vector.h"
#include "game/dirt/terraingrid.h"

namespace Dirt
{
class HeightFieldInterface;
class Terrain;
class WaterHeights;
struct TerrainHeightPatch;

class HeightMirror
{
public:
    // A copy of the terrain's current heights; the terrain may go afterwards.
    explicit HeightMirror(const Terrain& terrain);
    ~HeightMirror();
    HeightMirror(const HeightMirror&) = delete;
    HeightMirror& operator=(const HeightMirror&) = delete;

    // Writes the patch's heights into the copy and refreshes the chunk height bounds of the
    // chunks it touches. The part of the patch outside the grid is dropped; a patch whose
    // height count does not match its size changes nothing and answers false.
    bool Apply(const TerrainHeightPatch& patch);
    uint32_t GetAppliedCount() const;
    // Called after every applied patch with the sample rectangle it changed, clipped to the
    // grid (the drawing marks and rebuilds the chunks there); none by default.
    using PatchListener = std::function<void(const SampleRect& changed)>;
    void SetPatchListener(PatchListener listener);

    // The copy as the drawing reads it: the grid, the chunk height bounds, the height field
    // (heights, normals and the level bytes the ground's levels of detail write; null without
    // heights) and the water heights (null without water).
    const TerrainGrid& GetGrid() const;
    const ChunkHeightBoundsArray& GetChunkHeightBounds() const;
    HeightFieldInterface* GetHeightField();
    const HeightFieldInterface* GetHeightField() const;
    const WaterHeights* GetWaterHeights() const;

    // The grid: samples along x and z, their spacing, the world extent.
    uint32_t GetSamplesX() const;
    uint32_t GetSamplesZ() const;
    float GetSampleSpacing() const;
    float GetWorldWidth() const;
    float GetWorldLength() const;
    // The lowest ground height of the copy (from the chunk height bounds).
    float GetLowestGroundHeight() const;

    // The queries, answered as the terrain's queries of the same names answer them: ground
    // height, ground height and unit normal, water height (0 where there is none), the
    // surface (water only where it is strictly higher than the ground; surface 1 ground, 2
    // water), whether a point lies above the ground inside the terrain, and the ray walk (a
    // maximum distance squared of 0 or less is no limit; surface 0 without a hit).
    float GetHeight(float x, float z) const;
    float GetHeightAndNormal(float x, float z, Math::Vector3f& normal) const;
    float GetWaterHeight(float x, float z) const;
    float GetSurfaceHeight(float x, float z, Math::Vector3f& normal, int32_t* surface) const;
    float GetSurfaceHeight(float x, float z, int32_t* surface) const;
    int32_t GetSurfaceKind(float x, float z) const;
    bool IsPointAboveGround(const Math::Vector3f& point) const;
    bool IntersectRay(const Math::Vector3f& origin, const Math::Vector3f& direction,
                      Math::Vector3f& hit, Math::Vector3f& normal, int32_t* surface,
                      bool includeWater, float maxDistanceSquared) const;

private:
    struct Copy;
    std::unique_ptr<Copy> m_copy;
};
}  // namespace Dirt
