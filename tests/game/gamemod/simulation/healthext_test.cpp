// An entity's hit points: the damage chain with its protections, the history of hits and of
// attacking squads, the maximum that follows its modifiers, the rebuild after the step, death
// and unconsciousness, the team-weapon crew, the rewards, and the saved values.
#include "game/gamemod/simulation/extensions/healthext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/ownerwithplayer.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/attributionext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/wargeardropext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/fakesquadleveling.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/extremedeathextinfo.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/leaderextinfo.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"
#include "game/gamemod/simulation/propertybags/levelingextinfo.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/scopedfamilies.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/statedead.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/switchprerequisite.h"

namespace
{
using simtest::FakeSquadLeveling;
using simtest::kAllyOfA;
using simtest::kEnemy;
using simtest::kPlayerA;

// The kinds of death it has died, as a plain list to compare.
std::vector<int32_t> DeathKinds(const HealthExt& health)
{
    // Keeps the container's own order, so comparing the result also compares the order of the
    // kinds.
    return {health.GetDeathKinds().begin(), health.GetDeathKinds().end()};
}

// What the hand-off carried to the actors so far.
class RecordingAnimator
{
public:
    // The dispatch is one instance shared by the whole process. Clearing it before and after keeps
    // messages of one test from being heard in the next.
    RecordingAnimator() { AnimatorDispatch::Instance().Clear(); }
    ~RecordingAnimator() { AnimatorDispatch::Instance().Clear(); }
    bool Heard(const std::string& text)
    {
        // Messages wait in the dispatch until they are flushed, so each question first moves them
        // to the sink. The sink is not emptied here, which lets a test ask about several messages
        // one after the other.
        AnimatorDispatch::Instance().Flush(sink);
        const std::vector<std::string> texts = sink.Describe();
        // The whole text has to match, including the entity ID in front; a partial match does not
        // count.
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    AnimatorRecordingSink sink;
};

// Counts its runs and the targets it ran against.
class CountingAction final : public ActionInfo
{
public:
    bool Load(AttributesInterface&) override { return true; }
    uint32_t GetExecutionMask() const override { return 1; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer&, const Target& target,
                                    const ActionExecuteContext&) const override
    {
        // Both ways of running write to the same list, so a test sees the number of runs whichever
        // one the game used.
        targets.push_back(target.GetObjectID());
        // Null means that nothing stays running after the call.
        return nullptr;
    }
    std::unique_ptr<Action> ExecuteOnTarget(const Target& target) const override
    {
        targets.push_back(target.GetObjectID());
        return nullptr;
    }
    // Mutable because the execute methods are const: the action is shared data of a blueprint, and
    // only this record changes when it runs.
    mutable std::vector<uint32_t> targets;
};

// An ability that runs from the moment it is made.
class RunningAbility final : public Ability
{
public:
    // The blueprint must carry an ability bag. The owner is taken from the container the ability
    // is made for, so it belongs to the same squad as the abilities already listed there.
    RunningAbility(const PropertyBagGroup& blueprint, const AbilityContainer& container)
        : Ability(blueprint, *RequireAbilityBag(blueprint), OwnerWithPlayer{container.GetOwner()},
                  AbilityTargets{}, nullptr, true)
    {
        // Started in the constructor, so the container receives it already running.
        Start();
    }
    // Reports the active status whatever the base class has worked out, which keeps the ability
    // running for the whole test.
    int32_t GetStatus() const override { return AbilityContainer::kActive; }

protected:
    void DoActivate() override {}
};

// Makes unit blueprints with adjustable health bags, puts them in squads and reaches the health
// and ability extensions behind them. World, animator recording and granted abilities are members,
// so each test starts with its own.
class HealthTest : public ::testing::Test
{
protected:
    HealthTest() { squadBlueprint = sim.SquadBlueprint("squad"); }

    // A unit blueprint with a health bag of `hitpoints` (history kept: posture and moving).
    const PropertyBagGroup* Unit(const std::string& name, float hitpoints,
                                 void (*configure)(HealthExtInfo&) = nullptr,
                                 std::vector<std::string> bags = {})
    {
        bags.insert(bags.end(), {"health_ext", "posture_ext", "moving_ext"});
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, bags);
        // The hit points are stored twice, as an attribute value here and in the typed bag below.
        // The test of the growing maximum changes the attribute alone and the maximum follows it,
        // so both have to agree at the start.
        sim.blueprints.SetValue(blueprint, "health_ext", "hitpoints", hitpoints);
        auto info = std::make_unique<HealthExtInfo>();
        info->hitpoints = hitpoints;
        if (configure != nullptr)
        {
            // Runs after the hit points are filled in, so a test can override them too. It is a
            // plain function pointer, so the lambdas passed in cannot capture anything.
            configure(*info);
        }
        // The blueprint takes over the bag; later changes have to go through the blueprint's own
        // copy of the pointer.
        Mutable(blueprint).AddBag(HealthExtInfo::kKey, std::move(info));
        return blueprint;
    }
    static PropertyBagGroup& Mutable(const PropertyBagGroup* blueprint)
    {
        // The helpers receive blueprints as const. Casting that away is valid because the objects
        // themselves were not created const, and it is meant for setup, before the units are used.
        return const_cast<PropertyBagGroup&>(*blueprint);
    }
    static void WorthXP(const PropertyBagGroup* blueprint, float xp)
    {
        // The experience a unit is worth comes from its cost bag; a unit without this call is
        // worth none.
        auto cost = std::make_unique<CostExtInfo>();
        cost->xpPoints = xp;
        Mutable(blueprint).AddBag(CostExtInfo::kKey, std::move(cost));
    }
    static HealthExt& Health(const Entity& entity)
    {
        // Dereferenced without a check: the entity's blueprint must have a health bag.
        return *dynamic_cast<HealthExt*>(entity.GetController()->QI(EXTID_Health));
    }
    // An unconscious-on-death hero worth 40 requisition when it dies, struck down by a rifleman
    // of player A; the hero first, then the rifleman.
    std::pair<Entity*, Entity*> DownedHero(int32_t timeUntilDeath)
    {
        const PropertyBagGroup* hero = Unit("hero", 100.0f,
                                            [](HealthExtInfo& i)
                                            {
                                                i.unconsciousEnabled = true;
                                                i.resourcesGrantedOnDeath.requisition = 40.0f;
                                            });
        // Written after the blueprint is made, because the configuring lambda cannot capture the
        // argument.
        const_cast<HealthExtInfo*>(QueryHealthExtInfo(*hero))->timeUntilDeath = timeUntilDeath;
        WorthXP(hero, 100.0f);
        const PropertyBagGroup* rifle = Unit("rifle", 100.0f, nullptr, {"combat_ext"});
        Entity* attacker = Member(SquadOf(rifle, kPlayerA, 1, 5.0f), 0);
        Entity* entity = Member(SquadOf(hero, kEnemy, 1, 0.0f), 0);
        // The hit equals the hit points exactly, which is enough to bring the hero down. The
        // attacker is passed so that there is a player to reward.
        Health(*entity).ApplyDamage(100.0f, 0, attacker, nullptr);
        return {entity, attacker};
    }
    Squad* SquadOf(const PropertyBagGroup* unit, uint32_t owner, int count, float x)
    {
        return sim.SpawnSquad(squadBlueprint, unit, owner, count, x, 0.0f);
    }
    Entity* Member(const Squad* squad, size_t index)
    {
        // The position is checked and throws when it is out of range, but the entity itself can be
        // null if it has left the world.
        return sim.world.GetEntityFromID(squad->GetMemberIDs().at(index));
    }
    static float LimitBreak(const Squad* squad)
    {
        // The squad must have the ability extension, which holds the points for all its members.
        return dynamic_cast<SquadAbilityExt*>(squad->GetController()->QI(SEXTID_Ability))
            ->GetLimitBreakPoints();
    }
    // Lists an ability that costs `cost` limit-break points for the squad, with a requirement
    // that holds while `met`.
    void GrantLimitBreakAbility(const Squad* squad, float cost, bool met = true)
    {
        // The ID is 900 plus the number already made, so each ability gets its own. The vector
        // holds pointers, so a blueprint stays at its address when the vector grows, and the squad
        // can keep referring to it.
        abilities.push_back(std::make_unique<PropertyBagGroup>(
            "abilities\\fury", "fury", 6, static_cast<uint32_t>(900 + abilities.size())));
        auto bag = std::make_unique<AbilityBag>();
        bag->limitBreakPointsCost = cost;
        // The requirement decides whether the ability is within reach, separately from its cost;
        // the limit-break test varies the two on their own.
        bag->requirements.push_back(std::make_shared<simtest::SwitchPrerequisite>(met));
        abilities.back()->AddBag(AbilityBag::kKey, std::move(bag));
        // The blueprint is marked as complete after its bag is in and before the squad gets to see
        // it.
        abilities.back()->SetLoadComplete();
        dynamic_cast<SquadAbilityExt*>(squad->GetController()->QI(SEXTID_Ability))
            ->GrantAbility(abilities.back().get());
    }

    // Declared before the world, so it is built first and destroyed last. Its clearing therefore
    // also removes what the world hands over while it is torn down.
    RecordingAnimator animator;
    simtest::SimWorld sim;
    const PropertyBagGroup* squadBlueprint = nullptr;
    std::vector<std::unique_ptr<PropertyBagGroup>> abilities;
};

// Each row hits a new unit of 100 hit points and compares three results: the hit points left, the
// limit-break points of its squad, and the floor that scripts can read.
TEST_F(HealthTest, TheDamageChainProtectsLimitsAndRecords)
{
    struct Case
    {
        const char* name;
        void (*configure)(HealthExtInfo&);
        // The share of the maximum below which the hit points cannot fall; 0 protects nothing.
        float floor;
        std::vector<float> hits;
        float healthAfter;
        float limitBreak;
        // An invincible unit reports 1 here although its floor was set to 0, so this value
        // combines both protections.
        float minCap;
    };
    // In the floor row the 90 is cut to 75, the distance from 100 to 25, and adds 75 points. The
    // following 10 takes no hit points but adds its full 10, which makes 85. The lethal hit of 150
    // is not cut for the points: they rise by 150 although only 100 hit points were there.
    const Case cases[] = {
        {"plain hits add up", nullptr, 0.0f, {30.0f, 20.0f}, 50.0f, 50.0f, 0.0f},
        {"is_invincible turns everything into limit break",
         [](HealthExtInfo& i) { i.invincible = true; },
         0.0f,
         {30.0f, 500.0f},
         100.0f,
         530.0f,
         1.0f},
        {"a floor of 0.25 keeps 25, the next hit only adds limit break",
         nullptr,
         0.25f,
         {90.0f, 10.0f},
         25.0f,
         85.0f,
         0.25f},
        {"more than the hit points stops at 0", nullptr, 0.0f, {150.0f}, 0.0f, 150.0f, 0.0f},
        {"not a number changes nothing", nullptr, 0.0f, {std::nanf("")}, 100.0f, 0.0f, 0.0f},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The rows configure the bag differently, so each one needs a blueprint under a name of
        // its own.
        const PropertyBagGroup* unit = Unit("unit" + std::to_string(n++), 100.0f, c.configure);
        Squad* squad = SquadOf(unit, kEnemy, 1, 0.0f);
        // Points gather only if the squad has an ability that costs some. The 1000 lies far above
        // the largest sum of 530, so the cap plays no part in this test.
        GrantLimitBreakAbility(squad, 1000.0f);
        HealthExt& health = Health(*Member(squad, 0));
        health.SetInvulnerableBelow(c.floor, 100);
        // The floor the scripts read is the one the chain applies.
        EXPECT_FLOAT_EQ(health.GetInvulnerableMinCap(), c.minCap);
        for (float hit : c.hits)
        {
            // Neither an attacker nor a weapon is needed for the chain to work.
            health.ApplyDamage(hit, 0, nullptr, nullptr);
        }
        EXPECT_FLOAT_EQ(health.GetHealth(), c.healthAfter);
        EXPECT_FLOAT_EQ(LimitBreak(squad), c.limitBreak);
    }
}

TEST_F(HealthTest, LimitBreakPointsGatherForAnAbilityWithinReachUpToTheLargestCost)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<float, bool>> abilities;  // cost, requirement met
        float limitBreak;
    };
    // The two hits below come to 45. A largest cost of 40 cuts them to 40. In the last row the 45
    // stays whole, because the cap is the 50 of the ability out of reach and not the 10 of the one
    // that opened the gathering.
    const Case cases[] = {
        {"no ability costs points", {{0.0f, true}}, 0.0f},
        {"the largest cost caps the points", {{25.0f, true}, {40.0f, true}}, 40.0f},
        {"a costly ability out of reach", {{50.0f, false}}, 0.0f},
        {"one within reach is enough; the cap is the largest cost",
         {{50.0f, false}, {10.0f, true}},
         45.0f},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Squad* squad = SquadOf(Unit("unit" + std::to_string(n++), 100.0f), kEnemy, 1, 0.0f);
        for (const auto& [cost, met] : c.abilities)
        {
            // All abilities are granted before the first hit, since each hit looks at the list as
            // it then stands.
            GrantLimitBreakAbility(squad, cost, met);
        }
        HealthExt& health = Health(*Member(squad, 0));
        health.ApplyDamage(30.0f, 0, nullptr, nullptr);
        health.ApplyDamage(15.0f, 0, nullptr, nullptr);
        EXPECT_FLOAT_EQ(LimitBreak(squad), c.limitBreak);
        // The same in each row, 100 minus 45: gathering points does not soften the damage.
        EXPECT_FLOAT_EQ(health.GetHealth(), 55.0f);
    }

    // While an ability that spends the points runs, hits add none.
    Squad* squad = SquadOf(Unit("runner", 100.0f), kEnemy, 1, 0.0f);
    // The ability is within reach and costs points, so without a running one the hit below would
    // add 30.
    GrantLimitBreakAbility(squad, 50.0f);
    auto& container =
        dynamic_cast<SquadAbilityExt*>(squad->GetController()->QI(SEXTID_Ability))->GetAbilities();
    // The blueprint just granted is the last one in the list; the same ability is now both
    // available and running.
    container.AddAbility(std::make_unique<RunningAbility>(*abilities.back(), container));
    Health(*Member(squad, 0)).ApplyDamage(30.0f, 0, nullptr, nullptr);
    EXPECT_FLOAT_EQ(LimitBreak(squad), 0.0f);
}

TEST_F(HealthTest, ASyncKillHitNeverKills)
{
    // The share of a hit that still counts while the victim is in a sync kill.
    sim.blueprints.SetTuning("combat", "damage_taken_during_sync_kills", 0.5f);
    struct Case
    {
        // For the first row 40 becomes 20 and leaves 80. In the second, 500 becomes 250, more than
        // the 100 there are, and the hit points stop at 0.01.
        float health, hit, healthAfter;
    };
    // The hit is halved and leaves at least 0.01; below 0.01 already, nothing is taken.
    const Case cases[] = {{100.0f, 40.0f, 80.0f}, {100.0f, 500.0f, 0.01f}, {0.005f, 10.0f, 0.005f}};
    const PropertyBagGroup* unit = Unit("unit", 100.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hit);
        Entity* entity = sim.Spawn(unit, kEnemy, 0.0f, 0.0f);
        // The flag alone selects the protected path; the attacker and the kind of damage are not
        // involved.
        entity->SetEntityFlag(Entity::EF_InSyncKill);
        HealthExt& health = Health(*entity);
        health.SetHealth(c.health);
        health.ApplyDamage(c.hit, 0, nullptr, nullptr);
        // The tolerance is much smaller than 0.005, so the last row would be noticed if it were
        // lifted to the minimum of 0.01.
        EXPECT_NEAR(health.GetHealth(), c.healthAfter, 0.0001f);
        EXPECT_GT(health.GetHealth(), 0.0f);
        EXPECT_TRUE(entity->HasEntityFlag(Entity::EF_Alive));
    }
}

// The destruction state by the health ratio: light damage at 0.66 and below, heavy damage at
// 0.33 and below, the wreck at 0.
TEST_F(HealthTest, TheDestructionStateFollowsTheHealthRatioThresholds)
{
    struct Case
    {
        float health;
        int32_t state;
    };
    // With a maximum of 100 the hit points read as percent. The rows sit on both sides of each
    // threshold: 67 is still healthy and 66 is not, 34 is light and 33 is heavy, and 0.5 is still
    // no wreck because that needs exactly 0.
    const Case cases[] = {{100.0f, HealthExt::DS_Healthy},    {67.0f, HealthExt::DS_Healthy},
                          {66.0f, HealthExt::DS_LightDamage}, {34.0f, HealthExt::DS_LightDamage},
                          {33.0f, HealthExt::DS_HeavyDamage}, {0.5f, HealthExt::DS_HeavyDamage},
                          {0.0f, HealthExt::DS_Wreck}};
    const PropertyBagGroup* unit = Unit("unit", 100.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.health);
        // A new entity for each row, so the state cannot be carried over from the row before.
        HealthExt& health = Health(*sim.Spawn(unit, kEnemy, 0.0f, 0.0f));
        // Setting the hit points is enough to move the state; no hit is needed.
        health.SetHealth(c.health);
        EXPECT_EQ(health.GetDestructionState(), c.state);
    }
}

TEST_F(HealthTest, ASquadSittingInAHoldTakesTheHoldsShare)
{
    const PropertyBagGroup* bunkerBlueprint = sim.blueprints.Make("bunker", {"hold_ext"});
    auto hold = std::make_unique<HoldExtInfo>();
    // Belongs to the hold, not to the squad inside: a squad takes this share of each hit while it
    // is held.
    hold->squadDamageMultiplier = 0.5f;
    Mutable(bunkerBlueprint).AddBag(HoldExtInfo::kKey, std::move(hold));
    Entity* bunker = sim.Spawn(bunkerBlueprint, kEnemy, 0.0f, 0.0f);
    const PropertyBagGroup* unit = Unit("unit", 100.0f);
    // The fixture's common squad blueprint lacks the holdable bag, so this squad gets its own.
    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("garrison", {"squad_holdable_ext"}), unit,
                                  kEnemy, 1, 1.0f, 0.0f);
    SquadHoldableExt* holdable = GetSquadHoldableExtMutable(squad);
    ASSERT_NE(holdable, nullptr);
    HealthExt& health = Health(*Member(squad, 0));
    struct Case
    {
        int32_t state;
        float healthAfter;
    };
    // Loading and unloading squads are not in the hold yet, or any more.
    const Case cases[] = {{SquadHoldableExt::HS_Held, 80.0f},
                          {SquadHoldableExt::HS_Loading, 40.0f},
                          {SquadHoldableExt::HS_Unloading, 0.0f}};
    // One unit goes through all the rows, so their order matters: 40 halved leaves 80, and the two
    // full hits of 40 then leave 40 and 0.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        // The hold stays the same and only the state changes, so the difference in damage comes
        // from the state.
        holdable->SetHold(bunker->GetID(), c.state);
        health.ApplyDamage(40.0f, 0, nullptr, nullptr);
        EXPECT_FLOAT_EQ(health.GetHealth(), c.healthAfter);
    }
}

// The squad's energy buffer: modifier 13 switched on costs one energy per hit point, else the
// modifier's value does; none (0) means no shield.
class EnergyBuffer final : public BlueprintCostModifiers
{
public:
    EnergyBuffer(bool on, float perHitPoint) : m_on(on), m_perHitPoint(perHitPoint)
    {
        // Active from construction on; the shield asks for modifier 13 whenever a hit or a lethal
        // test is worked out.
        BlueprintCostModifiers::Install(this);
    }
    // Removes itself so that no pointer to a destroyed object stays installed.
    ~EnergyBuffer() override { BlueprintCostModifiers::Install(nullptr); }
    bool IsSquadModifierEnabled(const Squad* squad, uint32_t index, bool allowZero) const override
    {
        // Other modifiers keep the answer of the base class.
        return index == 13
                   ? m_on
                   : BlueprintCostModifiers::IsSquadModifierEnabled(squad, index, allowZero);
    }
    float ModifySquadValue(float value, const Squad*, uint32_t index) const override
    {
        // Added to the value passed in. The shield passes 0, so the sum is the price itself, and a
        // sum of 0 means that there is no shield.
        return index == 13 ? value + m_perHitPoint : value;
    }

private:
    // Takes precedence over the price: with it set, a hit point costs one energy even when the
    // other field says 0.5.
    bool m_on;
    float m_perHitPoint;
};

TEST_F(HealthTest, TheEnergyShieldSpendsTheSquadsEnergyBeforeTheHitPoints)
{
    const PropertyBagGroup* unit = Unit("unit", 100.0f);
    const PropertyBagGroup* shielded = sim.SquadBlueprint("shielded", {"squad_energy_ext"});
    struct Case
    {
        bool on;
        // The covered hit points are the 30 energy divided by the price: 30 at one, 60 at a half,
        // 15 at two.
        float perHitPoint, covered, healthAfter, energyAfter;
    };
    // 30 energy; each case takes a hit of 50 at full health. `covered`: the hit points the
    // energy takes over.
    const Case cases[] = {
        {true, 0.5f, 30.0f, 80.0f, 0.0f},    // switched on: one energy a hit point
        {false, 0.5f, 60.0f, 100.0f, 5.0f},  // half an energy a hit point: 25 cover the hit
        {false, 2.0f, 15.0f, 65.0f, 0.0f},   // two a hit point
        {false, 0.0f, 0.0f, 50.0f, 30.0f},   // no shield
    };
    // A hit of 50 costs 30 energy in the first row and lets 20 through, leaving 80. At half price
    // it costs 25 and 5 energy remain. At double price 15 are covered, so 35 get through and 65
    // are left. Without a shield the energy is untouched.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.on << " " << c.perHitPoint);
        // Lives for one pass: it is uninstalled at the end of the pass, before the next one
        // installs its own.
        EnergyBuffer buffer(c.on, c.perHitPoint);
        Squad* squad = sim.SpawnSquad(shielded, unit, kEnemy, 1, 0.0f, 0.0f);
        auto* energy = const_cast<SquadEnergyExt*>(GetSquadEnergyExt(squad));
        ASSERT_NE(energy, nullptr);
        energy->SetEnergy(30.0f);
        HealthExt& health = Health(*Member(squad, 0));
        // The lethal test counts the shield without spending it.
        EXPECT_FALSE(health.WouldBeLethal(99.0f + c.covered));
        // The limit is the hit points plus the covered part. In the first row 129 can be survived
        // and 130 cannot.
        EXPECT_TRUE(health.WouldBeLethal(100.0f + c.covered));
        // Still the 30 it was given: the two questions above must not use up energy.
        EXPECT_FLOAT_EQ(energy->GetEnergy(), 30.0f);
        health.ApplyDamage(50.0f, 0, nullptr, nullptr);
        EXPECT_FLOAT_EQ(health.GetHealth(), c.healthAfter);
        EXPECT_FLOAT_EQ(energy->GetEnergy(), c.energyAfter);
    }
}

TEST_F(HealthTest, AKillOfARetreatingSquadsMemberRunsTheAchievementCheck)
{
    const PropertyBagGroup* unit = Unit("unit", 100.0f);
    Entity* attacker = Member(SquadOf(unit, kPlayerA, 1, 5.0f), 0);
    for (const bool retreating : {false, true})
    {
        SCOPED_TRACE(retreating);
        // The record is emptied for each pass, so the second pass cannot pass on what the first
        // one left.
        sim.rules.retreatingKills.clear();
        Squad* squad = SquadOf(unit, kEnemy, 2, 0.0f);
        if (retreating)
        {
            auto* retreat = new simtest::RunningState(kSquadStateRetreat);
            // Adding the state is not enough on its own; the next line makes it the active one,
            // and by that the squad is retreating.
            squad->GetController()->AddState(retreat, true);
            squad->GetController()->SetActiveState(retreat);
        }
        Entity* victim = Member(squad, 0);
        // A hit that leaves hit points is no kill.
        Health(*victim).ApplyDamage(60.0f, 0, attacker, nullptr);
        EXPECT_TRUE(sim.rules.retreatingKills.empty());
        // There are 40 hit points left, so this second 60 kills. The check receives the killer's
        // player and the victim's ID, and it runs on the killing hit alone.
        Health(*victim).ApplyDamage(60.0f, 0, attacker, nullptr);
        ASSERT_FALSE(victim->HasEntityFlag(Entity::EF_Alive));
        const std::vector<std::pair<uint32_t, uint32_t>> expected =
            retreating ? std::vector<std::pair<uint32_t, uint32_t>>{{kPlayerA, victim->GetID()}}
                       : std::vector<std::pair<uint32_t, uint32_t>>{};
        EXPECT_EQ(sim.rules.retreatingKills, expected);
    }
}

TEST_F(HealthTest, TheHistoryMergesHitsOfOneTickAndKeepsTwelve)
{
    // Far more hit points than the 28 points of damage dealt here, so the victim lives through the
    // whole test.
    const PropertyBagGroup* unit = Unit("unit", 1000.0f);
    Entity* victim = Member(SquadOf(unit, kEnemy, 1, 0.0f), 0);
    std::vector<Entity*> attackers;
    attackers.reserve(13);
    for (int i = 0; i < 13; ++i)
    {
        // Each attacker comes from a squad of its own, so the list of records and the list of
        // squads can both be filled to their limits and beyond.
        attackers.push_back(Member(SquadOf(unit, kPlayerA, 1, 5.0f + static_cast<float>(i)), 0));
    }
    HealthExt& health = Health(*victim);
    // Two hits by one attacker in one tick make one record whose damage is the sum.
    health.ApplyDamage(10.0f, 0, attackers[0], nullptr);
    health.ApplyDamage(5.0f, 0, attackers[0], nullptr);
    ASSERT_EQ(health.GetDamageHistory().size(), 1u);
    EXPECT_FLOAT_EQ(health.GetDamageHistory()[0].damageDone, 15.0f);
    // The merged record also moves its remaining hit points on: 1000 minus 10 minus 5.
    EXPECT_FLOAT_EQ(health.GetDamageHistory()[0].healthAfter, 985.0f);

    // Twelve more attackers in later ticks: the thirteenth record pushes the oldest out.
    for (int i = 1; i < 13; ++i)
    {
        // A new tick for each hit, and a different attacker, so none of them merges with a record
        // already there.
        sim.world.SetTick(static_cast<uint32_t>(i));
        health.ApplyDamage(1.0f, 0, attackers[static_cast<size_t>(i)], nullptr);
    }
    // Thirteen attackers have hit by now, one more than fits; the record of the first is gone.
    ASSERT_EQ(health.GetDamageHistory().size(), HealthExt::kMaxDamageRecords);
    // The records run from the newest to the oldest. The list of squads below runs the other way
    // round, which is easy to mix up.
    EXPECT_EQ(health.GetDamageHistory().front().attackerEntityID, attackers[12]->GetID());
    EXPECT_EQ(health.GetDamageHistory().back().attackerEntityID, attackers[1]->GetID());

    // Only eight attacking squads are kept, the latest at the end.
    ASSERT_EQ(health.GetAttackerSquads().size(), HealthExt::kMaxAttackerSquads);
    EXPECT_EQ(health.GetAttackerSquads().back(), attackers[12]->GetSquadID());
    // Of the thirteen squads the last eight remain, those of attackers 5 to 12.
    EXPECT_EQ(health.GetAttackerSquads().front(), attackers[5]->GetSquadID());
    // A repeat attacker moves to the end instead of being listed twice.
    health.ApplyDamage(1.0f, 0, attackers[7], nullptr);
    // Attacker 7 was already in the list, so its squad moves from the middle to the end and the
    // size stays at eight.
    EXPECT_EQ(health.GetAttackerSquads().back(), attackers[7]->GetSquadID());
    EXPECT_EQ(health.GetAttackerSquads().size(), HealthExt::kMaxAttackerSquads);
    EXPECT_EQ(std::count(health.GetAttackerSquads().begin(), health.GetAttackerSquads().end(),
                         attackers[7]->GetSquadID()),
              1);
}

TEST_F(HealthTest, ALeaderPassesAHitOfItsHitPointsLessOneToAMate)
{
    const PropertyBagGroup* leader = Unit("leader", 100.0f);
    // The bag's mere presence makes the unit a leader; its contents stay at their defaults.
    Mutable(leader).AddBag(LeaderExtInfo::kKey, std::make_unique<LeaderExtInfo>());
    const PropertyBagGroup* rifle = Unit("rifle", 100.0f);
    Squad* squad = SquadOf(leader, kEnemy, 1, 0.0f);
    // The mate has a different blueprint from the one the squad was made with, so it is spawned
    // alone and then added.
    squad->AddEntity(*sim.Spawn(rifle, kEnemy, 1.0f, 0.0f));
    HealthExt& boss = Health(*Member(squad, 0));
    HealthExt& mate = Health(*Member(squad, 1));

    // The limit is 100 minus 1, which is 99, and 98 stays under it.
    boss.ApplyDamage(98.0f, 0, nullptr, nullptr);  // below hp - 1: the leader takes it
    EXPECT_FLOAT_EQ(boss.GetHealth(), 2.0f);
    // With 2 hit points left the limit is now 1. It follows the current hit points and not the
    // maximum.
    boss.ApplyDamage(1.0f, 0, nullptr, nullptr);  // exactly hp - 1: passed on
    EXPECT_FLOAT_EQ(boss.GetHealth(), 2.0f);
    EXPECT_FLOAT_EQ(mate.GetHealth(), 99.0f);
    // Even 500 does not count as lethal, because such a hit would go to the mate.
    EXPECT_FALSE(boss.WouldBeLethal(500.0f));
}

TEST_F(HealthTest, AMaximumThatGrowsScalesTheHitPointsOnTheNextTick)
{
    const PropertyBagGroup* unit = Unit("unit", 100.0f);
    Entity* entity = sim.Spawn(unit, kEnemy, 0.0f, 0.0f);
    HealthExt& health = Health(*entity);
    health.SetHealth(60.0f);
    // Changes the attribute under a living unit, as an upgrade during the game would.
    sim.blueprints.SetValue(unit, "health_ext", "hitpoints", 150.0f);
    EXPECT_FLOAT_EQ(health.GetMaxHealth(), 100.0f);  // cached until the tick
    // The tick event is what refreshes the cached maximum, so it is sent by hand here.
    health.OnEvent(SimEvent(SimEvent::SE_Execute));
    EXPECT_FLOAT_EQ(health.GetMaxHealth(), 150.0f);
    // The share is kept, not the missing amount: 60 of 100 becomes 90 of 150.
    EXPECT_FLOAT_EQ(health.GetHealth(), 90.0f);
    EXPECT_FLOAT_EQ(health.GetCurrentMaxHealth(), 150.0f);
}

TEST_F(HealthTest, ARebuildWaitsForTheEndOfTheStepAndANameWithoutBlueprintChangesNothing)
{
    const PropertyBagGroup* wreck =
        Unit("wreck", 100.0f, [](HealthExtInfo& i) { i.rebuiltEntity = "no\\such\\blueprint"; });
    Entity* entity = sim.Spawn(wreck, kEnemy, 0.0f, 0.0f);
    HealthExt& health = Health(*entity);
    // The unit is damaged first, because the rebuild belongs to a repair that reaches the maximum.
    health.SetHealth(10.0f);
    health.SetHealth(100.0f);
    EXPECT_EQ(GetPendingEntityRebuildCount(), 0u);  // no blueprint of that name
    // With nothing waiting this has no effect, and the same object is still found under the ID.
    RunPendingEntityRebuilds(sim.world);
    EXPECT_EQ(sim.world.GetEntityFromID(entity->GetID()), entity);
}

TEST_F(HealthTest, AWreckRepairedToFullIsReplacedOnlyWhenTheStepsWalkIsOver)
{
    // Writes a real blueprint file to a folder of its own, so that the rebuilt entity's name can
    // be resolved.
    testsupport::BlueprintFolder folder;
    folder.Write("EBPs/rebuilt.attr", "entity_blueprint_ext = { art_name = \"x\" }");
    ASSERT_TRUE(folder.Load());
    const PropertyBagGroup* wreck =
        Unit("wreck", 100.0f, [](HealthExtInfo& i) { i.rebuiltEntity = "ebps\\rebuilt"; });
    Entity* entity = sim.Spawn(wreck, kEnemy, 4.0f, 2.0f);
    // The ID is kept apart because the entity is gone after the rebuild; neither the pointer nor
    // the reference to its health may be used from then on.
    const uint32_t id = entity->GetID();
    HealthExt& health = Health(*entity);
    health.SetHealth(10.0f);
    EXPECT_EQ(GetPendingEntityRebuildCount(), 0u);  // not full
    health.SetHealth(100.0f);
    // Full health is set a second time; the request already recorded must not be doubled, or the
    // wreck would be replaced twice.
    health.SetHealth(100.0f);  // recorded once
    ASSERT_EQ(GetPendingEntityRebuildCount(), 1u);
    // Until the world carries it out the old entity is whole and in place.
    EXPECT_EQ(sim.world.GetEntityFromID(id), entity);
    EXPECT_FLOAT_EQ(health.GetHealth(), 100.0f);

    // Taken just before the rebuild: one entity leaves and one arrives, so the count has to be the
    // same afterwards.
    const size_t before = sim.world.GetEntityCount();
    // The replacement is put off to this call so that the entity list does not change while a step
    // is still walking over it.
    RunPendingEntityRebuilds(sim.world);
    EXPECT_EQ(GetPendingEntityRebuildCount(), 0u);
    EXPECT_EQ(sim.world.GetEntityFromID(id), nullptr);
    ASSERT_EQ(sim.world.GetEntityCount(), before);
    // The new entity has the highest ID, so it stands last in ID order.
    const Entity* rebuilt = sim.world.GetEntitiesInIdOrder().back();
    EXPECT_EQ(rebuilt->GetBlueprint()->GetFilename(), "ebps\\rebuilt");
    EXPECT_EQ(rebuilt->GetOwnerID(), Player::InvalidID);  // no keep_wreck_ownership
    // The new entity takes the place of the old one, which was spawned at 4 and 2.
    EXPECT_FLOAT_EQ(rebuilt->GetPosition().x, 4.0f);
    EXPECT_TRUE(rebuilt->IsAliveAndSpawned());
}

TEST_F(HealthTest, KillRewardsGoToTheOwnerAndTheAttackersPlayerByTheRules)
{
    struct Case
    {
        const char* name;
        uint32_t gameType;
        uint32_t receiver;
        bool noDeathReward;
        float requisition, grakka;
    };
    // The owner's share in a skirmish is half, so 40 becomes 20 and 8 becomes 4. In a campaign an
    // enemy loses the requisition but keeps the 8 grakka, so the two resources do not follow the
    // same rule.
    const Case cases[] = {
        {"the owner, outside skirmish", 0, kEnemy, false, 40.0f, 8.0f},
        {"the owner in a skirmish, by the owner fraction", 0x04, kEnemy, false, 20.0f, 4.0f},
        {"an enemy outside campaigns", 0, kPlayerA, false, 40.0f, 8.0f},
        {"an enemy in a campaign: no requisition or power", 0x02, kPlayerA, false, 0.0f, 8.0f},
        {"no death reward", 0, kPlayerA, true, 0.0f, 0.0f},
    };
    // Applies to the owner in a skirmish only; the first row pays the owner in full.
    sim.blueprints.SetTuning("combat", "grant_to_owner_fraction_on_kill", 0.5f);
    const PropertyBagGroup* unit = Unit("unit", 100.0f,
                                        [](HealthExtInfo& i)
                                        {
                                            i.resourcesGrantedOnDeath.requisition = 40.0f;
                                            i.resourcesGrantedOnDeath.grakka = 8.0f;
                                        });
    Entity* entity = sim.Spawn(unit, kEnemy, 0.0f, 0.0f);
    HealthExt& health = Health(*entity);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sim.rules.gameType = c.gameType;
        // Set in each pass, also back to false, because the same entity serves all the rows.
        health.SetNoDeathReward(c.noDeathReward);
        // Only works out the amount: the entity stays alive and nobody is paid, so the question
        // can be repeated.
        const ResourceAmount reward = health.KillResourceReward(c.receiver);
        EXPECT_FLOAT_EQ(reward.requisition, c.requisition);
        EXPECT_FLOAT_EQ(reward.grakka, c.grakka);
    }
    // An ally of the owner other than the owner gets nothing.
    Entity* mine = sim.Spawn(unit, kPlayerA, 3.0f, 0.0f);
    // The receiver here is on the owner's side without being the owner, so even the rules for an
    // enemy do not apply.
    EXPECT_EQ(Health(*mine).KillResourceReward(simtest::kAllyOfA), ResourceAmount{});
}

TEST_F(HealthTest, OnlyTheHitThatBringsTheHitPointsToZeroKills)
{
    // Allows ragdoll deaths for this blueprint; the second unit below dies that way.
    const PropertyBagGroup* unit =
        Unit("unit", 100.0f, [](HealthExtInfo& i) { i.deathRagdoll = true; });
    Entity* entity = sim.Spawn(unit, kEnemy, 0.0f, 0.0f);
    HealthExt& health = Health(*entity);
    // Reaching 0 this way is not a kill: the entity keeps its alive flag, which is where the next
    // hit starts from.
    health.SetHealth(0.0f);
    // A point that holds squads sets its alive flag again; hits at 0 do not kill it again.
    health.ApplyDamage(10.0f, 0, nullptr, nullptr);
    EXPECT_TRUE(entity->HasEntityFlag(Entity::EF_Alive));
    EXPECT_TRUE(health.GetDeathKinds().empty());

    Entity* other = sim.Spawn(unit, kEnemy, 2.0f, 0.0f);
    // The kind given with the hit is what ends up in the list of death kinds.
    Health(*other).ApplyDamage(100.0f, HealthExt::DK_Ragdoll, nullptr, nullptr);
    EXPECT_FALSE(other->HasEntityFlag(Entity::EF_Alive));
    EXPECT_EQ(DeathKinds(Health(*other)), std::vector<int32_t>{HealthExt::DK_Ragdoll});
    // The messages begin with the entity's ID, so those of the two units cannot be confused.
    EXPECT_TRUE(animator.Heard(std::to_string(other->GetID()) + " event Death"));
    // A ragdoll death hands the orphan event over, and no "fatal" death type.
    EXPECT_TRUE(animator.Heard(std::to_string(other->GetID()) +
                               " event System\\sync_kill\\ragdoll_orphan"));
    EXPECT_FALSE(animator.Heard(std::to_string(other->GetID()) + " text death_type=fatal"));
}

TEST_F(HealthTest, DeathActionsRunOnceForTheDyingEntityAndTheCreditGoesToTheAttributedPlayer)
{
    // Static because the blueprint's bag keeps a bare pointer to the action. The lists are emptied
    // below, since they would otherwise survive a repeated run of the test.
    static CountingAction death;
    static CountingAction extra;
    death.targets.clear();
    extra.targets.clear();
    const PropertyBagGroup* unit =
        Unit("unit", 100.0f, [](HealthExtInfo& i) { i.deathActions = {&death}; });
    // The combat bag is what gives the rifle its attribution extension, which is needed to pass
    // the credit on.
    const PropertyBagGroup* rifle = Unit("rifle", 100.0f, nullptr, {"combat_ext"});
    Entity* victim = sim.Spawn(unit, kEnemy, 0.0f, 0.0f);
    Entity* attacker = sim.Spawn(rifle, kPlayerA, 2.0f, 0.0f);
    Entity* credited = sim.Spawn(rifle, simtest::kAllyOfA, 3.0f, 0.0f);
    ASSERT_NE(attacker->GetController()->QI(EXTID_Attribution), nullptr);
    // From here on the credit for this attacker's hits belongs to the player of another entity.
    dynamic_cast<AttributionExt*>(attacker->GetController()->QI(EXTID_Attribution))
        ->SetAttributee(credited);
    const ActionList extraList = {&extra};
    HealthExt& health = Health(*victim);
    // The list is kept by its address, and adding the same one again has no effect.
    health.AddExtraDeathActions(&extraList);
    health.AddExtraDeathActions(&extraList);  // once

    health.ApplyDamage(60.0f, 0, attacker, nullptr);
    // The attacker itself stays on record; only the player is replaced by the credited one.
    EXPECT_EQ(health.GetLastAttackerID(), attacker->GetID());
    EXPECT_EQ(health.GetLastAttackerPlayerID(), simtest::kAllyOfA);
    // The clock has not moved, so the tick of the hit is 0 on both sides: the victim's for being
    // attacked, the attacker's for attacking.
    EXPECT_EQ(health.GetBeAttackedTick(), 0);
    EXPECT_EQ(Health(*attacker).GetDoAttackTick(), 0);
    // 40 hit points are left after the first hit, so this one kills.
    health.ApplyDamage(60.0f, 0, attacker, nullptr);
    health.Kill(0, attacker, nullptr, true, false);  // dead already: nothing more
    // One run each, in spite of the doubled list and the second kill, and the target is the dying
    // entity and not its killer.
    EXPECT_EQ(death.targets, std::vector<uint32_t>{victim->GetID()});
    EXPECT_EQ(extra.targets, std::vector<uint32_t>{victim->GetID()});
}

TEST_F(HealthTest, AnUnconsciousEntityIgnoresFurtherKillsAndDiesAtItsDeadline)
{
    const PropertyBagGroup* hero = Unit("hero", 100.0f,
                                        [](HealthExtInfo& i)
                                        {
                                            // Turns a deadly hit into unconsciousness: the entity
                                            // keeps its alive flag and gets a deadline.
                                            i.unconsciousEnabled = true;
                                            i.timeUntilDeath = 30;
                                        });
    Entity* entity = sim.Spawn(hero, kEnemy, 0.0f, 0.0f);
    HealthExt& health = Health(*entity);
    health.ApplyDamage(200.0f, 0, nullptr, nullptr);
    EXPECT_TRUE(health.IsUnconscious());
    EXPECT_TRUE(entity->HasEntityFlag(Entity::EF_Alive));
    // The current tick, 0, plus the 30 ticks of the blueprint.
    EXPECT_EQ(health.GetDeathDeadline(), 30);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_EntityUnconscious), 1u);
    EXPECT_TRUE(animator.Heard(std::to_string(entity->GetID()) + " text death_type=knocked_out"));

    // An unconscious entity cannot be sent down again. A second event would show up in the count
    // below, and a real death would clear the alive flag.
    health.Kill(0, nullptr, nullptr, true, false);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_EntityUnconscious), 1u);
    EXPECT_TRUE(entity->HasEntityFlag(Entity::EF_Alive));

    // The clock is set and the tick event sent by hand, because the deadline is compared with the
    // world's tick while the time spent unconscious is counted by events. After ticks 1 to 29 that
    // count is 29.
    for (uint32_t tick = 1; tick < 30; ++tick)
    {
        sim.world.SetTick(tick);
        health.OnEvent(SimEvent(SimEvent::SE_Execute));
    }
    EXPECT_TRUE(entity->HasEntityFlag(Entity::EF_Alive));
    EXPECT_EQ(health.GetTicksUnconscious(), 29);
    // The deadline belongs to the dying: at tick 30 itself the entity is dead, not one tick later.
    sim.world.SetTick(30);
    health.OnEvent(SimEvent(SimEvent::SE_Execute));
    EXPECT_FALSE(entity->HasEntityFlag(Entity::EF_Alive));
}

TEST_F(HealthTest, TheDeathHoldTimeOnlyGrows)
{
    // The blueprint's value is the starting point, and extending can only raise it.
    const PropertyBagGroup* unit = Unit("unit", 100.0f, [](HealthExtInfo& i) { i.deathTime = 10; });
    HealthExt& health = Health(*sim.Spawn(unit, kEnemy, 0.0f, 0.0f));
    EXPECT_EQ(health.GetDeathSeconds(), 10);
    // A value below the current 10 is ignored, so callers need not compare first.
    health.ExtendDeathSeconds(5);
    EXPECT_EQ(health.GetDeathSeconds(), 10);
    health.ExtendDeathSeconds(25);
    EXPECT_EQ(health.GetDeathSeconds(), 25);
}

TEST_F(HealthTest, TheReviveCostDepreciatesWhileUnconscious)
{
    const PropertyBagGroup* hero = Unit("hero", 100.0f,
                                        [](HealthExtInfo& i)
                                        {
                                            i.unconsciousEnabled = true;
                                            i.timeUntilDeath = 1000;
                                            // The number of ticks over which the cost loses its
                                            // value; the progress is the share of them that has
                                            // passed.
                                            i.minDepreciationTime = 5;
                                            i.maxResurrectCost.requisition = 500.0f;
                                            i.minResurrectCost.requisition = 100.0f;
                                        });
    HealthExt& health = Health(*sim.Spawn(hero, kEnemy, 0.0f, 0.0f));
    // Killed directly and without a hit; with unconsciousness enabled this leads to the same
    // state.
    health.Kill(0, nullptr, nullptr, true, false);
    ASSERT_TRUE(health.IsUnconscious());
    struct Case
    {
        int ticks;
        float progress, cost;
    };
    // Without a levelling squad the cost falls to the minimum at once.
    const Case cases[] = {{0, 0.0f, 500.0f}, {3, 0.6f, 100.0f}, {3, 1.0f, 100.0f}};
    // The ticks add up over the rows: after 3 of 5 the progress is 0.6, and after 6 it is held at
    // 1. The cost has fallen from 500 to 100 as soon as any progress is made.
    for (const Case& c : cases)
    {
        for (int i = 0; i < c.ticks; ++i)
        {
            health.OnEvent(SimEvent(SimEvent::SE_Execute));
        }
        EXPECT_FLOAT_EQ(health.GetDepreciationProgress(), c.progress);
        EXPECT_FLOAT_EQ(health.GetResurrectCost().requisition, c.cost);
    }
    // A downed hero has no hit points, so it starts below the ratio; the 20 points healed next
    // take it over.
    EXPECT_FALSE(health.IsAboveReviveRatio());
    health.Heal(20.0f);
    EXPECT_TRUE(health.IsAboveReviveRatio());
}

TEST_F(HealthTest, ReviveInvincibilityAndDamageHistoryQueries)
{
    // The position in this list is the number of the unit class, so "hero" is 1. The list is
    // replaced for the length of the test only.
    const simtest::ScopedFamilies families("ReviveTest",
                                           "attrib 1\ntype_unit_class = { \"line\", \"hero\" }\n");
    ASSERT_TRUE(families.IsLoaded());
    // A hero that goes down with a revive cost of 500, struck by a rifle squad of player A.
    const PropertyBagGroup* hero = Unit("hero", 100.0f,
                                        [](HealthExtInfo& i)
                                        {
                                            i.unconsciousEnabled = true;
                                            i.timeUntilDeath = 1000;
                                            // Both limits are 500, so the cost does not fall while
                                            // the hero lies there and the sums below do not depend
                                            // on the time.
                                            i.maxResurrectCost.requisition = 500.0f;
                                            i.minResurrectCost.requisition = 500.0f;
                                        });
    sim.blueprints.SetValue(hero, "health_ext", "unconscious_on_death", 1.0f);
    auto type = std::make_unique<TypeExtInfo>();
    // Reviving is reserved for this class; the trooper further down has the same health settings
    // but no type.
    type->unitTypes.push_back(1);  // "hero"
    Mutable(hero).AddBag(TypeExtInfo::kKey, std::move(type));
    const PropertyBagGroup* rifle = Unit("rifle", 100.0f, nullptr, {"combat_ext"});
    Squad* rifles = SquadOf(rifle, kPlayerA, 1, 5.0f);
    Squad* heroes = SquadOf(hero, kEnemy, 1, 0.0f);
    Entity* attacker = Member(rifles, 0);
    Entity* entity = Member(heroes, 0);
    EXPECT_FALSE(CanReviveEntity(entity, false)) << "conscious";
    EXPECT_EQ(GetEntityReviveCost(entity), ResourceAmount{});
    EXPECT_FALSE(IsEntityInvincible(entity));
    EXPECT_FALSE(WasEntityDamagedBySquadRecently(entity, rifles));

    // Exactly the hit points: the hero goes down at the current tick, from which the two time
    // windows below are counted.
    Health(*entity).ApplyDamage(100.0f, 0, attacker, nullptr);
    ASSERT_TRUE(Health(*entity).IsUnconscious());
    // Unconscious already but still falling. In this phase it can be neither hurt nor revived, and
    // both change once it lies down.
    EXPECT_TRUE(IsEntityInvincible(entity)) << "going down";
    EXPECT_FALSE(CanReviveEntity(entity, false)) << "going down";
    // The rifleman's hit is recent for 10 ticks; the player's for the window asked.
    const Player* playerA = sim.world.GetPlayerFromID(kPlayerA);
    const Player* enemy = sim.world.GetPlayerFromID(kEnemy);
    EXPECT_TRUE(WasEntityDamagedBySquadRecently(entity, rifles));
    EXPECT_FALSE(WasEntityDamagedBySquadRecently(entity, heroes));
    EXPECT_TRUE(WasEntityDamagedByPlayerWithin(entity, playerA, 0));
    EXPECT_FALSE(WasEntityDamagedByPlayerWithin(entity, enemy, 100));
    // After ten steps the hit is ten ticks old. The squad's window still includes it, while the
    // player's window of 9 does not.
    for (int i = 0; i < 10; ++i)
    {
        sim.world.Simulate();
    }
    EXPECT_TRUE(WasEntityDamagedBySquadRecently(entity, rifles));
    EXPECT_FALSE(WasEntityDamagedByPlayerWithin(entity, playerA, 9));
    // One more step and the squad's window is over. A window of 11 still reaches back to the hit,
    // so both windows include their last tick.
    sim.world.Simulate();
    EXPECT_FALSE(WasEntityDamagedBySquadRecently(entity, rifles));
    EXPECT_TRUE(WasEntityDamagedByPlayerWithin(entity, playerA, 11));

    // Laid down: revivable, at its cost, when the owner can pay.
    ASSERT_TRUE(Health(*entity).IsUnconscious());
    EXPECT_FALSE(IsEntityInvincible(entity));
    EXPECT_TRUE(CanReviveEntity(entity, false));
    EXPECT_TRUE(CanReviveAnySquadMember(heroes, true));
    EXPECT_FLOAT_EQ(GetEntityReviveCost(entity).requisition, 500.0f);
    EXPECT_FLOAT_EQ(GetSquadReviveCost(heroes).requisition, 500.0f);
    // One short of the 500. The second argument decides whether the owner's means are looked at,
    // so the same hero can be revived without that check.
    sim.rules.requisition = 499.0f;
    EXPECT_FALSE(CanReviveEntity(entity, true)) << "the owner cannot pay";
    EXPECT_TRUE(CanReviveEntity(entity, false));

    // Without the hero type nothing is revived and nothing costs.
    const PropertyBagGroup* trooper = Unit("trooper", 100.0f,
                                           [](HealthExtInfo& i)
                                           {
                                               i.unconsciousEnabled = true;
                                               i.timeUntilDeath = 1000;
                                               i.maxResurrectCost.requisition = 500.0f;
                                           });
    Squad* troopers = SquadOf(trooper, kEnemy, 1, 9.0f);
    Health(*Member(troopers, 0)).ApplyDamage(100.0f, 0, attacker, nullptr);
    ASSERT_TRUE(Health(*Member(troopers, 0)).IsUnconscious());
    EXPECT_FALSE(CanReviveAnySquadMember(troopers, false));
    EXPECT_EQ(GetSquadReviveCost(troopers), ResourceAmount{});
}

TEST_F(HealthTest, GoingDownWithoutTimeUntilDeathGrantsTheRewardsAtOnce)
{
    // With no time until death there is no deadline to wait for, so the rewards are paid on going
    // down.
    Entity* entity = DownedHero(0).first;
    EXPECT_TRUE(Health(*entity).IsUnconscious());
    EXPECT_TRUE(Health(*entity).WereDeathRewardsGranted());
    EXPECT_EQ(Health(*entity).GetDeathDeadline(), 0);
    // The owner gets its share, the attacker's player its own.
    ASSERT_EQ(sim.rules.paid.size(), 2u);
    // The payments come in a fixed order, the owner first and then the player of the attacker.
    EXPECT_EQ(sim.rules.paid[0].first, kEnemy);
    EXPECT_EQ(sim.rules.paid[1].first, kPlayerA);
    // Outside a campaign the attacker's player gets the whole 40.
    EXPECT_FLOAT_EQ(sim.rules.paid[1].second.requisition, 40.0f);
}

TEST_F(HealthTest, ATimedUnconsciousDeathIsPaidWhenTheEntityDiesForGood)
{
    // Three ticks until death, so the entity could still be revived and the payment has to wait.
    Entity* entity = DownedHero(3).first;
    HealthExt& health = Health(*entity);
    ASSERT_TRUE(health.IsUnconscious());
    EXPECT_FALSE(health.WereDeathRewardsGranted());
    EXPECT_TRUE(sim.rules.paid.empty()) << "nothing is paid while it may still get up";
    // The entity may be removed while the steps run, so it is looked up again by ID instead of
    // through the old pointer.
    const uint32_t id = entity->GetID();
    // Stops at the first payment; the limit of ten steps keeps a missing payment from looping
    // forever.
    for (int tick = 0; tick < 10 && sim.rules.paid.empty(); ++tick)
    {
        sim.world.Simulate();
    }
    // Either the entity is already out of the world or it is still there without its alive flag;
    // both mean that it has died for good.
    const Entity* left = sim.world.GetEntityFromID(id);
    EXPECT_TRUE(left == nullptr || !left->HasEntityFlag(Entity::EF_Alive));
    ASSERT_EQ(sim.rules.paid.size(), 2u) << "the dead state pays once it dies";
    EXPECT_EQ(sim.rules.paid[1].first, kPlayerA);
}

namespace
{
struct DropRequest
{
    uint32_t playerID;
    int32_t dropType;
    int32_t level;
};
// Global because the selector is a plain function pointer and cannot carry any state.
std::vector<DropRequest> g_dropRequests;
const PropertyBagGroup* RecordDropRequest(const Player& player, int32_t dropType, int32_t level)
{
    g_dropRequests.push_back({player.GetID(), dropType, level});
    // No wargear is returned, so the test sees the request alone and nothing is dropped.
    return nullptr;
}
}  // namespace

TEST_F(HealthTest, ADeathAsksForTheWargearOfItsDropTypeForTheFirstPlayerInCampaignsOnly)
{
    SetDeathWargearSelector(&RecordDropRequest);
    // The list outlives a test, so it starts empty here.
    g_dropRequests.clear();
    const PropertyBagGroup* raider = Unit("raider", 100.0f,
                                          [](HealthExtInfo& i)
                                          {
                                              i.unconsciousEnabled = true;
                                              i.wargearDropType = 1;
                                          });
    // Spawns a new raider for the given owner and brings it down at once, without an attacker. The
    // raiders only fall unconscious, so the request is made at that point and does not wait for
    // the final death.
    auto down = [&](uint32_t owner)
    { Health(*sim.Spawn(raider, owner, 0.0f, 0.0f)).ApplyDamage(100.0f, 0, nullptr, nullptr); };
    down(kEnemy);
    EXPECT_TRUE(g_dropRequests.empty()) << "a skirmish never drops";
    // From here on the game counts as a campaign; the same enemy that gave nothing above now leads
    // to a request.
    sim.rules.gameType = 0x2;
    down(kPlayerA);
    down(simtest::kAllyOfA);
    EXPECT_TRUE(g_dropRequests.empty()) << "nothing for the first player's own or allied units";
    down(kEnemy);
    ASSERT_EQ(g_dropRequests.size(), 1u);
    // The request names the first player in the world's list. No attacker was given, so the player
    // cannot come from the kill.
    EXPECT_EQ(g_dropRequests[0].playerID, sim.world.GetPlayerAt(0)->GetID());
    EXPECT_EQ(g_dropRequests[0].dropType, 1);
    EXPECT_EQ(g_dropRequests[0].level, 0);
    // The selector is global as well and is taken out again for the tests that follow.
    SetDeathWargearSelector(nullptr);
}

TEST_F(HealthTest, DeathTakesTheEntityOutOfPathfindingOnlyWhenItsBlueprintSaysSo)
{
    // Leaves the setting at its default, which is to remove the entity on death.
    const PropertyBagGroup* bunker = Unit("bunker", 100.0f);
    const PropertyBagGroup* hut =
        Unit("hut", 100.0f, [](HealthExtInfo& i) { i.removeFromPathfindingOnDeath = false; });
    Entity* removed = sim.Spawn(bunker, kEnemy, 0.0f, 0.0f);
    Entity* kept = sim.Spawn(hut, kEnemy, 5.0f, 0.0f);
    for (Entity* entity : {removed, kept})
    {
        // Set by hand, since only an entity marked as an obstacle can show whether the mark is
        // taken away.
        entity->SetEntityFlag(Entity::EF_PathfindingObstacle);
        Health(*entity).ApplyDamage(100.0f, 0, nullptr, nullptr);
    }
    // The world lists what it took out of pathfinding; the second unit died the same death and
    // must not appear.
    EXPECT_EQ(sim.world.unpathed, std::vector<uint32_t>{removed->GetID()});
    EXPECT_FALSE(removed->HasEntityFlag(Entity::EF_PathfindingObstacle));
    EXPECT_TRUE(kept->HasEntityFlag(Entity::EF_PathfindingObstacle));
}

TEST_F(HealthTest, AnExplodingDeathRunsTheExtremeDeathItsTableEnables)
{
    // The position in this list is the row in the table of death, so exploding into pieces is row
    // 1.
    const simtest::ScopedFamilies families(
        "ExplodeTest", "attrib 1\nextremekill_ids = { \"ek_fall\", \"explode_into_pieces\" }\n");
    ASSERT_TRUE(families.IsLoaded());
    CountingAction pieces;
    // Makes a unit whose row 1 carries the counting action, switched on or off; row 0 stays at its
    // defaults.
    auto withTable = [&](const std::string& name, bool enabled)
    {
        const PropertyBagGroup* unit = Unit(name, 100.0f);
        auto extreme = std::make_unique<ExtremeDeathExtInfo>();
        extreme->tableOfDeath.resize(2);
        extreme->tableOfDeath[1].enabled = enabled;
        extreme->tableOfDeath[1].actionsToRun = {&pieces};
        Mutable(unit).AddBag(ExtremeDeathExtInfo::kKey, std::move(extreme));
        return sim.Spawn(unit, kEnemy, 0.0f, 0.0f);
    };
    Entity* shattered = withTable("shattered", true);
    Entity* plain = withTable("plain", true);
    Entity* whole = withTable("whole", false);
    // The three units separate the two conditions: the first explodes with the row enabled, the
    // second dies an ordinary death, the third explodes with the row disabled. Only the first may
    // run the action.
    Health(*shattered).Kill(HealthExt::DK_Explode, nullptr, nullptr, true, false);
    Health(*plain).Kill(0, nullptr, nullptr, true, false);
    Health(*whole).Kill(HealthExt::DK_Explode, nullptr, nullptr, true, false);
    EXPECT_EQ(pieces.targets, std::vector<uint32_t>{shattered->GetID()});
    // The extreme death replaces the ordinary one, so its message is missing here while the plain
    // unit below still sends it.
    EXPECT_FALSE(animator.Heard(std::to_string(shattered->GetID()) + " text death_type=fatal"));
    EXPECT_TRUE(animator.Heard(std::to_string(plain->GetID()) + " text death_type=fatal"));
}

TEST_F(HealthTest, TheLastCrewMemberTakesTheTeamWeaponWithIt)
{
    const PropertyBagGroup* crew = Unit("crew", 50.0f);
    // Marks the gun as a team weapon that depends on its crew.
    const PropertyBagGroup* gun =
        Unit("gun", 300.0f, [](HealthExtInfo& i) { i.invincibleTeamWeapon = true; });
    Squad* team = SquadOf(crew, kEnemy, 2, 0.0f);
    Entity* weapon = sim.Spawn(gun, kEnemy, 3.0f, 0.0f);
    // The gun becomes a member of the squad like the crew, so it must not be counted as crew when
    // the last of them is looked for.
    team->AddEntity(*weapon);

    Health(*Member(team, 0)).ApplyDamage(50.0f, 0, nullptr, nullptr);
    EXPECT_TRUE(weapon->HasEntityFlag(Entity::EF_Alive));  // a crew member is left
    Health(*Member(team, 1)).ApplyDamage(50.0f, 0, nullptr, nullptr);
    // The gun has taken no hit and still has its 300 hit points; it dies because nobody is left to
    // serve it.
    EXPECT_FALSE(weapon->HasEntityFlag(Entity::EF_Alive));
}

TEST_F(HealthTest, ExperienceFollowsTheGrantingMethodAndReachesTheHeroesOfTheKiller)
{
    // The class list again makes "hero" number 1, the value given to the hero blueprints below.
    const simtest::ScopedFamilies families("HeroesTest",
                                           "attrib 1\ntype_unit_class = { \"line\", \"hero\" }\n");
    ASSERT_TRUE(families.IsLoaded());
    const PropertyBagGroup* unit = Unit("unit", 100.0f);
    // The whole experience that is shared out in each row below.
    WorthXP(unit, 200.0f);
    const auto heroOf = [&](const std::string& name, bool unconscious)
    {
        // Stays null for a hero that dies normally; the lambda fits the plain function pointer
        // because it captures nothing.
        void (*configure)(HealthExtInfo&) = nullptr;
        if (unconscious)
        {
            configure = [](HealthExtInfo& i)
            {
                i.unconsciousEnabled = true;
                i.timeUntilDeath = 1000;
            };
        }
        const PropertyBagGroup* hero = Unit(name, 100.0f, configure);
        auto type = std::make_unique<TypeExtInfo>();
        type->unitTypes.push_back(1);  // "hero"
        Mutable(hero).AddBag(TypeExtInfo::kKey, std::move(type));
        return hero;
    };
    const PropertyBagGroup* hero = heroOf("hero", false);
    const PropertyBagGroup* downed = heroOf("downed hero", true);
    // A levelling squad of one at x.
    const auto levelling = [&](const PropertyBagGroup* blueprint, uint32_t owner, float x)
    {
        Squad* squad = SquadOf(blueprint, owner, 1, x);
        // A squad takes part in the sharing only if it has a levelling extension, so it is
        // installed by hand. Squads made without this step are the counterexamples.
        simtest::Install<FakeSquadLeveling>(*squad->GetController());
        return squad;
    };
    Entity* a = Member(levelling(unit, kPlayerA, 5.0f), 0);
    Entity* b = Member(levelling(unit, kPlayerA, 6.0f), 0);
    Entity* friendly = Member(levelling(unit, kEnemy, 7.0f), 0);
    // Within the skirmish radius, but its squad does not level: it takes no share anywhere.
    Entity* plain = Member(SquadOf(unit, kPlayerA, 1, 4.0f), 0);
    const uint32_t squadA = a->GetSquadID();
    const uint32_t squadB = b->GetSquadID();
    const uint32_t ownHero = levelling(hero, kPlayerA, 20.0f)->GetID();
    const uint32_t allyHero = levelling(hero, kAllyOfA, 21.0f)->GetID();
    levelling(hero, kEnemy, 22.0f);     // the victim's side
    // Of the right player and class, but without levelling: it must stay out of each result.
    SquadOf(hero, kPlayerA, 1, 23.0f);  // does not level
    Entity* down = Member(levelling(downed, kPlayerA, 24.0f), 0);
    // Brought down before the sharing starts, so that the rule for conscious squads has one to
    // leave out.
    Health(*down).ApplyDamage(100.0f, 0, nullptr, nullptr);
    ASSERT_TRUE(Health(*down).IsUnconscious());

    LevelXPTableSet tables;
    // Measured from the victim, which stands at 0, so the x of a unit is its distance.
    tables.grantRadius = 5.25f;  // a's unit at 5 and the plain one at 4, not b's at 6
    // Used by the skirmish rule: half of the 200 goes to the attackers, 50 for each of the two
    // squads. The other half goes to the area, where squad A is the only levelling one and takes
    // all 100.
    tables.areaFraction = 0.5f;
    // Added on top of the shares by damage and not taken from them: 25 percent of 200 gives the
    // own hero 50, and 10 percent gives the ally's hero 20.
    tables.killingPlayerHeroFraction = 0.25f;
    tables.alliedPlayersHeroFraction = 0.1f;
    struct Case
    {
        const char* name;
        int32_t method;
        const LevelXPTableSet* tables;
        // Squad and experience in the order in which they are granted. A squad may appear twice,
        // as squad A does in the skirmish row.
        std::vector<std::pair<uint32_t, float>> expected;
    };
    // Three squads share under the last rule: A, B and the own hero. The downed hero, the ally's
    // hero and the squads without levelling are left out.
    const float third = 200.0f / 3.0f;
    // Of the 100 damage a did 30, the plain squad 15, the victim's ally 5 and b, the killer,
    // 50; the shares of the ally and of the plain squad are not handed on.
    const Case cases[] = {
        {"by damage inflicted: 30 of 100 gets 30 %",
         LevelXPTableSet::GM_AttackersByDamageInflicted,
         &tables,
         {{squadA, 60.0f}, {squadB, 100.0f}}},
        {"by damage plus the killer's own hero at 25 % and its ally's at 10 %",
         LevelXPTableSet::GM_AttackersByDamagePlusHeroes,
         &tables,
         {{squadA, 60.0f}, {squadB, 100.0f}, {ownHero, 50.0f}, {allyHero, 20.0f}}},
        {"by damage plus heroes without the tables' fractions",
         LevelXPTableSet::GM_AttackersByDamagePlusHeroes,
         nullptr,
         {{squadA, 60.0f}, {squadB, 100.0f}}},
        {"all attackers equally",
         LevelXPTableSet::GM_AllAttackersEqually,
         &tables,
         {{squadA, 100.0f}, {squadB, 100.0f}}},
        {"skirmish: the attackers half, the levelling squads in the radius the other",
         LevelXPTableSet::GM_SkirmishSpecific,
         &tables,
         {{squadA, 50.0f}, {squadB, 50.0f}, {squadA, 100.0f}}},
        {"skirmish without the tables has no area group",
         LevelXPTableSet::GM_SkirmishSpecific,
         nullptr,
         {{squadA, 100.0f}, {squadB, 100.0f}}},
        {"all conscious levelling squads of the killer's team",
         LevelXPTableSet::GM_AllConsciousSquads,
         nullptr,
         {{squadA, third}, {squadB, third}, {ownHero, third}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new victim for each row, because the shares come from its own history of hits.
        Entity* victim = Member(SquadOf(unit, kEnemy, 1, 0.0f), 0);
        HealthExt& health = Health(*victim);
        health.ApplyDamage(30.0f, 0, a, nullptr);
        health.ApplyDamage(15.0f, 0, plain, nullptr);
        health.ApplyDamage(5.0f, 0, friendly, nullptr);
        // The last hit brings the total to exactly 100 and so makes b the killer. By damage b gets
        // half of the 200, and a with its 30 gets 60.
        health.ApplyDamage(50.0f, 0, b, nullptr);
        // Called directly with the method and tables of the row, so the result does not depend on
        // which rule the running game would pick.
        const std::vector<ExperienceGrant> grants = health.AwardKillExperience(c.method, c.tables);
        ASSERT_EQ(grants.size(), c.expected.size());
        for (size_t i = 0; i < grants.size(); ++i)
        {
            // The position counts as well as the amount, since the grants have to come in the same
            // order on each machine.
            EXPECT_EQ(grants[i].squadID, c.expected[i].first) << i;
            EXPECT_NEAR(grants[i].experience, c.expected[i].second, 0.01f) << i;
        }
    }
    // The grants reach the squads' levelling: the own hero's squad has its three.
    const auto* heroLevel = dynamic_cast<const FakeSquadLeveling*>(
        GetSquadLevelingExt(sim.world.GetSquadFromID(ownHero)));
    ASSERT_NE(heroLevel, nullptr);
    // The hero's squad is the same in all rows, so its experience adds up: 50 from the row with
    // the heroes and a third of 200 from the last one, about 116.67.
    EXPECT_NEAR(heroLevel->GetExperience(), 50.0f + third, 0.01f);
    // Without cost bag nothing is worth experience.
    Entity* worthless = Member(SquadOf(Unit("plain", 10.0f), kEnemy, 1, 9.0f), 0);
    Health(*worthless).ApplyDamage(10.0f, 0, a, nullptr);
    // An empty list, not a list of grants of 0.
    EXPECT_TRUE(Health(*worthless).AwardKillExperience(0).empty());
}

TEST_F(HealthTest, SaveLoadSaveKeepsTheBytesAndTheHitPointsWaitForTheGameLoadedEvent)
{
    const PropertyBagGroup* unit = Unit("unit", 100.0f);
    Entity* entity = sim.Spawn(unit, kEnemy, 0.0f, 0.0f);
    HealthExt& health = Health(*entity);
    // A value that differs from the defaults, so its return after the load shows that it was
    // really stored.
    health.SetInvulnerableBelow(0.5f, 7);
    health.ApplyDamage(20.0f, 0, nullptr, nullptr);
    // The bytes cover the whole controller, with the health chunk as one part of it.
    const std::vector<uint8_t> saved = simtest::SaveBytes(*entity->GetController());
    ASSERT_FALSE(saved.empty());

    Entity* copy = sim.Spawn(unit, kEnemy, 1.0f, 0.0f);
    // The copy starts at full health and without a floor, so whatever it has afterwards comes from
    // the save.
    ASSERT_TRUE(simtest::LoadBytes(*copy->GetController(), saved));
    HealthExt& loaded = Health(*copy);
    EXPECT_FLOAT_EQ(loaded.GetHealth(), 100.0f);  // waits for event 21
    // Saved again before the event, the copy must already write the 80 that is waiting and not the
    // 100 it still shows.
    EXPECT_EQ(simtest::SaveBytes(*copy->GetController()), saved);
    // The event ends the waiting: the hit points are put in place once the whole game has been
    // loaded.
    loaded.OnEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_FLOAT_EQ(loaded.GetHealth(), 80.0f);
    EXPECT_FLOAT_EQ(loaded.GetInvulnerability(), 0.5f);

    // Truncated data is refused.
    std::vector<uint8_t> cut(saved.begin(), saved.begin() + static_cast<long>(saved.size() / 2));
    Entity* third = sim.Spawn(unit, kEnemy, 2.0f, 0.0f);
    // Half of the data ends in the middle of the values; the load has to report that instead of
    // going on with what it has.
    EXPECT_FALSE(simtest::LoadBytes(*third->GetController(), cut));

    // A health chunk of another version (a later layout) is refused, not misread.
    std::vector<uint8_t> later = saved;
    // The chunk is found by its name, since its place depends on what the controller writes before
    // it.
    const uint8_t id[] = {'H', 'L', 'T', 'X'};
    auto at = std::search(later.begin(), later.end(), std::begin(id), std::end(id));
    ASSERT_NE(at, later.end());
    const uint8_t version[] = {0xD8, 0x07, 0x00, 0x00};  // 2008, little-endian
    // The version is looked for within the 12 bytes from the start of the name, so the same bytes
    // further back in the data cannot be hit by mistake.
    auto field =
        std::search(at, std::min(at + 12, later.end()), std::begin(version), std::end(version));
    // Must hold before the byte is changed, because writing through an iterator at the limit would
    // hit something else or nothing valid.
    ASSERT_NE(field, std::min(at + 12, later.end()));
    *field = 0xD9;
    // With 0xD9 in the low byte the version now reads 2009. Everything else in the data is intact,
    // so the refusal comes from the version.
    EXPECT_FALSE(simtest::LoadBytes(*third->GetController(), later));
}

// The fields of the 2006 layout: the hit points and times.
void WriteHealthFields2006(fs::ByteStreamAdapter& out, float health, int32_t inCombat)
{
    // The layout has no names or markers: the order and width of the writes are the format, and a
    // field moved or left out shifts all that follow. The 2008 layout begins with the same fields
    // and is written through this function too.
    out.WriteFloat(health);
    out.WriteBool(false);
    // Three tick fields in a row, all filled with the same value since the tests do not tell them
    // apart.
    for (int32_t tick : {inCombat, inCombat, inCombat})
    {
        out.WriteInt32(tick);
    }
    out.WriteFloat(0.0f);
    out.WriteInt32(0);
    out.WriteFloat(100.0f);
    out.WriteInt32(0);
    out.WriteBool(false);
    out.WriteBool(false);
    out.WriteInt32(0);
    out.WriteInt32(0);
}

// The 2006 layout: the hit points and times, without attacker, history or attacker squads.
std::vector<uint8_t> HealthChunk2006(float health, int32_t inCombat)
{
    fs::RamStream stream;
    stream.Open(256);
    fs::Chunky chunky(stream);
    // The version goes into the chunk's header; the tests also pass one to the loader separately.
    chunky.WriteDataChunk("HLTX", 2006);
    WriteHealthFields2006(chunky.GetAdapter(), health, inCombat);
    // The chunk has to be closed before the buffer is read, since it is not complete until then.
    chunky.PopChunk();
    // Copied out because the buffer belongs to the stream, which ends with this function.
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

bool LoadHealthChunk(HealthExt& health, const std::vector<uint8_t>& bytes, uint32_t version)
{
    fs::RamStream stream;
    // Reads from the caller's bytes, which therefore have to stay alive during the call.
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    try
    {
        // The version comes from the caller and not from the chunk's header, so a test can offer
        // the same bytes under different numbers.
        return health.LoadExt(chunky, version);
    }
    catch (const fs::ByteStream::Exception&)
    {
        // Data that ends too early raises an exception in the stream; it is turned into false, so
        // callers see one kind of refusal.
        return false;
    }
}

TEST_F(HealthTest, TheEarlierLayoutLoadsWithoutAttackersAndAnUnknownOneIsRefused)
{
    const PropertyBagGroup* unit = Unit("unit", 100.0f);
    Squad* attackers = SquadOf(unit, kPlayerA, 1, 0.0f);
    Entity* entity = Member(SquadOf(unit, kEnemy, 1, 5.0f), 0);
    HealthExt& health = Health(*entity);
    // Gives the extension a last attacker, a history and an attacking squad, so that the load has
    // something to clear.
    health.ApplyDamage(10.0f, 0, Member(attackers, 0), nullptr);
    ASSERT_FALSE(health.GetDamageHistory().empty());

    const std::vector<uint8_t> old = HealthChunk2006(60.0f, 12);
    // The versions 2005 and 2009 lie just outside the known ones. The bytes are the same that load
    // below as 2006, so the number alone decides.
    EXPECT_FALSE(LoadHealthChunk(health, old, 2005));
    EXPECT_FALSE(LoadHealthChunk(health, old, 2009));
    EXPECT_FALSE(health.GetDamageHistory().empty());  // a refused load changes nothing
    ASSERT_TRUE(LoadHealthChunk(health, old, 2006));
    health.OnEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_FLOAT_EQ(health.GetHealth(), 60.0f);
    // The old layout says nothing about attackers. The fields are emptied and do not keep what the
    // extension held before the load.
    EXPECT_EQ(health.GetLastAttackerID(), 0u);
    EXPECT_TRUE(health.GetDamageHistory().empty());
    EXPECT_TRUE(health.GetAttackerSquads().empty());
}

// The victim of a fight saved after a few hits and loaded into a fresh entity keeps the
// checksums of the uninterrupted fight at the high sync level, hit for hit.
TEST_F(HealthTest, AFightResumedFromASaveKeepsTheHighLevelChecksums)
{
    const PropertyBagGroup* unit = Unit("unit", 1000.0f);
    Squad* first = SquadOf(unit, kPlayerA, 2, 0.0f);
    Squad* second = SquadOf(unit, kPlayerA, 1, 3.0f);
    // Two squads take turns, and the third hitter belongs to the first squad again, so the list of
    // attacking squads keeps being reordered.
    Entity* hitters[] = {Member(first, 0), Member(second, 0), Member(first, 1)};
    Entity* victim = Member(SquadOf(unit, kEnemy, 1, 10.0f), 0);
    Entity* resumed = Member(SquadOf(unit, kEnemy, 1, 12.0f), 0);
    // At this level the checksum also covers the last attacker and the history, so a difference
    // there would be found as well.
    sim.world.SetSyncCheckingLevel(1);
    const auto hit = [&](Entity& target, int32_t tick)
    {
        // Hitter and damage follow from the tick alone, 7 to 10 points, so both victims can be
        // given exactly the same fight.
        Entity* hitter = hitters[tick % 3];
        Health(target).SetLastAttacker(hitter);
        Health(target).ApplyDamage(7.0f + static_cast<float>(tick % 4), 0, hitter, nullptr);
    };
    const auto checksum = [&](const Entity& target)
    {
        CRCBlock block;
        Health(target).GetSyncToken(block);
        return block.GetCRCValue();
    };
    for (int32_t tick = 1; tick <= 20; ++tick)
    {
        // The tick moves before the hit, because the record takes the tick that is current when
        // the hit lands.
        sim.world.SetTick(tick);
        hit(*victim, tick);
        if (tick % 3 == 0)
        {
            hit(*victim, tick + 1);  // a second hit in the tick merges into the record
        }
    }
    const std::vector<uint8_t> saved = simtest::SaveBytes(*victim->GetController());
    ASSERT_TRUE(simtest::LoadBytes(*resumed->GetController(), saved));
    // Without this event the resumed victim would still show its hit points from before the load.
    Health(*resumed).OnEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_EQ(simtest::SaveBytes(*resumed->GetController()), saved);
    // Twenty ticks give more records than fit, so the save was made with the list full and the
    // oldest already dropped.
    EXPECT_EQ(Health(*resumed).GetDamageHistory().size(), HealthExt::kMaxDamageRecords);
    EXPECT_EQ(Health(*resumed).GetAttackerSquads(), Health(*victim).GetAttackerSquads());
    EXPECT_EQ(checksum(*resumed), checksum(*victim));
    // Both fight on with the same hits. Comparing after each tick shows the first one at which the
    // two part, not just that they did.
    for (int32_t tick = 21; tick <= 30; ++tick)
    {
        sim.world.SetTick(tick);
        hit(*victim, tick);
        hit(*resumed, tick);
        EXPECT_EQ(checksum(*resumed), checksum(*victim)) << "tick " << tick;
    }
    sim.world.SetSyncCheckingLevel(0);
}
}  // namespace

namespace
{
TEST_F(HealthTest, TheOwnersMultiplierSelfInvulnerabilityAndCombatShapeHealth)
{
    const PropertyBagGroup* unit = Unit("unit", 100.0f,
                                        [](HealthExtInfo& i)
                                        {
                                            i.regeneration = 2.0f;
                                            i.regenerationInCombatMultiplier = 0.25f;
                                        });
    // Kept by player, so units of the same blueprint can have different maxima: 100 times 1.5 for
    // player A and 100 for the enemy.
    sim.rules.healthMultipliers[kPlayerA] = 1.5f;
    Entity* boosted = sim.Spawn(unit, kPlayerA, 0.0f, 0.0f);
    Entity* plain = sim.Spawn(unit, kEnemy, 5.0f, 0.0f);
    EXPECT_FLOAT_EQ(Health(*boosted).GetMaxHealth(), 150.0f);
    EXPECT_FLOAT_EQ(Health(*plain).GetMaxHealth(), 100.0f);

    // Self-invulnerability holds in survival-mode games only.
    struct Case
    {
        uint32_t gameType;
        float after;
    };
    // The player is marked as invulnerable in all three rows; the last game type is no survival
    // game, so the 30 points of damage go through and leave 70.
    const Case cases[] = {{0x20, 100.0f}, {0x40, 100.0f}, {0x4, 70.0f}};
    sim.rules.selfInvulnerable.insert(kEnemy);
    for (const Case& c : cases)
    {
        sim.rules.gameType = c.gameType;
        // A new unit for each row, since the last row leaves a wounded one behind.
        Entity* entity = sim.Spawn(unit, kEnemy, 10.0f, 0.0f);
        // The floor can be read before any hit: 1 where the protection holds and 0 where it does
        // not.
        EXPECT_FLOAT_EQ(Health(*entity).GetInvulnerableMinCap(), c.after == 100.0f ? 1.0f : 0.0f)
            << c.gameType;
        Health(*entity).ApplyDamage(30.0f, 0, nullptr, nullptr);
        EXPECT_FLOAT_EQ(Health(*entity).GetHealth(), c.after) << c.gameType;
    }
    sim.rules.gameType = 0;

    // Regeneration slows while the entity is in combat.
    sim.world.SetTick(100);
    EXPECT_FLOAT_EQ(Health(*plain).GetRegeneration(), 2.0f);
    Health(*plain).ApplyDamage(10.0f, 0, boosted, nullptr);
    // The regeneration is cached, so the hit alone would not show; the cache is dropped here and
    // again after the clock has moved.
    Health(*plain).InvalidateCaches();
    // 2 times the 0.25 for units in combat.
    EXPECT_FLOAT_EQ(Health(*plain).GetRegeneration(), 0.5f);
    // A hundred ticks after the hit the fight is over and the full value is back.
    sim.world.SetTick(200);
    Health(*plain).InvalidateCaches();
    EXPECT_FLOAT_EQ(Health(*plain).GetRegeneration(), 2.0f);
}

TEST_F(HealthTest, TheSyncSetFollowsTheSyncCheckingLevel)
{
    const PropertyBagGroup* unit = Unit("unit", 100.0f);
    Entity* attacker = sim.Spawn(unit, kPlayerA, 0.0f, 0.0f);
    Entity* victim = sim.Spawn(unit, kEnemy, 5.0f, 0.0f);
    Health(*victim).ApplyDamage(10.0f, 0, attacker, nullptr);
    // Builds the victim's sync token at the given level and returns the names of its entries in
    // order. The level is left as it was set, so it is put back after the last call.
    const auto keysOf = [&](int32_t level)
    {
        sim.world.SetSyncCheckingLevel(level);
        CRCBlock block;
        Health(*victim).GetSyncToken(block);
        std::vector<std::string> keys;
        for (const CRCEntry* entry = block.GetEntryList().GetFirst(); entry != nullptr;
             entry = entry->GetNext())
        {
            const auto* keyed = dynamic_cast<const keyedCRCEntry*>(entry);
            // Entries without a name close a group; they are listed under a label of their own so
            // that the nesting stays visible.
            keys.push_back(keyed != nullptr ? keyed->GetName() : "<pop>");
        }
        return keys;
    };
    const std::vector<std::string> normal = keysOf(0);
    const std::vector<std::string> high = keysOf(1);
    const std::vector<std::string> minimal = keysOf(2);
    sim.world.SetSyncCheckingLevel(0);
    auto has = [](const std::vector<std::string>& keys, const char* name)
    { return std::find(keys.begin(), keys.end(), name) != keys.end(); };
    EXPECT_TRUE(has(normal, "Health"));
    // The attacker was recorded by the hit above, so the name is missing because of the level and
    // not for lack of data.
    EXPECT_FALSE(has(normal, "Last Attacker ID"));
    EXPECT_TRUE(has(high, "Health"));
    EXPECT_TRUE(has(high, "Last Attacker ID"));
    EXPECT_TRUE(has(high, "Damage History"));
    EXPECT_TRUE(has(high, "Health After"));  // the history keeps the hit
    EXPECT_FALSE(has(minimal, "Health"));
    // At the lowest level the group for the extension is still opened and closed, but the hit
    // points are not in it.
    EXPECT_TRUE(has(minimal, "Type: HealthExt"));
    EXPECT_EQ(minimal.back(), "<pop>");
}

TEST_F(HealthTest, TheKillingWeaponsKillActionsRunOnTheKillerAndTheKilled)
{
    // Static because the weapon's bag keeps pointers to the actions; both lists are emptied so
    // that a repeated run starts from nothing.
    static CountingAction onSelf;
    static CountingAction onTarget;
    onSelf.targets.clear();
    onTarget.targets.clear();
    PropertyBagGroup rifle("weapon\\rifle", "weapon\\rifle", 9, 900);
    auto bag = std::make_unique<WeaponBag>();
    // Two separate lists, one run on the killer and one on the killed, so a mix-up of the two
    // would show in the recorded IDs.
    bag->onKillSelfActions = {&onSelf};
    bag->onKillTargetActions = {&onTarget};
    rifle.AddBag(WeaponBag::kKey, std::move(bag));
    rifle.SetLoadComplete();
    const PropertyBagGroup* unit = Unit("unit", 100.0f);
    Entity* killer = sim.Spawn(unit, kPlayerA, 0.0f, 0.0f);
    Entity* victim = sim.Spawn(unit, kEnemy, 5.0f, 0.0f);
    Entity* other = sim.Spawn(unit, kEnemy, 6.0f, 0.0f);

    // The weapon's blueprint travels with the hit, and the kill it causes finds the two lists
    // there.
    Health(*victim).ApplyDamage(200.0f, 0, killer, &rifle);
    EXPECT_EQ(onSelf.targets, std::vector<uint32_t>{killer->GetID()});
    EXPECT_EQ(onTarget.targets, std::vector<uint32_t>{victim->GetID()});

    // Without a weapon blueprint (an ability's, or none) nothing runs.
    Health(*other).Kill(0, killer, unit, true, false);
    EXPECT_EQ(onSelf.targets.size(), 1u);
    EXPECT_EQ(onTarget.targets.size(), 1u);

    // A killer dead before its kill: only the killed's list runs.
    Entity* last = sim.Spawn(unit, kEnemy, 7.0f, 0.0f);
    // Only the flag is taken away, so the killer can still be found when the kill is worked out.
    killer->ClearEntityFlag(Entity::EF_Alive);
    Health(*last).Kill(0, killer, &rifle, true, false);
    EXPECT_EQ(onSelf.targets.size(), 1u);
    // The list for the killed runs a second time, now for the last victim; the killer's own list
    // above stays at one run.
    EXPECT_EQ(onTarget.targets, (std::vector<uint32_t>{victim->GetID(), last->GetID()}));
}

// A hold that holds the squads it is given.
class HoldingSquads : public HoldExt
{
public:
    explicit HoldingSquads(EntityController& controller) : HoldExt(controller) {}
    // Returns the list set by the test, so no squad has to go through loading and being held.
    std::vector<uint32_t> GetHeldSquadIDs() const override { return held; }
    std::vector<uint32_t> held;
};

TEST_F(HealthTest, TheSquadsInAHoldLearnWhoAttackedIt)
{
    const PropertyBagGroup* unit = Unit("unit", 100.0f);
    Entity* bunker = sim.Spawn(Unit("bunker", 500.0f), kEnemy, 0.0f, 0.0f);
    Squad* inside = SquadOf(unit, kEnemy, 2, 0.0f);
    Squad* outside = SquadOf(unit, kEnemy, 1, 10.0f);
    // The squad is only listed as held; its own state is not changed, so what it learns comes
    // through the bunker.
    simtest::Install<HoldingSquads>(*bunker->GetController()).held = {inside->GetID()};
    Entity* attacker = sim.Spawn(unit, kPlayerA, 20.0f, 0.0f);

    Health(*bunker).ApplyDamage(10.0f, 0, attacker, nullptr);
    for (size_t i = 0; i < 2; ++i)
    {
        // Each member of the held squad gets the attacker as if it had been hit itself.
        EXPECT_EQ(Health(*Member(inside, i)).GetLastAttackerID(), attacker->GetID());
        EXPECT_FLOAT_EQ(Health(*Member(inside, i)).GetHealth(), 100.0f);  // no damage passed
    }
    // The squad standing outside was neither hit nor listed, so it has no last attacker.
    EXPECT_EQ(Health(*Member(outside, 0)).GetLastAttackerID(), 0u);
}

TEST_F(HealthTest, ALevellingSquadTakesItsHealthFromTheLevelRecords)
{
    // The blueprint's own 100 and 9 differ from each level record, so the result shows which
    // source was used.
    const PropertyBagGroup* hero =
        Unit("hero", 100.0f, [](HealthExtInfo& i) { i.regeneration = 9.0f; });
    auto leveling = std::make_unique<LevelingExtInfo>();
    // The bag comes with rows of its own; they go first, so that the row number equals the level.
    leveling->rows.clear();
    for (float health : {50.0f, 80.0f, 120.0f})
    {
        AttribLevelRow row;
        row.health = health;
        // Gives 1.25, 2 and 3 for the three rows.
        row.healthRegeneration = health / 40.0f;
        leveling->rows.push_back(row);
    }
    Mutable(hero).AddBag(LevelingExtInfo::kKey, std::move(leveling));
    Squad* squad = SquadOf(hero, kPlayerA, 1, 0.0f);
    Squad* plain = SquadOf(hero, kPlayerA, 1, 10.0f);
    // The levelling extension is what turns the records on. The other squad has the same blueprint
    // but no extension and stays with the blueprint's values.
    FakeSquadLeveling& level = simtest::Install<FakeSquadLeveling>(*squad->GetController());
    struct Case
    {
        uint32_t level;
        float maximum;
        float regeneration;
    };
    // Past the last record the last one holds.
    const Case cases[] = {{0, 50.0f, 1.25f}, {1, 80.0f, 2.0f}, {9, 120.0f, 3.0f}};
    for (const Case& c : cases)
    {
        level.SetLevel(c.level);
        HealthExt& health = Health(*Member(squad, 0));
        // The maximum and the regeneration are cached, and a new level does not refresh them by
        // itself here.
        health.InvalidateCaches();
        EXPECT_FLOAT_EQ(health.GetMaxHealth(), c.maximum) << c.level;
        EXPECT_FLOAT_EQ(health.GetRegeneration(), c.regeneration) << c.level;
    }
    // Without a levelling squad the blueprint's hit points and regeneration hold.
    EXPECT_FLOAT_EQ(Health(*Member(plain, 0)).GetMaxHealth(), 100.0f);
    EXPECT_FLOAT_EQ(Health(*Member(plain, 0)).GetRegeneration(), 9.0f);
}

TEST_F(HealthTest, AKilledLevellingSquadsRecordScalesItsExperienceAndEscalationAward)
{
    // The squad's own tables: at level 1 its kills are worth 1.5 times the experience and 3
    // times the fourth resource.
    const PropertyBagGroup* leveled = sim.blueprints.Make(
        "leveled",
        {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_leveling_ext"}, 1);
    auto bag = std::make_unique<SquadLevelingExtInfo>();
    bag->overrideTables = std::make_unique<LevelXPTableSet>();
    // The last two numbers of a row are the factors for the experience and for the fourth
    // resource; the second row applies to level 1.
    bag->overrideTables->rows.Rows() = {{0.0f, 0, 1.0f, 1.0f}, {100.0f, 1, 1.5f, 3.0f}};
    Mutable(leveled).AddBag(SquadLevelingExtInfo::kKey, std::move(bag));
    const PropertyBagGroup* unit = Unit("veteran", 100.0f,
                                        [](HealthExtInfo& i)
                                        {
                                            // Lets the attacker's side receive the resources set
                                            // below.
                                            i.grantToAttacker = true;
                                            i.resourcesGrantedOnDeath.requisition = 10.0f;
                                            i.resourcesGrantedOnDeath.grakka = 4.0f;
                                        });
    WorthXP(unit, 20.0f);
    Squad* squad = sim.SpawnSquad(leveled, unit, kEnemy, 1, 0.0f, 0.0f);
    FakeSquadLeveling& level = simtest::Install<FakeSquadLeveling>(*squad->GetController());
    HealthExt& health = Health(*Member(squad, 0));
    struct Case
    {
        uint32_t level;
        float experience;
        float grakka;
    };
    // At level 1 the experience goes from 20 to 30 and the grakka from 4 to 12, while the
    // requisition stays at 10 because no factor applies to it.
    for (const Case& c : {Case{0, 20.0f, 4.0f}, Case{1, 30.0f, 12.0f}})
    {
        level.SetLevel(c.level);
        // Works out the worth without killing, so one unit can be asked at both levels.
        EXPECT_FLOAT_EQ(health.KillExperience(), c.experience) << c.level;
        const ResourceAmount reward = health.KillResourceReward(kPlayerA);
        EXPECT_FLOAT_EQ(reward.requisition, 10.0f) << c.level;
        EXPECT_FLOAT_EQ(reward.grakka, c.grakka) << c.level;
    }
}
}  // namespace

namespace
{
// Keeps each reveal it is asked for: the player, the entity and the ticks.
class RevealRules : public simtest::TestRules
{
public:
    // Const like the method it overrides, which is why the list is mutable.
    void RevealEntityForTeam(uint32_t playerID, const Entity& entity, int32_t ticks) const override
    {
        reveals.push_back({playerID, entity.GetID(), ticks});
    }
    mutable std::vector<std::tuple<uint32_t, uint32_t, int32_t>> reveals;
};
}  // namespace

TEST(HealthRevealTest, ADeathRevealedToAllIsShownOnceToEachTeamStillInTheMatch)
{
    testsupport::BlueprintFolder folder;
    // The time is given in seconds and handed on in ticks: 2 seconds become the 20 expected below.
    folder.Write("Tuning/tuning.attr", "fog_of_war = { death_reveal_time = 2 }\n");
    folder.Load();  // the tuning lacks its other tables
    simtest::SimWorld sim;
    RevealRules rules;
    // Player A and its ally form team 0, the enemy is team 1; the reveal goes by team and not by
    // player.
    rules.teams = {{simtest::kPlayerA, 0}, {simtest::kAllyOfA, 0}, {simtest::kEnemy, 1}};
    // Replaces the rules that came with the world, so the reveals end up in this object.
    ModMatchRules::SetInstance(&rules);
    const auto unit = [&sim](const std::string& name, bool reveal)
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, {"health_ext"});
        sim.blueprints.SetValue(blueprint, "health_ext", "hitpoints", 10.0f);
        auto info = std::make_unique<HealthExtInfo>();
        info->hitpoints = 10.0f;
        info->revealToAllOnDeath = reveal;
        // The typed bag carries the reveal flag, which the attribute set above does not have.
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(HealthExtInfo::kKey, std::move(info));
        return sim.Spawn(blueprint, simtest::kEnemy, 0.0f, 0.0f);
    };
    Entity* shown = unit("shown", true);
    Entity* hidden = unit("hidden", false);
    const auto kill = [](Entity& entity)
    {
        static_cast<HealthExt*>(entity.GetController()->QI(EXTID_Health))
            ->ApplyDamage(10.0f, 0, nullptr, nullptr);
    };
    // The unit without the flag dies first and must leave the list empty.
    kill(*hidden);
    EXPECT_TRUE(rules.reveals.empty());
    kill(*shown);
    using Reveal = std::tuple<uint32_t, uint32_t, int32_t>;
    // One call for each team, made for its first player: the ally is missing because its team was
    // already served through player A.
    EXPECT_EQ(rules.reveals, (std::vector<Reveal>{{simtest::kPlayerA, shown->GetID(), 20},
                                                  {simtest::kEnemy, shown->GetID(), 20}}));
    // A player out of the match leaves its team unrevealed unless a team mate is still in.
    rules.reveals.clear();
    // Team 0 still has the ally in the match, while the enemy's team has nobody left. One reveal
    // therefore remains, and it is made for the ally.
    sim.world.GetPlayerFromID(simtest::kPlayerA)->SetOutOfGame(true);
    sim.world.GetPlayerFromID(simtest::kEnemy)->SetOutOfGame(true);
    kill(*unit("later", true));
    ASSERT_EQ(rules.reveals.size(), 1u);
    EXPECT_EQ(std::get<0>(rules.reveals[0]), simtest::kAllyOfA);
    // Puts the world's own rules back, since the local ones are destroyed before the world is.
    ModMatchRules::SetInstance(&sim.rules);
}

namespace
{
StateDead& DeadState(Entity& entity)
{
    // The entity must have the dead state among its states; the result is dereferenced without a
    // check.
    return *static_cast<StateDead*>(entity.GetController()->QIState(ESID_Dead));
}

// Reduces the extension to one number at the current sync level. A higher level takes in more
// fields, so the comparison is only as strict as the level set before.
uint32_t TokenOf(const HealthExt& health)
{
    CRCBlock block;
    health.GetSyncToken(block);
    return block.GetCRCValue();
}

uint32_t TokenOf(const StateDead& dead)
{
    CRCBlock block;
    dead.GetSyncToken(block);
    return block.GetCRCValue();
}

// A ragdolled victim of a sync kill, saved while it lies dying and loaded into a fresh entity,
// keeps its marks (the kill running, the death hold it was given, the death kinds, the reward
// switch, the damage totals per kind) and dies on as the uninterrupted one: its death is
// announced only once the kill has ended, on the same tick, with the same checksums.
TEST_F(HealthTest, ASyncKillVictimSavedWhileDyingDiesOnAsTheUninterruptedOne)
{
    const PropertyBagGroup* unit =
        Unit("victim", 100.0f, [](HealthExtInfo& i) { i.deathRagdoll = true; });
    // Keeps the bodies in the world after death, since the loop below goes on reading their
    // states.
    sim.blueprints.SetValue(unit, "health_ext", "delete_when_dead", 0.0f);
    PropertyBagGroup flame("weapons\\damage\\flame", "flame", 0, 950);
    Entity* original = sim.Spawn(unit, kEnemy, 0.0f, 0.0f);
    Entity* resumed = sim.Spawn(unit, kEnemy, 4.0f, 0.0f);
    HealthExt& health = Health(*original);
    // The marks set here and in the next lines all differ from a fresh entity's, so each of them
    // has to come out of the save.
    health.SetNoDeathReward(true);
    health.AddDamageByKind(&flame, 4.5f);
    // Set before the deadly hit, so the death starts while the kill is still running and has to
    // wait for it.
    health.SetSyncKillRunning(true);
    health.ExtendDeathSeconds(25);
    health.ApplyDamage(100.0f, HealthExt::DK_Ragdoll, nullptr, nullptr);
    sim.world.SetSyncCheckingLevel(1);
    // A few steps into the dying: the dead state is active but has not announced the death, which
    // is the moment the save has to get right.
    for (int i = 0; i < 3; ++i)
    {
        sim.world.Simulate();
    }
    ASSERT_TRUE(DeadState(*original).IsActive());
    ASSERT_FALSE(DeadState(*original).IsAnnounced());

    const std::vector<uint8_t> saved = simtest::SaveBytes(*original->GetController());
    // The second entity has not been hit or killed before; that it is dying comes from the data
    // alone.
    ASSERT_TRUE(simtest::LoadBytes(*resumed->GetController(), saved));
    HealthExt& loaded = Health(*resumed);
    EXPECT_EQ(simtest::SaveBytes(*resumed->GetController()), saved);
    loaded.OnEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_TRUE(loaded.IsSyncKillRunning());
    EXPECT_TRUE(loaded.WasSyncKillVictim());
    EXPECT_EQ(loaded.GetDeathSeconds(), 25);
    EXPECT_EQ(DeathKinds(loaded), std::vector<int32_t>{HealthExt::DK_Ragdoll});
    EXPECT_FLOAT_EQ(loaded.GetDamageByKind(&flame), 4.5f);
    EXPECT_EQ(TokenOf(loaded), TokenOf(health));

    int ticks = 0;
    // Runs until the original is finally dead; the limit of 60 steps ends the loop if the
    // announcement never comes.
    for (; ticks < 60 && !DeadState(*original).IsPermanentlyDead(); ++ticks)
    {
        // Ended before the step on both, so they learn of it in the same tick.
        if (ticks == 6)
        {
            // The attacker's kill ends on both.
            health.SetSyncKillRunning(false);
            loaded.SetSyncKillRunning(false);
        }
        sim.world.Simulate();
        // Health and dead state are compared separately after each step, so a failure names the
        // part and the tick at which the two runs part.
        ASSERT_EQ(TokenOf(loaded), TokenOf(health)) << "tick " << ticks;
        ASSERT_EQ(TokenOf(DeadState(*resumed)), TokenOf(DeadState(*original))) << "tick " << ticks;
        ASSERT_EQ(DeadState(*resumed).IsAnnounced(), DeadState(*original).IsAnnounced())
            << "tick " << ticks;
    }
    // The death became final after the kill had ended and not while it was running.
    EXPECT_GT(ticks, 6);
    EXPECT_TRUE(DeadState(*resumed).IsPermanentlyDead());
    sim.world.SetSyncCheckingLevel(0);
}

// A unit being built keeps the destruction state it had when the building began (the hit
// points do not move it meanwhile); a load gives it back, not the one its hit points name.
TEST_F(HealthTest, AUnitBeingBuiltKeepsItsDestructionStateThroughASave)
{
    const PropertyBagGroup* unit = Unit("site", 100.0f);
    Entity* original = sim.Spawn(unit, kPlayerA, 0.0f, 0.0f);
    Entity* resumed = sim.Spawn(unit, kPlayerA, 4.0f, 0.0f);
    HealthExt& health = Health(*original);
    // Freezes the destruction state at its current value, healthy, until the building ends.
    health.BeginUnderConstruction();
    // A tenth of the maximum would otherwise mean heavy damage, so the frozen state and the one
    // the hit points name are different here.
    health.SetHealth(10.0f);
    ASSERT_EQ(health.GetDestructionState(), HealthExt::DS_Healthy);
    const std::vector<uint8_t> saved = simtest::SaveBytes(*original->GetController());
    ASSERT_TRUE(simtest::LoadBytes(*resumed->GetController(), saved));
    EXPECT_EQ(simtest::SaveBytes(*resumed->GetController()), saved);
    HealthExt& loaded = Health(*resumed);
    loaded.OnEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_TRUE(loaded.IsUnderConstruction());
    EXPECT_FLOAT_EQ(loaded.GetHealth(), 10.0f);
    EXPECT_EQ(loaded.GetDestructionState(), HealthExt::DS_Healthy);
    EXPECT_EQ(TokenOf(loaded), TokenOf(health));
    // Ending the building releases the state, which is worked out from the hit points again: 10 of
    // 100 is below 0.33.
    health.EndUnderConstruction();
    loaded.EndUnderConstruction();
    EXPECT_EQ(loaded.GetDestructionState(), HealthExt::DS_HeavyDamage);
}

// The death's marks as the current layout writes them after the earlier fields.
struct DeathMarks
{
    int32_t destructionState = 0;
    // The default of -1 is the lowest value the loader accepts; anything below it is refused.
    int32_t deathSeconds = -1;
    std::vector<int32_t> kinds;
    std::vector<std::pair<uint32_t, float>> totals;
    // The largest value stands for "use the list's own size", so a test sets this field only to
    // write a count that does not fit the data.
    uint32_t kindCount = 0xFFFFFFFF;  // the written count, when it is not the list's
};

std::vector<uint8_t> HealthChunkWithMarks(const DeathMarks& marks)
{
    fs::RamStream stream;
    stream.Open(256);
    fs::Chunky chunky(stream);
    chunky.WriteDataChunk("HLTX", 2008);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    // The current layout starts with the earlier fields in the same order; the rest is appended
    // after them.
    WriteHealthFields2006(out, 40.0f, 3);
    out.WriteUInt32(0);  // last attacker
    out.WriteUInt32(0);  // and its player
    out.WriteUInt32(0);  // no history
    out.WriteUInt32(0);  // no attacker squads
    out.WriteBool(true);
    out.WriteBool(true);
    out.WriteInt32(marks.destructionState);
    out.WriteInt32(marks.deathSeconds);
    out.WriteBool(false);
    out.WriteBool(true);
    // The count goes before its entries and can be made larger than they are, which leads the
    // loader to expect data that is not there.
    out.WriteUInt32(marks.kindCount != 0xFFFFFFFF ? marks.kindCount
                                                  : static_cast<uint32_t>(marks.kinds.size()));
    for (int32_t kind : marks.kinds)
    {
        out.WriteInt32(kind);
    }
    // Pairs of a damage kind's ID and its sum. The list is written as given, so an ID can appear
    // twice on purpose.
    out.WriteUInt32(static_cast<uint32_t>(marks.totals.size()));
    for (const auto& [id, total] : marks.totals)
    {
        out.WriteUInt32(id);
        out.WriteFloat(total);
    }
    chunky.PopChunk();
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// Damaged marks are refused and leave the extension as it stood; sound ones are taken.
TEST_F(HealthTest, DamagedDeathMarksAreRefusedWithoutChange)
{
    struct Case
    {
        const char* name;
        DeathMarks marks;
        bool taken;
    };
    // Each refused row breaks one rule and is sound otherwise. The first row sets all the marks to
    // values a new unit does not have, so taking them over can be seen.
    const Case cases[] = {
        {"sound marks", {2, 30, {2, 0}, {{950, 1.5f}}}, true},
        {"a destruction state beyond the wreck", {4, 30, {}, {}}, false},
        {"a negative destruction state", {-1, 30, {}, {}}, false},
        {"a death hold below -1", {0, -2, {}, {}}, false},
        {"a damage kind twice", {0, 30, {}, {{950, 1.0f}, {950, 2.0f}}}, false},
        {"more death kinds than the chunk holds", {0, 30, {2}, {}, 1000}, false},
    };
    const PropertyBagGroup* unit = Unit("unit", 100.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Entity* entity = sim.Spawn(unit, kEnemy, 0.0f, 0.0f);
        HealthExt& health = Health(*entity);
        // The state before the load, kept as bytes, so that any field changed by a refused load
        // would be found.
        const std::vector<uint8_t> before = simtest::SaveBytes(*entity->GetController());
        EXPECT_EQ(LoadHealthChunk(health, HealthChunkWithMarks(c.marks), 2008), c.taken);
        if (!c.taken)
        {
            // A refusal in the middle of the data must not leave the fields read up to then in
            // place.
            EXPECT_EQ(simtest::SaveBytes(*entity->GetController()), before);
            continue;
        }
        // The event finishes the load before the values are read, as it does in the game.
        health.OnEvent(SimEvent(SimEvent::SE_GameLoaded));
        EXPECT_EQ(health.GetDestructionState(), c.marks.destructionState);
        EXPECT_EQ(health.GetDeathSeconds(), c.marks.deathSeconds);
        // The kinds were written as 2 and then 0 and have to come back in that order, unsorted.
        EXPECT_EQ(DeathKinds(health), c.marks.kinds);
        EXPECT_TRUE(health.WasSyncKillVictim());
        EXPECT_FALSE(health.IsSyncKillRunning());
    }
}
}  // namespace
