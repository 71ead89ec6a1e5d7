#pragma once

// The library "mod_setup": scripts name the players, give them races, game teams and online
// levels, and read the victory-point ticker option.
//   Setup_SetPlayerName(player, name)        the player's name from the localised text
//   Setup_SetPlayerRace(player, raceIndex)   the race blueprint at that index, with its full
//                                            set-up; a second race is "Setting race twice in
//                                            Setup_SetPlayerRace(%d)", an index of no race
//                                            "Setup_SetPlayerRace: no race at index %d"
//   Setup_SetPlayerTeam(player, team)        the player's game team (vision follows)
//   Setup_SetPlayerOnlineLevel(player, level)
//   Setup_GetVictoryPointTickerOption()      the tuning's "ticker_option_values" entry the
//                                            set-up's ticker option selects (the first for
//                                            an index past the list; 500 without tuning)
// and R_ENEMY 1, R_ALLY 2.

#include "engine/velloc/lualibrary.h"

class LuaGameSetup : public LuaLibrary
{
public:
    static constexpr const char* kName = "mod_setup";
    bool Register(Velloc& state) override;
};
