// The runtime weapons: the shooting cycle (rates, manual fire, reloads, turret turns), the base
// weapon's target rules (shuffles, scans, enable counts, ranges, observers, texts), hit
// resolution (range curve, draw paths, special attacks, sync kills, armour) and the ranged shot
// (burst member pick, effect thinning kept out of the checksums), and a fight of real rifles
// that two runs and a run resumed from a save play alike.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entityactor.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/randomdrawtally.h"
#include "engine/corvane/terrainfixture.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/fatalhandler.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/actions/core/synckillinfo.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/controllers/modsquadcontroller.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/holdworld.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/leaderextinfo.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weapondamagebag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/weapon/hitresolution.h"
#include "game/gamemod/simulation/weapon/rangedweapon.h"
#include "game/gamemod/simulation/weapon/weaponeffects.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"
#include "game/gamemod/simulation/weapon/weapontargetcandidates.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;
using simtest::TestWeaponBlueprints;

// A shooting weapon that records the tick of every shot.
class CountingShooter final : public ShootingWeapon
{
public:
    using ShootingWeapon::ComputeRestAngles;
    using ShootingWeapon::RotateToward;
    using ShootingWeapon::ShootingWeapon;
    int32_t GetWeaponKind() const override { return WK_Ranged; }
    bool Fire(int32_t, int32_t) override
    {
        shots.push_back(static_cast<int32_t>(g_World->GetTick()));
        return true;
    }
    std::vector<int32_t> shots;
};

// An observer that detaches itself when it hears the manual fire end.
struct LeavingObserver final : IWeaponObserver
{
    void OnManualFireExited(Weapon& weapon) override
    {
        ++heard;
        weapon.DetachObserver(this);
    }
    void OnWeaponDestroyed(Weapon&) override { ++destroyed; }
    int heard = 0;
    int destroyed = 0;
};

class WeaponTest : public ::testing::Test
{
protected:
    WeaponTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        unit = simtest::MakeCombatUnit(sim.blueprints, "unit", 100.0f, {});
        shooter = sim.Spawn(unit, kPlayerA, 0.0f, 0.0f);
        foe = sim.Spawn(unit, kEnemy, 0.0f, 20.0f);
    }
    // A gun aimed straight ahead (a cone of 45 degrees each side), then `configure`.
    const PropertyBagGroup* Gun(void (*configure)(WeaponBag&))
    {
        const PropertyBagGroup* group =
            weapons.Make("weapons\\gun" + std::to_string(++m_guns), 1.0f, 50, 40.0f,
                         [](WeaponBag& bag)
                         {
                             bag.tracking.restHorizontal = 0.0f;
                             bag.tracking.restVertical = 0.0f;
                             bag.fireConeHalfAngle = 45.0f;
                         });
        configure(const_cast<WeaponBag&>(*RequireWeaponBag(*group)));
        return group;
    }
    template <class W = CountingShooter>
    std::unique_ptr<W> Mount(const PropertyBagGroup* blueprint, Entity& owner)
    {
        CombatExtInfo::HardpointInfo info;
        auto weapon = std::make_unique<W>(*owner.GetController(),
                                          TestWeaponBlueprints::Entry(blueprint), info);
        weapon->SetEnabled(true);
        weapon->SetCurrentWeapon(true);
        return weapon;
    }
    // Ticks of the world with the weapon's own tick after each.
    void Run(Weapon& weapon, int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
            // The weapon ticks as if inside the step: the stream draws for it.
            const bool locked = sim.world.IsRandomLocked();
            sim.world.UnLockRandom();
            weapon.Tick(false);
            if (locked)
            {
                sim.world.LockRandom();
            }
        }
    }
    Target At(Entity& entity) const
    {
        Target target;
        target.SetEntity(entity);
        return target;
    }
    // Draws made, also those the stream refuses outside the step.
    uint32_t Draws() const
    {
        return sim.world.GetRandomDrawCount() + sim.world.GetLockedDrawCount();
    }

    simtest::SimWorld sim;
    TestWeaponBlueprints weapons;
    const PropertyBagGroup* unit = nullptr;
    Entity* shooter = nullptr;
    Entity* foe = nullptr;

private:
    int m_guns = 0;
};

// Offsets of the shots from the first.
std::vector<int32_t> Relative(const std::vector<int32_t>& shots)
{
    std::vector<int32_t> out;
    out.reserve(shots.size());
    for (int32_t tick : shots)
    {
        out.push_back(tick - shots.front());
    }
    return out;
}

TEST_F(WeaponTest, ShootingCycleRatesManualFireAndReloads)
{
    // A rate of 0.25 per tick fires on the first tick of the burst, then every fourth.
    {
        auto weapon = Mount(Gun(
                                [](WeaponBag& bag)
                                {
                                    bag.hasBurst = true;
                                    bag.burstTimeMin = bag.burstTimeMax = 9;
                                    bag.rateOfFire = 0.25f;
                                }),
                            *shooter);
        weapon->AttackTarget(At(*foe), false, false);
        Run(*weapon, 20);
        ASSERT_FALSE(weapon->shots.empty());
        EXPECT_EQ(Relative(weapon->shots), (std::vector<int32_t>{0, 4, 8}));
        // A reload frequency minimum of 0: no reload is ever scheduled.
        EXPECT_EQ(weapon->GetReloadEndTime() <= static_cast<int32_t>(sim.world.GetTick()) ||
                      weapon->GetBurstsUntilReload() == 0,
                  true);
    }
    // Manual fire of 3 rounds at 2 shots a tick: 2, then 1, then it holds fire.
    {
        auto weapon = Mount(Gun(
                                [](WeaponBag& bag)
                                {
                                    bag.hasBurst = true;
                                    bag.burstTimeMin = bag.burstTimeMax = 5;
                                    bag.rateOfFire = 2.0f;
                                }),
                            *shooter);
        weapon->FireRounds(3);
        weapon->AttackTarget(At(*foe), false, false);
        Run(*weapon, 10);
        ASSERT_EQ(weapon->shots.size(), 3u);
        EXPECT_EQ(weapon->shots[0], weapon->shots[1]);
        EXPECT_EQ(weapon->shots[2], weapon->shots[0] + 1);
        EXPECT_TRUE(weapon->IsHoldingFire());
        EXPECT_EQ(weapon->GetWeaponState(), WeaponRecord::WS_HoldingFire);
    }
}

// A saved burst is read back only with values its writer makes: shots a tick within the
// blueprint's rate and a carried fraction within 0 .. 1 (else a tick would fire without bound).
TEST_F(WeaponTest, ASavedBurstOutsideItsBlueprintIsRefused)
{
    const auto gun = Gun(
        [](WeaponBag& bag)
        {
            bag.hasBurst = true;
            bag.burstTimeMin = bag.burstTimeMax = 9;
            bag.rateOfFire = 2.0f;
        });
    auto weapon = Mount(gun, *shooter);
    weapon->AttackTarget(At(*foe), false, false);
    Run(*weapon, 3);
    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(0));
    fs::ByteStreamAdapter out(stream);
    weapon->SaveState(out);
    const std::vector<uint8_t> good(stream.GetBuffer(),
                                    stream.GetBuffer() + stream.GetBufferLength());
    ASSERT_GE(good.size(), 8u);
    const auto load = [&](float perTick, float remainder, bool replace)
    {
        std::vector<uint8_t> bytes = good;
        if (replace)
        {
            std::memcpy(bytes.data() + bytes.size() - 8, &perTick, 4);
            std::memcpy(bytes.data() + bytes.size() - 4, &remainder, 4);
        }
        auto scratch = Mount(gun, *shooter);
        fs::RamStream in;
        EXPECT_TRUE(in.Attach(bytes.data(), bytes.size()));
        fs::ByteStreamAdapter reader(in);
        try
        {
            scratch->LoadState(reader);
            return true;
        }
        catch (const fs::Chunky::Exception&)
        {
            return false;
        }
    };
    EXPECT_TRUE(load(0.0f, 0.0f, false));
    EXPECT_TRUE(load(2.0f, 0.5f, true));
    const struct
    {
        float perTick;
        float remainder;
    } refused[] = {{std::nanf(""), 0.0f}, {1e9f, 0.0f},  {-1.0f, 0.0f},
                   {2.0f, 1e9f},          {2.0f, -0.5f}, {2.0f, INFINITY}};
    for (const auto& c : refused)
    {
        EXPECT_FALSE(load(c.perTick, c.remainder, true)) << c.perTick << " " << c.remainder;
    }
}

TEST_F(WeaponTest, TheReloadFrequencyDrawNeverYieldsItsMaximum)
{
    auto weapon = Mount(Gun(
                            [](WeaponBag& bag)
                            {
                                bag.reloadFrequencyMin = 2;
                                bag.reloadFrequencyMax = 4;
                            }),
                        *shooter);
    bool sawMinimum = false;
    for (int i = 0; i < 200; ++i)
    {
        const int32_t drawn = weapon->RollReloadFrequency();
        EXPECT_GE(drawn, 2);
        EXPECT_LT(drawn, 4);  // a + GetRandMax(b - a): never b itself
        sawMinimum = sawMinimum || drawn == 2;
    }
    EXPECT_TRUE(sawMinimum);
    // The HUD's form draws nothing.
    const uint32_t before = Draws();
    (void)weapon->GetLastAmmoFraction();
    EXPECT_EQ(Draws(), before);
}

// The HUD's ammunition gauge must not draw from the synchronised stream: asked outside the
// simulation (another thread here), the drawing form stops the program before it draws; inside
// it draws one reload frequency and answers the bursts left over it.
TEST_F(WeaponTest, TheDrawingAmmoFractionStopsOutsideTheStep)
{
    auto weapon = Mount(Gun(
                            [](WeaponBag& bag)
                            {
                                bag.hasBurst = true;
                                bag.burstTimeMin = bag.burstTimeMax = 2;
                                bag.rateOfFire = 1.0f;
                                bag.reloadFrequencyMin = 3;
                                bag.reloadFrequencyMax = 7;
                                bag.reloadTimeMin = bag.reloadTimeMax = 4;
                            }),
                        *shooter);
    weapon->AttackTarget(At(*foe), false, false);
    Run(*weapon, 12);
    ASSERT_GT(weapon->GetBurstsUntilReload(), 0);

    dbFatal::ScopedThrowingHandler fatal;
    std::string stop = "no stop";
    const uint32_t before = Draws();
    std::thread hud(
        [&]
        {
            try
            {
                (void)weapon->GetAmmoFraction();
            }
            catch (const dbFatal::FatalException& fatalStop)
            {
                stop = fatalStop.what();
            }
        });
    hud.join();
    EXPECT_EQ(stop, "SIM -- GetAmmoFraction draws from the synchronised stream outside the step");
    EXPECT_EQ(Draws(), before);

    sim.world.UnLockRandom();
    RandomDrawTally tally;
    SetRandomDrawTally(sim.world, &tally);
    const float fraction = weapon->GetAmmoFraction();
    SetRandomDrawTally(sim.world, nullptr);
    sim.world.LockRandom();
    EXPECT_EQ(tally, (RandomDrawTally{{FourLetterID("RLOD").GetValue(), 1u}}));
    EXPECT_EQ(fraction, weapon->GetLastAmmoFraction());
    bool overADrawnFrequency = false;
    for (int32_t frequency = 3; frequency < 7; ++frequency)
    {
        overADrawnFrequency =
            overADrawnFrequency || fraction == static_cast<float>(weapon->GetBurstsUntilReload()) /
                                                   static_cast<float>(frequency);
    }
    EXPECT_TRUE(overADrawnFrequency) << fraction;
}

TEST_F(WeaponTest, AFullCircleTurretTurnsTheShortWayAcrossTheBack)
{
    auto weapon =
        Mount(Gun([](WeaponBag& bag) { bag.tracking.speedHorizontal = 20.0f; }), *shooter);
    weapon->SetRotation(170.0f, 0.0f);
    weapon->RotateToward(-170.0f, 0.0f);
    EXPECT_FLOAT_EQ(weapon->GetHorizonRotation(), -170.0f);  // 20 degrees through 180
    auto limited = Mount(Gun(
                             [](WeaponBag& bag)
                             {
                                 bag.tracking.speedHorizontal = 20.0f;
                                 bag.tracking.maxLeft = -90.0f;
                                 bag.tracking.maxRight = 90.0f;
                             }),
                         *shooter);
    limited->SetRotation(80.0f, 0.0f);
    limited->RotateToward(-80.0f, 0.0f);
    EXPECT_FLOAT_EQ(limited->GetHorizonRotation(), 60.0f);  // the long way, at its speed
}

// Effects that record where and when each aim effect of a wind-up or burst is placed.
class AimRecorder final : public WeaponEffects
{
public:
    AimRecorder() { WeaponEffects::Install(this); }
    ~AimRecorder() override { WeaponEffects::Install(nullptr); }
    AimRecorder(const AimRecorder&) = delete;
    AimRecorder& operator=(const AimRecorder&) = delete;
    void PlayWeaponActionTargetFx(const Entity& owner, const Math::Vector3f& aimPoint,
                                  const WeaponBag& weapon, const WeaponBag::Fx& fx) override
    {
        WeaponEffects::PlayWeaponActionTargetFx(owner, aimPoint, weapon, fx);
        ticks.push_back(static_cast<int32_t>(g_World->GetTick()));
        points.push_back(aimPoint);
    }
    std::vector<int32_t> ticks;
    std::vector<Math::Vector3f> points;
};

TEST_F(WeaponTest, TheAimEffectPlaysAtTheWindUpAndAtEachBurst)
{
    // A wind-up of 3 ticks, bursts of 2 shots, a cooldown of 20 ticks: the first burst's
    // wind-up starts from idle, the second straight from the cooldown, which shows no wind-up
    // effect of its own.
    const AimRecorder recorder;
    auto weapon = Mount(Gun(
                            [](WeaponBag& bag)
                            {
                                bag.windUp = 3;
                                bag.cooldown = 20;
                                bag.hasBurst = true;
                                bag.burstTimeMin = bag.burstTimeMax = 2;
                                bag.rateOfFire = 1.0f;
                            }),
                        *shooter);
    weapon->AttackTarget(At(*foe), false, false);
    Run(*weapon, 40);
    ASSERT_EQ(weapon->shots.size(), 4u);
    ASSERT_EQ(recorder.ticks.size(), 3u);
    EXPECT_EQ(recorder.GetActionTargetFxCount(), 3u);
    EXPECT_EQ(recorder.ticks[1] - recorder.ticks[0], 3);  // the wind-up's length apart
    EXPECT_EQ(recorder.ticks[1] + 1, weapon->shots[0]);   // the burst's first shot follows
    EXPECT_EQ(recorder.ticks[2] + 1, weapon->shots[2]);
    for (const Math::Vector3f& point : recorder.points)
    {
        EXPECT_NEAR(point.x, foe->GetPosition().x, 1.0f);
        EXPECT_NEAR(point.z, foe->GetPosition().z, 1.0f);
    }
}

TEST_F(WeaponTest, RestAnglesWatchTheNearestCloseEnemyElseLookAwayFromTheSquad)
{
    const PropertyBagGroup* rifle = weapons.Make("weapons\\rifle", 1.0f, 50, 30.0f);
    const PropertyBagGroup* rifleman = simtest::MakeCombatUnit(
        sim.blueprints, "rifleman", 100.0f, {{TestWeaponBlueprints::Entry(rifle)}});
    sim.blueprints.SetValue(rifleman, "combat_ext", "max_range", 30.0f);
    const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
    Squad* own = sim.SpawnSquad(squadBlueprint, rifleman, kPlayerA, 2, 60.0f, -60.0f);
    Entity* gunner = sim.world.GetEntityFromID(own->GetMemberIDs()[0]);
    Entity* mate = sim.world.GetEntityFromID(own->GetMemberIDs()[1]);
    const auto rest = [](WeaponBag& bag)
    {
        bag.tracking.restHorizontal = 40.0f;
        bag.tracking.restVertical = -5.0f;
        bag.trackWhenIdle = false;
    };
    const auto fixedGun = Mount(Gun(rest), *gunner);
    const auto trackingGun = Mount(Gun(
                                       [](WeaponBag& bag)
                                       {
                                           bag.tracking.restHorizontal = 40.0f;
                                           bag.tracking.restVertical = -5.0f;
                                           bag.trackWhenIdle = true;
                                       }),
                                   *gunner);
    float h = 0.0f;
    float v = 0.0f;
    // No close enemy: halfway between the rest angle and the side facing away from the
    // squad's centre, folded into the front half.
    const struct
    {
        Math::Vector3f mate;
        float away;  // the folded angle away from the squad's centre
    } cases[] = {
        {{60.0f, 0.0f, -70.0f}, 0.0f},   // the mate behind: away is ahead
        {{60.0f, 0.0f, -50.0f}, 0.0f},   // ahead: away is behind, folded to ahead
        {{60.0f, 0.0f, -60.0f}, 40.0f},  // on the gunner: no side, the rest angle
    };
    for (const auto& c : cases)
    {
        mate->SetPosition(c.mate);
        trackingGun->ComputeRestAngles(h, v);
        EXPECT_NEAR(h, (c.away + 40.0f) * 0.5f, 1.0e-3f);
        EXPECT_FLOAT_EQ(v, -5.0f);
        fixedGun->ComputeRestAngles(h, v);
        EXPECT_FLOAT_EQ(h, 40.0f);
        EXPECT_FLOAT_EQ(v, -5.0f);
    }
    // A mate ahead on one side: away is behind on the other, folded to 45 degrees.
    mate->SetPosition({70.0f, 0.0f, -50.0f});
    float mirrored = 0.0f;
    trackingGun->GetAimAngles({55.0f, 0.0f, -65.0f}, mirrored, v);
    ASSERT_NEAR(std::fabs(mirrored), 135.0f, 1.0e-3f);
    trackingGun->ComputeRestAngles(h, v);
    EXPECT_NEAR(h, (std::copysign(45.0f, mirrored) + 40.0f) * 0.5f, 1.0e-3f);

    // Close enemies: the nearest gives both angles; the fixed gun keeps its rest.
    mate->SetPosition({60.0f, 0.0f, -70.0f});
    Squad* enemies = sim.SpawnSquad(squadBlueprint, rifleman, kEnemy, 2, 70.0f, -60.0f);
    Entity* near = sim.world.GetEntityFromID(enemies->GetMemberIDs()[1]);
    near->SetPosition({60.0f, 0.0f, -54.0f});
    own->GetController()->RefreshStateProcessingRequired();
    for (int tick = 0; tick < 12; ++tick)
    {
        sim.world.Simulate();
    }
    const auto* controller = dynamic_cast<const ModSquadController*>(own->GetController());
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->GetCloseEnemies().GetCount(), 2u);
    float nearH = 0.0f;
    float nearV = 0.0f;
    trackingGun->GetAimAngles(near->GetPosition(), nearH, nearV);
    trackingGun->ComputeRestAngles(h, v);
    EXPECT_NEAR(h, 0.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ(h, nearH);
    EXPECT_FLOAT_EQ(v, nearV);
    fixedGun->ComputeRestAngles(h, v);
    EXPECT_FLOAT_EQ(h, 40.0f);
}

TEST_F(WeaponTest, AimAnglesFollowTheOwnersMovesAndTurnsBetweenAsks)
{
    // The same point asked again after the owner turns or moves gets the angles of the new
    // place, never the last answer kept for the old one.
    auto weapon = Mount(Gun([](WeaponBag&) {}), *shooter);
    const Math::Vector3f point = foe->GetPosition();
    float h = 1.0f;
    float v = 0.0f;
    weapon->GetAimAngles(point, h, v);
    EXPECT_NEAR(h, 0.0f, 1.0e-3f);  // straight ahead
    weapon->GetAimAngles(point, h, v);
    EXPECT_NEAR(h, 0.0f, 1.0e-3f);
    shooter->SetHeading({1.0f, 0.0f, 0.0f});
    weapon->GetAimAngles(point, h, v);
    EXPECT_NEAR(h, -90.0f, 1.0e-3f);  // now on its left
    shooter->SetPosition({0.0f, shooter->GetPosition().y, 40.0f});
    shooter->SetHeading({0.0f, 0.0f, 1.0f});
    weapon->GetAimAngles(point, h, v);
    EXPECT_NEAR(std::fabs(h), 180.0f, 1.0e-3f);  // behind it
    weapon->GetAimAngles({point.x + 20.0f, point.y, 40.0f}, h, v);
    EXPECT_NEAR(h, 90.0f, 1.0e-3f);  // another point, asked from the same place
}

TEST_F(WeaponTest, EnableCountsRangesAndTheSquadShuffle)
{
    auto weapon = Mount(Gun([](WeaponBag& bag) { bag.rangeMin = 10.0f; }), *shooter);
    const struct
    {
        float count;
        bool enabled;
    } cases[] = {{0.0f, true}, {-1.0f, false}, {1.0f, true}};
    for (const auto& c : cases)
    {
        weapon->GetModifiers().GetEntryAt(Weapon::kEnableModifier)->enableCount = c.count;
        EXPECT_EQ(weapon->IsEnabled(), c.enabled) << c.count;
    }
    weapon->GetModifiers().GetEntryAt(Weapon::kEnableModifier)->enableCount = 0.0f;
    // A positive count switches on a weapon whose flag is off; 0 does not.
    weapon->SetEnabled(false);
    EXPECT_FALSE(weapon->IsEnabled());
    weapon->GetModifiers().GetEntryAt(Weapon::kEnableModifier)->enableCount = 1.0f;
    EXPECT_TRUE(weapon->IsEnabled());
    weapon->GetModifiers().GetEntryAt(Weapon::kEnableModifier)->enableCount = 0.0f;

    // The minimum range keeps close targets out.
    Entity* close = sim.Spawn(unit, kEnemy, 0.0f, 5.0f);
    EXPECT_FALSE(weapon->IsTargetInRange(shooter->GetPosition(), At(*close)));
    EXPECT_TRUE(weapon->IsTargetInRange(shooter->GetPosition(), At(*foe)));

    // A squad of n members takes n - 1 shuffle draws.
    std::vector<Entity*> members = {close, foe, shooter, close};
    const uint32_t before = Draws();
    ShuffleWeaponTargets(members);
    EXPECT_EQ(Draws() - before, 3u);
}

TEST_F(WeaponTest, ASquadOutOfRangeLeavesTheBestCodeAndNoTarget)
{
    const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("far");
    Squad* far = sim.SpawnSquad(squadBlueprint, unit, kEnemy, 3, 0.0f, 300.0f);
    auto weapon = Mount(Gun([](WeaponBag&) {}), *shooter);
    Target squad;
    squad.SetSquad(*far);
    weapon->AttackTarget(squad, false, false);
    EXPECT_FALSE(weapon->GetActualTarget().IsSet());
    EXPECT_EQ(weapon->GetPreviousFiringSolution(), WeaponRecord::AT_OutOfRange);
}

TEST_F(WeaponTest, ObserversMayLeaveWhileTheyAreToldAndTextsNameNoAddress)
{
    LeavingObserver observer;
    {
        auto weapon = Mount(Gun([](WeaponBag& bag) { bag.name = "gun"; }), *shooter);
        weapon->AttachObserver(&observer);
        weapon->FireRounds(2);
        weapon->ExitManualFire();
        weapon->FireRounds(2);
        weapon->ExitManualFire();
        EXPECT_EQ(observer.heard, 1);  // it left during the first notification

        std::string text;
        weapon->GetDebugString(text);
        EXPECT_NE(text.find("(entity " + std::to_string(shooter->GetID()) + ", hardpoint 0)"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("0x"), std::string::npos) << text;
        size_t current = 0;
        for (size_t at = text.find("Target: None"); at != std::string::npos;
             at = text.find("Target: None", at + 1))
        {
            ++current;
        }
        EXPECT_EQ(current, 3u);  // current, primary and actual (the current again)
    }
    EXPECT_EQ(observer.destroyed, 0);  // it had left
}

// A weapon going away turns its animation off, unless it is a set-up weapon that was disabled
// (that keeps its pose); the blueprint is not read then, it may be gone.
TEST_F(WeaponTest, ADestroyedWeaponTurnsItsAnimationOffUnlessADisabledSetUpWeapon)
{
    shooter->SetActor(std::make_unique<EntityActor>());
    const struct
    {
        int32_t setup;
        bool enabled;
        bool off;
    } cases[] = {{0, true, true}, {0, false, true}, {3, true, true}, {3, false, false}};
    for (const auto& c : cases)
    {
        simtest::RecordingAnimator animator;
        const PropertyBagGroup* gun =
            Gun([](WeaponBag& bag) { bag.animStateName = dca::GetKey("rifle"); });
        const_cast<WeaponBag&>(*RequireWeaponBag(*gun)).setupTime = c.setup;
        auto weapon = Mount(gun, *shooter);
        weapon->RequestAnimState(3);
        weapon->SetEnabled(c.enabled);
        animator.Take();
        animator.states.clear();
        weapon.reset();
        animator.Take();
        const std::vector<std::string> expected =
            c.off ? std::vector<std::string>{"rifle:off@0.000000"} : std::vector<std::string>{};
        EXPECT_EQ(animator.states, expected) << c.setup << " " << c.enabled;
    }
}

// A weapon that replaces another on its hardpoint takes over the primary target and nothing of
// how it was ordered: the forced and cease-fire flags stay its own.
TEST_F(WeaponTest, AReplacingWeaponTakesOnlyThePrimaryTarget)
{
    auto old = Mount(Gun([](WeaponBag&) {}), *shooter);
    old->AttackTarget(At(*foe), true, true);
    ASSERT_TRUE(old->IsTargetForced());
    ASSERT_TRUE(old->IgnoresCeaseFire());
    auto replacing = Mount(Gun([](WeaponBag&) {}), *shooter);
    replacing->SetTarget(*old);
    EXPECT_EQ(replacing->GetTarget().GetEntity(), foe);
    EXPECT_FALSE(replacing->IsTargetForced());
    EXPECT_FALSE(replacing->IgnoresCeaseFire());
    EXPECT_FALSE(replacing->GetActualTarget().IsSet());  // engaged at its own next update
}

// Misses (a burst spread over two enemies at a mob multiplier of 0.0001 nearly never hits)
// traced along their line: a wall near the target takes them, the shooter's own cover lets them
// pass.
TEST_F(WeaponTest, MissedShotsStopAtAWallOrTheGroundButPassTheShootersOwnCover)
{
    const PropertyBagGroup* wall =
        sim.blueprints.Make("wall", {"health_ext", "hit_object_ext", "obj_cover_ext"});
    sim.blueprints.SetValue(wall, "hit_object_ext", "hit_percentage", 1.0f);
    sim.blueprints.SetValue(wall, "obj_cover_ext", "is_obj_cover", 1.0f);
    auto health = std::make_unique<HealthExtInfo>();
    health->hitpoints = 1000.0f;
    const_cast<PropertyBagGroup&>(*wall).AddBag(HealthExtInfo::kKey, std::move(health));
    sim.Spawn(unit, kEnemy, 1.0f, 20.0f);  // a second enemy: the burst spreads over both
    // Ground rising into the line stops a missed shot before the wall behind it.
    const auto ridge = [](uint32_t, uint32_t row)
    {
        const float z = static_cast<float>(row) - 128.0f;
        return z >= 4.0f && z <= 6.0f ? 4.0f : 0.0f;
    };
    const struct
    {
        float z;
        bool ridge;
        bool takesShots;
    } cases[] = {{10.0f, false, true}, {1.0f, false, false}, {10.0f, true, false}};
    for (const auto& c : cases)
    {
        if (c.ridge)
        {
            sim.UseTerrain(corvanetest::MakeTerrain(257, 257, ridge));
            shooter->SetPosition({0.0f, 1.5f, 0.0f});  // its muzzle above the ground
            sim.world.GetCollisionSystem().Update(*shooter);
        }
        Entity* cover = sim.Spawn(wall, kEnemy, 0.0f, c.z);
        cover->SetSize({6.0f, 3.0f, 0.5f});
        const auto* wallHealth =
            dynamic_cast<const HealthExt*>(cover->GetController()->QI(EXTID_Health));
        ASSERT_NE(wallHealth, nullptr);
        const float before = wallHealth->GetHealth();
        auto weapon = Mount<RangedWeapon>(Gun(
                                              [](WeaponBag& bag)
                                              {
                                                  bag.hasBurst = true;
                                                  bag.burstTimeMin = bag.burstTimeMax = 10;
                                                  bag.rateOfFire = 1.0f;
                                                  bag.mobAccuracyMultiplier = 0.0001f;
                                              }),
                                          *shooter);
        weapon->AttackTarget(At(*foe), false, false);
        Run(*weapon, 15);
        EXPECT_EQ(weapon->GetBurstEnemyGroup().GetCount(), 2u);
        size_t misses = 0;
        for (const RangedWeapon::ShotRecord& shot : weapon->GetShots())
        {
            misses += shot.hit ? 0u : 1u;
        }
        EXPECT_GT(misses, 0u);
        EXPECT_EQ(wallHealth->GetHealth() < before, c.takesShots) << c.z;
        sim.world.DespawnEntity(*cover);
    }
}

// A mount whose strike is held fires nothing while it is held; a set-up weapon gives its owner
// its set-up turn rate once set up, and tearing it down takes it back at once.
TEST_F(WeaponTest, AHeldStrikeWaitsAndASetUpWeaponTurnsItsOwnerAtItsRate)
{
    auto weapon = Mount(Gun(
                            [](WeaponBag& bag)
                            {
                                bag.hasBurst = true;
                                bag.burstTimeMin = bag.burstTimeMax = 20;
                                bag.rateOfFire = 1.0f;
                            }),
                        *shooter);
    std::vector<Weapon*> active;
    CombatExtInfo::HardpointInfo info;
    WeaponHardPoint mount(info, *shooter->GetController(), active);
    weapon->SetHardPoint(&mount);
    mount.SetStrikeHeld(true);
    weapon->AttackTarget(At(*foe), false, false);
    Run(*weapon, 8);
    EXPECT_TRUE(weapon->shots.empty());
    mount.SetStrikeHeld(false);
    Run(*weapon, 2);
    EXPECT_FALSE(weapon->shots.empty());
    weapon->SetHardPoint(nullptr);

    const PropertyBagGroup* gunner =
        simtest::MakeCombatUnit(sim.blueprints, "gunner", 100.0f, {}, nullptr, {"moving_ext"});
    sim.blueprints.SetValue(gunner, "moving_ext", "rotation_rate", 2.0f);
    Entity* owner = sim.Spawn(gunner, kPlayerA, 5.0f, 0.0f);
    auto emplaced = Mount(Gun(
                              [](WeaponBag& bag)
                              {
                                  bag.setupTime = 3;
                                  bag.teardownTime = 3;
                                  bag.setupRotationRate = 0.5f;
                              }),
                          *owner);
    const auto turnRate = [&]
    {
        const StraightLineDynamics* dynamics =
            StraightLineDynamics::OfMover(*owner->GetController());
        return dynamics != nullptr ? dynamics->GetRotationRate() : -1.0f;
    };
    emplaced->RequestSetup();
    Run(*emplaced, 8);
    ASSERT_GT(emplaced->GetWeaponState(), WeaponRecord::WS_TornDown) << "set up";
    EXPECT_EQ(turnRate(), 0.5f);
    emplaced->ForceTornDown();
    EXPECT_EQ(turnRate(), 2.0f) << "the blueprint's own rate again";
    emplaced->ForceSetUp();
    EXPECT_EQ(turnRate(), 0.5f);
}

// Rows of the shooting cycle that share one shape: a burst at a target straight ahead, then
// something changes while it runs.
TEST_F(WeaponTest, ShootingCycleSlowRatesTrackingAndCooldownRescale)
{
    // A rate of 0.1 per tick carries its fraction in floats: the burst's first tick fires (it
    // starts from 0.9 carried), then the float sums of tenths reach a whole shot on every
    // tenth tick, never one tick early or late.
    {
        auto weapon = Mount(Gun(
                                [](WeaponBag& bag)
                                {
                                    bag.hasBurst = true;
                                    bag.burstTimeMin = bag.burstTimeMax = 40;
                                    bag.rateOfFire = 0.1f;
                                }),
                            *shooter);
        weapon->AttackTarget(At(*foe), false, false);
        Run(*weapon, 45);
        ASSERT_FALSE(weapon->shots.empty());
        EXPECT_EQ(Relative(weapon->shots), (std::vector<int32_t>{0, 10, 20, 30}));
    }
    // Without tracking a running burst neither turns nor stops when the target leaves the cone;
    // with tracking the burst ends and the turret turns after it.
    for (const bool tracking : {false, true})
    {
        Entity* target = sim.Spawn(unit, kEnemy, 0.0f, 20.0f);
        auto weapon = Mount(Gun(
                                [](WeaponBag& bag)
                                {
                                    bag.hasBurst = true;
                                    bag.burstTimeMin = bag.burstTimeMax = 12;
                                    bag.rateOfFire = 1.0f;
                                    bag.tracking.speedHorizontal = 5.0f;
                                }),
                            *shooter);
        const_cast<WeaponBag*>(weapon->GetWeaponBag())->allowTracking = tracking;
        weapon->AttackTarget(At(*target), false, false);
        Run(*weapon, 10);
        ASSERT_EQ(weapon->GetWeaponState(), WeaponRecord::WS_Firing) << tracking;
        const size_t before = weapon->shots.size();
        const float angle = weapon->GetHorizonRotation();
        target->SetPosition({20.0f, target->GetPosition().y, 0.0f});  // 90 degrees to the right
        sim.world.GetCollisionSystem().Update(*target);
        Run(*weapon, 3);
        if (!tracking)
        {
            EXPECT_EQ(weapon->shots.size(), before + 3);
            EXPECT_EQ(weapon->GetWeaponState(), WeaponRecord::WS_Firing);
            EXPECT_EQ(weapon->GetHorizonRotation(), angle);
        }
        else
        {
            EXPECT_LE(weapon->shots.size(), before + 1);
            EXPECT_NE(weapon->GetWeaponState(), WeaponRecord::WS_Firing);
            EXPECT_NE(weapon->GetHorizonRotation(), angle);
        }
        sim.world.DespawnEntity(*target);
    }
    // A cooldown blueprint value changed mid-cooldown rescales the cooldown from the reload
    // end: with a new cooldown of 0 it ends exactly at the reload end, not at the change.
    {
        auto weapon = Mount(Gun(
                                [](WeaponBag& bag)
                                {
                                    bag.hasBurst = true;
                                    bag.burstTimeMin = bag.burstTimeMax = 2;
                                    bag.rateOfFire = 1.0f;
                                }),
                            *shooter);
        weapon->AttackTarget(At(*foe), false, false);
        int guard = 0;
        while (weapon->GetWeaponState() != WeaponRecord::WS_Cooldown && ++guard < 40)
        {
            Run(*weapon, 1);
        }
        ASSERT_EQ(weapon->GetWeaponState(), WeaponRecord::WS_Cooldown);
        Run(*weapon, 3);
        ASSERT_EQ(weapon->GetWeaponState(), WeaponRecord::WS_Cooldown);
        const int32_t reloadEnd = weapon->GetReloadEndTime();
        ASSERT_LT(reloadEnd, static_cast<int32_t>(sim.world.GetTick()));
        ASSERT_GT(weapon->GetCoolDownEndTime(), static_cast<int32_t>(sim.world.GetTick()));
        const_cast<WeaponBag*>(weapon->GetWeaponBag())->cooldown = 0;
        Run(*weapon, 1);
        EXPECT_EQ(weapon->GetCoolDownEndTime(), reloadEnd);
        EXPECT_NE(weapon->GetWeaponState(), WeaponRecord::WS_Cooldown);
    }
}

// The automatic search runs only on the ticks where the owner's id plus the tick is a multiple
// of the scan interval, and never for a weapon whose order was forced.
TEST_F(WeaponTest, TheTargetScanRunsOnItsTicksAndNeverForAForcedOrder)
{
    for (const bool forced : {false, true})
    {
        Entity* ordered = sim.Spawn(unit, kEnemy, 0.0f, 15.0f);
        auto weapon = Mount(Gun([](WeaponBag&) {}), *shooter);
        weapon->AttackTarget(At(*ordered), forced, false);
        sim.world.DespawnEntity(*ordered);  // the order's target is gone: the foe is left
        std::vector<uint32_t> found;
        for (int i = 0; i < 12; ++i)
        {
            sim.world.Simulate();
            weapon->ResetCurrentTarget();
            weapon->UpdateTargets(true);
            if (weapon->GetActualTarget().GetEntity() == foe)
            {
                found.push_back(sim.world.GetTick());
            }
        }
        if (forced)
        {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_GE(found.size(), 2u);
        EXPECT_LE(found.size(), 3u);
        for (uint32_t tick : found)
        {
            EXPECT_EQ((shooter->GetID() + tick) % 5u, 0u) << tick;
        }
        EXPECT_EQ(found[1] - found[0], 5u);
        // Without the search allowed nothing is found even on a scan tick.
        while ((shooter->GetID() + sim.world.GetTick() + 1) % 5u != 0)
        {
            sim.world.Simulate();
        }
        sim.world.Simulate();
        weapon->ResetCurrentTarget();
        weapon->UpdateTargets(false);
        EXPECT_FALSE(weapon->GetActualTarget().IsSet());
    }
}

// The construction state and the target reset: a weapon without set-up or tear-down starts in
// state 0 with the tear-down request clear, one with only a tear-down starts torn down and
// asked to stay so; the cached turret angles start at the largest float; a reset of the
// current target always leaves its control point and keeps the primary target.
TEST_F(WeaponTest, ConstructionStateCachedAnglesAndTheCurrentTargetReset)
{
    const struct
    {
        int32_t setup;
        int32_t teardown;
        int32_t state;
        int32_t request;
    } cases[] = {{0, 0, WeaponRecord::WS_Disabled, 0},
                 {0, 4, WeaponRecord::WS_TornDown, 1},
                 {3, 3, WeaponRecord::WS_TornDown, 1}};
    for (const auto& c : cases)
    {
        const PropertyBagGroup* gun = Gun([](WeaponBag&) {});
        auto& bag = const_cast<WeaponBag&>(*RequireWeaponBag(*gun));
        bag.setupTime = c.setup;
        bag.teardownTime = c.teardown;
        CombatExtInfo::HardpointInfo info;
        CountingShooter weapon(*shooter->GetController(), TestWeaponBlueprints::Entry(gun), info);
        EXPECT_EQ(weapon.GetWeaponState(), c.state) << c.setup << " " << c.teardown;
        EXPECT_EQ(weapon.GetTeardownRequest(), c.request) << c.setup << " " << c.teardown;
        // The cached angles sit before the 13 counters, the position flag and point, the rate
        // and the carried fraction at the end of the saved state.
        fs::RamStream stream;
        ASSERT_TRUE(stream.Open(0));
        fs::ByteStreamAdapter out(stream);
        weapon.SaveState(out);
        const size_t tail = 13 * 4 + 1 + 3 * 4 + 2 * 4;
        ASSERT_GE(stream.GetBufferLength(), tail + 8);
        float cached[2] = {0.0f, 0.0f};
        std::memcpy(cached, stream.GetBuffer() + stream.GetBufferLength() - tail - 8, 8);
        EXPECT_EQ(cached[0], 3.4028235e38f);
        EXPECT_EQ(cached[1], 3.4028235e38f);
    }

    sim.world.EnableControlLogging();
    auto weapon = Mount(Gun([](WeaponBag&) {}), *shooter);
    const auto logged = [&](void (*act)(CountingShooter&))
    {
        const uint32_t count = sim.world.GetControlCount();
        const uint32_t crc = sim.world.GetControlCRC();
        act(*weapon);
        return std::pair(sim.world.GetControlCount() - count, sim.world.GetControlCRC() != crc);
    };
    // With no target at all the reset still leaves one entry.
    EXPECT_EQ(logged([](CountingShooter& w) { w.ResetCurrentTarget(); }), std::pair(1u, true));
    weapon->AttackTarget(At(*foe), false, false);
    ASSERT_EQ(weapon->GetActualTarget().GetEntity(), foe);
    EXPECT_EQ(logged([](CountingShooter& w) { w.ResetCurrentTarget(); }), std::pair(1u, true));
    EXPECT_FALSE(weapon->GetActualTarget().IsSet());
    EXPECT_EQ(weapon->GetTarget().GetEntity(), foe);  // the primary target stays
    sim.world.DisableControlLogging();
}

// A garrisoned target is measured to the building that holds it, not to where its own
// position says it is.
TEST(WeaponRange, AGarrisonedTargetIsMeasuredToItsBuilding)
{
    holdtest::HoldWorld world;
    world.sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
    Entity* bunker = world.FourSlotBunker();  // at the origin
    Squad* held = world.MakeSquad(1);
    Squad* loose = world.MakeSquad(1, 12.0f);
    GetEntityHoldExt(bunker)->LoadSquadImmediately(*held, false, true);
    ASSERT_TRUE(GetEntityHoldExt(bunker)->IsSquadHeld(*held));
    Entity* inside = world.sim.world.GetEntityFromID(held->GetMemberIDs().front());
    Entity* outside = world.sim.world.GetEntityFromID(loose->GetMemberIDs().front());
    TestWeaponBlueprints weapons;
    const PropertyBagGroup* gun = weapons.Make("weapons\\gun", 1.0f, 10, 40.0f);
    const PropertyBagGroup* unit =
        simtest::MakeCombatUnit(world.sim.blueprints, "unit", 100.0f, {});
    Entity* shooter = world.sim.Spawn(unit, kEnemy, 0.0f, 30.0f);
    CombatExtInfo::HardpointInfo info;
    CountingShooter weapon(*shooter->GetController(), TestWeaponBlueprints::Entry(gun), info);
    // Both soldiers stand 80 away, out of the range of 40; the bunker is 30 away.
    for (Entity* soldier : {inside, outside})
    {
        soldier->SetPosition({0.0f, soldier->GetPosition().y, -50.0f});
    }
    const struct
    {
        const char* name;
        Entity* target;
        bool inRange;
    } cases[] = {{"inside", inside, true}, {"outside", outside, false}, {"bunker", bunker, true}};
    for (const auto& c : cases)
    {
        Target target;
        target.SetEntity(*c.target);
        EXPECT_EQ(weapon.IsTargetInRange(shooter->GetPosition(), target), c.inRange) << c.name;
    }
}

// Three shots in one tick: the burst group is rebuilt once, before the first, and each shot
// picks its member with a draw of its own.
TEST_F(WeaponTest, ThreeShotsInOneTickRebuildTheBurstGroupOnce)
{
    sim.Spawn(unit, kEnemy, 1.0f, 20.0f);  // a second enemy beside the foe
    auto weapon = Mount<RangedWeapon>(Gun(
                                          [](WeaponBag& bag)
                                          {
                                              bag.hasBurst = true;
                                              bag.burstTimeMin = bag.burstTimeMax = 10;
                                              bag.rateOfFire = 3.0f;
                                          }),
                                      *shooter);
    weapon->AttackTarget(At(*foe), false, false);
    int guard = 0;
    while (weapon->GetShots().empty() && ++guard < 20)
    {
        Run(*weapon, 1);
    }
    ASSERT_EQ(weapon->GetShots().size(), 3u);
    EXPECT_EQ(weapon->GetBurstGroupBuilds(), 1u);
    EXPECT_EQ(weapon->GetBurstEnemyGroup().GetCount(), 2u);
    Run(*weapon, 2);
    EXPECT_EQ(weapon->GetShots().size(), 3u);
    EXPECT_EQ(weapon->GetBurstGroupBuilds(), 3u);  // one a firing tick
}

TEST(HitResolution, RangeCurveAndPowers)
{
    const std::array<float, 4> distances = {10.0f, 20.0f, 30.0f, 40.0f};
    const std::array<float, 4> multipliers = {1.0f, 0.8f, 0.6f, 0.2f};
    const struct
    {
        float distance;
        float factor;
    } cases[] = {{-1.0f, 0.0f}, {0.0f, 1.0f},  {10.0f, 1.0f}, {15.0f, 0.9f},
                 {25.0f, 0.7f}, {40.0f, 0.2f}, {90.0f, 0.2f}};
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(RangeCurve(distances, multipliers, c.distance), c.factor) << c.distance;
    }
    EXPECT_FLOAT_EQ(PowerOfFloat(0.9f, 2), 0.81f);
    EXPECT_FLOAT_EQ(PowerOfFloat(2.0f, -2), 0.25f);
    EXPECT_FLOAT_EQ(PowerOfFloat(7.0f, 0), 1.0f);
}

TEST_F(WeaponTest, HitResolutionDrawsOnlyOnItsPaths)
{
    WeaponBag bag;
    bag.damageHp = 10.0f;
    bag.rangeDistances = {0.0f, 0.0f, 0.0f, 1000.0f};
    bag.damageHpRangeModifier = {1.0f, 1.0f, 1.0f, 1.0f};
    HitResult result;
    // An always-hit request: no 'WFAC'.
    uint32_t before = Draws();
    ResolveHitForBag(foe->GetPosition(), shooter->GetPosition(), bag, shooter, foe, true, false,
                     result);
    EXPECT_TRUE(result.hit);
    EXPECT_FLOAT_EQ(result.damage, 10.0f);
    EXPECT_EQ(Draws(), before);
    // Otherwise exactly one accuracy draw.
    ResolveHitForBag(foe->GetPosition(), shooter->GetPosition(), bag, shooter, foe, false, false,
                     result);
    EXPECT_EQ(Draws(), before + 1);
    // No target: the initial result and no draw.
    before = Draws();
    ResolveHitForBag(foe->GetPosition(), shooter->GetPosition(), bag, shooter, nullptr, false,
                     false, result);
    EXPECT_FALSE(result.hit);
    EXPECT_EQ(Draws(), before);

    // The special-attack roll: no draw at 0; carried 90 and 25 always succeed and carry 15.
    bag.specialAttacks.resize(2);
    bag.specialAttacks[0].chance = 1.0f;
    bag.specialAttacks[1].chance = 3.0f;
    HitResult special;
    special.carriedSpecialChance = 7.0f;
    before = Draws();
    RollSpecialAttack(0.0f, 5.0f, bag, special);
    EXPECT_EQ(Draws(), before);
    EXPECT_EQ(special.carriedSpecialChance, 7.0f);
    special.damage = 5.0f;
    RollSpecialAttack(40.0f, 90.0f, bag, special);  // clamped to 25
    EXPECT_EQ(Draws(), before + 2);                 // 'WSKL' and 'SATK'
    EXPECT_FLOAT_EQ(special.carriedSpecialChance, 15.0f);
    EXPECT_GE(special.specialAttack, 0);
    EXPECT_EQ(special.damage, 0.0f);
    // The boring-melee switch leaves every special attack without a chance (both draws still
    // made), except in the survival mode.
    sim.rules.boringMelee = true;
    for (const bool survival : {false, true})
    {
        sim.rules.survival = survival;
        HitResult boring;
        before = Draws();
        RollSpecialAttack(25.0f, 90.0f, bag, boring);
        EXPECT_EQ(Draws(), before + 2);
        EXPECT_EQ(boring.specialAttack >= 0, survival) << "survival " << survival;
    }
    sim.rules.boringMelee = false;
    sim.rules.survival = false;

    // The sync kill: 'MELE' only when not forced and with a positive chance.
    SyncKillInfo kill;
    kill.chance = 1.0f;
    const SyncKillInfo* candidates[] = {&kill};
    before = Draws();
    EXPECT_EQ(ChooseSyncKill(true, 0.0f, true, candidates, 1), &kill);  // 'SYKI' only
    EXPECT_EQ(Draws(), before + 1);
    EXPECT_EQ(ChooseSyncKill(false, 0.0f, true, candidates, 1), nullptr);
    EXPECT_EQ(Draws(), before + 1);
    EXPECT_EQ(ChooseSyncKill(false, 1.0f, false, candidates, 1), nullptr);  // 'MELE', then gated
    EXPECT_EQ(Draws(), before + 2);

    // A result that does not kill takes the ordinary death without a draw.
    HitResult living;
    living.weaponBag = &bag;
    before = Draws();
    EXPECT_EQ(ChooseDeathReaction(living, true), DR_Ordinary);
    EXPECT_EQ(Draws(), before);
}

// A suppressing hit resolves a full hit, with its accuracy draw, on one member of every enemy
// squad near the target, and that squad loses the courage damage once, however many of its
// members stand inside the radius. The target's own squad, friends and squads outside the
// radius are left alone.
TEST_F(WeaponTest, SuppressionHitsEachNearEnemySquadOnce)
{
    const PropertyBagGroup* troop = sim.blueprints.Make(
        "troop",
        {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_combat_behaviour_ext"},
        1);
    auto info = std::make_unique<SquadCombatBehaviourExtInfo>();
    info->canBeSuppressed = true;
    info->startingCourage = 100.0f;
    info->courageRegenRate = 0.0f;
    const_cast<PropertyBagGroup&>(*troop).AddBag(SquadCombatBehaviourExtInfo::kKey,
                                                 std::move(info));
    const auto squadAt = [&](uint32_t owner, int count, float x, float z)
    {
        Squad* squad = sim.SpawnSquad(troop, unit, owner, count, x, z);
        GetSquadCombatBehaviourExt(squad)->OnEvent(SimEvent(SimEvent::SE_CreationFinished));
        return squad;
    };
    Squad* targetSquad = squadAt(kEnemy, 2, 0.0f, 20.0f);
    Squad* pair = squadAt(kEnemy, 2, 3.0f, 20.0f);  // both members inside
    Squad* single = squadAt(kEnemy, 1, 0.0f, 25.0f);
    Squad* far = squadAt(kEnemy, 1, 0.0f, 40.0f);
    Squad* friends = squadAt(kPlayerA, 1, -3.0f, 20.0f);
    auto weapon = Mount(Gun(
                            [](WeaponBag& bag)
                            {
                                bag.damageCourage = 10.0f;
                                bag.suppressionRadius = 8.0f;
                                bag.rangeDistances = {0.0f, 0.0f, 0.0f, 1000.0f};
                                bag.damageCourageRangeModifier = {1.0f, 1.0f, 1.0f, 1.0f};
                            }),
                        *shooter);
    Entity* target = sim.world.GetEntityFromID(targetSquad->GetMemberIDs().front());

    sim.world.UnLockRandom();
    RandomDrawTally tally;
    SetRandomDrawTally(sim.world, &tally);
    ApplySuppression(shooter, target, 8.0f, *weapon);
    SetRandomDrawTally(sim.world, nullptr);
    sim.world.LockRandom();
    EXPECT_EQ(tally, (RandomDrawTally{{FourLetterID("WFAC").GetValue(), 2u}}));
    const struct
    {
        const char* name;
        const Squad* squad;
        float courage;
    } cases[] = {
        {"two members inside", pair, 90.0f},        {"one member inside", single, 90.0f},
        {"the target's own", targetSquad, 100.0f},  {"outside the radius", far, 100.0f},
        {"friends of the source", friends, 100.0f},
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(GetSquadCombatBehaviourExt(c.squad)->GetCourage(), c.courage) << c.name;
    }
    // A zero radius suppresses nothing and draws nothing.
    const uint32_t before = Draws();
    ApplySuppression(shooter, target, 0.0f, *weapon);
    EXPECT_EQ(Draws(), before);
    EXPECT_FLOAT_EQ(GetSquadCombatBehaviourExt(pair)->GetCourage(), 90.0f);
}

TEST_F(WeaponTest, AnArmourTypeOutsideTheDamageTableGivesFactorOne)
{
    WeaponDamageBag damage;
    damage.armourDamageMultipliers.assign({0.5f, 2.0f});
    WeaponFamilyBag family;
    family.damageBag = &damage;
    WeaponBag bag;
    bag.familyBag = &family;
    bag.damageHp = 10.0f;
    bag.rangeDistances = {0.0f, 0.0f, 0.0f, 1000.0f};
    bag.damageHpRangeModifier = {1.0f, 1.0f, 1.0f, 1.0f};
    const struct
    {
        int32_t armour;
        float damage;
    } cases[] = {{0, 5.0f}, {1, 20.0f}, {2, 10.0f}, {-1, 10.0f}};
    for (const auto& c : cases)
    {
        const PropertyBagGroup* armoured =
            sim.blueprints.Make("armoured" + std::to_string(c.armour), {"health_ext"});
        auto type = std::make_unique<TypeExtInfo>();
        type->armourType = c.armour;
        const_cast<PropertyBagGroup&>(*armoured).AddBag(TypeExtInfo::kKey, std::move(type));
        Entity* target = sim.Spawn(armoured, kEnemy, 0.0f, 10.0f);
        HitResult result;
        ResolveHitForBag(target->GetPosition(), shooter->GetPosition(), bag, shooter, target, true,
                         false, result);
        EXPECT_FLOAT_EQ(result.damage, c.damage) << c.armour;
    }
}

// A ranged shot into a brawl takes the target's melee factor only while the target is in melee
// and fought within the last 50 ticks; blows and targets without a melee blueprint never do.
TEST_F(WeaponTest, ARangedShotAtATargetInMeleeTakesItsMeleeFactor)
{
    const PropertyBagGroup* brawler =
        simtest::MakeCombatUnit(sim.blueprints, "brawler", 100.0f, {});
    auto melee = std::make_unique<MeleeExtInfo>();
    melee->inCombatRangedDamageModifier = 0.5f;
    const_cast<PropertyBagGroup&>(*brawler).AddBag(MeleeExtInfo::kKey, std::move(melee));
    const struct
    {
        bool meleeBlueprint;
        bool inMelee;
        int foughtTicksAgo;  // -1: never
        bool blow;
        float damage;
    } cases[] = {
        {true, true, 0, false, 5.0f},   {true, true, 50, false, 5.0f},
        {true, true, 51, false, 10.0f}, {true, true, -1, false, 10.0f},
        {true, false, 0, false, 10.0f}, {true, true, 0, true, 10.0f},
        {false, true, 0, false, 10.0f},
    };
    for (const auto& c : cases)
    {
        Entity* target = sim.Spawn(c.meleeBlueprint ? brawler : unit, kEnemy, 0.0f, 10.0f);
        if (c.foughtTicksAgo >= 0)
        {
            // The target is the one who attacked: its own attack stamp.
            dynamic_cast<HealthExt*>(shooter->GetController()->QI(EXTID_Health))
                ->SetLastAttacker(target);
            for (int tick = 0; tick < c.foughtTicksAgo; ++tick)
            {
                sim.world.Simulate();
            }
        }
        CombatExt::Of(*target)->SetInMelee(c.inMelee);
        WeaponBag bag;
        bag.damageHp = 10.0f;
        bag.isMelee = c.blow;
        HitResult result;
        ResolveHitForBag(target->GetPosition(), shooter->GetPosition(), bag, shooter, target, true,
                         false, result);
        EXPECT_FLOAT_EQ(result.damage, c.damage)
            << c.meleeBlueprint << c.inMelee << " " << c.foughtTicksAgo << " " << c.blow;
        sim.world.DespawnEntity(*target);
    }
}

// A hit on a hold whose weapon family damages all occupants is resolved once and shared out:
// the occupants without a leader blueprint absorb it first up to their health, then the
// leaders take what is left. A family that does not leaves the occupants alone.
TEST(HoldOccupantHits, OneHitIsSharedOutOverTheOccupantsNonLeadersFirst)
{
    for (const bool damagesAll : {true, false})
    {
        holdtest::HoldWorld world;
        Entity* bunker = world.FourSlotBunker();
        const PropertyBagGroup* leaderBlueprint =
            world.sim.blueprints.Make("sergeant", {"health_ext", "moving_ext", "posture_ext"});
        auto health = std::make_unique<HealthExtInfo>();
        health->hitpoints = 100.0f;
        holdtest::Mutable(leaderBlueprint).AddBag(HealthExtInfo::kKey, std::move(health));
        holdtest::AddBag<LeaderExtInfo>(leaderBlueprint);
        for (const PropertyBagGroup* blueprint : {leaderBlueprint, world.soldier})
        {
            world.sim.blueprints.SetValue(blueprint, "health_ext", "hitpoints", 100.0f);
        }
        // The leader first in the squad, the two soldiers behind it.
        Squad* squad = world.sim.world.CreateSquad(world.squadBlueprint, simtest::kPlayerA);
        squad->AddEntity(*world.sim.Spawn(leaderBlueprint, simtest::kPlayerA, 10.0f, 10.0f));
        for (int i = 0; i < 2; ++i)
        {
            squad->AddEntity(*world.sim.Spawn(world.soldier, simtest::kPlayerA,
                                              11.0f + static_cast<float>(i), 10.0f));
        }
        GetEntityHoldExt(bunker)->LoadSquadImmediately(*squad, false, true);
        ASSERT_TRUE(GetEntityHoldExt(bunker)->IsSquadHeld(*squad));
        const PropertyBagGroup* gunner =
            simtest::MakeCombatUnit(world.sim.blueprints, "gunner", 100.0f, {});
        Entity* attacker = world.sim.Spawn(gunner, kEnemy, 0.0f, 20.0f);

        WeaponFamilyBag family;
        family.damagesAllOccupants = damagesAll;
        WeaponBag bag;
        bag.familyBag = &family;
        bag.damageHp = 145.0f;
        HitResult result;
        result.weaponBag = &bag;
        result.hit = true;
        result.damage = 10.0f;
        const std::vector<uint32_t> members = squad->GetMemberIDs();
        ApplyHit(result, attacker, attacker, bunker, nullptr, nullptr, 0);

        std::vector<float> left;
        for (uint32_t id : members)
        {
            const Entity* member = world.sim.world.GetEntityFromID(id);
            const auto* memberHealth =
                member != nullptr
                    ? dynamic_cast<const HealthExt*>(member->GetController()->QI(EXTID_Health))
                    : nullptr;
            left.push_back(memberHealth != nullptr ? memberHealth->GetHealth() : 0.0f);
        }
        // Leader, first soldier, second soldier.
        EXPECT_EQ(left, damagesAll ? (std::vector<float>{100.0f, 0.0f, 55.0f})
                                   : (std::vector<float>{100.0f, 100.0f, 100.0f}))
            << damagesAll;
        // A hit that does damage marks its victim attacked now; one of no damage does not.
        const auto attackedTick = [&world](uint32_t id)
        {
            const Entity* member = world.sim.world.GetEntityFromID(id);
            const auto* memberHealth =
                dynamic_cast<const HealthExt*>(member->GetController()->QI(EXTID_Health));
            return memberHealth->GetBeAttackedTick();
        };
        const auto now = static_cast<int32_t>(world.sim.world.GetTick());
        EXPECT_EQ(attackedTick(members[0]), -1) << damagesAll;
        EXPECT_EQ(attackedTick(members[2]), damagesAll ? now : -1) << damagesAll;
        // The attacker is marked attacking now: the hit on the bunker itself records it.
        const auto* own =
            dynamic_cast<const HealthExt*>(attacker->GetController()->QI(EXTID_Health));
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->GetInCombatTime(), now) << damagesAll;
    }
}

TEST(RangedWeapon, ABurstDrawPicksItsMemberByTruncation)
{
    const struct
    {
        float draw;
        size_t size;
        size_t member;
    } cases[] = {{0.999f, 4, 3}, {0.0f, 4, 0}, {0.5f, 4, 2}, {0.99999994f, 16, 15}, {0.3f, 1, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(RangedWeapon::PickBurstMember(c.draw, c.size), c.member) << c.draw;
    }
}

// Shows every `interval`-th hit effect.
class ThinnedEffects final : public WeaponEffects
{
public:
    explicit ThinnedEffects(int32_t interval) : m_interval(interval) {}
    int32_t GetHitEffectInterval(const WeaponBag&) const override { return m_interval; }

private:
    int32_t m_interval;
};

// Riflemen of real ranged weapons ordered to attack grunts who fire back.
class RifleFight
{
public:
    RifleFight()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);  // misses are traced
        rifle = weapons.Make("weapons\\rifle", 12.0f, 6, 40.0f,
                             [](WeaponBag& bag)
                             {
                                 bag.hasBurst = true;
                                 bag.burstTimeMin = 3;
                                 bag.burstTimeMax = 6;
                                 bag.rateOfFire = 0.5f;
                                 bag.reloadFrequencyMin = 2;
                                 bag.reloadFrequencyMax = 4;
                                 bag.reloadTimeMin = 10;
                                 bag.reloadTimeMax = 20;
                                 bag.windUp = 2;
                                 bag.tracking.restHorizontal = 0.0f;
                                 bag.rangeDistances = {0.0f, 0.0f, 0.0f, 1000.0f};
                                 bag.damageHpRangeModifier = {1.0f, 1.0f, 1.0f, 1.0f};
                             });
        const PropertyBagGroup* rifleman = simtest::MakeCombatUnit(
            sim.blueprints, "rifleman", 100.0f, {{TestWeaponBlueprints::Entry(rifle)}});
        const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
        riflemen = sim.SpawnSquad(squadBlueprint, rifleman, kPlayerA, 4, 0.0f, 0.0f, 2.0f);
        grunts = sim.SpawnSquad(squadBlueprint, rifleman, kEnemy, 4, 0.0f, 25.0f, 2.0f);
        for (Squad* squad : {riflemen, grunts})
        {
            for (uint32_t id : squad->GetMemberIDs())
            {
                Entity* member = sim.world.GetEntityFromID(id);
                member->SetHeading(squad == riflemen ? Math::Vector3f{0.0f, 0.0f, 1.0f}
                                                     : Math::Vector3f{0.0f, 0.0f, -1.0f});
                member->GetController()->RefreshStateProcessingRequired();
            }
        }
        Attack(riflemen, grunts);
        Attack(grunts, riflemen);
    }
    void Attack(const Squad* attackers, const Squad* target)
    {
        Target squadTarget;
        squadTarget.SetSquad(*target);
        for (uint32_t id : attackers->GetMemberIDs())
        {
            Entity* member = sim.world.GetEntityFromID(id);
            std::unique_ptr<WorldCommand> order = WorldDoCommandEntity(
                CMD_Attack, false, sim.world.GetPlayerFromID(member->GetOwnerID()), *member);
            SingleTargetData(squadTarget).Write(*order);
            sim.world.DoCommand(*order);
        }
    }
    uint32_t Step()
    {
        sim.world.Simulate();
        CRCBlock block;
        sim.world.GetSyncToken(block);
        return block.GetCRCValue();
    }
    float Health(const Squad* squad) const
    {
        float total = 0.0f;
        for (uint32_t id : squad->GetMemberIDs())
        {
            if (const Entity* member = sim.world.GetEntityFromID(id))
            {
                if (const auto* health =
                        dynamic_cast<const HealthExt*>(member->GetController()->QI(EXTID_Health)))
                {
                    total += health->GetHealth();
                }
            }
        }
        return total;
    }
    std::vector<ControllerBase*> Controllers() const
    {
        std::vector<ControllerBase*> out;
        for (const Squad* squad : {riflemen, grunts})
        {
            for (uint32_t id : squad->GetMemberIDs())
            {
                if (Entity* member = sim.world.GetEntityFromID(id))
                {
                    out.push_back(member->GetController());
                }
            }
        }
        return out;
    }

    simtest::SimWorld sim;
    TestWeaponBlueprints weapons;
    const PropertyBagGroup* rifle = nullptr;
    Squad* riflemen = nullptr;
    Squad* grunts = nullptr;
};

constexpr int kFightTicks = 150;
constexpr int kFightSaveTick = 40;

std::vector<uint32_t> PlayFight(int32_t interval, uint64_t* effects)
{
    ThinnedEffects thinned(interval);
    WeaponEffects::Install(&thinned);
    std::vector<uint32_t> stream;
    {
        RifleFight fight;
        const float before = fight.Health(fight.grunts);
        for (int tick = 0; tick < kFightTicks; ++tick)
        {
            stream.push_back(fight.Step());
        }
        EXPECT_LT(fight.Health(fight.grunts), before) << "the rifles hurt";
    }
    WeaponEffects::Install(nullptr);
    *effects = thinned.GetHitEffectCount();
    return stream;
}

TEST(RangedFight, TwoRunsAndBothEffectDensitiesGiveOneChecksumStream)
{
    uint64_t all = 0;
    uint64_t thinned = 0;
    const std::vector<uint32_t> first = PlayFight(0, &all);
    EXPECT_EQ(PlayFight(0, &all), first);
    EXPECT_EQ(PlayFight(10, &thinned), first);  // the throttle decides nothing else
    EXPECT_GT(all, 0u);
    EXPECT_LT(thinned, all);
}

TEST(RangedFight, ARunResumedFromASaveGoesOnAsUninterrupted)
{
    std::vector<uint32_t> uninterrupted;
    {
        RifleFight played;
        for (int tick = 0; tick < kFightTicks; ++tick)
        {
            uninterrupted.push_back(played.Step());
        }
    }
    RifleFight reloaded;
    for (int tick = 0; tick < kFightSaveTick; ++tick)
    {
        ASSERT_EQ(reloaded.Step(), uninterrupted[static_cast<size_t>(tick)]) << tick;
    }
    const std::vector<ControllerBase*> controllers = reloaded.Controllers();
    std::vector<std::vector<uint8_t>> saved;
    saved.reserve(controllers.size());
    for (ControllerBase* controller : controllers)
    {
        saved.push_back(simtest::SaveBytes(*controller));
    }
    for (size_t i = 0; i < controllers.size(); ++i)
    {
        ASSERT_TRUE(simtest::LoadBytes(*controllers[i], saved[i])) << i;
        EXPECT_EQ(simtest::SaveBytes(*controllers[i]), saved[i]) << i;
    }
    for (ControllerBase* controller : controllers)
    {
        controller->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    }
    for (int tick = kFightSaveTick; tick < kFightTicks; ++tick)
    {
        EXPECT_EQ(reloaded.Step(), uninterrupted[static_cast<size_t>(tick)]) << tick;
    }
}
}  // namespace

namespace
{
// A hold that shields its occupants ("can_attack_occupant" off) keeps automatic fire off the
// members of a squad loading into it as well as off those it holds; others stay fair game.
TEST(WeaponAutoTarget, AShieldingHoldCoversASquadFromItsLoadingOn)
{
    holdtest::HoldWorld world;
    Entity* bunker = world.FourSlotBunker();
    Squad* loading = world.MakeSquad(1);
    Squad* loose = world.MakeSquad(1, 14.0f);
    ASSERT_TRUE(GetEntityHoldExt(bunker)->BeginLoading(*loading));
    GetSquadHoldableExtMutable(loading)->SetHold(bunker, SquadHoldableExt::HS_Loading);
    TestWeaponBlueprints weapons;
    const PropertyBagGroup* gun = weapons.Make("weapons\\gun", 1.0f, 10, 40.0f);
    const PropertyBagGroup* unit = simtest::MakeCombatUnit(world.sim.blueprints, "unit", 100.0f,
                                                           {{TestWeaponBlueprints::Entry(gun)}});
    Entity* shooter = world.sim.Spawn(unit, kEnemy, 0.0f, 30.0f);
    const Weapon* weapon = CombatExt::Of(*shooter)->GetActiveWeapons().front();
    const auto autoTargets = [&](Squad* squad)
    {
        return CanWeaponAutoTarget(world.Member(squad, 0), shooter, weapon, shooter->GetPosition(),
                                   true);
    };
    EXPECT_TRUE(autoTargets(loading)) << "a hold that lets its occupants be attacked";
    world.sim.blueprints.SetValue(bunker->GetBlueprint(), "hold_ext", "can_attack_occupant", 0.0f);
    EXPECT_FALSE(autoTargets(loading)) << "on its way in";
    EXPECT_TRUE(autoTargets(loose));
    Squad* held = world.MakeSquad(1, 12.0f);
    GetEntityHoldExt(bunker)->LoadSquadImmediately(*held, false, true);
    ASSERT_TRUE(GetEntityHoldExt(bunker)->IsSquadHeld(*held));
    EXPECT_FALSE(autoTargets(held)) << "held";
}
}  // namespace
