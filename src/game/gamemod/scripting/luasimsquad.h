#pragma once

// The library "simsquad": the engine-level squad queries of scenario scripts.
//   Squad_GetPosition(squad)    the mean position of its spawned members (the last known one
//                               when none is spawned)
//   Squad_Count(squad)          its members, spawned or not
//   Squad_GetPlayerOwner(squad) its player; nil for a squad of the world

#include "engine/velloc/lualibrary.h"

class LuaSimSquad : public LuaLibrary
{
public:
    static constexpr const char* kName = "simsquad";
    bool Register(Velloc& state) override;
};
