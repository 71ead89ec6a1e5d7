#pragma once

// The deformation mask a terrain gets when its data holds none: the samples within three of a
// shoreline, where deformation must not change the ground. The map builder writes the mask it
// gives, and the terrain's post-load step makes it the same way.

#include <cstdint>
#include <vector>

namespace Dirt
{
// Rows of (width + 31) / 32 words for a grid of width x height samples, bit x of row z being
// bit x % 32 of word z * wordsPerRow + x / 32. `ground` and `water` hold width x height
// heights, x + z * width (the water height 0 where no water covers a sample). A bit is set
// when the 7 x 7 samples around it (those inside the grid) hold at least one whose ground is
// below its water and at least one whose ground is not.
std::vector<uint32_t> ComputeShorelineMask(uint32_t width, uint32_t height, const float* ground,
                                           const float* water);
}  // namespace Dirt
