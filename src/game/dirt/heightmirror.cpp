/*
 * Keeps a private duplicate of a terrain's grid, chunk height bounds, ground heights and water
 * heights, and answers height, surface and ray queries from it. The constructor fills the
 * duplicate; afterwards Apply writes rectangular patches into the height field, refreshes the
 * bounds of the chunks they touch and then tells the listener. The height queries go through the
 * collision object of the copied height manager. When the source terrain had no base heights there
 * is no such manager, and the queries answer with flat ground at 0 or with no hit.
 */
#include "game/dirt/heightmirror.h"

#include <algorithm>
#include <utility>

#include "game/dirt/deformation.h"
#include "game/dirt/heightcollision.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightmanager.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraingrid.h"

namespace Dirt
{
// The copy: a grid and chunk height bounds of its own, and a height manager over them that
// owns the copied heights and the collision object asked by every query. Heap-held, so the
// manager's pointers to the grid and bounds stay valid.
struct HeightMirror::Copy
{
    TerrainGrid grid;
    ChunkHeightBoundsArray bounds;
    // Declared after the grid and the bounds it points to, so it is destroyed before them.
    std::unique_ptr<HeightManager> heights;
    PatchListener listener;
    // Counts the patches whose size was consistent, even those that changed no sample.
    uint32_t applied = 0;

    // Null when the source terrain had no base heights, so callers must test the result.
    const HeightCollisionImp* Collision() const
    {
        return heights != nullptr ? heights->GetCollision() : nullptr;
    }
};

HeightMirror::HeightMirror(const Terrain& terrain) : m_copy(std::make_unique<Copy>())
{
    const TerrainCore& core = terrain.GetCore();
    // Grid and bounds are copied before the early return below, so the size getters work even for
    // a terrain without heights.
    m_copy->grid = core.grid;
    m_copy->bounds = core.chunkHeightBounds;
    const HeightManager* source = core.heightManager.get();
    if (source == nullptr || source->GetBaseData() == nullptr)
    {
        return;
    }
    // The manager gets the addresses of the copy's own grid and bounds; with the terrain's, a
    // later patch would refresh bounds the simulation uses.
    m_copy->heights = std::make_unique<HeightManager>(&m_copy->grid, &m_copy->bounds);
    const WaterHeights* water = source->GetWaterHeights();
    // The base data is copy-constructed and the water is cloned against the copy's grid, so
    // neither is shared with the source manager.
    m_copy->heights->Attach(std::make_unique<HeightFieldData>(*source->GetBaseData()),
                            water != nullptr ? water->Clone(&m_copy->grid) : nullptr);
    // Set separately because the tolerance belongs to the terrain core and is not part of the
    // attached heights.
    m_copy->heights->GetCollision()->SetBoundsTolerance(core.boundsTolerance);
}

// Defined here because unique_ptr can delete Copy only where that type is complete.
HeightMirror::~HeightMirror() = default;

bool HeightMirror::Apply(const TerrainHeightPatch& patch)
{
    // A patch of 3 x 2 samples must bring exactly 6 heights. The check comes first, since the loop
    // below indexes the array by the patch's size without further tests.
    if (patch.heights.size() != static_cast<size_t>(patch.width) * patch.height)
    {
        return false;
    }
    ++m_copy->applied;
    HeightFieldInterface* field =
        m_copy->heights != nullptr ? m_copy->heights->GetCurrentHeightField() : nullptr;
    if (field == nullptr || patch.width == 0 || patch.height == 0)
    {
        return true;
    }
    // The patch's rectangle clipped to the field, in wide integers (a patch may lie anywhere).
    const int64_t x0 = std::max<int64_t>(patch.x0, 0);
    const int64_t z0 = std::max<int64_t>(patch.z0, 0);
    // Both ends are inclusive. A patch at x0 = -2 with width 5 on a field 100 wide covers -2 to 2,
    // and clips to 0 to min(3, 100) - 1 = 2.
    const int64_t x1 = std::min<int64_t>(int64_t{patch.x0} + patch.width, field->GetWidth()) - 1;
    const int64_t z1 = std::min<int64_t>(int64_t{patch.z0} + patch.height, field->GetHeight()) - 1;
    // A patch wholly outside leaves an empty range: at x = 120 on a field 100 wide, x0 is 120 and
    // x1 is 99. It still counts as applied.
    if (x1 < x0 || z1 < z0)
    {
        return true;
    }
    for (int64_t z = z0; z <= z1; ++z)
    {
        // Source indices are relative to the unclipped patch. With patch.x0 = -2, field column 0
        // reads entry 2 of its row, so the clipped columns are skipped and not shifted.
        const size_t row = static_cast<size_t>(z - patch.z0) * patch.width;
        for (int64_t x = x0; x <= x1; ++x)
        {
            field->SetHeightAt(static_cast<int32_t>(x), static_cast<int32_t>(z),
                               patch.heights[row + static_cast<size_t>(x - patch.x0)]);
        }
    }
    // The narrowing is lossless, as clipping has put all four values inside the field.
    const SampleRect changed{static_cast<int32_t>(x0), static_cast<int32_t>(x1),
                             static_cast<int32_t>(z0), static_cast<int32_t>(z1)};
    // Runs after all heights are written and before the listener, which may read the bounds.
    m_copy->heights->RefreshChunkHeightBounds(SampleRectToChunkRange(m_copy->grid, changed));
    // Calling an empty std::function would throw, so an unset listener is skipped.
    if (m_copy->listener)
    {
        m_copy->listener(changed);
    }
    return true;
}

void HeightMirror::SetPatchListener(PatchListener listener)
{
    m_copy->listener = std::move(listener);
}

const TerrainGrid& HeightMirror::GetGrid() const
{
    return m_copy->grid;
}

const ChunkHeightBoundsArray& HeightMirror::GetChunkHeightBounds() const
{
    return m_copy->bounds;
}

// Writing heights through this pointer bypasses the bounds refresh and the listener call that
// Apply makes.
HeightFieldInterface* HeightMirror::GetHeightField()
{
    return m_copy->heights != nullptr ? m_copy->heights->GetCurrentHeightField() : nullptr;
}

const HeightFieldInterface* HeightMirror::GetHeightField() const
{
    return m_copy->heights != nullptr ? m_copy->heights->GetCurrentHeightField() : nullptr;
}

const WaterHeights* HeightMirror::GetWaterHeights() const
{
    return m_copy->heights != nullptr ? m_copy->heights->GetWaterHeights() : nullptr;
}

uint32_t HeightMirror::GetAppliedCount() const
{
    return m_copy->applied;
}

uint32_t HeightMirror::GetSamplesX() const
{
    return m_copy->grid.width;
}

uint32_t HeightMirror::GetSamplesZ() const
{
    return m_copy->grid.height;
}

float HeightMirror::GetSampleSpacing() const
{
    return m_copy->grid.spacing;
}

float HeightMirror::GetWorldWidth() const
{
    return m_copy->grid.GetWorldWidth();
}

float HeightMirror::GetWorldLength() const
{
    return m_copy->grid.GetWorldLength();
}

float HeightMirror::GetLowestGroundHeight() const
{
    const ChunkHeightBoundsArray& bounds = m_copy->bounds;
    if (bounds.GetColumns() == 0 || bounds.GetRows() == 0)
    {
        return 0.0f;
    }
    // Starts from a real chunk and not from 0: minima of 4 and 7 must give 4.
    float lowest = bounds.At(0, 0).groundMin;
    for (uint32_t row = 0; row < bounds.GetRows(); ++row)
    {
        for (uint32_t column = 0; column < bounds.GetColumns(); ++column)
        {
            lowest = std::min(
                lowest,
                bounds.At(static_cast<int32_t>(column), static_cast<int32_t>(row)).groundMin);
        }
    }
    return lowest;
}

float HeightMirror::GetHeight(float x, float z) const
{
    const HeightCollisionImp* collision = m_copy->Collision();
    return collision != nullptr ? collision->GetGroundHeight({x, z}) : 0.0f;
}

float HeightMirror::GetHeightAndNormal(float x, float z, Math::Vector3f& normal) const
{
    const HeightCollisionImp* collision = m_copy->Collision();
    if (collision == nullptr)
    {
        normal = {0.0f, 1.0f, 0.0f};
        return 0.0f;
    }
    return collision->GetGroundHeightAndNormal({x, z}, normal);
}

float HeightMirror::GetWaterHeight(float x, float z) const
{
    const HeightCollisionImp* collision = m_copy->Collision();
    return collision != nullptr ? collision->GetWaterHeight({x, z}) : 0.0f;
}

float HeightMirror::GetSurfaceHeight(float x, float z, Math::Vector3f& normal,
                                     int32_t* surface) const
{
    const float ground = GetHeightAndNormal(x, z, normal);
    const float water = GetWaterHeight(x, z);
    const bool wet = water > ground;
    // The comparison is strict, so water level with the ground counts as ground. Water is treated
    // as flat, so its normal replaces the ground's.
    if (wet)
    {
        normal = {0.0f, 1.0f, 0.0f};
    }
    if (surface != nullptr)
    {
        *surface = wet ? kSurfaceWater : kSurfaceGround;
    }
    return wet ? water : ground;
}

float HeightMirror::GetSurfaceHeight(float x, float z, int32_t* surface) const
{
    const float ground = GetHeight(x, z);
    const float water = GetWaterHeight(x, z);
    const bool wet = water > ground;
    if (surface != nullptr)
    {
        *surface = wet ? kSurfaceWater : kSurfaceGround;
    }
    return wet ? water : ground;
}

int32_t HeightMirror::GetSurfaceKind(float x, float z) const
{
    int32_t surface = kSurfaceGround;
    GetSurfaceHeight(x, z, &surface);
    return surface;
}

bool HeightMirror::IsPointAboveGround(const Math::Vector3f& point) const
{
    const HeightCollisionImp* collision = m_copy->Collision();
    return collision != nullptr && collision->IsPointAbove(point);
}

bool HeightMirror::IntersectRay(const Math::Vector3f& origin, const Math::Vector3f& direction,
                                Math::Vector3f& hit, Math::Vector3f& normal, int32_t* surface,
                                bool includeWater, float maxDistanceSquared) const
{
    hit = {0.0f, 0.0f, 0.0f};
    if (surface != nullptr)
    {
        *surface = kSurfaceNone;
    }
    const HeightCollisionImp* collision = m_copy->Collision();
    int32_t kind = kSurfaceNone;
    // The kind goes to a local first, so a miss leaves the caller's surface at kSurfaceNone.
    if (collision == nullptr ||
        !collision->IntersectRay(origin, direction, includeWater, hit, normal, kind))
    {
        return false;
    }
    if (surface != nullptr)
    {
        *surface = kind;
    }
    // Compares squares and so needs no root. A hit offset by (3, 0, 4) gives 25: it passes a limit
    // of 25 and fails one of 24.
    const Math::Vector3f along = hit - origin;
    return !(maxDistanceSquared > 0.0f && Math::Dot(along, along) > maxDistanceSquared);
}
}  // namespace Dirt
