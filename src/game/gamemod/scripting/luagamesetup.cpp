/*
 * Gives scripts functions that change a player's name, race, team and online level, and one that
 * reads an option value. Each setter passes SimulationGuard::CheckChange under its own script name
 * before it touches the player or the world. Errors leave through ThrowLuaBindingException, and
 * the code after such a call relies on it not returning.
 */
#include "game/gamemod/scripting/luagamesetup.h"

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "shared/velloc/binding/locstringparmtraits.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
void SetPlayerName(ModPlayer* player, const LocString& name)
{
    SimulationGuard::CheckChange("Setup_SetPlayerName");
    player->SetName(name);
}

void SetPlayerRace(ModPlayer* player, int index)
{
    SimulationGuard::CheckChange("Setup_SetPlayerRace");
    // The race can be set only while it is still kNoRace. This comes before the lookup, so a
    // second call fails whatever its index.
    if (player->GetRaceID() != RaceBag::kNoRace)
    {
        ThrowLuaBindingException("Setting race twice in Setup_SetPlayerRace(%d)",
                                 static_cast<int>(player->GetID()));
    }
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    // The sign is tested before the cast, since -1 would turn into 4294967295. A missing manager
    // or a negative index leaves the group null and ends in the same error as an index without a
    // group.
    const PropertyBagGroup* group =
        blueprints != nullptr && index >= 0
            ? blueprints->GetGroup(RaceBag::kGroupType, static_cast<uint32_t>(index))
            : nullptr;
    const RaceBag* race = group != nullptr ? RequireRaceBag(*group) : nullptr;
    if (race == nullptr)
    {
        ThrowLuaBindingException("Setup_SetPlayerRace: no race at index %d", index);
    }
    player->SetRace(race->raceId, false);
}

void SetPlayerTeam(ModPlayer* player, int team)
{
    SimulationGuard::CheckChange("Setup_SetPlayerTeam");
    ModWorld* world = ModWorld::Instance();
    if (world == nullptr)
    {
        ThrowLuaBindingException("No game world");
    }
    world->GetAlliance().SetPlayerTeam(player, team);
}

void SetPlayerOnlineLevel(ModPlayer* player, int level)
{
    SimulationGuard::CheckChange("Setup_SetPlayerOnlineLevel");
    player->SetOnlineLevel(level);
}

// The value the match's victory-point ticker option selects from the tuning's list; 500
// without a set-up or a tuning blueprint.
float GetVictoryPointTickerOption()
{
    const ModSetup* setup = ModSetup::Instance();
    // Without a set-up index 0 is passed on, so an existing tuning still decides the value.
    const int32_t index = setup != nullptr ? setup->GetOption(Option_victoryPointTicker) : 0;
    const ModTuning::VictoryPoint* tuning = GetVictoryPointTuningBag();
    return tuning != nullptr ? tuning->GetTickerOptionValue(index)
                             : ModTuning::VictoryPoint::kDefaultTickerValue;
}
}  // namespace

bool LuaGameSetup::Register(Velloc& state)
{
    // The push and the pop must stay paired, as both constants are written into the table between
    // them.
    state.PushTableGlobals();
    state.SetNumber("R_ENEMY", ModAlliance::R_ENEMY);
    state.SetNumber("R_ALLY", ModAlliance::R_ALLY);
    state.PopTable();
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("Setup_SetPlayerName", &SetPlayerName);
    bind("Setup_SetPlayerRace", &SetPlayerRace);
    bind("Setup_SetPlayerTeam", &SetPlayerTeam);
    bind("Setup_SetPlayerOnlineLevel", &SetPlayerOnlineLevel);
    bind("Setup_GetVictoryPointTickerOption", &GetVictoryPointTickerOption);
    return true;
}
