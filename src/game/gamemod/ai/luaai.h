#pragma once

// The scenario scripts' control of the computer players, the Lua library "aiinterface" of the
// scenario's state. A scenario script runs on every station and in playback, while a player's
// host runs on one station only; so the library answers from the match description and from
// the scenario's own calls, never from a host, and its answers are the same everywhere. A
// host that exists on this station is told as well; where none exists a setter does nothing.
//
// Whether a player is a computer player comes from the match description (a slot that is no
// human and no referee). Functions marked "error" raise "CpuPlayer %d not enabled" (the
// player's id) for a player that is not a computer player, and for the refusals named below;
// a computer player whose host runs elsewhere is never an error.
//
//   AI_IsAIPlayer(player)                  whether the player is a computer player
//   AI_DoString(player, text)              runs the text in the host's state, under its
//                                          guard (read-only, the scripts' instruction budget)
//   AI_Enable(player, enable)              the scenario's choice for that computer player
//   AI_EnableAll(enable)                   the choice for every computer player
//   AI_IsEnabled(player)                   the scenario's choice: false for a player that is
//                                          no computer player; true unless the scenario chose
//                                          off (a campaign's computer players start off)
//   AI_SetBuildDemand(player, id, a, b)    "SetDesignerSquadDemand"(squad blueprint of that
//                                          id or nil, a, b); error
//   AI_SetBuildDemandPBG(player, bp, a, b) "SetDesignerSquadDemand"(bp, a, b); error
//   AI_ClearBuildDemand(player)            "ClearDesignerBuildDemand"(); error
//   AI_EnableComponent(player, on, c)      "EnableComponent"(on, c); error
//   AI_IsComponentEnabled(player, c)       false (a host's answer would differ between
//                                          stations; traced); error
//   AI_LockEntity / AI_UnlockEntity(player, entity)
//                                          locks / unlocks the host's record of the entity
//                                          (its AI squad, production queue or capture point);
//                                          error
//   AI_LockSquad / AI_UnlockSquad(player, squad)
//                                          the same for the AI squad of the squad; error
//   AI_SetProduductionLimits(player, groupType, id, limit)
//                                          the host's limit for that blueprint, when it
//                                          exists; error
//   AI_ClearProductionLimits(player)       error
//   AI_SetImportance(player, entity, value), AI_ClearImportance(player, entity)
//                                          the importance override of the military point of
//                                          the entity in the host's statistics; error
//   AI_SetDifficulty(player, difficulty)   kept for the player, the host's difficulty set and
//                                          its "Reset" called; error
//   AI_GetDifficulty(player)               the difficulty last set, else the one a host starts
//                                          with; error
//   AI_SetTargetPlayer(player, id)         the host's target player; error also for an
//                                          unknown player or one of the same game team
//   AI_ClearTargetPlayer(player)           error
//   AI_ForceAttack(player, target or nil)  "s_personality.attack_percentage = 1.0" in the
//                                          host's state, its target player set (kept for nil)
//                                          and all its tasks removed (nothing while its own
//                                          task walk runs); error also when the target (nil:
//                                          TEAM_NEUTRAL) is of the player's game team
//   AI_SetVictoryPointPercentage(player, f) the host's override; error also outside 0..1
//   AI_SetClassPreference / AI_SetAntiClassPreference(player, className, value)
//                                          "SetDesignerClassPreference" / "...AntiClass..."
//                                          (the unit class index, 4294967295 for an unknown
//                                          name; value); error
//   AI_ClearClassPreference(player)        "ClearDesignerPreferences"(); error
//   AI_SetBudgetWeight(player, name, w)    "SetDesignerBudgetWeight"(name, w); error
//   AI_ClearAllBudgetWeight(player)        "ClearDesignerBudgetWeights"(); error
//   AI_ClearBudgetTotal(player, name)      "ClearDesignerBudgetTotal"(name); error
//   AI_ClearAllBudgetTotals(player)        "ClearDesignerBudgetTotals"(); error
//   AI_GetAISquadID / AI_GetUnlockedAISquadID(player, id)
//                                          INVALID_AISQUADID (host-local; traced); error
//   AI_FindAISquadByID(player, id)         nil (host-local; traced); error
//   AI_ConvertToSimSquad(aiSquad or nil)   the AI squad's squad; nil for nil or invalid
//   AI_IsSquadValid(aiSquad or nil)        false for nil, else whether it is valid
//   AI_UpdateStatics(player)               the host's capture points refreshed; error
// A designer function the AI scripts lack is not called. Every call into a host's state leaves
// both stacks as they were, and its failures go to that state's alert handler.
//
// Constants: AD_*, PBGTYPE_Entity 0, PBGTYPE_Squad 1, PBGTYPE_Upgrade 5, COMPONENT_* (0 to 10)
// and COMPONENT_COUNT 11, TASK_COUNT 10, INVALID_AISQUADID 10000.
//
// The scenario's choices and difficulties live in the scenario's state, so they belong to its
// match; a host started after them (Init) follows them.

#include <cstdint>
#include <functional>

#include "engine/velloc/lualibrary.h"

class AIPlayer;
class AISquad;
class ModPlayer;
class Squad;
struct lua_State;

class LuaAI : public LuaLibrary
{
public:
    static constexpr const char* kName = "aiinterface";
    static constexpr uint32_t kInvalidAISquadID = 10000;

    LuaAI();
    ~LuaAI() override;

    bool Register(Velloc& state) override;

    // The scenario's answer for the player (see AI_IsEnabled); `state` is the scenario's.
    static bool IsEnabledByScenario(Velloc& state, uint32_t playerId);
    // Whether the scenario made a choice for the player (its own or for all), and which.
    static bool GetScenarioChoice(Velloc& state, uint32_t playerId, bool& enabled);
    // Whether the scenario set the player's difficulty, and to what.
    static bool GetScenarioDifficulty(Velloc& state, uint32_t playerId, int32_t& difficulty);
    // Whether the match description gives the player to a computer.
    static bool IsComputerPlayer(uint32_t playerId);
    // The calls into a host's state: the global function `name` with the values `push` pushes
    // (it answers their count), within the host's instruction budget; on success `read` (when
    // set) reads the `results` values. False, nothing called, when the global is no function;
    // false when the call failed (alerted). The stack is left as it was in every case.
    static bool CallDesignerFunction(AIPlayer& host, const char* name,
                                     const std::function<int(lua_State*)>& push = {},
                                     int results = 0,
                                     const std::function<void(lua_State*)>& read = {});
};

// The squad of a valid AI squad; null for a null or an invalid one.
const Squad* ConvertAISquadToSquad(const AISquad* squad);

// The computer player's libraries, added to LuaLibMan while the game mod is loaded (the
// application installs them with the host's factory). A second Register does nothing.
namespace AILibraries
{
void Register();
void Unregister();
}  // namespace AILibraries
