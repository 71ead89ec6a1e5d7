#include "game/gamemod/mod/simterrain.h"

#include <algorithm>

namespace
{
// Samples for a side of `size` metres at one metre apart.
int32_t SamplesFor(uint32_t size)
{
    const uint32_t limit = static_cast<uint32_t>(HeightField::kMaxSamples - 1);
    return static_cast<int32_t>(std::min(size, limit)) + 1;
}
}  // namespace

SimTerrain::SimTerrain(uint32_t width, uint32_t length)
    : m_heightField(SamplesFor(width), SamplesFor(length), 1.0f)
{
}
