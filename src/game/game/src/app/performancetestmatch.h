#pragma once

// The match description of the performance test, built in one place for both roads into it:
// the options screen's performance-test button and the set-up script's SetupPerformanceTest.
// The tuning's "ui" bag names the map ("performance_test_map", among the scenarios of
// "Data:Simulation/Vesk/PerformanceTest/Maps/"), the random seed and the race of every slot.
// Main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class GameInfo;
class ScenarioInfo;

// The tuning's performance-test entries: the scenario's file name, the random seed and the
// race (an index into the mod's race list) of each slot.
struct PerformanceTestEntry
{
    std::string scenario;
    int32_t seed = 0;
    std::array<int32_t, 6> races{};
};

// Fills the match description of the performance test: a skirmish on the scenario with its
// maximum players (at most 6, the entry's race count), named after the scenario (cut to the
// session-name limit), a new GUID, the entry's seed; slot 0 the local human named
// `playerName` on team 0, every other slot a computer named by text 1500 with its number, on
// team 1 from half the players on. `raceOf` gives a race index's id and name, false for an
// index the mod lacks (the slot's race stays unset). False, the description reset, for a
// scenario without players.
using PerformanceRaceLookup = std::function<bool(int32_t index, uint8_t& id, std::string& name)>;
bool BuildPerformanceTestGameInfo(GameInfo& gameInfo, const ScenarioInfo& scenario,
                                  const PerformanceTestEntry& entry, std::u16string_view playerName,
                                  const PerformanceRaceLookup& raceOf);

// The tuning's entry: false without the tuning's "ui" bag.
bool ReadPerformanceTestEntry(PerformanceTestEntry& entry);

// Sets the match description up for the tuning's performance test, the local player named
// after the current profile and the races taken from the mod set-up. Without a map in the
// tuning, with a map that is not among the performance-test scenarios, or with one without
// players: traces "Couldn't find scenario for performance test!", returns false and leaves
// the description as it was.
bool SetUpPerformanceTestMatch(GameInfo& gameInfo);
