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
//   World_GetPropertyBagGroupCount(type), World_GetPropertyBagGroupPathName(type, index),
//   World_GetPBG(name) (nil for no loaded group), World_GetPropertyBagGroupName(blueprint)
//   World_GetPlayerIndex(player) (1-based; World_GetPlayerCount and World_SetGameOver are the
//   scripting state's own),
//   World_OwnsEntity(e), World_OwnsSquad(squad)  (true for the world's)
//   World_GetOffsetPosition(p, dir, offset, distance)  dir turned by offset eighths of a turn
//                                                from x towards -z, clamped into the world
//   World_GetRand(min, max)                      min + floor(r * (max - min) + 0.5) from the
//                                                synchronised stream ("VESK"); min == max
//                                                draws nothing; a locked stream is an error
//   World_GetWidth(), World_GetLength(), World_GetSurfaceHeight(x, z)
//   World_Intersect(from, to)                    where the segment first meets the ground;
//                                                (0, 0, 0) when it stays above it
//   Vector_Normalize(v)                          ((0, 0, 0) stays zero)
//   World_ConcessionWinningPlayerSlot() (4294967295 for none), World_HasTeamConceded()
// Numbers that are not finite are script errors.

#include "engine/velloc/lualibrary.h"

class LuaSimWorld : public LuaLibrary
{
public:
    static constexpr const char* kName = "simworld";
    bool Register(Velloc& state) override;
};
