#pragma once

// The terrain's 27 statistics counters: process-wide floats that the chunk renderer and the
// compositors add to while they draw, handed to their StatGraph channels (of the same names)
// and reset by the last Render of a frame. Main thread; not synchronised.

#include <cstdint>

namespace Dirt
{
enum class TerrainStat : int32_t
{
    kGeometryRenderCalls = 0,  // "TerrainGeometryRenderCalls"
    kGeometryTriangles,        // "TerrainGeometryTriangles"
    kDecalRenderCalls,         // "TerrainDecalRenderCalls"
    kTextureRenderCalls,       // "TerrainTextureRenderCalls"
    kTextureRenderCallsLast,   // "TerrainTextureRenderCallsLast"
    kTileRenderCalls,          // "TerrainTileRenderCalls"
    kSplatRenderCalls,         // "TerrainSplatRenderCalls"
    kSplatTriangles,           // "TerrainSplatTriangles"
    kStripRenderCalls,         // "TerrainStripRenderCalls"
    kStripTriangles,           // "TerrainStripTriangles"
    kSplatsRenderedDiffuse,    // "TerrainSplatsRendered_Diffuse"
    kSplatsRenderedSpecular,   // "TerrainSplatsRendered_Specular"
    kSplatBatchesDiffuse,      // "TerrainSplatBatches_Diffuse"
    kSplatBatchesSpecular,     // "TerrainSplatBatches_Specular"
    kStripsRenderedDiffuse,    // "TerrainStripsRendered_Diffuse"
    kStripsRenderedSpecular,   // "TerrainStripsRendered_Specular"
    kStripBatchesDiffuse,      // "TerrainStripBatches_Diffuse"
    kStripBatchesSpecular,     // "TerrainStripBatches_Specular"
    kGrassTriangles,           // "TerrainGrassTriangles"
    kWorldViewTime,            // "TerrainWorldViewTime" (microseconds)
    kWaterViewTime,            // "TerrainWaterViewTime"
    kDepthTime,                // "TerrainDepthTime"
    kGrassTime,                // "TerrainGrassTime"
    kChunksVisible,            // "TerrainChunksVisible"
    kChunksOcclusionCulled,    // "TerrainChunksOcclusionCulled"
    kWaterVisible,             // "WaterVisible"
    kWaterOcclusionCulled,     // "WaterOcclusionCulled"
};
constexpr int32_t kTerrainStatCount = 27;

const char* TerrainStatName(TerrainStat stat);
void AddTerrainStat(TerrainStat stat, float amount);
float GetTerrainStat(TerrainStat stat);
// Makes the 27 channels (once a process; later calls do nothing) and resets the counters.
void CreateTerrainStatChannels();
// Adds every counter to its channel, then sets it to 0.
void SubmitTerrainStats();
void ResetTerrainStats();
}  // namespace Dirt
