// The heal action over entities and squads (per tick until full, boosts once, what is never
// collected), and the probability action's draw.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effectactionfixture.h"
#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/simconversions.h"
#include "game/gamemod/simulation/actions/healaction.h"
#include "game/gamemod/simulation/actions/probabilityactioninfo.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "support/contentcapture.h"

namespace
{
using simtest::EffectActionTest;
using testsupport::Probes;

// Each test starts from a lone medic and a squad of two medics of the same blueprint, all owned by
// player A and at full health. The blueprint has a health bag but no posture bag, which is why the
// members do not count as infantry in the repair rate test.
class HealActionTest : public EffectActionTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, before anything is made in its world.
        EffectActionTest::SetUp();
        const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\medic", {"health_ext"});
        // The hit points are written before the first spawn, so the healer and both members start
        // at 100 of 100 and a target check finds nothing to heal.
        sim.blueprints.SetValue(unit, "health_ext", "hitpoints", 100.0f);
        healer = sim.Spawn(unit, simtest::kPlayerA, 0.0f, 0.0f);
        squad = sim.SpawnSquad(sim.SquadBlueprint("sbps\\medics"), unit, simtest::kPlayerA, 2, 2.0f,
                               0.0f);
    }

    // Builds an attribute table from the two texts and loads the action from it, so the tests run
    // on settings that went through the real reading and conversion. Callers check the result for
    // null before using it.
    HealAction* ReadHeal(const std::string& type, const std::string& amount)
    {
        return Read<HealAction>(HealAction::kTemplatePath, [&](AttrBuilder& b)
                                { b.String("heal_type", type).Number("amount", amount); });
    }
    static HealthExt& Health(const Entity& entity)
    {
        // The result of the cast is dereferenced unchecked, so the entity's blueprint must list a
        // health bag.
        return *dynamic_cast<HealthExt*>(entity.GetController()->QI(EXTID_Health));
    }
    Entity& Member(size_t index) const
    {
        // The index is not checked: the squad has two members, so 0 and 1 are the valid values.
        return *sim.world.GetEntityFromID(squad->GetMemberIDs()[index]);
    }

    Entity* healer = nullptr;
    Squad* squad = nullptr;
};

// The settings each heal type reads; an unknown type is a content error and heals to full.
TEST_F(HealActionTest, ReadsTheHealTypeAndItsAmount)
{
    struct Case
    {
        const char* type;
        const char* amount;
        int32_t expectedType;
        float expectedAmount;
    };
    // The amount means something else for each type: a heal to full turns 5 per second into a
    // per-tick value, a fixed boost keeps 30 as it is, and a percentage becomes a fraction, 50
    // giving 0.5 and 250 being capped at 1. The second row also shows that the type's letter case
    // does not matter.
    const Case cases[] = {
        {"heal_to_full_health", "5", HealSettings::HT_ToFullHealth, PerSecondToPerTick()(5.0f)},
        {"HEALTH_BOOST_FIXED", "30", HealSettings::HT_BoostFixed, 30.0f},
        {"health_boost_percentage", "50", HealSettings::HT_BoostPercentage, 0.5f},
        {"health_boost_percentage", "250", HealSettings::HT_BoostPercentage, 1.0f},
        {"bandage", "5", HealSettings::HT_ToFullHealth, PerSecondToPerTick()(5.0f)},
    };
    for (const Case& c : cases)
    {
        // Made inside the loop and before the read, so that a message from one row's load is not
        // counted for another row.
        testsupport::ContentCapture content;
        const HealAction* info = ReadHeal(c.type, c.amount);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->settings.type, c.expectedType) << c.type;
        EXPECT_FLOAT_EQ(info->settings.amount, c.expectedAmount) << c.type;
        // The unknown type logs one error but still yields a usable action; it is no reason for
        // the load to fail.
        EXPECT_EQ(content.Count("Invalid heal_action heal_type"),
                  std::string(c.type) == "bandage" ? 1u : 0u);
    }
}

// A heal to full heals every wounded member each tick and ends once nothing is healable; a
// percentage boost heals once; entities at full health are never collected.
TEST_F(HealActionTest, HealsPerTickUntilFullAndBoostsOnce)
{
    const HealAction* perTick = ReadHeal("heal_to_full_health", "50");  // 5 per tick
    const HealAction* boost = ReadHeal("health_boost_percentage", "50");
    ASSERT_TRUE(perTick != nullptr && boost != nullptr);
    const ConstOwnerPointer owner(healer);
    EXPECT_FALSE(perTick->CheckTarget(owner, Of(*squad)));  // full health
    // The wounds differ on purpose: 12 missing points take three ticks at 5 each, 4 missing points
    // take one, so the two members finish at different times.
    Health(Member(0)).SetHealth(88.0f);
    Health(Member(1)).SetHealth(96.0f);
    EXPECT_TRUE(perTick->CheckTarget(owner, Of(*squad)));
    EXPECT_EQ(CollectHealTargets(Of(*squad), owner, nullptr, perTick->settings).size(), 2u);

    // Executing heals nothing yet; the healing happens in the updates of the returned state, as
    // the first row below shows with a single step from 88 to 93.
    std::unique_ptr<Action> state =
        perTick->Execute(owner, Of(*squad), DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(std::string(state->GetName()), "HealActionState");
    // One row per update: the first member goes 88, 93, 98 and then 100 instead of 103, while the
    // second reaches 100 at once and stays there.
    const float expected[][2] = {{93.0f, 100.0f}, {98.0f, 100.0f}, {100.0f, 100.0f}};
    for (const auto& row : expected)
    {
        // The state still reports that it runs in the tick that fills the last member; it notices
        // the end one update later.
        EXPECT_TRUE(state->Update());
        EXPECT_FLOAT_EQ(Health(Member(0)).GetHealth(), row[0]);
        EXPECT_FLOAT_EQ(Health(Member(1)).GetHealth(), row[1]);
    }
    EXPECT_FALSE(state->Update());

    Health(*healer).SetHealth(10.0f);
    state = boost->Execute(owner, Of(*healer), DefaultActionExecuteContext());
    // The boost is spent in the first update, which already reports the end: 10 plus half of the
    // maximum of 100 gives 60.
    EXPECT_FALSE(state->Update());
    EXPECT_FLOAT_EQ(Health(*healer).GetHealth(), 60.0f);
    // Without an owner the state collects nothing.
    state = boost->Execute(ConstOwnerPointer(), Of(*healer), DefaultActionExecuteContext());
    EXPECT_FALSE(state->Update());
    // The healer is still 40 points short here, so the unchanged value comes from the missing
    // owner and not from full health.
    EXPECT_FLOAT_EQ(Health(*healer).GetHealth(), 60.0f);
}

// A strategic point is healed with the finished structures securing it, in their order.
TEST_F(HealActionTest, APointIsHealedWithTheStructuresSecuringIt)
{
    const PropertyBagGroup* pointBlueprint =
        sim.blueprints.Make("ebps\\point", {"health_ext", "strategic_point_ext"});
    sim.blueprints.SetValue(pointBlueprint, "health_ext", "hitpoints", 100.0f);
    const PropertyBagGroup* towerBlueprint = sim.blueprints.Make("ebps\\tower", {"health_ext"});
    sim.blueprints.SetValue(towerBlueprint, "health_ext", "hitpoints", 100.0f);
    Entity* point = sim.Spawn(pointBlueprint, simtest::kPlayerA, 20.0f, 0.0f);
    Entity* tower = sim.Spawn(towerBlueprint, simtest::kPlayerA, 21.0f, 0.0f);
    auto* ext = dynamic_cast<StrategicPointExt*>(point->GetController()->QI(EXTID_StrategicPoint));
    ASSERT_NE(ext, nullptr);
    ext->AddStructure(*tower);
    sim.world.Simulate();
    sim.world.UnLockRandom();
    // The rest of the test rests on this list, so it stops here if the tower is not the one
    // structure securing the point.
    ASSERT_EQ(ext->GetSecureEntityIDs(), std::vector<uint32_t>{tower->GetID()});
    Health(*point).SetHealth(50.0f);
    Health(*tower).SetHealth(40.0f);
    const HealAction* boost = ReadHeal("health_boost_fixed", "30");
    ASSERT_NE(boost, nullptr);
    // The vectors are compared by position: the point comes first, then its structures.
    EXPECT_EQ(CollectHealTargets(Of(*point), ConstOwnerPointer(healer), nullptr, boost->settings),
              (std::vector<Entity*>{point, tower}));
    std::unique_ptr<Action> state =
        boost->Execute(ConstOwnerPointer(healer), Of(*point), DefaultActionExecuteContext());
    EXPECT_FALSE(state->Update());
    // Both get the whole 30, which is not shared out: 50 becomes 80 and 40 becomes 70.
    EXPECT_FLOAT_EQ(Health(*point).GetHealth(), 80.0f);
    EXPECT_FLOAT_EQ(Health(*tower).GetHealth(), 70.0f);
}

// Probability 100 always runs the sub-actions, 0 practically never; each run draws once and
// leaves nothing running.
TEST_F(HealActionTest, ProbabilityActionDrawsOnce)
{
    // The percentage also names the probe among the sub-actions, so the runs of the two actions
    // can be counted apart under "100" and "0".
    const auto read = [&](const char* percent)
    {
        return Read<ProbabilityActionInfo>(ProbabilityActionInfo::kTemplatePath,
                                           [&](AttrBuilder& b)
                                           {
                                               b.Number("probability", percent);
                                               b.BeginTable("sub_actions");
                                               testsupport::Probe(b, percent, {{"runs", "false"}});
                                               b.EndTable();
                                           });
    };
    const ProbabilityActionInfo* always = read("100");
    const ProbabilityActionInfo* never = read("0");
    ASSERT_TRUE(always != nullptr && never != nullptr);
    EXPECT_FLOAT_EQ(always->probability, 1.0f);
    const ConstOwnerPointer owner(healer);
    sim.world.UnLockRandom();  // as during a simulation step
    // The count is taken as a difference, since making the world and its units may have drawn
    // already.
    const uint32_t before = sim.world.GetRandomDrawCount();
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(always->Execute(owner, Of(*healer), DefaultActionExecuteContext()), nullptr);
        EXPECT_EQ(never->Execute(owner, Of(*healer), DefaultActionExecuteContext()), nullptr);
    }
    // Twenty rounds of two actions make 40 draws. The draw is made even at 100 and 0 percent, so
    // the random stream moves on by the same amount whatever the probability is.
    EXPECT_EQ(sim.world.GetRandomDrawCount() - before, 40u);
    EXPECT_EQ(Probes().Times("100", "execute").size(), 20u);
    EXPECT_LE(Probes().Times("0", "execute").size(), 1u);  // only a draw of exactly 0
}

// Installs itself as the active modifiers for as long as it lives and triples values asked for
// under index 44; other indices pass through unchanged.
class RepairRate final : public BlueprintCostModifiers
{
public:
    RepairRate() { BlueprintCostModifiers::Install(this); }
    // Uninstalls itself, otherwise the global pointer would outlive the object.
    ~RepairRate() override { BlueprintCostModifiers::Install(nullptr); }
    float ModifyEntityValue(float value, const Entity*, uint32_t index) const override
    {
        return index == 44 ? value * 3.0f : value;
    }
};

// A player target heals every entity of the player; heal per tick on a member of a squad that
// is neither infantry nor a structure goes through the healer's vehicle repair rate, anything
// else heals by the plain amount.
TEST_F(HealActionTest, PlayersAndTheVehicleRepairRate)
{
    // Has to exist before the state is updated, because the rate is asked for while healing.
    RepairRate rate;
    // The posture bag is what sets this unit apart from the medics: with it the unit counts as
    // infantry and is healed by the plain amount.
    const PropertyBagGroup* infantry =
        sim.blueprints.Make("ebps\\rifleman", {"health_ext", "posture_ext"});
    sim.blueprints.SetValue(infantry, "health_ext", "hitpoints", 100.0f);
    Squad* riflemen = sim.SpawnSquad(sim.SquadBlueprint("sbps\\riflemen"), infantry,
                                     simtest::kPlayerA, 1, 6.0f, 0.0f);
    Entity& rifleman = *sim.world.GetEntityFromID(riflemen->GetMemberIDs()[0]);
    Entity* enemy = sim.Spawn(infantry, simtest::kEnemy, 8.0f, 0.0f);
    // All five are wounded alike, so a value that stays at 50 shows that the entity was not
    // chosen.
    for (Entity* entity : {healer, &Member(0), &Member(1), &rifleman, enemy})
    {
        Health(*entity).SetHealth(50.0f);
    }
    const HealAction* perTick = ReadHeal("heal_to_full_health", "10");  // 1 per tick
    ASSERT_NE(perTick, nullptr);
    Target player;
    player.SetPlayer(*sim.world.GetPlayerFromID(simtest::kPlayerA));
    std::unique_ptr<Action> state =
        perTick->Execute(ConstOwnerPointer(healer), player, DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->Update());
    EXPECT_FLOAT_EQ(Health(*healer).GetHealth(), 51.0f);    // no squad
    // The 1 per tick is tripled by the repair rate: 50 plus 3 gives 53.
    EXPECT_FLOAT_EQ(Health(Member(0)).GetHealth(), 53.0f);  // a vehicle-like member
    EXPECT_FLOAT_EQ(Health(Member(1)).GetHealth(), 53.0f);
    EXPECT_FLOAT_EQ(Health(rifleman).GetHealth(), 51.0f);  // infantry
    EXPECT_FLOAT_EQ(Health(*enemy).GetHealth(), 50.0f);    // another player's
    // A target of no kind names nothing to heal, so the check fails.
    EXPECT_FALSE(perTick->CheckTarget(ConstOwnerPointer(healer), Target()));
    // Without a healer entity the plain amount.
    state = perTick->Execute(ConstOwnerPointer(), Of(Member(0)), DefaultActionExecuteContext());
    EXPECT_FALSE(state->Update());  // an owner of no kind collects nothing
}
}  // namespace
