// Area effects: the falloff from the centre, who is spared, airbursts, reactions without
// damage (never by a squad using an ability), and swept effects that hit each entity once as the
// sweep passes.

#include "game/gamemod/simulation/weapon/areaeffect.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/actions/core/areainfo.h"
#include "game/gamemod/simulation/actions/core/terrainmarkservice.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/weapon/explosionarea.h"

namespace
{
using simtest::kAllyOfA;
using simtest::kEnemy;
using simtest::kPlayerA;

// Fires weapon area effects at units placed in a small simulated world and judges them by the
// health that is left and by global counters. A test takes a weapon from Bag(), adjusts it, spawns
// units around a centre and passes both to Trigger(). Instant effects are finished when that call
// returns, while swept ones need Update() once per tick. The explosion area and the counters are
// reached from outside the fixture, so the constructor sets them up and the destructor uninstalls
// the area. The terrain test at the end also swaps the global terrain mark service and must put it
// back.
class AreaEffectTest : public ::testing::Test
{
protected:
    AreaEffectTest()
    {
        // The play area is centred on the origin, so 256 reaches 128 each way and the farthest
        // blast used here, at (100, 100), still lies inside.
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        unit = simtest::MakeCombatUnit(sim.blueprints, "unit", 100.0f, {});
        attacker = sim.Spawn(unit, kPlayerA, -40.0f, 0.0f);
        ExplosionArea::Install(&explosions);
        // The counters outlive a single test, so without this reset the exact counts expected
        // below would include blasts from earlier tests.
        ResetAreaEffectCounts();
    }
    // The installed pointer refers to a member of the fixture. The destructor body runs before
    // members are destroyed, so the pointer is gone before its target is.
    ~AreaEffectTest() override { ExplosionArea::Install(nullptr); }

    // A circle of radius 8: full damage to 2, half at 4, a quarter at 6, none at 8.
    WeaponBag& Bag(float damage = 40.0f)
    {
        auto bag = std::make_unique<WeaponBag>();
        bag->damageHp = damage;
        bag->hasAreaEffect = true;
        WeaponAreaEffect& effect = bag->areaEffect;
        effect.area = NewCircleAreaInfo(8.0f);
        // The distances and the two share lists run in parallel: entry i of each list belongs to
        // distance i, so all three must keep the same length.
        effect.distances = {2.0f, 4.0f, 6.0f, 8.0f};
        effect.hpDamage = {1.0f, 0.5f, 0.25f, 0.0f};
        effect.courageDamage = {1.0f, 0.5f, 0.25f, 0.0f};
        // The bag lives on the heap and the vector owns just the pointer, so a reference handed
        // out earlier stays valid when a later call makes the vector grow.
        m_bags.push_back(std::move(bag));
        return *m_bags.back();
    }
    // Reads the health through the controller's extension lookup. An entity without the extension
    // gives -1, which matches none of the exact values the tests expect.
    float Health(const Entity* entity) const
    {
        const auto* health =
            dynamic_cast<const HealthExt*>(entity->GetController()->QI(EXTID_Health));
        return health != nullptr ? health->GetHealth() : -1.0f;
    }
    // Fires the bag's effect for the attacker with no entity struck directly. The result is 0 for
    // an effect that is over at once and the id of the running effect for a swept one. A source
    // stands for the projectile that bursts, and leaving it null models a strike without one.
    uint32_t Trigger(const WeaponBag& bag, const Math::Vector3f& centre, Entity* source = nullptr)
    {
        Target none;
        return TriggerAreaEffect(&explosions, centre, source, nullptr, attacker,
                                 attacker->GetPosition(), {1.0f, 0.0f, 0.0f}, nullptr, bag, none,
                                 true, true);
    }
    // Advances the running effects by one tick. Random draws are unlocked just for the update, and
    // a world that was locked before is locked again afterwards, so the caller finds the state it
    // left.
    void Update()
    {
        const bool locked = sim.world.IsRandomLocked();
        sim.world.UnLockRandom();
        explosions.Update();
        if (locked)
        {
            sim.world.LockRandom();
        }
    }

    simtest::SimWorld sim;
    ExplosionArea explosions;
    const PropertyBagGroup* unit = nullptr;
    Entity* attacker = nullptr;

private:
    // Owns every bag handed out by Bag() until the fixture goes, which lets a swept effect run
    // over several ticks while its weapon still exists.
    std::vector<std::unique_ptr<WeaponBag>> m_bags;
};

// Between two listed distances the share is interpolated. At 3 it lies midway between 1 and 0.5,
// so 40 * 0.75 = 30 is lost and 70 remains. At 5 the share is 0.375, which costs 15 and leaves 85.
// At 9 the victim is past the last distance and loses nothing.
TEST_F(AreaEffectTest, DamageFallsOffFromTheCentreNotFromTheShooter)
{
    struct Case
    {
        float x;
        float health;
    };
    // The shooter stands 40 away: measured from it every band would give nothing.
    const Case cases[] = {{1.0f, 60.0f}, {3.0f, 70.0f}, {5.0f, 85.0f}, {9.0f, 100.0f}};
    std::vector<Entity*> victims;
    for (const Case& c : cases)
    {
        victims.push_back(sim.Spawn(unit, kEnemy, c.x, 0.0f));
    }
    // The 0 says that no swept effect was started, so the victims' health can be read straight
    // away without an Update().
    EXPECT_EQ(Trigger(Bag(), {0.0f, 0.0f, 0.0f}), 0u);
    for (size_t i = 0; i < victims.size(); ++i)
    {
        EXPECT_NEAR(Health(victims[i]), cases[i].health, 0.01f) << cases[i].x;
    }
    EXPECT_EQ(GetAreaEffectCounts().explosions, 1u);
    EXPECT_EQ(GetAreaEffectCounts().swept, 0u);
}

TEST_F(AreaEffectTest, FriendlyMultiplierDecidesWhetherAlliesAreHit)
{
    struct Case
    {
        float friendlyMultiplier;
        bool allyHit;
    };
    for (const Case c : {Case{0.0f, false}, Case{0.5f, true}})
    {
        SCOPED_TRACE(c.friendlyMultiplier);
        // The three units stand equally far from the centre, about 1.41, which is inside the
        // full-damage radius of 2. Any difference in their health therefore comes from the
        // relationship and not from the distance.
        Entity* ally = sim.Spawn(unit, kAllyOfA, 1.0f, 1.0f);
        Entity* own = sim.Spawn(unit, kPlayerA, 1.0f, -1.0f);
        Entity* foe = sim.Spawn(unit, kEnemy, -1.0f, 1.0f);
        WeaponBag& bag = Bag();
        bag.areaEffect.friendlyMultiplier = c.friendlyMultiplier;
        Trigger(bag, {0.0f, 0.0f, 0.0f});
        EXPECT_EQ(Health(ally) < 100.0f, c.allyHit);
        EXPECT_EQ(Health(own) < 100.0f, c.allyHit);
        EXPECT_LT(Health(foe), 100.0f);
        EXPECT_EQ(Health(attacker), 100.0f);  // never the attacker itself
        if (c.allyHit)
        {
            // Friendly units take the friendly share of the falloff.
            EXPECT_GT(Health(ally), Health(foe));
        }
        // Wounded units left behind would stand in the next blast as well, so each pass clears its
        // own and the following one starts with fresh units at full health.
        for (Entity* entity : {ally, own, foe})
        {
            sim.world.DespawnEntity(*entity);
        }
    }
}

// An effect without an area hits only the entity struck directly, and only one that may be
// attacked with the relationship checked: an ally struck directly takes nothing.
TEST_F(AreaEffectTest, WithoutAnAreaOnlyADirectlyHitEnemyIsHurt)
{
    WeaponBag& bag = Bag();
    bag.hasAreaEffect = false;
    bag.areaEffect.area.reset();
    bag.areaEffect.friendlyMultiplier = 0.5f;  // read only with an area
    Entity* ally = sim.Spawn(unit, kAllyOfA, 1.0f, 1.0f);
    Entity* foe = sim.Spawn(unit, kEnemy, -1.0f, 1.0f);
    // This enemy is never the one struck, yet it stands 2 from the ally and about 2.83 from the
    // foe. Both are well within the usual radius of 8, so it is unhurt just because there is no
    // area.
    Entity* near = sim.Spawn(unit, kEnemy, 1.0f, -1.0f);
    for (Entity* struck : {ally, foe})
    {
        Target none;
        // Calls the effect directly instead of through Trigger(), because the fourth argument, the
        // entity struck, has to be set here.
        TriggerAreaEffect(&explosions, struck->GetPosition(), nullptr, struck, attacker,
                          attacker->GetPosition(), {1.0f, 0.0f, 0.0f}, nullptr, bag, none, true,
                          true);
    }
    EXPECT_EQ(Health(ally), 100.0f);
    EXPECT_LT(Health(foe), 100.0f);
    EXPECT_EQ(Health(near), 100.0f);
}

// The same weapon bursts at a height of 1.5 and then at 0.5 over a spot where no other unit
// stands. The counters are not reset in between, so the expected values are running totals: an
// airburst count that stays at 1 means the later blasts added none.
TEST_F(AreaEffectTest, AirburstAboveEmptyGroundElseTheGroundEffect)
{
    const PropertyBagGroup* shellBlueprint = sim.blueprints.Make("shell", {});
    Entity* shell = sim.Spawn(shellBlueprint, kPlayerA, 50.0f, 50.0f);
    WeaponBag& bag = Bag();
    Trigger(bag, {50.0f, 1.5f, 50.0f}, shell);
    EXPECT_EQ(GetAreaEffectCounts().airbursts, 1u);
    EXPECT_EQ(GetAreaEffectCounts().groundEffects, 0u);
    Trigger(bag, {50.0f, 0.5f, 50.0f}, shell);
    EXPECT_EQ(GetAreaEffectCounts().airbursts, 1u);
    EXPECT_EQ(GetAreaEffectCounts().groundEffects, 1u);
    // Without a source (a melee strike) there is no airburst.
    Trigger(bag, {50.0f, 1.5f, 50.0f});
    EXPECT_EQ(GetAreaEffectCounts().airbursts, 1u);
}

TEST_F(AreaEffectTest, ReactionRadiusTwiceTheAreaReachesSquadsItDoesNotDamage)
{
    const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
    Squad* near = sim.SpawnSquad(squadBlueprint, unit, kEnemy, 2, 1.0f, 0.0f);
    // At 12 this squad is past the damage radius of 8 but inside the reaction radius of 8 * 2 =
    // 16. The squad at 30 is outside both.
    Squad* far = sim.SpawnSquad(squadBlueprint, unit, kEnemy, 2, 12.0f, 0.0f);
    Squad* beyond = sim.SpawnSquad(squadBlueprint, unit, kEnemy, 1, 30.0f, 0.0f);
    (void)near;
    WeaponBag& bag = Bag();
    bag.areaEffect.reactionRadiusMultiplier = 2.0f;
    Trigger(bag, {0.0f, 0.0f, 0.0f});
    // One reaction per squad inside 16, whatever its size.
    EXPECT_EQ(GetAreaEffectCounts().reactions, 2u);
    for (const uint32_t member : far->GetMemberIDs())
    {
        EXPECT_EQ(Health(sim.world.GetEntityFromID(member)), 100.0f);
    }
    EXPECT_EQ(Health(sim.world.GetEntityFromID(beyond->GetMemberIDs().front())), 100.0f);
    // A squad using an ability does not react.
    ResetAreaEffectCounts();
    // The far squad now has an ability as its active state. It still stands inside the reaction
    // radius, so the count drops from 2 to 1 because of the state alone.
    auto* ability = new simtest::RunningState(SSID_Ability);
    far->GetController()->AddState(ability, true);
    far->GetController()->SetActiveState(ability);
    Trigger(bag, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(GetAreaEffectCounts().reactions, 1u);
    // A multiplier of 0 lets nobody react.
    ResetAreaEffectCounts();
    bag.areaEffect.reactionRadiusMultiplier = 0.0f;
    Trigger(bag, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(GetAreaEffectCounts().reactions, 0u);
}

TEST_F(AreaEffectTest, SweepHitsEachEntityOnceSliceBySliceWithoutTerrainHit)
{
    WeaponBag& bag = Bag();
    bag.areaEffect.sweepType = SM_InToOut;
    bag.areaEffect.sweepDuration = 4;
    // The terrain hit is switched on deliberately: the zero counts below then show that sweeping
    // suppresses it, not that it was never asked for.
    bag.areaEffect.useTerrainHit = true;
    std::vector<Entity*> rings;
    for (const float x : {1.0f, 3.0f, 5.0f, 7.0f})
    {
        rings.push_back(sim.Spawn(unit, kEnemy, x, 0.0f));
    }
    // Ids start at 1, which keeps them apart from the 0 of an instant effect. The second effect,
    // far from the rings, shows that the numbering goes on.
    const uint32_t id = Trigger(bag, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(id, 1u);  // the first swept effect
    EXPECT_EQ(Trigger(bag, {100.0f, 0.0f, 100.0f}), 2u);
    EXPECT_EQ(explosions.GetAreaEffectCount(), 2u);
    // Nothing is hit when it starts, and a swept effect leaves no terrain hit.
    for (const Entity* ring : rings)
    {
        EXPECT_EQ(Health(ring), 100.0f);
    }
    EXPECT_EQ(GetAreaEffectCounts().terrainHits, 0u);
    std::vector<size_t> handled;
    for (int tick = 0; tick < 4; ++tick)
    {
        // A radius of 8 over 4 ticks gives slices 2 wide, so the rings at 1, 3, 5 and 7 each lie
        // in a slice of their own. The effect must still be running before each of the four
        // updates.
        ASSERT_TRUE(explosions.IsRunning(id));
        Update();
        // The fourth update ends the effect and its list of handled entities goes with it, so the
        // full ring count is recorded for that tick. Until then the effect is the front one,
        // having been started first.
        handled.push_back(explosions.IsRunning(id)
                              ? explosions.GetRunning().front()->handledEntities.size()
                              : rings.size());
    }
    // Tick t searches its own quarter and the one before: the rings fall one per tick.
    EXPECT_EQ(handled, (std::vector<size_t>{1, 2, 3, 4}));
    EXPECT_FALSE(explosions.IsRunning(id));
    EXPECT_EQ(explosions.GetAreaEffectCount(), 2u);  // counts every effect ever started
    for (const Entity* ring : rings)
    {
        EXPECT_LT(Health(ring), 100.0f);
        // The innermost ring takes the full 40 and keeps 60. A second hit would leave it at 20,
        // below this bound.
        EXPECT_GT(Health(ring), 50.0f);  // once each
    }
    EXPECT_EQ(GetAreaEffectCounts().terrainHits, 0u);
}
}  // namespace

namespace
{
// A deformation manager that only counts what it is asked.
class CountingMarks final : public TerrainMarkService
{
public:
    void AddDeformationName(const TerrainDeformDesc*) override {}
    void AddSplatName(const std::string&) override {}
    void ApplyDeformation(const Math::Matrix43f&, const TerrainDeformDesc&,
                          TerrainDeformManager::UndoSink) override
    {
        ++deformations;
    }
    void UndoDeformation(std::unique_ptr<TerrainDeformUndo>) override {}
    uint32_t CreateSplat(const std::string&, const Math::Vector3f&, float, int32_t, float) override
    {
        return 0;
    }
    void NoticeTerrainChange(const Math::Vector3f&, float) override { ++notices; }
    std::string GetTerrainMaterialName(float, float) const override { return ""; }
    int deformations = 0;
    int notices = 0;
};

// Random draws advance a stream that the whole world shares. If the number of draws depended on an
// attached manager, two worlds that began alike would get different random values from the first
// terrain hit on.
TEST_F(AreaEffectTest, TerrainHitDrawsTheSameWithOrWithoutADeformationManager)
{
    WeaponBag& bag = Bag();
    bag.areaEffect.useTerrainHit = true;
    bag.areaEffect.terrainHit.radiusMin = 1.0f;
    bag.areaEffect.terrainHit.radiusMax = 2.0f;
    bag.areaEffect.terrainHit.chanceSplatOnly = 0.5f;
    bag.areaEffect.terrainHit.deformation.name = "crater";
    // Triggers eight hits in a row and returns how many random draws they took. It works with the
    // difference of the counter, so draws made earlier do not matter, and it restores the random
    // lock as it found it.
    const auto draws = [&]
    {
        const bool locked = sim.world.IsRandomLocked();
        sim.world.UnLockRandom();
        const uint32_t before = sim.world.GetRandomDrawCount();
        for (int i = 0; i < 8; ++i)
        {
            Trigger(bag, {10.0f * static_cast<float>(i), 0.0f, 60.0f});
        }
        const uint32_t made = sim.world.GetRandomDrawCount() - before;
        if (locked)
        {
            sim.world.LockRandom();
        }
        return made;
    };
    TerrainMarkService* previous = TerrainMarkService::Instance();
    TerrainMarkService::SetInstance(nullptr);
    const uint32_t headless = draws();
    CountingMarks marks;
    TerrainMarkService::SetInstance(&marks);
    const uint32_t attached = draws();
    // The manager is a local object, so the previous one has to be back in place before the test
    // returns and destroys it.
    TerrainMarkService::SetInstance(previous);
    // 'PRAH' and 'PRSO' per hit in both worlds.
    EXPECT_EQ(headless, 16u);
    EXPECT_EQ(attached, headless);
    // Shows that the hits did reach the attached manager. Without this, equal draw counts could
    // also mean that it was never called.
    EXPECT_GT(marks.notices, 0);
    // With the match's deformation switch off only the radius is drawn.
    SetTerrainDeformationEnabled(false);
    const uint32_t off = draws();
    // The switch is global as well, so it is turned on again before the test ends. One draw for
    // each of the eight hits gives the 8 expected below.
    SetTerrainDeformationEnabled(true);
    EXPECT_EQ(off, 8u);
}
}  // namespace
