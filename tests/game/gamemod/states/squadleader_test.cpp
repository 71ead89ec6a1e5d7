// Which member leads a group or a squad: the flagged squad leader, else the element records'
// choice; the squad's forms over all of its members, or only the spawned ones with the first of
// them as fallback.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/extensions/elementext.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
struct Role
{
    int32_t element;
    bool elementLeader;
    bool squadLeader;
};

class SquadLeaderTest : public ::testing::Test
{
protected:
    SquadLeaderTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        walker = sim.blueprints.Make("ebps/walker", {"moving_ext"});
        // Without a moving extension an entity has no element record.
        post = sim.blueprints.Make("ebps/post", {});
        squadBlueprint = sim.blueprints.Make(
            "sbps/walkers", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
    }

    Entity* Walker(const Role& role, float x)
    {
        Entity* entity = sim.Spawn(walker, simtest::kPlayerA, x, 0.0f);
        Assign(*entity, role);
        return entity;
    }
    static void Assign(Entity& entity, const Role& role)
    {
        ElementExt::SetElementID(entity, role.element);
        ElementExt::Of(entity)->SetElementLeader(role.elementLeader);
        ElementExt::Of(entity)->SetSquadLeader(role.squadLeader);
    }

    simtest::SimWorld sim;
    const PropertyBagGroup* walker = nullptr;
    const PropertyBagGroup* post = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
};

TEST_F(SquadLeaderTest, TheFlaggedLeaderElseElementLeadersElseTheLowestElementLeadsAGroup)
{
    struct Case
    {
        const char* name;
        std::vector<Role> roles;
        int leader;  // index into the roles, -1 for none
    };
    const Case cases[] = {
        {"a lower element replaces an element leader", {{2, true, false}, {0, false, false}}, 1},
        {"the flagged leader wins at once",
         {{0, true, false}, {3, false, true}, {1, false, true}},
         1},
        {"an element leader replaces a plain member", {{0, false, false}, {3, true, false}}, 1},
        {"equal elements keep the first", {{1, false, false}, {1, false, false}}, 0},
        {"an empty group has none", {}, -1},
    };
    float x = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Entity*> group;
        for (const Role& role : c.roles)
        {
            group.push_back(Walker(role, x += 2.0f));
        }
        EXPECT_EQ(FindLeaderEntity(group), c.leader < 0 ? nullptr : group[c.leader]);
    }

    // Null entries and members without an element record are passed by.
    Entity* plain = sim.Spawn(post, simtest::kPlayerA, 40.0f, 0.0f);
    Entity* member = Walker({2, false, false}, 42.0f);
    const std::vector<Entity*> mixed{nullptr, plain, member};
    EXPECT_EQ(FindLeaderEntity(mixed), member);
    const std::vector<Entity*> none{plain, nullptr};
    EXPECT_EQ(FindLeaderEntity(none), nullptr);
}

TEST_F(SquadLeaderTest, TheSquadFormsDifferOnDespawnedMembersAndOnTheFirstMemberFallback)
{
    Squad* squad = sim.world.CreateSquad(squadBlueprint, simtest::kPlayerA);
    Entity* held = Walker({0, true, true}, 0.0f);
    Entity* first = Walker({1, false, false}, 2.0f);
    Entity* second = Walker({0, false, false}, 4.0f);
    // Joining a squad redistributes its elements: the roles are set afterwards.
    for (Entity* entity : {held, first, second})
    {
        squad->AddEntity(*entity);
    }
    Assign(*held, {0, true, true});
    Assign(*first, {1, false, false});
    Assign(*second, {0, false, false});
    held->ClearEntityFlag(Entity::EF_Spawned);
    EXPECT_EQ(FindLeaderEntityInGroup(*squad), held);
    EXPECT_EQ(GetSquadLeaderOrFirstEntity(*squad), held);
    EXPECT_EQ(FindSpawnedLeaderOrFirst(*squad), second);

    // Members without element records: only the fallback forms answer, with the first member
    // (spawned, for the spawned form).
    Squad* posts = sim.world.CreateSquad(squadBlueprint, simtest::kPlayerA);
    Entity* away = sim.Spawn(post, simtest::kPlayerA, 10.0f, 0.0f);
    Entity* near = sim.Spawn(post, simtest::kPlayerA, 12.0f, 0.0f);
    posts->AddEntity(*away);
    posts->AddEntity(*near);
    away->ClearEntityFlag(Entity::EF_Spawned);
    EXPECT_EQ(FindLeaderEntityInGroup(*posts), nullptr);
    EXPECT_EQ(GetSquadLeaderOrFirstEntity(*posts), away);
    EXPECT_EQ(FindSpawnedLeaderOrFirst(*posts), near);

    Squad* empty = sim.world.CreateSquad(squadBlueprint, simtest::kPlayerA);
    EXPECT_EQ(GetSquadLeaderOrFirstEntity(*empty), nullptr);
    EXPECT_EQ(FindSpawnedLeaderOrFirst(*empty), nullptr);
}
}  // namespace
