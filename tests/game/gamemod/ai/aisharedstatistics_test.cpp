// The statistics all computer players of a machine share: one object for every user, a refresh
// once per cycle of their calls (or when forced, or on the very first call), records for the
// world's players and the military points nobody owns.

#include <gtest/gtest.h>

#include <memory>

#include "engine/corvane/player.h"
#include "game/gamemod/ai/aisharedstatistics.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"

namespace
{
TEST(AISharedStatistics, RefreshesOnceEveryUserHasCalledOrWhenForced)
{
    ModWorld world;
    ASSERT_TRUE(world.AddPlayer(std::make_unique<ModPlayer>(Player::Base_PlayerID)));
    ASSERT_TRUE(world.AddPlayer(std::make_unique<ModPlayer>(Player::Base_PlayerID + 1)));
    AISharedStatistics* shared = AISharedStatistics::Acquire(world);
    EXPECT_EQ(AISharedStatistics::Acquire(world), shared) << "one object for every user";
    EXPECT_EQ(AISharedStatistics::Acquire(world), shared);
    EXPECT_EQ(AISharedStatistics::GetUserCount(), 3u);

    // Three users: the first call refreshes, then every third; a forced call restarts the
    // count.
    struct Call
    {
        bool force;
        bool refreshes;
    };
    const Call calls[] = {
        {false, true}, {false, false}, {false, false}, {false, true}, {false, false},
        {true, true},  {false, false}, {false, false}, {false, true},
    };
    int index = 0;
    for (const Call& call : calls)
    {
        EXPECT_EQ(shared->Update(call.force), call.refreshes) << "call " << index;
        ++index;
    }

    ASSERT_EQ(shared->GetPlayerStats().size(), 2u);
    EXPECT_EQ(shared->FindPlayerStats(Player::Base_PlayerID + 1),
              shared->GetPlayerStats()[1].get());
    EXPECT_EQ(shared->FindPlayerStats(Player::Base_PlayerID + 7), nullptr);
    shared->PrepareRaceData();
    EXPECT_TRUE(shared->IsPrepared());
    EXPECT_EQ(shared->FindSquadBlueprint(1), nullptr) << "no blueprints in this world";

    AISharedStatistics::Unacquire();
    AISharedStatistics::Unacquire();
    EXPECT_EQ(AISharedStatistics::Get(), shared);
    AISharedStatistics::Unacquire();
    EXPECT_EQ(AISharedStatistics::Get(), nullptr) << "the last user deletes it";
    EXPECT_EQ(AISharedStatistics::GetUserCount(), 0u);
    AISharedStatistics::Unacquire();  // one too many changes nothing
    EXPECT_EQ(AISharedStatistics::GetUserCount(), 0u);
}
}  // namespace
