#pragma once

// The library "modfow": scripts lift the fog of war for every player still in the match.
//   FOW_RevealArea(x, z, radius, seconds), FOW_UnRevealArea(x, z, radius)
//   FOW_RevealEntity(entity, seconds)   at the entity, its sight radius (4 without sight)
//   FOW_RevealSquad(squad, seconds)     at the squad's centre, its spread plus the sight of its
//                                       reinforcing member (nothing when all are despawned)
//   FOW_RevealEGroup / FOW_RevealSGroup(group, seconds)  each spawned member
//   FOW_RevealEGroupOnly / FOW_RevealSGroupOnly(group, seconds)  the entities themselves
//   FOW_TagSGroup(player, group), FOW_UnTagSGroup(player, group)  for that player only
//   FOW_RevealAll(), FOW_UnRevealAll(), FOW_SetFOW(on)
//   FOW_EnableRevealEntitySquadRequests(player, enable)  whether the player's reveal requests
//                                       reach its team (ModPlayer::RequestRevealEntity)
// Area seconds <= 0 reveal for good, else at least one tick (10 a second, truncated); the
// entity-only forms add nothing for 0 ticks and reveal for good below 0.

#include "engine/velloc/lualibrary.h"

class LuaFOW : public LuaLibrary
{
public:
    static constexpr const char* kName = "modfow";
    bool Register(Velloc& state) override;
};
