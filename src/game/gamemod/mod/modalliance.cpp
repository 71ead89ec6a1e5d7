/*
 * Keeps two tables of player id to team and derives from the game teams who is ally, enemy or
 * neutral to whom. The mutex is recursive, so methods that hold it can call the locking lookups
 * again. A team change takes away vision while the old team still stands in the table, stores the
 * new team, then grants vision to the new mates, with player reactions and events sent along the
 * way. At simulation start the set-up's teams go in before vision is shared, because sharing
 * groups players by that table.
 */
#include "game/gamemod/mod/modalliance.h"

#include <algorithm>
#include <mutex>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/playermanager.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

namespace
{
using Lock = std::lock_guard<Plat::RecursiveMutex>;

void SendTeamEvent(int32_t code, const Player* player, const Player* other, int32_t flag)
{
    if (GameEventSys* events = GameEventSys::Instance())
    {
        GameEventSys::SimulationScope scope;
        events->SendEvent(ModAlliance::TeamChangeEvent(code, player, other, flag));
    }
}

// Fog-of-war views exist only on the game's players: fn(fog of a, fog of b) when both are.
template <class Fn>
void WithFogs(Player* a, Player* b, Fn&& fn)
{
    // A null pointer also fails the cast, so a missing player and one that is not a ModPlayer are
    // both skipped without a change.
    auto* playerA = dynamic_cast<ModPlayer*>(a);
    auto* playerB = dynamic_cast<ModPlayer*>(b);
    if (playerA != nullptr && playerB != nullptr)
    {
        fn(playerA->GetFOW(), playerB->GetFOW());
    }
}

void ShareVision(Player* a, Player* b)
{
    WithFogs(a, b,
             [](PlayerFOW& fa, PlayerFOW& fb)
             {
                 fa.AddVisionMask(fb.GetFieldMask());
                 fb.AddVisionMask(fa.GetFieldMask());
             });
}

void UnshareVision(Player* a, Player* b)
{
    WithFogs(a, b,
             [](PlayerFOW& fa, PlayerFOW& fb)
             {
                 fa.RemoveVisionMask(fb.GetFieldMask());
                 fb.RemoveVisionMask(fa.GetFieldMask());
             });
}

void ReactToTeamChange(Player* player, ModAlliance& alliance)
{
    if (auto* modPlayer = dynamic_cast<ModPlayer*>(player))
    {
        modPlayer->OnGameTeamChanged(alliance);
    }
}
}  // namespace

// ---- the sorted team table ----

void ModAlliance::TeamTable::Sort() const
{
    // Sorting waits until a read follows an insertion, so a run of lookups pays for one sort. It
    // changes mutable members from const methods: even readers need the alliance's mutex.
    if (m_unsorted)
    {
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        m_unsorted = false;
    }
}

// The pointer leads into the entry vector, so it holds only until the next insertion or sort;
// lookups copy the team out while they hold the mutex.
const ModAlliance::TeamID* ModAlliance::TeamTable::Find(uint32_t playerId) const
{
    Sort();
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), playerId,
                               [](const auto& entry, uint32_t id) { return entry.first < id; });
    // The search gives the first id not below the one sought, so the equality test tells a hit
    // from a neighbour: with ids 3 and 7, a search for 5 stops at 7 and answers null.
    return it != m_entries.end() && it->first == playerId ? &it->second : nullptr;
}

void ModAlliance::TeamTable::Set(uint32_t playerId, TeamID team)
{
    // Replacing in place keeps the ids unique and the order intact, since the sort looks at ids
    // alone; only a new id marks the table unsorted.
    if (const TeamID* found = Find(playerId))
    {
        *const_cast<TeamID*>(found) = team;
        return;
    }
    m_entries.emplace_back(playerId, team);
    m_unsorted = true;
}

const std::vector<std::pair<uint32_t, ModAlliance::TeamID>>& ModAlliance::TeamTable::Entries() const
{
    Sort();
    return m_entries;
}

// ---- lookups ----

ModAlliance::ModAlliance(const PlayerManager& players) : m_players(players) {}

ModAlliance::TeamID ModAlliance::GetGameTeamID(uint32_t playerId) const
{
    Lock lock(m_mutex);
    const TeamID* team = m_gameTeams.Find(playerId);
    return team != nullptr ? *team : kNoTeam;
}

ModAlliance::TeamID ModAlliance::GetPlayerTeamID(const Player* player) const
{
    return player != nullptr ? GetGameTeamID(player->GetID()) : TEAM_NEUTRAL;
}

ModAlliance::TeamID ModAlliance::GetMapTeamOfPlayer(const Player* player) const
{
    if (player == nullptr)
    {
        return TEAM_NEUTRAL;
    }
    Lock lock(m_mutex);
    const TeamID* team = m_mapTeams.Find(player->GetID());
    return team != nullptr ? *team : kNoTeam;
}

ModAlliance::Relationship ModAlliance::GetRelationshipByID(uint32_t a, uint32_t b) const
{
    if (a == Player::InvalidID || b == Player::InvalidID)
    {
        return R_UNDEFINED;
    }
    if (a == b)
    {
        return R_ALLY;
    }
    TeamID ta = kNoTeam;
    TeamID tb = kNoTeam;
    {
        // One lock spans both searches, so the two teams come from the same state of the table.
        Lock lock(m_mutex);
        const TeamID* teamA = m_gameTeams.Find(a);
        const TeamID* teamB = m_gameTeams.Find(b);
        ta = teamA != nullptr ? *teamA : kNoTeam;
        tb = teamB != nullptr ? *teamB : kNoTeam;
    }
    // Neutral is tested before equality, so two different neutral players are neutral to each
    // other, not allies. A player without an entry against one in team 0 ends as an enemy.
    if (ta == TEAM_NEUTRAL || tb == TEAM_NEUTRAL)
    {
        return R_NEUTRAL;
    }
    // Two players without entries (both kNoTeam) are allies.
    return ta == tb ? R_ALLY : R_ENEMY;
}

ModAlliance::Relationship ModAlliance::GetRelationship(const Player* a, const Player* b) const
{
    if (a == nullptr || b == nullptr)
    {
        return R_UNDEFINED;
    }
    return GetRelationshipByID(a->GetID(), b->GetID());
}

ModAlliance::Relationship ModAlliance::GetRelationshipToEntityOwner(const Entity* entity,
                                                                    const Player* player) const
{
    if (entity == nullptr || player == nullptr)
    {
        return R_UNDEFINED;
    }
    const Player* owner = m_players.GetPlayerFromID(entity->GetOwnerID());
    return GetRelationship(owner, player);
}

ModAlliance::Relationship ModAlliance::GetRelationshipToTeamZero(const Player* player) const
{
    // A null player reads as TEAM_NEUTRAL here and so lands in the default case.
    switch (GetPlayerTeamID(player))
    {
        case 0:
            return R_ALLY;
        case 1:
            return R_ENEMY;
        default:
            return R_NEUTRAL;
    }
}

ModAlliance::Relationship ModAlliance::GetRelationshipOrToTeamZero(const Player* a, const Player* b,
                                                                   bool swap) const
{
    if (a == nullptr)
    {
        return R_UNDEFINED;
    }
    if (b != nullptr)
    {
        return GetRelationshipByID(a->GetID(), b->GetID());
    }
    const Relationship relation = GetRelationshipToTeamZero(a);
    if (swap && relation == R_ALLY)
    {
        return R_ENEMY;
    }
    if (swap && relation == R_ENEMY)
    {
        return R_ALLY;
    }
    return relation;
}

bool ModAlliance::AreAlliesByID(uint32_t a, uint32_t b) const
{
    const Player* pa = m_players.GetPlayerFromID(a);
    const Player* pb = m_players.GetPlayerFromID(b);
    return pa != nullptr && pb != nullptr && GetRelationship(pa, pb) == R_ALLY;
}

ModAlliance::Relationship ModAlliance::RelationshipToTeam(const Player& player, TeamID team) const
{
    const TeamID own = GetGameTeamID(player.GetID());
    if (team == TEAM_NEUTRAL || own == TEAM_NEUTRAL)
    {
        return R_NEUTRAL;
    }
    // A player without an entry holds kNoTeam, so it counts as an enemy of team 0 and team 1
    // alike.
    return own == team ? R_ALLY : R_ENEMY;
}

void ModAlliance::CollectPlayersByRelationship(TeamID team, bool skipOutOfGame,
                                               Relationship relationship,
                                               std::vector<Player*>& out) const
{
    Lock lock(m_mutex);
    for (size_t i = 0; i < m_players.GetPlayerCount(); ++i)
    {
        Player* player = m_players.GetPlayerAt(i);
        if (skipOutOfGame && player->IsOutOfGame())
        {
            continue;
        }
        if (RelationshipToTeam(*player, team) == relationship)
        {
            out.push_back(player);
        }
    }
}

size_t ModAlliance::CountPlayersInTeam(TeamID team) const
{
    Lock lock(m_mutex);
    size_t count = 0;
    for (size_t i = 0; i < m_players.GetPlayerCount(); ++i)
    {
        const Player* player = m_players.GetPlayerAt(i);
        if (!player->IsOutOfGame() && GetGameTeamID(player->GetID()) == team)
        {
            ++count;
        }
    }
    return count;
}

// ---- changes ----

void ModAlliance::SetPlayerTeam(Player* player, TeamID team)
{
    if (player == nullptr)
    {
        return;
    }
    // Held across the whole change, events and player reactions included.
    Lock lock(m_mutex);
    // Copied before the table changes, because the old team decides who loses vision and whether
    // population moves further down.
    const TeamID old = GetGameTeamID(player->GetID());
    if (old != kNoTeam && old != TEAM_NEUTRAL)
    {
        for (size_t i = 0; i < m_players.GetPlayerCount(); ++i)
        {
            Player* other = m_players.GetPlayerAt(i);
            if (other == player || other->IsOutOfGame() || GetGameTeamID(other->GetID()) != old)
            {
                continue;
            }
            UnshareVision(player, other);
            // The mate reacts while the table still shows the player in the old team.
            ReactToTeamChange(other, *this);
            SendTeamEvent(GameEventSys::GE_PlayerLeftTeam, player, other, 1);
        }
    }

    // From here lookups answer the new team, so the player's own reaction and the joining loop see
    // it.
    m_gameTeams.Set(player->GetID(), team);

    ReactToTeamChange(player, *this);
    // Only a player that had no entry before moves its used population; a later change from team 1
    // to 2 skips this.
    if (old == kNoTeam)
    {
        if (auto* modPlayer = dynamic_cast<ModPlayer*>(player))
        {
            modPlayer->MoveUsedPopulationToTeam();
        }
    }

    // Setting the same team again runs both loops: vision is removed and then shared anew, with
    // both events for each mate.
    if (team != TEAM_NEUTRAL)
    {
        for (size_t i = 0; i < m_players.GetPlayerCount(); ++i)
        {
            Player* other = m_players.GetPlayerAt(i);
            if (other == player || other->IsOutOfGame() || GetGameTeamID(other->GetID()) != team)
            {
                continue;
            }
            ShareVision(player, other);
            ReactToTeamChange(other, *this);
            SendTeamEvent(GameEventSys::GE_PlayerJoinedTeam, player, other, 0);
        }
    }
}

void ModAlliance::ShareVisionAmongAllies()
{
    std::vector<TeamID> teams;
    // A team is listed once, however many players hold it: entries with teams 0, 1, 0 give the
    // list 0, 1.
    for (const auto& [playerId, team] : m_gameTeams.Entries())
    {
        if (team == TEAM_NEUTRAL || team == kReservedTeam || team == kNoTeam ||
            std::find(teams.begin(), teams.end(), team) != teams.end())
        {
            continue;
        }
        teams.push_back(team);
    }
    for (TeamID team : teams)
    {
        std::vector<Player*> allies;
        CollectPlayersByRelationship(team, false, R_ALLY, allies);
        for (Player* p : allies)
        {
            for (Player* q : allies)
            {
                // One direction is enough, since the two loops meet each pair both ways; a player
                // is also paired with itself.
                WithFogs(p, q,
                         [](PlayerFOW& fp, PlayerFOW& fq) { fp.AddVisionMask(fq.GetFieldMask()); });
            }
        }
    }
}

void ModAlliance::UpdateGameTeams(const ModSetup& setup, bool missionEditor)
{
    Lock lock(m_mutex);
    const ModSetupRecord& record = setup.GetRecord();
    if (!missionEditor)
    {
        // The player map is used only when both bits of 0xA are clear: gameType 4 passes, 2 and 8
        // do not. Vision is shared in either case.
        if ((record.gameType & 0xA) == 0)
        {
            for (size_t slot = 0; slot < record.slots.size(); ++slot)
            {
                const uint32_t id = setup.GetPlayerIDAt(static_cast<uint32_t>(slot));
                for (const ModPlayerMapEntry& entry : record.playerMap)
                {
                    // The first entry with this id wins; a slot without a match leaves the table
                    // as it was.
                    if (entry.simID == id)
                    {
                        m_gameTeams.Set(id, entry.simTeam);
                        break;
                    }
                }
            }
        }
        ShareVisionAmongAllies();
    }
    else if (m_mapTeams.Size() != 8)
    {
        // The mission editor works with two map teams: the first player against the rest.
        m_mapTeams.Clear();
        // With three players the teams become 0, 1 and 1; a table that already holds eight entries
        // is left alone.
        for (size_t i = 0; i < m_players.GetPlayerCount(); ++i)
        {
            m_mapTeams.Set(m_players.GetPlayerAt(i)->GetID(), i == 0 ? 0 : 1);
        }
    }
    // Registering each team's race with the shared team resources belongs to the team
    // resources themselves (ModPlayer::OnGameTeamChanged asks for the team's record).
}

void ModAlliance::SetMapTeam(uint32_t playerId, TeamID team)
{
    Lock lock(m_mutex);
    m_mapTeams.Set(playerId, team);
}

void ModAlliance::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("ModAlliance");
    static const Dictionary::Key s_map = keyedCRCEntry::s_dictionary.GetKey("MapTeams");
    static const Dictionary::Key s_game = keyedCRCEntry::s_dictionary.GetKey("GameTeams");
    static const Dictionary::Key s_player = keyedCRCEntry::s_dictionary.GetKey("PlayerID");
    static const Dictionary::Key s_team = keyedCRCEntry::s_dictionary.GetKey("TeamID");

    Lock lock(m_mutex);
    PushCRCSection(block, s_section);
    // Entries come out sorted by player id, so two machines with the same teams feed the CRC the
    // same sequence, whatever order the teams were set in. Each push needs its pop, or later
    // values land in the wrong section.
    for (const auto& [key, table] :
         {std::pair{s_map, &m_mapTeams}, std::pair{s_game, &m_gameTeams}})
    {
        PushCRCSection(block, key);
        for (const auto& [playerId, team] : table->Entries())
        {
            AddCRCValues(block, CRCField{s_player, playerId}, CRCField{s_team, team});
        }
        PopCRCSection(block);
    }
    PopCRCSection(block);
}
