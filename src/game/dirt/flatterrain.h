#pragma once

// A flat terrain at height 0 of width x length metres (one sample per metre, the play area the
// whole terrain, no water): the ground of a scenario without a terrain chunk, and of tools and
// tests that need plain ground.

#include <cstdint>
#include <memory>

namespace Dirt
{
class Terrain;

// Sizes are clamped to [1, kMaxFlatTerrainSize] metres.
constexpr uint32_t kMaxFlatTerrainSize = 8192;
std::unique_ptr<Terrain> BuildFlatTerrain(uint32_t width, uint32_t length);
}  // namespace Dirt
