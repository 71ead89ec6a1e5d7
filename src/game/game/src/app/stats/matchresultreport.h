#pragma once

// The reports a match sends when it ends: "MatchResult" (the match, how it ended) and
// "SimulationStats" (what the simulation held), each its own schema of one structure.

#include <cstdint>

class GameInfo;
class StatsService;

namespace MatchResultReport
{
bool SendMatchResult(StatsService& service, const GameInfo& info, int32_t endCode, uint32_t frames);
bool SendSimulationStats(StatsService& service, const GameInfo& info, uint32_t frames,
                         uint32_t players, uint32_t squads, uint32_t entities);
}  // namespace MatchResultReport
