#pragma once

// The game teams' shared economy in games whose set-up turns team resources on: one record per
// game team with its stockpile, population, player modifiers and rally point. Records are
// appended when the alliance first gives a player a team and never removed during a match.
// Its sync section is "ModTeamResources"; the records are saved in the chunk "TMRS".

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/platform/recursivemutex.h"
#include "game/gamemod/simulation/extensions/modifiercontainer.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class CRCBlock;
namespace fs
{
class Chunky;
}

class ModTeamResources
{
public:
    // The player modifier kinds a record holds.
    static constexpr size_t kPlayerModifierCount = 13;

    struct TeamRecord
    {
        explicit TeamRecord(int32_t team);
        TeamRecord(TeamRecord&&) = default;
        TeamRecord& operator=(TeamRecord&&) = default;
        TeamRecord(const TeamRecord&) = delete;
        TeamRecord& operator=(const TeamRecord&) = delete;

        int32_t teamID;
        ResourceAmount resources;
        PopulationPair usedPopulation;
        PopulationPair basePopulationCap;
        PopulationPair forcedPopulationCap{-1, -1};
        PopulationPair reservedPopulation;
        // Owned by the record alone, so that moving records never frees a container twice.
        std::unique_ptr<ModifierContainer> playerModifiers;
        Target rallyTarget;
    };

    // The index of the team's record; a new record starts with `startingResources`.
    size_t GetOrAddTeam(const ResourceAmount& startingResources, int32_t teamID);
    // The record of a team; null when none has that id (callers then use the player's own).
    TeamRecord* FindTeam(int32_t teamID);
    const TeamRecord* FindTeam(int32_t teamID) const;

    size_t GetTeamCount() const { return m_teams.size(); }
    const TeamRecord& GetTeamAt(size_t index) const { return m_teams[index]; }

    // Per record: "TeamResources" with "TeamID" and the four "Resource" values.
    void GetSyncToken(CRCBlock& block) const;

    // Saved games keep the shared stockpiles (the teams would restart theirs otherwise).
    void Save(fs::Chunky& chunky) const;
    // Reads the chunk when it is next; false (records unchanged) when it is not there. A
    // damaged chunk throws fs::Chunky::Exception and leaves the records unchanged.
    bool Load(fs::Chunky& chunky);

private:
    mutable Plat::RecursiveMutex m_mutex;
    std::vector<TeamRecord> m_teams;
};
