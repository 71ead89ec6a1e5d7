#pragma once

// The library "simsquad": the engine-level squad functions of scenario scripts.
//   Squad_Destroy(squad)             deletes its members, the first first
//   Squad_DeSpawn(squad)             despawns its spawned members
//   Squad_Count(squad)               its members, spawned or not
//   Squad_EntityAt(squad, index)     the 0-based member ("Error: Squad %s with ID %d indexed
//                                    too far." past the last)
//   Squad_GetPosition(squad)         the mean position of its spawned members (the last known
//                                    one when none is spawned)
//   Squad_GetPositionDeSpawned(squad)  the mean of all its members; (0, 0, 0) without any
//   Squad_GetPlayerOwner(squad)      its player; a squad of the world is a script error
//   Squad_GetBlueprintName(squad), Squad_GetBlueprintID(squad), Squad_GetGameID(squad),
//   Squad_FromWorldID(id) ("Squad with ID %d not found"), Squad_IsValid(id)
//   Squad_GetHeading(squad)          its leader's heading on the ground, (x, 0, z)
//   Squad_SetPlayerOwner(squad, player)  the squad and its members pass to the player (a
//                                    player the match has killed is a script error)

#include "engine/velloc/lualibrary.h"

class LuaSimSquad : public LuaLibrary
{
public:
    static constexpr const char* kName = "simsquad";
    bool Register(Velloc& state) override;
};
