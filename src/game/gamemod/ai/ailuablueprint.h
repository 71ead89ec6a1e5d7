#pragma once

// The "AIUtil" functions over blueprints and abilities:
//   PBG_GetName(bp) -> the blueprint's file name ("invalid-pbg" for a null blueprint);
//   PBG_GetID(bp) -> its id (4294967295 for a null blueprint); PBG_Get(name) -> the blueprint
//     of that name, or the null blueprint; PBG_IsSame(a, b); PBG_IsStructure(bp) -> an entity
//     blueprint with a structure extension; PBG_GetDefencePriority(bp) -> 0;
//   PBG_CanCapture(ai, bp) -> a capturing squad blueprint the player's modifiers do not bar
//     from capturing; PBG_CanCaptureEver(bp) -> a capturing squad blueprint;
//   AIAbility_GetCost(player, ability) -> its cost for the player (nothing for a null one);
//   AIAbility_GetPlayerCount(ai), AIAbility_GetPlayerAt(ai, index) -> the player abilities of
//     the AI player's player (its race's "abilities", in their order); an index past the end is
//     a script error;
//   AIAbility_GetFilterFunc/GetDemandFunc/GetSquadFunc/GetEntityFunc/GetPositionFunc(ability)
//     -> the names of the tactic's script functions in the AI tuning ("" when none);
//   AIAbility_IsTargeted, AIAbility_IsFacing, AIAbility_DoesTargetEntity,
//     AIAbility_DoesTargetSquad, AIAbility_DoesTargetPosition(ability) -> what kind of ability
//     it is (false for a null one);
//   AIPlayer_CanPlayerCastAbility(ai, ability) -> the player may use it now.
// A blueprint that is no ability, where an ability is asked for, is a script error ("... is
// not an ability") and changes nothing.

#include <vector>

class LuaLibrary;
class ModPlayer;
class PropertyBagGroup;
class Velloc;

// The player abilities of the player: its race's "abilities" list (empty without a race).
const std::vector<const PropertyBagGroup*>& GetPlayerAbilityList(const ModPlayer& player);

namespace AILuaBlueprint
{
// Binds the functions into the state, stored with the library.
void Register(LuaLibrary& library, Velloc& state);
}  // namespace AILuaBlueprint
