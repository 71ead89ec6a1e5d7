#include "game/gamemod/simulation/extensions/postureext.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/modevents.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
using simtest::RecordingAnimator;

class PostureExtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        soldier = sim.blueprints.Make("soldier", {"posture_ext", "moving_ext"});
        sim.blueprints.SetTuning("pathfinding", "time_to_delay_after_pivot", 3.0f);
        sim.world.UnLockRandom();
    }
    static PostureExt& Posture(const Entity& entity)
    {
        return *static_cast<PostureExt*>(entity.GetController()->QI(EXTID_Posture));
    }
    simtest::SimWorld sim;
    RecordingAnimator animator;
    const PropertyBagGroup* soldier = nullptr;
};

TEST_F(PostureExtTest, PivotsHoldDecisions)
{
    struct Case
    {
        float angle;
        float duration;
        float speed;
        uint32_t delay;
    };
    // A pivot without duration turns in one step and adds only the pivot delay.
    for (const Case& c : {Case{90.0f, 0.5f, 180.0f, 5 + 3}, Case{-45.0f, 1.0f, 45.0f, 10 + 3},
                          Case{30.0f, 0.0f, 300.0f, 0 + 3}})
    {
        Entity* entity = sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f);
        entity->GetController()->SendModEvent(EntityPivotStartEvent(c.angle, c.duration));
        EXPECT_FLOAT_EQ(animator.variables["Pivot_Speed"], c.speed) << c.angle;
        EXPECT_EQ(Posture(*entity).GetDecisionDelay(), c.delay) << c.angle;
        EXPECT_TRUE(Posture(*entity).IsPivoting());
        EXPECT_EQ(animator.texts["pivoting"], "on");
        // Standing still, the pivot ends at the next update.
        Posture(*entity).Update();
        EXPECT_FALSE(Posture(*entity).IsPivoting());
        EXPECT_EQ(animator.texts["pivoting"], "off");
    }
}

TEST_F(PostureExtTest, ADeadSoldierSendsNothingButStillHoldsDecisions)
{
    Entity* entity = sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f);
    entity->ClearEntityFlag(Entity::EF_Alive);
    animator.events.clear();
    Posture(*entity).OnPivotStart(90.0f, 0.5f);
    EXPECT_TRUE(animator.events.empty());
    EXPECT_EQ(Posture(*entity).GetDecisionDelay(), 8u);
}

TEST_F(PostureExtTest, SuggestionsExpire)
{
    Entity* entity = sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f);
    PostureExt& posture = Posture(*entity);
    posture.SuggestPosture(PostureExt::Prone, 0.25f);
    std::vector<uint32_t> postures;
    for (int i = 0; i < 5; ++i)
    {
        posture.Update();
        postures.push_back(posture.GetPosture());
    }
    EXPECT_EQ(postures, (std::vector<uint32_t>{0, 0, 0, 2, 2}));
}

TEST_F(PostureExtTest, NewSoldiersDrawTheirAlternateFlagAndLoadedOnesDoNot)
{
    const uint32_t before = sim.world.GetRandomDrawCount();
    Entity* entity = sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f);
    EXPECT_EQ(sim.world.GetRandomDrawCount(), before + 1);
    Posture(*entity).OnPivotStart(10.0f, 0.5f);
    const std::vector<uint8_t> saved = simtest::SaveBytes(*entity->GetController());
    ASSERT_FALSE(saved.empty());

    sim.world.SetLoading(true);
    Entity* loaded = sim.Spawn(soldier, simtest::kPlayerA, 1.0f, 0.0f);
    EXPECT_EQ(sim.world.GetRandomDrawCount(), before + 1);
    ASSERT_TRUE(simtest::LoadBytes(*loaded->GetController(), saved));
    sim.world.SetLoading(false);
    EXPECT_EQ(Posture(*loaded).IsAlternate(), Posture(*entity).IsAlternate());
    EXPECT_EQ(simtest::SaveBytes(*loaded->GetController()), saved);
}
}  // namespace
