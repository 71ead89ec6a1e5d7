// Conversions between the interface's groups, the simulation's entities and plain ids.
#include "game/gamemodui/uigroupconversions.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "uitargetfixture.h"

namespace
{
using uitargettest::Mirror;

// Counts additions only, so a test can tell an element that really entered a group from one that
// was already held. Removals are ignored.
class AddCounter : public ast::ContainerObserver<const UIEntity*>
{
public:
    void OnElementAdded(const UIEntity* /*element*/) override { ++added; }
    void OnElementRemoved(const UIEntity* /*element*/) override {}
    int added = 0;
};

TEST(UIGroupConversions, MeanPositionOfTheEntitiesWithAVisual)
{
    Mirror mirror;
    UIEntityGroupTemp group;
    // The starting value of -1 lets the checks below notice any write to the output, even one of
    // zero.
    Math::Vector3f mean{-1.0f, -1.0f, -1.0f};
    EXPECT_FALSE(GetMeanPosition(group, mean));
    EXPECT_FLOAT_EQ(mean.x, -1.0f);  // untouched
    // This entity is created without a visual, so the group is no longer empty but still has
    // nothing to average. The call must fail as it does for an empty group, leaving the output
    // alone.
    group.Add(mirror.AddEntity(1, {}, false));
    EXPECT_FALSE(GetMeanPosition(group, mean));
    EXPECT_FLOAT_EQ(mean.z, -1.0f);

    group.Add(mirror.AddEntity(2, {2.0f, 0.0f, 4.0f}));
    group.Add(mirror.AddEntity(3, {4.0f, 3.0f, 0.0f}));
    ASSERT_TRUE(GetMeanPosition(group, mean));
    // Only the two entities with a visual count: x is (2 + 4) / 2 = 3, y is (0 + 3) / 2 = 1.5 and
    // z is (4 + 0) / 2 = 2. Dividing by all three members would give x = 2.
    EXPECT_FLOAT_EQ(mean.x, 3.0f);
    EXPECT_FLOAT_EQ(mean.y, 1.5f);
    EXPECT_FLOAT_EQ(mean.z, 2.0f);
}

TEST(UIGroupConversions, SquadMembersAreCollectedOnce)
{
    Mirror mirror;
    UIEntity* a = mirror.AddEntity(1, {});
    UIEntity* b = mirror.AddEntity(2, {});
    UIEntity* c = mirror.AddEntity(3, {});
    UISquadGroupTemp squads;
    squads.Add(mirror.AddSquad(50, {a, b}));
    squads.Add(mirror.AddSquad(51, {c}));
    UIEntityGroupTemp members;
    members.Add(b);  // already held: kept, not added again
    AddCounter counter;
    // Attached after b went in, so the count starts at zero and covers only what the collecting
    // call adds.
    members.AttachObserver(&counter);

    CollectMembersOfUISquads(squads, members);
    // The squads hold a, b and c, but b is in the group already, so two additions are reported.
    EXPECT_EQ(counter.added, 2);
    ASSERT_EQ(members.size(), 3u);
    // The output is appended to, not cleared: b keeps its first place, then a and c follow in
    // squad order.
    EXPECT_EQ(members[0], b);
    EXPECT_EQ(members[1], a);
    EXPECT_EQ(members[2], c);

    // A repeated call finds every member present, so neither the size nor the notification count
    // moves.
    CollectMembersOfUISquads(squads, members);
    EXPECT_EQ(counter.added, 2);
    EXPECT_EQ(members.size(), 3u);
    // The counter is declared after the group and so is destroyed before it. Detaching here keeps
    // the group from holding a pointer to a dead observer.
    members.DetachObserver(&counter);
}

TEST(UIGroupConversions, DeadEntitiesHaveIdsButNoLiveSimulationEntity)
{
    World world;
    Entity* live = world.CreateEntity(nullptr, Player::Base_PlayerID, {});
    // An entity counts as live only with both flags. The two entities that follow each lack one of
    // them, so each half of the condition is tested separately.
    live->SetEntityFlag(Entity::EF_Alive | Entity::EF_Spawned);
    Entity* dead = world.CreateEntity(nullptr, Player::Base_PlayerID, {});
    dead->SetEntityFlag(Entity::EF_Spawned);
    Entity* unspawned = world.CreateEntity(nullptr, Player::Base_PlayerID, {});
    unspawned->SetEntityFlag(Entity::EF_Alive);

    Mirror mirror;
    UIEntityGroupTemp group;
    group.Add(mirror.AddEntity(dead->GetID(), {}));
    group.Add(mirror.AddEntity(live->GetID(), {}));
    group.Add(mirror.AddEntity(unspawned->GetID(), {}));
    group.Add(mirror.AddEntity(9999, {}));  // unknown to the world

    EntityGroupTemp sim;
    sim.push_back(dead);  // the output is cleared first
    CollectLiveSimEntities(group, &world, sim);
    // The entity put in beforehand is gone, and the dead, unspawned and unknown members are
    // skipped without leaving null entries.
    ASSERT_EQ(sim.size(), 1u);
    EXPECT_EQ(sim[0], live);
    EXPECT_EQ(CollectEntityIds(sim), std::vector<uint32_t>{live->GetID()});
    // Ids are taken from the interface entities without consulting the world, so all four appear
    // in group order, including 9999, which the world does not know.
    EXPECT_EQ(CollectUIEntityIds(group),
              (std::vector<uint32_t>{dead->GetID(), live->GetID(), unspawned->GetID(), 9999u}));

    EXPECT_EQ(GetLiveEntityById(live->GetID(), &world), live);
    EXPECT_EQ(GetLiveEntityById(dead->GetID(), &world), nullptr);
    // An invalid id and a null world both give null, so callers can pass either and need only test
    // the result.
    EXPECT_EQ(GetLiveEntityById(Entity::InvalidID, &world), nullptr);
    EXPECT_EQ(GetLiveEntityById(live->GetID(), nullptr), nullptr);
    EXPECT_EQ(GetSquadById(Squad::InvalidID, &world), nullptr);
}

TEST(UIGroupConversions, ResolvingSkipsRemovedIds)
{
    Mirror mirror;
    mirror.AddEntity(1, {});
    UIEntity* kept = mirror.AddEntity(2, {});
    mirror.AddEntity(3, {});
    UISquad* squad = mirror.AddSquad(50, {kept});
    // Asserted because the rest of the test means nothing unless ids 1 and 3 are really gone from
    // the lookup.
    ASSERT_TRUE(mirror.world.GetLookup().RemoveEntity(1));
    ASSERT_TRUE(mirror.world.GetLookup().RemoveEntity(3));

    const std::vector<uint32_t> ids = {1, 2, 3};
    UIEntityGroupTemp entities;
    ResolveUIEntities(mirror.world, ids, entities);
    // Of ids 1, 2 and 3 only 2 still resolves. The result is shorter than the id list, so
    // positions in the two must not be matched up.
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(entities[0], kept);

    // Id 49 was never added, which is treated like a removed id: it is skipped and 50 still
    // resolves.
    const std::vector<uint32_t> squadIDs = {49, 50};
    UISquadGroupTemp squads;
    ResolveUISquads(mirror.world, squadIDs, squads);
    ASSERT_EQ(squads.size(), 1u);
    EXPECT_EQ(squads[0], squad);
}

TEST(UIGroupConversions, SplittingBySquad)
{
    Mirror mirror;
    UIEntity* member = mirror.AddEntity(1, {});
    UIEntity* other = mirror.AddEntity(2, {});
    UIEntity* loner = mirror.AddEntity(3, {});
    // Spawned but without the alive flag, so this entity tells apart the conversions that test for
    // life from those that do not.
    UIEntity* deadLoner = mirror.AddEntity(4, {}, true, Entity::EF_Spawned);
    UISquad* squad = mirror.AddSquad(50, {member, other});

    UIEntityGroupTemp entities;
    // The loner sits between the two squad members, so the same squad is met twice with something
    // else in between and must still be listed once.
    for (UIEntity* e : {member, loner, other, deadLoner})
    {
        entities.Add(e);
    }
    UISquadGroupTemp squads;
    UIEntityGroupTemp loners;
    SplitUIEntitiesBySquad(entities, &squads, &loners);
    ASSERT_EQ(squads.size(), 1u);
    EXPECT_EQ(squads[0], squad);
    ASSERT_EQ(loners.size(), 2u);  // no alive test here
    EXPECT_EQ(loners[0], loner);
    EXPECT_EQ(loners[1], deadLoner);

    // Without a squad group the members stand for themselves.
    SplitUIEntitiesBySquad(entities, nullptr, &loners);
    // All four entities are present once each, although two of them were already in this group
    // from the call before.
    EXPECT_EQ(loners.size(), 4u);

    VisualGroupTemp visuals;
    CollectVisualsOfUIEntities(entities, visuals);
    ASSERT_EQ(visuals.size(), 4u);
    // Visuals come out in the order of their entities, so index 1 belongs to the loner, the second
    // entity added.
    EXPECT_EQ(GetUIEntityOfVisual(visuals[1]), loner);
    EXPECT_EQ(GetUIEntityOfVisual(nullptr), nullptr);

    VisualGroupTemp live;
    CollectLiveVisuals(visuals, live);
    // Four visuals less the one of the dead loner leaves three.
    EXPECT_EQ(live.size(), 3u);
    EXPECT_FALSE(live.Contains(mirror.VisualOf(deadLoner)));

    // Both outputs still hold earlier results, with four entries in the loners. Ending with a
    // single loner shows that they are cleared first.
    SplitVisualsBySquad(visuals, &squads, &loners);
    EXPECT_EQ(squads.size(), 1u);
    ASSERT_EQ(loners.size(), 1u);  // the dead loner's visual is left out
    EXPECT_EQ(loners[0], loner);
}
}  // namespace
