// Direct fire on a gunner whose hardpoint 0 holds a rifle: placing it puts the rifle under
// manual control and runs the activation actions, shots heat it up to an overheat that only
// the cooling after the recovery delay ends, the cursor follows the heat, aim orders lock the
// combat target on a point or a live entity, a shoot-off order hands the rifle back, and the
// set-direct-fire-bag action switches the blueprint even of a switched-off extension.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/setdirectfirebagaction.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/directfireext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/directfirebag.h"
#include "game/gamemod/simulation/propertybags/directfireextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

namespace
{
using simtest::kAllyOfA;
using simtest::kEnemy;
using simtest::kPlayerA;

// Drives the direct fire extension through its event and command entry points and checks the heat,
// the active flag, the locked target and the rifle's fire mode that result. The fixture wires a
// rifle, a direct fire group and the extension's info bag into gunner blueprints, whose bags point
// back at counting actions owned by the fixture. Tests spawn a gunner first, then feed it made-up
// shots and steps, so heat changes by exact amounts and no real firing or timing is involved. The
// counting action only tallies its runs and hands back no running action.
class CountingAction final : public ActionInfo
{
public:
    bool Load(AttributesInterface&) override { return true; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer&, const Target&,
                                    const ActionExecuteContext&) const override
    {
        ++runs;
        return nullptr;
    }
    // Mutable because Execute is const; the tests read this count to see how often the extension
    // ran its action list.
    mutable int runs = 0;
};

class DirectFire : public ::testing::Test
{
protected:
    // The order matters: the gunners take the rifle and the cannon group by pointer, so both must
    // exist before MakeGunner runs.
    void SetUp() override
    {
        rifle = weapons.Make("weapons\\rifle", 10.0f, 5, 40.0f);
        cannon = MakeDirectFire("direct_fire\\cannon");
        hot = MakeDirectFire("direct_fire\\hot");
        DirectFireBag& bag = Bag(cannon);
        // The bag keeps the address of a fixture member, so the counter has to outlive whatever
        // may still run the list.
        bag.onActivateAbilitySelfActions = {&activated};
        bag.heatMax = 100.0f;
        // With a threshold of 50, one shot (30) stays below it and the second (60) crosses it.
        bag.heatPerShot = 30.0f;
        bag.overheatThreshold = 50.0f;
        // A chance of 100 takes the randomness out: crossing the threshold overheats for certain.
        bag.overheatThresholdChance = 100.0f;
        // Differs from the overheat delay of 3 on purpose, so a test can tell which of the two
        // delays was started.
        bag.heatRecoveryDelay = 1;
        bag.heatRecoveryPerStep = 10.0f;
        bag.overheatRecoveryDelay = 3;
        bag.overheatActions = {&overheated};
        bag.targetEntity = true;
        bag.alwaysFaceTargetWhileAiming = false;
        bag.alwaysTryFaceTargetWhenAimingOutOfAngle = false;
        bag.cursorKeys = {dca::GetKey("cool"), dca::GetKey("warm"), dca::GetKey("hot"),
                          dca::GetKey("glowing")};
        gunner = MakeGunner("gunner", false);
        shyGunner = MakeGunner("shy_gunner", true);
        target = simtest::MakeCombatUnit(sim.blueprints, "target", 100.0f, {});
    }

    const PropertyBagGroup* MakeDirectFire(const std::string& name)
    {
        // The id is taken from the number of groups made so far, so cannon gets 1 and hot gets 2
        // and they never share one.
        auto group = std::make_unique<PropertyBagGroup>(name, name, DirectFireBag::kGroupType,
                                                        static_cast<uint32_t>(groups.size() + 1));
        group->AddBag(DirectFireBag::kKey, std::make_unique<DirectFireBag>());
        group->SetLoadComplete();
        groups.push_back(std::move(group));
        // The vector owns the group through a unique_ptr, so the returned pointer stays valid when
        // later groups make the vector grow.
        return groups.back().get();
    }
    // Builds a combat unit with the rifle on its only hardpoint, then adds the info bag that ties
    // this hardpoint to the cannon group. Both gunners come from here and differ only in their
    // name and in whether the extension starts switched off.
    const PropertyBagGroup* MakeGunner(const std::string& name, bool disabledByDefault)
    {
        const PropertyBagGroup* blueprint = simtest::MakeCombatUnit(
            sim.blueprints, name, 100.0f, {{simtest::TestWeaponBlueprints::Entry(rifle)}}, nullptr,
            {"directfire_ext"});
        auto info = std::make_unique<DirectFireExtInfo>();
        info->hardpointGroups = {cannon};
        info->disabledByDefault = disabledByDefault;
        // The helper returns a const blueprint, so the cast is needed to add the bag; this has to
        // happen before an entity is spawned from it.
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(DirectFireExtInfo::kKey, std::move(info));
        return blueprint;
    }
    // Opens a finished group for editing. A change reaches gunners that are already spawned too:
    // the heat test sets the chance to 0 in mid-test and expects the next shots to obey it.
    static DirectFireBag& Bag(const PropertyBagGroup* group)
    {
        return const_cast<DirectFireBag&>(*Query<DirectFireBag>(*group));
    }
    // Nothing is checked for null here, so pass only entities that have the combat extension and a
    // weapon on their primary hardpoint.
    static Weapon& Rifle(const Entity& entity)
    {
        return *CombatExt::Of(entity)->GetPrimaryHardpoint()->GetCurrentWeapon();
    }
    // An idle gunner of player A, its direct fire active.
    Entity* SpawnGunner()
    {
        Entity* entity = sim.Spawn(gunner, kPlayerA, 0.0f, 0.0f);
        entity->GetController()->RefreshStateProcessingRequired();
        sim.world.Simulate();  // the idle state starts
        return entity;
    }
    // Reports a shot to the extension without firing the rifle, so heat rises by heatPerShot and
    // nothing else has to be set up.
    static void Shot(DirectFireExt& ext) { ext.OnModEvent(WeaponFiredEvent(0, nullptr)); }
    // Sends one execute event without simulating the world, so a test decides exactly how many
    // cooling steps have passed.
    static void Step(DirectFireExt& ext) { ext.OnEvent(SimEvent(SimEvent::SE_Execute)); }

    // Members are destroyed in reverse order: the world and its entities go first, then the
    // weapons and the counters, and the groups that point at the counters go last.
    std::vector<std::unique_ptr<PropertyBagGroup>> groups;
    CountingAction activated;
    CountingAction overheated;
    simtest::TestWeaponBlueprints weapons;
    simtest::SimWorld sim;
    const PropertyBagGroup* rifle = nullptr;
    const PropertyBagGroup* cannon = nullptr;
    const PropertyBagGroup* hot = nullptr;
    const PropertyBagGroup* gunner = nullptr;
    const PropertyBagGroup* shyGunner = nullptr;
    const PropertyBagGroup* target = nullptr;
};

TEST_F(DirectFire, PlacingActivatesAndPutsTheHardpointUnderManualFire)
{
    Entity* entity = SpawnGunner();
    DirectFireExt* ext = DirectFireExt::Of(*entity);
    ASSERT_NE(ext, nullptr);
    EXPECT_TRUE(ext->IsActive());
    EXPECT_EQ(ext->GetDirectFireGroup(), cannon);
    // Exactly one run: spawning and the first tick together must not activate it twice.
    EXPECT_EQ(activated.runs, 1);
    EXPECT_TRUE(Rifle(*entity).IsManualFire());
    EXPECT_TRUE(Rifle(*entity).IsHoldingFire());
    EXPECT_TRUE(CanWeaponEntityUseDirectFire(*entity));

    // Leaving manual fire while the extension is on puts the rifle back into it.
    Rifle(*entity).ExitManualFire();
    EXPECT_TRUE(Rifle(*entity).IsManualFire());

    // Switched off by its blueprint at creation, it never activates.
    Entity* shy = sim.Spawn(shyGunner, kPlayerA, 5.0f, 0.0f);
    DirectFireExt* off = DirectFireExt::Of(*shy);
    // A switched-off extension still exists and can be looked up; only its enabled and active
    // flags tell it apart.
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(shy->GetController()->IsEnabledExtension(EXTID_DirectFire));
    EXPECT_FALSE(off->IsActive());
    EXPECT_FALSE(Rifle(*shy).IsManualFire());
    EXPECT_FALSE(CanWeaponEntityUseDirectFire(*shy));
}

// The controller's events switch direct fire: 0 and 12 on (for a living, spawned entity), 2
// and 13 off; other events leave it as it is.
TEST_F(DirectFire, TheControllersEventsSwitchItOnAndOff)
{
    DirectFireExt& ext = *DirectFireExt::Of(*SpawnGunner());
    // The rows run in order on one extension that starts active, so each row builds on the state
    // the one before left. SE_OwnerChanged comes once while it is off and once while it is on, to
    // show that it keeps either state. SE_Killed is only the event: the entity stays alive, which
    // is why SE_Placed can switch it on again.
    const struct
    {
        SimEvent::Code code;
        bool active;
    } cases[] = {
        {SimEvent::SE_CollisionChangedToo, false},
        {SimEvent::SE_CollisionChanged, true},
        {SimEvent::SE_Killed, false},
        {SimEvent::SE_OwnerChanged, false},
        {SimEvent::SE_Placed, true},
        {SimEvent::SE_OwnerChanged, true},
    };
    for (const auto& c : cases)
    {
        ext.OnEvent(SimEvent(c.code));
        EXPECT_EQ(ext.IsActive(), c.active) << c.code;
    }
}

TEST_F(DirectFire, HeatOverheatsAndCoolsOnlyAfterTheRecoveryDelay)
{
    DirectFireExt& ext = *DirectFireExt::Of(*SpawnGunner());
    Shot(ext);
    EXPECT_FLOAT_EQ(ext.GetHeat(), 30.0f);
    EXPECT_FALSE(ext.IsOverheated()) << "below the threshold";
    EXPECT_EQ(ext.GetDirectFireCursorKey(), dca::GetKey("cool"));
    Shot(ext);
    EXPECT_FLOAT_EQ(ext.GetHeat(), 60.0f);
    EXPECT_TRUE(ext.IsOverheated());
    EXPECT_EQ(overheated.runs, 1);
    EXPECT_EQ(ext.GetHeatDelay(), 3) << "the overheat recovery delay";
    EXPECT_EQ(ext.GetDirectFireCursorKey(), dca::GetKey("hot")) << "60 % of four keys";

    // These three steps use up the delay of 3; cooling starts with the step after them.
    for (int step = 0; step < 3; ++step)
    {
        Step(ext);
    }
    EXPECT_FLOAT_EQ(ext.GetHeat(), 60.0f) << "no cooling during the delay";
    for (int step = 0; step < 5; ++step)
    {
        Step(ext);
    }
    // 60 - 5 x 10 = 10. That is far below the threshold of 50, yet the overheat goes on, since
    // crossing back under the threshold does not end it.
    EXPECT_FLOAT_EQ(ext.GetHeat(), 10.0f);
    EXPECT_TRUE(ext.IsOverheated());
    Step(ext);
    EXPECT_FLOAT_EQ(ext.GetHeat(), 0.0f);
    EXPECT_FALSE(ext.IsOverheated()) << "ends at exactly 0";

    // At most heat_max; with no chance the weapon never overheats.
    Bag(cannon).overheatThresholdChance = 0.0f;
    // Starting from 0 with no step in between, five shots would add up to 150; the heat stops at
    // heatMax.
    for (int shot = 0; shot < 5; ++shot)
    {
        Shot(ext);
    }
    EXPECT_FLOAT_EQ(ext.GetHeat(), 100.0f);
    EXPECT_FALSE(ext.IsOverheated());
}

TEST_F(DirectFire, AimOrdersLockTheTargetAndShootOffHandsTheRifleBack)
{
    Entity* entity = SpawnGunner();
    Entity* victim = sim.Spawn(target, kEnemy, 0.0f, 10.0f);
    DirectFireExt& ext = *DirectFireExt::Of(*entity);
    CombatExt& combat = *CombatExt::Of(*entity);
    // Sends an aim order that carries both a point and a second target, which may be empty, and
    // returns whether the extension accepted it. It comes from the gunner's owner unless another
    // player is named.
    auto aim = [&](const Target& point, const Target& at, uint32_t player = kPlayerA)
    {
        std::unique_ptr<WorldCommand> order = WorldDoCommandEntity(
            CMD_DirectControlAim, false, sim.world.GetPlayerFromID(player), *entity);
        PackCustomData(*order, DirectControlAimData{point, at});
        return ext.PerformCommand(*order);
    };
    Target point;
    point.SetPosition({3.0f, 0.0f, 8.0f});
    Target onVictim;
    onVictim.SetEntity(*victim);

    // Another player's aim, an ally's included, is refused.
    for (const uint32_t stranger : {kAllyOfA, kEnemy})
    {
        EXPECT_FALSE(aim(point, Target(), stranger));
        // Equal to an empty target: the refused order left nothing locked.
        EXPECT_EQ(combat.GetLockedTarget(), Target());
    }
    EXPECT_TRUE(aim(point, Target()));
    EXPECT_EQ(combat.GetLockedTarget(), point);
    EXPECT_TRUE(aim(point, onVictim));
    EXPECT_EQ(combat.GetLockedTarget(), onVictim) << "the blueprint lets it aim at entities";
    // Clearing the flag by hand leaves the entity in the world, so the order still names an
    // existing entity that is just no longer alive.
    victim->ClearEntityFlag(Entity::EF_Alive);
    EXPECT_TRUE(aim(point, onVictim));
    EXPECT_EQ(combat.GetLockedTarget(), point) << "a dead entity falls back to the point";

    std::unique_ptr<WorldCommand> foreign = WorldDoCommandEntity(
        CMD_DirectControlShoot, false, sim.world.GetPlayerFromID(kEnemy), *entity);
    PackCustomData(*foreign, BoolData{false});
    EXPECT_FALSE(ext.PerformCommand(*foreign));
    EXPECT_TRUE(Rifle(*entity).IsManualFire()) << "still under the owner's hand";
    std::unique_ptr<WorldCommand> shoot = WorldDoCommandEntity(
        CMD_DirectControlShoot, false, sim.world.GetPlayerFromID(kPlayerA), *entity);
    PackCustomData(*shoot, BoolData{false});
    EXPECT_TRUE(ext.PerformCommand(*shoot));
    // This lasts, unlike the bare ExitManualFire of the placing test, which is undone at once
    // while the extension is on.
    EXPECT_FALSE(Rifle(*entity).IsManualFire());
    std::unique_ptr<WorldCommand> other =
        WorldDoCommandEntity(CMD_Face, false, sim.world.GetPlayerFromID(kPlayerA), *entity);
    // Sent by the owner, so it is the kind of command that is refused here, not the player.
    EXPECT_FALSE(ext.PerformCommand(*other));
}

TEST_F(DirectFire, TheSetBagActionSwitchesEvenASwitchedOffExtension)
{
    Entity* active = SpawnGunner();
    Entity* shy = sim.Spawn(shyGunner, kPlayerA, 5.0f, 0.0f);
    SetDirectFireBagAction action;
    action.directFireGroup = hot;
    for (Entity* entity : {active, shy})
    {
        Target on;
        on.SetEntity(*entity);
        // The action has no owner here; it finds the extension through the entity in its target.
        action.Execute(ConstOwnerPointer(), on, DefaultActionExecuteContext());
        EXPECT_EQ(DirectFireExt::Of(*entity)->GetDirectFireGroup(), hot);
    }
    EXPECT_TRUE(DirectFireExt::Of(*active)->IsActive()) << "switched off and on around it";
    // Switching the blueprint must not switch the extension on as a side effect.
    EXPECT_FALSE(DirectFireExt::Of(*shy)->IsActive());
}
}  // namespace
