// Repair stations in a small match: a station trains its engineers one at a time up to its
// count and replaces a lost one after its build time; the engineers walk to a damaged allied
// vehicle and repair it, never an enemy's; a spawn that cannot be made is tried again on the
// next step.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/filesystem/filepath.h"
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
#include "game/gamemod/simulation/queryhelpers.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/testweapon.h"
#include "simworld.h"
#include "support/tempfolder.h"

namespace
{
using simtest::kAllyOfA;
using simtest::kEnemy;
using simtest::kPlayerA;

constexpr int32_t kBuildTicks = 20;

class RepairWorld
{
public:
    RepairWorld()
    {
        families.Write("attributes.attr",
                       "attrib 1\ntype_unit_class = { \"infantry\", \"vehicle\" }\n");
        fs::FilePath::AddAlias("RepairWorld", "folder", families.Path(), 0);
        EXPECT_TRUE(FamilyManager::Create("RepairWorld:"));
        sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        mender = sim.blueprints.Make("ebps\\mender", {"repair_engineer_ext", "moving_ext"});
        sim.blueprints.SetValue(mender, "moving_ext", "speed_max", 4.0f);
        sim.blueprints.SetValue(mender, "moving_ext", "rotation_rate", 3.0f);
        auto rate = std::make_unique<RepairEngineerExtInfo>();
        rate->repairRate = 5.0f;
        Add(mender, RepairEngineerExtInfo::kKey, std::move(rate));
        cart = simtest::MakeCombatUnit(sim.blueprints, "ebps\\cart", 100.0f, {},
                                       [](HealthExtInfo& info) { info.canRepair = true; });
        auto type = std::make_unique<TypeExtInfo>();
        type->unitTypes.push_back(1);  // "vehicle"
        Add(cart, TypeExtInfo::kKey, std::move(type));
    }
    ~RepairWorld()
    {
        sim.world.DestroyWorld();
        FamilyManager::Destroy();
        fs::FilePath::RemoveAlias("RepairWorld");
    }
    RepairWorld(const RepairWorld&) = delete;
    RepairWorld& operator=(const RepairWorld&) = delete;

    template <class Bag>
    static void Add(const PropertyBagGroup* blueprint, const PropertyBagKey& key,
                    std::unique_ptr<Bag> bag)
    {
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(key, std::move(bag));
    }
    // A station blueprint with the crew count and engineer, and a build time.
    const PropertyBagGroup* Station(const char* name, int32_t engineers,
                                    const PropertyBagGroup* engineer)
    {
        const PropertyBagGroup* blueprint =
            sim.blueprints.Make(name, {"repair_station_ext", "cost_ext"});
        auto info = std::make_unique<RepairStationExtInfo>();
        info->numberOfEngineers = engineers;
        info->repairRadius = 20.0f;
        info->engineerBlueprint = engineer;
        Add(blueprint, RepairStationExtInfo::kKey, std::move(info));
        auto cost = std::make_unique<CostExtInfo>();
        cost->time = kBuildTicks;
        Add(blueprint, CostExtInfo::kKey, std::move(cost));
        return blueprint;
    }
    Entity* Damaged(uint32_t owner, float x, float z, float health)
    {
        Entity* vehicle = sim.Spawn(cart, owner, x, z);
        Health(*vehicle).SetHealth(health);
        return vehicle;
    }
    static HealthExt& Health(const Entity& entity)
    {
        return *dynamic_cast<HealthExt*>(entity.GetController()->QI(EXTID_Health));
    }
    void Step(int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }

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
    Entity* enemy = w.Damaged(kEnemy, 0.0f, 4.0f, 40.0f);
    const RepairStationExt* ext = RepairStationExt::Of(*station);
    ASSERT_NE(ext, nullptr);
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
    w.Step(60);
    EXPECT_FLOAT_EQ(RepairWorld::Health(*allied).GetHealth(), 100.0f);
    EXPECT_FLOAT_EQ(RepairWorld::Health(*enemy).GetHealth(), 40.0f) << "never an enemy's";
    EXPECT_EQ(ext->GetEngineers().size(), 2u) << "up to its count, no more";

    // A lost engineer is replaced after the build time.
    const std::vector<Entity*> crew = ext->GetEngineers();
    w.sim.world.DeleteEntity(crew.front()->GetID());
    int steps = 0;
    while (ext->GetEngineers().size() < 2 && steps < 100)
    {
        w.Step();
        ++steps;
    }
    EXPECT_EQ(ext->GetEngineers().size(), 2u);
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
    const Case cases[] = {
        {"no engineer blueprint", nullptr, kPlayerA},
        {"an engineer without the engineer data", plain, kPlayerA},
        {"no owner", w.mender, Player::InvalidID},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Entity* station = w.sim.Spawn(w.Station(c.name, 1, c.engineer), c.owner, 30.0f, 30.0f);
        const size_t entities = w.sim.world.GetEntitiesInIdOrder().size();
        w.Step(3);
        const RepairStationExt* ext = RepairStationExt::Of(*station);
        EXPECT_TRUE(ext->GetEngineers().empty());
        EXPECT_GE(ext->GetEngineersToCreate(), 1u) << "still pending";
        EXPECT_EQ(w.sim.world.GetEntitiesInIdOrder().size(), entities) << "nothing left over";
    }
}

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
    EXPECT_FALSE(DamagedVehiclesFilter(kEnemy).Test(good));
}
}  // namespace
