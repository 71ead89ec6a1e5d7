#pragma once

// The world's team table: the team each player holds on the map (map teams) and the team it
// plays for in this match (game teams). It answers the relationship of two players for the
// whole game, lets allies share their fog-of-war vision and lets a player change team during
// the match. Its sync section is "ModAlliance".
//
// Lock order: the alliance's mutex, then the game-event listeners (events 73 and 74 are sent
// under it). Never call the alliance while holding a user-interface or speech lock.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

class CRCBlock;
class Entity;
class ModSetup;
class Player;
class PlayerManager;

class ModAlliance
{
public:
    enum Relationship : int32_t
    {
        R_UNDEFINED = 0,
        R_ENEMY = 1,
        R_ALLY = 2,
        R_NEUTRAL = 3,
    };

    using TeamID = int32_t;
    static constexpr TeamID TEAM_NEUTRAL = 10000;
    // Reserved; never a team of its own when vision is shared.
    static constexpr TeamID kReservedTeam = 10001;
    // What lookups answer for a player without an entry.
    static constexpr TeamID kNoTeam = 0x7FFFFFFE;

    // Events 73 (GE_PlayerJoinedTeam) and 74 (GE_PlayerLeftTeam): `player` joined or left the
    // team of `other`; the flag is 1 on leaving.
    struct TeamChangeEvent : GameEventSys::Event
    {
        TeamChangeEvent(int32_t code, const Player* player, const Player* other, int32_t flag)
            : Event(code, player), other(other), flag(flag)
        {
        }
        const Player* other;
        int32_t flag;
    };

    // The players are the world's; the alliance keeps the reference.
    explicit ModAlliance(const PlayerManager& players);
    ModAlliance(const ModAlliance&) = delete;
    ModAlliance& operator=(const ModAlliance&) = delete;

    // Lookups (each takes the mutex for its own duration)
    TeamID GetGameTeamID(uint32_t playerId) const;
    // TEAM_NEUTRAL for a null player.
    TeamID GetPlayerTeamID(const Player* player) const;
    // TEAM_NEUTRAL for a null player, kNoTeam when it has no map team.
    TeamID GetMapTeamOfPlayer(const Player* player) const;

    Relationship GetRelationshipByID(uint32_t a, uint32_t b) const;
    // R_UNDEFINED when either is null.
    Relationship GetRelationship(const Player* a, const Player* b) const;
    // R_UNDEFINED for a null player or an entity without an owner.
    Relationship GetRelationshipToEntityOwner(const Entity* entity, const Player* player) const;
    // Game team 0 is an ally, 1 an enemy, anything else (no entry included) neutral.
    Relationship GetRelationshipToTeamZero(const Player* player) const;
    // With both players their relationship; with only `a` its relationship to team zero, ally
    // and enemy exchanged when `swap` is set; R_UNDEFINED without `a`.
    Relationship GetRelationshipOrToTeamZero(const Player* a, const Player* b, bool swap) const;
    // False when either id has no player in the world.
    bool AreAlliesByID(uint32_t a, uint32_t b) const;

    // Appends the world's players, in player order, whose relationship to the team is the one
    // asked for; players out of the game are skipped when `skipOutOfGame` is set.
    void CollectPlayersByRelationship(TeamID team, bool skipOutOfGame, Relationship relationship,
                                      std::vector<Player*>& out) const;
    // Players in the game whose game team is `team`.
    size_t CountPlayersInTeam(TeamID team) const;

    // Changes
    // Moves the player to `team`: it and its former team mates lose each other's vision (event
    // 74 per mate), it and its new team mates gain each other's (event 73 per mate).
    void SetPlayerTeam(Player* player, TeamID team);
    // At simulation start: the game teams from the set-up's player map (not in a campaign),
    // the map teams the mission editor expects when it is attached, vision shared among allies,
    // and each team's race registered with the team resources when the set-up shares them.
    void UpdateGameTeams(const ModSetup& setup, bool missionEditor);

    // "MapTeams" and "GameTeams" inside "ModAlliance".
    void GetSyncToken(CRCBlock& block) const;

    // The map teams as the scenario gives them (the start-position assignment groups by them).
    void SetMapTeam(uint32_t playerId, TeamID team);

private:
    // Kept sorted by player id, re-sorted lazily: an insertion marks the table unsorted.
    class TeamTable
    {
    public:
        TeamTable() { m_entries.reserve(8); }
        const TeamID* Find(uint32_t playerId) const;
        void Set(uint32_t playerId, TeamID team);
        void Clear() { m_entries.clear(); }
        size_t Size() const { return m_entries.size(); }
        const std::vector<std::pair<uint32_t, TeamID>>& Entries() const;

    private:
        void Sort() const;

        mutable std::vector<std::pair<uint32_t, TeamID>> m_entries;
        mutable bool m_unsorted = false;
    };

    // The relationship of a player to a team.
    Relationship RelationshipToTeam(const Player& player, TeamID team) const;
    void ShareVisionAmongAllies();

    const PlayerManager& m_players;
    mutable Plat::RecursiveMutex m_mutex;
    TeamTable m_mapTeams;
    TeamTable m_gameTeams;
};
