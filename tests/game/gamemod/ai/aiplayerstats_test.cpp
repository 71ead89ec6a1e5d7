// The computer player's per-player records: game-team sameness with missing players, the
// nearest ally and enemy by starting position (ties to the earlier player), and none for a
// match of one.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/corvane/player.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"

namespace
{
// The world owns the player and the returned pointer only refers to it. The team is set after the
// player is added, through the pointer looked up in the world.
ModPlayer* AddPlayer(ModWorld& world, uint32_t offset, ModAlliance::TeamID team)
{
    EXPECT_TRUE(world.AddPlayer(std::make_unique<ModPlayer>(Player::Base_PlayerID + offset)));
    Player* player = world.GetPlayerFromID(Player::Base_PlayerID + offset);
    world.GetAlliance().SetPlayerTeam(player, team);
    return static_cast<ModPlayer*>(player);
}

TEST(AIPlayerStats, GameTeamsCountAMissingPlayerAsNeutral)
{
    ModWorld world;
    const ModPlayer* a = AddPlayer(world, 0, 3);
    const ModPlayer* b = AddPlayer(world, 1, 3);
    const ModPlayer* c = AddPlayer(world, 2, 4);
    const ModPlayer* neutral = AddPlayer(world, 3, ModAlliance::TEAM_NEUTRAL);
    const ModAlliance& alliance = world.GetAlliance();
    // A null player is treated as a member of the neutral team. Two missing players therefore
    // match, a missing one matches the neutral player, and neither matches someone on team 3.
    EXPECT_TRUE(ArePlayersOnSameGameTeam(alliance, a, b));
    EXPECT_FALSE(ArePlayersOnSameGameTeam(alliance, a, c));
    EXPECT_TRUE(ArePlayersOnSameGameTeam(alliance, nullptr, nullptr));
    EXPECT_FALSE(ArePlayersOnSameGameTeam(alliance, a, nullptr));
    EXPECT_TRUE(ArePlayersOnSameGameTeam(alliance, neutral, nullptr));
    // The players own no entities in this world, so the search has nothing to find and answers
    // null.
    EXPECT_EQ(FindPlayerHQEntity(world, *a), nullptr) << "no headquarters";
}

// Players a, c and d are on team 1, b and e on team 2. With all distances equal, only the player
// order decides.
TEST(AIPlayerStats, TheNearestAllyAndEnemyTieToTheEarlierPlayer)
{
    ModWorld world;
    const ModPlayer* a = AddPlayer(world, 0, 1);
    const ModPlayer* b = AddPlayer(world, 1, 2);
    const ModPlayer* c = AddPlayer(world, 2, 1);
    const ModPlayer* d = AddPlayer(world, 3, 1);
    const ModPlayer* e = AddPlayer(world, 4, 2);
    // Every start is at the origin until markers are read: all distances tie.
    const std::vector<std::unique_ptr<AIPlayerStats>> records = MakeAIPlayerStats(world);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(&records[0]->GetPlayer(), a);
    // For a, the allies c and d tie and c comes first; the enemies b and e tie and b comes first.
    EXPECT_EQ(records[0]->GetNearestAlly(), c);
    EXPECT_EQ(records[0]->GetNearestEnemy(), b);
    EXPECT_EQ(records[3]->GetNearestAlly(), a) << "the earlier in player order";
    // Here b has a single ally, e, who is found although he is last. For e the enemies a, c and d
    // tie, and a wins.
    EXPECT_EQ(records[1]->GetNearestAlly(), e);
    EXPECT_EQ(records[4]->GetNearestEnemy(), a);
    (void)d;
    // Ratings start out empty: no members and no strength.
    for (const AIClassRating* rating :
         {&records[2]->GetTotalRating(), &records[2]->GetSquadRating(),
          &records[2]->GetMilitaryPointRating(), &records[2]->GetKillRating()})
    {
        EXPECT_EQ(rating->GetStrength(), 0.0f);
        EXPECT_EQ(rating->members, 0);
    }
}

// A player does not count as his own ally, so both pointers stay null.
TEST(AIPlayerStats, AMatchOfOneHasNeitherAllyNorEnemy)
{
    ModWorld world;
    const ModPlayer* alone = AddPlayer(world, 0, 1);
    const AIPlayerStats record(world, *alone);
    EXPECT_EQ(record.GetNearestAlly(), nullptr);
    EXPECT_EQ(record.GetNearestEnemy(), nullptr);
}
}  // namespace
