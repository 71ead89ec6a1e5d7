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

#include "engine/velloc/lualibrary.h"

class LuaModPlayer : public LuaLibrary
{
public:
    static constexpr const char* kName = "modplayer";
    bool Register(Velloc& state) override;
};
