// The actions that change what a unit fights with, on riflemen in a small world: adding a weapon
// a hardpoint offers already changes nothing, switching goes only to an offered weapon, a removed
// weapon comes back when its group ends; an extra on-hit list reaches a squad's newcomers and
// leaves everyone when it stops; a tracer switch gives the listed weapons other effects for its
// time and takes them back when asked; a direct hit fires its rounds at one member of a squad
// and gives the weapon back after its last round; an off-map barrage drops exactly its salvoes on
// its own clock, skips shells that cannot fly and ends at once without a projectile.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/actions/addweaponaction.h"
#include "game/gamemod/simulation/actions/addweaponhitactioninfo.h"
#include "game/gamemod/simulation/actions/changeweaponaction.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/directhitweaponaction.h"
#include "game/gamemod/simulation/actions/generatewargeardropaction.h"
#include "game/gamemod/simulation/actions/munitiontracerswitchaction.h"
#include "game/gamemod/simulation/actions/offmapartilleryaction.h"
#include "game/gamemod/simulation/actions/removeweaponaction.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
using simtest::kPlayerA;

// Counts the targets it runs against.
class CountingAction final : public ActionInfo
{
public:
    bool Load(AttributesInterface&) override { return true; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer&, const Target&,
                                    const ActionExecuteContext&) const override
    {
        // No state comes back, so the run is over at once and the count is all it leaves behind.
        // Execute is const, which is why the counter is mutable.
        ++runs;
        return nullptr;
    }
    mutable int runs = 0;
};

// Shared ground for the weapon tests: a world, three weapon blueprints and a rifleman whose single
// hardpoint offers the rifle alone. The weapon blueprints are declared before the world, so they
// are destroyed after it and after the units that use them.
class WeaponActions : public ::testing::Test
{
protected:
    WeaponActions()
    {
        rifle = weapons.Make("weapons\\rifle", 10.0f, 5, 40.0f);
        flamer = weapons.Make("weapons\\flamer", 30.0f, 5, 20.0f);
        pistol = weapons.Make("weapons\\pistol", 5.0f, 5, 20.0f);
        rifleman = simtest::MakeCombatUnit(sim.blueprints, "rifleman", 100.0f,
                                           {{simtest::TestWeaponBlueprints::Entry(rifle)}});
        squadBlueprint = sim.SquadBlueprint("squad");
    }
    // Runs an action with an empty owner, so whatever a test sees was worked out from the target
    // alone. The caller must keep the returned state as long as the effect is to be undone by it.
    std::unique_ptr<Action> Run(const ActionInfo& action, const Target& target) const
    {
        return action.Execute(ConstOwnerPointer(), target, DefaultActionExecuteContext());
    }
    static Target On(Entity& entity)
    {
        Target target;
        target.SetEntity(entity);
        return target;
    }
    static WeaponHardPoint& Mount(const Entity& entity)
    {
        // Both pointers are followed unchecked: the entity must have a combat extension and a
        // primary hardpoint, as every rifleman made here does.
        return *CombatExt::Of(entity)->GetPrimaryHardpoint();
    }

    simtest::TestWeaponBlueprints weapons;
    simtest::SimWorld sim;
    const PropertyBagGroup* rifle = nullptr;
    const PropertyBagGroup* flamer = nullptr;
    const PropertyBagGroup* pistol = nullptr;
    const PropertyBagGroup* rifleman = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
};

// One unit goes through the whole chain, and each step starts from what the one before left: add
// the flamer, switch to it, remove it, get it back.
TEST_F(WeaponActions, AddChangeAndRemoveWeapons)
{
    Entity* unit = sim.Spawn(rifleman, kPlayerA, 0.0f, 0.0f);
    AddWeaponAction add;
    add.weapon = simtest::TestWeaponBlueprints::Entry(flamer);
    Run(add, On(*unit));
    // The second run finds the flamer already in the table, so the size stays at 2: the rifle and
    // one flamer.
    Run(add, On(*unit));
    EXPECT_EQ(Mount(*unit).GetWeaponTable().size(), 2u) << "added once";
    add.hardpoint = 5;
    Run(add, On(*unit));  // no such hardpoint: nothing

    ChangeWeaponAction change;
    // The pistol has a blueprint but was never added to this hardpoint, so the rifle must stay in
    // hand.
    change.weapon = pistol;  // not offered
    Run(change, On(*unit));
    EXPECT_EQ(Mount(*unit).GetCurrentEntry().weapon, rifle);
    change.weapon = flamer;
    Run(change, On(*unit));
    EXPECT_EQ(Mount(*unit).GetCurrentEntry().weapon, flamer);

    // The action is told no weapon. What it takes away is the flamer, the weapon in use since the
    // switch above.
    RemoveWeaponAction remove;
    EXPECT_FALSE(remove.CheckTarget(ConstOwnerPointer(), Target())) << "no entity";
    // The state has to be held: it is what brings the weapon back when it is stopped.
    std::unique_ptr<Action> state = Run(remove, On(*unit));
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(Mount(*unit).HasWeaponEntry(flamer));
    // Two outcomes are accepted, no current weapon at all or one that is disabled, because in
    // either case nothing is fired.
    const Weapon* left = Mount(*unit).GetCurrentWeapon();
    EXPECT_TRUE(left == nullptr || !left->IsEnabled()) << "it fires no more";
    state->Stop();
    EXPECT_TRUE(Mount(*unit).HasWeaponEntry(flamer)) << "back when its group ends";
    // Being back in the table is not enough: the flamer must also be the weapon in use again, and
    // enabled, as it was before the removal.
    EXPECT_EQ(Mount(*unit).GetCurrentEntry().weapon, flamer);
    ASSERT_NE(Mount(*unit).GetCurrentWeapon(), nullptr);
    EXPECT_TRUE(Mount(*unit).GetCurrentWeapon()->IsEnabled());
}

TEST_F(WeaponActions, AnExtraOnHitListReachesNewcomersAndLeavesEveryoneOnStop)
{
    Squad* squad = sim.SpawnSquad(squadBlueprint, rifleman, kPlayerA, 2, 0.0f, 0.0f);
    // The action info takes a plain pointer to this object, so it is declared first and outlives
    // both the info and the state.
    auto counting = std::make_unique<CountingAction>();
    AddWeaponOnHitActionInfo hang;
    hang.extraActions = {counting.get()};
    Target squadTarget;
    squadTarget.SetSquad(*squad);
    std::unique_ptr<Action> state = Run(hang, squadTarget);
    ASSERT_NE(state, nullptr);
    Entity* newcomer = sim.Spawn(rifleman, kPlayerA, 3.0f, 0.0f);
    // The newcomer joins after the action has run. A single pass over the members at that time
    // would miss it, so the list has to reach it through the squad.
    squad->AddEntity(*newcomer);
    // Starts the count afresh and runs the extra lists of stance 0 and stance 1 on each present
    // member. With three members a list hung on one stance gives 3, and a list hung on both would
    // give 6.
    auto runAll = [&]
    {
        counting->runs = 0;
        for (uint32_t id : squad->GetMemberIDs())
        {
            Entity* member = sim.world.GetEntityFromID(id);
            CombatExt::Of(*member)->RunExtraOnHitActions(0, On(*member));
            CombatExt::Of(*member)->RunExtraOnHitActions(1, On(*member));
        }
        return counting->runs;
    };
    EXPECT_EQ(runAll(), 3) << "the ranged stance of all three";
    state->Stop();
    EXPECT_EQ(runAll(), 0);

    // The same info again, now without a state to stop. The newcomer is a member by this time, so
    // the count is again 3 from the first run on.
    hang.permanent = true;
    EXPECT_EQ(Run(hang, squadTarget), nullptr) << "permanent: no state";
    EXPECT_EQ(runAll(), 3);
}

// Adds a mortar whose shell is a bare blueprint, a spotter who lends the barrage his player, and a
// fixed spot to aim at. Tests change the barrage or the shell before they call Execute.
class OffMapBarrage : public WeaponActions
{
protected:
    OffMapBarrage()
    {
        shell = sim.blueprints.Make("shell", {});
        mortar = weapons.Make("weapons\\mortar", 50.0f, 5, 80.0f);
        // The query hands out a const bag, and the projectile is written straight into the
        // blueprint. This has to happen before a barrage is executed with the mortar.
        const_cast<WeaponBag&>(*Query<WeaponBag>(*mortar)).projectile = shell;
        barrage.weapon = mortar;
        barrage.radius = 5.0f;
        spotter = sim.Spawn(rifleman, kPlayerA, 0.0f, 0.0f);
        target.SetPosition({10.0f, 0.0f, 10.0f});
    }
    // The updates on which the barrage went on, until it ended (at most `limit`).
    int Updates(Action& state, int limit) const
    {
        // The final update, the one that returns false, is counted too by the added 1. A barrage
        // that ends on its first update gives 0 + 1 = 1, and one that never ends gives limit + 1,
        // which no expected value matches.
        int updates = 0;
        while (updates < limit && state.Update())
        {
            ++updates;
        }
        return updates + 1;
    }

    const PropertyBagGroup* shell = nullptr;
    const PropertyBagGroup* mortar = nullptr;
    OffMapArtilleryAction barrage;
    Entity* spotter = nullptr;
    Target target;
};

TEST_F(OffMapBarrage, ExactlyItsSalvoesOnItsOwnClock)
{
    struct Case
    {
        const char* name;
        uint32_t salvoes;
        uint32_t ticks;
        int updates;
    };
    // The expected count is 1 + (salvoes - 1) * gap, as the first salvo needs no wait. Three
    // salvoes with a gap of 3 give 1 + 2 * 3 = 7. A gap of 0 is raised to 1, so two salvoes give 1
    // + 1 * 1 = 2.
    const std::vector<Case> cases = {
        {"one salvo: the first update", 1, 3, 1},
        {"three, three ticks apart", 3, 3, 7},
        {"no time between: never below a tick", 2, 0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        barrage.salvoes = c.salvoes;
        // Equal bounds leave no room for a random gap, which is what makes the number of updates
        // exact.
        barrage.shortestTicks = c.ticks;
        barrage.longestTicks = c.ticks;
        std::unique_ptr<Action> state =
            barrage.Execute(ConstOwnerPointer(spotter), target, DefaultActionExecuteContext());
        ASSERT_NE(state, nullptr);
        auto& barrageState = static_cast<OffMapArtilleryActionState&>(*state);
        EXPECT_TRUE(barrageState.IsValid());
        EXPECT_GE(barrageState.GetNextTickLimit(), 1u);
        // The shell blueprint has no projectile extension: every shell is skipped, the
        // barrage still runs its course.
        EXPECT_EQ(Updates(*state, 100), c.updates);
    }
    // The target is the same one that worked above, so the refusal comes from the empty owner
    // alone.
    EXPECT_FALSE(barrage.CheckTarget(ConstOwnerPointer(), target)) << "an owner without player";
}

// Records the entities revealed to a team.
class RevealRecordingRules final : public simtest::TestRules
{
public:
    // Takes the place of the real reveal and only notes its arguments. The hook is const, hence
    // the mutable list.
    void RevealEntityForTeam(uint32_t playerID, const Entity& entity, int32_t ticks) const override
    {
        revealed.push_back({playerID, entity.GetID(), ticks});
    }
    struct Reveal
    {
        uint32_t playerID;
        uint32_t entityID;
        int32_t ticks;
    };
    mutable std::vector<Reveal> revealed;
};

// A shell that can fly is shown to the owner's team for good.
TEST_F(OffMapBarrage, EveryShellIsRevealedToTheOwnersTeam)
{
    const_cast<WeaponBag&>(*Query<WeaponBag>(*mortar)).projectile =
        sim.blueprints.Make("flying_shell", {"projectile_ext"});
    RevealRecordingRules rules;
    // The rules are reached through one global pointer, so the recording object has to be in place
    // before the barrage is executed and updated.
    ModMatchRules::SetInstance(&rules);
    barrage.salvoes = 2;
    barrage.shortestTicks = 1;
    barrage.longestTicks = 1;
    std::unique_ptr<Action> state =
        barrage.Execute(ConstOwnerPointer(spotter), target, DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    // Two salvoes one tick apart: the first update fires one, the second fires the other and ends,
    // 1 + 1 * 1 = 2.
    EXPECT_EQ(Updates(*state, 10), 2);
    ModMatchRules::SetInstance(&sim.rules);
    // One reveal for each of the two salvoes, so no shell is left out or shown twice.
    ASSERT_EQ(rules.revealed.size(), 2u);
    for (const RevealRecordingRules::Reveal& reveal : rules.revealed)
    {
        EXPECT_EQ(reveal.playerID, kPlayerA);
        // A tick count of -1 means without end, not a time that has already run out.
        EXPECT_EQ(reveal.ticks, -1);
        // The recorded ID must belong to an entity that is really in the world, even after the
        // barrage has ended.
        EXPECT_NE(sim.world.GetEntityFromID(reveal.entityID), nullptr);
    }
}

// The pistol was made without a projectile. Execute still returns a state and not null, and it is
// the state that reports itself invalid and stops on its first update.
TEST_F(OffMapBarrage, AWeaponWithoutProjectileEndsAtOnce)
{
    barrage.weapon = pistol;
    std::unique_ptr<Action> state =
        barrage.Execute(ConstOwnerPointer(spotter), target, DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(static_cast<OffMapArtilleryActionState&>(*state).IsValid());
    EXPECT_FALSE(state->Update());
}
}  // namespace

namespace
{
// Counted in a global because the selector is a free function with no object of its own. It
// returns null, so a selection is counted without any item being chosen.
int g_selections = 0;
const PropertyBagGroup* CountSelection(const Player&, const std::vector<float>&, int32_t)
{
    ++g_selections;
    return nullptr;
}

// A drop is asked for only in campaign games, and only for a unit of someone else.
TEST_F(WeaponActions, AGeneratedDropOnlyInCampaignGames)
{
    SetWargearDropSelector(&CountSelection);
    // The counter lives as long as the program, so it is cleared here for the case that the test
    // is run more than once.
    g_selections = 0;
    Entity* enemy = sim.Spawn(rifleman, simtest::kEnemy, 0.0f, 0.0f);
    Entity* own = sim.Spawn(rifleman, kPlayerA, 2.0f, 0.0f);
    GenerateWargearDropAction drop;
    // The unit goes in as the owner and the target stays empty: the action looks at its owner to
    // decide.
    const auto run = [&](Entity* entity)
    { drop.Execute(ConstOwnerPointer(entity), Target(), DefaultActionExecuteContext()); };
    run(enemy);
    EXPECT_EQ(g_selections, 0) << "a skirmish never drops";
    // Only the game type changes between the two runs with the enemy, so it alone accounts for the
    // selection that is now asked for.
    sim.rules.gameType = 0x2;
    run(enemy);
    EXPECT_EQ(g_selections, 1);
    run(own);
    EXPECT_EQ(g_selections, 1) << "not for the first player's own unit";
    // The selector is global as well and would otherwise go on counting in later tests.
    SetWargearDropSelector(nullptr);
}
}  // namespace

namespace
{
TEST_F(WeaponActions, ATracerSwitchOverridesTheListedWeaponsEffectsForItsTime)
{
    Squad* squad = sim.SpawnSquad(squadBlueprint, rifleman, kPlayerA, 2, 0.0f, 0.0f);
    Target squadTarget;
    squadTarget.SetSquad(*squad);
    // The pointers are taken once and used for all cases, which works because no case swaps or
    // removes the rifles themselves.
    std::vector<Weapon*> rifles;
    for (uint32_t id : squad->GetMemberIDs())
    {
        rifles.push_back(Mount(*sim.world.GetEntityFromID(id)).GetCurrentWeapon());
        ASSERT_NE(rifles.back(), nullptr);
    }
    // Read before any override is set, to compare with in the case that must change nothing.
    const dca::Key blueprintTracer = rifles[0]->GetFx().tracerName;
    MunitionTracerSwitchActionInfo info;
    info.newFx.tracerName = dca::GetKey("tracer_incendiary");
    info.timeTicks = 2;
    info.switchBack = true;

    struct Case
    {
        std::vector<const PropertyBagGroup*> listed;
        bool switchBack;
        bool changes;    // the rifles get the new effects
        bool keepsThem;  // after the state ends
    };
    // The third case lists a weapon nobody carries, so the rifles keep their blueprint effects.
    // The last one turns the switch back off, so the new effects outlive the state.
    const std::vector<Case> cases = {
        {{rifle}, true, true, false},
        {{}, true, true, false},  // an empty list: every weapon
        {{flamer}, true, false, false},
        {{rifle}, false, true, true},
    };
    for (const Case& c : cases)
    {
        info.weapons = c.listed;
        info.switchBack = c.switchBack;
        std::unique_ptr<Action> state = Run(info, squadTarget);
        ASSERT_NE(state, nullptr);
        // Execute only prepares the switch. From the second case on this also shows that the case
        // before left no override behind.
        EXPECT_FALSE(rifles[1]->HasFxOverride()) << "nothing before the first update";
        EXPECT_TRUE(state->Update());
        for (const Weapon* weapon : rifles)
        {
            EXPECT_EQ(weapon->GetFx().tracerName,
                      c.changes ? info.newFx.tracerName : blueprintTracer);
        }
        EXPECT_TRUE(state->Update());
        // With timeTicks at 2 the first two updates go on and the third ends the action.
        EXPECT_FALSE(state->Update()) << "two ticks counted";
        state->Stop();
        for (Weapon* weapon : rifles)
        {
            EXPECT_EQ(weapon->HasFxOverride(), c.keepsThem);
            // Cleared by hand, since a case without the switch back leaves its override on the
            // weapon.
            weapon->ClearFxOverride();
        }
    }
}
}  // namespace

namespace
{
TEST_F(WeaponActions, ADirectHitFiresItsRoundsAtAMemberAndGivesTheWeaponBack)
{
    Squad* gunners = sim.SpawnSquad(squadBlueprint, rifleman, kPlayerA, 1, 0.0f, 0.0f);
    Squad* victims = sim.SpawnSquad(squadBlueprint, rifleman, simtest::kEnemy, 3, 0.0f, 10.0f);
    Entity& gunner = *sim.world.GetEntityFromID(gunners->GetMemberIDs()[0]);
    DirectHitWeaponAction action;
    // The action owns its validation, so each later assignment destroys the object before it. The
    // test passes the current one as a plain pointer and only for the length of a call.
    action.validation = std::make_unique<TargetValidation>(TV_All);
    action.numberOfShots = 2;
    Target squadTarget;
    squadTarget.SetSquad(*victims);
    const ConstOwnerPointer owner(&gunner);
    ASSERT_TRUE(action.CheckTarget(owner, squadTarget));
    EXPECT_FALSE(action.CheckOwner(ConstOwnerPointer(gunners))) << "the owner is an entity";
    // For one check no member is acceptable, and the choice must then come back as an empty target
    // and not as the squad.
    action.validation = std::make_unique<TargetValidation>(TV_Never);
    EXPECT_EQ(
        ChooseWeaponActionVictim(action.validation.get(), owner, squadTarget, FourLetterID("DHFT"))
            .GetKind(),
        Target::TK_None)
        << "no member passes";
    action.validation = std::make_unique<TargetValidation>(TV_All);

    std::unique_ptr<Action> state =
        action.Execute(owner, squadTarget, DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    // The squad has been narrowed to one entity by the time Execute returns, before any update.
    // Which of the three it is does not matter, only that it belongs to the squad.
    ASSERT_EQ(state->GetTarget().GetKind(), Target::TK_Entity);
    EXPECT_TRUE(victims->HasEntity(state->GetTarget().GetEntity()->GetID()));
    WeaponHardPoint& mount = Mount(gunner);
    Weapon& weapon = *mount.GetCurrentWeapon();
    // The first update is what takes hold of the weapon: manual fire, two rounds to fire and the
    // victim as primary target.
    EXPECT_TRUE(state->Update());
    EXPECT_TRUE(weapon.IsManualFire());
    EXPECT_EQ(weapon.GetRoundsToFire(), 2u);
    EXPECT_EQ(CombatExt::Of(gunner)->GetPrimaryTarget(), state->GetTarget());

    // Only the event is sent, no round is used up. The weapon still has 2 rounds to fire, so the
    // action goes on.
    mount.NotifyWeaponEvent(WeaponHardPoint::WE_Fired);  // rounds left: not the last
    EXPECT_TRUE(state->Update());
    // Brings the rounds left to 0, so the same event now marks the end and the next update returns
    // false.
    weapon.FireRounds(0);
    mount.NotifyWeaponEvent(WeaponHardPoint::WE_Fired);  // the last round
    EXPECT_FALSE(state->Update());
    // The state is destroyed without a call to Stop, so the weapon must be released on this path
    // as well.
    state.reset();
    EXPECT_FALSE(weapon.IsManualFire()) << "the spent weapon does not hold fire for good";

    // A position is the victim as it is.
    Target ground;
    ground.SetPosition({0.0f, 0.0f, 5.0f});
    EXPECT_EQ(
        ChooseWeaponActionVictim(action.validation.get(), owner, ground, FourLetterID("DHFT")),
        ground);
}
}  // namespace
