// Fuzz target: the deformation kind reader over arbitrary Lua text (the two sample kinds are
// the seeds). A refused text leaves the kind as it was and names a reason; an accepted kind
// lies within every bound, and every cell of its map gives a finite height.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzzcheck.h"
#include "game/gamemod/mod/deformdatafile.h"

namespace
{
using fuzzsupport::Check;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TerrainDeformKind kind;
    std::string key;
    std::string error;
    if (!DeformData::Parse(text, "=fuzz", kind, key, error))
    {
        Check(kind.GetLayerCount() == 0 && !error.empty());
        return 0;
    }
    Check(kind.GetMapWidth() >= 1 && kind.GetMapWidth() <= TerrainDeformKind::kMaxMapSide);
    Check(kind.GetMapHeight() >= 1 && kind.GetMapHeight() <= TerrainDeformKind::kMaxMapSide);
    Check(kind.GetLayerCount() >= 1 && kind.GetLayerCount() <= TerrainDeformKind::kMaxLayers);
    Check(kind.GetCoverKind() >= TerrainDeformKind::kNoCover &&
          kind.GetCoverKind() <= TerrainDeformKind::kMaxCoverKind);
    Check(kind.GetCoverRadius() >= 0.0f &&
          kind.GetCoverRadius() <= TerrainDeformKind::kMaxCoverRadius);
    for (int32_t layer = 0; layer < kind.GetLayerCount(); ++layer)
    {
        for (int32_t y = 0; y < kind.GetMapHeight(); ++y)
        {
            for (int32_t x = 0; x < kind.GetMapWidth(); ++x)
            {
                const float height = kind.NewHeight(layer, x, y, 1.0f, 2.0f, 3.0f, 4.0f);
                Check(std::isfinite(height) && std::fabs(height) <= 110.0f);
            }
        }
    }
    return 0;
}
