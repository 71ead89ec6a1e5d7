#pragma once

// The library "modsquad": the game-mod side of squads for scenario scripts.
//   Squad_CreateAndSpawn(sbpId, player, count, position) -> squad (facing the position)
//   Squad_CreateAndSpawnToward(sbpId, player, count, position, toward) -> squad
//     the squad blueprint (group type 1) for the player, its members in formation on free
//     cells; count 0 takes the blueprint's loadout, another count limits the members. A
//     position outside the world is clamped into it first (logged) and the squad stands on
//     the nearest passable point. Errors: "Squad blueprint with id %d not found", "Squad_Create
//     cannot be called on a dead player.", "Creating squad failed! Squad blueprint(%s),
//     pos<%.2f,%.2f,%.2f>".
//   Squad_GetHealth(squad), Squad_GetHealthMax(squad)  sums over all members with health
//   Squad_GetActiveCommand(squad) -> the id of the squad's current state (SQUADSTATEID_);
//     "No Squad state Active, all entities have been despawned or destroyed" without one
// with the SQUADSTATEID_ and MM_ constants.

#include "engine/velloc/lualibrary.h"

class LuaModSquad : public LuaLibrary
{
public:
    static constexpr const char* kName = "modsquad";
    bool Register(Velloc& state) override;
};
