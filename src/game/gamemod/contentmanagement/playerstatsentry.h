#pragma once

// The per-player records of the match statistics: what one player did in a match (its
// counters, costs and peaks), per squad blueprint (UnitStatsEntry) and per ability, upgrade
// or structure blueprint (BlueprintUseEntry), and the resource samples taken while it plays.
// Counts are 32-bit signed; a cost is a ResourceAmount. The derived scores are not saved:
// the log recomputes them whenever an entry is looked up.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/gamemod/simulation/propertybags/resourceamount.h"

class Entity;
class PropertyBagGroup;

struct UnitStatsEntry
{
    const PropertyBagGroup* blueprint = nullptr;  // the squad blueprint
    std::array<float, 4> reserved{};              // kept through save and load
    int32_t produced = 0;
    int32_t squadsLost = 0;
    int32_t alive = 0;
    int32_t peakAlive = 0;
    int32_t kills = 0;
    int32_t vehicleKills = 0;
    int32_t structureKills = 0;
    int32_t infantryKills = 0;
    int32_t firstSeenTime = 0;
    int32_t reinforced = 0;
    int32_t upgraded = 0;
    int32_t targetEvents = 0;
    int32_t targetSquadEvents = 0;
};

struct BlueprintUseEntry
{
    struct Position
    {
        float x = 0.0f;
        float z = 0.0f;
        int32_t time = 0;
    };
    const PropertyBagGroup* blueprint = nullptr;
    int32_t uses = 0;
    int32_t firstUseTime = 0;         // seconds; 0 until the first use
    std::vector<Position> positions;  // not saved
};

struct ResourceSample
{
    int32_t time = 0;  // seconds
    ResourceAmount resources;
    ResourceAmount lastIncome;
};

struct StatLogEvent79Record
{
    int32_t time = 0;
    uint32_t key = 0;
    uint32_t entityId = 0;
};

struct PlayerStatsEntry
{
    static constexpr size_t kNameLength = 64;  // 63 characters and a terminator

    // The name, cut to at most 63 characters.
    void SetName(std::u16string_view text);
    std::u16string_view GetName() const;

    // Recomputes the derived scores below from the counters.
    void ComputeScores() const;

    uint32_t playerId = 0;
    std::array<char16_t, kNameLength> name{};
    int32_t outcome = 8;
    int32_t heroEntity = -1;
    int32_t isComputer = 0;
    int32_t eliminationTime = 0;
    int32_t combatEntities = 0;
    int32_t peakCombatEntities = 0;
    int32_t squadsProduced = 0;
    int32_t entitiesProduced = 0;
    int32_t infantryProduced = 0;
    int32_t vehiclesProduced = 0;
    ResourceAmount productionCost;
    int32_t vehicleSquads = 0;
    int32_t peakVehicleSquads = 0;
    int32_t vehicleSquadsProduced = 0;
    int32_t infantrySquads = 0;
    int32_t peakInfantrySquads = 0;
    int32_t infantrySquadsProduced = 0;
    int32_t squadsLost = 0;
    int32_t event25Squads = 0;
    int32_t event25VehicleSquads = 0;
    int32_t event25InfantrySquads = 0;
    ResourceAmount reinforcementCost;
    int32_t structuresOwned = 0;
    int32_t structuresBuilt = 0;
    ResourceAmount constructionCost;
    int32_t structuresLost = 0;
    int32_t vehiclesLost = 0;
    int32_t infantryLost = 0;
    ResourceAmount lossCost;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    int32_t playerUpgrades = 0;
    int32_t entityUpgrades = 0;
    int32_t squadUpgrades = 0;
    ResourceAmount playerUpgradeCost;
    ResourceAmount entityUpgradeCost;
    ResourceAmount squadUpgradeCost;
    int32_t kills = 0;
    ResourceAmount killCost;
    int32_t heroesKilled = 0;
    int32_t infantryKilled = 0;
    int32_t vehiclesKilled = 0;
    int32_t structuresKilled = 0;
    int32_t mapExploredPercent = 0;
    int32_t abilitiesUsed = 0;
    int32_t reinforcements = 0;
    int32_t alliedEvent14Count = 0;
    ResourceAmount resourcesGathered;
    ResourceAmount resourcesSpent;
    ResourceAmount peakResources;
    std::array<int32_t, 3> reserved3{};
    int32_t event51Count = 0;
    int32_t pointsChange2 = 0;
    int32_t pointsSeized = 0;
    int32_t pointsLost = 0;
    int32_t pointsChange4 = 0;
    int32_t event19Count = 0;
    int32_t event9ByPlayer = 0;
    int32_t event9ByEntity = 0;
    ResourceAmount resourcesDonated;
    int32_t targetEvents = 0;
    int32_t targetSquadEvents = 0;
    int32_t targetSpecialSquadEvents = 0;
    int32_t reserved4 = 0;
    int32_t reserved5 = 0;
    int32_t heroesLost = 0;
    int32_t heroLevel = 1;
    int32_t teamValue = 0;
    int32_t generatorsGained = 0;
    int32_t generatorsLost = 0;
    // Derived, not saved
    mutable int32_t combatScore = 0;
    mutable int32_t economyScore = 0;
    mutable int32_t resourceScore = 0;
    mutable int32_t territoryScore = 0;
    mutable int32_t totalScore = 0;
    int32_t matesRevived = 0;
    int32_t wargearPurchased = 0;
    int64_t bastionScore = 0;
    int32_t bastionWave = 0;
    int32_t bastionFlawlessWave = 0;
    bool finalWaveCompleted = false;
    bool finalWaveFlawless = false;
    int32_t killStreak = 0;
    int32_t lastKillTime = 0;
    int32_t bestKillStreak = 0;
    bool hqOwned = false;
    std::vector<uint32_t> event103Keys;
    std::vector<UnitStatsEntry> units;
    std::vector<BlueprintUseEntry> blueprintUses;
    std::vector<ResourceSample> samples;
    std::vector<StatLogEvent79Record> event79Records;
};

// The larger of two survival-mode scores, compared as a signed high word, then an unsigned low
// word.
int64_t LargerBastionScore(int64_t a, int64_t b);
