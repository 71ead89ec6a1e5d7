#pragma once

// The ground's level-of-detail generator: the level bytes of the height field's samples from
// the height error of its triangle tree, the chunk meshes and water meshes built from the
// height mirror's heights, the rebuild of dirty meshes after a crater and the visible chunk
// set of a render pass. Main thread; it never runs inside the simulation step.

#include <cstdint>

#include "engine/math/vector.h"

namespace Math
{
class Camera;
struct Frustum;
}  // namespace Math

namespace pm
{
class Device;
}

namespace Dirt
{
class ChunkHeightBoundsArray;
class HeightFieldInterface;
class RenderChunkManager;
class WaterHeights;
struct HeightFieldData;
struct SampleRect;
struct TerrainPassView;

namespace Generator
{
struct GeneratorParams
{
    int32_t maxErrorLevel = 5;
    float errorThreshold = 0.025f;
    float baseError = 0.01f;
};

// What the level propagation reads of a field.
class HeightFieldQuery
{
public:
    virtual ~HeightFieldQuery() = default;
    virtual float GetHeight(int32_t column, int32_t row) const = 0;
    virtual Math::Vector3f GetNormal(int32_t column, int32_t row) const = 0;
    // -1 when unset.
    virtual int32_t GetLevel(int32_t column, int32_t row) const = 0;
};

// How the propagation judges and raises a midpoint.
class HeightFieldActivator
{
public:
    virtual ~HeightFieldActivator() = default;
    virtual bool Evaluate(int32_t midColumn, int32_t midRow, int32_t endAColumn, int32_t endARow,
                          int32_t endBColumn, int32_t endBRow, int32_t& level, float& midHeight,
                          float& endAverage) = 0;
    // True when the stored level was raised.
    virtual bool Activate(int32_t column, int32_t row, int32_t level) = 0;
};

// The post-load level computation over the mirror's heights: the chunks' propagation, the
// tree's, then the tree's corners. Writes the level bytes of `heights` and the chunk levels.
void BuildLevels(const ChunkHeightBoundsArray& bounds, const WaterHeights* water,
                 RenderChunkManager& chunks, HeightFieldInterface& heights);
// The levels of one sample rectangle again (an undone deformation); its height range out.
void RebuildLevelsInRect(HeightFieldInterface& heights, const SampleRect& rect,
                         RenderChunkManager& chunks, const GeneratorParams& params,
                         float& minHeight, float& maxHeight);
// The first build of every chunk's ground and water mesh.
void BuildChunkMeshes(pm::Device& device, RenderChunkManager& chunks,
                      const HeightFieldInterface& heights, const WaterHeights* water);
// Rebuilds the meshes of the pass's visible nodes marked for rebuild and clears the marks;
// the number of meshes rebuilt.
int32_t UpdateDirtyMeshes(pm::Device& device, TerrainPassView& view, RenderChunkManager& chunks,
                          const HeightFieldInterface& heights, const WaterHeights* water);
// Fills the pass's entries for the camera and the frustum and records the camera.
void ComputeVisibleSet(const Math::Camera& camera, const Math::Frustum& frustum,
                       TerrainPassView& view, RenderChunkManager& chunks);
// True when the pass was computed for an identical camera.
bool CameraUnchanged(const TerrainPassView& view, const Math::Camera& camera);
// The height a water record's mesh lies at: the height most of its wet samples share.
float ChunkWaterLevel(const HeightFieldData& water);
}  // namespace Generator
}  // namespace Dirt
