#pragma once

// The library "modworld": the match's outcome and world queries for scenario and
// win-condition scripts.
//   World_SetTeamWin(player, winCondition)    the player's team wins, every other team loses
//   World_SetPlayerLose(player, winCondition) the player loses
//   World_EndSP(localWins)                    the mission ends for its player (the first human)
//   World_GetPlayerAt(index)                  the player at the 1-based slot; nil past the end
//   World_PointPointProx(a, b, range)         range^2 >= |a - b|^2
//   World_GetNumEntities(), World_GetEntity(index)  the world's entities, 0-based, id order
//   World_GetNumEntitiesNearPoint(blueprintId, centre, radius)  players' entities of that
//                                             blueprint in the sphere (a whole radius)
//   World_GetSquadsNearPoint(player, sgroup, centre, radius, ownerFilter),
//   World_GetEntitiesNearPoint(player, egroup, centre, radius, ownerFilter),
//   World_GetNeutralEntitiesNearPoint(egroup, centre, radius), and the same ...NearMarker
//   (player, group, marker, ownerFilter) over the marker's circle or rectangle (height not
//   counted): the squads hit (each once) or the entities hit that belong to no squad, in the
//   collision query's order, added to the group (not cleared); their number. The owner filter
//   (OT_Player 0, OT_Ally 1, OT_Enemy 2, OT_Neutral 3) picks the owners; another value finds
//   nothing. A circle marker of radius 0 finds nothing.
//   World_GetNumStrategicPoints(), World_GetNumVictoryPoints(),
//   World_GetStrategicAndVictoryPoints(egroup)  entities with "strategic_point_ext"
//   World_GetRaceIndex(name)                   by the race blueprint's short name, then its
//                                              path name (no case); an error lists the races
//   World_GetPossibleBuildingsCount/Name/PBGID(race[, index]),
//   World_GetPossibleSquadsCount/Name(race[, index])  the blueprint index's lists (0-based)
//   World_EnablePlayerToPlayerFOW(a, b, enable) fog on (they stop sharing sight) or off (they
//                                              share it); a player with itself changes nothing
//   World_GetSpawnablePosition(position, entity)  the nearest point where the entity fits; the
//                                              position itself (logged) when none
//   World_RemoveAllResourcePoints()            deletes the live strategic resource points
//   World_GetEnviroCount(), World_GetEnviroName(index)  the world-object blueprints (0-based)
// Constants PBG_ (blueprint group types), OT_, TEAM_NEUTRAL 10000, TEAM_JERKS 10001.
// A win sends GE_PlayerWin (106) and a loss GE_PlayerLose (107) with the win condition's index
// in the match set-up (-1 when it has none of that name); a loser that is alive is killed.

#include "engine/velloc/lualibrary.h"

class ModPlayer;

class LuaModWorld : public LuaLibrary
{
public:
    static constexpr const char* kName = "modworld";
    bool Register(Velloc& state) override;

    static void SetTeamWin(ModPlayer* player, const char* winCondition);
    static void SetPlayerLose(ModPlayer* player, const char* winCondition);
    // The mission's player (the first human in slot order, the same on every machine) wins
    // ("sp_win", the map revealed to it) or its first enemy's team wins.
    static void EndSP(bool localWins);
    // The index of the win condition in the match set-up by name (no case); -1 when absent.
    static int FindWinConditionIndex(const char* name);
};
