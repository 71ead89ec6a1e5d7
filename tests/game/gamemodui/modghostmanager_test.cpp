// Structure ghosts over a scripted world: entity ghosts that appear while a seen building is
// hidden, stay after its death until the fog lifts, never come for camouflaged units; the
// choice of the planned ghost a cancellation removes; spotting switched by script; the queued
// cancellations of the UI-side manager.

#include "game/gamemodui/modghostmanager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uiplayer.h"
#include "game/gamemodui/uiworld.h"

namespace
{
constexpr uint32_t kLocal = 1000;
constexpr uint32_t kEnemy = 1001;
constexpr uint32_t kAlly = 1002;
constexpr uint32_t kBunker = 7;    // ghostable
constexpr uint32_t kRifleman = 8;  // not ghostable
constexpr uint32_t kTurret = 9;    // ghostable

// The defaults describe a living enemy bunker that the local player can't see, so each test sets
// just the fields in which its entity differs.
struct FakeEntity
{
    uint32_t owner = kEnemy;
    uint32_t blueprint = kBunker;
    bool alive = true;
    bool visible = false;
    bool camouflaged = false;
    bool point = false;
    int32_t capture = 0;
    GhostTransform transform;
};

// The public fields are the script: a test changes them between calls and the manager finds the
// new state at its next look. Most lookups use at(), which throws for an unknown id, so a question
// about an entity that was never set up fails the test instead of getting a made-up answer.
class FakeGhostWorld final : public GhostWorld
{
public:
    uint32_t tick = 0;
    std::map<uint32_t, FakeEntity> entities;
    bool footprintVisible = false;

    uint32_t CurrentTick() const override { return tick; }
    std::vector<uint32_t> Entities() const override
    {
        std::vector<uint32_t> ids;
        // The map is sorted by id, so the manager meets the entities in ascending order on every
        // run.
        for (const auto& [id, entity] : entities)
        {
            ids.push_back(id);
        }
        return ids;
    }
    bool IsEntityAlive(uint32_t id) const override
    {
        // Unlike the other lookups this one accepts an unknown id and reports it as not alive,
        // since asking whether an entity still exists must be possible after it has gone.
        const auto it = entities.find(id);
        return it != entities.end() && it->second.alive;
    }
    uint32_t EntityOwner(uint32_t id) const override { return entities.at(id).owner; }
    uint32_t EntityBlueprint(uint32_t id) const override { return entities.at(id).blueprint; }
    bool IsGhostable(uint32_t blueprint) const override
    {
        return blueprint == kBunker || blueprint == kTurret;
    }
    bool StrategicPointInfo(uint32_t id, int32_t& info) const override
    {
        const FakeEntity& entity = entities.at(id);
        // The capture value is written even when the entity is no strategic point; only the return
        // value tells whether it counts.
        info = entity.capture;
        return entity.point;
    }
    bool IsCamouflaged(uint32_t id) const override { return entities.at(id).camouflaged; }
    bool IsVisibleToLocalPlayer(uint32_t id) const override { return entities.at(id).visible; }
    GhostTransform EntityTransform(uint32_t id) const override { return entities.at(id).transform; }
    bool IsFootprintVisibleToLocalPlayer(uint32_t, const GhostTransform&) const override
    {
        return footprintVisible;
    }
};

// Keeps the books on visual handles. Handles made here go into live until they are released; those
// of planned structures come from the test and are only noted in takenOver. Both kinds end up in
// released. Counting starts at 100, clear of the small handles the tests choose for their plans,
// and 0 is kept for no visual.
class FakeVisuals final : public GhostVisualSource
{
public:
    uint64_t next = 100;
    bool fail = false;
    std::set<uint64_t> live;
    std::vector<uint64_t> released;
    std::vector<uint64_t> takenOver;

    uint64_t CreateEntityGhostVisual(uint32_t, const GhostTransform&) override
    {
        // A handle of 0 is how a source reports that it could make no visual; nothing enters live
        // in that case.
        if (fail)
        {
            return 0;
        }
        live.insert(next);
        return next++;
    }
    void TakeOverPlannedVisual(uint64_t visual) override { takenOver.push_back(visual); }
    void ReleaseGhostVisual(uint64_t visual) override
    {
        // Erasing a taken-over handle does nothing, as it was never in live, but the release is
        // still recorded.
        live.erase(visual);
        released.push_back(visual);
    }
};

GhostTransform At(float x, float y, float z)
{
    GhostTransform transform;
    transform.position = {x, y, z};
    return transform;
}

// One enemy bunker (id 1) walked through a sequence of frames: each step sets visibility and
// life, runs an update and checks whether a ghost record is left and whether it shows a visual.
struct Frame
{
    bool visible;
    bool alive;
    bool footprintVisible;
    bool expectRecord;
    bool expectVisual;
};

// The starting visibility is in place before the manager is built, and the manager already looks
// at the world in its constructor. A building visible at that moment therefore counts as seen even
// if the first frame hides it.
struct EntityGhostCase
{
    const char* name;
    bool visibleAtStart;
    bool spotting;
    bool camouflaged;
    std::vector<Frame> frames;
};

class EntityGhostTable : public ::testing::TestWithParam<EntityGhostCase>
{
};

// Plays one case frame by frame. In DestroyedWhileHidden the first frame hides the seen bunker and
// gives it a visual, the next two report its death and must keep record and visual, and the last
// shows the footprint, which must remove both.
TEST_P(EntityGhostTable, FollowsVisibility)
{
    const EntityGhostCase& c = GetParam();
    FakeGhostWorld world;
    world.entities[1] = FakeEntity{};
    world.entities[1].visible = c.visibleAtStart;
    world.entities[1].camouflaged = c.camouflaged;
    world.entities[1].transform = At(5.0f, 0.0f, 9.0f);
    world.entities[1].transform.rows[0] = {2.0f, 0.0f, 0.0f};  // scaled: the ghost drops it
    FakeVisuals visuals;
    ModGhostManager manager(world, kLocal, &visuals);
    // Spotting can only be switched off once the manager exists, so its first look at the world
    // has already happened. The case that uses this starts hidden and so has not been seen by
    // then.
    if (!c.spotting)
    {
        manager.DisableSpotting();
    }
    // The record exists from the start, even for a building that was never seen; being seen only
    // decides whether it may get a visual.
    ASSERT_NE(manager.FindGhostByEntity(1), nullptr);
    for (size_t i = 0; i < c.frames.size(); ++i)
    {
        const Frame& frame = c.frames[i];
        world.entities[1].visible = frame.visible;
        world.entities[1].alive = frame.alive;
        world.footprintVisible = frame.footprintVisible;
        // A dead entity is reported again in each frame in which it is dead, so the case with
        // three such frames also checks that repeated reports change nothing. The report comes
        // before the update, which then decides whether the record may stay.
        if (!frame.alive)
        {
            manager.OnEntityDestroyed(1);
        }
        manager.Update();
        SCOPED_TRACE(testing::Message() << c.name << " frame " << i);
        // Stops the test on a wrong count, because the block below takes the first element of the
        // list.
        ASSERT_EQ(manager.GetGhosts().size(), frame.expectRecord ? 1u : 0u);
        if (frame.expectRecord)
        {
            const GhostRecord& ghost = *manager.GetGhosts()[0];
            EXPECT_EQ(ghost.visual != 0, frame.expectVisual);
            EXPECT_EQ(ghost.player, kEnemy);
            EXPECT_EQ(ghost.kind, GK_Entity);
            if (ghost.visual != 0)
            {
                EXPECT_EQ(ghost.transform.position, (Math::Vector3f{5.0f, 0.0f, 9.0f}));
                // The entity's first row was set to length 2; the ghost must hold it at length 1
                // with its direction kept.
                EXPECT_EQ(ghost.transform.rows[0], (Math::Vector3f{1.0f, 0.0f, 0.0f}));
                EXPECT_EQ(manager.FindGhostByVisual(ghost.visual), &ghost);
                // Holds after the entity's death too: the visual leads to whatever entity value
                // the record still carries.
                EXPECT_EQ(manager.GetGhostEntity(ghost.visual), ghost.entity);
            }
        }
        // Counts handles made and not yet released, so a record that drops its visual without
        // releasing it is caught. SeenThenHidden expects 0, 1, 1, 0 over its four frames, with the
        // second hidden frame reusing the visual of the first.
        EXPECT_EQ(visuals.live.size(), frame.expectVisual ? 1u : 0u);
    }
}

// Frame fields: visible, alive, footprint visible, record left, visual shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntityGhostTable,
    ::testing::Values(
        EntityGhostCase{"SeenThenHidden",
                        true,
                        true,
                        false,
                        {{true, true, false, true, false},
                         {false, true, false, true, true},
                         {false, true, false, true, true},
                         {true, true, false, true, false}}},
        EntityGhostCase{"HiddenFromStart",
                        false,
                        true,
                        false,
                        {{false, true, false, true, false}, {false, true, false, true, false}}},
        EntityGhostCase{"SpottingOffNeverSeen",
                        false,
                        false,
                        false,
                        {{true, true, false, true, false}, {false, true, false, true, false}}},
        EntityGhostCase{"DestroyedWhileHidden",
                        true,
                        true,
                        false,
                        {{false, true, false, true, true},
                         {false, false, false, true, true},
                         {false, false, false, true, true},
                         {false, false, true, false, false}}},
        EntityGhostCase{"DestroyedUnseenLeavesNothing",
                        false,
                        true,
                        false,
                        {{false, false, false, false, false}}},
        EntityGhostCase{"Camouflaged",
                        true,
                        true,
                        true,
                        {{true, true, false, true, false}, {false, true, false, true, false}}}),
    [](const testing::TestParamInfo<EntityGhostCase>& info) { return info.param.name; });

TEST(ModGhostManagerTest, CatchesUpWithTheWorldForOtherPlayersGhostableEntities)
{
    FakeGhostWorld world;
    world.entities[1] = FakeEntity{};
    // The map's operator[] creates the entity with its defaults, so this one differs from the
    // enemy bunker in its owner alone.
    world.entities[2].owner = kLocal;         // own building
    world.entities[3].blueprint = kRifleman;  // no ghosts for this blueprint
    world.entities[4].owner = kGhostNoPlayer;
    world.entities[4].blueprint = kTurret;
    world.entities[5].point = true;  // a strategic point, hidden
    world.entities[5].capture = 3;
    ModGhostManager manager(world, kLocal, nullptr);
    EXPECT_NE(manager.FindGhostByEntity(1), nullptr);
    EXPECT_EQ(manager.FindGhostByEntity(2), nullptr);
    EXPECT_EQ(manager.FindGhostByEntity(3), nullptr);
    ASSERT_NE(manager.FindGhostByEntity(4), nullptr);
    EXPECT_EQ(manager.FindGhostByEntity(4)->player, kGhostNoPlayer);
    // The pointer is used until the end of the test, across an update. That works because the list
    // holds its records through unique_ptr, so a record keeps its address for as long as it stays
    // in the list.
    const GhostRecord* point = manager.FindGhostByEntity(5);
    ASSERT_NE(point, nullptr);
    EXPECT_TRUE(point->seen);  // strategic points count as seen though hidden
    EXPECT_EQ(point->pointInfo, 3);
    // Entity 5 was the last one looked up, so a further lookup placed before this line could
    // change the answer.
    EXPECT_EQ(manager.GetLastFound(), point);

    // A new owner only refreshes the record; leaving the owner clears it.
    manager.OnEntityAdded(kAlly, 1);
    // Still the records for entities 1, 4 and 5: adding a known entity must not make a second
    // record.
    EXPECT_EQ(manager.GetGhosts().size(), 3u);
    EXPECT_EQ(manager.FindGhostByEntity(1)->player, kAlly);
    // Only the player is cleared. The record keeps its entity and can still be found by it.
    manager.OnEntityRemoved(kAlly, 1);
    EXPECT_EQ(manager.FindGhostByEntity(1)->player, kGhostNoPlayer);

    // Without a visual source the records carry handles of their own.
    world.entities[5].capture = 6;
    // The point is hidden and counts as seen, so this update gives it a visual. The same update
    // reads the capture value again, which moves pointInfo from 3 to 6.
    manager.Update();
    EXPECT_NE(point->visual, 0u);
    EXPECT_EQ(point->pointInfo, 6);
}

// The mirror's later entities reach the manager only when the feed is flushed (between
// steps): a new enemy bunker gets its ghost then, one that left the mirror loses its entity.
TEST(ModGhostManagerTest, TheMirrorsReportsWaitForTheFlush)
{
    FakeGhostWorld world;
    // The world is still empty when the manager is built, so its first look finds nothing. The
    // bunker is put in afterwards, which leaves the feed as the only way for it to reach the
    // manager.
    ModGhostManager manager(world, kLocal, nullptr);
    UIWorld mirror;
    GhostMirrorFeed feed(manager, mirror);
    world.entities[1] = FakeEntity{};
    UIPlayer enemy(kEnemy, nullptr, false);
    // The mirror entity has the same id, 1, as the bunker in the scripted world; the record made
    // at the flush is found by that id and carries the mirror owner's player id.
    UIEntity bunker(1, nullptr, false, UIEntityState{}, &enemy, 0u, 0);
    feed.OnUIEntityAdded(&bunker);
    EXPECT_EQ(manager.FindGhostByEntity(1), nullptr) << "nothing before the flush";
    // The return value is the number of reports handed on, so a flush with nothing waiting gives
    // 0, as at the end of the test.
    EXPECT_EQ(feed.Flush(), 1u);
    ASSERT_NE(manager.FindGhostByEntity(1), nullptr);
    EXPECT_EQ(manager.FindGhostByEntity(1)->player, kEnemy);
    feed.OnUIEntityRemoved(&bunker);
    EXPECT_EQ(feed.GetPendingCount(), 1u);
    EXPECT_EQ(feed.Flush(), 1u);
    EXPECT_EQ(manager.FindGhostByEntity(1), nullptr);
    // Leaving the mirror differs from leaving an owner: here the entity in the record becomes 0,
    // so a lookup by id 1 fails while the record itself stays in the list.
    ASSERT_EQ(manager.GetGhosts().size(), 1u) << "the ghost stays without its entity";
    EXPECT_EQ(manager.GetGhosts()[0]->entity, 0u);
    EXPECT_EQ(feed.Flush(), 0u);
}

TEST(ModGhostManagerTest, WithoutLocalPlayerDoesNothing)
{
    FakeGhostWorld world;
    world.entities[1] = FakeEntity{};
    FakeVisuals visuals;
    // With no local player the manager stays inert: the bunker in the world is not picked up at
    // construction, and spotting keeps its initial state, on and not pending.
    ModGhostManager manager(world, kGhostNoPlayer, &visuals);
    EXPECT_TRUE(manager.GetGhosts().empty());
    EXPECT_TRUE(manager.IsSpotting());
    EXPECT_FALSE(manager.IsSpottingPending());
    manager.OnEntityAdded(kEnemy, 1);
    // The plan's player equals the manager's local player here, so comparing the two would let it
    // through. It has to be refused because there is no local player at all.
    manager.AddPlannedStructure(kGhostNoPlayer, kBunker, 50, At(0, 0, 0));
    manager.Update();
    EXPECT_TRUE(manager.GetGhosts().empty());
}

TEST(ModGhostManagerTest, FailedVisualRemovesTheGhost)
{
    FakeGhostWorld world;
    world.entities[1] = FakeEntity{};
    world.entities[1].visible = true;
    FakeVisuals visuals;
    visuals.fail = true;
    ModGhostManager manager(world, kLocal, &visuals);
    world.entities[1].visible = false;
    // The bunker was seen at construction and is hidden now, so this update asks for a visual and
    // gets 0. The whole record has to go, not just its visual, and a lookup by entity must fail as
    // well.
    manager.Update();
    EXPECT_TRUE(manager.GetGhosts().empty());
    EXPECT_EQ(manager.FindGhostByEntity(1), nullptr);
}

TEST(ModGhostManagerTest, DestructionReleasesEveryVisual)
{
    FakeGhostWorld world;
    world.entities[1] = FakeEntity{};
    world.entities[1].visible = true;
    FakeVisuals visuals;
    {
        // The inner scope ends the manager before the fake visuals, as its destructor still
        // releases handles through them.
        ModGhostManager manager(world, kLocal, &visuals);
        world.entities[1].visible = false;
        manager.Update();
        manager.AddPlannedStructure(kLocal, kBunker, 50, At(0, 0, 0));
        EXPECT_EQ(visuals.takenOver, std::vector<uint64_t>{50});
    }
    EXPECT_TRUE(visuals.live.empty());
    // One release is for the entity ghost's visual, made by the source, and one for handle 50,
    // which was only taken over. Ownership of a planned visual passes to the manager, so it is
    // released in the same way.
    EXPECT_EQ(visuals.released.size(), 2u);
}

// Spotting switched on by script counts only from the next tick; off counts at once.
TEST(ModGhostManagerTest, SpottingStartsOneTickAfterTheCall)
{
    FakeGhostWorld world;
    world.tick = 10;
    world.entities[1] = FakeEntity{};
    ModGhostManager manager(world, kLocal, nullptr);
    // The bunker is hidden, so nothing has been spotted before spotting goes off; otherwise the
    // check on seen further down would prove nothing.
    manager.DisableSpotting();
    EXPECT_FALSE(manager.IsSpotting());
    manager.EnableSpotting();
    EXPECT_TRUE(manager.IsSpottingPending());
    // The call is made at tick 10, so spotting is due at 10 + 1 = 11. Until then it is pending and
    // IsSpotting stays false.
    EXPECT_EQ(manager.GetSpottingTick(), 11u);

    world.entities[1].visible = true;
    manager.Update();  // still tick 10: not spotted
    EXPECT_FALSE(manager.IsSpotting());
    EXPECT_FALSE(manager.FindGhostByEntity(1)->seen);

    world.tick = 11;
    // Reaching the tick is not enough by itself: the update switches pending to active, and does
    // so before it looks at the entities, since the bunker counts as seen after this same call.
    manager.Update();
    EXPECT_TRUE(manager.IsSpotting());
    EXPECT_FALSE(manager.IsSpottingPending());
    EXPECT_TRUE(manager.FindGhostByEntity(1)->seen);

    manager.EnableSpotting();
    // Switching off must drop a pending start too, or spotting would come back by itself at a
    // later update.
    manager.DisableSpotting();
    EXPECT_FALSE(manager.IsSpotting());
    EXPECT_FALSE(manager.IsSpottingPending());
}

// Planned ghosts: (player, blueprint, visual, x) each, then a cancellation at x = 0; the index
// of the ghost removed (-1: none).
struct PlannedGhost
{
    uint32_t player;
    uint32_t blueprint;
    uint64_t visual;
    float x;
};

struct CancelCase
{
    const char* name;
    std::vector<PlannedGhost> ghosts;
    // An index into ghosts, which is also the index in the manager's list, as the plans are added
    // in this order.
    int removed;
};

class PlannedCancelTable : public ::testing::TestWithParam<CancelCase>
{
};

// Checks the choice twice: first through the search function on records built by hand, then
// through a manager that receives the same ghosts and a real cancellation.
TEST_P(PlannedCancelTable, RemovesTheNearestMatch)
{
    const CancelCase& c = GetParam();
    FakeGhostWorld world;
    FakeVisuals visuals;
    ModGhostManager manager(world, kLocal, &visuals);
    // Records are made directly through the choice functions for ghosts the manager would not
    // take (other players, no visual); the manager itself gets the local player's.
    std::vector<std::unique_ptr<GhostRecord>> records;
    for (const PlannedGhost& g : c.ghosts)
    {
        auto record = std::make_unique<GhostRecord>();
        record->kind = GK_PlannedStructure;
        record->player = g.player;
        record->blueprint = g.blueprint;
        record->visual = g.visual;
        record->transform = At(g.x, 0.0f, 0.0f);
        records.push_back(std::move(record));
    }
    const PlannedGhostQuery query{kLocal, kBunker, {0.0f, 0.0f, 0.0f}};
    const std::span<const std::unique_ptr<GhostRecord>> span = records;
    const auto found = FindNearestPlannedGhost(span.begin(), span.end(), query);
    if (c.removed < 0)
    {
        // The search reports no match with the first position, not with the end. The result alone
        // can't tell this from a match at index 0, so a caller has to test the element it gets
        // against the query before removing it.
        EXPECT_EQ(found, span.begin());
    }
    else
    {
        EXPECT_EQ(found - span.begin(), c.removed);
    }

    // The same through the manager, where it can hold the ghosts.
    bool allLocal = true;
    for (const PlannedGhost& g : c.ghosts)
    {
        // The manager refuses plans of other players and plans without a visual, so with such rows
        // its list would be shorter than the table and the indices would no longer agree. Those
        // cases end after the first half.
        allLocal = allLocal && g.player == kLocal && g.visual != 0;
    }
    if (!allLocal)
    {
        return;
    }
    for (const PlannedGhost& g : c.ghosts)
    {
        manager.AddPlannedStructure(g.player, g.blueprint, g.visual, At(g.x, 0.0f, 0.0f));
    }
    manager.Update();  // planned structures survive the removal test
    ASSERT_EQ(manager.GetGhosts().size(), c.ghosts.size());
    manager.OnPlannedStructureCancel(kLocal, kBunker, {0.0f, 0.0f, 0.0f});
    if (c.removed < 0)
    {
        // OtherBlueprintOnly is the case that gets here. The search hands back the first position
        // although that ghost is a turret, and the manager must still remove and release nothing.
        EXPECT_EQ(manager.GetGhosts().size(), c.ghosts.size());
        EXPECT_TRUE(visuals.released.empty());
    }
    else
    {
        EXPECT_EQ(manager.GetGhosts().size(), c.ghosts.size() - 1);
        // Exactly one handle is released, that of the chosen ghost; the others keep theirs.
        EXPECT_EQ(visuals.released, std::vector<uint64_t>{c.ghosts[c.removed].visual});
        EXPECT_EQ(manager.FindGhostByVisual(c.ghosts[c.removed].visual), nullptr);
    }
}

// The cancellation is at x = 0, so the distance is the absolute value of x. In TieTakesEarlier the
// distances are 8, 4 and 4, and the earlier of the two equal ones, index 1, goes. In
// NonMatchingFirstSkipped the turret at distance 0 loses to the bunker at 9: a match comes before
// nearness, even against the first element.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlannedCancelTable,
    ::testing::Values(
        CancelCase{"NearerGoes", {{kLocal, kBunker, 1, 10.0f}, {kLocal, kBunker, 2, 3.0f}}, 1},
        CancelCase{"NearerFirstGoes", {{kLocal, kBunker, 1, 3.0f}, {kLocal, kBunker, 2, 10.0f}}, 0},
        CancelCase{
            "TieTakesEarlier",
            {{kLocal, kBunker, 1, 8.0f}, {kLocal, kBunker, 2, 4.0f}, {kLocal, kBunker, 3, -4.0f}},
            1},
        CancelCase{
            "OtherBlueprintOnly", {{kLocal, kTurret, 1, 1.0f}, {kLocal, kTurret, 2, 0.0f}}, -1},
        CancelCase{
            "NonMatchingFirstSkipped", {{kLocal, kTurret, 1, 0.0f}, {kLocal, kBunker, 2, 9.0f}}, 1},
        CancelCase{
            "OtherPlayerOrNoVisualNeverChosen",
            {{kEnemy, kBunker, 1, 0.0f}, {kLocal, kBunker, 0, 0.0f}, {kLocal, kBunker, 3, 50.0f}},
            2},
        CancelCase{"NothingMatches", {{kEnemy, kBunker, 1, 0.0f}, {kLocal, kBunker, 0, 1.0f}}, -1}),
    [](const testing::TestParamInfo<CancelCase>& info) { return info.param.name; });

TEST(ModGhostManagerTest, PlansOfOtherPlayersAndCancelsOfOthersAreIgnored)
{
    FakeGhostWorld world;
    FakeVisuals visuals;
    ModGhostManager manager(world, kLocal, &visuals);
    // Refused for its player; the next call is refused for its visual of 0.
    manager.AddPlannedStructure(kEnemy, kBunker, 5, At(0, 0, 0));
    manager.AddPlannedStructure(kLocal, kBunker, 0, At(0, 0, 0));
    EXPECT_TRUE(manager.GetGhosts().empty());
    manager.AddPlannedStructure(kLocal, kBunker, 6, At(0, 0, 0));
    manager.AddPlannedStructure(kLocal, kBunker, 6, At(1, 0, 0));  // visual already a ghost
    // One visual belongs to one ghost, so the second plan with handle 6 is dropped although it
    // lies elsewhere.
    ASSERT_EQ(manager.GetGhosts().size(), 1u);
    EXPECT_EQ(manager.GetGhosts()[0]->kind, GK_PlannedStructure);
    // A plan counts as seen from the start, as it is the local player's own and needs no spotting.
    EXPECT_TRUE(manager.GetGhosts()[0]->seen);
    // The place and blueprint fit exactly, so only the cancelling player can be the reason that
    // the ghost stays.
    manager.OnPlannedStructureCancel(kEnemy, kBunker, {0, 0, 0});
    EXPECT_EQ(manager.GetGhosts().size(), 1u);
    manager.OnPlannedStructureCancel(kLocal, kBunker, {0, 0, 0});
    EXPECT_TRUE(manager.GetGhosts().empty());
    manager.OnPlannedStructureCancel(kLocal, kBunker, {0, 0, 0});  // empty list: nothing
}

TEST(NewModGhostManagerTest, QueuedCancelsRunOnTheNextUpdate)
{
    FakeGhostWorld world;
    FakeVisuals visuals;
    NewModGhostManager manager(world, kLocal, &visuals);
    manager.AddPlannedStructure(kLocal, kBunker, 1, At(0, 0, 0));
    manager.AddPlannedStructure(kLocal, kBunker, 2, At(5, 0, 0));
    // The cancellations are posted from another thread, while the ghost list itself is touched by
    // the test's thread alone.
    std::thread poster(
        [&manager]
        {
            manager.QueuePlannedStructureCancel(kLocal, kBunker, {6.0f, 0.0f, 0.0f});
            manager.QueuePlannedStructureCancel(kEnemy, kBunker, {0.0f, 0.0f, 0.0f});
        });
    // Joining first makes the counts below certain: both posts are complete before anything is
    // read.
    poster.join();
    // Two were posted and one is queued: the enemy's cancellation is dropped when it is posted,
    // not when the queue runs.
    EXPECT_EQ(manager.GetQueuedCancelCount(), 1);
    EXPECT_EQ(manager.GetGhosts().size(), 2u);
    // The queued cancellation is at x = 6, at distance 6 from visual 1 and distance 1 from visual
    // 2, so visual 2 goes and visual 1 is left.
    manager.Update();
    EXPECT_EQ(manager.GetQueuedCancelCount(), 0);
    ASSERT_EQ(manager.GetGhosts().size(), 1u);
    EXPECT_EQ(manager.GetGhosts()[0]->visual, 1u);
    // A queue left at destruction is freed.
    manager.QueuePlannedStructureCancel(kLocal, kBunker, {0.0f, 0.0f, 0.0f});
}
}  // namespace

// The world's answers over a small game world: ids looked up afresh, owners, blueprints, the
// entity's transform, and a fog of war without grid that shows no enemy.
class GameGhostWorldTest : public ::testing::Test
{
protected:
    GameGhostWorldTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        // The test world's first three ids are plain players: the local one comes after them.
        auto player = std::make_unique<ModPlayer>(kLocalPlayer);
        // The raw pointer is taken before the move, since the unique_ptr is handed to the world on
        // the next line. If the world refuses the player, local stays null, which the tests check
        // before they use it.
        ModPlayer* made = player.get();
        local = sim.world.AddPlayer(std::move(player)) ? made : nullptr;
        bunker = sim.blueprints.Make("bunker", {"health_ext", "ui_ext"});
        const PropertyBagGroup* crate = sim.blueprints.Make("crate", {"health_ext"});
        // The fixture keeps ids instead of entity pointers, so a test can delete an entity and
        // still ask about it. The order of the three spawns is the order in which Entities() is
        // expected to list them.
        theirs = sim.Spawn(bunker, simtest::kEnemy, 12.0f, 30.0f)->GetID();
        ours = sim.Spawn(bunker, kLocalPlayer, 0.0f, 0.0f)->GetID();
        plain = sim.Spawn(crate, simtest::kEnemy, 5.0f, 5.0f)->GetID();
    }

    static constexpr uint32_t kLocalPlayer = 1003;
    simtest::SimWorld sim;
    ModPlayer* local = nullptr;
    const PropertyBagGroup* bunker = nullptr;
    uint32_t theirs = 0;
    uint32_t ours = 0;
    uint32_t plain = 0;
};

TEST_F(GameGhostWorldTest, AnswersFromTheWorld)
{
    ASSERT_NE(local, nullptr);
    const GameGhostWorld world(sim.world, local);
    EXPECT_EQ(world.Entities(), (std::vector<uint32_t>{theirs, ours, plain}));
    EXPECT_EQ(world.EntityOwner(theirs), simtest::kEnemy);
    EXPECT_EQ(world.EntityBlueprint(theirs), bunker->GetID());
    EXPECT_FALSE(world.IsGhostable(world.EntityBlueprint(plain)));  // no UI extension
    EXPECT_TRUE(world.IsEntityAlive(theirs));
    EXPECT_FALSE(world.IsCamouflaged(theirs));
    int32_t info = 0;
    EXPECT_FALSE(world.StrategicPointInfo(theirs, info));
    // The two spawn coordinates are x and z; the height comes out as 0.
    EXPECT_EQ(world.EntityTransform(theirs).position, (Math::Vector3f{12.0f, 0.0f, 30.0f}));
    EXPECT_FALSE(world.IsVisibleToLocalPlayer(theirs));  // no fog grid: nothing seen
    EXPECT_FALSE(world.IsFootprintVisibleToLocalPlayer(bunker->GetID(), At(12.0f, 0.0f, 30.0f)));

    ASSERT_TRUE(sim.world.DeleteEntity(theirs));
    EXPECT_FALSE(world.IsEntityAlive(theirs));
    // A deleted entity has no owner to report, so the answer falls back to the no-player value
    // instead of the old owner.
    EXPECT_EQ(world.EntityOwner(theirs), kGhostNoPlayer);
}

// The scripts' planned structures: the local player's becomes a planned ghost whose visual the
// dispatch makes with the next frame's records and destroys with the ghost; another player's
// makes nothing. An entity ghost of a blueprint without art gets no visual.
TEST_F(GameGhostWorldTest, ScriptedPlansAndGhostVisualsGoThroughTheDispatch)
{
    ASSERT_NE(local, nullptr);
    const GameGhostWorld world(sim.world, local);
    GameGhostVisuals visuals(sim.world);
    // The dispatch is one shared instance, so records left by earlier tests would upset the count
    // of two at the end.
    AnimatorDispatch::Instance().Clear();
    EXPECT_EQ(visuals.CreateEntityGhostVisual(ours, world.EntityTransform(ours)), 0u);
    Math::Matrix43f at;
    at.SetIdentityWithTranslation({4.0f, 0.0f, 6.0f});
    {
        // The scope destroys the manager, and with it the planned ghost, before the flush, so that
        // the making and the destruction of the visual are both waiting. The visuals object is
        // declared outside because the manager's destructor still needs it.
        ModGhostManager ghosts(world, kLocalPlayer, &visuals);
        EXPECT_FALSE(AddScriptedPlannedStructure(ghosts, simtest::kEnemy, bunker->GetID(),
                                                 "art\\bunker", at));
        EXPECT_FALSE(AddScriptedPlannedStructure(ghosts, kLocalPlayer, bunker->GetID(), "", at));
        ASSERT_TRUE(
            AddScriptedPlannedStructure(ghosts, kLocalPlayer, bunker->GetID(), "art\\bunker", at));
        ASSERT_EQ(ghosts.GetGhosts().size(), 1u);
        EXPECT_EQ(ghosts.GetGhosts()[0]->kind, GK_PlannedStructure);
        EXPECT_EQ(ghosts.GetGhosts()[0]->transform.position, (Math::Vector3f{4.0f, 0.0f, 6.0f}));
    }
    AnimatorRecordingSink sink;
    AnimatorDispatch::Instance().Flush(sink);
    const std::vector<std::string> records = sink.Describe();
    // The count also shows that the refused plans and the entity ghost without art left no record.
    // It has to stop the test on failure, because both elements are read next.
    ASSERT_EQ(records.size(), 2u) << "one visual made, then destroyed with its ghost";
    EXPECT_NE(records[0].find("art\\bunker"), std::string::npos) << records[0];
    EXPECT_NE(records[1].find("destroy"), std::string::npos) << records[1];
}
