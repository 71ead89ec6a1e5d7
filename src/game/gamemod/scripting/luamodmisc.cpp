#include "game/gamemod/scripting/luamodmisc.h"

#include <cmath>

#include "engine/math/matrix.h"
#include "game/gamemod/mod/modterraindeformation.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
void ApplyDeformation(const char* name, float x, float z, float /*scaleX*/, float /*scaleZ*/,
                      float /*verticalScale*/)
{
    SimulationGuard::CheckChange("ModMisc_ApplyDeformation");
    ModTerrainDeformation* deformation = ModTerrainDeformation::Instance();
    if (*name == 0 || deformation == nullptr)
    {
        return;
    }
    if (!std::isfinite(x) || !std::isfinite(z))
    {
        ThrowLuaBindingException("ModMisc_ApplyDeformation: the position is not finite");
    }
    TerrainDeformDesc description;
    description.name = name;
    Math::Matrix43f transform;
    transform.SetIdentityWithTranslation(Math::Vector3f{x, 0.0f, z});
    deformation->ApplyDeformation(transform, description);
}

void ProfileMark(const char* /*name*/) {}
}  // namespace

bool LuaModMisc::Register(Velloc& state)
{
    StoreLuaBindingObj(state,
                       LuaBinding::Bind(state, "ModMisc_ApplyDeformation", &ApplyDeformation));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "ModMisc_ProfileStart", &ProfileMark));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "ModMisc_ProfileEnd", &ProfileMark));
    return true;
}
