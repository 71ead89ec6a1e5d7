// The production match (productionmatch.h) on the sample mod: three mortar teams ordered from
// the keep through the command path, each paid at its order, population reserved once per
// order, one team at a time in its build time; the first team appears at the edge of the
// keep's footprint on the way to the rally point, walks there and, ordered to attack, shells
// the ordovar line beyond it, whose slingers are hurt and die; the third order, cancelled while
// it waits, is refunded at the current cost; the team's rally cry goes on and, used again, off.
// Two runs give the same checksum stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "productionmatch.h"

namespace
{
using namespace productionmatch;

constexpr float kTeamCost = 80.0f;   // two crewmen of 40 requisition
constexpr int kBuildTicks = 80;      // two crewmen of 4 seconds
constexpr int kPostSpawnTicks = 10;  // the keep's spawner waits a second once the time is out

float Distance2D(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

TEST(ProductionWorldTest, ThreeOrdersPayOnceBuildInTicksAndTheFirstTeamFightsTheEnemyLine)
{
    ProductionMatch match;
    ASSERT_TRUE(match.IsReady()) << "the sample mod (AFL2_SOURCE_DIR) or its keep is missing";
    ModPlayer& player = match.Player(kVendrake);
    int firstHurt = 0;
    int allDead = 0;
    std::vector<int> teamTicks;
    // The first team's distance to the rally point as it appears and just before its attack order.
    float firstTeamAtSpawn = -1.0f;
    float firstTeamBeforeAttack = -1.0f;
    const auto firstTeamDistance = [&match]
    {
        float sum = 0.0f;
        const Squad* team = match.Teams().front();
        for (uint32_t id : team->GetMemberIDs())
        {
            sum += Distance2D(match.World().GetEntityFromID(id)->GetPosition(), kRallyPoint);
        }
        return sum / static_cast<float>(team->GetMemberIDs().size());
    };
    for (int tick = 1; tick <= kTicks; ++tick)
    {
        match.Step(tick);
        const std::vector<Squad*> teams = match.Teams();
        if (teams.size() > teamTicks.size())
        {
            teamTicks.push_back(tick);
            if (teams.size() == 1)
            {
                firstTeamAtSpawn = firstTeamDistance();
            }
        }
        if (tick == kAttackTick - 1 && !teams.empty())
        {
            firstTeamBeforeAttack = firstTeamDistance();
        }
        float enemyHealth = 0.0f;
        bool anyHurt = false;
        for (uint32_t id : match.EnemyMembers())
        {
            enemyHealth += match.Health(id);
            anyHurt = anyHurt || match.Health(id) < 80.0f;
        }
        firstHurt = firstHurt == 0 && anyHurt ? tick : firstHurt;
        allDead = allDead == 0 && enemyHealth == 0.0f ? tick : allDead;
        if (tick == 1)
        {
            // Each order paid at once; only the running one holds population, and once.
            EXPECT_FLOAT_EQ(player.GetResources().requisition, kStartRequisition - 3 * kTeamCost);
            ASSERT_EQ(match.Queue().GetQueued().size(), 3u);
            EXPECT_EQ(player.GetReservedPopulation().personnel, 2);
            EXPECT_FLOAT_EQ(match.Queue().GetQueued()[0].timeLeft,
                            static_cast<float>(kBuildTicks - 1));
        }
        if (tick == kCancelTick - 1 || tick == 60)
        {
            EXPECT_EQ(player.GetReservedPopulation().personnel, 2) << "reserved once: " << tick;
        }
        if (tick == kCancelTick)
        {
            EXPECT_FLOAT_EQ(player.GetResources().requisition, kStartRequisition - 2 * kTeamCost)
                << "the cancelled order is given back at the current cost";
            EXPECT_EQ(match.Queue().GetQueued().size(), 2u);
        }
        if (tick == kRallyCryOnTick + 1)
        {
            EXPECT_EQ(match.RallyCryState(), Ability::kRunning);
            EXPECT_GT(match.RallyCryTimer(), 0.0f) << "the toggle's timer runs";
        }
        if (tick == kRallyCryOffTick + 1)
        {
            EXPECT_EQ(match.RallyCryState(), Ability::kStopped) << "the second use switches it off";
            EXPECT_GT(match.RallyCryTimer(), 0.0f) << "and it recharges";
        }
    }
    // One team at a time, each in its build time (the second starts when the first is made).
    ASSERT_EQ(teamTicks.size(), 2u) << "the third order was cancelled";
    EXPECT_EQ(teamTicks[0], kBuildTicks + kPostSpawnTicks);
    EXPECT_GE(teamTicks[1], 2 * (kBuildTicks + kPostSpawnTicks));
    EXPECT_EQ(player.GetUsedPopulation().personnel, 4);
    EXPECT_EQ(player.GetReservedPopulation().personnel, 0);
    EXPECT_TRUE(match.Queue().GetQueued().empty());
    EXPECT_FLOAT_EQ(player.GetResources().requisition, kStartRequisition - 2 * kTeamCost);
    // The keep's only spawn marker is a human one, which serves squads that enter holds; the
    // mortar team does not, so it appeared where the line from the keep to the rally point
    // leaves the keep's footprint (10 m north of its centre), its members within their
    // formation's spread of that point, and walked on to the rally point.
    ASSERT_EQ(match.FirstTeamAt().size(), 2u);
    const Math::Vector3f exit{kKeepAt.x, 0.0f, kKeepAt.z + 10.0f};
    for (const Math::Vector3f& at : match.FirstTeamAt())
    {
        EXPECT_LT(Distance2D(at, exit), 2.0f) << "spawned at the footprint's exit";
    }
    // It hurt the enemy line only after its attack order, and killed all of it.
    EXPECT_GT(firstHurt, kAttackTick);
    EXPECT_GT(allDead, firstHurt);
    EXPECT_EQ(match.Enemy() == nullptr || match.Enemy()->GetMemberIDs().empty(), true);
    std::printf("team ticks %d %d, enemy first hurt %d, all dead %d\n", teamTicks[0], teamTicks[1],
                firstHurt, allDead);
    // The first team walked towards the rally point until its attack order sent it to the
    // enemy; the second, made after the fight, stands at the rally point.
    ASSERT_GE(firstTeamAtSpawn, 0.0f);
    EXPECT_LT(firstTeamBeforeAttack, firstTeamAtSpawn - 1.0f) << "walking to the rally point";
    for (uint32_t id : match.Teams().back()->GetMemberIDs())
    {
        const Math::Vector3f at = match.World().GetEntityFromID(id)->GetPosition();
        EXPECT_LT(Distance2D(at, kRallyPoint), 4.0f) << "at the rally point";
    }
    // The rally cry is gone once its recharge has run.
    EXPECT_EQ(match.RallyCryState(), -1);
}

TEST(ProductionWorldTest, TwoRunsGiveTheSameChecksumStream)
{
    std::vector<uint32_t> runs[2];
    for (std::vector<uint32_t>& run : runs)
    {
        ProductionMatch match;
        ASSERT_TRUE(match.IsReady());
        for (int tick = 1; tick <= kTicks; ++tick)
        {
            run.push_back(match.Step(tick));
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
}
}  // namespace
