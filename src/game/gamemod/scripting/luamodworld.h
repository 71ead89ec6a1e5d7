#pragma once

// The library "modworld": the match's outcome and world queries for scenario and
// win-condition scripts.
//   World_SetTeamWin(player, winCondition)    the player's team wins, every other team loses
//   World_SetPlayerLose(player, winCondition) the player loses
//   World_GetPlayerAt(index)                  the player at the 1-based slot; nil past the end
//   World_PointPointProx(a, b, range)         range^2 >= |a - b|^2
//   World_GetNumEntities(), World_GetEntity(index)  the world's entities, 0-based, id order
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
    // The index of the win condition in the match set-up by name (no case); -1 when absent.
    static int FindWinConditionIndex(const char* name);
};
