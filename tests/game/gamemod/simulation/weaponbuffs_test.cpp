// The on-hit buffs of a weapon blueprint: the action trees each kind compiles into, which list
// they join (the hit target's or the wielder's), the kinds that install nothing, and the chance
// rolled on the synchronised stream each time the hit's actions run.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effectactionfixture.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/actions/core/repeatactioninfo.h"
#include "game/gamemod/simulation/actions/damageaction.h"
#include "game/gamemod/simulation/actions/knockbackaction.h"
#include "game/gamemod/simulation/actions/modifyenergyaction.h"
#include "game/gamemod/simulation/actions/probabilityactioninfo.h"
#include "game/gamemod/simulation/actions/targetaction.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "support/contentcapture.h"

namespace
{
using testsupport::ContentCapture;

// Each test writes buffs as text, loads them into a bag and walks the resulting action trees from
// the outside in.
class WeaponBuffTest : public simtest::EffectActionTest
{
protected:
    // A weapon bag read from the text of its "on_hit_buffs" list.
    std::unique_ptr<WeaponBag> Load(const std::string& buffs)
    {
        AttributeTree tree;
        AttrReadError error;
        // A fatal assertion cannot be used in a function that returns a value, so a parse error is
        // reported here and loading goes on.
        EXPECT_TRUE(AttrText::Parse("attrib 1\ndamage_hp = 1\non_hit_buffs = {" + buffs + "}\n",
                                    tree, error))
            << error.message;
        AttributesInterface attributes(tree, "weapons\\ember_rifle");
        auto bag = std::make_unique<WeaponBag>();
        bag->Load(attributes, weapon);
        return bag;
    }
    template <class Description>
    static const Description& As(const ActionInfo* info)
    {
        // A node of another type fails the test but yields a default object, so the checks that
        // follow read plain default values and not a null pointer.
        const auto* typed = dynamic_cast<const Description*>(info);
        EXPECT_NE(typed, nullptr);
        static const Description kEmpty{};
        return typed != nullptr ? *typed : kEmpty;
    }

    // A member, so that the blueprint handed to each bag lasts as long as the test does.
    PropertyBagGroup weapon{"weapons\\ember_rifle", "weapons\\ember_rifle", 9, 1};
};

TEST_F(WeaponBuffTest, ExtraDamageOverTimeRepeatsAPerTickShare)
{
    struct Case
    {
        const char* duration;
        int32_t repeats;  // -1: no repeat, the damage alone
        float damage;
    };
    // The share per tick is a tenth of the amount, whatever the duration: 50 gives 5 both for 2
    // and for 0.05. A duration of 2 gives 20 repeats, and 0.05 is less than one tick and gives 0.
    // With no duration the whole 50 lands at once.
    for (const Case c : {Case{"2", 20, 5.0f}, Case{"0.05", 0, 5.0f}, Case{"0", -1, 50.0f}})
    {
        SCOPED_TRACE(c.duration);
        const auto bag =
            Load(R"(<buffs\on_hit\extra_damage> { chance = 0.25, amount = 50, duration = )" +
                 std::string(c.duration) + " }");
        ASSERT_EQ(bag->onHitActions.size(), 1u);
        EXPECT_TRUE(bag->onHitSelfActions.empty());
        const auto& chance = As<ProbabilityActionInfo>(bag->onHitActions[0]);
        EXPECT_EQ(chance.probability, 0.25f);
        ASSERT_EQ(chance.subActions.size(), 1u);
        // Steps down the tree one level at a time. The repeat level exists only when there is a
        // duration, otherwise the damage hangs directly under the chance.
        const ActionInfo* chain = chance.subActions[0];
        if (c.repeats >= 0)
        {
            const auto& repeat = As<RepeatActionInfo>(chain);
            EXPECT_EQ(repeat.numberOfRepeats, c.repeats);
            EXPECT_EQ(repeat.frequencyTicks, 1);
            ASSERT_EQ(repeat.subActions.size(), 1u);
            chain = repeat.subActions[0];
        }
        const auto& damage = As<DamageAction>(chain);
        EXPECT_EQ(damage.damage, c.damage);
        EXPECT_EQ(damage.applicationType, DamageAction::AT_ApplyDamage);
        EXPECT_FALSE(damage.percentage);
    }
}

TEST_F(WeaponBuffTest, FiltersWrapTheChanceInATargetAction)
{
    auto bag = Load(R"(<buffs\on_hit\knockback> { chance = 0.5 })");
    ASSERT_EQ(bag->onHitActions.size(), 1u);
    const auto& bare = As<ProbabilityActionInfo>(bag->onHitActions[0]);
    ASSERT_EQ(bare.subActions.size(), 1u);
    const auto& knockback = As<KnockbackAction>(bare.subActions[0]);
    // The buff text names only a chance, so the knockback settings checked here are all defaults.
    EXPECT_EQ(knockback.settings.flightDistance, 4.0f);
    EXPECT_EQ(knockback.settings.flightLoft, 0.35f);
    EXPECT_EQ(knockback.settings.type, KnockbackSettings::KT_Weapon);
    EXPECT_EQ(knockback.settings.dominoStrength, 40.0f);

    bag = Load(R"(<buffs\on_hit\knockback> { chance = 1, only_on_moving = true })");
    ASSERT_EQ(bag->onHitActions.size(), 1u);
    // The filter sits outside the chance, so a target that is not moving is turned away before any
    // roll is made.
    const auto& target = As<TargetAction>(bag->onHitActions[0]);
    ASSERT_NE(target.validation, nullptr);
    EXPECT_EQ(target.validation->GetValidationType(), TV_IsMoving);
    EXPECT_EQ(target.duration, 1);
    EXPECT_FALSE(target.recalculateTargets);
    EXPECT_EQ(target.area, nullptr);
    ASSERT_EQ(target.subactions.size(), 1u);
    EXPECT_NE(dynamic_cast<const ProbabilityActionInfo*>(target.subactions[0]), nullptr);
}

TEST_F(WeaponBuffTest, HealsAndEnergyGoToTheirLists)
{
    // Has to exist before Load, since the message counted at the end is written while the bag is
    // loaded.
    const ContentCapture capture;
    // A negative percentage heal damages the wielder's own units around the target.
    auto bag = Load(R"(<buffs\on_hit\heal> { amount = -0.5, amount_is_percent = true, range = 10 },
                       <buffs\on_hit\heal> { amount = 20, range = 5, only_self = true },
                       <buffs\on_hit\wielder_energy> { amount = 5, range = 4, only_self = true,
                                                       exclude_self = true },
                       <buffs\on_hit\wielder_energy> { amount = 5, range = 4 },
                       <buffs\on_hit\glitter> { chance = 1 },
                       <buffs\equip\max_health> { amount = 20 })");
    // Unknown templates are skipped, and so are the wargear's: an equip buff is no on-hit buff.
    EXPECT_EQ(bag->onHitBuffs.size(), 4u);
    // Four buffs give three actions: the damaging heal and the second energy buff join the hit
    // list, the heal for the wielder alone joins the self list, and the energy buff with both
    // flags adds none.
    ASSERT_EQ(bag->onHitActions.size(), 2u);
    ASSERT_EQ(bag->onHitSelfActions.size(), 1u);
    const auto& drain = As<ProbabilityActionInfo>(bag->onHitActions[0]);
    EXPECT_EQ(drain.probability, 1.0f);  // the heal's default chance
    const auto& around = As<TargetAction>(drain.subActions.at(0));
    EXPECT_EQ(around.validation->GetValidationType(), TV_Own);
    EXPECT_TRUE(around.recalculateTargets);
    EXPECT_EQ(around.duration, 0);
    ASSERT_NE(around.area, nullptr);
    const auto& damage = As<DamageAction>(around.subactions.at(0));
    // The sign is turned around: a heal of -0.5 becomes damage of 0.5, still as a percentage.
    EXPECT_EQ(damage.damage, 0.5f);
    EXPECT_TRUE(damage.percentage);
    const auto& self = As<ProbabilityActionInfo>(bag->onHitSelfActions[0]);
    EXPECT_EQ(As<TargetAction>(self.subActions.at(0)).validation->GetValidationType(), TV_IsSelf);
    // The energy buff with both self flags installs nothing; the other one prefers squads.
    const auto& energy = As<TargetAction>(bag->onHitActions[1]);
    EXPECT_TRUE(energy.preferSquads);
    EXPECT_EQ(As<ModifyEnergyAction>(energy.subactions.at(0)).energyAdjust, 5.0f);
    // Only the first energy buff sets both flags, so the message appears once.
    EXPECT_EQ(capture.Count(
                  "EnergyBuff: targetOnlySelf is true therefore excludeSelf should not be true"),
              1u);
}

TEST_F(WeaponBuffTest, ChanceBuffsWrapEachListOnItsOwn)
{
    // The inner buffs belong to different lists, so the outer chance is built twice, once around
    // each list, and the two wrappers roll apart from each other. The second group has a chance of
    // 0 and installs nothing.
    const auto bag = Load(R"(<buffs\on_hit\chance_buffs> { chance = 0.5, on_hit_buffs = {
                                 <buffs\on_hit\extra_damage> { chance = 1, amount = 8 },
                                 <buffs\on_hit\wielder_energy> { amount = 3, range = 2,
                                                                 only_self = true } } },
                             <buffs\on_hit\chance_buffs> { chance = 0, on_hit_buffs = {
                                 <buffs\on_hit\extra_damage> { chance = 1, amount = 8 } } })");
    ASSERT_EQ(bag->onHitActions.size(), 1u);
    ASSERT_EQ(bag->onHitSelfActions.size(), 1u);
    const auto& outer = As<ProbabilityActionInfo>(bag->onHitActions[0]);
    EXPECT_EQ(outer.probability, 0.5f);
    // The inner buff keeps its own chance level under the outer one, even though its chance is 1.
    EXPECT_NE(dynamic_cast<const ProbabilityActionInfo*>(outer.subActions.at(0)), nullptr);
    EXPECT_EQ(As<ProbabilityActionInfo>(bag->onHitSelfActions[0]).probability, 0.5f);
    // Both groups are kept as buffs, also the one without actions. The buffs nested in them are
    // not counted here.
    EXPECT_EQ(bag->onHitBuffs.size(), 2u);
}

// The chance rolls on the synchronised stream each time the hit's actions run.
TEST_F(WeaponBuffTest, TheChanceRollsOnTheSynchronisedStream)
{
    const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\ember", {"health_ext"});
    // Twenty hits take at most 20 * (1 + 10) = 220, so with 1000 the victim survives and every hit
    // can be read from its health.
    sim.blueprints.SetValue(unit, "health_ext", "hitpoints", 1000.0f);
    Squad* own =
        sim.SpawnSquad(sim.SquadBlueprint("sbps\\embers"), unit, simtest::kPlayerA, 1, 0.0f, 0.0f);
    Squad* foe =
        sim.SpawnSquad(sim.SquadBlueprint("sbps\\foes"), unit, simtest::kEnemy, 1, 5.0f, 0.0f);
    const auto bag = Load(R"(<buffs\on_hit\extra_damage> { chance = 0.5, amount = 10 },
                             <buffs\on_hit\extra_damage> { chance = 1, amount = 1 })");
    ASSERT_EQ(bag->onHitActions.size(), 2u);
    // Set after the squads are spawned and before the first hit, so the same rolls follow in each
    // run.
    sim.world.SetRandomSeed(121);
    sim.world.UnLockRandom();
    Entity* victim = sim.world.GetEntityFromID(foe->GetMemberIDs()[0]);
    for (int hit = 0; hit < 20; ++hit)
    {
        ExecuteActionList(DefaultActionExecuteContext(), bag->onHitActions, ConstOwnerPointer(own),
                          Of(*victim), 3);
    }
    const auto* health = dynamic_cast<const HealthExt*>(victim->GetController()->QI(EXTID_Health));
    ASSERT_NE(health, nullptr);
    const float lost = 1000.0f - health->GetHealth();
    // Every hit takes 1; each of the 20 takes 10 more with one chance in two.
    EXPECT_GT(lost, 20.0f);
    // Both bounds are strict: 20 would mean that the even chance never came up, 220 that it came
    // up every time.
    EXPECT_LT(lost, 220.0f);
    // The extra damage comes in tens, so nothing may be left over once the 20 sure points are
    // taken off.
    EXPECT_EQ(std::fmod(lost - 20.0f, 10.0f), 0.0f);
    // One draw per buff and hit, and one more for each damage that lands.
    const auto extra = static_cast<uint32_t>((lost - 20.0f) / 10.0f);
    // Example: a loss of 120 means (120 - 20) / 10 = 10 extra hits, and so 40 + 20 + 10 = 70
    // draws. A roll that is skipped or made on another stream would change this count.
    EXPECT_EQ(sim.world.GetRandomDrawCount(), 40u + 20u + extra);
}
}  // namespace
