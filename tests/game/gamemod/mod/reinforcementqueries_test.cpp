// Reinforcement points of a player and its game team, and the mean positions of groups.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "blueprintfolder.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/reinforcementqueries.h"

namespace
{
constexpr uint32_t kBase = Player::Base_PlayerID;
// Both squad blueprints get the same empty tables, so only their paths tell them apart when a
// spawner's squad_table is checked.
const char* const kSquadBags =
    "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}";

// Players 1000 and 1001 on team 0, 1002 on team 1, 1003 on the neutral team.
class ReinforcementQueriesTest : public ::testing::Test
{
protected:
    // The order matters: blueprints are loaded before entities are created from them, and the
    // setup is filled and installed before the world is built.
    void SetUp() override
    {
        m_blueprints.Write("SBPs/line.attr", kSquadBags);
        m_blueprints.Write("SBPs/truck.attr", kSquadBags);
        // The depot has no squad_table and so serves both squads; the yard below has the same
        // radius but lists only the line squad.
        m_blueprints.Write("EBPs/depot.attr",
                           "entity_blueprint_ext = { art_name = \"x\" }\n"
                           "spawner_ext = { reinforce_radius = 10 }\n");
        m_blueprints.Write(
            "EBPs/yard.attr",
            "entity_blueprint_ext = { art_name = \"x\" }\n"
            "spawner_ext = { reinforce_radius = 10, squad_table = { \"sbps\\line\" } }\n");
        m_blueprints.Write("EBPs/hut.attr", "entity_blueprint_ext = { art_name = \"x\" }\n");
        ASSERT_TRUE(m_blueprints.Load());
        m_setup.Reset();
        m_setup.SetGameType(4);
        m_setup.SetSlotCount(4);
        // In each row the second value is the player id and the third its team, with 10000 for the
        // neutral one.
        m_setup.SetPlayerMap(
            {{0, kBase, 0}, {1, kBase + 1, 0}, {2, kBase + 2, 1}, {3, kBase + 3, 10000}});
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        for (uint32_t i = 0; i < 4; ++i)
        {
            m_world->AddPlayer(m_world->CreateModPlayer(kBase + i));
        }
        // Runs once all four players are in the world, with the setup whose player map holds their
        // teams.
        m_world->GetAlliance().UpdateGameTeams(m_setup, false);
    }
    void TearDown() override
    {
        // The world goes first, while the setup is still installed. The process-wide pointer is
        // then cleared, because m_setup dies with the fixture.
        m_world.reset();
        ModSetup::SetInstance(nullptr);
    }

    const PropertyBagGroup* Group(const char* name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup(name);
    }
    // Writes the flags directly instead of going through a spawn call, so an entity that is alive
    // but not spawned takes just one argument. Entities stay in the world until TearDown, so later
    // placements in a test compete with earlier ones.
    Entity* Place(const char* blueprint, uint32_t owner, float x, bool spawned = true)
    {
        Entity* entity = m_world->CreateEntity(Group(blueprint), owner, {x, 0.0f, 0.0f});
        entity->SetEntityFlag(spawned ? Entity::EF_Alive | Entity::EF_Spawned : Entity::EF_Alive);
        return entity;
    }
    // The index follows the order of AddPlayer in SetUp, so P(2) is player kBase + 2 on team 1.
    const Player* P(size_t i) { return m_world->GetPlayerAt(i); }

    testsupport::BlueprintFolder m_blueprints;
    ModSetup m_setup;
    std::unique_ptr<ModWorld> m_world;
};

TEST_F(ReinforcementQueriesTest, AnEntityServesWithinItsRadiusTheSquadsOfItsTable)
{
    const PropertyBagGroup* line = Group("sbps\\line");
    const PropertyBagGroup* truck = Group("sbps\\truck");
    struct Case
    {
        const char* blueprint;
        float x;
        bool spawned;
        const PropertyBagGroup* squad;
        bool serves;
    } cases[] = {
        {"ebps\\depot", 10.0f, true, truck, true},  // the radius itself still serves
        {"ebps\\depot", 10.01f, true, truck, false},
        {"ebps\\depot", 0.0f, false, truck, false},  // not spawned
        {"ebps\\yard", 3.0f, true, line, true},
        {"ebps\\yard", 3.0f, true, truck, false},  // not in its table
        {"ebps\\hut", 0.0f, true, truck, false},   // no spawner
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.blueprint << " at " << c.x);
        // The query position is the origin, so x alone is the distance to the entity.
        const Entity* entity = Place(c.blueprint, kBase, c.x, c.spawned);
        float distance = -1.0f;
        EXPECT_EQ(CanEntityReinforceAt(entity, {}, true, c.squad, &distance), c.serves);
        // The distance comes back squared: a depot at 10 reports 100 and the yard at 3 reports 9.
        // A refusal leaves the caller's value untouched, which the -1 put in beforehand shows.
        EXPECT_EQ(distance, c.serves ? c.x * c.x : -1.0f);
    }
    EXPECT_FALSE(CanEntityReinforceAt(nullptr, {}, false, line));
}

TEST_F(ReinforcementQueriesTest, ReinforcePointsOfTheTeamAndTheNearestOwn)
{
    const PropertyBagGroup* line = Group("sbps\\line");
    // The enemy and neutral depots stand right on the query position, nearer than the mate's at 6,
    // so a search that ignored teams would pick one of them.
    Entity* enemy = Place("ebps\\depot", kBase + 2, 0.0f);
    Entity* mate = Place("ebps\\depot", kBase + 1, 6.0f);
    Entity* neutral = Place("ebps\\depot", kBase + 3, 0.0f);
    EXPECT_EQ(FindAlliedReinforcePoint(P(0), {}, false, line), mate);
    // A player's own point counts as allied too: this depot belongs to player 2 itself.
    EXPECT_EQ(FindAlliedReinforcePoint(P(2), {}, false, line), enemy);
    // Nothing for no player, nor for the neutral team, even among its own entities.
    EXPECT_EQ(FindAlliedReinforcePoint(nullptr, {}, false, line), nullptr);
    EXPECT_EQ(FindAlliedReinforcePoint(P(3), {}, false, line), nullptr);
    // The own search has no team rule, so the neutral player does get its depot here.
    EXPECT_EQ(FindNearestOwnReinforcePoint(P(3), {}, line), neutral);
    // A team mate out of the game serves no longer.
    m_world->GetPlayerAt(1)->SetOutOfGame(true);
    // Must come before the own depots are placed below: with the mate gone, player 0 has no point
    // left to fall back on.
    EXPECT_EQ(FindAlliedReinforcePoint(P(0), {}, false, line), nullptr);
    // Own points: the nearest, the first of a tie.
    Entity* far = Place("ebps\\depot", kBase, 8.0f);
    // Points at -3 and 3 are equally far from the origin, and both beat the one at 8; the one
    // placed first has to win.
    Entity* tieA = Place("ebps\\depot", kBase, -3.0f);
    Place("ebps\\depot", kBase, 3.0f);
    EXPECT_EQ(FindNearestOwnReinforcePoint(P(0), {}, line), tieA);
    // From x = 7 the depot at 8 is 1 away, the one at 3 is 4 away and the one at -3 is 10 away.
    EXPECT_EQ(FindNearestOwnReinforcePoint(P(0), {7.0f, 0.0f, 0.0f}, line), far);
    EXPECT_EQ(FindNearestOwnReinforcePoint(nullptr, {}, line), nullptr);
}

// Each player's entities are looked at in its list's order: a point taken over joins the end
// of its new owner's list, behind points with a higher id.
TEST_F(ReinforcementQueriesTest, PointsAreLookedAtInTheOwnersListOrder)
{
    const PropertyBagGroup* line = Group("sbps\\line");
    Entity* taken = Place("ebps\\depot", kBase + 2, -4.0f);
    Entity* own = Place("ebps\\depot", kBase, 4.0f);
    // The test rests on this: if the taken depot did not have the lower id, list order and id
    // order would give the same answer.
    ASSERT_LT(taken->GetID(), own->GetID());
    m_world->ChangeEntityOwner(*taken, kBase);
    // Both depots are 4 from the origin. After the change of owner the list reads own, taken, so
    // own wins, where a walk by id would have met the taken one first.
    EXPECT_EQ(FindAlliedReinforcePoint(P(0), {}, false, line), own);
    EXPECT_EQ(FindNearestOwnReinforcePoint(P(0), {}, line), own) << "the first of a tie";
}

TEST_F(ReinforcementQueriesTest, MeanPositionsAndTheRadiusTest)
{
    // An empty list gives the zero vector, so callers can't tell it from a group centred on the
    // origin.
    EXPECT_EQ(GetMeanPosition({}), Math::Vector3f{});
    EXPECT_EQ(GetMeanSquadPosition({}), Math::Vector3f{});
    const Entity* a = Place("ebps\\hut", kBase, 2.0f);
    const Entity* b = Place("ebps\\hut", kBase, 6.0f, false);  // despawned members count
    EXPECT_EQ(GetMeanPosition({a, b}), (Math::Vector3f{4.0f, 0.0f, 0.0f}));
    Squad* squad = m_world->CreateSquad(nullptr, kBase);
    // The squad needs a mutable entity, and a and b are const pointers, hence the lookup by id.
    squad->AddEntity(*m_world->GetEntityFromID(a->GetID()));
    squad->AddEntity(*m_world->GetEntityFromID(b->GetID()));
    Squad* empty = m_world->CreateSquad(nullptr, kBase);
    // The mean is taken over squads: the full one lies at (2 + 6) / 2 = 4, and the empty one adds
    // zero but still counts in the divisor, giving (4 + 0) / 2 = 2.
    EXPECT_EQ(GetMeanSquadPosition({squad, empty}), (Math::Vector3f{2.0f, 0.0f, 0.0f}));
    // Entity a at x = 2 is exactly 1 away from x = 3, so the radius is inclusive, and the height
    // of 9 is left out.
    EXPECT_TRUE(IsAnyEntityWithinRadius({a, b}, 1.0f, {3.0f, 9.0f, 0.0f}));  // the ground plane
    // The point is the group's mean, yet both entities are 2 away from it: the test goes by single
    // entities, not by the centre.
    EXPECT_FALSE(IsAnyEntityWithinRadius({a, b}, 0.5f, {4.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(IsAnyEntityWithinRadius({}, 100.0f, {}));
}
}  // namespace
