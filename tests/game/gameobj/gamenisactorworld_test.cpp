/*
 * Checks how cutscene actor designations are resolved to entities of a running match. The fixture
 * builds a small world with two players, a squad and an entity group, and binds it to the actor
 * world through SetWorld. NIS::FindDesignatedEntity then searches through that actor world by
 * blueprint, squad, group and player index, giving 0 when nothing fits. The second test closes and
 * reopens access with a readable test, then takes the world away.
 */
#include "game/game/src/gameobj/gamenisactorworld.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/mod/egroupmanager.h"
#include "game/nis/streams/streaminfos.h"

namespace
{
constexpr uint32_t kFirst = Player::Base_PlayerID;
constexpr uint32_t kSecond = Player::Base_PlayerID + 1;

// Empty names leave a criterion out, as the cases that name only a group or only a squad show. The
// player is a zero-based index, not a player id: 0 stands for kFirst and 1 for kSecond.
NIS::ActorDesignation Designate(const char* ebp, const char* squad, const char* group,
                                int32_t player)
{
    NIS::ActorDesignation d;
    d.ebpName = ebp;
    d.squadName = squad;
    d.entityGroup = group;
    d.playerIndex = player;
    return d;
}

// Two players: the first owns a quarry line of a rifleman (10) and a sergeant (11), the second
// a tank (12); the scenario's group "gate" holds the tank and the rifleman.
class GameNISActorWorldTest : public ::testing::Test
{
protected:
    GameNISActorWorldTest()
    {
        m_world.AddPlayer(std::make_unique<Player>(kFirst));
        m_world.AddPlayer(std::make_unique<Player>(kSecond));
        const Math::Vector3f at{0.0f, 0.0f, 0.0f};
        ::Entity* rifleman = m_world.CreateEntityWithID(10, &m_rifleman, kFirst, at);
        ::Entity* sergeant = m_world.CreateEntityWithID(11, &m_sergeant, kFirst, at);
        m_world.CreateEntityWithID(12, &m_tank, kSecond, at);
        Squad* line = m_world.CreateSquadWithID(7, &m_line, kFirst);
        line->AddEntity(*rifleman);
        line->AddEntity(*sergeant);
        GMGroupBase* gate = m_groups.CreateGroup("gate");
        // The tank goes in before the rifleman on purpose: a lookup by group alone must still give
        // 10, so insertion order cannot be what decides.
        gate->Add(12);
        gate->Add(10);
        m_actors.SetWorld(&m_world, &m_groups);
    }

    // The blueprints are declared before the world, whose entities are created from pointers to
    // them. Members are destroyed in reverse order, so the blueprints outlive the world, and the
    // world and groups outlive `m_actors`.
    PropertyBagGroup m_rifleman{"ebps\\ordovar\\rifleman", "", 0, 1};
    PropertyBagGroup m_sergeant{"ebps\\ordovar\\sergeant", "", 0, 2};
    PropertyBagGroup m_tank{"ebps\\vesk\\tank", "", 0, 3};
    PropertyBagGroup m_line{"sbps\\ordovar\\quarry_line", "", 1, 4};
    World m_world;
    EGroupManager m_groups;
    GameNISActorWorld m_actors;
};

TEST_F(GameNISActorWorldTest, DesignationsFindEntitiesOfTheMatch)
{
    struct Case
    {
        const char* what;
        NIS::ActorDesignation designation;
        uint32_t entity;
    };
    // The first case also shows that blueprint names match regardless of letter case. In the case
    // with group and blueprint the tank is found under index 0 although the second player owns it,
    // so a group search is not limited by owner.
    const Case cases[] = {
        {"blueprint and player", Designate("EBPS\\Ordovar\\Sergeant", "", "", 0), 11},
        {"squad blueprint", Designate("", "sbps\\ordovar\\quarry_line", "", 0), 10},
        {"another player", Designate("ebps\\vesk\\tank", "", "", 1), 12},
        {"not that player's", Designate("ebps\\vesk\\tank", "", "", 0), 0},
        {"entity group, in id order", Designate("", "", "gate", 0), 10},
        {"group and blueprint", Designate("ebps\\vesk\\tank", "", "gate", 0), 12},
        {"no such group", Designate("", "", "wall", 0), 0},
        {"no such player", Designate("ebps\\vesk\\tank", "", "", 5), 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(NIS::FindDesignatedEntity(c.designation, m_actors), c.entity) << c.what;
    }
    std::vector<NIS::ActorWorld::Entity> found;
    m_actors.GetPlayerEntities(0, found);
    // Stops the test on a wrong count, since the lines below index the second entry.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].squadId, 7u);
    EXPECT_EQ(found[1].squadBlueprint, "sbps\\ordovar\\quarry_line");
    EXPECT_EQ(found[1].player, 0);

    // No visual layer: the entities show no visual.
    EXPECT_EQ(m_actors.GetEntityVisual(11), NIS::kNoVisual);
    // Starts at -1 so that the 0 expected afterwards must have been written by the query.
    float height = -1.0f;
    EXPECT_TRUE(m_actors.QueryTerrainHeight(3.0f, 4.0f, height));
    EXPECT_EQ(height, 0.0f);  // no terrain: flat ground at 0
}

TEST_F(GameNISActorWorldTest, NothingIsReadWhileTheWorldIsNotReadable)
{
    bool readable = false;
    // The lambda captures `readable` by reference, so changing the variable later changes the
    // answer without setting the test again.
    m_actors.SetReadableTest([&] { return readable; });
    EXPECT_EQ(NIS::FindDesignatedEntity(Designate("ebps\\ordovar\\sergeant", "", "", 0), m_actors),
              0u);
    EXPECT_EQ(NIS::FindDesignatedEntity(Designate("", "", "gate", 0), m_actors), 0u);
    float height = -1.0f;
    EXPECT_FALSE(m_actors.QueryTerrainHeight(0.0f, 0.0f, height));
    readable = true;
    EXPECT_EQ(NIS::FindDesignatedEntity(Designate("ebps\\ordovar\\sergeant", "", "", 0), m_actors),
              11u);
    // `readable` is still true here, so the 0 that follows comes from the missing world and not
    // from the readable test.
    m_actors.SetWorld(nullptr, nullptr);
    EXPECT_EQ(NIS::FindDesignatedEntity(Designate("ebps\\ordovar\\sergeant", "", "", 0), m_actors),
              0u);
}
}  // namespace
