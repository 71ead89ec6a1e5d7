/*
 * Binds one Lua command that makes the terrain deform manager read its data again, refusing in a
 * multiplayer match.
 */
#include "game/gamemod/scripting/luasimterrain.h"

#include "engine/corvane/collision/terraindeformmanager.h"
#include "engine/debug/trace.h"
#include "game/gamemod/mod/modsetup.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Drops the result, so a script cannot tell a refused reload from a completed one.
void ReloadDeformDataCommand()
{
    LuaSimTerrain::ReloadDeformData();
}
}  // namespace

bool LuaSimTerrain::ReloadDeformData()
{
    TerrainDeformManager* manager = TerrainDeformManager::i();
    if (manager == nullptr)
    {
        return false;
    }
    const ModSetup* setup = ModSetup::Instance();
    // Without a match set-up the reload goes ahead; only a set-up marked as multiplayer blocks it.
    if (setup != nullptr && setup->GetRecord().isMultiplayer)
    {
        dbTracef("GAME -- Deformation data is not reloaded in a multiplayer match");
        return false;
    }
    manager->ReloadData();
    return true;
}

bool LuaSimTerrain::Register(Velloc& state)
{
    StoreLuaBindingObj(
        state, LuaBinding::Bind(state, "simterrain_reloaddeformdata", &ReloadDeformDataCommand));
    return true;
}
