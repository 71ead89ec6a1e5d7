// Squad movement: element grouping, formation orders and their speed multipliers, leapfrogging
// to cover with its limits and timers, the goal order's failure, the threat refresh ticks and
// the draw bound of the timers; and the ranking of cover spots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/cover/terraincoverspots.h"
#include "game/gamemod/simulation/dynamics/pathblockmap.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadmovetypeext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/propertybags/movetypebag.h"
#include "game/gamemod/simulation/queries/elementrecord.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/squadmove/squadcoverpred.h"
#include "game/gamemod/simulation/squadmove/squadmovement.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "synclabels.h"

namespace
{
using simtest::kPlayerA;

// Puts a member into an element of the test's choosing. It answers to EXTID_Element, so code that
// asks a controller for that extension and reads it as an ElementRecord gets these plain fields.
class FakeElement : public EntityExtension, public ElementRecord
{
public:
    explicit FakeElement(EntityController& controller) : EntityExtension(controller, EXTF_None) {}
    int32_t GetExtensionID() const override { return EXTID_Element; }
    const char* GetName() const override { return "FakeElement"; }
    int32_t GetElementID() const override { return element; }
    bool IsElementLeader() const override { return elementLeader; }
    bool IsSquadLeader() const override { return squadLeader; }
    int32_t element = 0;
    bool elementLeader = false;
    bool squadLeader = false;
};

// Cover spots at fixed points, every one of cover type 1, ranked by the predicate.
class FixedCoverSpots : public CoverSpotManager
{
public:
    FixedCoverSpots() { Install(this); }
    ~FixedCoverSpots() override { Install(nullptr); }
    // Keeps the spots whose distance is at most the radius and leaves the order to RankCandidates.
    // The empty list of reservations means that no spot is taken by anyone. False when nothing was
    // chosen.
    bool FindObjectCoverSpots(const Math::Vector2f& centre, float radius, const ComparePred& pred,
                              size_t count, std::vector<CoverSpot>& out) const override
    {
        std::vector<CoverSpot> near;
        for (const CoverSpot& spot : spots)
        {
            if (Math::Length(spot.position - centre) <= radius)
            {
                near.push_back(spot);
            }
        }
        RankCandidates(near, {}, pred, count, out);
        return !out.empty();
    }
    bool FindTerrainCoverSpots(const Math::Vector2f& /*centre*/, float /*radius*/,
                               const ComparePred& /*pred*/, size_t /*count*/,
                               std::vector<CoverSpot>& /*out*/) const override
    {
        return false;
    }
    // coverID 1 points at the second entry of the walker's cover table, the one with a safety of
    // 0.3.
    void Add(float x, float z)
    {
        CoverSpot spot;
        spot.type = 1;
        spot.position = {x, z};
        spot.coverID = 1;
        spots.push_back(spot);
    }
    std::vector<CoverSpot> spots;
};

// The cell under (40.5, 0.5) is impassable.
class BlockedGoal : public PathBlockMap
{
public:
    BlockedGoal() { SetInstance(this); }
    ~BlockedGoal() override { SetInstance(nullptr); }
    uint8_t GetImpassBits(const PathCell& cell) const override
    {
        // World to cell adds 128 and rounds down: 40.5 gives 168 and 0.5 gives 128.
        return cell.x == 168 && cell.y == 128 ? 0x20 : 0;
    }
    Holder GetHolder(const PathCell& /*cell*/, const Entity& /*mover*/) const override
    {
        return H_None;
    }
};

// Common ground of the tests: an open 256 x 256 map, a walker blueprint and a move type bag whose
// chances are 0 or 1 and whose timer ranges are single values, so that leapfrogging and its waits
// do not hang on what is drawn. Tests change the bag before calling MovementOf, because Start
// already draws for its timers.
class SquadMovementTest : public ::testing::Test
{
protected:
    SquadMovementTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        // Draws are refused outside a step unless the stream is unlocked.
        sim.world.UnLockRandom();
        walker = sim.blueprints.Make("walker", {"moving_ext", "posture_ext", "cover_ext"});
        sim.blueprints.SetValue(walker, "moving_ext", "speed_max", 5.0f);
        auto cover = std::make_unique<CoverExtInfo>();
        // Entry 0 keeps its defaults and stands for open ground; entry 1 is cover with a safety of
        // 0.3.
        cover->entries.resize(2);
        cover->entries[1].safetyValue = 0.3f;
        const_cast<PropertyBagGroup*>(walker)->AddBag(CoverExtInfo::kKey, std::move(cover));
        squadBlueprint = sim.SquadBlueprint("squad", {"squad_combat_behaviour_ext"});
        // Leapfrog every time it may, hold covers 20 ticks, no waits otherwise.
        bag.chanceToLeapfrogToCover = 1.0f;
        bag.chanceToLeapfrogToOpenGround = 0.0f;
        bag.chanceToSoftSelectCover = 0.0f;
        // Equal ends make the hold exactly 20 ticks, whatever is drawn.
        bag.holdOnCoverSpotMinTicks = 20;
        bag.holdOnCoverSpotMaxTicks = 20;
        bag.delayLeapfrogStartMinTicks = 0;
        bag.delayLeapfrogStartMaxTicks = 0;
        bag.betweenLeapfrogsMinTicks = 0;
        bag.betweenLeapfrogsMaxTicks = 0;
        bag.holdAtMoveStartMinTicks = 0;
        bag.holdAtMoveStartMaxTicks = 0;
        // A squared distance: within 10 of the goal no element leapfrogs. A goal at x 60 is
        // outside (3600), one at x 8 inside (64).
        bag.noLeapfrogWithinRadiusSquared = 100.0f;
        bag.leapfrogCoverSearchRadius = 6.0f;
        bag.maxElementsLeapfrogging = 4;
    }

    // A squad of `count` members 2 apart along x from (0, 0); member k in element elements[k].
    Squad& NewSquad(const std::vector<int32_t>& elements)
    {
        Squad* squad = sim.SpawnSquad(squadBlueprint, walker, kPlayerA,
                                      static_cast<int>(elements.size()), 0.0f, 0.0f, 2.0f);
        for (size_t k = 0; k < elements.size(); ++k)
        {
            Entity& member = *sim.world.GetEntityFromID(squad->GetMemberIDs()[k]);
            FakeElement& element = simtest::Install<FakeElement>(*member.GetController());
            element.element = elements[k];
            element.squadLeader = k == 0;
            // k == 0 is tested first, so elements[k - 1] is not read before the start of the list.
            // The list has to be grouped: {0, 1, 0} would give element 0 two leaders.
            element.elementLeader =
                k == 0 || elements[k] != elements[k - 1];  // the first of each element leads it
        }
        return *squad;
    }
    // Returns a movement that has been started but not updated. The bag, the goal and the entities
    // are handed over before Start, which takes the first timer draws and the first reading of the
    // threat. The bag goes in by pointer, so it has to outlive the movement; as a member of the
    // fixture it does.
    std::unique_ptr<SquadMovement> MovementOf(const Squad& squad, float goalX, float goalZ)
    {
        auto movement = std::make_unique<SquadMovement>(squad);
        movement->SetMoveTypeBag(&bag);
        Target goal;
        goal.SetPosition({goalX, 0.0f, goalZ});
        movement->SetGoalTarget(goal);
        for (uint32_t id : squad.GetMemberIDs())
        {
            movement->AddEntity(id);
        }
        movement->Start();
        return movement;
    }
    static int32_t CoversHeld(const SquadMovement& movement)
    {
        int32_t held = 0;
        for (int32_t e = 0; e < SquadMovement::kElements; ++e)
        {
            held += movement.GetElementCover(e).HoldsCover() ? 1 : 0;
        }
        return held;
    }

    simtest::SimWorld sim;
    const PropertyBagGroup* walker = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
    MoveTypeBag bag;
    FixedCoverSpots cover;
};

TEST_F(SquadMovementTest, LeapfrogLimitsTable)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> elements;
        int32_t maxSimultaneous;
        float goalX;
        int32_t coversAfterTwoTicks;
    };
    // The rows with two elements differ in one thing each: a limit of 1 keeps the second element
    // without cover, and a goal 8 away lies within the no-leapfrog radius of 10.
    const Case cases[] = {
        {"a single element never leapfrogs", {0, 0, 0, 0}, 4, 60.0f, 0},
        {"two elements, both may hold cover", {0, 0, 1, 1}, 4, 60.0f, 2},
        {"the simultaneous limit of one", {0, 0, 1, 1}, 1, 60.0f, 1},
        {"inside the no-leapfrog radius", {0, 0, 1, 1}, 4, 8.0f, 0},
    };
    for (const Case& c : cases)
    {
        cover.spots.clear();
        // One spot within the search radius of each element leader's formation spot.
        cover.Add(2.0f, 3.0f);
        cover.Add(5.0f, -3.0f);
        bag.maxElementsLeapfrogging = c.maxSimultaneous;
        Squad& squad = NewSquad(c.elements);
        auto movement = MovementOf(squad, c.goalX, 0.0f);
        EXPECT_TRUE(movement->Update()) << c.name;
        EXPECT_TRUE(movement->Update()) << c.name;
        EXPECT_EQ(CoversHeld(*movement), c.coversAfterTwoTicks) << c.name;
        EXPECT_LE(CoversHeld(*movement), c.maxSimultaneous) << c.name;
    }
}

// Only one element may leapfrog, so the cover must go to element 0. The spot (3, -4) is 5 away
// from its leader's formation spot, inside the search radius of 6. The world is not stepped, so
// the members stand still all along, and the change between the two updates comes from the
// movement alone.
TEST_F(SquadMovementTest, AHardCoverSendsItsLeaderThereWithSlopZeroAndHoldsFollowerSpots)
{
    // Element 0 comes first in line; its leader's formation spot is (0, 0).
    cover.Add(3.0f, -4.0f);
    bag.maxElementsLeapfrogging = 1;
    Squad& squad = NewSquad({0, 0, 1, 1});
    auto movement = MovementOf(squad, 60.0f, 0.0f);
    ASSERT_TRUE(movement->Update());
    int32_t held = -1;
    for (int32_t e = 0; e < SquadMovement::kElements; ++e)
    {
        held = movement->GetElementCover(e).HoldsCover() ? e : held;
    }
    ASSERT_EQ(held, 0);
    const SquadMovement::ElementCover& elementCover = movement->GetElementCover(held);
    EXPECT_FALSE(elementCover.softSelected);
    // The hold timer waits while the entities are not at rest; standing still it counts down.
    EXPECT_EQ(elementCover.ticksToRelease, 20u);
    // Members 0 and 1 form element 0, members 2 and 3 element 1, so the leaders are at index 0 and
    // 2 and their followers right behind them.
    const uint32_t leaderID = squad.GetMemberIDs()[held == 0 ? 0 : 2];
    const SquadMovement::EntityOrder* order = movement->FindOrder(leaderID);
    ASSERT_NE(order, nullptr);
    // A hard cover has to be reached exactly, hence no slop; a formation order allows 2.
    EXPECT_EQ(order->moveSlop, 0.0f);
    EXPECT_EQ(order->speedMultiplier, 1.0f);
    EXPECT_NEAR(order->spot.x, elementCover.leaderSpot.x, 1e-6f);
    // The leader's spot is the cover spot jittered by at most a quarter unit.
    EXPECT_NEAR(order->spot.x, 3.0f, 0.25f);
    EXPECT_NEAR(order->spot.y, -4.0f, 0.25f);
    const uint32_t followerID = squad.GetMemberIDs()[held == 0 ? 1 : 3];
    const Math::Vector2f first = movement->FindOrder(followerID)->spot;
    ASSERT_TRUE(movement->Update());
    EXPECT_EQ(movement->FindOrder(followerID)->spot.x, first.x);
    EXPECT_EQ(movement->FindOrder(followerID)->spot.y, first.y);
    EXPECT_EQ(movement->GetElementCover(held).ticksToRelease, 19u);
}

// With the soft chance at 1 the cover does not replace the formation spot but pulls it: 0 + 0.8 *
// 2 = 1.6 in x and 0 + 0.8 * 3 = 2.4 in z. The order keeps the usual slop of a formation order,
// where a hard cover would set it to 0.
TEST_F(SquadMovementTest, ASoftCoverPullsTheFormationSpotAndKeepsTheSlop)
{
    bag.chanceToSoftSelectCover = 1.0f;
    bag.pullTowardCoverOnSoftSelection = 0.8f;
    bag.maxElementsLeapfrogging = 1;
    cover.Add(2.0f, 3.0f);
    Squad& squad = NewSquad({0, 0, 1, 1});
    auto movement = MovementOf(squad, 60.0f, 0.0f);
    ASSERT_TRUE(movement->Update());
    const SquadMovement::ElementCover& held = movement->GetElementCover(0);
    ASSERT_TRUE(held.HoldsCover());
    EXPECT_TRUE(held.softSelected);
    const SquadMovement::EntityOrder* order = movement->FindOrder(squad.GetMemberIDs()[0]);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->moveSlop, 2.0f);
    // The leader stands still on its formation spot (0, 0): 80% of the way to the cover.
    EXPECT_NEAR(order->spot.x, 1.6f, 1e-5f);
    // The tolerance of 1e-5 leaves no room for the jitter of up to a quarter unit that a hard
    // cover gets.
    EXPECT_NEAR(order->spot.y, 2.4f, 1e-5f);
    EXPECT_EQ(CoversHeld(*movement), 1);
}

TEST_F(SquadMovementTest, SpeedMultipliersTable)
{
    // Members standing still behind a virtual leader that runs ahead: lagging members speed up
    // (above 1, capped by the catch-up cap over their speed), and under threat no multiplier of
    // an entity with a posture falls below the floor.
    struct Case
    {
        const char* name;
        bool threatened;
        float floor;
        float lowest;
    };
    // lowest is the bound to check: 0 where no floor applies, otherwise the floor itself. The
    // first two rows differ in the threat alone.
    const Case cases[] = {
        {"not threatened", false, 0.7f, 0.0f},
        {"threatened: the floor of 0.7", true, 0.7f, 0.7f},
        {"threatened: a floor of 0", true, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        bag.minFormationSpeedMultiplierWhenThreatened = c.floor;
        bag.speedCapToCatchup = 7.5f;  // speed 5: cap 1.5
        Squad& squad = NewSquad({0, 0, 0, 0});
        auto* behaviour = dynamic_cast<SquadCombatBehaviourExt*>(
            squad.GetController()->QI(SEXTID_CombatBehaviour));
        ASSERT_NE(behaviour, nullptr);
        if (c.threatened)
        {
            // Stamped before MovementOf, because Start reads the threat; later changes are picked
            // up only on the squad's own refresh ticks.
            behaviour->StampBeAttacked();
        }
        auto movement = MovementOf(squad, 60.0f, 0.0f);
        EXPECT_EQ(movement->IsThreatened(), c.threatened) << c.name;
        ASSERT_TRUE(movement->Update()) << c.name;
        for (uint32_t id : squad.GetMemberIDs())
        {
            const SquadMovement::EntityOrder* order = movement->FindOrder(id);
            ASSERT_NE(order, nullptr) << c.name;
            // The squad leader's goal order is left out: the leader walks to the goal and keeps no
            // formation spot.
            if (!order->goalOrder)
            {
                EXPECT_GE(order->speedMultiplier, c.lowest) << c.name;
                EXPECT_LE(order->speedMultiplier, 1.5f) << c.name;
            }
        }
    }
}

// The catch-up cap divides by the speed at the entity's current pace (its maximum speed of 5
// times the pace's factor): a stopped pace allows no catch-up, a slow one more than a medium.
TEST_F(SquadMovementTest, TheCatchUpCapFollowsThePace)
{
    struct Case
    {
        uint32_t pace;
        float cap;
    };
    // The cap is 7.5 over the speed at the pace. Medium keeps the full 5, which gives 1.5; slow
    // gives 3, so its speed is 2.5; stopped has a speed of 0 and no quotient, and the multiplier
    // stays at 1.
    bag.speedCapToCatchup = 7.5f;
    for (const Case& c : {Case{PostureExt::Stopped, 1.0f}, Case{PostureExt::Medium, 1.5f},
                          Case{PostureExt::Slow, 3.0f}})
    {
        Squad& squad = NewSquad({0, 0, 0, 0});
        for (uint32_t id : squad.GetMemberIDs())
        {
            auto* posture = dynamic_cast<PostureExt*>(
                sim.world.GetEntityFromID(id)->GetController()->QI(EXTID_Posture));
            ASSERT_NE(posture, nullptr);
            posture->SetOverride(c.pace, PostureExt::Stand, 0.0f, PostureExt::NoPace);
        }
        auto movement = MovementOf(squad, 60.0f, 0.0f);
        ASSERT_TRUE(movement->Update()) << c.pace;
        // Starts at 0, below each expected cap, so the check fails if no formation order was seen.
        float highest = 0.0f;
        for (uint32_t id : squad.GetMemberIDs())
        {
            const SquadMovement::EntityOrder* order = movement->FindOrder(id);
            ASSERT_NE(order, nullptr) << c.pace;
            if (!order->goalOrder)
            {
                highest = std::max(highest, order->speedMultiplier);
            }
        }
        // The members lag far enough behind to reach the cap.
        EXPECT_FLOAT_EQ(highest, c.cap) << c.pace;
    }
}

// NewSquad makes the first member the squad leader. All three are in one element, so no cover
// comes into play and the two followers get plain formation orders with a slop of 2.
TEST_F(SquadMovementTest, TheSquadLeaderWalksToTheGoalAndOthersKeepFormation)
{
    Squad& squad = NewSquad({0, 0, 0});
    auto movement = MovementOf(squad, 60.0f, 0.0f);
    ASSERT_TRUE(movement->Update());
    const SquadMovement::EntityOrder* leader = movement->FindOrder(squad.GetMemberIDs()[0]);
    ASSERT_NE(leader, nullptr);
    EXPECT_TRUE(leader->goalOrder);
    EXPECT_EQ(movement->GetLastLeader()->GetID(), squad.GetMemberIDs()[0]);
    for (size_t k = 1; k < 3; ++k)
    {
        const SquadMovement::EntityOrder* order = movement->FindOrder(squad.GetMemberIDs()[k]);
        ASSERT_NE(order, nullptr);
        EXPECT_FALSE(order->goalOrder);
        EXPECT_EQ(order->moveSlop, 2.0f);
    }
    EXPECT_EQ(movement->GetElementsWithEntities(), 1u);
}

// Every order of the movement carries the squad's current move type: its own, or the first
// override while one is set.
TEST_F(SquadMovementTest, OrdersCarryTheSquadsCurrentMoveType)
{
    struct Case
    {
        uint32_t own;
        bool overridden;
        int32_t expected;
    };
    for (const Case& c : {Case{7, false, 7}, Case{7, true, 9}})
    {
        Squad& squad = NewSquad({0, 0, 1, 1});
        SquadMoveTypeExt* moveType = SquadMoveTypeExt::OfSquad(&squad);
        ASSERT_NE(moveType, nullptr);
        moveType->SetBaseMoveType(c.own);
        if (c.overridden)
        {
            moveType->AddOverride(1.0f, 9);
        }
        auto movement = MovementOf(squad, 60.0f, 0.0f);
        ASSERT_TRUE(movement->Update());
        // Update only gives the orders; one step of the world brings the members into their move
        // state, where the order can be read.
        sim.world.Simulate();
        for (uint32_t id : squad.GetMemberIDs())
        {
            // QIState is asked for the id of the move state, which the static_cast relies on; a
            // null result stays null and is caught below.
            const auto* move = static_cast<const StateMove*>(
                sim.world.GetEntityFromID(id)->GetController()->QIState(ESID_Move));
            ASSERT_NE(move, nullptr);
            EXPECT_EQ(move->GetOrder().moveType, c.expected) << id;
        }
    }
}

TEST_F(SquadMovementTest, ALeaderThatCannotPathEndsTheMovement)
{
    Squad& squad = NewSquad({0, 0});
    // A goal on an impassable cell: the leader's move finds no path.
    BlockedGoal blocked;
    auto movement = MovementOf(squad, 40.5f, 0.5f);
    bool failed = false;
    // The failure shows only after the leader's move has run in a step of the world, so the first
    // updates may still succeed. The loop stops at the first false; five ticks are the limit.
    for (int tick = 0; tick < 5 && !failed; ++tick)
    {
        failed = !movement->Update();
        sim.world.Simulate();
    }
    EXPECT_TRUE(failed);
    // No entities: nothing to do, no failure.
    SquadMovement empty(squad);
    // Neither a bag nor a goal was set and Start was not called; even so Update returns true, as
    // there is no entity to move.
    EXPECT_TRUE(empty.Update());
}

// The squad's id shifts its refresh ticks: squad 3, started at tick 0, refreshes at tick 2, as 2 +
// 3 = 5.
TEST_F(SquadMovementTest, TheThreatIsRefreshedOnlyOnTicksOfItsSquad)
{
    Squad& squad = NewSquad({0, 0});
    auto movement = MovementOf(squad, 60.0f, 0.0f);
    ASSERT_FALSE(movement->IsThreatened());
    // Attacked after the start: the flag follows on the first tick where (tick + squad id) is
    // a multiple of 5, not before.
    dynamic_cast<SquadCombatBehaviourExt*>(squad.GetController()->QI(SEXTID_CombatBehaviour))
        ->StampBeAttacked();
    const uint32_t start = sim.world.GetTick();
    // Five ticks in a row hold exactly one multiple of 5, so the refresh tick is reached whatever
    // the squad's id is.
    for (uint32_t tick = start; tick < start + 5; ++tick)
    {
        sim.world.SetTick(tick);
        ASSERT_TRUE(movement->Update());
        if ((tick + squad.GetID()) % 5 == 0)
        {
            EXPECT_TRUE(movement->IsThreatened()) << tick;
            break;
        }
        EXPECT_FALSE(movement->IsThreatened()) << tick;
    }
}

// Bad timer data must not change the number of draws, or the later draws of the world would shift.
// Elements without entities draw too: the squad fills two of the four.
TEST_F(SquadMovementTest, AnInvertedTimerRangeStillDrawsOnceAndGivesItsMinimum)
{
    bag.holdAtMoveStartMinTicks = 5;
    bag.holdAtMoveStartMaxTicks = 2;  // bad data: max below min
    Squad& squad = NewSquad({0, 0, 1, 1});
    const uint32_t before = sim.world.GetRandomDrawCount();
    auto movement = MovementOf(squad, 60.0f, 0.0f);
    // Start: four release draws (one per element) and four move-start draws.
    EXPECT_EQ(sim.world.GetRandomDrawCount() - before, 8u);
    for (int32_t e = 0; e < SquadMovement::kElements; ++e)
    {
        EXPECT_EQ(movement->GetDisableMovementTime(e), 5) << e;
    }
}

// Fixes the order in which the sync token is written. A field that is dropped or moved shows here
// by its label.
TEST_F(SquadMovementTest, SyncTokenLabelsInOrder)
{
    Squad& squad = NewSquad({0, 0});
    auto movement = MovementOf(squad, 60.0f, 0.0f);
    ASSERT_TRUE(movement->Update());
    const std::string labels = squadmovetest::JoinedLabels(*movement);
    EXPECT_TRUE(squadmovetest::HasInOrder(labels, {"SquadMovement",
                                                   "VirtualLeader",
                                                   "VirtualLeader",
                                                   "VirtualLeader",
                                                   "VirtualLeader",
                                                   "VirtualLeader",
                                                   "Entities",
                                                   "ID",
                                                   "ID",
                                                   "/",
                                                   "ElementCovers",
                                                   "ElementCover",
                                                   "SpotCache",
                                                   "/",
                                                   "LeaderSpot",
                                                   "TicksToRel",
                                                   "SoftSel",
                                                   "FormAngle",
                                                   "/",
                                                   "EntityOrders",
                                                   "EntID",
                                                   "Order",
                                                   "Spot",
                                                   "SpeedMult",
                                                   "MoveSlop",
                                                   "GoalOrder",
                                                   "/",
                                                   "SquadID",
                                                   "LastLeaderID",
                                                   "PerElementData",
                                                   "DisableMovementTime",
                                                   "DisableLeapfrogTime",
                                                   "LastCoverSearchSpot",
                                                   "/",
                                                   "NextElemInLineForCover",
                                                   "ElemsWithEnts",
                                                   "Threatened",
                                                   "/"}))
        << labels;
}

// ---- cover spot ranking ----

class RankTest : public SquadMovementTest
{
};

// Ranks hand-made candidates without a movement. A spot wins by safety first, then by nearness,
// and the order of gathering settles what is still equal.
TEST_F(RankTest, EqualSpotsKeepTheirGatheredOrderAndOffMapSpotsAreNeverChosen)
{
    Squad& squad = NewSquad({0});
    const Entity& entity = *sim.world.GetEntityFromID(squad.GetMemberIDs()[0]);
    const CoverExtInfo& info = *QueryCoverExtInfo(*walker);
    const SquadCoverPred pred(entity, {0.0f, 0.0f}, info, 6.0f);
    // The third argument becomes coverID, which decides the safety: 1 has 0.3, 0 has none. The
    // cover type is 1 for all.
    auto spot = [](float x, float z, int32_t type)
    {
        CoverSpot s;
        s.type = 1;
        s.position = {x, z};
        s.coverID = type;
        return s;
    };
    struct Case
    {
        const char* name;
        std::vector<CoverSpot> candidates;
        // Runs parallel to candidates and holds the id of the entity that has the spot: 0 is free,
        // and an empty list means that all are free.
        std::vector<uint32_t> reservedBy;
        float expectedX;  // NaN: none chosen
    };
    // NaN compares unequal even to itself, so the check below has to use isnan.
    const float none = std::numeric_limits<float>::quiet_NaN();
    // In the second row the safe spot at 5 beats the unsafe one at 1. In the fourth, entity 9999
    // holds the nearer spot, so the one at 5 is left. The radius is 6, so 13 lies beyond the limit
    // of 12.
    const Case cases[] = {
        // Four spots at the same distance and safety: the first gathered wins, every time.
        {"equal spots", {spot(3, 0, 1), spot(-3, 0, 1), spot(0, 3, 1), spot(0, -3, 1)}, {}, 3.0f},
        {"safer first", {spot(1, 0, 0), spot(-5, 0, 1)}, {}, -5.0f},
        {"nearer within a class", {spot(5, 0, 1), spot(2, 0, 1)}, {}, 2.0f},
        {"reserved by another", {spot(2, 0, 1), spot(5, 0, 1)}, {9999, 0}, 5.0f},
        {"off the map", {spot(400, 0, 1)}, {}, none},
        {"beyond twice the radius", {spot(13, 0, 1)}, {}, none},
    };
    for (const Case& c : cases)
    {
        for (int run = 0; run < 3; ++run)
        {
            std::vector<CoverSpot> out;
            CoverSpotManager::RankCandidates(c.candidates, c.reservedBy, pred, 1, out);
            if (std::isnan(c.expectedX))
            {
                EXPECT_TRUE(out.empty()) << c.name;
            }
            else
            {
                ASSERT_EQ(out.size(), 1u) << c.name;
                EXPECT_EQ(out[0].position.x, c.expectedX) << c.name;
            }
        }
    }
}
}  // namespace

namespace
{
// A cover band of type 1 along z = 3.5 from x = -10 to 10; open ground (type 0) elsewhere.
int32_t CoverBand(const Math::Vector2f& position)
{
    // The bounds are exclusive, and only one row of cells has its centre, z 3.5, inside. Across,
    // the centres run from -9.5 to 9.5.
    return position.y > 3.0f && position.y < 4.0f && position.x > -10.0f && position.x < 10.0f ? 1
                                                                                               : 0;
}

TEST_F(SquadMovementTest, TerrainCoverSpotsRankTheBandAndAnElementLeapfrogsOntoIt)
{
    TerrainCoverSpots terrain(&CoverBand);
    // Replaces the fixture's fixed spots, so that the movement further down searches the band.
    CoverSpotManager::Install(&terrain);
    Squad& squad = NewSquad({0, 0});
    const Entity& entity = *sim.world.GetEntityFromID(squad.GetMemberIDs()[0]);
    const SquadCoverPred pred(entity, {0.0f, 0.0f}, *QueryCoverExtInfo(*walker), 6.0f);
    std::vector<CoverSpot> found;
    // Asks for three, though ten cell centres of the band lie within 6, from x -4.5 to 4.5. The
    // list comes back in ranked order.
    ASSERT_TRUE(terrain.FindTerrainCoverSpots({0.0f, 0.0f}, 6.0f, pred, 3, found));
    ASSERT_EQ(found.size(), 3u);
    // The nearest cells of the band first; of the two equally near, the one gathered first
    // (the lower column).
    EXPECT_FLOAT_EQ(found[0].position.y, 3.5f);
    // x -0.5 and 0.5 are both sqrt(0.25 + 12.25), about 3.54, away.
    EXPECT_FLOAT_EQ(found[0].position.x, -0.5f);
    EXPECT_FLOAT_EQ(found[1].position.x, 0.5f);
    EXPECT_EQ(found[0].coverID, 1);
    // Open ground (safety 0) is never a spot while the entity stands in the open.
    found.clear();
    // From z -20 the band is 23.5 away, so the search meets open ground only.
    EXPECT_FALSE(terrain.FindTerrainCoverSpots({0.0f, -20.0f}, 6.0f, pred, 1, found));
    EXPECT_FALSE(terrain.FindObjectCoverSpots({0.0f, 0.0f}, 6.0f, pred, 1, found));

    // A squad with two elements, because one with a single element never leapfrogs.
    Squad& two = NewSquad({0, 0, 1, 1});
    bag.maxElementsLeapfrogging = 1;
    auto movement = MovementOf(two, 60.0f, 0.0f);
    ASSERT_TRUE(movement->Update());
    ASSERT_EQ(CoversHeld(*movement), 1);
    // Compares the cover spot itself, not the jittered spot of the leader, so the tolerance can be
    // tight.
    EXPECT_NEAR(movement->GetElementCover(0).coverSpot.position.y, 3.5f, 1e-6f);
    EXPECT_EQ(movement->GetCounters().leapfrogs, 1u);
    EXPECT_EQ(movement->GetCounters().coverSpotsTaken, 1u);
    // terrain is a local and dies before the fixture, so the global instance must not keep
    // pointing at it.
    CoverSpotManager::Install(nullptr);
}
}  // namespace

namespace
{
// AssignElementFormationSlots reorders the group in place: the first entity stays, and the entity
// at index k + 1 gets spot k. The spots choose in their order, each taking the nearest entity
// still free.
TEST_F(SquadMovementTest, EachSlotTakesTheNearestRemainingEntity)
{
    // Members at x = 0, 2, 4, 6 on z = 0; the first is the element leader and keeps its place.
    Squad& squad = NewSquad({0, 0, 0, 0});
    std::vector<const Entity*> group;
    for (uint32_t id : squad.GetMemberIDs())
    {
        group.push_back(sim.world.GetEntityFromID(id));
    }
    const uint32_t ids[] = {group[0]->GetID(), group[1]->GetID(), group[2]->GetID(),
                            group[3]->GetID()};
    struct Case
    {
        const char* name;
        std::vector<Math::Vector2f> spots;
        std::vector<uint32_t> order;  // indices into ids
    };
    // First row: the spot at x 6 takes member 3, then x 2 takes 1 and x 4 takes 2. In the third
    // the one spot takes member 3, which trades places with member 1, so 1 ends up last.
    const Case cases[] = {
        {"nearest first", {{6.0f, 1.0f}, {2.0f, 1.0f}, {4.0f, 1.0f}}, {0, 3, 1, 2}},
        // Members at x = 2 and 4 are equally near (3, 0): the lower id takes it.
        {"a tie goes to the lower id", {{3.0f, 0.0f}, {4.0f, 5.0f}}, {0, 1, 2, 3}},
        {"fewer spots than followers", {{6.0f, 0.0f}}, {0, 3, 2, 1}},
        {"no spots", {}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        // A copy for each row, since the call changes the order of the list it is given.
        std::vector<const Entity*> sorted = group;
        AssignElementFormationSlots(sorted, c.spots);
        ASSERT_EQ(sorted.size(), 4u);
        for (size_t k = 0; k < 4; ++k)
        {
            EXPECT_EQ(sorted[k]->GetID(), ids[c.order[k]]) << c.name << " " << k;
        }
    }
}
}  // namespace
