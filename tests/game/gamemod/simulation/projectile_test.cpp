// Projectiles: the three flight models, a missile that loses its target, leaving the world, a
// zero target distance, the detonation countdown while stuck, the launch and landing events,
// the launch data's reader, a mortar that shells a squad (two runs alike), and a shell made on
// a flown shell's recycled memory.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/recycledblocks.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gamemod/simulation/actions/core/areainfo.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/camouflageext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/projectileext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/projectile/modprojectiledynamics.h"
#include "game/gamemod/simulation/propertybags/camouflageextinfo.h"
#include "game/gamemod/simulation/propertybags/projectileextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/stateprojectile.h"
#include "game/gamemod/simulation/weapon/areaeffect.h"
#include "game/gamemod/simulation/weapon/explosionarea.h"
#include "game/gamemod/simulation/weapon/projectileweapon.h"
#include "support/asvector.h"
#include "support/contentcapture.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;
using simtest::TestWeaponBlueprints;

// Holds a world with one living shooter for kPlayerA at the origin and an ExplosionArea of its
// own. A test builds a blueprint with Shell, spawns it with Launch and then starts it in one of
// two ways: by calling SetTarget on the dynamics, which tests the flight alone, or by entering
// StateProjectile with a command, which also brings in the events and the removal of the entity.
class ProjectileTest : public ::testing::Test
{
protected:
    ProjectileTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        unit = simtest::MakeCombatUnit(sim.blueprints, "unit", 100.0f, {});
        shooter = sim.Spawn(unit, kPlayerA, 0.0f, 0.0f);
        // Install keeps a pointer to a member of this fixture, so the destructor has to take it
        // back.
        ExplosionArea::Install(&explosions);
        // The counts are reached through free functions and do not belong to a world, so they are
        // reset here to keep an earlier test's explosions out of this one.
        ResetAreaEffectCounts();
    }
    // The destructor body runs before the members are destroyed, so the installed pointer is gone
    // before `explosions` is.
    ~ProjectileTest() override { ExplosionArea::Install(nullptr); }

    // A projectile blueprint of the kind, then `configure`.
    const PropertyBagGroup* Shell(int32_t kind, void (*configure)(ProjectileExtInfo&) = nullptr)
    {
        // The counter gives each blueprint its own name within the world, "shell1", "shell2" and
        // so on, so a test can make several kinds side by side.
        const PropertyBagGroup* blueprint =
            sim.blueprints.Make("shell" + std::to_string(++m_shells), {"projectile_ext"});
        auto info = std::make_unique<ProjectileExtInfo>();
        info->flightKind = kind;
        // Artillery speed and peak height run from min to max with the share of the maximum range
        // that is flown. At half the range the speed is 2 + 0.5 x 2 = 3 and the peak is 5 + 0.5 x
        // 5 = 7.5.
        info->speedMin = 2.0f;
        info->speedMax = 4.0f;
        info->trajectoryHeightMin = 5.0f;
        info->trajectoryHeightMax = 10.0f;
        // With both skew fractions at 1 the shell covers the same ground distance on each tick.
        // The landing test depends on this when it takes n ticks as n x speed.
        info->skewProgressFraction = 1.0f;
        info->skewTailendSpeedFraction = 1.0f;
        info->muzzleSpeed = 2.0f;
        info->maxSpeed = 4.0f;
        info->acceleration = 0.1f;
        // Only the turning missile gets a rotation speed; with 0 the other kinds have nothing to
        // steer with.
        info->rotationSpeed = kind == ProjectileExtInfo::kTurningMissile ? 0.3f : 0.0f;
        info->minImpactDistance = 0.0f;
        info->deathTimer = 2;
        if (configure != nullptr)
        {
            configure(*info);
        }
        // Make hands out a const blueprint, so the cast is needed to add the bag. The bag takes
        // ownership of `info`, which is why `configure` has to run before this line.
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(ProjectileExtInfo::kKey, std::move(info));
        return blueprint;
    }
    // A spawned projectile at `from` heading along +z, its extension naming the shooter.
    Entity* Launch(const PropertyBagGroup* blueprint, const Math::Vector3f& from,
                   Entity* targetEntity, float maxRange = 40.0f)
    {
        // The projectile itself belongs to no player. Whose shot it is comes from the shooter set
        // on its extension below.
        Entity* projectile = sim.world.CreateEntity(blueprint, Player::InvalidID, from);
        projectile->SetEntityFlag(Entity::EF_Alive);
        sim.world.SpawnEntity(*projectile, from);
        ProjectileExt* ext = ProjectileExt::Of(*projectile);
        EXPECT_NE(ext, nullptr);
        ext->SetShooter(sim.world.GetPlayerFromID(kPlayerA), shooter);
        ext->SetTargetEntity(targetEntity);
        // The maximum range is what artillery scales its speed and height by, so it is set here,
        // before a test gives the flight its target.
        ext->SetMaxRange(maxRange);
        return projectile;
    }
    // The controller is asked for its dynamics and the cast checks that they are the projectile
    // kind; a pointer cast to the wrong type gives null, which the expectation reports. Use the
    // reference only while the projectile is still in the world.
    ModProjectileDynamics& Flight(Entity& projectile)
    {
        auto* dynamics =
            dynamic_cast<ModProjectileDynamics*>(projectile.GetController()->GetDynamics());
        EXPECT_NE(dynamics, nullptr);
        return *dynamics;
    }
    // Steps until the flight stops (at most `limit`); the steps taken.
    int Fly(ModProjectileDynamics& flight, int limit = 200)
    {
        int steps = 0;
        // A flight that has already stopped gives 0 steps. The limit keeps a flight that never
        // ends from hanging the test: the loop gives up and the caller's check of the stop type
        // fails instead.
        while (flight.GetMoveStatus() == ModProjectileDynamics::ES_Flying && steps < limit)
        {
            Step();
            ++steps;
        }
        return steps;
    }
    // One tick of the world followed by one tick of the explosions, the order the tests rely on
    // for a shell that bursts during Simulate.
    void Step()
    {
        sim.world.Simulate();
        // The explosions are updated outside Simulate, where the random source may be locked, so
        // it is opened for them. It is locked again only if it was locked before, which leaves the
        // state as it was found.
        const bool locked = sim.world.IsRandomLocked();
        sim.world.UnLockRandom();
        explosions.Update();
        if (locked)
        {
            sim.world.LockRandom();
        }
    }
    // A target that is a bare position, with no entity to follow or to lose.
    static Target At(const Math::Vector3f& position)
    {
        Target target;
        target.SetPosition(position);
        return target;
    }

    // Declared first and therefore destroyed last, since the members below are used together with
    // this world.
    simtest::SimWorld sim;
    ExplosionArea explosions;
    TestWeaponBlueprints weapons;
    // This pointer and `shooter` are borrowed from `sim`, which made both; neither is deleted
    // here.
    const PropertyBagGroup* unit = nullptr;
    Entity* shooter = nullptr;

private:
    int m_shells = 0;
};

using PT = ModProjectileDynamics;

TEST_F(ProjectileTest, ArtilleryArcScalesWithRangeAndLandsAtItsTarget)
{
    struct Case
    {
        float distance;  // of a range of 40
        float speed;
        float peak;
    };
    // Traced with speeds 2 to 4 and peaks 5 to 10 over a range of 40: distance 40 is a share of 1
    // and gives 4 and 10, distance 20 is a share of 0.5 and gives 3 and 7.5, distance 0 is a share
    // of 0 and gives the two minimums. The zero case must still end in a collision and not divide
    // by its distance.
    for (const Case c : {Case{40.0f, 4.0f, 10.0f}, Case{20.0f, 3.0f, 7.5f}, Case{0.0f, 2.0f, 5.0f}})
    {
        SCOPED_TRACE(c.distance);
        // Launched from the ground: the arc comes down at its launch height.
        Entity* shell = Launch(Shell(ProjectileExtInfo::kArtillery), {0.0f, 0.0f, 0.0f}, nullptr);
        ModProjectileDynamics& flight = Flight(*shell);
        flight.SetTarget(At({0.0f, 0.0f, c.distance}));
        EXPECT_EQ(flight.GetProjectileType(), PT::PT_Artillery);
        EXPECT_FLOAT_EQ(flight.GetSpeed(), c.speed);
        EXPECT_FLOAT_EQ(flight.GetArtilleryPeakHeight(), c.peak);
        float highest = shell->GetPosition().y;
        // Fly is not used because the height has to be sampled after each step. The tick bound
        // plays the part of Fly's limit.
        while (flight.GetMoveStatus() == PT::ES_Flying && flight.GetCurrentTime() < 200)
        {
            Step();
            highest = std::max(highest, shell->GetPosition().y);
        }
        EXPECT_EQ(flight.GetStopType(), PT::ST_Collided);
        // The landing may be off by up to one step, as the flight moves in whole ticks, so the
        // tolerance is the speed.
        EXPECT_NEAR(flight.GetCollidedPosition().z, c.distance, c.speed + 0.01f);
        EXPECT_NEAR(flight.GetCollidedPosition().y, 0.0f, 0.01f);
        if (c.distance > 0.0f)
        {
            // The positions are samples, one per tick, and the top of the arc can fall between two
            // of them, hence 80 percent of the peak and not the peak itself. A shell with no
            // distance to cover is not asked to climb.
            EXPECT_GT(highest, c.peak * 0.8f);
        }
    }
}

// A shell fired from above the ground comes down below its launch height after its lifespan;
// it bursts where its last step meets the terrain, not where that step would have ended under
// the ground (here more than 2 units farther): on ground beyond any height field (the edge's
// heights go on there), then over a flat height field.
TEST_F(ProjectileTest, AShellFallingBelowItsLaunchHeightBurstsWhereItMeetsTheGround)
{
    for (const bool field : {false, true})
    {
        SCOPED_TRACE(field);
        if (field)
        {
            // The terrain goes in on the second pass only, so the first shell of the same world
            // comes down where there is no height field.
            sim.UseTerrain(Dirt::BuildFlatTerrain(256, 256));
        }
        const Math::Vector3f from{0.0f, 1.5f, 0.0f};
        Entity* shell = Launch(Shell(ProjectileExtInfo::kArtillery), from, nullptr);
        ModProjectileDynamics& flight = Flight(*shell);
        flight.SetTarget(At({0.0f, 0.0f, 30.0f}));
        Fly(flight);
        ASSERT_EQ(flight.GetStopType(), PT::ST_Collided);
        // The arc by its own rule: tick n at n steps along, launch height + (1 - s^2) x peak
        // with s = 2n / lifespan - 1; the ground is met on the first step that ends below it.
        const float speed = flight.GetSpeed();
        const float lifespan = static_cast<float>(flight.GetArtilleryLifespan());
        // At n = 0 and at n = lifespan s is -1 and 1, so the height is the launch height of 1.5
        // again; halfway s is 0 and the full peak is added. Past the lifespan s exceeds 1 and the
        // shell falls below its launch height.
        const auto height = [&](int n)
        {
            const float s = 2.0f * static_cast<float>(n) / lifespan - 1.0f;
            return from.y + (1.0f - s * s) * flight.GetArtilleryPeakHeight();
        };
        // For 30 of a range of 40 the speed is 3.5 and the peak 8.75. If the lifespan is 9 ticks,
        // height(9) is 1.5 and height(10) is about -2.8, so the search ends with `last` at 10.
        int last = 1;
        while (height(last) > 0.0f)
        {
            ++last;
        }
        const float above = height(last - 1);
        // The share of the last step that lies above the ground, taken along a straight line
        // between the two heights. With 1.5 above and 2.8 below it is about 0.35, and the landing
        // is about 9.35 x 3.5 = 32.7 units out.
        const float share = above / (above - height(last));
        const float landing = (static_cast<float>(last - 1) + share) * speed;
        EXPECT_EQ(flight.GetCurrentTime(), last);
        // Guards the test itself: the end of the uncut step must be more than 2 units past the
        // landing point, far beyond the tolerance of 0.05 below, or the two outcomes could not be
        // told apart.
        EXPECT_GT((1.0f - share) * speed, 2.0f);
        EXPECT_NEAR(flight.GetCollidedPosition().z, landing, 0.05f);
        EXPECT_NEAR(flight.GetCollidedPosition().x, 0.0f, 1e-4f);
        EXPECT_NEAR(flight.GetCollidedPosition().y, 0.0f, 1e-4f);
        // The entity has to stand at the landing point as well, not just have it recorded as the
        // collided position.
        EXPECT_NEAR(shell->GetPosition().z, landing, 0.05f);
    }
}

TEST_F(ProjectileTest, MissilesSteerOrFlyStraightAndLoseTheirTarget)
{
    // A straight missile reaches a position ahead; a zero distance ends the flight at once.
    {
        Entity* missile =
            Launch(Shell(ProjectileExtInfo::kStraightMissile), {0.0f, 1.0f, 0.0f}, nullptr);
        ModProjectileDynamics& flight = Flight(*missile);
        flight.SetTarget(At({0.0f, 1.0f, 20.0f}));
        EXPECT_EQ(flight.GetProjectileType(), PT::PT_StraightMissile);
        Fly(flight);
        EXPECT_EQ(flight.GetStopType(), PT::ST_Collided);
        // The steps start at 2 and grow by 0.1, which does not add up to exactly 20, so this holds
        // only when the last step ends at the target and does not run past it.
        EXPECT_NEAR(missile->GetPosition().z, 20.0f, 0.01f);

        Entity* still =
            Launch(Shell(ProjectileExtInfo::kStraightMissile), {5.0f, 1.0f, 5.0f}, nullptr);
        ModProjectileDynamics& none = Flight(*still);
        // The target is the missile's own position, so there is no direction to fly in. The flight
        // has to stop inside SetTarget with its progress at 1; no Step is made before the checks.
        none.SetTarget(At({5.0f, 1.0f, 5.0f}));
        EXPECT_EQ(none.GetMoveStatus(), PT::ES_Stopped);
        EXPECT_EQ(none.GetProgress(), 1.0f);
    }
    // A steering missile turns onto an entity to its side and strikes it.
    {
        Entity* foe = sim.Spawn(unit, kEnemy, 15.0f, 15.0f);
        Entity* missile =
            Launch(Shell(ProjectileExtInfo::kTurningMissile), {0.0f, 1.0f, 0.0f}, foe);
        ModProjectileDynamics& flight = Flight(*missile);
        // The foe is given twice, to the extension by Launch and to the dynamics here. The
        // dynamics steer by their own target.
        Target onFoe;
        onFoe.SetEntity(*foe);
        flight.SetTarget(onFoe);
        EXPECT_EQ(flight.GetProjectileType(), PT::PT_SteeringMissile);
        Fly(flight);
        EXPECT_EQ(flight.GetStopType(), PT::ST_Collided);
        EXPECT_LT(Math::Length(missile->GetPosition() - foe->GetPosition()), 2.0f);
    }
    // A steering missile whose target goes away flies straight on along its heading.
    {
        // The foe stands about 67 units away, so the two steps below, of at most 4 units each,
        // cannot reach it before it is removed.
        Entity* foe = sim.Spawn(unit, kEnemy, -30.0f, 60.0f);
        Entity* missile =
            Launch(Shell(ProjectileExtInfo::kTurningMissile), {0.0f, 1.0f, 0.0f}, foe);
        ModProjectileDynamics& flight = Flight(*missile);
        Target onFoe;
        onFoe.SetEntity(*foe);
        flight.SetTarget(onFoe);
        Step();
        Step();
        // The entity is taken out of the world before it is deleted, and `foe` must not be used
        // after that. The missile finds out on its next step, which is why a Step comes before the
        // type is checked.
        sim.world.DespawnEntity(*foe);
        sim.world.DeleteEntity(foe->GetID());
        Step();
        EXPECT_EQ(flight.GetProjectileType(), PT::PT_StraightMissile);
        // The heading is read before the step and compared with the movement of that step. A dot
        // product of 1 between two unit vectors means they point the same way, so the missile no
        // longer turns.
        const Math::Vector3f heading = flight.GetForward();
        const Math::Vector3f before = missile->GetPosition();
        Step();
        const Math::Vector3f moved = missile->GetPosition() - before;
        EXPECT_NEAR(Math::Dot(moved * (1.0f / Math::Length(moved)), heading), 1.0f, 1e-3f);
    }
}

TEST_F(ProjectileTest, LeavingTheWorldRemovesTheProjectileWithoutExplosion)
{
    Entity* missile =
        Launch(Shell(ProjectileExtInfo::kStraightMissile), {0.0f, 1.0f, 120.0f}, nullptr);
    // This test starts the projectile through its state and not through SetTarget, because the
    // removal from the world and the events checked below need the state to be running.
    auto command =
        std::make_unique<WorldCommand>(CMD_Projectile, WorldCommand::PT_Immediate, kPlayerA);
    command->AddReceiver(WorldCommandReceiver::RT_Entity, missile->GetID());
    ProjectileData data;
    data.shooter = ConstEntityPointer(shooter);
    // Aimed at z = 400 from z = 120, far outside the play area, so the flight cannot end by
    // reaching its target first.
    data.aimTarget = At({0.0f, 1.0f, 400.0f});
    ASSERT_TRUE(SetCommandProjectileData(*command, data));
    EntityController* controller = missile->GetController();
    // The launch data travels inside the command and the state takes it on entry. The command is
    // passed as a plain pointer and stays owned by this test.
    controller->GetStateProcessor().ChangeStateNow(controller->QIState(StateProjectile::kStateID),
                                                   command.get());
    // The ID is kept because the entity is deleted during the loop; from then on it can be looked
    // up by ID, but `missile` must not be touched.
    const uint32_t id = missile->GetID();
    for (int i = 0; i < 20 && sim.world.GetEntityFromID(id) != nullptr; ++i)
    {
        Step();
    }
    EXPECT_EQ(sim.world.GetEntityFromID(id), nullptr);
    // Both counters are added, so a burst counted under either of them would fail the test.
    EXPECT_EQ(GetAreaEffectCounts().explosions + GetAreaEffectCounts().swept, 0u);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_ProjectileLaunched), 1u);
    // Leaving the world is not a landing: the launch event has been sent, the landing event must
    // not follow.
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_ProjectileLanded), 0u);
}

TEST_F(ProjectileTest, AShellSavedInFlightResumesItsFlight)
{
    const PropertyBagGroup* blueprint = Shell(ProjectileExtInfo::kArtillery);
    const auto launch = [&](Entity*& shell)
    {
        shell = Launch(blueprint, {0.0f, 0.0f, 0.0f}, nullptr);
        auto command =
            std::make_unique<WorldCommand>(CMD_Projectile, WorldCommand::PT_Immediate, kPlayerA);
        command->AddReceiver(WorldCommandReceiver::RT_Entity, shell->GetID());
        ProjectileData data;
        data.shooter = ConstEntityPointer(shooter);
        data.aimTarget = At({0.0f, 0.0f, 30.0f});
        EXPECT_TRUE(SetCommandProjectileData(*command, data));
        EntityController* controller = shell->GetController();
        controller->GetStateProcessor().ChangeStateNow(
            controller->QIState(StateProjectile::kStateID), command.get());
    };
    Entity* flying = nullptr;
    launch(flying);
    // For 30 units at speed 3.5 the arc lasts between 8 and 9 ticks. Four steps put the shell in
    // mid-flight, and the three compared at the end reach tick 7, still in the air.
    for (int i = 0; i < 4; ++i)
    {
        Step();
    }
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*flying->GetController());
    const ModProjectileDynamics& original = Flight(*flying);
    // A second shell at the same place takes the first one's flight from the bytes.
    Entity* copy = nullptr;
    // The second shell enters the state with the same command data and starts at tick 0, so the
    // matching time and lifespan below can only come from the loaded bytes.
    launch(copy);
    // Only the controller is saved and loaded here, so the position and heading of the entity are
    // carried over by hand, before the load.
    copy->SetPosition(flying->GetPosition());
    copy->SetHeading(flying->GetHeading());
    ASSERT_TRUE(simtest::LoadBytes(*copy->GetController(), bytes));
    const ModProjectileDynamics& resumed = Flight(*copy);
    EXPECT_EQ(resumed.GetCurrentTime(), original.GetCurrentTime());
    EXPECT_EQ(resumed.GetArtilleryLifespan(), original.GetArtilleryLifespan());
    for (int i = 0; i < 3; ++i)
    {
        Step();
        // The comparison is exact on purpose: a resumed flight that is off by a rounding error
        // would drift from the original.
        EXPECT_EQ(copy->GetPosition().x, flying->GetPosition().x) << i;
        EXPECT_EQ(copy->GetPosition().y, flying->GetPosition().y) << i;
        EXPECT_EQ(copy->GetPosition().z, flying->GetPosition().z) << i;
    }
}

// One world of the fixture, outside a test of its own.
struct ShellWorld : ProjectileTest
{
    using ProjectileTest::Shell;
    using ProjectileTest::sim;
    using ProjectileTest::Step;

    // The test base class leaves TestBody pure virtual, so an empty one is needed to create this
    // fixture as a plain object.
    void TestBody() override {}
    // A shell launched at the origin towards +z, under the command a weapon gives.
    Entity* LaunchShell(const PropertyBagGroup* blueprint)
    {
        Entity* shell = Launch(blueprint, {0.0f, 0.0f, 0.0f}, nullptr);
        auto command =
            std::make_unique<WorldCommand>(CMD_Projectile, WorldCommand::PT_Immediate, kPlayerA);
        command->AddReceiver(WorldCommandReceiver::RT_Entity, shell->GetID());
        ProjectileData data;
        data.shooter = ConstEntityPointer(shooter);
        data.aimTarget = At({0.0f, 0.0f, 30.0f});
        // An EXPECT and not an ASSERT, since an ASSERT returns without a value and cannot be used
        // in a function that returns the shell.
        EXPECT_TRUE(SetCommandProjectileData(*command, data));
        EntityController* controller = shell->GetController();
        controller->GetStateProcessor().ChangeStateNow(
            controller->QIState(StateProjectile::kStateID), command.get());
        return shell;
    }
};

// Every block waiting to be recycled, held until the holder goes: what is made meanwhile takes
// fresh memory.
class RecycledBlocksHeld
{
public:
    // Takes blocks of one size after another, in steps of the granule, until no free one of that
    // size is left. An allocation made while the holder lives then finds nothing to reuse.
    RecycledBlocksHeld()
    {
        for (size_t size = RecycledBlocks::kGranule; size <= RecycledBlocks::kLargestRecycled;
             size += RecycledBlocks::kGranule)
        {
            while (RecycledBlocks::GetFreeCount(size) > 0)
            {
                m_held.emplace_back(RecycledBlocks::Allocate(size), size);
            }
        }
    }
    // Each block goes back with the size it was taken with, so it returns to the list it came
    // from.
    ~RecycledBlocksHeld()
    {
        for (const auto& [block, size] : m_held)
        {
            RecycledBlocks::Free(block, size);
        }
    }
    // A copy would free the same blocks a second time.
    RecycledBlocksHeld(const RecycledBlocksHeld&) = delete;
    RecycledBlocksHeld& operator=(const RecycledBlocksHeld&) = delete;

private:
    std::vector<std::pair<void*, size_t>> m_held;
};

// A shell flies out and is deleted; the next shell of its blueprint is made on the first one's
// recycled entity, controller and state blocks. It flies, saves and checksums exactly as the
// same shell made on fresh memory in a world that went the same way.
TEST(ProjectileRecyclingTest, AShellOnARecycledShellsMemoryFliesAndSavesAsAFreshOne)
{
    struct Run
    {
        bool entityRecycled = false;
        bool controllerRecycled = false;
        std::vector<uint32_t> checksums;
        std::vector<std::vector<uint8_t>> saves;
    };
    // Both runs do the same things in a world of their own; the argument only decides whether the
    // second shell may be placed on the first one's memory.
    const auto run = [](bool freshMemory)
    {
        Run result;
        ShellWorld world;
        const PropertyBagGroup* blueprint = world.Shell(ProjectileExtInfo::kArtillery);
        Entity* first = world.LaunchShell(blueprint);
        const uint32_t firstID = first->GetID();
        // The addresses are kept as integers because the first shell is deleted before they are
        // compared.
        const auto firstEntity = reinterpret_cast<uintptr_t>(first);
        const auto firstController = reinterpret_cast<uintptr_t>(first->GetController());
        for (int i = 0; i < 200 && world.sim.world.GetEntityFromID(firstID) != nullptr; ++i)
        {
            world.Step();
        }
        EXPECT_EQ(world.sim.world.GetEntityFromID(firstID), nullptr);
        // The holder exists only while the second shell is launched. It is released straight
        // after, so the rest of the flight may use recycled blocks in both runs.
        std::optional<RecycledBlocksHeld> held;
        if (freshMemory)
        {
            held.emplace();
        }
        Entity* second = world.LaunchShell(blueprint);
        held.reset();
        result.entityRecycled = reinterpret_cast<uintptr_t>(second) == firstEntity;
        result.controllerRecycled =
            reinterpret_cast<uintptr_t>(second->GetController()) == firstController;
        const uint32_t secondID = second->GetID();
        for (int i = 0; i < 200 && world.sim.world.GetEntityFromID(secondID) != nullptr; ++i)
        {
            // The save is taken before the step because the step may delete the shell. The
            // checksum is taken after it, so the last one covers the world with the shell already
            // gone.
            result.saves.push_back(simtest::SaveBytes(*second->GetController()));
            world.Step();
            CRCBlock block;
            world.sim.world.GetSyncToken(block);
            result.checksums.push_back(block.GetCRCValue());
        }
        return result;
    };
    const Run recycled = run(false);
    const Run fresh = run(true);
    // These four checks prove the setup: without them two runs on the same kind of memory would
    // agree and show nothing.
    EXPECT_TRUE(recycled.entityRecycled);
    EXPECT_TRUE(recycled.controllerRecycled);
    EXPECT_FALSE(fresh.entityRecycled);
    EXPECT_FALSE(fresh.controllerRecycled);
    // A shell that vanished at once would leave two short lists that match, so a flight of some
    // length is required.
    EXPECT_GT(recycled.checksums.size(), 5u);
    EXPECT_EQ(recycled.checksums, fresh.checksums);
    EXPECT_EQ(recycled.saves, fresh.saves);
}

TEST_F(ProjectileTest, LaunchDataReaderRefusesWhatTheWorldDoesNotHold)
{
    // Writes the data into a new command and reads it back. The writer has to accept the bad
    // records too, so that it is the reader that refuses them.
    const auto read = [&](const ProjectileData& data, bool expected)
    {
        WorldCommand command(CMD_Projectile, WorldCommand::PT_Immediate, kPlayerA);
        ASSERT_TRUE(SetCommandProjectileData(command, data));
        ProjectileData out;
        // A marker value that is not in any of the records; if it is still there after a refusal,
        // the reader has not written a partial result.
        out.hardpointIndex = 77;
        EXPECT_EQ(GetCommandProjectileData(command, out), expected);
        if (!expected)
        {
            EXPECT_EQ(out.hardpointIndex, 77);  // untouched
        }
    };
    ProjectileData good;
    good.shooter = ConstEntityPointer(shooter);
    good.aimTarget = At({1.0f, 0.0f, 1.0f});
    read(good, true);
    ProjectileData noShooter = good;
    noShooter.shooter = ConstEntityPointer();
    read(noShooter, false);
    ProjectileData nan = good;
    // One bad component is enough: here the height of the launch position is not a number, below a
    // single coordinate of the target is infinite.
    nan.launchPosition.y = std::nanf("");
    read(nan, false);
    ProjectileData infinite = good;
    infinite.aimTarget = At({INFINITY, 0.0f, 0.0f});
    read(infinite, false);
    ProjectileData badIndex = good;
    badIndex.hardpointIndex = -5;
    read(badIndex, false);
    // A short record is refused as well.
    WorldCommand command(CMD_Projectile, WorldCommand::PT_Immediate, kPlayerA);
    ASSERT_TRUE(SetCommandProjectileData(command, good));
    std::vector<uint8_t> bytes = testsupport::AsVector(command.GetCustomData());
    // One byte less than the writer produced, from a record that is otherwise good, so the length
    // alone causes the refusal.
    bytes.pop_back();
    command.SetCustomDataRaw(35, bytes.data(), bytes.size());
    ProjectileData out;
    EXPECT_FALSE(GetCommandProjectileData(command, out));
}

// The flight's sync labels by checking level: the ten flight values at the normal and the high
// level, the positions, the collided entity and the ground heading at the high level only,
// nothing of the flight at the minimal level.
TEST_F(ProjectileTest, TheFlightTokenWritesItsLabelsByLevel)
{
    Entity* projectile = Launch(Shell(ProjectileExtInfo::kArtillery), {0.0f, 1.0f, 0.0f}, nullptr);
    ModProjectileDynamics& flight = Flight(*projectile);
    flight.SetTarget(At({0.0f, 0.0f, 20.0f}));
    // Sets the level, writes a token into a new block and returns the entry names from "Entity
    // State" on, in the order they were written.
    const auto labels = [this, &flight](int32_t level)
    {
        sim.world.SetSyncCheckingLevel(level);
        CRCBlock block;
        flight.GetSyncToken(block);
        std::vector<std::string> names;
        bool inside = false;
        for (const CRCEntry* e = block.GetEntryList().GetFirst(); e != nullptr; e = e->GetNext())
        {
            // The list can hold entries that carry no name; they are skipped.
            const auto* keyed = dynamic_cast<const keyedCRCEntry*>(e);
            if (keyed == nullptr)
            {
                continue;
            }
            const std::string name = keyed->GetName();
            // Once the first flight label has been seen the flag stays set, so whatever was
            // written before it is left out and what follows is kept. At the minimal level the
            // label never appears and the list stays empty.
            inside = inside || name == "Entity State";
            if (inside)
            {
                names.push_back(name);
            }
        }
        return names;
    };
    const std::vector<std::string> normal = {"Entity State",
                                             "Projectile Type",
                                             "Stop Type",
                                             "Collided",
                                             "Current Time",
                                             "m_speed",
                                             "m_skewProgressFraction",
                                             "m_skewTailFraction",
                                             "m_artilleryPeakHeight",
                                             "m_artilleryLifespan"};
    // The high level starts with the same ten labels and adds its own behind them. Order and
    // repeats count: "ground heading" stands three times because three entries share that label.
    std::vector<std::string> high = normal;
    for (const char* name :
         {"Collided Position X", "Collided Position Y", "Collided Position Z", "Collided Entity ID",
          "ground heading", "ground heading", "ground heading", "Previous Position X",
          "Previous Position Y", "Previous Position Z", "Origin X", "Origin Y", "Origin Z",
          "Offset X", "Offset Y", "Offset Z"})
    {
        high.emplace_back(name);
    }
    // The section's closing entry follows the last value.
    auto values = [](std::vector<std::string> names)
    {
        // Only a closing entry in the last place is dropped; the same name anywhere else would
        // still fail the comparison. The test for an empty list has to come first, as back() needs
        // an element.
        if (!names.empty() && names.back() == "ModProjectileDynamics")
        {
            names.pop_back();
        }
        return names;
    };
    EXPECT_EQ(values(labels(SimManager::SCL_Normal)), normal);
    EXPECT_EQ(values(labels(SimManager::SCL_High)), high);
    EXPECT_TRUE(values(labels(SimManager::SCL_Minimal)).empty());
    // `labels` leaves the world at the last level asked for, here the minimal one, so the normal
    // level is put back.
    sim.world.SetSyncCheckingLevel(SimManager::SCL_Normal);
}

// Keeps each entity reveal it is asked for: the player, the entity and the ticks.
class LaunchRevealRules : public simtest::TestRules
{
public:
    void RevealEntityForTeam(uint32_t playerID, const Entity& entity, int32_t ticks) const override
    {
        reveals.push_back({playerID, entity.GetID(), ticks});
    }
    // Mutable because the method that fills it is const in the base class.
    mutable std::vector<std::tuple<uint32_t, uint32_t, int32_t>> reveals;
};

// Counts the launcher variables and the interpolation starts the shells ask for.
class LaunchAnimator : public simtest::RecordingAnimator
{
public:
    // Variables other than "launcher" are ignored. Each call adds the entity ID, so the test can
    // check both how often it was set and to which entity.
    void SetActorVariable(uint32_t, std::string_view name, uint32_t actorEntityID) override
    {
        if (name == "launcher")
        {
            launchers.push_back(actorEntityID);
        }
    }
    void StartHandledAction(uint32_t, uint32_t, dca::Key allyAction, dca::Key, uint32_t, int32_t,
                            float, float, const Math::Matrix43f*) override
    {
        // Actions of other kinds pass through the same call, so only those with the interpolation
        // key are counted.
        interpolations += allyAction == dca::GetKey("projectile_interpolate") ? 1u : 0u;
    }
    std::vector<uint32_t> launchers;
    uint32_t interpolations = 0;
};

// Every shell is revealed to the crew's side for good as it leaves the barrel, and its visual
// starts at the crew's launcher marker.
TEST_F(ProjectileTest, MortarShellsASquadAndTwoRunsAgree)
{
    // Builds the whole scene from nothing, world, blueprints and weapon, so that two calls share
    // no state of their own and any difference in the results comes from the simulation.
    const auto run = [](std::vector<float>& healths, uint32_t& draws, uint64_t& explosionsSeen)
    {
        ProjectileTest* self = nullptr;
        (void)self;
        simtest::SimWorld sim;
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        ExplosionArea explosions;
        // Takes the place of the area the fixture installed, so the shells of this run burst in
        // the local one.
        ExplosionArea::Install(&explosions);
        ResetAreaEffectCounts();
        TestWeaponBlueprints weapons;
        const PropertyBagGroup* shell = sim.blueprints.Make("shell", {"projectile_ext"});
        auto info = std::make_unique<ProjectileExtInfo>();
        info->flightKind = ProjectileExtInfo::kArtillery;
        info->hitGroundAtTarget = true;
        info->speedMin = 2.0f;
        info->speedMax = 3.0f;
        info->trajectoryHeightMin = 6.0f;
        info->trajectoryHeightMax = 12.0f;
        info->skewProgressFraction = 1.0f;
        info->skewTailendSpeedFraction = 1.0f;
        info->deathTimer = 1;
        info->launcherMarker = dca::GetKey("muzzle");
        const_cast<PropertyBagGroup&>(*shell).AddBag(ProjectileExtInfo::kKey, std::move(info));
        // The lambda below has no captures, and a static can be named in it without one. It is set
        // again on each run because the blueprint of the run before went away with its world.
        static const PropertyBagGroup* s_shell;
        s_shell = shell;
        const PropertyBagGroup* mortar =
            weapons.Make("weapons\\mortar", 40.0f, 20, 60.0f,
                         [](WeaponBag& bag)
                         {
                             bag.projectile = s_shell;
                             bag.rangeMin = 5.0f;
                             // The cone and the tracking limits cover the full circle, so the
                             // facing of the crew does not hold back a shot.
                             bag.fireConeHalfAngle = 180.0f;
                             bag.tracking.maxLeft = -180.0f;
                             bag.tracking.maxRight = 180.0f;
                             bag.hasAreaEffect = true;
                             bag.areaEffect.area = NewCircleAreaInfo(6.0f);
                             // Distances and damage values belong together by position: 1.0 up to
                             // distance 1, then 0.6 at 2.5, 0.3 at 4 and nothing at 6, which is
                             // also the radius of the circle.
                             bag.areaEffect.distances = {1.0f, 2.5f, 4.0f, 6.0f};
                             bag.areaEffect.hpDamage = {1.0f, 0.6f, 0.3f, 0.0f};
                             bag.areaEffect.reactionRadiusMultiplier = 2.0f;
                         });
        const PropertyBagGroup* unit = simtest::MakeCombatUnit(sim.blueprints, "unit", 100.0f, {});
        // A camouflaged crew: each launch counts as an attack against its concealment.
        const PropertyBagGroup* crewBlueprint = simtest::MakeCombatUnit(
            sim.blueprints, "crew", 100.0f, {}, nullptr, {"camouflage_ext"});
        auto camouflage = std::make_unique<CamouflageExtInfo>();
        camouflage->permanentlyActivated = true;
        camouflage->revertTime = 5;
        camouflage->revertMultiplier = 2.0f;
        camouflage->revertMax = 1000;
        camouflage->revealDuration = 30;
        const_cast<PropertyBagGroup&>(*crewBlueprint)
            .AddBag(CamouflageExtInfo::kKey, std::move(camouflage));
        Entity* crew = sim.Spawn(crewBlueprint, kPlayerA, 0.0f, 0.0f);
        const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
        Squad* victims = sim.SpawnSquad(squadBlueprint, unit, kEnemy, 3, -1.0f, 30.0f, 1.5f);
        // A wall between the crew and its target: an arc flies over it.
        const PropertyBagGroup* wallBlueprint =
            simtest::MakeCombatUnit(sim.blueprints, "wall", 500.0f, {});
        // The wall stands at z = 15, halfway between the crew at 0 and the squad at 30, and
        // belongs to an ally of the crew's player.
        sim.Spawn(wallBlueprint, simtest::kAllyOfA, 0.0f, 15.0f);
        CombatExtInfo::HardpointInfo mount;
        CombatExtInfo::WeaponEntry entry = TestWeaponBlueprints::Entry(mortar);
        entry.length = 1.0f;
        // The weapon is created here on the crew's controller and not by the crew, so the loop
        // below has to tick it.
        ProjectileWeapon weapon(*crew->GetController(), entry, mount);
        weapon.SetEnabled(true);
        weapon.SetCurrentWeapon(true);
        Target target;
        // The middle one of the three squad members is aimed at, so shells that land a little off
        // still have neighbours to hit.
        target.SetEntity(*sim.world.GetEntityFromID(victims->GetMemberIDs()[1]));
        weapon.AttackTarget(target, false, false);
        LaunchRevealRules rules;
        // The rules are reached through one global instance. The recording rules stand in for
        // those of the world during the loop and are replaced again before they go out of scope.
        ModMatchRules::SetInstance(&rules);
        LaunchAnimator animator;
        std::vector<uint32_t> launched;
        for (int i = 0; i < 120; ++i)
        {
            // The same sequence as the fixture's Step, with the weapon ticked between the world
            // and the explosions. Both the weapon and the explosions run while the random source
            // is open.
            sim.world.Simulate();
            const bool locked = sim.world.IsRandomLocked();
            sim.world.UnLockRandom();
            // Both counts are taken before the tick, so a launch can be matched with its own
            // reveal: exactly one more in the very tick of the shot, not merely the same total at
            // the end.
            const uint64_t before = weapon.GetLaunchCount();
            const size_t revealed = rules.reveals.size();
            weapon.Tick(false);
            if (weapon.GetLaunchCount() != before)
            {
                EXPECT_EQ(rules.reveals.size(), revealed + 1);
            }
            explosions.Update();
            if (locked)
            {
                sim.world.LockRandom();
            }
        }
        ModMatchRules::SetInstance(&sim.rules);
        // The recordings of the animator are read only after this call.
        animator.Take();
        EXPECT_EQ(animator.texts["launcher_marker"], "muzzle");
        // One entry for each launch, and each of them names the crew, not the shell.
        EXPECT_EQ(animator.launchers,
                  std::vector<uint32_t>(weapon.GetLaunchCount(), crew->GetID()));
        EXPECT_EQ(animator.interpolations, weapon.GetLaunchCount());
        EXPECT_EQ(rules.reveals.size(), weapon.GetLaunchCount());
        const CamouflageExt* concealment = CamouflageExt::Of(*crew);
        ASSERT_NE(concealment, nullptr);
        // The shots must have counted against the crew's concealment: the multiplier has risen
        // above 1 and time is still left before it conceals again.
        EXPECT_GT(concealment->GetRevertMultiplier(), 1.0f);
        EXPECT_GT(concealment->GetTicksUntilConceal(), 0);
        for (const auto& [player, entity, ticks] : rules.reveals)
        {
            EXPECT_EQ(player, kPlayerA);
            // What is revealed is the shell; the crew itself must not be shown by this.
            EXPECT_NE(entity, crew->GetID());
            EXPECT_EQ(ticks, -1);
        }
        for (const uint32_t id : victims->GetMemberIDs())
        {
            const Entity* member = sim.world.GetEntityFromID(id);
            const auto* health =
                member != nullptr
                    ? dynamic_cast<const HealthExt*>(member->GetController()->QI(EXTID_Health))
                    : nullptr;
            // A member that is no longer in the world counts as 0 health, so the list keeps one
            // entry per member and a death shows up in the comparison of the runs.
            healths.push_back(health != nullptr ? health->GetHealth() : 0.0f);
        }
        // The number of random draws can reveal a difference between the runs even where the
        // healths happen to match.
        draws = sim.world.GetRandomDrawCount();
        explosionsSeen = GetAreaEffectCounts().explosions;
        EXPECT_GT(weapon.GetLaunchCount(), 0u);
        EXPECT_GE(sim.events.Count(GameEventSys::GE_ProjectileLaunched), weapon.GetLaunchCount());
        // The area is a local of this function, so it has to be uninstalled before the function
        // returns.
        ExplosionArea::Install(nullptr);
    };
    std::vector<float> first;
    std::vector<float> second;
    uint32_t drawsA = 0;
    uint32_t drawsB = 0;
    uint64_t explosionsA = 0;
    uint64_t explosionsB = 0;
    run(first, drawsA, explosionsA);
    run(second, drawsB, explosionsB);
    // Compared exactly, float by float: equal input has to give an equal battle, not a similar
    // one.
    EXPECT_EQ(first, second);
    EXPECT_EQ(drawsA, drawsB);
    EXPECT_EQ(explosionsA, explosionsB);
    // Without an explosion the two runs would agree by doing nothing.
    EXPECT_GT(explosionsA, 0u);
    // The shells land around the aimed member: someone in the squad is hurt.
    float lowest = 100.0f;
    for (const float health : first)
    {
        lowest = std::min(lowest, health);
    }
    EXPECT_LT(lowest, 100.0f);
}
}  // namespace

// A weapon whose projectile blueprint has no projectile data cannot launch and says so with the
// content message naming the projectile; one with projectile data can; none named, none made.
TEST(ProjectileWeaponCheck, AProjectileWithoutProjectileDataPreventsTheWeaponWithAMessage)
{
    PropertyBagGroup shell("ebps\\bare_shell", "ebps\\bare_shell", 0, 1);
    shell.SetLoadComplete();
    PropertyBagGroup good("ebps\\good_shell", "ebps\\good_shell", 0, 2);
    // Default values are enough, since the check asks whether the data is there and not what it
    // holds.
    good.AddBag(ProjectileExtInfo::kKey, std::make_unique<ProjectileExtInfo>());
    good.SetLoadComplete();
    const PropertyBagGroup weapon("weapons\\launcher", "weapons\\launcher", 11, 3);
    WeaponBag bag;
    // Has to exist before the first CanLaunch, as it counts the messages sent while it is alive.
    testsupport::ContentCapture capture;
    EXPECT_FALSE(ProjectileWeapon::HasProjectile(bag));
    // With no projectile named the weapon is refused as well, but without the message about
    // missing data; the counts below would otherwise be higher.
    EXPECT_FALSE(ProjectileWeapon::CanLaunch(bag, weapon));
    bag.projectile = &shell;
    EXPECT_TRUE(ProjectileWeapon::HasProjectile(bag));
    EXPECT_FALSE(ProjectileWeapon::CanLaunch(bag, weapon));
    EXPECT_EQ(
        capture.Count("Projectile ebps\\bare_shell does not have a projectile extension info"), 1u);
    bag.projectile = &good;
    EXPECT_TRUE(ProjectileWeapon::CanLaunch(bag, weapon));
    // Counted without the name of a projectile, so this also shows that the good shell added no
    // message of its own.
    EXPECT_EQ(capture.Count("does not have a projectile extension info"), 1u);
}
