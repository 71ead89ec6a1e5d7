// The scored cover search and the bounded reachability test on the sample map ash_fields, after
// the first step of a two-player match: the heavy cover at the centre, the low wall north of
// the first player's start (cover behind it as seen from the threat), and the ridge with its
// two gaps.
#include <gtest/gtest.h>

#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/cover/coversearch.h"
#include "game/gamemod/simulation/cover/coverspotmanager.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "support/ashfieldsstart.h"

namespace
{
class AshFieldsCoverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world = match.GetWorld();
        ASSERT_NE(world, nullptr);
        world->SimulatePre(true);
        world->Simulate();
        // The first squad whose leader has a cover table and walks.
        for (const Entity* entity : world->GetEntitiesInIdOrder())
        {
            const Squad* squad = world->GetSquadFromID(entity->GetSquadID());
            PathingParams params;
            if (squad != nullptr && squad->GetMemberIDs().front() == entity->GetID() &&
                QueryCoverExtInfo(*entity->GetBlueprint()) != nullptr &&
                CoverExt::Of(*entity) != nullptr &&
                GroundDynamicsUtils::GetEntityPathingParams(entity, params) && params.layer >= 0)
            {
                members = GetSquadMembers(squad, true);
                break;
            }
        }
        ASSERT_FALSE(members.empty());
    }
    // As Squad_FindCover asks, against a threat at `threat`.
    static CoverSearchRequest Request(float radius, const Math::Vector2f& threat)
    {
        return MakeSquadCoverRequest(radius, 3.0f * radius, {threat.x, 0.0f, threat.y}, false);
    }

    GameEventSys::SimulationScope simulation;
    testsupport::AshFieldsMatch match{AFL2_SAMPLE_DATA, 2};
    ModWorld* world = nullptr;
    std::vector<Entity*> members;
};

// From open ground east of the centre the search finds the heavy cover of the centre.
TEST_F(AshFieldsCoverTest, TheCentreGivesHeavyCover)
{
    const Math::Vector2f reference{8.5f, 0.5f};
    CoverSearchCandidate found;
    ASSERT_EQ(FindCover(Request(8.0f, reference), members, reference, found), CSR_Found);
    EXPECT_EQ(found.kind, CoverSearchCandidate::kTerrain);
    EXPECT_EQ(CoverSpotManager::Installed()->GetCoverTypeAt({found.x, found.z}), 2);
    EXPECT_LE(Math::Length(Math::Vector2f{found.x, found.z}), 4.5f);
    EXPECT_GT(found.coverValue, 0.0f);
}

// Beside the low wall the spot lies on the wall's side away from the threat.
TEST_F(AshFieldsCoverTest, TheWallCoversTheSideAwayFromTheThreat)
{
    const Math::Vector2f reference{42.5f, 19.5f};
    const struct
    {
        const char* name;
        Math::Vector2f threat;
        bool north;
    } cases[] = {
        {"a threat from the north", {42.5f, 45.0f}, false},
        {"a threat from the south", {42.5f, -5.0f}, true},
    };
    for (const auto& c : cases)
    {
        CoverSearchRequest request = Request(10.0f, c.threat);
        CoverSearchCandidate found;
        ASSERT_EQ(FindCover(request, members, reference, found), CSR_Found) << c.name;
        ASSERT_EQ(found.kind, CoverSearchCandidate::kObject) << c.name;
        const Entity* wall = found.object.Get();
        ASSERT_NE(wall, nullptr) << c.name;
        EXPECT_EQ(found.z > wall->GetPosition().z, c.north) << c.name;
    }
}

// The ridge stands between its two sides: the way round through a gap is longer than the
// straight line, and the ridge itself is no goal.
TEST_F(AshFieldsCoverTest, ReachabilityGoesRoundTheRidge)
{
    const ModMatchRules& rules = ModMatchRules::Instance();
    const Entity& leader = *members.front();
    const Math::Vector2f south{0.5f, 40.5f};
    const Math::Vector2f north{0.5f, 64.5f};
    EXPECT_TRUE(
        rules.IsReachableWithinPathLength(leader, south, north, 200.0f, kCoverSearchPathSteps));
    EXPECT_FALSE(
        rules.IsReachableWithinPathLength(leader, south, north, 30.0f, kCoverSearchPathSteps));
    EXPECT_FALSE(rules.IsReachableWithinPathLength(leader, south, {0.5f, 52.5f}, 200.0f,
                                                   kCoverSearchPathSteps));
    EXPECT_TRUE(rules.IsReachableWithinPathLength(leader, south, {10.5f, 40.5f}, 20.0f,
                                                  kCoverSearchPathSteps));
}
}  // namespace
