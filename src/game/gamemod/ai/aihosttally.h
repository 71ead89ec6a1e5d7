#pragma once

// What the computer players of the last match did, kept past their hosts for the program's
// summary: one record per host, written when the host shuts down and kept in player id order.
// The first host registered in a new match clears the records of the one before. Counters
// that no task of the AI feeds yet stay 0. Simulation thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct AIHostRecord
{
    int32_t playerId = -1;
    uint32_t thinkingTurns = 0;
    uint32_t commandsSent = 0;     // orders its command proxy stamped and sent
    uint32_t squadsProduced = 0;   // squads the match statistics recorded for its player
    uint32_t attacksLaunched = 0;  // combat tasks started against a target
    uint32_t pointsCaptured = 0;   // capture tasks whose point became its player's
    // The frames (world ticks) of its first capture and its first attack; kNoFrame when none.
    static constexpr int32_t kNoFrame = -1;
    int32_t firstCaptureFrame = kNoFrame;
    int32_t firstAttackFrame = kNoFrame;
    uint32_t playerAbilitiesCast = 0;  // player-ability tasks whose cast order was taken up
    uint32_t structuresBuilt = 0;      // construction tasks whose structure was finished
    uint32_t heroesResurrected = 0;    // resurrect tasks that sent their resurrection order
    // Tactics its squads started, by tactic type (AITactic::TacticType).
    static constexpr size_t kTacticTypes = 8;
    std::array<uint32_t, kTacticTypes> tacticsStarted{};
};

namespace AIHostTally
{
void Reset();
// Replaces the record of the same player, else adds it.
void Record(const AIHostRecord& record);
const std::vector<AIHostRecord>& GetRecords();
// The earliest first capture and first attack frames of the records; kNoFrame when none.
int32_t GetFirstCaptureFrame();
int32_t GetFirstAttackFrame();
// Tactics started over the records: of one tactic type, or of every type for a negative one.
uint32_t GetTacticsStarted(int32_t type);

// Scenario control: what the scenario scripts' calls ("aiinterface") did to the hosts of this
// station. The frame (world tick) of the first forced attack and the tasks the forced attacks
// removed, and the squads the scenario locked away from their host. Reset clears it.
struct ScenarioControl
{
    int32_t forceAttackFrame = AIHostRecord::kNoFrame;
    uint32_t forceAttacks = 0;
    uint32_t tasksRemoved = 0;
    uint32_t squadsLocked = 0;
};
void CountForceAttack(int32_t frame, uint32_t tasksRemoved);
void CountSquadLocked();
const ScenarioControl& GetScenarioControl();
// "AI_ForceAttack at frame 1800 (7 tasks removed), 1 squad locked"; "no forced attack" in
// place of the first part when none came.
std::string FormatScenarioControl();
}  // namespace AIHostTally
