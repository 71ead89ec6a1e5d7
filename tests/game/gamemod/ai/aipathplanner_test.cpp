// The computer player's path planner in the sample match's world: long searches spread over
// the thinking turns by request id, the squad's route request writing the squad's record, and
// the plain path cost (with one content message) when the tuning has no move type bag.

#include "game/gamemod/ai/aipathplanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/debug/content.h"
#include "game/gamemod/ai/aisectorpath.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/ai/aithreatqueries.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemod/simulation/simbase/pathfinding/modpathcost.h"
#include "support/airatings.h"
#include "support/aiskirmish.h"

namespace
{
std::string SampleData()
{
    // The path is relative to the working directory when the variable is unset:
    // "./data/GameAssets/Data". With it set to "/src" the result is "/src/data/GameAssets/Data".
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data";
}

// A skirmish of two hosts a few frames in, with the first host's first squad and the second
// player's start as a target.
struct PlannerWorld
{
    PlannerWorld() : skirmish(SampleData(), {})
    {
        // Returning early leaves the raw pointers null and the target unset, so Ready() answers
        // false and each test stops at its ASSERT_TRUE instead of dereferencing null.
        if (skirmish.GetWorld() == nullptr || skirmish.GetHosts().size() < 2)
        {
            return;
        }
        // The frames must run before the lookups below, which read the squad list once and keep
        // the first entry found.
        for (int frame = 0; frame < 8; ++frame)
        {
            skirmish.Step();
        }
        host = skirmish.GetHosts()[0].get();
        planner = host->GetPathPlanner();
        const auto& squads = host->GetSquadRegistry()->GetSquads().GetObjects();
        squad = squads.empty() ? nullptr : squads.front();
        // If the second host's player is of another type, the cast gives null and the target stays
        // unset, which Ready() also reports as a failure.
        const auto* enemy = dynamic_cast<const ModPlayer*>(skirmish.GetHosts()[1]->GetPlayer());
        if (enemy != nullptr)
        {
            target.SetPosition(enemy->GetStartingPosition());
        }
    }
    bool Ready() const
    {
        return planner != nullptr && squad != nullptr && squad->GetSquad() != nullptr &&
               target.IsSet();
    }
    // Call this and SquadPosition() only after Ready() has answered true, since both dereference
    // the squad unchecked. The squad must also have an entity, because the leader lookup is
    // dereferenced as well.
    const PropertyBagGroup& Blueprint() const
    {
        return *GetSquadLeaderOrFirstEntity(*squad->GetSquad())->GetBlueprint();
    }
    Math::Vector3f SquadPosition() const { return GetSquadPosition(*squad->GetSquad()); }

    // Owns the hosts. The pointers below are borrowed from it, so they must not be used once this
    // struct is gone.
    testsupport::AISkirmish skirmish;
    AIPlayer* host = nullptr;
    AIPathPlanner* planner = nullptr;
    AISquad* squad = nullptr;
    Target target;
};

TEST(AIPathPlanner, LongSearchesRunOnlyInTheTurnOfTheirRequestId)
{
    PlannerWorld world;
    ASSERT_TRUE(world.Ready());
    AIPathPlanner& planner = *world.planner;
    const Math::Vector3f start = world.SquadPosition();
    struct Case
    {
        const char* what;
        bool spread;
        uint32_t slot;
        int64_t request;
        int32_t steps;
        bool runs;
        // Expected rise of the planner's search counter during this one call, not its total.
        uint32_t counted;
    };
    // The slot is the request id's low two bits: 6 & 3 = 2, so request 6 runs in slot 2 and is put
    // off in slot 1. The other three rows keep a mismatching slot 1 and lift the wait one way
    // each: 999 steps instead of 4096, a request id of -1, or spreading switched off. The short
    // search runs but leaves the counter alone.
    const Case cases[] = {
        {"request 6 in slot 2", true, 2, 6, 4096, true, 1},
        {"request 6 in slot 1", true, 1, 6, 4096, false, 0},
        {"a short search in slot 1", true, 1, 6, 999, true, 0},
        {"no request id", true, 1, -1, 4096, true, 1},
        {"not spreading", false, 1, 6, 4096, true, 1},
    };
    for (const Case& c : cases)
    {
        planner.SetSpreadSearches(c.spread);
        planner.SetTurnSlot(c.slot);
        // The planner is shared by all rows, so its counter keeps growing. Taking the difference
        // keeps a row independent of the rows before it.
        const uint32_t before = planner.GetSearchCount();
        // Failed is an outcome no row expects, so a call that never wrote its result would be
        // caught.
        AIPathResult result = AIPR_Failed;
        AINodePath path;
        // Three marker nodes make a deferral visible: a search that was put off must leave them in
        // place.
        path.nodes = {1, 2, 3};
        planner.FindNodePath(c.request, world.Blueprint(), Math::Vector2f(start.x, start.z),
                             world.target, result, path, c.steps);
        if (c.runs)
        {
            EXPECT_TRUE(result == AIPR_Found || result == AIPR_Partial) << c.what;
            ASSERT_FALSE(path.nodes.empty()) << c.what;
            // The path is moved from here, so it must be the last use in this branch. The next row
            // builds a new one.
            EXPECT_GT(AIPathPlanner::GetNodePathLength(0, std::move(path)), 0.0f) << c.what;
        }
        else
        {
            EXPECT_EQ(result, AIPR_Deferred) << c.what;
            EXPECT_EQ(path.nodes.size(), 3u) << c.what;  // untouched
        }
        EXPECT_EQ(planner.GetSearchCount() - before, c.counted) << c.what;
    }
}

TEST(AIPathPlanner, TheSquadsRouteRequestWritesItsRecord)
{
    PlannerWorld world;
    ASSERT_TRUE(world.Ready());
    AIPathPlanner& planner = *world.planner;
    AISquad& squad = *world.squad;
    EXPECT_EQ(squad.GetRouteStatus(), AISquad::RS_None);
    // Puts the planner in this squad's own turn. A squad with id 7 gets slot 3, for example.
    const uint32_t slot = squad.GetSquad()->GetID() & 3u;
    planner.SetSpreadSearches(true);
    planner.SetTurnSlot(slot);

    EXPECT_EQ(planner.RequestSquadPath(squad, world.target), AIPR_Found);
    EXPECT_EQ(squad.GetRouteStatus(), AISquad::RS_Found);
    // A copy, not a reference: it is compared further down with the squad's points after another
    // request has run.
    const std::vector<Math::Vector2f> route = squad.GetRoutePoints();
    // Two points or more make front and back different entries, which the distance checks below
    // rely on.
    ASSERT_GE(route.size(), 2u);
    // From the squad's sector to the target's.
    const Math::Vector3f from = world.SquadPosition();
    const Math::Vector3f to = world.target.GetPosition();
    // Route points are flat: their y holds the world's z, hence a.y - z.
    const auto distance = [](const Math::Vector2f& a, float x, float z)
    { return std::hypot(a.x - x, a.y - z); };
    EXPECT_LT(distance(route.front(), from.x, from.z), distance(route.back(), from.x, from.z));
    EXPECT_LT(distance(route.back(), to.x, to.z), distance(route.front(), to.x, to.z));
    // The index equals the size, one past the last waypoint, and the answer is the zero vector
    // rather than a read beyond the end.
    EXPECT_EQ(AIPathPlanner::GetWaypointAt(route.size(), route), Math::Vector3f(0, 0, 0));

    // Not the squad's turn: deferred, the route kept.
    planner.SetTurnSlot(slot + 1);
    EXPECT_EQ(planner.RequestSquadPath(squad, world.target), AIPR_Deferred);
    EXPECT_EQ(squad.GetRouteStatus(), AISquad::RS_Deferred);
    EXPECT_EQ(squad.GetRoutePoints(), route);

    // No target: none, the route emptied.
    planner.SetTurnSlot(slot);
    // The return value and the record differ here: the caller gets Failed, while the squad goes
    // back to None, the status it had before its first request.
    EXPECT_EQ(planner.RequestSquadPath(squad, Target()), AIPR_Failed);
    EXPECT_EQ(squad.GetRouteStatus(), AISquad::RS_None);
    EXPECT_TRUE(squad.GetRoutePoints().empty());
}

TEST(AIPathPlanner, WithoutAMoveTypeBagThePlainCostAndOneMessage)
{
    // Neither a world without a tuning nor the sample world (whose tuning names no move type)
    // has the bag: the cost stays plain, and one content message says so however often.
    // Only the planner's messages are counted: making the sample world reports content errors
    // of its own.
    size_t before = dbContent::GetErrorCount();
    ModPathCost cost(nullptr, nullptr, 1.0f);
    EXPECT_FALSE(AIPathPlanner::ApplyAIMoveType(cost));
    // The count is taken in two windows, this one and the one opened after the world is built, so
    // errors raised by building the world fall between them.
    size_t told = dbContent::GetErrorCount() - before;
    PlannerWorld world;
    ASSERT_TRUE(world.Ready());
    before = dbContent::GetErrorCount();
    EXPECT_FALSE(AIPathPlanner::ApplyAIMoveType(cost));
    EXPECT_EQ(cost.GetSafetyMultiplier(), 0.0f);
    EXPECT_EQ(cost.GetSpeedMultiplier(), 0.0f);
    // The route searches go on with the plain cost.
    world.planner->SetSpreadSearches(false);
    EXPECT_EQ(world.planner->RequestSquadPath(*world.squad, world.target), AIPR_Found);
    told += dbContent::GetErrorCount() - before;
    // One message in the first window and none in the second gives 1. A message for each direct
    // call would give 2 and fail. Zero passes too, since the message may already have gone out
    // before the first window opened.
    EXPECT_LE(told, 1u);
}
}  // namespace

namespace
{
// Safe within `reach` of a point (nowhere with a reach below 0).
class SafeNear final : public AIPathUtil::PosPred
{
public:
    SafeNear(const Math::Vector3f& point, float reach) : m_point(point), m_reach(reach) {}
    // Measures on the ground plane, ignoring height, and compares squares to avoid a root. The
    // edge counts as safe: with a reach of 5, an offset of 3 and 4 gives 25 <= 25.
    bool operator()(const Math::Vector3f& position) const override
    {
        const float dx = position.x - m_point.x;
        const float dz = position.z - m_point.z;
        return dx * dx + dz * dz <= m_reach * m_reach;
    }

private:
    Math::Vector3f m_point;
    float m_reach;
};

TEST(AIPathPlanner, TheSafePositionTowardATarget)
{
    PlannerWorld world;
    ASSERT_TRUE(world.Ready());
    AIPathPlanner& planner = *world.planner;
    const Math::Vector3f start = world.SquadPosition();
    AINodePath path;
    AIPathResult found = AIPR_Failed;
    planner.FindNodePath(-1, world.Blueprint(), Math::Vector2f(start.x, start.z), world.target,
                         found, path, AIPathPlanner::kSafePositionSteps);
    ASSERT_EQ(found, AIPR_Found);
    ASSERT_GE(path.nodes.size(), 3u);
    Math::Vector3f first;
    Math::Vector3f second;
    ASSERT_TRUE(AIPathPlanner::GetNodePosition(path, 0, first));
    ASSERT_TRUE(AIPathPlanner::GetNodePosition(path, 1, second));
    const float toSecond = std::hypot(second.x - start.x, second.z - start.z);
    const float toFirst = std::hypot(first.x - start.x, first.z - start.z);
    // The first node must be strictly closer to the start than the second, or no circle around the
    // start could hold one and leave out the other.
    ASSERT_LT(toFirst, toSecond);

    struct Case
    {
        const char* what;
        float reach;  // around the start
        AIPathResult result;
        bool atStart;
    };
    // In the last row the reach is halfway between the two nodes: at distances 4 and 10 it is 7,
    // so the first node is safe, the second is not, and the first is the answer. With everything
    // safe the path has no point where safety ends, so the call fails and hands back the start.
    const Case cases[] = {
        {"an unsafe start", -1.0f, AIPR_Failed, true},
        {"safe everywhere: no last safe node", 1e6f, AIPR_Failed, true},
        {"unsafe from the second node on", (toFirst + toSecond) * 0.5f, AIPR_Found, false},
    };
    for (const Case& c : cases)
    {
        const SafeNear safe(start, std::max(c.reach, toFirst + 0.01f));
        const SafeNear unsafe(start, c.reach);
        AIPathResult result = AIPR_Deferred;
        // A position no row expects, so the checks below prove that it was written on failure as
        // well as on success.
        Math::Vector3f position(1.0f, 2.0f, 3.0f);
        planner.FindSafePositionToward(start, result, -1, world.Blueprint(), world.target,
                                       c.reach < 0.0f ? unsafe : safe, position);
        EXPECT_EQ(result, c.result) << c.what;
        if (c.atStart)
        {
            EXPECT_EQ(position, start) << c.what;
        }
        else
        {
            // The answer is the node's place on the ground with a height of 0.
            EXPECT_EQ(position, Math::Vector3f(first.x, 0.0f, first.z)) << c.what;
        }
    }
}
}  // namespace

namespace
{
TEST(AIPathPlanner, TheTargetAlongAPathIsTheOneNearestItsEnd)
{
    PlannerWorld world;
    ASSERT_TRUE(world.Ready());
    const auto& enemySquads = world.skirmish.GetHosts()[1]->GetSquadRegistry()->GetSquads();
    ASSERT_FALSE(enemySquads.GetObjects().empty());
    const Squad* enemy = enemySquads.GetObjects().front()->GetSquad();
    ASSERT_NE(enemy, nullptr);
    const Entity& ours = *GetSquadLeaderOrFirstEntity(*world.squad->GetSquad());
    const Entity& theirs = *GetSquadLeaderOrFirstEntity(*enemy);

    const Math::Vector3f start = world.SquadPosition();
    Target toEnemy;
    // Aiming at the enemy entity itself makes the path's last node the one close to it.
    toEnemy.SetPosition(theirs.GetPosition());
    AINodePath path;
    AIPathResult found = AIPR_Failed;
    world.planner->FindNodePath(-1, world.Blueprint(), Math::Vector2f(start.x, start.z), toEnemy,
                                found, path, AIPathPlanner::kSafePositionSteps);
    ASSERT_EQ(found, AIPR_Found);
    Math::Vector3f first;
    Math::Vector3f last;
    ASSERT_TRUE(AIPathPlanner::GetNodePosition(path, 0, first));
    ASSERT_TRUE(AIPathPlanner::GetNodePosition(path, path.nodes.size() - 1, last));
    const auto distanceSq = [](const Math::Vector3f& a, const Math::Vector3f& b)
    {
        const Math::Vector3f d = a - b;
        return d.x * d.x + d.y * d.y + d.z * d.z;
    };
    // Each point lies within the radius of its own end of the path only.
    const float radiusSq =
        std::max(distanceSq(ours.GetPosition(), first), distanceSq(theirs.GetPosition(), last)) +
        1.0f;
    ASSERT_GT(distanceSq(ours.GetPosition(), last), radiusSq);
    ASSERT_GT(distanceSq(theirs.GetPosition(), first), radiusSq);

    AIStatsMilitaryPoint near(ours, world.host->GetPlayer());
    AIStatsMilitaryPoint far(theirs, world.skirmish.GetHosts()[1]->GetPlayer());
    // The same force goes into every call, so the rows differ only in their target list and
    // radius.
    const AIClassRating strong = testsupport::UniformForce(1e6f, 1e5f);
    struct Case
    {
        const char* what;
        // Borrowed pointers to the two points above. The answer is compared by address, so it has
        // to be the very object listed.
        std::vector<AIStatsMilitaryPoint*> targets;
        float radiusSq;
        const AIStatsMilitaryPoint* answer;
    };
    // The near point is listed first on purpose in the first row: taking the first match in list
    // order would return it and fail.
    const Case cases[] = {
        {"the one near the end, though listed second", {&near, &far}, radiusSq, &far},
        {"only the one near the start", {&near}, radiusSq, &near},
        {"a dead entry is passed over", {nullptr, &near}, radiusSq, &near},
        {"none within the radius", {&near, &far}, 0.0f, nullptr},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(world.planner->FindTargetAlongPath(path, c.targets, strong, c.radiusSq, false),
                  c.answer)
            << c.what;
    }
    // An empty path has no node to measure from, so even a target that was found before gives
    // null.
    EXPECT_EQ(world.planner->FindTargetAlongPath(AINodePath{}, {&far}, strong, radiusSq, false),
              nullptr);
}
}  // namespace

namespace
{
TEST(AIPathPlanner, TheCornerToCornerRouteAndAnOpenCellNearASquad)
{
    PlannerWorld world;
    ASSERT_TRUE(world.Ready());
    world.planner->SetSpreadSearches(true);
    world.planner->SetTurnSlot(1);  // the debug route has no request id: never deferred
    // Starts as Deferred, so the check for Found also shows that the call wrote its result.
    AIPathResult result = AIPR_Deferred;
    AIWaypointPath waypoints;
    ASSERT_TRUE(world.planner->TestCornerToCornerPath(result, waypoints));
    EXPECT_EQ(result, AIPR_Found);
    EXPECT_GE(waypoints.size(), 2u);

    const Math::Vector3f at = world.SquadPosition();
    Math::Vector3f open;
    ASSERT_TRUE(AIPathPlanner::FindOpenNearPos(at, AIPathPlanner::kOpenNearPosKind, open));
    // Distance on the ground plane only. The height is checked separately, as the cell comes back
    // at 0 whatever the squad's own height.
    EXPECT_LT(std::hypot(open.x - at.x, open.z - at.z), 10.0f);
    EXPECT_EQ(open.y, 0.0f);
}
}  // namespace
