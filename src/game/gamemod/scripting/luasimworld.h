#pragma once

// The library "simworld": the engine-level world queries of scenario scripts.
//   World_GetGameTime()                          seconds of simulation (ticks / tick rate)
//   World_IsGameOver()
//   World_Pos(x, y, z)                           a position, clamped into the world (logged)
//   World_PosUnsafe(x, y, z)                     a position without any check
//   World_DistancePointToPoint(a, b), World_DistanceSquaredPointToPoint(a, b)
//   World_DistanceSGroupToPoint(g, p, closest), World_DistanceEGroupToPoint(g, p, closest)
//                                                the nearest or farthest spawned member; an
//                                                empty group is a script error
//   World_IsPropertyBagGroupValid(name), World_GetPropertyBagGroupID(name),
//   World_GetPropertyBagGroupCount(type), World_GetPropertyBagGroupPathName(type, index)

#include "engine/velloc/lualibrary.h"

class LuaSimWorld : public LuaLibrary
{
public:
    static constexpr const char* kName = "simworld";
    bool Register(Velloc& state) override;
};
