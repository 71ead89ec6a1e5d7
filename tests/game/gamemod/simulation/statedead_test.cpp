// The entity death state: deferred removal of a corpse while others step on, the single
// announcement, the fade table, a flyer killed over the map edge, a death that waits for an
// override, the fall, the sync-token layout and a death saved while it runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "combatblueprints.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/animator/actoranimator.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/controllers/modcontroller.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/dynamicsoverride.h"
#include "game/gamemod/simulation/states/statedead.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/weapon/shootingweapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"
#include "savebytes.h"

namespace
{
using simtest::kPlayerA;

// The animator actions started, in order, as the hand-off delivers them.
class RecordingAnimator : public ActorAnimator
{
public:
    RecordingAnimator()
    {
        AnimatorDispatch::Instance().Clear();
        SetInstance(this);
    }
    ~RecordingAnimator() override
    {
        AnimatorDispatch::Instance().Clear();
        SetInstance(nullptr);
    }
    // The frame boundary: what the steps issued reaches the sink.
    void Take() { AnimatorDispatch::Instance().Flush(*this); }
    void StartAction(uint32_t /*entityID*/, std::string_view action, int32_t /*persist*/,
                     float delaySeconds, int32_t /*third*/, int32_t /*fourth*/) override
    {
        actions.emplace_back(std::string(action), delaySeconds);
    }
    void SetVariable(uint32_t /*entityID*/, std::string_view name, float value,
                     bool /*interpolate*/) override
    {
        if (name == "fade_time")
        {
            fadeTime = value;
        }
    }
    std::vector<std::pair<std::string, float>> actions;
    float fadeTime = -1.0f;
};

// An override that holds the entity until it is taken out.
class HoldingOverride : public DynamicsOverride
{
public:
    using DynamicsOverride::DynamicsOverride;
    bool IsFinished() const override { return false; }
};

class StateDeadTest : public ::testing::Test
{
protected:
    StateDeadTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        walker = sim.blueprints.Make("walker", {"moving_ext"});
        sim.blueprints.SetValue(walker, "moving_ext", "speed_max", 5.0f);
        body = sim.blueprints.Make("body", {"moving_ext", "health_ext"});
        sim.blueprints.SetValue(body, "health_ext", "delete_when_dead", 0.0f);
    }
    static StateDead& Dead(Entity& entity)
    {
        return *static_cast<StateDead*>(entity.GetController()->QIState(ESID_Dead));
    }
    void Step(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }
    void Walk(Entity& entity, float x, float z)
    {
        Target target;
        target.SetPosition({x, 0.0f, z});
        auto command =
            std::make_unique<WorldCommand>(CMD_Move, WorldCommand::PT_Immediate, kPlayerA);
        command->AddReceiver(WorldCommandReceiver::RT_Entity, entity.GetID());
        ASSERT_TRUE(PackMoveTarget(*command, InitMoveTarget(target)));
        sim.world.DoCommand(*command);
    }

    simtest::SimWorld sim;
    const PropertyBagGroup* walker = nullptr;
    const PropertyBagGroup* body = nullptr;
};

// The corpse is deleted from inside its own state's handler; the world frees it only at its
// deletion point, and the entities stepped after it in the same pass go on (under ASan a use
// of the freed entity would stop the test).
TEST_F(StateDeadTest, ADeathFinishingInsideTheStepLeavesTheOthersSteppingSafely)
{
    Entity& first = *sim.Spawn(walker, kPlayerA, 0.0f, 0.0f);
    Entity& victim = *sim.Spawn(walker, kPlayerA, 1.0f, 0.0f);
    Entity& last = *sim.Spawn(walker, kPlayerA, 2.0f, 0.0f);
    const uint32_t victimID = victim.GetID();
    for (Entity* entity : {&first, &victim, &last})
    {
        Walk(*entity, entity->GetPosition().x, 10.0f);
    }
    Step(2);
    // Killed through the world: the controller issues the death command.
    sim.world.KillEntity(victim, 0, true);
    EXPECT_TRUE(Dead(victim).IsActive());
    Step(5);
    EXPECT_EQ(sim.world.GetEntityFromID(victimID), nullptr);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_EntityKilled), 1u);
    const float before = last.GetPosition().z;
    Step(3);
    EXPECT_GT(last.GetPosition().z, before);
    EXPECT_GT(first.GetPosition().z, before - 0.01f);
}

TEST_F(StateDeadTest, AWreckTakesTheCorpsesPlaceWithOrWithoutItsOwner)
{
    const PropertyBagGroup* wreck = sim.blueprints.Make("wreck", {"health_ext"});
    struct Case
    {
        float keepOwnership;
        float x;  // where the tank dies
        uint32_t owner;
        bool wrecked;
        bool blocked = false;  // a walker stands where the wreck would
    };
    // The wreck stands 2 ahead of the tank (it faces +z); past the edge there is none, nor
    // where its footprint would stick out over the edge or onto another unit.
    const Case cases[] = {{0.0f, 0.0f, Player::InvalidID, true},
                          {1.0f, 5.0f, kPlayerA, true},
                          {1.0f, 40.0f, kPlayerA, false},
                          {1.0f, 31.6f, kPlayerA, false},
                          {1.0f, 10.0f, kPlayerA, false, true}};
    for (const Case& c : cases)
    {
        if (c.blocked)
        {
            sim.Spawn(walker, kPlayerA, c.x, 2.0f);
        }
        const PropertyBagGroup* tank = sim.blueprints.Make("tank", {"moving_ext", "health_ext"});
        sim.blueprints.SetNamedBlueprint(tank, "health_ext", "wreck_entity", wreck);
        sim.blueprints.SetValue(tank, "health_ext", "wreck_offset_z", 2.0f);
        sim.blueprints.SetValue(tank, "health_ext", "keep_wreck_ownership", c.keepOwnership);
        Entity& entity = *sim.Spawn(tank, kPlayerA, c.x, 0.0f);
        entity.SetHeading({0.0f, 0.0f, 1.0f});
        const uint32_t id = entity.GetID();
        const uint32_t next = sim.world.GetNextEntityID();
        sim.world.DoCommand(*StateDead::MakeDeathCommand(entity, true));
        Step(2);
        EXPECT_EQ(sim.world.GetEntityFromID(id), nullptr) << c.x;
        Entity* left = sim.world.GetEntityFromID(next);
        ASSERT_EQ(left != nullptr, c.wrecked) << c.x;
        if (left != nullptr)
        {
            EXPECT_EQ(left->GetBlueprint(), wreck);
            EXPECT_EQ(left->GetOwnerID(), c.owner);
            EXPECT_FLOAT_EQ(left->GetPosition().x, c.x);
            EXPECT_FLOAT_EQ(left->GetPosition().z, 2.0f);
            EXPECT_TRUE(left->IsAliveAndSpawned());
        }
    }
}

TEST_F(StateDeadTest, TheDeathNamesTheKillerAndItsPlayer)
{
    struct KillRecord : GameEventSys::Listener
    {
        void OnGameEvent(const GameEventSys::Event& event) override
        {
            if (const auto* killed = dynamic_cast<const EntityKilledGameEvent*>(&event))
            {
                killer = killed->killerID;
                player = killed->killerPlayerID;
            }
        }
        uint32_t killer = 0;
        uint32_t player = 0;
    } record;
    sim.eventSys.AddListener(&record);
    Entity& shooter = *sim.Spawn(walker, simtest::kEnemy, 5.0f, 5.0f);
    Entity& entity = *sim.Spawn(body, kPlayerA, 0.0f, 0.0f);
    auto* health = dynamic_cast<HealthExt*>(entity.GetController()->QI(EXTID_Health));
    ASSERT_NE(health, nullptr);
    health->SetLastAttacker(&shooter);
    sim.world.DoCommand(*StateDead::MakeDeathCommand(entity, true));
    Step(1);
    EXPECT_EQ(record.killer, shooter.GetID());
    EXPECT_EQ(record.player, simtest::kEnemy);
    sim.eventSys.RemoveListener(&record);
}

TEST_F(StateDeadTest, TheDeathIsAnnouncedOnceAndASecondDeathGoesStraightToDead)
{
    Entity& entity = *sim.Spawn(body, kPlayerA, 0.0f, 0.0f);
    sim.world.DoCommand(*StateDead::MakeDeathCommand(entity, false));
    Step(3);
    ASSERT_NE(sim.world.GetEntityFromID(entity.GetID()), nullptr);  // the body stays
    EXPECT_TRUE(Dead(entity).IsPermanentlyDead());
    EXPECT_FALSE(Dead(entity).NeedsUpdate());
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_EntityKilled), 1u);
    sim.world.DoCommand(*StateDead::MakeDeathCommand(entity, true));
    Step(2);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_EntityKilled), 1u);
    EXPECT_EQ(Dead(entity).GetCurrentState(), StateDead::STATE_DEAD);
    // The body takes no orders: a move and a stop leave it dead where it lies.
    Walk(entity, 0.0f, 10.0f);
    sim.world.DoCommand(*CreateDeathCommand(entity, false));
    auto stop = std::make_unique<WorldCommand>(CMD_Stop, WorldCommand::PT_Immediate, kPlayerA);
    stop->AddReceiver(WorldCommandReceiver::RT_Entity, entity.GetID());
    sim.world.DoCommand(*stop);
    Step(5);
    EXPECT_EQ(entity.GetController()->GetStateProcessor().GetCurrentState(), &Dead(entity));
    EXPECT_FLOAT_EQ(entity.GetPosition().z, 0.0f);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_EntityKilled), 1u);
}

TEST_F(StateDeadTest, TheFadeStartsOnlyWhenTheDyingTimeExceedsIt)
{
    struct Case
    {
        float fade;
        int32_t dyingTicks;
        bool starts;
        float delay;  // of the fade action
    };
    const Case cases[] = {{0.0f, 30, false, 0.0f}, {2.0f, 15, false, 0.0f}, {2.0f, 30, true, 1.0f}};
    int made = 0;
    for (const Case& c : cases)
    {
        RecordingAnimator animator;
        const PropertyBagGroup* fading =
            sim.blueprints.Make("fading" + std::to_string(++made), {"moving_ext", "health_ext"});
        sim.blueprints.SetValue(fading, "health_ext", "death_fade_time", c.fade);
        Entity& entity = *sim.Spawn(fading, kPlayerA, 0.0f, 0.0f);
        Dead(entity).ResetDyingTime(c.dyingTicks);
        sim.world.DoCommand(*StateDead::MakeDeathCommand(entity, false));
        // Nothing reaches the sink before the frame boundary.
        EXPECT_TRUE(animator.actions.empty());
        animator.Take();
        if (!c.starts)
        {
            EXPECT_TRUE(animator.actions.empty()) << c.fade << " " << c.dyingTicks;
            continue;
        }
        ASSERT_EQ(animator.actions.size(), 2u);
        EXPECT_EQ(animator.actions[0].first, "system\\animator_translucent");
        EXPECT_FLOAT_EQ(animator.actions[0].second, 0.0f);
        EXPECT_FLOAT_EQ(animator.fadeTime, c.fade);
        EXPECT_EQ(animator.actions[1].first, "system\\fade");
        EXPECT_FLOAT_EQ(animator.actions[1].second, c.delay);
    }
}

TEST_F(StateDeadTest, AFlyerKilledOverTheMapEdgeIsFinishedAtOnceAndOneInsideKeepsItsBody)
{
    const PropertyBagGroup* flyer = sim.blueprints.Make("flyer", {"moving_ext", "flight_ext"});
    Entity& inside = *sim.Spawn(flyer, kPlayerA, 0.0f, 0.0f);
    Entity& outside = *sim.Spawn(flyer, kPlayerA, 0.0f, 0.0f);
    outside.SetPosition({40.0f, 5.0f, 0.0f});  // beyond the 64 x 64 area
    const uint32_t outsideID = outside.GetID();
    sim.world.DoCommand(*StateDead::MakeDeathCommand(inside, false));
    sim.world.DoCommand(*StateDead::MakeDeathCommand(outside, false));
    Step(1);
    EXPECT_EQ(sim.world.GetEntityFromID(outsideID), nullptr);
    Step(2);
    ASSERT_NE(sim.world.GetEntityFromID(inside.GetID()), nullptr);  // the crash keeps the body
    EXPECT_TRUE(Dead(inside).IsPermanentlyDead());
}

TEST_F(StateDeadTest, ADeathWaitsForTheInstalledOverrideToGo)
{
    Entity& entity = *sim.Spawn(walker, kPlayerA, 0.0f, 0.0f);
    const uint32_t id = entity.GetID();
    StraightLineDynamics& dynamics = *StraightLineDynamics::OfMover(*entity.GetController());
    HoldingOverride thrown(entity);
    dynamics.SetDynamicsOverride(&thrown);
    sim.world.DoCommand(*StateDead::MakeDeathCommand(entity, false));
    Step(10);
    ASSERT_NE(sim.world.GetEntityFromID(id), nullptr);
    EXPECT_EQ(Dead(entity).GetCurrentState(), StateDead::STATE_DYNAMICSOVERRIDE);
    dynamics.SetDynamicsOverride(nullptr);
    Step(3);
    EXPECT_EQ(sim.world.GetEntityFromID(id), nullptr);
}

TEST_F(StateDeadTest, AFallingUnitDropsToTheGroundThenDies)
{
    Entity& entity = *sim.Spawn(body, kPlayerA, 0.0f, 0.0f);
    const float ground = sim.world.GetCollisionSystem().QueryTerrainHeight(0.0f, 0.0f, 3);
    entity.SetPosition({0.0f, ground + 5.0f, 0.0f});
    sim.world.DoCommand(*StateDead::MakeFallingCommand(entity));
    Step(2);
    EXPECT_EQ(Dead(entity).GetCurrentState(), StateDead::STATE_DYNAMICSOVERRIDE);
    EXPECT_LT(entity.GetPosition().y, ground + 5.0f);
    Step(15);
    EXPECT_FLOAT_EQ(entity.GetPosition().y, ground);
    EXPECT_TRUE(Dead(entity).IsPermanentlyDead());
    EXPECT_EQ(StraightLineDynamics::OfMover(*entity.GetController())->GetInstalledOverride(),
              nullptr);
}

TEST_F(StateDeadTest, TheTokenIsTheCorePartThenItsValues)
{
    Entity& entity = *sim.Spawn(body, kPlayerA, 0.0f, 0.0f);
    sim.world.DoCommand(*StateDead::MakeDeathCommand(entity, true));
    const StateDead& dead = Dead(entity);
    auto key = [](const char* label) { return keyedCRCEntry::s_dictionary.GetKey(label); };
    CRCBlock expected;
    PushCRCSection(expected, key("StateDead"));
    dead.BaseState::GetSyncToken(expected);
    AddCRCValue(expected, key("Wreck BP ID"), uint32_t{0});
    AddCRCValue(expected, key("Death Begin"), static_cast<uint32_t>(sim.world.GetTick()));
    AddCRCValue(expected, key("Death Count"), uint32_t{0});
    AddCRCValue(expected, key("InstantDeath"), true);
    AddCRCValue(expected, key("Permanently Dead"), false);
    AddCRCValue(expected, key("Active for commands"), true);
    PopCRCSection(expected);
    CRCBlock actual;
    dead.GetSyncToken(actual);
    EXPECT_EQ(actual.GetCRCValue(), expected.GetCRCValue());
    std::string text;
    dead.AppendDebugString(text);
    EXPECT_EQ(text,
              "begin(" + std::to_string(sim.world.GetTick()) + ") count(0) dead(0) instant(1)\n");
}
}  // namespace

namespace
{
// A deployed set-up weapon is torn down at once by its bearer's death; one already down is
// left alone.
TEST_F(StateDeadTest, ADeathTearsADeployedSetUpWeaponDownAtOnce)
{
    simtest::TestWeaponBlueprints weapons;
    const PropertyBagGroup* tripod = weapons.Make("weapons\\tripod", 20.0f, 5, 30.0f,
                                                  [](WeaponBag& bag) { bag.teardownTime = 4; });
    const PropertyBagGroup* team = simtest::MakeCombatUnit(
        sim.blueprints, "gun_team", 100.0f, {{simtest::TestWeaponBlueprints::Entry(tripod)}});
    for (const bool deployed : {true, false})
    {
        SCOPED_TRACE(deployed);
        Entity& entity = *sim.Spawn(team, kPlayerA, 0.0f, 0.0f);
        auto& weapon = dynamic_cast<ShootingWeapon&>(
            *CombatExt::Of(entity)->FindHardpoint(0)->GetCurrentWeapon());
        ASSERT_EQ(weapon.GetWeaponState(), WeaponRecord::WS_TornDown) << "it starts packed";
        if (deployed)
        {
            weapon.ForceSetUp();
            ASSERT_EQ(weapon.GetTeardownRequest(), 0);
        }
        const int32_t animBefore = weapon.GetAnimState().requested;
        sim.world.DoCommand(*StateDead::MakeDeathCommand(entity, false));
        ASSERT_TRUE(Dead(entity).IsActive());
        EXPECT_EQ(weapon.GetWeaponState(), WeaponRecord::WS_TornDown) << "no tear-down period";
        EXPECT_EQ(weapon.GetTeardownRequest(), 1);
        // A weapon already down is not packed again: packing would ask for its animations.
        if (!deployed)
        {
            EXPECT_EQ(weapon.GetAnimState().requested, animBefore);
        }
    }
}
}  // namespace

namespace
{
// A body saved while it is dying loads into a fresh body of its blueprint and dies on as the
// saved one does: the dying time it was given (longer than the blueprint's), the death's begin
// and its announcement come back, tick for tick, and cut records are refused.
TEST_F(StateDeadTest, ADeathSavedWhileItRunsGoesOnAsTheSavedOne)
{
    Entity& saved = *sim.Spawn(body, kPlayerA, 0.0f, 0.0f);
    Entity& loaded = *sim.Spawn(body, kPlayerA, 4.0f, 0.0f);
    Dead(saved).ResetDyingTime(12);
    sim.world.DoCommand(*StateDead::MakeDeathCommand(saved, false));
    Step(4);
    ASSERT_EQ(Dead(saved).GetCurrentState(), StateDead::STATE_DYING);
    ASSERT_GT(Dead(saved).GetTimerLeft(), 0);
    ASSERT_TRUE(
        simtest::LoadBytes(*loaded.GetController(), simtest::SaveBytes(*saved.GetController())));
    const auto token = [](const StateDead& dead)
    {
        CRCBlock block;
        dead.GetSyncToken(block);
        return block.GetCRCValue();
    };
    EXPECT_EQ(Dead(loaded).GetDeathCount(), 12);
    EXPECT_EQ(Dead(loaded).IsAnnounced(), Dead(saved).IsAnnounced());
    int ticks = 0;
    for (; ticks < 20 && !Dead(saved).IsPermanentlyDead(); ++ticks)
    {
        ASSERT_EQ(token(Dead(loaded)), token(Dead(saved))) << "tick " << ticks;
        ASSERT_EQ(Dead(loaded).GetTimerLeft(), Dead(saved).GetTimerLeft()) << "tick " << ticks;
        Step(1);
    }
    EXPECT_GT(ticks, 4);
    EXPECT_TRUE(Dead(loaded).IsPermanentlyDead());
    EXPECT_EQ(token(Dead(loaded)), token(Dead(saved)));

    Entity& again = *sim.Spawn(body, kPlayerA, 8.0f, 0.0f);
    sim.world.DoCommand(*StateDead::MakeDeathCommand(again, false));
    EXPECT_TRUE(simtest::RefusesEveryCut(Dead(again), Dead(saved).SaveMembers()));
}
}  // namespace

namespace
{
// A body saved halfway down its fall and loaded into a fresh body of its blueprint falls on
// from where it was, step for step with the uninterrupted fall, and dies on the same tick. A
// record of the older form (no course) still reads; a cut or an impossible course is refused.
TEST_F(StateDeadTest, AFallSavedOnItsWayGoesOnFromWhereItWas)
{
    Entity& saved = *sim.Spawn(body, kPlayerA, 0.0f, 0.0f);
    Entity& loaded = *sim.Spawn(body, kPlayerA, 4.0f, 0.0f);
    const float ground = sim.world.GetCollisionSystem().QueryTerrainHeight(0.0f, 0.0f, 3);
    saved.SetPosition({0.0f, ground + 6.0f, 0.0f});
    sim.world.DoCommand(*StateDead::MakeFallingCommand(saved));
    Step(3);
    ASSERT_EQ(Dead(saved).GetCurrentState(), StateDead::STATE_DYNAMICSOVERRIDE);
    ASSERT_GT(saved.GetPosition().y, ground + 1.0f);
    ASSERT_TRUE(
        simtest::LoadBytes(*loaded.GetController(), simtest::SaveBytes(*saved.GetController())));
    const std::vector<uint8_t> record = Dead(saved).SaveMembers();
    EXPECT_EQ(Dead(loaded).SaveMembers(), record);
    ASSERT_NE(StraightLineDynamics::OfMover(*loaded.GetController())->GetInstalledOverride(),
              nullptr);
    const auto token = [](const StateDead& dead)
    {
        CRCBlock block;
        dead.GetSyncToken(block);
        return block.GetCRCValue();
    };
    int ticks = 0;
    for (; ticks < 30 && !Dead(saved).IsPermanentlyDead(); ++ticks)
    {
        Step(1);
        ASSERT_FLOAT_EQ(loaded.GetPosition().y, saved.GetPosition().y) << "tick " << ticks;
        ASSERT_EQ(Dead(loaded).GetCurrentState(), Dead(saved).GetCurrentState())
            << "tick " << ticks;
        ASSERT_EQ(token(Dead(loaded)), token(Dead(saved))) << "tick " << ticks;
    }
    EXPECT_GT(ticks, 3);
    EXPECT_TRUE(Dead(loaded).IsPermanentlyDead());
    EXPECT_FLOAT_EQ(loaded.GetPosition().y, ground);

    // The older record is the members alone; every cut inside the course, and a course whose
    // elapsed ticks pass its duration, is refused without change.
    constexpr size_t kMembersBytes = 14;
    ASSERT_EQ(record.size(), kMembersBytes + FallDynamicsOverride::Course::kWireSize);
    Entity& again = *sim.Spawn(body, kPlayerA, 8.0f, 0.0f);
    sim.world.DoCommand(*StateDead::MakeDeathCommand(again, false));
    const std::vector<uint8_t> standing = Dead(again).SaveMembers();
    for (size_t size = kMembersBytes + 1; size < record.size(); ++size)
    {
        ASSERT_FALSE(Dead(again).RestoreMembers(std::span<const uint8_t>(record.data(), size)))
            << size;
        ASSERT_EQ(Dead(again).SaveMembers(), standing) << size;
    }
    std::vector<uint8_t> overrun = record;
    const size_t elapsedAt = kMembersBytes + 36;
    overrun[elapsedAt] = 0x7F;  // far past the duration
    EXPECT_FALSE(Dead(again).RestoreMembers(overrun));
    EXPECT_EQ(Dead(again).SaveMembers(), standing);
    EXPECT_TRUE(Dead(again).RestoreMembers(std::span<const uint8_t>(record.data(), kMembersBytes)));
}
}  // namespace
