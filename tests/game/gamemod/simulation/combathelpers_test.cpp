// The combat helpers over weapons, melee and wargear stand-ins: set-up states, attack status,
// the melee order, berserk squads, set-up abilities and the armour mitigation curve.
#include "game/gamemod/simulation/combat/combathelpers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/prerequisites/isweaponsetupprerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/structureextinfo.h"
#include "game/gamemod/simulation/queries/meleerecord.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/squadleashqueries.h"
#include "game/gamemod/simulation/weapon/combatweaponsrecord.h"
#include "game/gamemod/simulation/weapon/weaponrecord.h"

namespace
{
// A weapon set-up requirement with its default settings.
std::shared_ptr<const Prerequisite> SetupRequirement()
{
    // Uses EXPECT_TRUE because an ASSERT macro returns without a value, which does not compile in
    // a function that returns one. A parse failure is therefore reported and the function goes on
    // to build the requirement.
    AttributeTree tree;
    AttrReadError error;
    EXPECT_TRUE(AttrText::Parse("attrib 1\nrequirement = {}\n", tree, error)) << error.message;
    AttributesInterface attributes(tree, "abilities\\test");
    // The requirement is built between EnterTable and LeaveTable, while its own table is the
    // current one. That table is empty, so the text gives it no setting.
    attributes.EnterTable("requirement");
    auto requirement = std::make_shared<IsWeaponSetupPrerequisite>(attributes);
    attributes.LeaveTable();
    return requirement;
}

using simtest::FakeCombatWeapons;
using simtest::FakeWeapon;

// A test that wants an entity to have a melee record installs this on the entity's controller.
// `striking` is false until the test sets it.
class FakeMelee : public EntityExtension, public MeleeRecord
{
public:
    explicit FakeMelee(EntityController& controller) : EntityExtension(controller, EXTF_None) {}
    int32_t GetExtensionID() const override { return EXTID_Melee; }
    const char* GetName() const override { return "FakeMelee"; }
    bool IsMeleeTargetInStrikeRange() const override { return striking; }
    float GetWeaponSkill() const override { return 40.0f; }
    bool striking = false;
};

// Modifier answers a test sets: weapon modifiers 29 and 30 scale the set-up and tear-down
// durations; entity modifier 16 can be switched off for one entity.
class FakeModifiers : public BlueprintCostModifiers
{
public:
    // Only the index decides the answer: the container, the type and the entity are ignored, so
    // one factor applies to every weapon asked about. A set-up time of 20 with `setup` at 0
    // becomes 0, and values under other indexes come back unchanged.
    float ModifyWeaponValue(const ModifierContainer*, int32_t, float value, const Entity*,
                            uint32_t index) const override
    {
        return index == kSetupModifier      ? value * setup
               : index == kTeardownModifier ? value * teardown
                                            : value;
    }
    bool IsEntityModifierEnabled(const Entity* entity, uint32_t index,
                                 bool allowZero) const override
    {
        // The condition groups as (index matches and entity matches) ? false : allowZero. Every
        // other question gets the caller's own `allowZero` back, so a refusal in a test can come
        // only from the one entity named in `untargetable`.
        return index == kTargetableEnableModifier && entity == untargetable ? false : allowZero;
    }

    float setup = 1.0f;
    float teardown = 1.0f;
    const Entity* untargetable = nullptr;
};

// Visibility answers a test sets: `hidden` is seen by nobody; every question is kept.
class FakeVisibility : public PlayerVisibility
{
public:
    bool IsEntityVisibleToPlayer(const Player*, const Entity& entity, bool useFogOfWar,
                                 bool ignoreAlwaysRevealed) const override
    {
        // The question is recorded before the answer is given, so a test can check how the helper
        // asked as well as what it concluded. The hidden entity is recognised by its address, and
        // null hides nobody.
        asked.push_back({useFogOfWar, ignoreAlwaysRevealed});
        return &entity != hidden;
    }
    const Entity* hidden = nullptr;
    // Mutable because the query that fills it is const. It grows until a test clears it.
    mutable std::vector<std::pair<bool, bool>> asked;  // (fog of war, ignore always revealed)
};

// Stands for a hold: only its id is asked.
class FakeHold : public EntityExtension
{
public:
    explicit FakeHold(EntityController& controller) : EntityExtension(controller, EXTF_None) {}
    int32_t GetExtensionID() const override { return EXTID_Hold; }
    const char* GetName() const override { return "FakeHold"; }
};

// The fixture holds one simulated world. GoogleTest builds a new fixture for each test, so
// entities, blueprints and ids do not carry over from one test to the next.
class CombatHelpersTest : public ::testing::Test
{
protected:
    // A fighter of `owner` with health, type and a weapon.
    // A blueprint of its own unless one is given, so that its melee values are its own.
    Entity* Fighter(uint32_t owner, float x, uint32_t id = 0,
                    const PropertyBagGroup* blueprint = nullptr)
    {
        // Tests write melee and health values into the blueprint, and such a write reaches every
        // entity that shares it. The counter gives each default fighter a blueprint name of its
        // own, so a write meant for one does not alter another.
        if (blueprint == nullptr)
        {
            blueprint = sim.blueprints.Make("fighter" + std::to_string(++m_fighters),
                                            {"health_ext", "type_ext", "combat_ext", "melee_ext"});
        }
        // An id of 0 leaves the choice of id to the world. Tests whose outcome hangs on the id,
        // such as the melee order, pass one.
        Entity* entity = id == 0
                             ? sim.world.CreateEntity(blueprint, owner, {x, 0.0f, 0.0f})
                             : sim.world.CreateEntityWithID(id, blueprint, owner, {x, 0.0f, 0.0f});
        entity->SetEntityFlag(Entity::EF_Alive);
        sim.world.SpawnEntity(*entity, {x, 0.0f, 0.0f});
        // Gives the fighter its fake weapon, the one that WeaponOf later hands out.
        simtest::Install<FakeCombatWeapons>(*entity->GetController());
        return entity;
    }
    static FakeWeapon& WeaponOf(Entity* entity)
    {
        // Only for entities that carry FakeCombatWeapons, as those from Fighter do: the result of
        // the cast is used without a check. The returned reference is the live weapon, so what a
        // test writes to it is what the helpers read next.
        return dynamic_cast<FakeCombatWeapons*>(entity->GetController()->QI(EXTID_Combat))->weapon;
    }
    simtest::SimWorld sim;

private:
    int m_fighters = 0;
};

// Walks one weapon through its states and checks that, once it needs a set-up, firing without
// set-up is the exact opposite of being set up. The checks before the loop cover a weapon that
// needs none.
TEST_F(CombatHelpersTest, SetUpStatesAndFiringWithoutSetup)
{
    struct Case
    {
        int32_t state;
        bool transition;
        bool setUp;
    };
    // The flag changes the answer for WS_Setup: that state counts as set up when `transition` is
    // false and not when it is true. WS_Idle counts even with the flag set, and WS_HoldingFire is
    // asked with it clear.
    const Case cases[] = {
        {WeaponRecord::WS_Disabled, false, false},   {WeaponRecord::WS_Setup, false, true},
        {WeaponRecord::WS_Setup, true, false},       {WeaponRecord::WS_TearDown, true, false},
        {WeaponRecord::WS_TornDown, false, false},   {WeaponRecord::WS_Idle, true, true},
        {WeaponRecord::WS_HoldingFire, false, true},
    };
    Entity* gunner = Fighter(simtest::kPlayerA, 0.0f);
    FakeWeapon& weapon = WeaponOf(gunner);
    EXPECT_FALSE(WeaponNeedsSetup(&weapon));
    EXPECT_EQ(GetEntitySetupWeapon(gunner), nullptr);
    EXPECT_FALSE(IsWeaponSetUp(weapon, false));  // needs no set-up
    // The strict form, with the last argument true, still allows the shot here because the weapon
    // needs no set-up at all.
    EXPECT_TRUE(CanEntityFireWithoutSetup(gunner, false, true));
    // From here on the weapon needs a set-up, so GetEntitySetupWeapon finds it and its state
    // begins to matter.
    weapon.setup = 20;
    EXPECT_EQ(GetEntitySetupWeapon(gunner), &weapon);
    for (const Case& c : cases)
    {
        weapon.state = c.state;
        EXPECT_EQ(IsWeaponSetUp(weapon, c.transition), c.setUp) << c.state << c.transition;
        EXPECT_EQ(CanEntityFireWithoutSetup(gunner, c.transition, false), !c.setUp)
            << c.state << c.transition;
    }
    weapon.state = WeaponRecord::WS_Firing;
    EXPECT_TRUE(IsEntitySetupWeaponDeployed(gunner));
    // Null is answered differently by the two helpers: a missing entity can fire without set-up, a
    // missing squad cannot.
    EXPECT_TRUE(CanEntityFireWithoutSetup(nullptr, true, true));
    EXPECT_FALSE(CanSquadFireWithoutSetup(nullptr, true, true));
}

TEST_F(CombatHelpersTest, SetUpDelaysAndTargetabilityGoThroughTheirModifiers)
{
    FakeModifiers modifiers;
    // The installed pointer refers to a local of this test, so it must be taken out again before
    // the test returns. The checks in between are all EXPECT, which do not leave the function
    // early, so the last line is reached.
    BlueprintCostModifiers::Install(&modifiers);
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("crew"), simtest::kPlayerA);
    Entity* gunner = Fighter(simtest::kPlayerA, 0.0f);
    squad->AddEntity(*gunner);
    FakeWeapon& weapon = WeaponOf(gunner);
    // An idle weapon counts as set up, so whether the gunner can fire without set-up depends below
    // on the modified times alone.
    weapon.state = WeaponRecord::WS_Idle;  // set up
    // A delay remains as long as either time is above zero after its factor. In the last row the
    // set-up time stays 20 x 1 = 20 while the tear-down time falls to 10 x 0 = 0, so the squad
    // still has a delay.
    const struct
    {
        const char* name;
        int32_t setup, teardown;
        float setupFactor, teardownFactor;
        bool delay;
    } cases[] = {
        {"set-up time", 20, 0, 1.0f, 1.0f, true},
        {"set-up time taken away", 20, 0, 0.0f, 1.0f, false},
        {"tear-down time", 0, 10, 1.0f, 1.0f, true},
        {"tear-down time taken away", 0, 10, 1.0f, 0.0f, false},
        {"only the tear-down time taken away", 20, 10, 1.0f, 0.0f, true},
    };
    for (const auto& c : cases)
    {
        weapon.setup = c.setup;
        weapon.teardown = c.teardown;
        modifiers.setup = c.setupFactor;
        modifiers.teardown = c.teardownFactor;
        EXPECT_EQ(SquadHasSetupDelayWeapon(squad), c.delay) << c.name;
        EXPECT_EQ(CanEntityFireWithoutSetup(gunner, false, false), !c.delay) << c.name;
        // The strict test stops at any set-up weapon, whatever its modified times.
        EXPECT_FALSE(CanEntityFireWithoutSetup(gunner, false, true)) << c.name;
        // Holds even for the rows with a set-up time of 0 and a tear-down time of 10: either time
        // alone makes it a set-up weapon, and a factor of 0 does not undo that.
        EXPECT_TRUE(SquadHasSetupWeapon(squad)) << c.name;  // the blueprint times decide
    }

    // Entity modifier 16 switched off makes the entity no target.
    Entity* foe = Fighter(simtest::kEnemy, 10.0f);
    // Relationship, fog and visibility are all switched off, so this call and its repeat below
    // differ only in the modifier.
    EXPECT_TRUE(IsEntityAttackableBy(foe, nullptr, false, false, false));
    modifiers.untargetable = foe;
    EXPECT_FALSE(IsEntityAttackableBy(foe, nullptr, false, false, false));
    EXPECT_FALSE(IsValidAttackTarget(foe, gunner, true, false, false));
    BlueprintCostModifiers::Install(nullptr);
}

// Checks both the verdict and the exact questions put to the visibility service. Comparing the
// whole list also catches a second question, or one asked when visibility was not to be checked.
TEST_F(CombatHelpersTest, WhatThePlayerCannotSeeItCannotAttack)
{
    FakeVisibility visibility;
    PlayerVisibility::SetInstance(&visibility);
    Entity* foe = Fighter(simtest::kEnemy, 10.0f);
    Entity* hold = Fighter(simtest::kEnemy, 20.0f);
    simtest::Install<FakeHold>(*hold->GetController());
    const struct
    {
        const char* name;
        Entity* target;
        bool hidden, checkRelationship, fog, checkVisibility, attackable;
        // The expected questions, in the fake's order: fog of war first, then ignore always
        // revealed. An empty list means that the service must not be asked at all.
        std::vector<std::pair<bool, bool>> asked;
    } cases[] = {
        {"seen", foe, false, false, true, true, true, {{true, false}}},
        {"hidden", foe, true, false, true, true, false, {{true, false}}},
        {"hidden, visibility not asked", foe, true, false, true, false, true, {}},
        {"hidden without fog of war", foe, true, false, false, true, false, {{false, false}}},
        {"a hold seen, relationship checked",
         hold,
         false,
         true,
         false,
         true,
         true,
         {{false, true}}},
        {"a hold, relationship not checked", hold, false, false, true, true, true, {{true, false}}},
        {"a foe, relationship checked", foe, false, true, true, true, true, {{true, false}}},
    };
    for (const auto& c : cases)
    {
        visibility.hidden = c.hidden ? c.target : nullptr;
        // One fake serves all the rows, so the questions of the row before must go first.
        visibility.asked.clear();
        EXPECT_EQ(
            IsEntityAttackableBy(c.target, nullptr, c.checkRelationship, c.fog, c.checkVisibility),
            c.attackable)
            << c.name;
        EXPECT_EQ(visibility.asked, c.asked) << c.name;
    }
    // The fake is a local of this test and must not stay installed after it. No ASSERT is used
    // above, so a failed check cannot skip this line.
    PlayerVisibility::SetInstance(nullptr);
}

// Checks how the weapon's own test result is turned into an attack status, then the cases that are
// settled without that result.
TEST_F(CombatHelpersTest, AttackStatusFromTheWeaponsTest)
{
    struct Case
    {
        int32_t test;
        bool enabled;
        float rotationRate;
        int32_t status;
    };
    // A target outside the arc gives two answers. With the weapon enabled and a rotation rate of 0
    // the entity can't turn to it; with a rate of 30 the plain AS_OutsideArc is returned. A result
    // that the helper has no status for, here 9, gives AS_None.
    const Case cases[] = {
        {WeaponRecord::AT_CanAttack, true, 0.0f, AS_CanAttack},
        {WeaponRecord::AT_InvalidTarget, true, 0.0f, AS_TargetGone},
        {WeaponRecord::AT_OutOfRange, true, 0.0f, AS_OutOfRange},
        {WeaponRecord::AT_NoLineOfFire, true, 0.0f, AS_NoLineOfFire},
        {WeaponRecord::AT_OutsideArc, true, 0.0f, AS_OutsideArcCantTurn},
        {WeaponRecord::AT_OutsideArc, true, 30.0f, AS_OutsideArc},
        {WeaponRecord::AT_OutsideArc, false, 0.0f, AS_OutsideArc},  // the current weapon
        {9, true, 0.0f, AS_None},
    };
    Entity* gunner = Fighter(simtest::kPlayerA, 0.0f);
    Entity* foe = Fighter(simtest::kEnemy, 10.0f);
    Target target;
    target.SetEntity(*foe);
    for (const Case& c : cases)
    {
        FakeWeapon& weapon = WeaponOf(gunner);
        weapon.attackTest = c.test;
        weapon.enabled = c.enabled;
        weapon.rotationRate = c.rotationRate;
        // `c.enabled` is used twice, as the weapon's state and as the helper's second argument, so
        // the disabled weapon is asked about with false.
        EXPECT_EQ(GetEntityAttackStatus(gunner, c.enabled, target), c.status) << c.test;
    }
    EXPECT_EQ(GetEntityAttackStatus(nullptr, true, target), AS_None);
    Target self;
    self.SetEntity(*gunner);
    // The last row left the weapon's test at 9, which would give AS_None. Getting AS_InvalidTarget
    // for the gunner itself, and for the ally below, shows that those targets are refused whatever
    // the weapon says.
    EXPECT_EQ(GetEntityAttackStatus(gunner, true, self), AS_InvalidTarget);
    Target ally;
    ally.SetEntity(*Fighter(simtest::kAllyOfA, 5.0f));
    EXPECT_EQ(GetEntityAttackStatus(gunner, true, ally), AS_InvalidTarget);
    Target ground;
    ground.SetPosition({3.0f, 0.0f, 3.0f});
    const PropertyBagGroup* unarmed = sim.blueprints.Make("unarmed", {"health_ext"});
    // The ground is no entity that could be refused for its side, so the missing combat extension
    // alone decides this answer.
    EXPECT_EQ(
        GetEntityAttackStatus(sim.Spawn(unarmed, simtest::kPlayerA, 1.0f, 1.0f), true, ground),
        AS_NoCombat);
    // `target` was set while the foe existed and is used again after the foe is deleted. The
    // status must report it as gone and not fall through to the weapon's leftover result.
    sim.world.DeleteEntity(foe->GetID());
    EXPECT_EQ(GetEntityAttackStatus(gunner, true, target), AS_TargetGone);
}

// Checks that the squad helpers take their answer from the member's set-up weapon while it is
// deployed, then which targets are refused whatever the weapon could do.
TEST_F(CombatHelpersTest, SquadsAttackFromTheirSetUpWeapons)
{
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("crew"), simtest::kPlayerA);
    Entity* gunner = Fighter(simtest::kPlayerA, 0.0f);
    squad->AddEntity(*gunner);
    FakeWeapon& weapon = WeaponOf(gunner);
    weapon.setup = 20;
    Entity* foe = Fighter(simtest::kEnemy, 10.0f);
    Target target;
    target.SetEntity(*foe);
    struct Case
    {
        const char* name;
        int32_t state;
        bool inArc;
        int32_t test;
        bool allowArc;
        bool attacks;
    };
    // `allowArc` forgives a target outside the arc and a blocked line of fire, since turning may
    // cure both, but not one out of range. The torn-down row attacks although its test says out of
    // range: a weapon that is not deployed does not hold the squad back.
    const Case cases[] = {
        {"in arc and able", WeaponRecord::WS_Idle, true, WeaponRecord::AT_CanAttack, false, true},
        {"outside the arc", WeaponRecord::WS_Idle, false, WeaponRecord::AT_OutsideArc, false,
         false},
        {"outside the arc, may turn", WeaponRecord::WS_Idle, false, WeaponRecord::AT_OutsideArc,
         true, true},
        {"no line of fire", WeaponRecord::WS_Idle, true, WeaponRecord::AT_NoLineOfFire, false,
         false},
        {"no line of fire, may turn", WeaponRecord::WS_Idle, true, WeaponRecord::AT_NoLineOfFire,
         true, true},
        {"out of range", WeaponRecord::WS_Idle, true, WeaponRecord::AT_OutOfRange, true, false},
        {"torn down: fires without set-up", WeaponRecord::WS_TornDown, false,
         WeaponRecord::AT_OutOfRange, false, true},
    };
    for (const Case& c : cases)
    {
        weapon.state = c.state;
        weapon.inArc = c.inArc;
        weapon.attackTest = c.test;
        EXPECT_EQ(CanSquadAttackTargetFromSetup(squad, target, c.allowArc), c.attacks) << c.name;
        EXPECT_EQ(CanSquadAttackTarget(target, squad, c.allowArc, false), c.attacks) << c.name;
        // Follows `inArc` in every row, the torn-down one included, so neither the weapon's state
        // nor its test result affects this answer.
        EXPECT_EQ(IsTargetOutsideSquadSetupArcs(squad, target), !c.inArc) << c.name;
    }
    // The last row left the weapon torn down and out of arc. It is put back in a state that can
    // attack, so the refusals below are due to the target and not to the weapon.
    weapon.state = WeaponRecord::WS_Idle;
    weapon.inArc = true;
    weapon.attackTest = WeaponRecord::AT_CanAttack;
    EXPECT_TRUE(CanEntityAttackTarget(target, gunner));
    Target own;
    own.SetEntity(*gunner);
    EXPECT_FALSE(CanSquadAttackTarget(own, squad, true, false));
    EXPECT_FALSE(CanEntityAttackTarget(own, gunner));
    Target itself;
    itself.SetSquad(*squad);
    EXPECT_FALSE(CanSquadAttackTarget(itself, squad, true, false));
    EXPECT_FALSE(CanSquadTargetWithAttack(squad, itself, true, false, false));
    Target ally;
    ally.SetEntity(*Fighter(simtest::kAllyOfA, 3.0f));
    EXPECT_FALSE(CanSquadAttackTarget(ally, squad, true, false));
    Target ground;
    ground.SetPosition({4.0f, 0.0f, 4.0f});
    EXPECT_TRUE(CanEntityTargetWithAttack(ground, gunner, true));
    // The attacker itself is passed as a Target here. A squad can act as owner, while a mere
    // position, tried next, can't attack anything.
    Target owner;
    owner.SetSquad(*squad);
    EXPECT_TRUE(CanOwnerTargetWithAttack(owner, target, true));
    EXPECT_FALSE(CanOwnerTargetWithAttack(ground, target, true));
    // An empty Target has no position to compare with the arc, and the answer is then false: not
    // outside.
    EXPECT_FALSE(IsTargetOutsideEntitySetupArc(gunner, Target()));
}

// An empty building (a structure whose hold holds no squad and is not shared) is no target
// while nobody owns it; a squad attacks an owned one only when the order allows structures.
TEST_F(CombatHelpersTest, EmptyBuildingsAreAttackedOnlyAsTheirOwnersWhenTheOrderAllows)
{
    // The squad blueprint and the gunner are plain, so the outcomes below depend on the building's
    // owner, on its hold and on the order's flag.
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("crew"), simtest::kPlayerA);
    Entity* gunner = Fighter(simtest::kPlayerA, 0.0f);
    squad->AddEntity(*gunner);
    const PropertyBagGroup* bunker =
        sim.blueprints.Make("bunker", {"health_ext", "type_ext", "hold_ext", "structure_ext"});
    auto hold = std::make_unique<HoldExtInfo>();
    hold->acceptableTypes.push_back(0);
    hold->numSlots = 4;
    // Make returns a pointer to const, hence the cast. AddBag takes ownership of the bag, so the
    // hold's values must be filled in before the move; `hold` is empty afterwards.
    const_cast<PropertyBagGroup&>(*bunker).AddBag(HoldExtInfo::kKey, std::move(hold));
    const_cast<PropertyBagGroup&>(*bunker).AddBag(StructureExtInfo::kKey,
                                                  std::make_unique<StructureExtInfo>());
    const auto at = [](const Entity* entity)
    {
        Target target;
        target.SetEntity(*entity);
        return target;
    };
    // Both targets are named locals because the rows below keep references to them. The failure
    // message also tells them apart by address.
    const Target unowned = at(sim.Spawn(bunker, Player::InvalidID, 10.0f, 0.0f));
    const Target owned = at(sim.Spawn(bunker, simtest::kEnemy, 12.0f, 0.0f));
    // Without a hold extension the building would be no empty building in the sense of this test,
    // and the checks below would prove nothing, so the test stops here.
    ASSERT_NE(GetEntityHoldExt(owned.GetEntity()), nullptr);
    EXPECT_FALSE(CanEntityAttackTarget(unowned, gunner));
    EXPECT_TRUE(CanEntityAttackTarget(owned, gunner));
    const struct
    {
        const Target& target;
        bool ownedStructures;
        bool attacks;
    } cases[] = {{unowned, false, false},
                 {unowned, true, false},
                 {owned, false, false},
                 {owned, true, true}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(CanSquadAttackTarget(c.target, squad, true, c.ownedStructures), c.attacks)
            << (&c.target == &owned ? "owned" : "unowned") << ", structures " << c.ownedStructures;
    }
    // A shared hold stays a target when empty.
    sim.blueprints.SetValue(bunker, "hold_ext", "shared_hold", 1.0f);
    EXPECT_TRUE(CanEntityAttackTarget(unowned, gunner));
    EXPECT_TRUE(CanSquadAttackTarget(owned, squad, true, false));
}

// A set-up ability: inside the world, and, when the ability asks for a set-up weapon, a member
// with one within the ability's range whose weapon can attack the position.
TEST_F(CombatHelpersTest, ASetUpAbilityNeedsItsWeaponInReachOfThePosition)
{
    // The play area is centred on the origin, so a side of 64 reaches 32 each way. That is the
    // `edge` below, and x = 33 lies outside.
    sim.world.GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("crew"), simtest::kPlayerA);
    Entity* gunner = Fighter(simtest::kPlayerA, 0.0f);
    squad->AddEntity(*gunner);
    FakeWeapon& weapon = WeaponOf(gunner);
    AbilityBag free;
    free.range = 20.0f;
    AbilityBag emplaced;
    emplaced.range = 20.0f;
    // The set-up requirement is the only difference between the two abilities; both have the same
    // range.
    emplaced.requirements = {SetupRequirement()};
    const float edge = 32.0f;
    // The first row is usable although the weapon's test says out of range: without the
    // requirement the weapon is not asked. With it, the reach includes its edge, so x = 20 passes
    // at range 20 and x = 21 fails. A set-up time of 0 leaves the squad with no weapon that meets
    // the requirement.
    const struct
    {
        const char* name;
        const AbilityBag* ability;
        float x;
        int32_t setup, test;
        bool usable;
    } cases[] = {
        {"no set-up requirement", &free, 15.0f, 0, WeaponRecord::AT_OutOfRange, true},
        {"outside the world", &free, edge + 1.0f, 0, WeaponRecord::AT_CanAttack, false},
        {"no set-up weapon", &emplaced, 15.0f, 0, WeaponRecord::AT_CanAttack, false},
        {"in reach, the weapon can attack", &emplaced, 15.0f, 20, WeaponRecord::AT_CanAttack, true},
        {"at the reach's edge", &emplaced, 20.0f, 20, WeaponRecord::AT_CanAttack, true},
        {"beyond the reach", &emplaced, 21.0f, 20, WeaponRecord::AT_CanAttack, false},
        {"in reach, out of the weapon's arc", &emplaced, 15.0f, 20, WeaponRecord::AT_OutsideArc,
         false},
    };
    for (const auto& c : cases)
    {
        weapon.setup = c.setup;
        weapon.attackTest = c.test;
        EXPECT_EQ(CanSquadUseSetupAbilityAt(squad, *c.ability, {c.x, 0.0f, 0.0f}), c.usable)
            << c.name;
    }
    // The position is inside the world and the ability asks for no weapon, so the missing squad
    // alone makes this false.
    EXPECT_FALSE(CanSquadUseSetupAbilityAt(nullptr, free, {0.0f, 0.0f, 0.0f}));
}

TEST_F(CombatHelpersTest, BerserkSquadsAttackAllies)
{
    // The blueprint must name this extension, or the squad would have no behaviour to turn berserk
    // further down.
    const PropertyBagGroup* troop = sim.SquadBlueprint("troop", {"squad_combat_behaviour_ext"});
    Squad* squad = sim.world.CreateSquad(troop, simtest::kPlayerA);
    squad->AddEntity(*Fighter(simtest::kPlayerA, 0.0f));
    Entity* friendly = Fighter(simtest::kAllyOfA, 4.0f);
    Entity* foe = Fighter(simtest::kEnemy, 8.0f);
    Entity* member = sim.world.GetEntityFromID(squad->GetMemberIDs().front());

    EXPECT_FALSE(CanSquadAttackEntity(squad, friendly, true, false, false));
    // With the relationship check off an ally may be attacked. A member of the squad itself is
    // still refused, as the check two lines down shows.
    EXPECT_TRUE(CanSquadAttackEntity(squad, friendly, false, false, false));
    EXPECT_TRUE(CanSquadAttackEntity(squad, foe, true, false, false));
    EXPECT_FALSE(CanSquadAttackEntity(squad, member, false, false, false));  // its own member

    auto* behaviour =
        dynamic_cast<SquadCombatBehaviourExt*>(squad->GetController()->QI(SEXTID_CombatBehaviour));
    ASSERT_NE(behaviour, nullptr);
    behaviour->SetBerserk(true);
    EXPECT_TRUE(CanSquadAttackEntity(squad, friendly, true, false, false));
    // Only the member is passed here; its squad's berserk state must be found through it.
    EXPECT_TRUE(IsValidAttackTarget(friendly, member, true, false, false));
    EXPECT_TRUE(IsValidAttackTargetForAny(friendly, {member}, true, false, false));
    // With no attacker in the list there is nobody for whom the target could be valid, so the
    // answer is false even with every check off.
    EXPECT_FALSE(IsValidAttackTargetForAny(friendly, {}, false, false, false));
}

// The screen refuses a candidate only where the attack check refuses it for its relationship,
// and refuses nothing for an attacker exempt from the relationship.
TEST_F(CombatHelpersTest, TheRelationshipScreenRefusesOnlyWhatTheAttackCheckRefuses)
{
    // The screen is a quick answer given ahead of the full attack check. Each row asks both about
    // the same candidate, so a change to the relationship rules in only one of them shows up here.
    const PropertyBagGroup* troop = sim.SquadBlueprint("troop", {"squad_combat_behaviour_ext"});
    Squad* squad = sim.world.CreateSquad(troop, simtest::kPlayerA);
    squad->AddEntity(*Fighter(simtest::kPlayerA, 0.0f));
    Entity* member = sim.world.GetEntityFromID(squad->GetMemberIDs().front());
    // Belongs to the same player but not to the squad, so it is refused for its owner and not for
    // being a member. That is why a berserk squad may attack it.
    Entity* own = Fighter(simtest::kPlayerA, 2.0f);
    Entity* friendly = Fighter(simtest::kAllyOfA, 4.0f);
    Entity* foe = Fighter(simtest::kEnemy, 8.0f);
    Entity* unowned = Fighter(Player::InvalidID, 10.0f);
    auto* behaviour =
        dynamic_cast<SquadCombatBehaviourExt*>(squad->GetController()->QI(SEXTID_CombatBehaviour));
    ASSERT_NE(behaviour, nullptr);
    const struct
    {
        const char* name;
        Entity* candidate;
        bool checkRelationship, berserk, refused;
    } cases[] = {
        {"own", own, true, false, true},
        {"ally", friendly, true, false, true},
        {"enemy", foe, true, false, false},
        {"unowned", unowned, true, false, false},
        {"ally, relationship not checked", friendly, false, false, false},
        {"ally of a berserk squad", friendly, true, true, false},
        {"own of a berserk squad", own, true, true, false},
    };
    for (const auto& c : cases)
    {
        // The flag is set before the screen is built, and each row gets a new screen. Answers kept
        // from an earlier row would be wrong here: the own fighter is refused in the first row and
        // accepted in the last.
        behaviour->SetBerserk(c.berserk);
        AttackRelationshipScreen screen(*member, c.checkRelationship);
        // Asked twice: the second answer comes from the screen's table of owners.
        for (int pass = 0; pass < 2; ++pass)
        {
            EXPECT_EQ(screen.RefusesAsNoEnemy(*c.candidate), c.refused) << c.name << pass;
        }
        EXPECT_EQ(IsValidAttackTarget(c.candidate, member, c.checkRelationship, false, false),
                  !c.refused)
            << c.name;
    }
}

// MeleeGoesBefore(a, b) is true when b goes first. The criteria come in this order: larger base,
// then the one whose target is not in strike range, smaller damage, smaller id % 17, and at last
// the smaller id.
TEST_F(CombatHelpersTest, MeleeOrder)
{
    struct Case
    {
        const char* name;
        uint32_t id;
        uint32_t otherID;
        float size;
        float otherSize;
        bool striking;
        bool otherStriking;
        float damage;
        float otherDamage;
        bool before;  // the other goes first
    };
    // Each row differs in one criterion and keeps the earlier ones equal. For 44 against 45 the
    // remainders are 10 and 11, which alone would let 44 go first; its target in strike range
    // turns that round. For 20 against 3 both remainders are 3, so the smaller id decides.
    const Case cases[] = {
        {"larger other base", 40, 41, 1.35f, 3.03f, false, false, 10.0f, 10.0f, true},
        {"larger own base", 42, 43, 5.0f, 1.65f, false, false, 10.0f, 10.0f, false},
        {"own target in strike range", 44, 45, 1.35f, 1.35f, true, false, 10.0f, 10.0f, true},
        {"other's target in strike range", 46, 47, 1.35f, 1.35f, false, true, 10.0f, 10.0f, false},
        {"own damage smaller", 48, 49, 1.35f, 1.35f, false, false, 5.0f, 10.0f, false},
        {"own damage larger", 50, 51, 1.35f, 1.35f, false, false, 15.0f, 10.0f, true},
        {"remainder 3 before 4", 20, 4, 1.35f, 1.35f, false, false, 10.0f, 10.0f, false},
        {"equal remainders: 3 before 20", 20, 3, 1.35f, 1.35f, false, false, 10.0f, 10.0f, true},
        {"equal remainders: 20 after 3", 3, 20, 1.35f, 1.35f, false, false, 10.0f, 10.0f, false},
    };
    for (const Case& c : cases)
    {
        Entity* entity = Fighter(simtest::kPlayerA, 0.0f, c.id);
        Entity* other = Fighter(simtest::kEnemy, 1.0f, c.otherID);
        ASSERT_NE(entity, nullptr) << c.name;
        ASSERT_NE(other, nullptr) << c.name;
        // Puts both fighters through the same set-up. The base size is written to the blueprint,
        // which works only because each fighter has one of its own; otherwise the second write
        // would replace the first.
        for (auto [e, size, striking, damage] :
             {std::tuple{entity, c.size, c.striking, c.damage},
              std::tuple{other, c.otherSize, c.otherStriking, c.otherDamage}})
        {
            sim.blueprints.SetValue(e->GetBlueprint(), "melee_ext", "melee_base_size", size);
            simtest::Install<FakeMelee>(*e->GetController()).striking = striking;
            FakeWeapon& weapon = WeaponOf(e);
            weapon.melee = true;
            weapon.damage = damage;
        }
        EXPECT_EQ(MeleeGoesBefore(entity, other), c.before) << c.name;
        // Asks the reverse question: exactly one of the two must go first. If both answers were
        // equal, neither or both would have to give way.
        EXPECT_NE(MeleeGoesBefore(other, entity), c.before) << c.name;  // a strict order
        // The ids are given by hand and id 20 appears in three rows, so each pair must be gone
        // before the next is made.
        sim.world.DeleteEntity(entity->GetID());
        sim.world.DeleteEntity(other->GetID());
    }
    const PropertyBagGroup* plain = sim.blueprints.Make("plain", {"health_ext"});
    Entity* brawler = Fighter(simtest::kPlayerA, 0.0f);
    Entity* bystander = sim.Spawn(plain, simtest::kEnemy, 1.0f, 0.0f);
    EXPECT_TRUE(MeleeGoesBefore(brawler, bystander));  // the other has no melee bag
    EXPECT_FALSE(MeleeGoesBefore(bystander, brawler));
    // An entity without a melee record has a skill of 1, not the 40 that FakeMelee reports.
    EXPECT_EQ(GetEntityMeleeSkill(bystander), 1.0f);
}

// Asks the same question through the entity, the squad and the Target form, and expects them to
// agree on each target.
TEST_F(CombatHelpersTest, WhoCanBeFoughtInMelee)
{
    const PropertyBagGroup* troop = sim.SquadBlueprint("troop");
    Squad* squad = sim.world.CreateSquad(troop, simtest::kPlayerA);
    Entity* brawler = Fighter(simtest::kPlayerA, 0.0f);
    squad->AddEntity(*brawler);
    WeaponOf(brawler).melee = true;
    // The brawler gets both a melee weapon and a melee record. The gunman has neither, and is not
    // in the squad either, so it can't affect the squad's answers.
    simtest::Install<FakeMelee>(*brawler->GetController());
    Entity* gunman = Fighter(simtest::kPlayerA, 0.5f);  // a ranged weapon only

    struct Case
    {
        const char* name;
        uint32_t owner;
        float meleeable;
        bool unconscious;
        int32_t answer;
    };
    const Case cases[] = {
        {"an enemy", simtest::kEnemy, 1.0f, false, MT_CanMelee},
        {"not meleeable", simtest::kEnemy, 0.0f, false, MT_Refused},
        {"an ally", simtest::kAllyOfA, 1.0f, false, MT_Refused},
        {"unconscious", simtest::kEnemy, 1.0f, true, MT_Refused},
    };
    for (const Case& c : cases)
    {
        Entity* target = Fighter(c.owner, 2.0f);
        // Safe to change per row, since each target has a blueprint of its own.
        sim.blueprints.SetValue(target->GetBlueprint(), "health_ext", "is_meleeable", c.meleeable);
        if (c.unconscious)
        {
            simtest::Install<simtest::FakeHealth>(*target->GetController()).unconscious = true;
        }
        EXPECT_EQ(CanMeleeTarget(target, brawler), c.answer) << c.name;
        // The gunman gets MT_NoMelee for every target, even those that would be refused: the
        // attacker's lack of melee is reported ahead of anything wrong with the target.
        EXPECT_EQ(CanMeleeTarget(target, gunman), MT_NoMelee) << c.name;
        EXPECT_EQ(CanSquadMeleeEntity(target, squad), c.answer == MT_CanMelee) << c.name;
        Target asTarget;
        asTarget.SetEntity(*target);
        EXPECT_EQ(CanSquadMeleeTarget(asTarget, squad), c.answer == MT_CanMelee) << c.name;
    }
    Entity* foe = Fighter(simtest::kEnemy, 3.0f);
    EXPECT_TRUE(CanAnyEntityWeaponTarget({gunman, brawler}, foe));
    // A weapon that refuses the target gives MT_Refused and not MT_NoMelee, because the brawler
    // can still fight others. For a list of attackers one accepting weapon is enough, in whichever
    // place it stands, so the answer turns false only when the gunman's refuses too.
    WeaponOf(brawler).accepts = false;  // its weapon refuses the foe
    EXPECT_EQ(CanMeleeTarget(foe, brawler), MT_Refused);
    EXPECT_FALSE(CanEntityWeaponTarget(brawler, foe));
    EXPECT_TRUE(CanAnyEntityWeaponTarget({brawler, gunman}, foe));
    WeaponOf(gunman).accepts = false;
    EXPECT_FALSE(CanAnyEntityWeaponTarget({brawler, gunman}, foe));
    EXPECT_EQ(CanMeleeTarget(nullptr, brawler), MT_NoTarget);
    // No attacker counts as an attacker without melee.
    EXPECT_EQ(CanMeleeTarget(gunman, nullptr), MT_NoMelee);
    EXPECT_TRUE(EntityHasMeleeWeapon(brawler));
    EXPECT_FALSE(EntityHasRangedWeapon(brawler));
    EXPECT_TRUE(EntityHasRangedWeapon(gunman));
    EXPECT_TRUE(DoesSquadHaveMeleeMember(squad));
}

// A squad mate blocks the mover when it is close enough and also goes first in the melee order.
// Each row puts one candidate in the squad and spoils at most one of the two conditions.
TEST_F(CombatHelpersTest, MeleeBlockersInTheSquad)
{
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("pack"), simtest::kPlayerA);
    Entity* mover = Fighter(simtest::kPlayerA, 0.0f, 30);  // 30 % 17 = 13
    squad->AddEntity(*mover);
    simtest::Install<FakeMelee>(*mover->GetController());
    struct Case
    {
        const char* name;
        float x;
        float size;
        uint32_t id;
        float allowance;
        bool blocks;
    };
    // The mover's base is 1.35: a candidate blocks within its own size + 1.35 - allowance.
    const Case cases[] = {
        {"close, and goes first", 2.0f, 1.35f, 29, 0.0f, true},  // 29 % 17 = 12 < 13
        {"close, but gives way", 2.0f, 1.35f, 31, 0.0f, false},  // 31 % 17 = 14 > 13
        {"beyond its reach", 2.8f, 1.35f, 28, 0.0f, false},
        {"the allowance shortens", 2.0f, 1.35f, 27, 1.0f, false},
        {"a large base reaches far and goes first", 4.0f, 3.03f, 35, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        Entity* other = Fighter(simtest::kPlayerA, c.x, c.id);
        squad->AddEntity(*other);
        sim.blueprints.SetValue(other->GetBlueprint(), "melee_ext", "melee_base_size", c.size);
        simtest::Install<FakeMelee>(*other->GetController());
        // Starts as something other than null, so the check below also proves that a failed search
        // clears the result.
        Entity* blocker = mover;
        EXPECT_EQ(FindMeleeBlocker(mover, nullptr, blocker, c.allowance), c.blocks) << c.name;
        EXPECT_EQ(blocker, c.blocks ? other : nullptr) << c.name;
        // The second argument names a mate to leave out. With the only candidate left out, nothing
        // can block.
        EXPECT_FALSE(FindMeleeBlocker(mover, other, blocker, c.allowance)) << c.name;
        // Removes the candidate, so that the next row again has one mate to judge.
        sim.world.DeleteEntity(other->GetID());
    }
    Entity* loner = Fighter(simtest::kPlayerA, 1.0f);
    Entity* blocker = loner;
    EXPECT_FALSE(FindMeleeBlocker(loner, nullptr, blocker, 0.0f));  // no squad
    EXPECT_EQ(blocker, nullptr);
}

TEST_F(CombatHelpersTest, MatesOfMixedBlueprintsBlockByTheirOwnBagAndBase)
{
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("pack"), simtest::kPlayerA);
    Entity* mover = Fighter(simtest::kPlayerA, 0.0f, 30);  // base 1.35
    // Without melee_ext. Its mate has id 29 and stands 2 away, so it would pass on remainder (12 <
    // 13) and distance; the missing bag alone rules it out.
    const PropertyBagGroup* bagless =
        sim.blueprints.Make("bagless", {"health_ext", "type_ext", "combat_ext"});
    const PropertyBagGroup* large =
        sim.blueprints.Make("large", {"health_ext", "type_ext", "combat_ext", "melee_ext"});
    sim.blueprints.SetValue(large, "melee_ext", "melee_base_size", 3.03f);
    // In member order: close but without a melee bag, a large base beyond its reach (5 > 3.03 +
    // 1.35), a mate of the mover's own blueprint that gives way (31 % 17 > 30 % 17), then a
    // large base within its reach. Each mate answers for its own blueprint, read again whenever
    // the blueprint changes from one mate to the next.
    Entity* mates[] = {
        Fighter(simtest::kPlayerA, 2.0f, 29, bagless),
        Fighter(simtest::kPlayerA, 5.0f, 36, large),
        Fighter(simtest::kPlayerA, 2.0f, 31, mover->GetBlueprint()),
        Fighter(simtest::kPlayerA, -4.0f, 35, large),
    };
    // The mover joins first and the mates follow in array order, which is the member order the
    // search is meant to go through.
    squad->AddEntity(*mover);
    simtest::Install<FakeMelee>(*mover->GetController());
    for (Entity* mate : mates)
    {
        squad->AddEntity(*mate);
        // Every mate gets a melee record, the one without a bag included, so the difference
        // between them lies in the blueprint.
        simtest::Install<FakeMelee>(*mate->GetController());
    }
    Entity* blocker = nullptr;
    EXPECT_TRUE(FindMeleeBlocker(mover, nullptr, blocker, 0.0f));
    EXPECT_EQ(blocker, mates[3]);
    // The last mate, 4 away with a reach of 4.38, was the only one to qualify. Leaving it out must
    // end in null, not in one of the mates passed over before.
    EXPECT_FALSE(FindMeleeBlocker(mover, mates[3], blocker, 0.0f));
    EXPECT_EQ(blocker, nullptr);
}

// An exclusive target narrows what the whole squad may attack. The rule must hold for the member's
// check as well as for the squad's.
TEST_F(CombatHelpersTest, ASquadKeepingAnExclusiveTargetAttacksNothingElse)
{
    const PropertyBagGroup* troop = sim.SquadBlueprint("troop", {"squad_combat_behaviour_ext"});
    Squad* squad = sim.world.CreateSquad(troop, simtest::kPlayerA);
    squad->AddEntity(*Fighter(simtest::kPlayerA, 0.0f));
    Entity* member = sim.world.GetEntityFromID(squad->GetMemberIDs().front());
    Entity* chosen = Fighter(simtest::kEnemy, 4.0f);
    Entity* other = Fighter(simtest::kEnemy, 8.0f);
    auto* behaviour =
        dynamic_cast<SquadCombatBehaviourExt*>(squad->GetController()->QI(SEXTID_CombatBehaviour));
    ASSERT_NE(behaviour, nullptr);
    // Taken before the exclusive target is set, so the later refusal of the same foe is due to
    // that target alone.
    EXPECT_TRUE(IsValidAttackTarget(other, member, true, false, false));
    Target exclusive;
    exclusive.SetEntity(*chosen);
    behaviour->SetExclusiveTarget(exclusive);
    Target aimed;
    aimed.SetEntity(*other);
    EXPECT_TRUE(IsTargetExcludedBySquad(squad, aimed));
    EXPECT_FALSE(IsTargetExcludedBySquad(squad, exclusive));
    EXPECT_FALSE(IsValidAttackTarget(other, member, true, false, false));
    EXPECT_TRUE(IsValidAttackTarget(chosen, member, true, false, false));
    EXPECT_FALSE(CanSquadAttackEntity(squad, other, true, false, false));
}

TEST_F(CombatHelpersTest, RangedFireNeedsAnEnabledRangedWeaponOutOfBlockingCover)
{
    Entity* gunner = Fighter(simtest::kPlayerA, 0.0f);
    FakeWeapon& weapon = WeaponOf(gunner);
    struct Case
    {
        bool melee;
        bool enabled;
        bool fires;
    };
    // A disabled rifle is still carried, but fires nothing.
    const Case cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    for (const Case& c : cases)
    {
        weapon.melee = c.melee;
        weapon.enabled = c.enabled;
        EXPECT_EQ(CanEntityFireRanged(gunner), c.fires) << c.melee << c.enabled;
        EXPECT_EQ(EntityHasRangedWeapon(gunner), !c.melee) << c.melee << c.enabled;
    }
    // Each of these squad and entity helpers accepts null and answers no.
    EXPECT_FALSE(CanEntityFireRanged(nullptr));
    EXPECT_FALSE(CanSquadFireRanged(nullptr));
    EXPECT_FALSE(SquadHasPrimaryWeaponMember(nullptr));
    // Without a combat extension of the game's own: no ground attack.
    EXPECT_FALSE(CanEntityAttackGround(gunner));
    EXPECT_EQ(GetStrategicPointCapturer(gunner), nullptr);
    Target target;
    target.SetEntity(*gunner);
    EXPECT_FALSE(IsTargetExcludedBySquad(nullptr, target));
    // A melee fighter never yields its path to another with a melee bag.
    EXPECT_FALSE(YieldsMeleePathTo(gunner, Fighter(simtest::kPlayerA, 4.0f)));
    EXPECT_FALSE(YieldsMeleePathTo(nullptr, gunner));
    EXPECT_FALSE(IsSquadInMeleeMode(nullptr));
}

// Results are compared bit for bit, so even a change in the last bit of the float arithmetic
// fails, and so does a negative zero where 0 is expected.
TEST(ArmourMitigation, TheCurveAsTuned)
{
    bool guarded = false;
    // The factor for a maximum defence of 100 that gives half the mitigation at 25. A logarithmic
    // curve ln(1 + a x) / ln(1 + a) is one half at x = 0.25 when a = 8, so the factor is ln 9 = 2
    // ln 3.
    const float k = ModTuning::CombatInfo::ComputeMitigationCurveFactor(100, 25, guarded);
    ASSERT_FALSE(guarded);
    // Fatal, because the rows below that use `k` have expected bits that hold for this exact value
    // only.
    ASSERT_EQ(std::bit_cast<uint32_t>(k), 0x400C9F54u);  // 2 ln 3
    struct Case
    {
        int32_t defence;
        int32_t piercing;
        int32_t maximumDefence;
        float curveFactor;
        uint32_t bits;
    };
    // The highest mitigation is 0.5 in all rows, and piercing is taken off the defence first. In
    // the row with 50 and 10, d = 40, so the curve gives ln(1 + 8 x 0.4) / ln 9 = 0.653, and half
    // of that is about 0.327. A defence of 150 over a maximum of 100 is held at 0.5.
    const Case cases[] = {
        {25, 0, 100, 0.0f, 0x3E000000u},   // k = 0: linear, 0.25 x 0.5
        {150, 0, 100, 0.0f, 0x3F000000u},  // beyond the effective maximum: the maximum
        {10, 0, 0, 0.0f, 0x3F000000u},     // no effective maximum: the maximum
        {10, 30, 100, 0.0f, 0x00000000u},  // piercing above defence: 0, never the minimum
        {10, 30, 100, k, 0x00000000u},
        {25, 0, 100, k, 0x3E800000u},   // at the half-mitigation defence: half of 0.5
        {50, 10, 100, k, 0x3EA733DCu},  // d = 40 on the logarithmic curve
        {100, 0, 100, k, 0x3F000000u},
    };
    for (const Case& c : cases)
    {
        const float mitigation =
            ComputeArmourMitigation(c.defence, c.piercing, 0.5f, c.maximumDefence, c.curveFactor);
        EXPECT_EQ(std::bit_cast<uint32_t>(mitigation), c.bits)
            << c.defence << " " << c.piercing << " " << mitigation;
    }
    // Nobody to ask means no mitigation.
    EXPECT_EQ(GetArmourMitigation(nullptr, 0), 0.0f);
}
}  // namespace
