/*
 * Asks the terrain's surface first, so water hides the material of the cell beneath it, and passes
 * over a source that is null.
 */
#include "game/gamemod/mod/groundmaterial.h"

#include "engine/corvane/collision/simterrain.h"
#include "game/dirt/terrainmaterial.h"

namespace
{
constexpr int32_t kSurfaceWater = 2;
}  // namespace

std::string GroundMaterialName(const SimTerrain* terrain, const TerrainMaterialInterface* materials,
                               float x, float z)
{
    if (terrain != nullptr && terrain->GetSurfaceKind(x, z) == kSurfaceWater)
    {
        return "water";
    }
    const char* name =
        materials != nullptr ? materials->GetMaterialName(materials->GetMaterialAt(x, z)) : nullptr;
    // A std::string must not be built from a null pointer, hence the explicit empty one.
    return name != nullptr ? std::string(name) : std::string();
}
