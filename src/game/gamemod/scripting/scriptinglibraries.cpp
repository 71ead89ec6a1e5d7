/*
 * Owns one static instance of each library listed in the table and registers them with LuaLibMan
 * under their names. Register installs the players' marker lookup and then walks the table
 * forward; Unregister clears the lookup and walks the table backward. GetNames reads the same
 * table, so the names and their order have a single source.
 */
#include "game/gamemod/scripting/scriptinglibraries.h"

#include "engine/velloc/lualibman.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/bastionvesk.h"
#include "game/gamemod/scripting/campaignlua.h"
#include "game/gamemod/scripting/campaignvesk.h"
#include "game/gamemod/scripting/luablueprint.h"
#include "game/gamemod/scripting/luacommand.h"
#include "game/gamemod/scripting/luafow.h"
#include "game/gamemod/scripting/luagamesetup.h"
#include "game/gamemod/scripting/luagroup.h"
#include "game/gamemod/scripting/lualocalizer.h"
#include "game/gamemod/scripting/luamarker.h"
#include "game/gamemod/scripting/luamodentity.h"
#include "game/gamemod/scripting/luamodextensions.h"
#include "game/gamemod/scripting/luamodifier.h"
#include "game/gamemod/scripting/luamodleveling.h"
#include "game/gamemod/scripting/luamodmisc.h"
#include "game/gamemod/scripting/luamodobject.h"
#include "game/gamemod/scripting/luamodplayer.h"
#include "game/gamemod/scripting/luamodproximity.h"
#include "game/gamemod/scripting/luamodsquad.h"
#include "game/gamemod/scripting/luamodstates.h"
#include "game/gamemod/scripting/luamodworld.h"
#include "game/gamemod/scripting/luapathfindingdebug.h"
#include "game/gamemod/scripting/luarenderhelpers.h"
#include "game/gamemod/scripting/luasimentity.h"
#include "game/gamemod/scripting/luasimsquad.h"
#include "game/gamemod/scripting/luasimterrain.h"
#include "game/gamemod/scripting/luasimworld.h"
#include "game/gamemod/scripting/luastatlogginglib.h"
#include "game/gamemod/scripting/luawargear.h"

namespace ScriptingLibraries
{
namespace
{
// The order of these instances does not set the registration order: the marker library stands
// before the modifier library here, but the table adds the modifier library first. A new library
// needs both an instance here and a row in the table.
LuaLocalizer g_localizer;
LuaModWorld g_world;
LuaModPlayer g_player;
LuaModObject g_object;
LuaGroup g_group;
LuaMarker g_marker;
LuaModifier g_modifier;
LuaRenderHelpersLib g_renderHelpers;
LuaModMisc g_misc;
LuaModStates g_states;
LuaCommand g_command;
LuaModSquad g_squad;
LuaModEntity g_entity;
LuaModExtensions g_extensions;
LuaFamilyManager g_families;
LuaSimWorld g_simWorld;
LuaSimSquad g_simSquad;
LuaSimEntity g_simEntity;
LuaStatLoggingLib g_statLogging;
LuaModProximity g_proximity;
LuaBlueprint g_blueprint;
LuaFOW g_fow;
LuaGameSetup g_setup;
LuaWargear g_wargear;
LuaModLeveling g_leveling;
LuaPathfindingDebug g_pathfindingDebug;
LuaSimTerrain g_simTerrain;
CampaignVesk g_campaignVesk;
CampaignLua g_campaignLua;
BastionVesk g_bastionVesk;

// Pairs a library with the name it is registered under. Both pointers are non-owning, and the
// library pointer refers to a static instance above. A row's position decides when its library is
// added and, in reverse, when it is removed.
struct Entry
{
    const char* name;
    LuaLibrary* library;
};
// The order of the start-up table.
const Entry kLibraries[] = {
    {LuaLocalizer::kName, &g_localizer},
    {LuaModWorld::kName, &g_world},
    {LuaModPlayer::kName, &g_player},
    {LuaModObject::kName, &g_object},
    {LuaGroup::kName, &g_group},
    {LuaModifier::kName, &g_modifier},
    {LuaMarker::kName, &g_marker},
    {LuaRenderHelpersLib::kName, &g_renderHelpers},
    {LuaModMisc::kName, &g_misc},
    {LuaModStates::kName, &g_states},
    {LuaCommand::kName, &g_command},
    {LuaModSquad::kName, &g_squad},
    {LuaSimWorld::kName, &g_simWorld},
    {LuaSimSquad::kName, &g_simSquad},
    {LuaModProximity::kName, &g_proximity},
    {LuaBlueprint::kName, &g_blueprint},
    {LuaSimEntity::kName, &g_simEntity},
    {LuaStatLoggingLib::kName, &g_statLogging},
    {LuaFOW::kName, &g_fow},
    {LuaGameSetup::kName, &g_setup},
    {LuaModEntity::kName, &g_entity},
    {LuaModExtensions::kName, &g_extensions},
    {LuaFamilyManager::kName, &g_families},
    {LuaWargear::kName, &g_wargear},
    {LuaModLeveling::kName, &g_leveling},
    {LuaPathfindingDebug::kName, &g_pathfindingDebug},
    {LuaSimTerrain::kName, &g_simTerrain},
    {CampaignVesk::kName, &g_campaignVesk},
    {CampaignLua::kName, &g_campaignLua},
    {BastionVesk::kName, &g_bastionVesk},
};
}  // namespace

// A repeated call installs the marker lookup again but adds no library whose name is already
// found.
void Register()
{
    // Lock-out zones that a saved game names by marker come back from the scenario's markers.
    ModPlayer::SetMarkerLookup(
        [](int32_t markerId, ModLockoutMarker& out)
        {
            const ModWorld* world = ModWorld::Instance();
            // The world is fetched at each lookup instead of being captured, because the callback
            // outlives this call and the world may not exist yet or may have changed. The sign
            // test must come before the cast, which would turn -1 into 4294967295.
            const MarkerObj* marker =
                world != nullptr && markerId >= 0
                    ? world->GetMarkerManager().FindMarker(static_cast<uint32_t>(markerId))
                    : nullptr;
            if (marker == nullptr)
            {
                // The output is written only on success, so callers must not read it after false.
                return false;
            }
            out = LuaModPlayer::ToLockoutMarker(*marker);
            return true;
        });
    for (const Entry& entry : kLibraries)
    {
        // The test is by name alone: a library already registered under this name stays, even if
        // it is a different instance.
        if (LuaLibMan::FindLibrary(entry.name) == nullptr)
        {
            LuaLibMan::AddLibrary(entry.name, entry.library);
        }
    }
}

void Unregister()
{
    // From here on players cannot resolve markers through this callback until Register runs again.
    ModPlayer::SetMarkerLookup(nullptr);
    // The index runs from the table size down to 1 and is used less one, because an unsigned
    // counter tested with >= 0 would never stop. With 30 rows, row 29 goes first and row 0 last.
    for (size_t i = std::size(kLibraries); i > 0; --i)
    {
        LuaLibMan::RemLibrary(kLibraries[i - 1].name, kLibraries[i - 1].library);
    }
}

// Works whether or not Register has run, since it reads the table and not LuaLibMan. The strings
// are the table's own pointers, not copies.
std::vector<const char*> GetNames()
{
    std::vector<const char*> names;
    for (const Entry& entry : kLibraries)
    {
        names.push_back(entry.name);
    }
    return names;
}
}  // namespace ScriptingLibraries
