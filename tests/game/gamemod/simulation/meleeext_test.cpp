/*
 * Checks the melee extension of an entity through a small simulated world: who counts as in
 * contact, who may charge whom, how a charge ends, and what a save or a leap does with it. The
 * fixtures build blueprints and spawn a pair of fighters on the x axis, and the tests then place
 * them by hand, so that distances are exact, and step the world where a rule works over time.
 * Rules are changed after spawning through pointers into the blueprint's melee data, so a test
 * that alters them or a global instance has to put things back before relying on the next check.
 */
#include "game/gamemod/simulation/extensions/meleeext.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/delayaction.h"
#include "game/gamemod/simulation/actions/core/delayactioninfo.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/dynamics/groundmovementmaps.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simbase/pathfinding/meleeapproach.h"
#include "game/gamemod/simulation/simbase/pathfinding/meleereach.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statejump.h"
#include "game/pathfinding/testcells.h"

namespace
{
using simtest::TestWeaponBlueprints;

// Base fixture: one world, and blueprints made on demand that carry melee data but no combat
// extension.
struct MeleeTest : ::testing::Test
{
    // An empty `configure`, which is what passing nullptr gives, keeps the defaults set here: a
    // charge between 2 and 20 units, skill 10 and a small base.
    const PropertyBagGroup* Fighter(const std::function<void(MeleeExtInfo&)>& configure)
    {
        // The counter is raised first, so the names run "fighter1", "fighter2" and two calls in
        // one test do not share a blueprint name.
        const PropertyBagGroup* blueprint = sim.blueprints.Make(
            "fighter" + std::to_string(++count), {"melee_ext", "moving_ext", "posture_ext"});
        auto info = std::make_unique<MeleeExtInfo>();
        info->chargeRange = 20.0f;
        info->chargeMinimumRange = 2.0f;
        info->weaponSkill = 10;
        info->meleeBaseSize = MeleeExtInfo::kSmallBaseSize;
        if (configure)
        {
            configure(*info);
        }
        // Blueprints are handed out as const, so the cast is what lets the bag be added. `info` is
        // empty after the move, which is why `configure` has to run before this.
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(MeleeExtInfo::kKey, std::move(info));
        return blueprint;
    }
    // Dereferences without a check: use it only on an entity that has the extension.
    // `MeleeExt::Of` gives null for one spawned from `Fighter`, which has no combat extension.
    static MeleeExt& Melee(const Entity* entity) { return *MeleeExt::Of(*entity); }
    void Step(int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }
    simtest::SimWorld sim;
    int count = 0;
};

// "LARGE" must still give 3.03, and "huge", which is not a known name, falls back to the small
// 1.35 instead of failing.
TEST(MeleeBaseSize, NamesIgnoreCaseAndUnknownOnesAreSmall)
{
    struct Case
    {
        const char* name;
        float size;
    };
    const Case cases[] = {{"small", 1.35f},     {"medium", 1.65f},         {"LARGE", 3.03f},
                          {"very_large", 5.0f}, {"very_very_large", 7.0f}, {"huge", 1.35f}};
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(MeleeExtInfo::GetMeleeBaseSize(c.name), c.size) << c.name;
    }
}

TEST_F(MeleeTest, OnlyFightersWithCombatHaveTheExtension)
{
    Entity* bare = sim.Spawn(Fighter(nullptr), simtest::kPlayerA, 0.0f, 0.0f);
    EXPECT_EQ(MeleeExt::Of(*bare), nullptr) << "melee_ext without combat_ext";
}

// Two fighters of equal skill, 10 units apart: inside the charge range of 20 and beyond the
// minimum of 2, so a charge is allowed unless a test changes something.
struct MeleePairTest : MeleeTest
{
    MeleePairTest()
    {
        // The blade has to exist before the first `Unit` call, because `Unit` puts it into the
        // blueprint's weapon entry.
        blade = weapons.Make("weapons\\blade", 15.0f, 5, 2.0f,
                             [](WeaponBag& bag) { bag.isMelee = true; });
        attacker = sim.Spawn(Unit("attacker", 10), simtest::kPlayerA, 0.0f, 0.0f);
        target = sim.Spawn(Unit("target", 10), simtest::kEnemy, 10.0f, 0.0f);
    }
    // A fighter with a blade, of the given melee skill.
    const PropertyBagGroup* Unit(const std::string& name, int32_t skill)
    {
        const PropertyBagGroup* blueprint = simtest::MakeCombatUnit(
            sim.blueprints, name, 100.0f, {{TestWeaponBlueprints::Entry(blade)}}, nullptr,
            {"melee_ext", "moving_ext"});
        auto info = std::make_unique<MeleeExtInfo>();
        info->chargeRange = 20.0f;
        info->chargeMinimumRange = 2.0f;
        // Without a cooldown a test can start a second charge right after the first one has ended.
        info->chargeCooldown = 0;
        info->weaponSkill = skill;
        info->meleeBaseSize = MeleeExtInfo::kSmallBaseSize;
        // The plain pointer is taken before ownership moves to the blueprint. It lets a test
        // change the rules of a fighter already spawned; a second unit of the same name would
        // replace the entry.
        infos[name] = info.get();
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(MeleeExtInfo::kKey, std::move(info));
        return blueprint;
    }
    TestWeaponBlueprints weapons;
    const PropertyBagGroup* blade = nullptr;
    std::map<std::string, MeleeExtInfo*> infos;
    Entity* attacker = nullptr;
    Entity* target = nullptr;
};

TEST_F(MeleePairTest, TheContactRingAndAToleranceBeyondTheContactDistance)
{
    // Setting a target also registers the attacker with that target, which is what `GetAttackers`
    // reads; clearing it further down must empty the list again.
    Melee(attacker).SetTarget(target, false);
    EXPECT_EQ(Melee(target).GetAttackers(), std::vector<uint32_t>{attacker->GetID()});
    const float s = 2.0f * MeleeExtInfo::kSmallBaseSize;  // 2.7
    struct Case
    {
        float distance;
        float tolerance;
        bool contact;
        bool tooClose;
    };
    // Contact is a ring around s = 2.7. With a tolerance of 0.8 it runs from 1.9 to 3.5, so 3.49
    // and 1.91 are contact, 3.51 is too far and 1.89 too close. With 5.0 the inner edge would be
    // 2.7 - 5.0 = -2.3, so nothing is too close, not even distance 0.
    const Case cases[] = {
        {s, 0.8f, true, false},
        {s + 0.79f, 0.8f, true, false},
        {s + 0.81f, 0.8f, false, false},
        {s - 0.79f, 0.8f, true, false},
        {s - 0.81f, 0.8f, false, true},
        {0.0f, 5.0f, true, false},  // overlapping, tolerance above s: no inner edge
        {0.5f, 5.0f, true, false},
    };
    for (const Case& c : cases)
    {
        // The target stays at x = 10, so the attacker's x is 10 minus the distance: 2.7 apart puts
        // it at 7.3.
        attacker->SetPosition({10.0f - c.distance, 0.0f, 0.0f});
        bool tooClose = false;
        EXPECT_EQ(Melee(attacker).IsInMeleeContact(c.tolerance, &tooClose), c.contact)
            << c.distance << " " << c.tolerance;
        EXPECT_EQ(tooClose, c.tooClose) << c.distance << " " << c.tolerance;
    }
    // The last case left the two 0.5 apart, so the attacker goes back onto the contact distance
    // before the target is asked who is in contact with it.
    attacker->SetPosition({10.0f - s, 0.0f, 0.0f});
    EXPECT_EQ(Melee(target).FindAttackerInContact(), attacker);
    Melee(attacker).SetTarget(nullptr, false);
    EXPECT_TRUE(Melee(target).GetAttackers().empty());
    // With no target there is no contact at any distance, and the caller may pass null when it
    // does not want the too-close answer.
    EXPECT_FALSE(Melee(attacker).IsInMeleeContact(0.8f, nullptr));
}

TEST_F(MeleePairTest, AFoeWithoutMeleeDataIsMetWhereTheApproachEnds)
{
    // A moving foe without melee data: the contact distance is the attacker's size alone,
    // measured to the foe's box as the melee approach builds it, so the spot the approach
    // walks to is in contact and a step short of it is not.
    const PropertyBagGroup* plain =
        simtest::MakeCombatUnit(sim.blueprints, "plain", 100.0f,
                                {{TestWeaponBlueprints::Entry(blade)}}, nullptr, {"moving_ext"});
    Entity* foe = sim.Spawn(plain, simtest::kEnemy, 10.0f, 5.0f);
    Melee(attacker).SetTarget(foe, false);
    EXPECT_FLOAT_EQ(GetMeleeContactDistance(*attacker, *foe), MeleeExtInfo::kSmallBaseSize);
    const Math::OBB2f box = GetEntityFootprintBox(*foe);
    // Placed at the foe's own z, so the approach runs along x and lowering x later is a step
    // straight back.
    attacker->SetPosition({0.0f, 0.0f, 5.0f});
    Math::Vector2f spot;
    Math::Vector2f direction;
    ApproachPointOnBox(MeleeExtInfo::kSmallBaseSize, attacker->GetPosition2D(), box, spot,
                       direction);
    // The spot is two-dimensional: its y is the world's z.
    attacker->SetPosition({spot.x, 0.0f, spot.y});
    // Starts as true so that the check below proves the call writes false, not that it left the
    // variable alone.
    bool tooClose = true;
    EXPECT_TRUE(Melee(attacker).IsInMeleeContact(0.1f, &tooClose));
    EXPECT_FALSE(tooClose);
    // Half a unit short is more than the tolerance of 0.1, so contact is lost, but on the far
    // side: it must not be reported as too close.
    attacker->SetPosition({spot.x - 0.5f, 0.0f, spot.y});
    EXPECT_FALSE(Melee(attacker).IsInMeleeContact(0.1f, &tooClose));
    EXPECT_FALSE(tooClose);
}

TEST_F(MeleePairTest, WhoMayChargeWhom)
{
    Entity* better = sim.Spawn(Unit("better", 11), simtest::kEnemy, 0.0f, 10.0f);
    Step();
    struct Case
    {
        const char* what;
        Entity* whom;
        float distance;
        bool ignoreSkill;
        float rangeOverride;
        bool allowed;
    };
    // Skill 11 against 10 refuses the charge unless skill is ignored. An override of -1 means
    // none, while 0 is a real range of zero and refuses a target 10 units away.
    const Case cases[] = {
        {"in range, equal skills", target, 10.0f, false, -1.0f, true},
        {"beyond the range", target, 25.0f, false, -1.0f, false},
        {"within the minimum range", target, 1.5f, false, -1.0f, false},
        {"a better fighter", better, 10.0f, false, -1.0f, false},
        {"a better fighter, skill ignored", better, 10.0f, true, -1.0f, true},
        {"range override 0", target, 10.0f, false, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        c.whom->SetPosition({c.distance, 0.0f, 0.0f});
        infos["attacker"]->chargeIgnoreMeleeSkill = c.ignoreSkill;
        Melee(attacker).SetChargeRangeOverride(c.rangeOverride);
        EXPECT_EQ(Melee(attacker).CanChargeAt(c.whom), c.allowed) << c.what;
        // Parked about 57 units off, well past the charge range, so that a fighter already tested
        // is out of the way when the next case places its own.
        c.whom->SetPosition({40.0f, 0.0f, 40.0f});
    }
    // The last case left the override at 0, which would refuse the charges checked below.
    Melee(attacker).SetChargeRangeOverride(MeleeExt::kNoRangeOverride);
    EXPECT_EQ(Melee(attacker).GetChargeRange(), 20.0f) << "-1 restores the blueprint range";
    infos["attacker"]->chargeIgnoreMeleeSkill = false;
    // The loop left the target parked out of range. It has to be chargeable again, or the refusal
    // under boring melee would prove nothing; the same charge is allowed once the rule is off.
    target->SetPosition({10.0f, 0.0f, 0.0f});
    sim.rules.boringMelee = true;
    EXPECT_FALSE(Melee(attacker).CanChargeAt(target)) << "nobody charges in boring melee";
    sim.rules.boringMelee = false;
    EXPECT_TRUE(Melee(attacker).CanChargeAt(target));
}

TEST_F(MeleePairTest, AChargeEndsAtContactOrAfterFiftyTicks)
{
    Step();
    ASSERT_TRUE(Melee(attacker).StartCharge(*target));
    EXPECT_TRUE(Melee(attacker).IsCharging());
    EXPECT_FALSE(Melee(target).CanChargeAt(attacker)) << "one being charged does not charge";
    // Moved straight onto the contact distance, x = 10 - 2.7 = 7.3, so the next step finds contact
    // without waiting for the run.
    attacker->SetPosition({10.0f - 2.0f * MeleeExtInfo::kSmallBaseSize, 0.0f, 0.0f});
    Step();
    EXPECT_FALSE(Melee(attacker).IsCharging()) << "contact";
    EXPECT_EQ(Melee(attacker).GetTarget(), target) << "the target stays";

    // Too close to complete: it times out.
    ASSERT_TRUE(Melee(attacker).StartCharge(*target)) << "cooldown 0: the next tick may charge";
    // Only 0.1 apart, far inside the contact ring, so contact cannot end this charge and the tick
    // limit must.
    attacker->SetPosition({9.9f, 0.0f, 0.0f});
    int ticks = 0;
    // The cap of 100 keeps a charge that never ends from hanging the test; the upper bound below
    // then fails instead.
    while (Melee(attacker).IsCharging() && ticks < 100)
    {
        Step();
        ++ticks;
    }
    EXPECT_GE(ticks, MeleeExt::kChargeTicksLimit);
    EXPECT_LE(ticks, MeleeExt::kChargeTicksLimit + 2);
}

// A charge under way at a save comes back with its running actions: the loaded extension saves
// the same bytes, its delay goes on from where it stood, and a cut chunk is refused.
TEST_F(MeleePairTest, AChargeUnderWayKeepsItsRunningActionsThroughASave)
{
    GameActions::RegisterEffectActionCreators();
    auto* delay = dynamic_cast<DelayActionInfo*>(
        ActionInfoRegistry::Global().CreateActionInfo(DelayActionInfo::kTemplatePath, nullptr));
    ASSERT_NE(delay, nullptr);
    // Far longer than the three ticks stepped before the save, so the delay is still running when
    // the bytes are taken.
    delay->delayTicks = 30;
    infos["attacker"]->chargeOnChargeActions = {delay};
    Step();
    ASSERT_TRUE(Melee(attacker).StartCharge(*target));
    Step(3);
    ASSERT_EQ(Melee(attacker).GetChargeActions().GetGroupCount(), 1u);
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*attacker->GetController());

    // Stopping empties the running actions, so whatever is found after the load can only have come
    // from the bytes.
    Melee(attacker).StopCharge();
    ASSERT_TRUE(Melee(attacker).GetChargeActions().IsEmpty());
    ASSERT_TRUE(simtest::LoadBytes(*attacker->GetController(), bytes));
    EXPECT_TRUE(Melee(attacker).IsCharging());
    const ActionUpdater& actions = Melee(attacker).GetChargeActions();
    ASSERT_EQ(actions.GetGroupCount(), 1u);
    const auto* running = dynamic_cast<const DelayAction*>(actions.GetGroups()[0].actions[0].get());
    ASSERT_NE(running, nullptr);
    // Three steps ran before the save, so a delay that was restarted by the load would show 0
    // here.
    EXPECT_EQ(running->GetElapsed(), 3);
    EXPECT_EQ(simtest::SaveBytes(*attacker->GetController()), bytes);
    // Tries the lengths 1, 6, 11 and so on, all shorter than the full save, so no partial chunk
    // may load.
    for (size_t cut = 1; cut < bytes.size(); cut += 5)
    {
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        EXPECT_FALSE(simtest::LoadBytes(*attacker->GetController(), part)) << cut;
    }
    // The order matters: the blueprint's list and the running actions let go of the delay info
    // before it is destroyed, so neither is left pointing at it.
    infos["attacker"]->chargeOnChargeActions.clear();
    Melee(attacker).StopCharge();
    ActionInfoRegistry::Global().Destroy(delay);
}
}  // namespace

namespace
{
// A leap crosses the cells between the fighters on the pathfinder's map: a cell too narrow for
// the leaper stops it, and a target on the map's edge is tested at the edge cell.
TEST_F(MeleePairTest, ALeapNeedsTheLineToTheTargetClearAndTestsAnEdgeTargetOnTheMap)
{
    infos["attacker"]->canLeap = true;
    // The play area has the same 40 by 40 extent as the cell map, so x = 20 is the edge of both.
    sim.world.GetCollisionSystem().SetPlayArea(40.0f, 40.0f);
    TestCells cells(40, 40);  // world x and z from -20 to 20
    GroundMovementMaps maps;
    maps.cells = &cells;
    // The global instance now points at a local of this test, so it must be reset before the test
    // returns.
    GroundMovementMaps::SetInstance(&maps);
    Step();
    struct Case
    {
        const char* what;
        float targetX;
        bool wall;
        bool starts;
    };
    // The leaper stands at x = 5, so the wall at x 8 to 9 lies between it and either target. The
    // wall case is repeated last to leave the wall up for the charge tried after the loop.
    const Case cases[] = {
        {"an open line", 12.0f, false, true},
        {"a wall between them", 12.0f, true, false},
        {"a target on the map's edge", 20.0f, false, true},
        {"a wall between them", 12.0f, true, false},
    };
    for (const Case& c : cases)
    {
        for (int32_t y = 0; y < 40; ++y)
        {
            // Column 28 is rewritten in full for every case, so a wall from an earlier case does
            // not linger. The map starts at -20, hence 28 - 20 = 8.
            cells.SetClearance(28, y, c.wall ? 0 : 7);  // world x 8 to 9
        }
        attacker->SetPosition({5.0f, 0.0f, 0.0f});
        target->SetPosition({c.targetX, 0.0f, 0.0f});
        EXPECT_EQ(Melee(attacker).IsLeapLineClear(*target), c.starts) << c.what;
    }
    // The wall is still up: the charge does not start; without it, it does.
    EXPECT_FALSE(Melee(attacker).StartCharge(*target));
    EXPECT_FALSE(Melee(attacker).IsCharging());
    for (int32_t y = 0; y < 40; ++y)
    {
        cells.SetClearance(28, y, 7);
    }
    target->SetPosition({12.0f, 0.0f, 0.0f});
    EXPECT_TRUE(Melee(attacker).StartCharge(*target));
    GroundMovementMaps::SetInstance(nullptr);
}
}  // namespace

namespace
{
// While the leap is under way it is steered to land beside the target where the target is now,
// unless the target's squad has jumped since the charge began.
TEST_F(MeleePairTest, ALeapFollowsItsTargetUnlessTheTargetJumpedSinceTheChargeBegan)
{
    sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
    const PropertyBagGroup* kind = sim.SquadBlueprint("pack", {"squad_combat_behaviour_ext"});
    const_cast<PropertyBagGroup&>(*kind).AddBag(SquadCombatBehaviourExtInfo::kKey,
                                                std::make_unique<SquadCombatBehaviourExtInfo>());
    struct Case
    {
        const char* what;
        bool targetJumped;
        bool steered;
    };
    const Case cases[] = {{"the target stayed on the ground", false, true},
                          {"the target's squad jumped", true, false}};
    float z = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The pairs are 40 units apart, twice the charge range, so the first pair stays clear of
        // the second.
        z += 40.0f;
        // The suffix gives each case its own blueprints and its own entry in `infos`, since the
        // leap settings are written through that entry.
        const std::string name = std::string("leaper") + (c.targetJumped ? "1" : "0");
        const PropertyBagGroup* blueprint = Unit(name, 10);
        sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", 4.0f);
        infos[name]->canLeap = true;
        infos[name]->leapJumpInfo.maxForwardSpeed = 0.5f;
        infos[name]->leapJumpInfo.jumpHeight = 5.0f;
        Entity* leaper = sim.Spawn(blueprint, simtest::kPlayerA, 0.0f, z);
        Entity* prey = sim.Spawn(Unit(name + "prey", 10), simtest::kEnemy, 10.0f, z);
        Squad* pack = sim.world.CreateSquad(kind, simtest::kEnemy);
        pack->AddEntity(*prey);
        SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(pack);
        ASSERT_NE(behaviour, nullptr);
        Step();
        ASSERT_TRUE(Melee(leaper).StartCharge(*prey));
        Step();
        ASSERT_NE(leaper->GetController()->IsStateActive(ESID_Jump), nullptr);
        auto* jump = ExtensionCast<StateJump*>(leaper->GetController()->QIState(ESID_Jump));
        if (c.targetJumped)
        {
            // Recorded after the charge began and before the next step, so the step that would
            // steer the leap already sees the jump.
            behaviour->RecordJump();
        }
        // The prey is shifted 8 units sideways while the leaper is in the air; only steering can
        // bring the landing point after it.
        prey->SetPosition({10.0f, 0.0f, z + 8.0f});
        Step();
        const Math::Vector3f landing = jump->GetTargetPosition();
        const float dx = landing.x - 10.0f;
        const float dz = landing.z - (z + 8.0f);
        // Steered means landing within 5 units of the prey's new place (5 squared is 25). A
        // landing still aimed at the old place, (10, z), is 8 units off and gives 64.
        EXPECT_EQ(dx * dx + dz * dz < 25.0f, c.steered)
            << "landing " << landing.x << ", " << landing.z;
    }
}
}  // namespace
