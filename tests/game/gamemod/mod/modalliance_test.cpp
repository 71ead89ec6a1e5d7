// The team table: relationships by game team, team changes with their vision and events, the
// start-of-match teams from the set-up, and the alliance's sync sections.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/playermanager.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/playermasks.h"
#include "game/gamemod/simulation/controllers/modgathercollisionattributes.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

namespace
{
using R = ModAlliance::Relationship;
// Player IDs in these tests are kBase plus the player's index, so P(i) and kBase + i mean the same
// player.
constexpr uint32_t kBase = Player::Base_PlayerID;

// Copies the IDs out of each event as it arrives, so the test can check them once the change is
// over without holding on to the event.
struct TeamEvents : GameEventSys::Listener
{
    struct Seen
    {
        int32_t code;
        uint32_t player;
        uint32_t other;
    };
    void OnGameEvent(const GameEventSys::Event& event) override
    {
        // The cast is unchecked. It holds because the listener is connected just around one
        // SetPlayerTeam call, where team changes are the events sent; another kind of event would
        // be misread here.
        const auto& change = static_cast<const ModAlliance::TeamChangeEvent&>(event);
        seen.push_back({event.code, change.player->GetID(), change.other->GetID()});
    }
    std::vector<Seen> seen;
};

// A player that counts the alliance's calls.
struct ReactingPlayer : ModPlayer
{
    using ModPlayer::ModPlayer;
    // Neither override calls the base class, so ModPlayer's own reactions don't run and the
    // counters show nothing but the alliance's calls.
    void OnGameTeamChanged(ModAlliance&) override { ++teamChanges; }
    void MoveUsedPopulationToTeam() override { ++firstTeams; }
    int teamChanges = 0;
    int firstTeams = 0;
};

class ModAllianceTest : public ::testing::Test
{
protected:
    // Players kBase .. kBase + count - 1.
    void AddPlayers(size_t count)
    {
        // IDs follow the order of adding, which is what lets GetPlayerAt(i) find kBase + i. A
        // second call in the same test would start again at kBase and repeat IDs.
        for (size_t i = 0; i < count; ++i)
        {
            m_players.AddPlayer(std::make_unique<ReactingPlayer>(kBase + static_cast<uint32_t>(i)));
        }
    }
    ReactingPlayer* P(size_t index)
    {
        // The static_cast is valid because AddPlayers puts nothing but ReactingPlayer objects into
        // m_players.
        return static_cast<ReactingPlayer*>(m_players.GetPlayerAt(index));
    }
    void SetTeams(const std::vector<int32_t>& teams)
    {
        // Teams are given one player at a time through the full SetPlayerTeam, so vision and the
        // counters already change during set-up. The list must not be longer than the number of
        // players added.
        for (size_t i = 0; i < teams.size(); ++i)
        {
            m_alliance.SetPlayerTeam(P(i), teams[i]);
        }
    }

    PlayerManager m_players;
    // Built from m_players, so it has to be declared after it: members are constructed in this
    // order and destroyed in reverse.
    ModAlliance m_alliance{m_players};
};

TEST_F(ModAllianceTest, RelationshipsFollowGameTeams)
{
    AddPlayers(4);
    SetTeams({3, 3, 4, ModAlliance::TEAM_NEUTRAL});
    struct Case
    {
        uint32_t a;
        uint32_t b;
        R expected;
    };
    // Two IDs without an entry both count as kNoTeam, and equal teams are allies, hence R_ALLY for
    // kBase + 50 and kBase + 51. A neutral player is neutral to others but still an ally of
    // itself, so that match wins over the neutral rule.
    const Case cases[] = {
        {kBase, kBase + 1, R::R_ALLY},        // both on team 3
        {kBase, kBase + 2, R::R_ENEMY},       // 3 against 4
        {kBase, kBase + 3, R::R_NEUTRAL},     // against a neutral player
        {kBase + 3, kBase, R::R_NEUTRAL},     // and back
        {kBase + 3, kBase + 3, R::R_ALLY},    // a neutral player and itself
        {kBase + 50, kBase + 51, R::R_ALLY},  // neither has an entry
        {kBase + 50, kBase, R::R_ENEMY},      // no entry against team 3
        {Player::InvalidID, kBase, R::R_UNDEFINED},
        {kBase, Player::InvalidID, R::R_UNDEFINED},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_alliance.GetRelationshipByID(c.a, c.b), c.expected) << c.a << " " << c.b;
    }
    EXPECT_EQ(m_alliance.GetRelationship(nullptr, P(0)), R::R_UNDEFINED);
    // A null player gives TEAM_NEUTRAL, while an unknown ID gives kNoTeam below. The two differ: a
    // player without an entry is an enemy of team 3, not neutral to it.
    EXPECT_EQ(m_alliance.GetPlayerTeamID(nullptr), ModAlliance::TEAM_NEUTRAL);
    EXPECT_EQ(m_alliance.GetGameTeamID(kBase + 50), ModAlliance::kNoTeam);
    // SetPlayerTeam writes the game team alone; the map team stays unset.
    EXPECT_EQ(m_alliance.GetMapTeamOfPlayer(P(0)), ModAlliance::kNoTeam);
    EXPECT_TRUE(m_alliance.AreAlliesByID(kBase, kBase + 1));
    EXPECT_FALSE(m_alliance.AreAlliesByID(kBase + 50, kBase + 51));  // no such players
}

TEST_F(ModAllianceTest, TeamZeroAndEntityOwners)
{
    AddPlayers(3);
    SetTeams({0, 1, 2});
    // Measured against team zero, team 0 is the ally, team 1 the enemy, and team 2 is neutral.
    EXPECT_EQ(m_alliance.GetRelationshipToTeamZero(P(0)), R::R_ALLY);
    EXPECT_EQ(m_alliance.GetRelationshipToTeamZero(P(1)), R::R_ENEMY);
    EXPECT_EQ(m_alliance.GetRelationshipToTeamZero(P(2)), R::R_NEUTRAL);
    // With no second player the answer falls back to team zero, and the flag swaps ally and enemy:
    // P(0) turns from ally to enemy and P(1) from enemy to ally.
    EXPECT_EQ(m_alliance.GetRelationshipOrToTeamZero(P(0), nullptr, true), R::R_ENEMY);
    EXPECT_EQ(m_alliance.GetRelationshipOrToTeamZero(P(1), nullptr, true), R::R_ALLY);
    EXPECT_EQ(m_alliance.GetRelationshipOrToTeamZero(P(1), nullptr, false), R::R_ENEMY);
    // With a second player the flag has no effect: team 0 against team 1 stays R_ENEMY, where a
    // swap would give R_ALLY. A null first player has no fallback and gives R_UNDEFINED.
    EXPECT_EQ(m_alliance.GetRelationshipOrToTeamZero(P(0), P(1), true), R::R_ENEMY);
    EXPECT_EQ(m_alliance.GetRelationshipOrToTeamZero(nullptr, P(1), false), R::R_UNDEFINED);

    Entity owned(1, nullptr);
    // The owner ID leads to the player whose team is compared. An entity without an owner ends up
    // like a null entity, R_UNDEFINED.
    owned.SetOwnerID(kBase + 1);
    Entity unowned(2, nullptr);
    EXPECT_EQ(m_alliance.GetRelationshipToEntityOwner(&owned, P(0)), R::R_ENEMY);
    EXPECT_EQ(m_alliance.GetRelationshipToEntityOwner(&owned, P(1)), R::R_ALLY);
    EXPECT_EQ(m_alliance.GetRelationshipToEntityOwner(&unowned, P(0)), R::R_UNDEFINED);
    EXPECT_EQ(m_alliance.GetRelationshipToEntityOwner(nullptr, P(0)), R::R_UNDEFINED);
}

TEST_F(ModAllianceTest, CollectsAndCountsByTeam)
{
    AddPlayers(4);
    SetTeams({0, 0, 1, ModAlliance::TEAM_NEUTRAL});
    P(1)->SetOutOfGame(true);
    std::vector<Player*> allies;
    // The second argument decides whether players out of the game are skipped: false still returns
    // P(1), true leaves P(0) alone.
    m_alliance.CollectPlayersByRelationship(0, false, R::R_ALLY, allies);
    EXPECT_EQ(allies, (std::vector<Player*>{P(0), P(1)}));
    allies.clear();
    m_alliance.CollectPlayersByRelationship(0, true, R::R_ALLY, allies);
    EXPECT_EQ(allies, (std::vector<Player*>{P(0)}));
    std::vector<Player*> neutral;
    // The comparison here is by team, so the neutral player is collected too, although by ID it is
    // an ally of itself.
    m_alliance.CollectPlayersByRelationship(ModAlliance::TEAM_NEUTRAL, false, R::R_NEUTRAL,
                                            neutral);
    EXPECT_EQ(neutral.size(), 4u);                    // everyone is neutral to the neutral team
    EXPECT_EQ(m_alliance.CountPlayersInTeam(0), 1u);  // the other one is out of the game
    EXPECT_EQ(m_alliance.CountPlayersInTeam(1), 1u);
}

TEST_F(ModAllianceTest, ChangingTeamMovesVisionAndSendsOneEventPerMate)
{
    AddPlayers(4);
    SetTeams({1, 1, 0, 0});  // a 2v2: A = 0, its mate 1; new mates 2 and 3
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(P(i)->firstTeams, 1) << "each had no team before";
    }
    // The field mask marks a player's own field of view, and the vision mask the fields that
    // player sees. A shared bit therefore means one sees what the other sees.
    const uint32_t fieldA = P(0)->GetFOW().GetFieldMask();
    // Player 1 must see A's field beforehand, or the later check that this vision is gone would
    // pass without proving anything.
    ASSERT_NE(P(1)->GetFOW().GetVisionMask() & fieldA, 0u);

    GameEventSys events;
    TeamEvents listener;
    events.AddListener(&listener);
    // Installed after SetTeams, so the events of the set-up are not recorded and seen starts
    // empty.
    GameEventSys::SetInstance(&events);
    // The set-up may already have raised the counter, so the test compares the difference.
    const int mateChangesBefore = P(1)->teamChanges;
    m_alliance.SetPlayerTeam(P(0), 0);
    // Cleared before the first ASSERT, which returns from the test on failure and would leave the
    // instance pointing at a destroyed local.
    GameEventSys::SetInstance(nullptr);

    // One event for the old mate left behind plus one for each of the two new mates, the leaving
    // first.
    ASSERT_EQ(listener.seen.size(), 3u);
    EXPECT_EQ(listener.seen[0].code, GameEventSys::GE_PlayerLeftTeam);
    EXPECT_EQ(listener.seen[0].player, kBase);
    EXPECT_EQ(listener.seen[0].other, kBase + 1);
    // Event 1 names kBase + 2 and event 2 names kBase + 3, so the joins come in player order.
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ(listener.seen[i].code, GameEventSys::GE_PlayerJoinedTeam);
        EXPECT_EQ(listener.seen[i].player, kBase);
        EXPECT_EQ(listener.seen[i].other, kBase + 1 + i);
    }
    // Vision is cut in both directions, and below it is gained in both directions with the new
    // mates.
    EXPECT_EQ(P(1)->GetFOW().GetVisionMask() & fieldA, 0u);
    EXPECT_EQ(P(0)->GetFOW().GetVisionMask() & P(1)->GetFOW().GetFieldMask(), 0u);
    for (size_t mate : {2u, 3u})
    {
        EXPECT_NE(P(mate)->GetFOW().GetVisionMask() & fieldA, 0u);
        EXPECT_NE(P(0)->GetFOW().GetVisionMask() & P(mate)->GetFOW().GetFieldMask(), 0u);
    }
    EXPECT_EQ(P(1)->teamChanges, mateChangesBefore + 1);
    EXPECT_EQ(P(0)->firstTeams, 1) << "A had a team already";
    EXPECT_EQ(m_alliance.CountPlayersInTeam(0), 3u);
}

TEST_F(ModAllianceTest, StartOfMatchTeamsComeFromThePlayerMapExceptInCampaigns)
{
    AddPlayers(3);
    // 0x2 is the campaign case, where the player map must leave the game teams unset.
    for (int32_t gameType : {0x100, 0x2})
    {
        ModSetup setup;
        setup.Reset();
        setup.SetGameType(gameType);
        setup.SetSlotCount(3);
        // In each entry the second value is the player ID and the last the game team, so the first
        // two players share team 5.
        setup.SetPlayerMap({{0, kBase, 5}, {1, kBase + 1, 5}, {2, kBase + 2, 6}});
        // A fresh alliance for each pass, so teams from the first game type can't show up in the
        // second.
        ModAlliance alliance(m_players);
        alliance.UpdateGameTeams(setup, false);
        if (gameType == 0x2)
        {
            EXPECT_EQ(alliance.GetGameTeamID(kBase), ModAlliance::kNoTeam) << "campaign";
            continue;
        }
        EXPECT_EQ(alliance.GetGameTeamID(kBase), 5);
        EXPECT_EQ(alliance.GetGameTeamID(kBase + 2), 6);
        EXPECT_EQ(alliance.GetRelationshipByID(kBase, kBase + 1), R::R_ALLY);
        EXPECT_EQ(alliance.GetRelationshipByID(kBase, kBase + 2), R::R_ENEMY);
    }
}

TEST_F(ModAllianceTest, AlliesShareVisionAtTheStart)
{
    AddPlayers(3);
    ModSetup setup;
    setup.Reset();
    setup.SetSlotCount(3);
    setup.SetPlayerMap({{0, kBase, 1}, {1, kBase + 1, 1}, {2, kBase + 2, 2}});
    m_alliance.UpdateGameTeams(setup, false);
    const uint32_t f0 = P(0)->GetFOW().GetFieldMask();
    const uint32_t f1 = P(1)->GetFOW().GetFieldMask();
    const uint32_t f2 = P(2)->GetFOW().GetFieldMask();
    // UpdateGameTeams has to link vision itself, as SetPlayerTeam is not called here. Each mask
    // also keeps the player's own field.
    EXPECT_EQ(P(0)->GetFOW().GetVisionMask(), f0 | f1);
    EXPECT_EQ(P(1)->GetFOW().GetVisionMask(), f0 | f1);
    EXPECT_EQ(P(2)->GetFOW().GetVisionMask(), f2);
}

TEST_F(ModAllianceTest, MissionEditorGetsTwoMapTeams)
{
    AddPlayers(3);
    ModSetup setup;
    setup.Reset();
    // With the flag set, map teams are given without any player map: the first player gets 0 and
    // the others 1. Game teams stay untouched.
    m_alliance.UpdateGameTeams(setup, true);
    EXPECT_EQ(m_alliance.GetMapTeamOfPlayer(P(0)), 0);
    EXPECT_EQ(m_alliance.GetMapTeamOfPlayer(P(1)), 1);
    EXPECT_EQ(m_alliance.GetMapTeamOfPlayer(P(2)), 1);
    EXPECT_EQ(m_alliance.GetGameTeamID(kBase), ModAlliance::kNoTeam);
}

TEST_F(ModAllianceTest, SyncTokenCarriesBothTables)
{
    AddPlayers(2);
    // Returns the checksum together with the names of the keyed entries in list order; entries of
    // other kinds are skipped.
    const auto dump = [this]()
    {
        CRCBlock block;
        m_alliance.GetSyncToken(block);
        std::vector<std::string> names;
        for (const CRCEntry* entry = block.GetEntryList().GetFirst(); entry != nullptr;
             entry = entry->GetNext())
        {
            if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(entry))
            {
                names.emplace_back(keyed->GetName());
            }
        }
        return std::make_pair(block.GetCRCValue(), names);
    };
    const auto empty = dump();
    EXPECT_EQ(empty.second, (std::vector<std::string>{"ModAlliance", "MapTeams", "GameTeams"}));
    SetTeams({0, 1});
    const auto teams = dump();
    EXPECT_NE(teams.first, empty.first);
    // The new rows follow "GameTeams", one PlayerID and TeamID pair per player. "MapTeams" stays
    // empty because SetTeams doesn't write that table.
    EXPECT_EQ(teams.second, (std::vector<std::string>{"ModAlliance", "MapTeams", "GameTeams",
                                                      "PlayerID", "TeamID", "PlayerID", "TeamID"}));
}
}  // namespace

namespace
{
TEST(PlayerMasks, MasksFollowTheGameTeams)
{
    ModSetup setup;
    setup.Reset();
    // The set-up is installed before the world is made and removed after the inner block has
    // destroyed it.
    ModSetup::SetInstance(&setup);
    {
        ModWorld world;
        for (uint32_t i = 0; i < 4; ++i)
        {
            ASSERT_TRUE(world.AddPlayer(std::make_unique<ModPlayer>(kBase + i)));
        }
        const std::vector<int32_t> teams = {0, 0, 1, ModAlliance::TEAM_NEUTRAL};
        for (uint32_t i = 0; i < teams.size(); ++i)
        {
            world.GetAlliance().SetPlayerTeam(world.GetPlayerAt(i), teams[i]);
        }
        // Unlike CountPlayersInTeam, the masks keep a player who is out of the game.
        world.GetPlayerAt(1)->SetOutOfGame(true);  // still counted
        const uint32_t b0 = GetPlayerBit(kBase), b1 = GetPlayerBit(kBase + 1);
        const uint32_t b2 = GetPlayerBit(kBase + 2);
        EXPECT_EQ(b0, 1u << 24);
        EXPECT_EQ(GetAllyPlayerMask(world.GetPlayerAt(0)), b0 | b1) << "itself and its mate";
        EXPECT_EQ(GetEnemyPlayerMask(world.GetPlayerAt(0)), b2) << "the neutral player is neither";
        EXPECT_EQ(GetEnemyPlayerMask(world.GetPlayerAt(2)), b0 | b1);
        EXPECT_EQ(GetPlayerMaskByRelationship(1, ModAlliance::R_NEUTRAL), GetPlayerBit(kBase + 3));
        // A null player stands for the neutral team, to which the other teams are neutral, so no
        // bit is set.
        EXPECT_EQ(GetEnemyPlayerMask(nullptr), 0u) << "nobody is an enemy of the neutral team";
    }
    ModSetup::SetInstance(nullptr);
    // The block above has destroyed the world, and the mask must come back empty rather than reach
    // for an alliance.
    EXPECT_EQ(GetAllyPlayerMask(nullptr), 0u) << "no world";
}
}  // namespace
