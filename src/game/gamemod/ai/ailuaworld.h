#pragma once

// The "AIUtil" functions through which the computer player's scripts read players, teams,
// unit classes, positions and victory points:
//   AI_GetUnitClassCount() -> the armour types of the family manager, at most 11
//   AI_GetUnitClassAt(index) -> the armour type's name; "undefined_family_id" for 4294967295
//     or an index past the whole table (which may hold more than 11)
//   AI_GetUnitClassID(name) -> the armour type's index, without regard to case; 4294967295
//     when none has the name
//   AI_FindOpenNearPos(pos) -> the centre of the nearest open cell at terrain height;
//     (-10000, -10000, -10000) when there is none
//   AI_FindClosestEnemyPos(ai) -> the base of the closest enemy of the AI player's statistics
//     record; (0, 0, 0) without one
//   AI_GetTeamsCount() -> the distinct game teams of the match's players
//   AI_DebugEnabled() -> false; AIProfile_Marker[2|3|4](label): nothing
//   AIPlayer_GetRace(player) -> the race's name ("" without a race)
//   AIPlayer_GetDifficultyLevel(ai) -> AD_*
//   AIPlayer_GetClosestEnemy(ai) -> the closest enemy player, nil without one
//   AIPlayer_GetHomePosition(player) -> its base; (0, 0, 0) without a statistics record
//   AIPlayer_GetSoldierSquads(ai), AIPlayer_GetVehicleSquads(ai) -> the AI player's SGroups
//   AIPlayer_GetStructureCost(player, entityBlueprint) -> the cost of one
//   AIPlayer_GetProductionCost(player, itemKind, blueprint) -> the cost of the item (PITEM_*)
//   AIPlayer_SimulatePre(ai): the capture-point registry brought up to date
//   WinCondition_GetVPTickets(team), WinCondition_GetVPTicketsUntilWin(team),
//   WinCondition_GetMaxVPTickets(), WinCondition_GetBestVPEnemyTeam(team): below
// "AIPlayer_GetLocal" is a function of the requests (ailuatasks.h).
//
// Victory points: the scenario's win-condition script keeps the tickets of every team and
// answers "VPTicker_GetTeamTickers"(team) in the scenario's state. A computer player runs on one
// station only, so its call must not change that state: the function runs with a read-only
// environment, in which a write to a global is an error, and an error, a missing function or an
// answer that is no whole number counts as no tickets (0). The largest ticket count is the
// match's victory-point setting's entry of the tuning's "victory_point" bag ({500} without the
// bag).

#include <cstdint>

#include <lua.hpp>

class LuaLibrary;
class Velloc;
namespace ModTuning
{
class VictoryPoint;
}

namespace AILuaWorld
{
inline constexpr uint32_t kNoUnitClass = 0xFFFFFFFFu;
inline constexpr uint32_t kMaxUnitClasses = 11;
inline constexpr const char* kUndefinedUnitClass = "undefined_family_id";
// The answer of the best enemy team when none qualifies.
inline constexpr int32_t kNoBestTeam = 2147483646;
inline constexpr const char* kTickerFunction = "VPTicker_GetTeamTickers";

// The unit class (armour type) index of the name, without regard to case; kNoUnitClass when
// the family table has no such type.
uint32_t FindUnitClassID(const char* name);

// Binds the functions into the state, stored with the library.
void Register(LuaLibrary& library, Velloc& state);
}  // namespace AILuaWorld

// The victory-point bag of the tuning group (type 7, id 0, else the group at the first empty
// group id); null without such a group, while it loads, or when it lacks the bag (asked with
// the Query form: never fatal).
const ModTuning::VictoryPoint* QueryVictoryPointTuningBag();
// The largest ticket count: the bag's entry at the match's victory-point setting (its first
// entry past the list's end); 500 without the bag or a set-up.
float GetMaxVPTickets();

// Calls the global "VPTicker_GetTeamTickers"(team) of the scenario state `scenario` with a
// read-only environment and the scenario's instruction budget; true with the whole-number answer
// in `tickets`, false (tickets untouched) when the global is no function, the call fails (a
// write to a global included) or the answer is no whole number. The stack is left as it was.
bool CallTeamTickersScript(lua_State* scenario, int32_t team, int32_t& tickets);

// Over the current world's scenario state (0 without a world, a state or tickets):
int32_t GetVPTickets(int32_t team);
// A team game: the team's tickets; a free-for-all game: what it still needs to reach the
// largest count (0 when nothing).
int32_t GetVPTicketsUntilWin(int32_t team);
// The living players' game teams other than `team` and 10000, in player order: the one that
// needs the fewest tickets, the first met on a tie; kNoBestTeam when none (and for 10000).
int32_t GetBestVPEnemyTeam(int32_t team);
