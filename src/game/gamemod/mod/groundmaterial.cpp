#include "game/gamemod/mod/groundmaterial.h"

#include "game/dirt/terrainmaterial.h"
#include "game/gamemod/mod/simterrain.h"

std::string GroundMaterialName(const SimTerrain* terrain, const TerrainMaterialInterface* materials,
                               float x, float z)
{
    if (terrain != nullptr && terrain->IsWater(x, z))
    {
        return "water";
    }
    const char* name =
        materials != nullptr ? materials->GetMaterialName(materials->GetMaterialAt(x, z)) : nullptr;
    return name != nullptr ? std::string(name) : std::string();
}
