// The posture values a group of entities is given: the draw between two bounds (none when they
// are equal), the companion value, members without a posture left alone, and the values' way
// through a save.
#include <gtest/gtest.h>

#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/posturevalues.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
// Every test starts from the same ten-slot group: indexes 0 to 7 are soldiers with a posture
// extension, 8 is a crate without one and 9 is null. The loops below stop at 8 because the last
// two slots have no posture to read.
class PostureValuesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const PropertyBagGroup* soldier =
            sim.blueprints.Make("soldier", {"posture_ext", "moving_ext"});
        const PropertyBagGroup* crate = sim.blueprints.Make("crate", {});
        // The world's random draws must be unlocked before a test lets the group draw, and the
        // tests read the draw counter to see how many were made.
        sim.world.UnLockRandom();
        for (int i = 0; i < 8; ++i)
        {
            group.push_back(sim.Spawn(soldier, simtest::kPlayerA, static_cast<float>(i), 0.0f));
        }
        group.push_back(sim.Spawn(crate, simtest::kPlayerA, 9.0f, 0.0f));
        group.push_back(nullptr);
    }
    // Gives null for an entity without the extension, as the crate shows. The entity itself must
    // not be null, since its controller is read straight away.
    static const PostureExt* Posture(const Entity* entity)
    {
        return dynamic_cast<const PostureExt*>(entity->GetController()->QI(EXTID_Posture));
    }

    simtest::SimWorld sim;
    std::vector<Entity*> group;
};

TEST_F(PostureValuesTest, EqualBoundsDrawNothingAndOtherwiseEachMemberDrawsOnce)
{
    ASSERT_EQ(Posture(group[8]), nullptr);
    const uint32_t draws = sim.world.GetRandomDrawCount();
    SetRandomPostureValue(group, 7, 2, 2);
    EXPECT_EQ(sim.world.GetRandomDrawCount(), draws);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(Posture(group[i])->GetPostureValue(), 2);
        EXPECT_EQ(Posture(group[i])->GetCompanionValue(), 7);
    }

    // The upper bound comes before the lower one. Eight soldiers draw once each, so the counter
    // rises by 8, and the crate and the null slot add nothing.
    SetRandomPostureValue(group, 1, 3, 1);
    EXPECT_EQ(sim.world.GetRandomDrawCount(), draws + 8);
    for (size_t i = 0; i < 8; ++i)
    {
        const int32_t value = Posture(group[i])->GetPostureValue();
        EXPECT_GE(value, 1);
        EXPECT_LE(value, 3);
    }

    // The widest span stays inside its bounds.
    SetRandomPostureValue(group, 0, INT32_MAX, INT32_MIN);
    // The distance between these bounds is 4294967295, which does not fit an int32_t. Only the
    // upper side is checked, because no int32_t lies below INT32_MIN.
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_LT(Posture(group[i])->GetPostureValue(), INT32_MAX);
    }

    SetPostureValueThree(group);
    EXPECT_EQ(Posture(group[0])->GetPostureValue(), 3);
    EXPECT_EQ(Posture(group[0])->GetCompanionValue(), 0);
}

TEST_F(PostureValuesTest, TheValuesGoThroughASave)
{
    SetRandomPostureValue({group[0]}, 11, 5, 5);
    const std::vector<uint8_t> saved = simtest::SaveBytes(*group[0]->GetController());
    // The bytes go into a second soldier whose values were not set in this test, so 5 and 11 can
    // only have come from the save.
    ASSERT_TRUE(simtest::LoadBytes(*group[1]->GetController(), saved));
    EXPECT_EQ(Posture(group[1])->GetPostureValue(), 5);
    EXPECT_EQ(Posture(group[1])->GetCompanionValue(), 11);
}
}  // namespace
