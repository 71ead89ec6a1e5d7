// Where a produced squad appears: at the producer for a spawn at the map entry point, at the
// first spawn marker of the producer's art (human points for squads that enter holds, vehicle
// points for the others) facing the marker's way, else at a free slot of its hold or its own
// position, moved to where the way to the rally point leaves its footprint.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/math/rotation.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/production/spawnproductionitem.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/prerequisiteextinfo.h"
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"
#include "holdworld.h"
#include "switchprerequisite.h"

namespace
{
using holdtest::Marker;
using holdtest::Mutable;
using simtest::kPlayerA;

struct SpawnPlacementTest : holdtest::HoldWorld, ::testing::Test
{
    SpawnPlacementTest()
    {
        vehicles = sim.blueprints.Make(
            "tanks",
            {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_requirement_ext"},
            1);
        sim.blueprints.SetSquadLoadout(vehicles, {{1, 1, soldier}});
        sim.blueprints.SetSquadLoadout(squadBlueprint, {{2, 2, soldier}});
    }

    // A producer at (50, 50) facing +x with a footprint of half extents 3 along its heading
    // and 4 across (world x and z), the slots given
    // and, when asked, a spawn marker of each kind: a human point 5 m ahead turned a quarter
    // to its left, a vehicle point 6 m to its right.
    Entity* Producer(std::vector<SlotMarker> slots, bool spawnMarkers, bool atEntryPoint = false)
    {
        Entity* producer = Bunker(std::move(slots), "barracks" + std::to_string(++m_made), nullptr,
                                  50.0f, 50.0f, {"spawner_ext"});
        PropertyBagGroup& blueprint = Mutable(producer->GetBlueprint());
        auto spawner = std::make_unique<SpawnerExtInfo>();
        spawner->squadTable = {squadBlueprint, vehicles};
        spawner->spawnAtMapEntryPoint = atEntryPoint;
        blueprint.AddBag(SpawnerExtInfo::kKey, std::move(spawner));
        if (spawnMarkers)
        {
            auto& markers = const_cast<MarkerExtInfo&>(*QueryMarkerExtInfo(blueprint));
            MarkerRecord human;
            human.position = {0.0f, 0.0f, 5.0f};
            Math::Matrix33f turn = Math::Matrix33RotationY(-1.5707964f);
            human.orientation = Math::QuaternionFromMatrix(turn);
            markers.humanSpawnPoints.push_back(human);
            MarkerRecord vehicle;
            vehicle.position = {-6.0f, 0.0f, 0.0f};
            markers.vehicleSpawnPoints.push_back(vehicle);
        }
        producer->SetHeading({1.0f, 0.0f, 0.0f});
        producer->SetSize({4.0f, 1.0f, 3.0f});
        producer->UpdatePathfindingFootprint();
        return producer;
    }

    struct Placement
    {
        bool directed = false;
        Math::Vector3f at;
        Math::Vector2f facing;
    };
    static Placement Place(const PropertyBagGroup* squad, const Entity& producer,
                           const Math::Vector3f& rally)
    {
        Placement placement;
        placement.directed = SpawnProductionItem(squad).GetSpawnPlacement(
            producer, rally, placement.at, placement.facing);
        return placement;
    }

    const PropertyBagGroup* vehicles = nullptr;
    int m_made = 0;
};

// The producer faces +x, so its local +z is world +x and local -x is world +z.
TEST_F(SpawnPlacementTest, TheFirstSpawnMarkerOfTheSquadsKindDecidesWithItsFacing)
{
    const Entity* producer = Producer({}, true);
    const Math::Vector3f rally{90.0f, 0.0f, 50.0f};
    const Placement human = Place(squadBlueprint, *producer, rally);
    ASSERT_TRUE(human.directed);
    EXPECT_NEAR(human.at.x, 55.0f, 1e-4f);
    EXPECT_NEAR(human.at.z, 50.0f, 1e-4f);
    // A quarter turn of the marker: its forward axis is the producer's side axis.
    EXPECT_NEAR(std::abs(human.facing.y), 1.0f, 1e-4f);
    EXPECT_NEAR(human.facing.x, 0.0f, 1e-4f);

    const Placement vehicle = Place(vehicles, *producer, rally);
    ASSERT_TRUE(vehicle.directed);
    EXPECT_NEAR(vehicle.at.x, 50.0f, 1e-4f);
    EXPECT_NEAR(std::abs(vehicle.at.z - 50.0f), 6.0f, 1e-4f);
    EXPECT_NEAR(vehicle.facing.x, 1.0f, 1e-4f) << "an unturned marker faces the producer's way";
}

// Without markers: the producer's own position (or its nearest free hold slot) moved to the
// edge of its footprint on the way to the rally point; a rally point inside the footprint, or
// a spawn at the map entry point, leaves the producer's position. None gets a direction.
TEST_F(SpawnPlacementTest, WithoutMarkersTheSquadLeavesTheFootprintTowardsTheRallyPoint)
{
    const Entity* bare = Producer({}, false);
    Placement placement = Place(vehicles, *bare, {90.0f, 0.0f, 50.0f});
    EXPECT_FALSE(placement.directed);
    EXPECT_NEAR(placement.at.x, 53.0f, 1e-4f);
    EXPECT_NEAR(placement.at.z, 50.0f, 1e-4f);
    placement = Place(vehicles, *bare, {50.0f, 0.0f, 10.0f});
    EXPECT_NEAR(placement.at.z, 46.0f, 1e-4f);
    EXPECT_NEAR(placement.at.x, 50.0f, 1e-4f);
    placement = Place(vehicles, *bare, {51.0f, 0.0f, 51.0f});
    EXPECT_NEAR(placement.at.x, 50.0f, 1e-4f);
    EXPECT_NEAR(placement.at.z, 50.0f, 1e-4f);

    const Entity* entry = Producer({}, true, true);
    placement = Place(squadBlueprint, *entry, {90.0f, 0.0f, 50.0f});
    EXPECT_FALSE(placement.directed);
    EXPECT_NEAR(placement.at.x, 50.0f, 1e-4f);

    // Slots at local (-1, 2, 1) and (1, 2, -2): the first is nearer the producer's centre and
    // lies at world (51, 51); the way to a rally point far along +z leaves at z = 54.
    Entity* held = Producer({Marker(0, -1.0f, 1.0f), Marker(1, 1.0f, -2.0f)}, false);
    placement = Place(squadBlueprint, *held, {51.0f, 0.0f, 90.0f});
    EXPECT_NEAR(placement.at.x, 51.0f, 1e-4f);
    EXPECT_NEAR(placement.at.z, 54.0f, 1e-4f);
    // With the nearer slot taken the other one, at world (48, 49), is used.
    Slots(held).FindSlot(0)->SetState(HoldSlot::SS_Disabled);
    placement = Place(squadBlueprint, *held, {48.0f, 0.0f, 90.0f});
    EXPECT_NEAR(placement.at.x, 48.0f, 1e-4f);
    EXPECT_NEAR(placement.at.z, 54.0f, 1e-4f);
}

// The match rules with one squad blueprint unlocked or not.
class UnlockRules : public simtest::TestRules
{
public:
    int32_t GetProductionAvailability(uint32_t, const PropertyBagGroup* blueprint) const override
    {
        return blueprint == unlocked ? PA_Unlocked : PA_Default;
    }
    const PropertyBagGroup* unlocked = nullptr;
};

// A completed order spawns the squad at the marker for the order's player, facing the marker's
// way, and tells GE_BuildSquadComplete. A squad whose requirements fail is not made, unless the
// player has it unlocked.
TEST_F(SpawnPlacementTest, ACompletedOrderSpawnsTheSquadAtTheMarker)
{
    Entity* producer = Producer({}, true);
    const SpawnProductionItem item(vehicles);
    const ProductionOwner owner = ProductionOwner::Of(ConstOwnerPointer(producer));
    const size_t before = sim.events.Count(GameEventSys::GE_BuildSquadComplete);
    auto& needs = holdtest::AddBag<SquadPrerequisiteExtInfo>(vehicles);
    auto requirement = std::make_shared<simtest::SwitchPrerequisite>(false);
    needs.requirements = {requirement};
    UnlockRules rules;
    ModMatchRules::SetInstance(&rules);
    EXPECT_FALSE(InstantProduce(item, owner));
    rules.unlocked = vehicles;
    const bool made = InstantProduce(item, owner);
    ModMatchRules::SetInstance(&sim.rules);
    ASSERT_TRUE(made);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_BuildSquadComplete), before + 1);
    const Squad* squad = nullptr;
    for (Squad* candidate : sim.world.GetSquadsInIdOrder())
    {
        squad = candidate->GetBlueprint() == vehicles ? candidate : squad;
    }
    ASSERT_NE(squad, nullptr);
    // The event names the producer, then the new squad.
    EXPECT_EQ(sim.events.events.back().id, GameEventSys::GE_BuildSquadComplete);
    EXPECT_EQ(sim.events.events.back().entityID, producer->GetID());
    EXPECT_EQ(sim.events.events.back().value, squad->GetID());
    ASSERT_EQ(squad->GetMemberCount(), 1u);
    const Entity* member = Member(const_cast<Squad*>(squad), 0);
    EXPECT_EQ(member->GetOwnerID(), kPlayerA);
    EXPECT_NEAR(member->GetPosition().x, 50.0f, 1.5f);
    EXPECT_NEAR(std::abs(member->GetPosition().z - 50.0f), 6.0f, 1.5f);
    EXPECT_NEAR(member->GetHeading().x, 1.0f, 1e-3f);
}
}  // namespace
