#pragma once

// The statistics every computer player of this machine reads, kept once for all of them: a
// record per player of the match, the military points nobody owns and an index of the races'
// squad blueprints. Each host's world-model update calls Update; the refresh runs on the call
// that completes a cycle (every user has called since the last refresh), or at once when
// forced, so all hosts read the same statistics during a cycle.
//
// One object per process, made by the first Acquire and deleted when its last user lets it go
// (the host registry does both). Simulation thread only.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "game/gamemod/ai/aimanager.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"

class ModWorld;
class PropertyBagGroup;

class AISharedStatistics
{
public:
    struct SquadBlueprintRecord
    {
        const PropertyBagGroup* blueprint = nullptr;
    };
    using RaceSquadList = std::vector<std::unique_ptr<SquadBlueprintRecord>>;

    // The shared object, made on first use for the world's players; one more user.
    static AISharedStatistics* Acquire(const ModWorld& world);
    // One user fewer; the last deletes the object.
    static void Unacquire();
    // The object while it has users, else null.
    static AISharedStatistics* Get();
    static uint32_t GetUserCount();

    explicit AISharedStatistics(const ModWorld& world);
    AISharedStatistics(const AISharedStatistics&) = delete;
    AISharedStatistics& operator=(const AISharedStatistics&) = delete;
    ~AISharedStatistics();

    // Builds the races' squad lists and the blueprint index once; later calls do nothing.
    void PrepareRaceData();
    // Counts the call; refreshes when the count reaches the user count, or when forced, and
    // answers whether it did. The first call after construction always refreshes.
    bool Update(bool force);

    // The first record of that player id, or null.
    AIPlayerStats* FindPlayerStats(uint32_t playerID) const;
    const std::vector<std::unique_ptr<AIPlayerStats>>& GetPlayerStats() const { return m_players; }
    const AIStatsManager<AIStatsMilitaryPoint>& GetNeutralPoints() const { return m_neutral; }
    // The squad blueprints of a race index (null past the races), and a squad blueprint's
    // record by blueprint id (null when no race lists it).
    const RaceSquadList* GetRaceSquads(size_t race) const;
    const SquadBlueprintRecord* FindSquadBlueprint(uint32_t blueprintID) const;
    bool IsPrepared() const { return m_prepared; }
    // The blueprint values the live ratings read, kept for the match.
    AIRatingCache& GetRatingCache() { return m_ratingCache; }

private:
    void Refresh();
    void AddNeutralPoints();

    const ModWorld& m_world;
    std::vector<std::unique_ptr<AIPlayerStats>> m_players;
    AIStatsManager<AIStatsMilitaryPoint> m_neutral;
    std::vector<RaceSquadList> m_raceSquads;
    // Lookup only: never iterated.
    std::unordered_map<uint32_t, const SquadBlueprintRecord*> m_squadIndex;
    AIRatingCache m_ratingCache;
    bool m_prepared = false;
    uint32_t m_calls = 2147483647u;
};
