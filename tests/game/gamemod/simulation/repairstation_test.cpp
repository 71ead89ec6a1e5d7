// Repair stations in a small match: a station trains its engineers one at a time up to its
// count and replaces a lost one after its build time; the engineers walk to a damaged allied
// vehicle and repair it, never an enemy's; a spawn that cannot be made is tried again on the
// next step.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/filesystem/filepath.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/damagedvehiclesfilter.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/repairengineerext.h"
#include "game/gamemod/simulation/extensions/repairstationext.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/repairengineerextinfo.h"
#include "game/gamemod/simulation/propertybags/repairstationextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/staterepairengineer.h"
#include "simworld.h"
#include "support/tempfolder.h"

namespace
{
using simtest::kAllyOfA;
using simtest::kEnemy;
using simtest::kPlayerA;

// Builds a small match around repair stations and their engineers and checks the two from both
// ends. Stations are stepped through the world so that they train, replace or retry their crew,
// while the engineer tests mostly place an engineer by hand, so that one rule can be seen alone.
// Each test works in a RepairWorld of its own, so no entity or id carries over. Outcomes are read
// from the health, station and engineer extensions, and by entity id once an engineer may have
// deleted itself.
constexpr int32_t kBuildTicks = 20;

// Holds the world, the blueprints and the global family data a test needs. The family manager and
// the folder alias are process-wide, so two of these must not be alive at once.
class RepairWorld
{
public:
    RepairWorld()
    {
        // The file must exist and the alias must be registered before FamilyManager::Create, which
        // is handed the alias as its path. The order of the names matters: "infantry" is 0 and
        // "vehicle" is 1, the number the unit types below use.
        families.Write("attributes.attr",
                       "attrib 1\ntype_unit_class = { \"infantry\", \"vehicle\" }\n");
        fs::FilePath::AddAlias("RepairWorld", "folder", families.Path(), 0);
        EXPECT_TRUE(FamilyManager::Create("RepairWorld:"));
        sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        mender = sim.blueprints.Make("ebps\\mender", {"repair_engineer_ext", "moving_ext"});
        sim.blueprints.SetValue(mender, "moving_ext", "speed_max", 4.0f);
        sim.blueprints.SetValue(mender, "moving_ext", "rotation_rate", 3.0f);
        // The expected healths in these tests follow from this rate of 5 a step: 40 becomes 45,
        // and 92 becomes 97 and then 100, where it stops at the maximum.
        auto rate = std::make_unique<RepairEngineerExtInfo>();
        rate->repairRate = 5.0f;
        Add(mender, RepairEngineerExtInfo::kKey, std::move(rate));
        // The repair flag is set through the callback because the damaged-vehicles filter turns
        // away a unit without it, as the wagon in the filter test shows.
        cart = simtest::MakeCombatUnit(sim.blueprints, "ebps\\cart", 100.0f, {},
                                       [](HealthExtInfo& info) { info.canRepair = true; });
        auto type = std::make_unique<TypeExtInfo>();
        type->unitTypes.push_back(1);  // "vehicle"
        Add(cart, TypeExtInfo::kKey, std::move(type));
    }
    // The world is destroyed first, while the family data and the blueprints still exist, and the
    // alias goes last. The members themselves are destroyed only after this body has run.
    ~RepairWorld()
    {
        sim.world.DestroyWorld();
        FamilyManager::Destroy();
        fs::FilePath::RemoveAlias("RepairWorld");
    }
    // A copy would tear down the global family manager and the alias a second time.
    RepairWorld(const RepairWorld&) = delete;
    RepairWorld& operator=(const RepairWorld&) = delete;

    template <class Bag>
    static void Add(const PropertyBagGroup* blueprint, const PropertyBagKey& key,
                    std::unique_ptr<Bag> bag)
    {
        // Blueprints are handed out as const, so a bag is added through a cast, and its ownership
        // moves to the group. Every use here adds the bags before the first entity is spawned from
        // the blueprint.
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(key, std::move(bag));
    }
    // A station blueprint with the crew count and engineer, and a build time.
    const PropertyBagGroup* Station(const char* name, int32_t engineers,
                                    const PropertyBagGroup* engineer)
    {
        const PropertyBagGroup* blueprint =
            sim.blueprints.Make(name, {"repair_station_ext", "cost_ext"});
        auto info = std::make_unique<RepairStationExtInfo>();
        // With 0 the station trains nobody, which the tests that place their own engineers rely
        // on: no other engineer can add to the health they measure.
        info->numberOfEngineers = engineers;
        info->repairRadius = 20.0f;
        info->engineerBlueprint = engineer;
        Add(blueprint, RepairStationExtInfo::kKey, std::move(info));
        auto cost = std::make_unique<CostExtInfo>();
        // The build time sits in the station's own cost bag; the engineer blueprint is made
        // without one.
        cost->time = kBuildTicks;
        Add(blueprint, CostExtInfo::kKey, std::move(cost));
        return blueprint;
    }
    Entity* Damaged(uint32_t owner, float x, float z, float health)
    {
        // The vehicle spawns first and its health is lowered afterwards. Passing 100 gives an
        // undamaged one, as the filter test does.
        Entity* vehicle = sim.Spawn(cart, owner, x, z);
        Health(*vehicle).SetHealth(health);
        return vehicle;
    }
    static HealthExt& Health(const Entity& entity)
    {
        // The entity must have a controller and a health extension, since the result is
        // dereferenced unchecked.
        return *dynamic_cast<HealthExt*>(entity.GetController()->QI(EXTID_Health));
    }
    void Step(int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }

    // An engineer of player A belonging to the station, in its repair-engineer state as the
    // station starts it.
    Entity* Engineer(Entity* station, float x, float z)
    {
        Entity* engineer = sim.Spawn(mender, kPlayerA, x, z);
        // The station is set before the state is entered, so the state already finds it on entry;
        // the two-metre test expects it as the idle point straight after this call.
        RepairEngineerExt::Of(*engineer)->SetRepairStation(station);
        EntityController* controller = engineer->GetController();
        controller->GetStateProcessor().ChangeStateNow(controller->QIState(ESID_RepairEngineer),
                                                       nullptr);
        return engineer;
    }
    static StateRepairEngineer& StateOf(const Entity& engineer)
    {
        return *dynamic_cast<StateRepairEngineer*>(
            engineer.GetController()->QIState(ESID_RepairEngineer));
    }
    // Straight to work on the vehicle, as if it had walked there.
    static void StartRepair(Entity& engineer, Entity& vehicle)
    {
        // The target comes first, then the transition into the state that works on it. A failed
        // assertion leaves only this helper, and the calling test carries on.
        RepairEngineerExt::Of(engineer)->SetRepairObject(&vehicle);
        ASSERT_TRUE(StateOf(engineer).ProcessTransition(StateRepairEngineer::STATE_REPAIR_VEHICLE));
    }

    // Declared before the world so that it is destroyed after it: the folder behind the alias
    // outlives everything that was set up from it.
    testsupport::TempFolder families;
    simtest::SimWorld sim;
    const PropertyBagGroup* mender = nullptr;
    const PropertyBagGroup* cart = nullptr;
};

TEST(RepairStation, TrainsItsCrewOneAtATimeAndTheyRepairAnAlliedVehicleOnly)
{
    RepairWorld w;
    Entity* station = w.sim.Spawn(w.Station("ebps\\depot", 2, w.mender), kPlayerA, 0.0f, 0.0f);
    Entity* allied = w.Damaged(kAllyOfA, 8.0f, 0.0f, 40.0f);
    // The enemy vehicle stands 4 from the station and the allied one 8, both inside the radius of
    // 20 and equally damaged, so a choice by distance alone would pick the wrong one.
    Entity* enemy = w.Damaged(kEnemy, 0.0f, 4.0f, 40.0f);
    const RepairStationExt* ext = RepairStationExt::Of(*station);
    ASSERT_NE(ext, nullptr);
    // Read before any step: both engineers are already due at spawn, without waiting for the build
    // time.
    EXPECT_EQ(ext->GetEngineersToCreate(), 2u) << "a finished station spawns its full crew";
    w.Step();
    EXPECT_EQ(ext->GetEngineers().size(), 1u) << "one per step";
    w.Step();
    ASSERT_EQ(ext->GetEngineers().size(), 2u);
    for (const Entity* engineer : ext->GetEngineers())
    {
        EXPECT_TRUE(IsEntityInState(engineer, ESID_RepairEngineer));
        EXPECT_EQ(RepairEngineerExt::Of(*engineer)->GetRepairStation(), station);
        EXPECT_FALSE(engineer->HasEntityFlag(Entity::EF_Selectable));
    }
    // The allied vehicle lacks 60 health, which is 12 repairs of 5 shared by two engineers; the
    // remaining steps leave room for the walk.
    w.Step(60);
    EXPECT_FLOAT_EQ(RepairWorld::Health(*allied).GetHealth(), 100.0f);
    EXPECT_FLOAT_EQ(RepairWorld::Health(*enemy).GetHealth(), 40.0f) << "never an enemy's";
    EXPECT_EQ(ext->GetEngineers().size(), 2u) << "up to its count, no more";

    // A lost engineer is replaced after the build time.
    const std::vector<Entity*> crew = ext->GetEngineers();
    // The list was copied, so the station can change its own while this one stays as it was. Its
    // first pointer must not be used after the deletion.
    w.sim.world.DeleteEntity(crew.front()->GetID());
    int steps = 0;
    // The limit of 100 ends the loop if no replacement ever comes, and the size check below then
    // fails instead of the test hanging.
    while (ext->GetEngineers().size() < 2 && steps < 100)
    {
        w.Step();
        ++steps;
    }
    EXPECT_EQ(ext->GetEngineers().size(), 2u);
    // The replacement has to take at least the 20 steps of the build time, unlike the first crew.
    // The two extra steps allowed leave open in which step the loss is noticed and the new
    // engineer appears.
    EXPECT_GE(steps, kBuildTicks);
    EXPECT_LE(steps, kBuildTicks + 2);
}

TEST(RepairStation, ASpawnThatCannotBeMadeIsTriedAgainOnTheNextStep)
{
    RepairWorld w;
    const PropertyBagGroup* plain = w.sim.blueprints.Make("ebps\\plain", {"moving_ext"});
    struct Case
    {
        const char* name;
        const PropertyBagGroup* engineer;
        uint32_t owner;
    };
    // Each case takes away one thing a spawn needs: the blueprint, the engineer extension on it,
    // or the owner of the station.
    const Case cases[] = {
        {"no engineer blueprint", nullptr, kPlayerA},
        {"an engineer without the engineer data", plain, kPlayerA},
        {"no owner", w.mender, Player::InvalidID},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Entity* station = w.sim.Spawn(w.Station(c.name, 1, c.engineer), c.owner, 30.0f, 30.0f);
        // Counted once the station exists. Stations of earlier cases stay in the world and keep
        // trying during the later ones, so an equal count after three steps covers them as well.
        const size_t entities = w.sim.world.GetEntitiesInIdOrder().size();
        w.Step(3);
        const RepairStationExt* ext = RepairStationExt::Of(*station);
        EXPECT_TRUE(ext->GetEngineers().empty());
        EXPECT_GE(ext->GetEngineersToCreate(), 1u) << "still pending";
        EXPECT_EQ(w.sim.world.GetEntitiesInIdOrder().size(), entities) << "nothing left over";
    }
}

// Each rejected unit differs from the accepted one in a single point: full health, no repair flag,
// or no vehicle type. A failure therefore names the condition that broke.
TEST(RepairStation, TheFilterTakesOnlyIdleDamagedRepairableAlliedVehicles)
{
    RepairWorld w;
    const PropertyBagGroup* wagon =
        simtest::MakeCombatUnit(w.sim.blueprints, "ebps\\wagon", 100.0f, {});  // not repairable
    auto type = std::make_unique<TypeExtInfo>();
    type->unitTypes.push_back(1);
    RepairWorld::Add(wagon, TypeExtInfo::kKey, std::move(type));
    const PropertyBagGroup* soldier = simtest::MakeCombatUnit(
        w.sim.blueprints, "ebps\\soldier", 100.0f, {},
        [](HealthExtInfo& info) { info.canRepair = true; });  // not a vehicle
    Entity* good = w.Damaged(kAllyOfA, 0.0f, 0.0f, 50.0f);
    Entity* whole = w.Damaged(kAllyOfA, 3.0f, 0.0f, 100.0f);
    Entity* own = w.Damaged(kPlayerA, 6.0f, 0.0f, 50.0f);
    Entity* unrepairable = w.sim.Spawn(wagon, kAllyOfA, 9.0f, 0.0f);
    RepairWorld::Health(*unrepairable).SetHealth(50.0f);
    Entity* infantry = w.sim.Spawn(soldier, kAllyOfA, 12.0f, 0.0f);
    RepairWorld::Health(*infantry).SetHealth(50.0f);
    w.Step();
    const DamagedVehiclesFilter filter(kPlayerA);
    EXPECT_TRUE(filter.Test(good));
    EXPECT_TRUE(filter.Test(own)) << "its own player is an ally too";
    EXPECT_FALSE(filter.Test(whole));
    EXPECT_FALSE(filter.Test(unrepairable));
    EXPECT_FALSE(filter.Test(infantry));
    // The same vehicle is refused once the filter belongs to the other side, so the answer depends
    // on the player given and not on the vehicle alone.
    EXPECT_FALSE(DamagedVehiclesFilter(kEnemy).Test(good));
}

TEST(RepairEngineer, RepairsWithinTwoMetresOnly)
{
    struct Case
    {
        float distance;
        float health;
    };
    // The limit includes 2 itself: at 2.0 one step lifts 40 to 45, at 2.01 the health stays at 40.
    const Case cases[] = {{2.0f, 45.0f}, {2.01f, 40.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        RepairWorld w;
        Entity* station = w.sim.Spawn(w.Station("ebps\\depot", 0, w.mender), kPlayerA, 0.0f, 0.0f);
        Entity* engineer = w.Engineer(station, 0.0f, 10.0f);
        EXPECT_EQ(RepairWorld::StateOf(*engineer).GetIdlePoint(), station);
        // Engineer and vehicle share the same z and the engineer is at x 0, so x is exactly the
        // distance under test.
        Entity* vehicle = w.Damaged(kAllyOfA, c.distance, 10.0f, 40.0f);
        RepairWorld::StartRepair(*engineer, *vehicle);
        w.Step();
        EXPECT_FLOAT_EQ(RepairWorld::Health(*vehicle).GetHealth(), c.health);
    }
}

TEST(RepairEngineer, FindsTheFirstAlliedStationInIdOrderWithin200Metres)
{
    RepairWorld w;
    const PropertyBagGroup* depot = w.Station("ebps\\depot", 0, w.mender);
    // Spawned first and much nearer than the allied one, so it would win by id as well as by
    // distance if ownership were not checked.
    Entity* enemy = w.sim.Spawn(depot, kEnemy, 10.0f, 0.0f);
    Entity* allied = w.sim.Spawn(depot, kAllyOfA, 150.0f, 0.0f);
    w.sim.Spawn(depot, kPlayerA, 5.0f, 0.0f);
    // At the origin, so each station's x is its distance: 150 is within the 200, and the player's
    // own station at 5 loses only because it was spawned later.
    Entity* engineer = w.sim.Spawn(w.mender, kPlayerA, 0.0f, 0.0f);
    EXPECT_EQ(StateRepairEngineer::FindRepairStation(*engineer), allied)
        << "the enemy's is skipped; the allied one comes first by id, not by distance";
    w.sim.world.DeleteEntity(allied->GetID());
    EXPECT_NE(StateRepairEngineer::FindRepairStation(*engineer), enemy);
}

TEST(RepairEngineer, AnEngineerThatIsNotSpawnedWaitsForGood)
{
    RepairWorld w;
    // Created but not spawned, which is what sends the state to waiting for death when it is
    // entered.
    Entity* engineer = w.sim.world.CreateEntity(w.mender, kPlayerA, {0.0f, 0.0f, 0.0f});
    EntityController* controller = engineer->GetController();
    controller->GetStateProcessor().ChangeStateNow(controller->QIState(ESID_RepairEngineer),
                                                   nullptr);
    StateRepairEngineer& state = RepairWorld::StateOf(*engineer);
    ASSERT_TRUE(state.IsActive());
    EXPECT_EQ(state.GetCurrentState(), StateRepairEngineer::STATE_WAIT_FOR_DEATH);
    for (int i = 0; i < 5; ++i)
    {
        // The state is updated directly, not through a world step, to show that repeated updates
        // neither move it on nor make it delete the engineer.
        state.Update();
    }
    EXPECT_EQ(state.GetCurrentState(), StateRepairEngineer::STATE_WAIT_FOR_DEATH);
    EXPECT_FALSE(state.HasDeletedItself());
}

TEST(RepairEngineer, LosingItsStationMidRepairItFinishesThenDeletesItselfSafely)
{
    RepairWorld w;
    Entity* station = w.sim.Spawn(w.Station("ebps\\depot", 0, w.mender), kPlayerA, 0.0f, 0.0f);
    Entity* engineer = w.Engineer(station, 0.0f, 10.0f);
    // The ids are noted while both engineers exist; after the second step the pointers are no
    // longer valid and only a lookup by id can tell.
    const uint32_t engineerID = engineer->GetID();
    // Stepped after the engineer (higher ids): the vehicle it repairs and another engineer.
    Entity* vehicle = w.Damaged(kAllyOfA, 1.0f, 10.0f, 92.0f);
    Entity* other = w.Engineer(station, 5.0f, 5.0f);
    const uint32_t otherID = other->GetID();
    RepairWorld::StartRepair(*engineer, *vehicle);
    // The station goes before the first step. The vehicle then rises from 92 to 97, still damaged,
    // so the engineer stays at work although it has nowhere to return to.
    w.sim.world.DeleteEntity(station->GetID());
    w.Step();
    EXPECT_FLOAT_EQ(RepairWorld::Health(*vehicle).GetHealth(), 97.0f) << "still mending";
    EXPECT_NE(w.sim.world.GetEntityFromID(engineerID), nullptr);
    // Another 5 would make 102, so the health stops at 100. The vehicle is whole, and the engineer
    // deletes itself within this same step, while entities with higher ids are still to be
    // stepped.
    w.Step();
    EXPECT_FLOAT_EQ(RepairWorld::Health(*vehicle).GetHealth(), 100.0f);
    EXPECT_EQ(w.sim.world.GetEntityFromID(engineerID), nullptr)
        << "whole, no station left: the engineer deletes itself";
    EXPECT_EQ(w.sim.world.GetEntityFromID(otherID), nullptr) << "the idle one too";
    w.Step(3);  // nothing freed is used afterwards
    EXPECT_FLOAT_EQ(RepairWorld::Health(*vehicle).GetHealth(), 100.0f);
}

TEST(RepairEngineer, AnIdleEngineerWithoutAValidStationIgnoresTheExitRequest)
{
    RepairWorld w;
    Entity* station = w.sim.Spawn(w.Station("ebps\\depot", 0, w.mender), kPlayerA, 0.0f, 0.0f);
    Entity* engineer = w.Engineer(station, 0.0f, 10.0f);
    const uint32_t id = engineer->GetID();
    StateRepairEngineer& state = RepairWorld::StateOf(*engineer);
    ASSERT_EQ(state.GetCurrentState(), StateRepairEngineer::STATE_IDLING);
    w.sim.world.DeleteEntity(station->GetID());
    // This request is what differs from the idle engineer in the test before, which is gone within
    // two steps of losing its station.
    state.RequestExit();
    w.Step(3);
    // Must come before the state is read again: the reference is only good while the engineer
    // exists, so the test stops here if it is gone.
    ASSERT_NE(w.sim.world.GetEntityFromID(id), nullptr);
    EXPECT_TRUE(state.IsActive()) << "the request is not heard without a valid station";
    EXPECT_EQ(state.GetCurrentState(), StateRepairEngineer::STATE_IDLING);
}
}  // namespace
