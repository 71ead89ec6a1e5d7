/*
 * Checks how the knock-back extension turns a kind of force into a chance, an immunity and a
 * random roll. Each test works on one entity whose "knockback_ext" bag starts without keys, and
 * lowers its chance either through a key of the bag or through an entity modifier installed for
 * the length of the test. Expected rolls come from a second SimManager set to the same point of
 * the random stream, so the tests depend on how many draws a roll makes and on the label it draws
 * under.
 */
#include "game/gamemod/simulation/extensions/knockbackext.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/simmanager.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/knockbackextinfo.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
// Entity modifier `index` takes `offset` off every value.
class ChanceModifier : public BlueprintCostModifiers
{
public:
    // Installed for the object's own lifetime. The destructor installs null rather than an earlier
    // modifier, so two of these must not overlap.
    ChanceModifier() { BlueprintCostModifiers::Install(this); }
    ~ChanceModifier() override { BlueprintCostModifiers::Install(nullptr); }
    float ModifyEntityValue(float value, const Entity*, uint32_t modifier) const override
    {
        // With the default chance of 1 and an offset of 1, the chosen kind drops to 0 and the
        // others keep 1.
        return modifier == index ? value - offset : value;
    }
    uint32_t index = 0;
    float offset = 0.0f;
};

struct KnockbackTest : ::testing::Test
{
    KnockbackTest()
    {
        sim.world.UnLockRandom();
        thrower = sim.blueprints.Make("thrown", {"knockback_ext"});
        entity = sim.Spawn(thrower, simtest::kPlayerA, 0.0f, 0.0f);
    }
    const KnockbackExt& Knockback() const
    {
        return *static_cast<const KnockbackExt*>(entity->GetController()->QI(EXTID_Knockback));
    }
    // The draw the world's stream makes next.
    float NextDraw() const
    {
        // Drawing from a twin with the same seed and draw count leaves the world's own count
        // alone, so the roll that follows gets this very value.
        SimManager twin;
        twin.SetRandomSeed(sim.world.GetRandomSeed());
        twin.SetRandomDrawCount(sim.world.GetRandomDrawCount());
        twin.UnLockRandom();
        return twin.GetRand(FourLetterID("SKBK"));
    }

    simtest::SimWorld sim;
    const PropertyBagGroup* thrower = nullptr;
    Entity* entity = nullptr;
};

TEST_F(KnockbackTest, OnlyEntitiesWithTheBagHaveItAndNoKeysMeansAlwaysThrown)
{
    Entity* rock = sim.Spawn(sim.blueprints.Make("rock", {}), simtest::kPlayerA, 5.0f, 0.0f);
    EXPECT_EQ(rock->GetController()->QI(EXTID_Knockback), nullptr);
    ASSERT_NE(entity->GetController()->QI(EXTID_Knockback), nullptr);
    EXPECT_STREQ(Knockback().GetName(), "KnockbackExt");
    for (int32_t kind = 0; kind < KnockbackExtInfo::kKindCount; ++kind)
    {
        EXPECT_EQ(Knockback().GetChance(kind), 1.0f) << kind;
        EXPECT_FALSE(Knockback().IsImmune(kind)) << kind;
        for (int i = 0; i < 20; ++i)
        {
            EXPECT_TRUE(Knockback().RollKnockback(kind)) << kind;
        }
    }
}

TEST_F(KnockbackTest, EachKindHasItsOwnModifier)
{
    ChanceModifier modifier;
    modifier.offset = 1.0f;
    // Kind 1 (weapon) takes modifier 51 and kind 2 (domino) 50, not the other way round.
    const uint32_t modifiers[] = {49, 51, 50, 52, 53};
    // Makes one kind immune at a time and asks for every kind, so two swapped indices would fail
    // in both of their rows. The table needs one entry per kind.
    for (int32_t immune = 0; immune < KnockbackExtInfo::kKindCount; ++immune)
    {
        modifier.index = modifiers[immune];
        for (int32_t kind = 0; kind < KnockbackExtInfo::kKindCount; ++kind)
        {
            EXPECT_EQ(Knockback().IsImmune(kind), kind == immune) << immune << " " << kind;
        }
    }
    // The index is still the loop's last, 53 for the medium weapon, whose chance is now 1 - 1.5 =
    // -0.5.
    modifier.offset = 1.5f;  // below 0 counts too
    EXPECT_TRUE(Knockback().IsImmune(KnockbackExtInfo::KK_MediumWeapon));
    EXPECT_TRUE(Knockback().IsImmune(7));  // no such kind: never thrown
}

TEST_F(KnockbackTest, ARollSucceedsWhenTheChanceReachesTheDraw)
{
    sim.blueprints.SetValue(thrower, "knockback_ext", "weapon", 0.5f);
    EXPECT_EQ(Knockback().GetChance(KnockbackExtInfo::KK_Weapon), 0.5f);
    EXPECT_EQ(Knockback().GetChance(KnockbackExtInfo::KK_Ability), 1.0f);
    int thrown = 0;
    for (int i = 0; i < 40; ++i)
    {
        // Must be read before the roll, which moves the stream on. A draw of exactly 0.5 still
        // throws.
        const float draw = NextDraw();
        const bool expected = draw <= 0.5f;
        EXPECT_EQ(Knockback().RollKnockback(KnockbackExtInfo::KK_Weapon), expected) << draw;
        thrown += expected ? 1 : 0;
    }
    // Both outcomes have to occur, or the loop would have compared only one of them.
    EXPECT_GT(thrown, 0);
    EXPECT_LT(thrown, 40);
}

TEST_F(KnockbackTest, TheDrawIsAlwaysConsumed)
{
    ChanceModifier modifier;
    modifier.index = 49;
    modifier.offset = 1.0f;  // immune to ability knock-back
    struct Case
    {
        int32_t kind;
        bool thrown;
    };
    sim.world.EnableControlLogging();
    sim.world.RestoreControlLog(0, 0);
    SimManager expected;
    expected.EnableControlLogging();
    const Case cases[] = {{KnockbackExtInfo::KK_Ability, false},
                          {KnockbackExtInfo::KK_Domino, true},
                          {-1, false},
                          {KnockbackExtInfo::KK_LightWeapon, true}};
    for (const Case& c : cases)
    {
        const uint32_t before = sim.world.GetRandomDrawCount();
        EXPECT_EQ(Knockback().RollKnockback(c.kind), c.thrown) << c.kind;
        EXPECT_EQ(sim.world.GetRandomDrawCount(), before + 1) << c.kind;
        // Mirrors the one log entry a roll should leave, also when the kind is immune or, like -1,
        // does not exist. The CRC at the end then covers the label as well as the count.
        expected.LogControl(FourLetterID("SKBK"));
    }
    // Immunity itself draws nothing.
    const uint32_t before = sim.world.GetRandomDrawCount();
    EXPECT_TRUE(Knockback().IsImmune(KnockbackExtInfo::KK_Ability));
    EXPECT_EQ(sim.world.GetRandomDrawCount(), before);
    EXPECT_EQ(sim.world.GetControlCount(), expected.GetControlCount());
    EXPECT_EQ(sim.world.GetControlCRC(), expected.GetControlCRC());
}
}  // namespace
