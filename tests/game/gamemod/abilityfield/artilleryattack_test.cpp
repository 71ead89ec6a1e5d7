// The artillery attack (hardpoint choice, range test, the barrage and its ending events, the
// weapon given back, an owner destroyed mid-barrage), the bullet hit's flinch angles and the
// special attack's override.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "../simulation/combatblueprints.h"
#include "../simulation/effectactionfixture.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/crcblock.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/simulation/actions/artilleryattackaction.h"
#include "game/gamemod/simulation/actions/artilleryattackactionstate.h"
#include "game/gamemod/simulation/actions/bullethitaction.h"
#include "game/gamemod/simulation/actions/specialattackaction.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/propertybags/projectileextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
using simtest::EffectActionTest;
using simtest::TestWeaponBlueprints;

// The mortar's setup lambda below captures nothing, so the shell blueprint reaches it through this
// variable. SetUp must assign it before it calls weapons.Make for the mortar, and it does so again
// for each test, because the blueprint lives in that test's own simulation.
const PropertyBagGroup* g_shell = nullptr;

// Sets up a small battlefield: a one-mortar crew of player A at the origin, and a blueprint for a
// three-gun battery that tests spawn when they need a choice of hardpoints. Tests read an action
// description from attribute text, call Execute to get a running state that they own, then drive
// it either with hand-made weapon events or by alternating Update with world steps.
class ArtilleryTest : public EffectActionTest
{
protected:
    void SetUp() override
    {
        EffectActionTest::SetUp();
        // An area of 64 has its edge 32 m from the centre, so 256 puts it at 128 m. That keeps the
        // farthest target used here, at 61 m, inside the world, so a refusal there comes from the
        // weapon's range and not from the world's edge.
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        const PropertyBagGroup* shell = sim.blueprints.Make("shell", {"projectile_ext"});
        auto info = std::make_unique<ProjectileExtInfo>();
        info->flightKind = ProjectileExtInfo::kArtillery;
        info->speedMin = 2.0f;
        info->speedMax = 3.0f;
        info->trajectoryHeightMin = 6.0f;
        info->trajectoryHeightMax = 12.0f;
        info->skewProgressFraction = 1.0f;
        info->skewTailendSpeedFraction = 1.0f;
        info->deathTimer = 1;
        // Make hands out a const group, and the projectile data is added to it afterwards. The
        // group takes ownership and `info` is empty from here on, so every field has to be set
        // above this line.
        const_cast<PropertyBagGroup&>(*shell).AddBag(ProjectileExtInfo::kKey, std::move(info));
        g_shell = shell;
        // The last number is the maximum range: the range test accepts a target at 60 m and
        // refuses one at 61 m.
        mortar = weapons.Make("weapons\\mortar", 10.0f, 20, 60.0f,
                              [](WeaponBag& bag)
                              {
                                  bag.projectile = g_shell;
                                  bag.rangeMin = 5.0f;
                                  // A half angle of 180 degrees together with tracking from -180
                                  // to 180 covers the full circle, so no test depends on which way
                                  // the crew faces.
                                  bag.fireConeHalfAngle = 180.0f;
                                  bag.tracking.maxLeft = -180.0f;
                                  bag.tracking.maxRight = 180.0f;
                              });
        rifle = weapons.Make("weapons\\rifle", 5.0f, 10, 30.0f);
        const auto entry = [](const PropertyBagGroup* weapon)
        { return TestWeaponBlueprints::Entry(weapon); };
        // Each inner list is one hardpoint. The crew therefore has only hardpoint 0, holding the
        // mortar, and any higher number asked of it has to fall back.
        crewBlueprint = simtest::MakeCombatUnit(sim.blueprints, "crew", 100.0f, {{entry(mortar)}});
        // Hardpoints 0 (rifle), 1 (rifle) and 2 (mortar).
        battery = simtest::MakeCombatUnit(sim.blueprints, "battery", 100.0f,
                                          {{entry(rifle)}, {entry(rifle)}, {entry(mortar)}});
        // With the crew at the origin, the z of a target at x = 0 is its distance: Position(0, 30)
        // is 30 m away.
        crew = sim.Spawn(crewBlueprint, simtest::kPlayerA, 0.0f, 0.0f);
    }

    // Both values are passed as attribute text, so the conversion done while reading is tested
    // too. The hardpoint counts from one in the data and from zero once read: "3" is stored as 2
    // and "0" as -1.
    ArtilleryAttackAction* ReadArtillery(const std::string& salvos, const std::string& hardpoint)
    {
        return Read<ArtilleryAttackAction>(
            ArtilleryAttackAction::kTemplatePath, [&](AttrBuilder& b)
            { b.Number("num_salvo", salvos).Number("use_hardpoint", hardpoint); });
    }
    static Target Position(float x, float z)
    {
        Target target;
        target.SetPosition({x, 0.0f, z});
        return target;
    }
    // Advances the world only. A state returned by Execute belongs to the test, which has to call
    // Update on it itself.
    void Step(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }

    TestWeaponBlueprints weapons;
    const PropertyBagGroup* mortar = nullptr;
    const PropertyBagGroup* rifle = nullptr;
    const PropertyBagGroup* crewBlueprint = nullptr;
    const PropertyBagGroup* battery = nullptr;
    Entity* crew = nullptr;
};

// "use_hardpoint" 0 and 1 choose the hardpoint numbered 0, 3 the one numbered 2, falling back
// to number 0 when the entity has none.
TEST_F(ArtilleryTest, UseHardpointChoosesTheNumberedHardpoint)
{
    Entity* guns = sim.Spawn(battery, simtest::kPlayerA, 10.0f, 0.0f);
    struct Case
    {
        const char* useHardpoint;
        int32_t number;
        int32_t crewIndex;  // the hardpoint chosen on the crew (only number 0)
        int32_t gunsIndex;
        bool gunsArmed;
    };
    // For the battery, "0" and "1" both end at hardpoint 0, which holds a rifle, so a hardpoint is
    // found but no artillery weapon. The search does not go on to the mortar at 2; only "3"
    // reaches it. The crew is armed in all three cases because its fallback, hardpoint 0, is the
    // mortar.
    const Case cases[] = {
        {"0", -1, 0, 0, false},
        {"1", 0, 0, 0, false},
        {"3", 2, 0, 2, true},
    };
    for (const Case& c : cases)
    {
        const ArtilleryAttackAction* info = ReadArtillery("1", c.useHardpoint);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->hardpointNumber, c.number) << c.useHardpoint;
        EXPECT_EQ(FindArtilleryHardpoint(*crew, c.number)->GetIndex(), c.crewIndex);
        EXPECT_EQ(FindArtilleryHardpoint(*guns, c.number)->GetIndex(), c.gunsIndex);
        EXPECT_NE(FindArtilleryWeapon(*crew, c.number), nullptr);
        EXPECT_EQ(FindArtilleryWeapon(*guns, c.number) != nullptr, c.gunsArmed);
    }
}

// A target closer than the minimum range fails; a squad owner passes when any member can fire.
TEST_F(ArtilleryTest, RangeTestAndSquadOwners)
{
    const ArtilleryAttackAction* info = ReadArtillery("1", "0");
    ASSERT_NE(info, nullptr);
    const ConstOwnerPointer owner(crew);
    EXPECT_TRUE(info->CheckOwner(owner));
    // Both ends of the range are inclusive: with limits of 5 and 60, the distances 5 and 60 pass
    // while 4 and 61 fail. A target without a position is refused as well.
    EXPECT_FALSE(info->CheckTarget(owner, Position(0.0f, 4.0f)));
    EXPECT_TRUE(info->CheckTarget(owner, Position(0.0f, 5.0f)));
    EXPECT_TRUE(info->CheckTarget(owner, Position(0.0f, 60.0f)));
    EXPECT_FALSE(info->CheckTarget(owner, Position(0.0f, 61.0f)));
    EXPECT_FALSE(info->CheckTarget(owner, Target()));

    const PropertyBagGroup* plain = simtest::MakeCombatUnit(sim.blueprints, "plain", 50.0f, {});
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("sbps\\mixed"), simtest::kPlayerA);
    // This member has no hardpoints, so the squad cannot fire until the crew joins it. The target
    // used afterwards, (21, 30), is 30 m straight ahead of that second member at (21, 0).
    squad->AddEntity(*sim.Spawn(plain, simtest::kPlayerA, 20.0f, 0.0f));
    EXPECT_FALSE(info->CheckOwner(ConstOwnerPointer(squad)));
    squad->AddEntity(*sim.Spawn(crewBlueprint, simtest::kPlayerA, 21.0f, 0.0f));
    EXPECT_TRUE(info->CheckTarget(ConstOwnerPointer(squad), Position(21.0f, 30.0f)));
    // CheckTarget has just accepted this same squad and target, yet Execute starts nothing. A
    // passed check on a squad says that some member could fire, not that the squad itself can run
    // the action.
    EXPECT_EQ(info->Execute(ConstOwnerPointer(squad), Position(21.0f, 30.0f),
                            DefaultActionExecuteContext()),
              nullptr);  // only an entity fires

    // The range queries: the maximum range lowers the value, the minimum range raises it.
    const struct
    {
        // The query carries the caller's running value in and out. A start of 100 is cut to 60 by
        // the maximum range; a start of 0 is raised to 5 by the minimum range, while 8 stays 8
        // because it is already larger. The query still counts as taken when the value does not
        // change. A kind the action does not answer returns false and leaves the value alone.
        int32_t kind;
        float start;
        bool taken;
        float result;
    } queries[] = {
        {AQ_Range, 100.0f, true, 60.0f},
        {AQ_MinRange, 0.0f, true, 5.0f},
        {AQ_MinRange, 8.0f, true, 8.0f},
        {AQ_Refusal, 0.0f, false, 0.0f},
    };
    for (const auto& q : queries)
    {
        ActionRangeQuery range;
        range.result = q.start;
        EXPECT_EQ(info->Gather(ConstOwnerPointer(squad), q.kind, &range, AGM_All), q.taken)
            << q.kind;
        EXPECT_FLOAT_EQ(range.result, q.result) << q.kind;
    }
}

// The barrage: the weapon goes into manual fire at the target for the salvos; a shot with
// shots left restarts the timeout, the last one finishes; the weapon is given back.
TEST_F(ArtilleryTest, BarrageEndsOnTheLastShotAndGivesTheWeaponBack)
{
    const ArtilleryAttackAction* info = ReadArtillery("4", "0");
    ASSERT_NE(info, nullptr);
    std::unique_ptr<Action> action = info->Execute(ConstOwnerPointer(crew), Position(0.0f, 30.0f),
                                                   DefaultActionExecuteContext());
    ASSERT_NE(action, nullptr);
    auto& state = dynamic_cast<ArtilleryAttackActionState&>(*action);
    Weapon* weapon = FindArtilleryWeapon(*crew, -1);
    ASSERT_NE(weapon, nullptr);
    EXPECT_TRUE(state.Update());
    EXPECT_EQ(state.GetPhase(), ArtilleryAttackActionState::P_Firing);
    EXPECT_TRUE(state.IsAttached());
    EXPECT_TRUE(weapon->IsManualFire());
    // "num_salvo" becomes the weapon's count of manual rounds.
    EXPECT_EQ(weapon->GetRoundsToFire(), 4u);
    EXPECT_TRUE(weapon->IsTargetForced());
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_ArtilleryFired), 1u);

    // The timeout is read after the first update and then lowered by one more. Without that second
    // update, the shot event below could not be told apart from one that leaves the timeout
    // untouched.
    const int32_t full = state.GetFireTimeoutTicks();
    EXPECT_TRUE(state.Update());
    EXPECT_EQ(state.GetFireTimeoutTicks(), full - 1);
    // The first argument is the number of shots left. The event goes straight to the state without
    // the weapon firing, so the test controls exactly when each shot counts.
    state.OnModEvent(WeaponFiredEvent(2, weapon));
    EXPECT_EQ(state.GetFireTimeoutTicks(), full);
    EXPECT_TRUE(state.HasFired());
    EXPECT_EQ(state.GetPhase(), ArtilleryAttackActionState::P_Firing);
    // With no shots left the state finishes and stops observing inside the event itself, without
    // waiting for an update. The next Update then returns false, which tells the holder to drop
    // it.
    state.OnModEvent(WeaponFiredEvent(0, weapon));
    EXPECT_EQ(state.GetPhase(), ArtilleryAttackActionState::P_Finished);
    EXPECT_FALSE(state.IsAttached());
    EXPECT_EQ(state.GetEffectState(), Action::ES_Taken);
    EXPECT_FALSE(state.Update());
    // The weapon is given back when the state is destroyed, so the checks on it have to follow the
    // reset. `state` refers to the destroyed object from here on, while `weapon` belongs to the
    // crew and stays valid.
    action.reset();
    EXPECT_FALSE(weapon->IsManualFire());
    EXPECT_FALSE(weapon->IsTargetForced());
}

// Manual fire ending, a hardpoint change and a disable finish the barrage; an enable does not.
TEST_F(ArtilleryTest, WeaponEventsThatFinishTheBarrage)
{
    const ArtilleryAttackAction* info = ReadArtillery("2", "0");
    ASSERT_NE(info, nullptr);
    struct Case
    {
        const char* name;
        // Held by value as the base type, so an event built from a derived type keeps its kind but
        // loses its own fields, such as the enabled flag.
        ModEvent event;
        bool finishes;
    };
    const Case cases[] = {
        {"manual fire exited", ModEvent(ModEvent_WeaponManualFireExited), true},
        {"hardpoint changed", WeaponHardpointChangedEvent(nullptr), true},
        {"disabled", WeaponSetEnabledEvent(false, nullptr), true},
        {"enabled", WeaponSetEnabledEvent(true, nullptr), false},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Action> action = info->Execute(
            ConstOwnerPointer(crew), Position(0.0f, 20.0f), DefaultActionExecuteContext());
        ASSERT_NE(action, nullptr);
        auto& state = dynamic_cast<ArtilleryAttackActionState&>(*action);
        // Brings the state into its firing phase, so that the event meets a running barrage.
        state.Update();
        // The stored copy has lost its enabled flag, so this event is built again here. The flag
        // is the opposite of `finishes`: the disabling case expects an end, the enabling case does
        // not.
        if (c.event.kind == ModEvent_WeaponSetEnabled)
        {
            state.OnModEvent(WeaponSetEnabledEvent(c.finishes ? false : true, nullptr));
        }
        else
        {
            state.OnModEvent(c.event);
        }
        EXPECT_EQ(state.GetPhase() == ArtilleryAttackActionState::P_Finished, c.finishes) << c.name;
    }
}

// A weapon that was in manual fire before keeps holding fire afterwards; the timeout without a
// shot finishes the state.
TEST_F(ArtilleryTest, TimeoutWithoutAShotFinishesAndManualFireIsKept)
{
    const ArtilleryAttackAction* info = ReadArtillery("3", "0");
    ASSERT_NE(info, nullptr);
    Weapon* weapon = FindArtilleryWeapon(*crew, -1);
    // Zero rounds puts the weapon in manual fire with nothing to shoot, which means it holds its
    // fire. This must come before the state takes the weapon over, because the state remembers how
    // it found it.
    weapon->FireRounds(0);
    std::unique_ptr<Action> action = info->Execute(ConstOwnerPointer(crew), Position(0.0f, 20.0f),
                                                   DefaultActionExecuteContext());
    auto& state = dynamic_cast<ArtilleryAttackActionState&>(*action);
    EXPECT_TRUE(state.Update());
    int updates = 0;
    // The world is never stepped here, so the weapon cannot shoot and only the timeout runs down.
    // The limit of 10000 stops the loop if the state never finishes.
    while (state.GetPhase() != ArtilleryAttackActionState::P_Finished && updates < 10000)
    {
        // The update that uses up the timeout still returns true; only the one after it returns
        // false. The first update, before the loop, starts the count and is not included, so the
        // loop runs exactly as many times as the timeout has ticks.
        EXPECT_TRUE(state.Update());
        ++updates;
    }
    EXPECT_EQ(updates, GetArtilleryFireTimeout());
    EXPECT_FALSE(state.HasFired());
    EXPECT_FALSE(state.Update());
    action.reset();
    EXPECT_TRUE(weapon->IsManualFire());
    // None of the three rounds of the barrage may be left on the weapon, or it would go on firing
    // after the state is gone.
    EXPECT_EQ(weapon->GetRoundsToFire(), 0u);
}

// The mortar fires its four shots through the world's steps, then the state finishes.
TEST_F(ArtilleryTest, MortarFiresFourShotsThenFinishes)
{
    const ArtilleryAttackAction* info = ReadArtillery("4", "0");
    ASSERT_NE(info, nullptr);
    std::unique_ptr<Action> action = info->Execute(ConstOwnerPointer(crew), Position(0.0f, 25.0f),
                                                   DefaultActionExecuteContext());
    ASSERT_NE(action, nullptr);
    auto& state = dynamic_cast<ArtilleryAttackActionState&>(*action);
    int ticks = 0;
    // Update runs before each step, so the weapon has its orders before the world first moves. If
    // the barrage hangs, the limit of 2000 ends the loop and the phase check below fails.
    while (state.Update() && ticks < 2000)
    {
        Step(1);
        ++ticks;
    }
    EXPECT_TRUE(state.HasFired());
    EXPECT_EQ(state.GetPhase(), ArtilleryAttackActionState::P_Finished);
    // Counts real launches, so a fifth shot fails the test just as a missing one does.
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_ProjectileLaunched), 4u);
}

// An owner destroyed mid-barrage: the state ends at its next update and its destructor touches
// nothing of the gone weapon.
TEST_F(ArtilleryTest, OwnerDestroyedMidBarrage)
{
    // Ten salvos keep the barrage running through the three steps before the crew is deleted.
    const ArtilleryAttackAction* info = ReadArtillery("10", "0");
    ASSERT_NE(info, nullptr);
    std::unique_ptr<Action> action = info->Execute(ConstOwnerPointer(crew), Position(0.0f, 25.0f),
                                                   DefaultActionExecuteContext());
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->Update());
    Step(3);
    // The test still holds the action, so it outlives its owner. The fixture's `crew` pointer must
    // not be used after this line.
    sim.world.DeleteEntity(crew->GetID());
    Step(1);
    EXPECT_FALSE(action->Update());
    action.reset();  // under ASan: no use of the freed hardpoint or weapon
}

// For an entity facing +z: a source at -x gives +90, at +x -90, in front 180, behind 0.
TEST(BulletHitTest, FlinchAngles)
{
    struct Case
    {
        Math::Vector3f source;
        float degrees;
    };
    // The angle is that of the shot's travel over the ground, measured from the heading. A source
    // at (-5, 0, 5) sends the shot along (5, -5), which gives 135. A source dead ahead must give
    // +180 and not -180. A source at the same spot or straight above has no ground direction and
    // gives 0.
    const Case cases[] = {
        {{-5.0f, 0.0f, 0.0f}, 90.0f},  {{5.0f, 0.0f, 0.0f}, -90.0f}, {{0.0f, 0.0f, 5.0f}, 180.0f},
        {{0.0f, 0.0f, -5.0f}, 0.0f},   {{0.0f, 0.0f, 0.0f}, 0.0f},   {{0.0f, 3.0f, 0.0f}, 0.0f},
        {{-5.0f, 0.0f, 5.0f}, 135.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(ComputeFlinchAngle({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, c.source), c.degrees,
                    1e-3f)
            << c.source.x << "," << c.source.z;
    }
    // A zero heading counts as +z.
    EXPECT_NEAR(ComputeFlinchAngle({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {-5.0f, 0.0f, 0.0f}),
                90.0f, 1e-3f);
}

TEST_F(ArtilleryTest, BulletHitChecksAndSpecialAttackOverride)
{
    const BulletHitAction* hit = Read<BulletHitAction>(BulletHitAction::kTemplatePath);
    ASSERT_NE(hit, nullptr);
    Target self;
    self.SetEntity(*crew);
    EXPECT_TRUE(hit->CheckTarget(ConstOwnerPointer(crew), self));
    EXPECT_FALSE(hit->CheckTarget(ConstOwnerPointer(crew), Target()));
    // A player as owner is refused even though the target is valid.
    EXPECT_FALSE(
        hit->CheckTarget(ConstOwnerPointer(sim.world.GetPlayerFromID(simtest::kPlayerA)), self));
    // The null result means no running state is left for the caller to update.
    EXPECT_EQ(hit->Execute(ConstOwnerPointer(crew), self, DefaultActionExecuteContext()), nullptr);

    struct Case
    {
        const char* chance;
        float stored;
    };
    // Values above 1 are cut to 1, but a negative one is not raised to 0: -0.5 becomes -1, the
    // same as -1 itself. The crew keeps its value between cases, so the last case also shows that
    // -1 replaces the 0.25 stored before it.
    const Case cases[] = {{"2", 1.0f}, {"-0.5", -1.0f}, {"0.25", 0.25f}, {"-1", -1.0f}};
    for (const Case& c : cases)
    {
        const SpecialAttackAction* special =
            Read<SpecialAttackAction>(SpecialAttackAction::kTemplatePath, [&](AttrBuilder& b)
                                      { b.Number("override_chance", c.chance); });
        ASSERT_NE(special, nullptr);
        // The owner plays no part here: an empty one passes, and the effect lands on the target
        // entity. A target that is only a position is refused.
        EXPECT_TRUE(special->CheckTarget(ConstOwnerPointer(), self));
        EXPECT_FALSE(special->CheckTarget(ConstOwnerPointer(), Position(1.0f, 1.0f)));
        special->Execute(ConstOwnerPointer(), self, DefaultActionExecuteContext());
        EXPECT_FLOAT_EQ(CombatExt::Of(*crew)->GetSpecialAttackChanceOverride(), c.stored)
            << c.chance;
    }
}
}  // namespace

namespace
{
// A barrage saved after its first shot comes back as it stood: the same bytes and token, the
// hardpoint observed again (its last shot finishes the restored state), and the weapon given
// back when the restored state goes. Every cut of the record, and a phase or a flag out of
// range, is refused.
TEST_F(ArtilleryTest, ABarrageSavedMidWayIsRestoredAsItStood)
{
    const ArtilleryAttackAction* info = ReadArtillery("4", "0");
    ASSERT_NE(info, nullptr);
    std::unique_ptr<Action> action = info->Execute(ConstOwnerPointer(crew), Position(0.0f, 30.0f),
                                                   DefaultActionExecuteContext());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetSavedSource(), info);
    auto& state = dynamic_cast<ArtilleryAttackActionState&>(*action);
    Weapon* weapon = FindArtilleryWeapon(*crew, -1);
    ASSERT_NE(weapon, nullptr);
    EXPECT_TRUE(state.Update());
    // One shot fired and one more update leave the state marked as fired with its timeout one
    // below full, so a restore that merely started afresh would not match.
    state.OnModEvent(WeaponFiredEvent(3, weapon));
    EXPECT_TRUE(state.Update());

    // The state's record is wrapped in a test chunk, and the readers below must open the same
    // chunk before they restore.
    const auto save = [](const Action& running)
    {
        return worldchunktest::Write(
            [&](fs::Chunky& chunky)
            {
                chunky.WriteDataChunk("TEST", 1);
                running.SaveState(chunky);
                chunky.PopChunk();
            });
    };
    const auto token = [](const Action& running)
    {
        CRCBlock block;
        running.GetSyncToken(block);
        return block.GetCRCValue();
    };
    // Bytes and token are taken before any damaged record is tried, so the token can be compared
    // again afterwards to show that the refused restores changed nothing.
    const worldchunktest::Bytes bytes = save(state);
    const uint32_t savedToken = token(state);
    const auto restore = [&](const worldchunktest::Bytes& from)
    {
        std::unique_ptr<Action> restored;
        worldchunktest::Read(from,
                             [&](fs::Chunky& chunky)
                             {
                                 chunky.ReadDataChunk("TEST", 1);
                                 // Owner and target are handed in by the caller, and the chunk
                                 // supplies the progress of the barrage.
                                 restored = info->RestoreRunning(state.GetOwner(),
                                                                 state.GetTarget(), chunky);
                             });
        return restored;
    };
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(
        bytes,
        [&](fs::Chunky& chunky)
        {
            chunky.ReadDataChunk("TEST", 1);
            info->RestoreRunning(state.GetOwner(), state.GetTarget(), chunky);
        }));
    // The state's record ends the bytes: the point, has fired, the phase, the hardpoint,
    // attached, manual fire before, the timeout.
    const size_t record = bytes.size() - 27;
    // The 27 bytes are 12 for the point, 1 for has fired, 4 for the phase, 4 for the hardpoint, 1
    // each for the two flags and 4 for the timeout. The phase therefore starts at 13 and the
    // hardpoint at 17. Adding a field to the record shifts these offsets and the 27.
    for (const auto& [at, value] : {std::pair<size_t, uint32_t>{record + 13, 3u},
                                    std::pair<size_t, uint32_t>{record + 17, 0xFFFFFFFFu}})
    {
        // Each round damages a fresh copy in one place and keeps its length, so only a check of
        // the value itself can refuse it.
        worldchunktest::Bytes damaged = bytes;
        worldchunktest::PutUInt32(damaged, at, value);
        EXPECT_THROW(restore(damaged), fs::ByteStream::Exception) << at - record;
    }
    // These are the three one-byte flags, at 12, 21 and 22. A 2 is neither false nor true and must
    // be refused, not read as true.
    for (size_t flag : {record + 12, record + 21, record + 22})
    {
        worldchunktest::Bytes damaged = bytes;
        damaged[flag] = 2;
        EXPECT_THROW(restore(damaged), fs::ByteStream::Exception) << flag - record;
    }

    std::unique_ptr<Action> restored = restore(bytes);
    ASSERT_NE(restored, nullptr);
    auto& copy = dynamic_cast<ArtilleryAttackActionState&>(*restored);
    EXPECT_EQ(save(copy), bytes);
    EXPECT_EQ(token(copy), savedToken);
    EXPECT_EQ(token(state), savedToken) << "the refused restores left the weapon alone";
    EXPECT_TRUE(copy.IsAttached());
    EXPECT_TRUE(copy.HasFired());
    EXPECT_EQ(copy.GetFireTimeoutTicks(), state.GetFireTimeoutTicks());
    // The event is sent through the hardpoint instead of straight to the state, so it reaches the
    // copy only if the restore registered it as an observer again.
    CombatExt::Of(*crew)->FindHardpoint(0)->NotifyModObservers(WeaponFiredEvent(0, weapon));
    EXPECT_EQ(copy.GetPhase(), ArtilleryAttackActionState::P_Finished);
    EXPECT_FALSE(copy.IsAttached());
    EXPECT_FALSE(copy.Update());
    // The first state is still held by `action` at this point, so the weapon leaving manual fire
    // is the work of the restored one.
    restored.reset();
    EXPECT_FALSE(weapon->IsManualFire()) << "the restored state gave the weapon back";
}
}  // namespace
