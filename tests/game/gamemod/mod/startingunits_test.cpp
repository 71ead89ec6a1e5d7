// A starting marker's units: the entities and squads of the owner's race only, in order, the
// squads in formation around the marker or the first created entity's marker point; the
// entities join the marker's scripting groups; a record naming a missing squad blueprint is traced
// and skipped, and a squad that finds no room is traced, never stacked.
#include "game/gamemod/mod/startingunits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"
#include "game/gamemod/simulation/propertybags/startingmarkerextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "game/gamemod/simulation/testblueprints.h"
#include "support/tracecapture.h"

namespace
{
using testsupport::TraceCapture;
constexpr uint32_t kPlayer = Player::Base_PlayerID;

// Makes no entity of the refused blueprint.
class RefusingFactory : public EntityFactoryImp
{
public:
    std::unique_ptr<Entity> CreateEntity(uint32_t id, const PropertyBagGroup* blueprint) override
    {
        return blueprint == refused ? nullptr : EntityFactoryImp::CreateEntity(id, blueprint);
    }
    const PropertyBagGroup* refused = nullptr;
};

class StartingUnitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterExtensionCreators();
        RegisterStateCreators();
        GameEventSys::SetInstance(&m_events);
        m_setup.AddRace(RaceBlueprint{0, "vendrake", "", {}});
        m_setup.AddRace(RaceBlueprint{1, "ordovar", "", {}});
        m_setup.Reset();
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        m_world->GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        m_world->SetEntityFactory(&m_entityFactory);
        m_world->SetSquadFactory(&m_squadFactory);
        ASSERT_TRUE(m_world->AddPlayer(m_world->CreateModPlayer(kPlayer)));
        Owner()->SetRace(0, false);
        m_unit = m_blueprints.Make("ebps\\rifleman", {"moving_ext", "health_ext"});
        m_blueprints.SetValue(m_unit, "moving_ext", "speed_max", 2.0f);
        m_line = m_blueprints.Make("sbps\\line",
                                   {"squad_loadout_ext", "squad_formation_ext", "squad_ui_ext"});
        m_blueprints.SetSquadLoadout(m_line, {{6, 4, m_unit}});
        m_yard = m_blueprints.Make("ebps\\yard", {"health_ext"});
        m_markerBlueprint = m_blueprints.Make("ebps\\marker", {});
    }
    void TearDown() override
    {
        m_world.reset();
        ModSetup::SetInstance(nullptr);
        GameEventSys::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }
    ModPlayer* Owner() { return static_cast<ModPlayer*>(m_world->GetPlayerFromID(kPlayer)); }
    Entity& Marker(float x, float z)
    {
        Entity* marker = m_world->CreateEntity(m_markerBlueprint, kPlayer, {x, 0.0f, z});
        m_world->SpawnEntity(*marker, {x, 0.0f, z});
        return *marker;
    }

    GameEventSys m_events;
    GameEventSys::SimulationScope m_simulation;
    simtest::TestBlueprints m_blueprints;
    ModSetup m_setup;
    RefusingFactory m_entityFactory;
    SquadFactoryImp m_squadFactory;
    std::unique_ptr<ModWorld> m_world;
    PropertyBagGroup m_vendrake{"racebps\\vendrake", "vendrake", 4, 1};
    PropertyBagGroup m_ordovar{"racebps\\ordovar", "ordovar", 4, 2};
    const PropertyBagGroup* m_unit = nullptr;
    const PropertyBagGroup* m_line = nullptr;
    const PropertyBagGroup* m_yard = nullptr;
    const PropertyBagGroup* m_markerBlueprint = nullptr;
};

TEST_F(StartingUnitsTest, TheOwnersRaceGetsItsEntitiesThenItsSquadsInOrder)
{
    StartingMarkerExtInfo bag;
    bag.entities = {{&m_vendrake, m_yard, 0.0f, false}, {&m_ordovar, m_yard, 0.0f, true}};
    bag.squads = {
        {&m_ordovar, m_line}, {&m_vendrake, nullptr}, {&m_vendrake, m_line}, {&m_vendrake, m_line}};
    Entity& marker = Marker(10.5f, -6.5f);
    Math::Vector3f position;
    TraceCapture trace;
    EXPECT_TRUE(SpawnStartingUnits(bag, marker, nullptr, position));
    EXPECT_EQ(position.x, 10.5f);
    EXPECT_EQ(position.z, -6.5f);
    EXPECT_EQ(trace.Count("names no squad blueprint; skipped"), 1u);
    EXPECT_EQ(trace.Count("MOD -- couldn't place starting squad for player"), 0u);

    // The marker (1), the unowned yard (2), then two squads of four.
    const std::vector<Entity*> entities = m_world->GetEntitiesInIdOrder();
    ASSERT_EQ(entities.size(), 10u);
    EXPECT_EQ(entities[1]->GetBlueprint(), m_yard);
    EXPECT_EQ(entities[1]->GetOwnerID(), Player::InvalidID);
    ASSERT_EQ(m_world->GetSquadCount(), 2u);
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (Squad* squad : m_world->GetSquadsInIdOrder())
    {
        EXPECT_EQ(squad->GetOwnerID(), kPlayer);
        for (const Entity* member : GetSquadMembers(squad, true))
        {
            const auto cell = std::make_pair(static_cast<int32_t>(member->GetPosition().x + 32.0f),
                                             static_cast<int32_t>(member->GetPosition().z + 32.0f));
            for (const auto& other : cells)
            {
                EXPECT_NE(cell, other) << "two members on one cell";
            }
            cells.push_back(cell);
        }
    }
    EXPECT_EQ(cells.size(), 8u);
}

TEST_F(StartingUnitsTest, AnotherRacesMarkerPlacesNothingAndASquadWithoutRoomIsLeftOut)
{
    StartingMarkerExtInfo other;
    other.squads = {{&m_ordovar, m_line}};
    Math::Vector3f position;
    Entity& marker = Marker(0.5f, 0.5f);
    EXPECT_TRUE(SpawnStartingUnits(other, marker, nullptr, position));
    EXPECT_EQ(m_world->GetSquadCount(), 0u);
    EXPECT_EQ(position.x, 0.5f);

    // A marker in a corner filled with units: neither the hero nor the squad finds room.
    for (int x = 0; x < 28; ++x)
    {
        for (int z = 0; z < 28; ++z)
        {
            Entity* blocker = m_world->CreateEntity(
                m_unit, Player::InvalidID,
                {static_cast<float>(x) - 31.5f, 0.0f, static_cast<float>(z) - 31.5f});
            m_world->SpawnEntity(*blocker, blocker->GetPosition());
        }
    }
    StartingMarkerExtInfo own;
    own.squads = {{&m_vendrake, m_line}};
    TraceCapture trace;
    EXPECT_FALSE(SpawnStartingUnits(own, Marker(-30.5f, -30.5f), m_line, position));
    EXPECT_EQ(trace.Count("MOD -- couldn't place extra (hero) squad for player"), 1u);
    EXPECT_EQ(trace.Count("MOD -- couldn't place starting squad for player"), 1u);
    EXPECT_EQ(m_world->GetSquadCount(), 0u);
}

// A headquarters facing +X with its entrance 5 ahead: the squads gather at the entrance, a later
// entity with a marker point does not move them again, the created entities join the marker's
// scripting groups, and one the world does not make is traced and skipped.
TEST_F(StartingUnitsTest, TheFirstEntitysMarkerPointTakesTheSquadsAndTheEntitiesJoinTheGroups)
{
    auto headquarters = std::make_unique<PropertyBagGroup>("ebps\\hq", "hq", 0, 90);
    auto markers = std::make_unique<MarkerExtInfo>();
    SlotMarker entrance;
    entrance.entrance = true;
    entrance.position = {0.0f, 0.0f, 5.0f};
    markers->slotMarkers.push_back(entrance);
    headquarters->AddBag(MarkerExtInfo::kKey, std::move(markers));
    headquarters->SetLoadComplete();
    auto tower = std::make_unique<PropertyBagGroup>("ebps\\tower", "tower", 0, 91);
    auto towerMarkers = std::make_unique<MarkerExtInfo>();
    MarkerRecord synch;
    synch.position = {0.0f, 0.0f, -9.0f};
    towerMarkers->constructionSynchPoints.push_back(synch);
    tower->AddBag(MarkerExtInfo::kKey, std::move(towerMarkers));
    tower->SetLoadComplete();

    StartingMarkerExtInfo bag;
    bag.entities = {{&m_vendrake, m_yard, 0.0f, true},
                    {&m_vendrake, headquarters.get(), 1.5707964f, true},
                    {&m_vendrake, tower.get(), 0.0f, true}};
    bag.squads = {{&m_vendrake, m_line}};
    Entity& marker = Marker(0.5f, 0.5f);
    marker.SetHeading({0.0f, 0.0f, 1.0f});
    // An entity the world does not make is traced and skipped.
    auto refused = std::make_unique<PropertyBagGroup>("ebps\\ruin", "ruin", 0, 92);
    refused->SetLoadComplete();
    m_entityFactory.refused = refused.get();
    bag.entities.insert(bag.entities.begin(), {&m_vendrake, refused.get(), 0.0f, true});
    TraceCapture trace;
    EGroupManager& groups = m_world->GetVesk()->GetEGroupManager();
    GMGroupBase* base = groups.CreateGroup("base");
    base->Add(marker.GetID());
    GMGroupBase* elsewhere = groups.CreateGroup("elsewhere");
    Math::Vector3f position;
    EXPECT_TRUE(SpawnStartingUnits(bag, marker, nullptr, position));
    EXPECT_EQ(trace.Count("MOD -- couldn't create starting entity 'ebps\\ruin' for player"), 1u);
    // The heading turns the marker's +Z to +X, so the entrance lies 5 along +X.
    EXPECT_NEAR(position.x, 5.5f, 1e-5f);
    EXPECT_NEAR(position.z, 0.5f, 1e-5f);
    EXPECT_EQ(base->GetMemberIDs().size(), 4u);  // the marker and the three entities
    EXPECT_TRUE(elsewhere->GetMemberIDs().empty());
    std::vector<GMGroupBase*> found;
    const std::vector<Entity*> entities = m_world->GetEntitiesInIdOrder();
    EXPECT_EQ(CollectEGroupsOfEntity(found, *entities[2]), 1u);
    EXPECT_EQ(found.front(), base);
    EXPECT_EQ(m_world->GetSquadCount(), 1u);
    // Each entity takes the marker's placement turned by its record's heading: the yard the
    // marker's heading, the headquarters a quarter turn from +Z to +X; both stand at the marker.
    auto made = [&entities](const PropertyBagGroup* blueprint)
    {
        const auto found =
            std::find_if(entities.begin(), entities.end(),
                         [blueprint](const Entity* e) { return e->GetBlueprint() == blueprint; });
        return found != entities.end() ? *found : nullptr;
    };
    const Entity* yardEntity = made(m_yard);
    const Entity* headquartersEntity = made(headquarters.get());
    ASSERT_NE(yardEntity, nullptr);
    ASSERT_NE(headquartersEntity, nullptr);
    EXPECT_NEAR(yardEntity->GetHeading().z, 1.0f, 1e-6f);
    EXPECT_NEAR(headquartersEntity->GetHeading().x, 1.0f, 1e-6f);
    EXPECT_NEAR(headquartersEntity->GetHeading().z, 0.0f, 1e-6f);
    EXPECT_EQ(headquartersEntity->GetPosition().x, marker.GetPosition().x);
    EXPECT_EQ(headquartersEntity->GetPosition().z, marker.GetPosition().z);
    Math::Vector3f none;
    EXPECT_FALSE(GetMarkerPointPosition(marker, none));
    EXPECT_EQ(GetMarkerExtInfo(nullptr), nullptr);
}
}  // namespace
