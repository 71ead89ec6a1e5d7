#pragma once

// The library "modplayer": one player of the match as scripts see it.
//   Player_FromId(id)              the player; "player with id %d not found" otherwise
//   Player_GetID(player)           its id
//   Player_IsAlive(player)         its killed flag is clear
//   Player_Kill(player)            kills it (reason 1) unless it is killed already
//   Player_GetTeam(player)         its game team (0x7FFFFFFE without one)
//   Player_GetRelationship(a, b)   the R_ value of the two (R_UNDEFINED 0, R_ENEMY 1, R_ALLY 2,
//                                  R_NEUTRAL 3)
//   Player_GetEntityCount(player)  the entities it owns, squad members included
//   Player_IsValid, Player_GetSquadCount, Player_GetUnitCount (members of its squads),
//   Player_GetSquads / Player_GetEntities (its groups "__Player%dSquads" and
//   "__Player%dEntities", refilled on every call; entities outside squads), Player_GetHero
//   ("__Player%dHero": the squads of its hero entities, by entity id),
//   Player_GetRaceName / Player_GetRaceString, Player_GetRace (race index, -1 none),
//   Player_GetEntityName(player, index) (0-based; -1 "NULL Entity"), Player_GetResource,
//   Player_GetResourceRate (last income x 10), Player_SetResource (by the difference, through
//   income or spending), Player_GetNumStrategicPoints / VictoryPoints, Player_CanSeeEntity,
//   Player_CanSeeSquad(player, squad, any), Player_CanSeePosition,
//   Player_GetCurrentPopulation / Player_GetMaxPopulation (CT_), Player_GetDisplayName,
//   Player_Get/SetAIBonusLevel (0..3, else ignored), Player_GetStartingPosition,
//   Player_Set{Upgrade,Ability,SquadProduction,EntityProduction}Availability(player, id, v),
//   Player_GrantAbility, Player_SetCommandAvailability (code < 100; negative ignored),
//   Player_SetAllCommandAvailability, Player_SetConstructionMenuAvailability(player, menu, v),
//   Player_ClearAvailabilities, Player_FindFirstEnemyPlayer, Player_Add/RemoveAbilityLockoutZone
//   (player, abilityId, marker) and the Any forms, Player_SetPopCapOverride /
//   Player_ClearPopCapOverride, Player_GetUpgradeCost(player, id, resource),
//   Player_GetNumSlotItem, Player_Get/SetSimVariable, Player_SetCommonRallyPointToSquad,
//   Player_GetSlotItemCount, Player_GetSlotItemAt(player, slot) (from 1), Player_GiveSlotItem,
//   Player_ReplenishSlotItem (as the squad forms), Player_NumUpgradeComplete(player, name)
//   ("Upgrade with name %s not found"), Player_HasUpgrade(player, id) (completed ones).
// Resource indices outside 0..3 and cap types outside 0..1 are script errors; so are blueprint
// ids that name no blueprint of the kind.

#include <vector>

#include "engine/velloc/lualibrary.h"
#include "game/gamemod/mod/modplayer.h"

class Entity;
class GMGroupBase;
class Player;
struct MarkerObj;

class LuaModPlayer : public LuaLibrary
{
public:
    static constexpr const char* kName = "modplayer";
    bool Register(Velloc& state) override;

    // A marker's proximity area as a lock-out zone (a rectangle marker without a rectangle on
    // the ground: a zone that holds nothing).
    static ModLockoutMarker ToLockoutMarker(const MarkerObj& marker);
    // The player's own entity group of the name pattern (its "%d" the player's id), made when
    // missing and emptied, and the player's entities in id order, for the libraries that refill
    // such a group on every call.
    static GMGroupBase& PlayerEntityGroup(const char* pattern, const Player& player);
    static std::vector<Entity*> EntitiesOf(const Player& player);
};
