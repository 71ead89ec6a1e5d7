// The predictive avoidance of large units over a host that stands in for the dynamics: the
// 3-second prediction, the blocker search's modes and answers, the path-search bracket and the
// saved record.
#include "game/gamemod/simulation/dynamics/groundlookahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "support/asvector.h"

namespace
{
using Prediction = GroundLookAhead::Prediction;

// A dynamics that drives north at 1 unit a second along its path.
class FakeHost final : public IGroundLookAheadHost
{
public:
    uint32_t id = 100;
    bool paused = false;
    bool driving = true;
    bool directionTarget = false;
    float ownDistanceSq = 100.0f;
    Math::Vector2f predictedHeading{0.0f, 1.0f};
    std::vector<std::vector<GroundLookAhead::Neighbour>> cells;
    int32_t pathSteps = 0;
    int32_t stopAfterSteps = 1000;
    int32_t placements = 0;
    Prediction placed{};
    int32_t yields = 0;
    int32_t reissues = 0;
    bool blockerOverlaps = false;
    std::vector<std::pair<char, uint32_t>> layer2;
    std::vector<Prediction> layer2Poses;

    uint32_t GetOwnerId() const override { return id; }
    bool IsAvoidancePaused() const override { return paused; }
    bool IsDrivingAlongPath() const override { return driving; }
    Prediction BeginPathCopy() override
    {
        pathSteps = 0;
        return {{0.0f, 0.0f}, {0.0f, 1.0f}};
    }
    int32_t StepPathCopy(float step, Prediction& pose) override
    {
        ++pathSteps;
        pose.position.y += step;
        return pathSteps >= stopAfterSteps ? 2 : 4;
    }
    Prediction PredictPoseAhead(float seconds) const override
    {
        return {{100.0f + seconds, 0.0f}, predictedHeading};
    }
    void ClampIntoWorld(Math::Vector2f& p) const override { p.y = std::min(p.y, 50.0f); }
    void PlacePredictedFootprint(const Prediction& pose) override
    {
        ++placements;
        placed = pose;
    }
    bool RequestTargetsDirection() const override { return directionTarget; }
    uint32_t GetPredictedCellCount() const override { return static_cast<uint32_t>(cells.size()); }
    std::vector<GroundLookAhead::Neighbour> TestPredictedCell(uint32_t cell) const override
    {
        return cells[cell];
    }
    float GetOwnDistanceToGoalSq() const override { return ownDistanceSq; }
    void Yield() override { ++yields; }
    void ReissueRequest() override { ++reissues; }
    bool HasGroundOrFlightDynamics(uint32_t) const override { return true; }
    bool PlaceBlockerFootprint(uint32_t blocker, const Prediction& pose) override
    {
        layer2.emplace_back('+', blocker);
        layer2Poses.push_back(pose);
        return blockerOverlaps;
    }
    void RemoveBlockerFootprint(uint32_t blocker) override { layer2.emplace_back('-', blocker); }
    Prediction GetCurrentPose(uint32_t) const override { return {{7.0f, 7.0f}, {1.0f, 0.0f}}; }
};

GroundLookAhead::Neighbour Neighbour(uint32_t id, const GroundLookAhead* lookAhead, bool moving,
                                     bool sameOwner, float distanceSq)
{
    GroundLookAhead::Neighbour n;
    n.id = id;
    n.lookAhead = lookAhead;
    n.moving = moving;
    n.sameOwner = sameOwner;
    n.distanceToGoalSq = distanceSq;
    return n;
}
}  // namespace

TEST(GroundLookAhead, PredictionAlongThePathOrFromTheDynamics)
{
    FakeHost host;
    GroundLookAhead lookAhead(host);
    lookAhead.SetCounter(-1);
    lookAhead.Tick();  // off: nothing
    EXPECT_EQ(host.placements, 0);

    lookAhead.SetCounter(5);
    lookAhead.Tick();
    EXPECT_EQ(lookAhead.GetCounter(), 4);
    EXPECT_EQ(host.pathSteps, 30);  // 3 s in slices of 0.1 s
    EXPECT_EQ(host.placed.position.y, lookAhead.GetPrediction().position.y);
    EXPECT_NEAR(lookAhead.GetPrediction().position.y, 3.0f, 1e-4f);

    // The driver finishing the path stops the prediction early.
    host.stopAfterSteps = 10;
    lookAhead.Tick();
    EXPECT_EQ(host.pathSteps, 10);
    EXPECT_NEAR(lookAhead.GetPrediction().position.y, 1.0f, 1e-4f);

    // Not driving along a path: the dynamics' own 3-second prediction.
    host.driving = false;
    lookAhead.Tick();
    EXPECT_EQ(lookAhead.GetPrediction().position.x, 103.0f);

    // Paused (stopped, a request waiting, no prediction grid): the counter runs, nothing else.
    const int32_t placements = host.placements;
    host.paused = true;
    lookAhead.Tick();
    EXPECT_EQ(host.placements, placements);
    EXPECT_EQ(lookAhead.GetCounter(), 1);
}

TEST(GroundLookAhead, BlockerModesAndTheirAnswers)
{
    FakeHost northHost;
    GroundLookAhead north(northHost);  // drives north along its path
    north.Tick();
    // Standing units predict with the dynamics' heading.
    FakeHost eastHost;
    eastHost.driving = false;
    eastHost.predictedHeading = {1.0f, 0.0f};
    GroundLookAhead east(eastHost);
    east.Tick();
    ASSERT_EQ(east.GetPrediction().heading.x, 1.0f);
    FakeHost diagonalHost;
    diagonalHost.driving = false;
    diagonalHost.predictedHeading = {0.70710677f, 0.70710677f};  // 45 degrees
    GroundLookAhead diagonal(diagonalHost);
    diagonal.Tick();

    struct Case
    {
        const char* what;
        std::vector<std::vector<GroundLookAhead::Neighbour>> cells;
        int32_t mode;
        int32_t yields, reissues;
        int32_t counter;
        size_t blockers;
    };
    const Case cases[] = {
        {"nothing there", {{}}, GroundLookAhead::kNone, 0, 0, 0, 0},
        {"standing", {{Neighbour(1, &north, false, false, 0.0f)}}, 3, 0, 1, 30, 1},
        {"same way", {{Neighbour(2, &north, true, false, 0.0f)}}, 2, 0, 1, 30, 1},
        {"45 degrees", {{Neighbour(2, &diagonal, true, false, 0.0f)}}, 2, 0, 1, 30, 1},
        // Crossing at right angles: the one farther from its goal yields to the same player's.
        {"crossing, nearer the goal", {{Neighbour(3, &east, true, true, 25.0f)}}, 1, 1, 0, 15, 1},
        {"crossing, farther or another player's",
         {{Neighbour(3, &east, true, true, 150.0f), Neighbour(4, &east, true, false, 1.0f)}},
         GroundLookAhead::kNone,
         0,
         0,
         0,
         0},
        // Units without a record of their own are passed over; the next cell finds one.
        {"second cell",
         {{Neighbour(5, nullptr, false, true, 0.0f)}, {Neighbour(6, &north, false, false, 0.0f)}},
         3,
         0,
         1,
         30,
         1},
    };
    for (const Case& c : cases)
    {
        FakeHost host;
        host.cells = c.cells;
        GroundLookAhead lookAhead(host);
        lookAhead.Tick();
        EXPECT_EQ(lookAhead.GetMode(), c.mode) << c.what;
        EXPECT_EQ(host.yields, c.yields) << c.what;
        EXPECT_EQ(host.reissues, c.reissues) << c.what;
        EXPECT_EQ(lookAhead.GetCounter(), c.counter) << c.what;
        EXPECT_EQ(lookAhead.GetBlockers().size(), c.blockers) << c.what;
        EXPECT_EQ(lookAhead.IsYielding(), c.mode == GroundLookAhead::kYield) << c.what;
    }

    // A unit that already lists the owner as its blocker is not taken; nor anything for a
    // request that only faces a direction.
    FakeHost listing;
    listing.id = 9;
    listing.cells = {{Neighbour(100, &north, false, false, 0.0f)}};
    GroundLookAhead other(listing);
    other.Tick();
    ASSERT_TRUE(other.ListsBlocker(100));
    FakeHost host;
    host.cells = {{Neighbour(9, &other, false, false, 0.0f)}};
    GroundLookAhead lookAhead(host);
    EXPECT_EQ(lookAhead.FindBlockers(), GroundLookAhead::kNone);
    host.cells = {{Neighbour(1, &north, false, false, 0.0f)}};
    host.directionTarget = true;
    EXPECT_EQ(lookAhead.FindBlockers(), GroundLookAhead::kNone);
}

TEST(GroundLookAhead, TheCrossedWaysBlockerIsAnObstacleOnlyAroundTheSearch)
{
    FakeHost otherHost;
    GroundLookAhead other(otherHost);
    other.Tick();
    for (const bool overlaps : {false, true})
    {
        FakeHost host;
        host.blockerOverlaps = overlaps;
        host.cells = {{Neighbour(7, &other, true, false, 0.0f)}};
        GroundLookAhead lookAhead(host);
        lookAhead.PlaceBlocker(GroundLookAhead::kSearchFull);  // no blocker yet: nothing
        EXPECT_TRUE(host.layer2.empty());
        lookAhead.Tick();
        ASSERT_EQ(lookAhead.GetMode(), GroundLookAhead::kWayCrossed);
        // At the blocker's prediction; where that covers the unit, where it stands instead.
        EXPECT_EQ(lookAhead.GetFocus().position.y, other.GetPrediction().position.y);
        lookAhead.PlaceBlocker(2);  // a search of another kind: nothing
        EXPECT_TRUE(host.layer2.empty());
        lookAhead.PlaceBlocker(GroundLookAhead::kSearchLeg);
        lookAhead.RemoveBlocker(GroundLookAhead::kSearchLeg);
        const std::vector<std::pair<char, uint32_t>> kept = {{'+', 7}, {'-', 7}};
        const std::vector<std::pair<char, uint32_t>> moved = {
            {'+', 7}, {'-', 7}, {'+', 7}, {'-', 7}, {'-', 7}};
        EXPECT_EQ(host.layer2, overlaps ? moved : kept);
        if (overlaps)
        {
            EXPECT_EQ(host.layer2Poses[1].position.x, 7.0f);
        }
        // Cooled down or reset: no bracket.
        lookAhead.Reset();
        host.layer2.clear();
        lookAhead.PlaceBlocker(GroundLookAhead::kSearchFull);
        EXPECT_TRUE(host.layer2.empty());
    }
}

TEST(GroundLookAhead, TheSavedRecordReadsBackToTheSameBytesAndDamageIsRefused)
{
    FakeHost northHost;
    GroundLookAhead north(northHost);
    north.Tick();
    FakeHost host;
    host.cells = {{Neighbour(4, &north, true, false, 0.0f)}};
    GroundLookAhead lookAhead(host);
    lookAhead.Tick();
    ASSERT_EQ(lookAhead.GetMode(), GroundLookAhead::kWayCrossed);
    WorldCommandWriteStream first{WorldCommandWriteStream::SavedRecord{}};
    lookAhead.Save(first);
    const std::vector<uint8_t> bytes = testsupport::AsVector(first.GetBytes());

    FakeHost loadedHost;
    GroundLookAhead loaded(loadedHost);
    WorldCommandReadStream reader(bytes);
    ASSERT_TRUE(loaded.Load(reader));
    EXPECT_TRUE(reader.Finish("avoidance"));
    WorldCommandWriteStream second{WorldCommandWriteStream::SavedRecord{}};
    loaded.Save(second);
    EXPECT_EQ(testsupport::AsVector(second.GetBytes()), bytes);
    EXPECT_EQ(loaded.GetBlockers(), lookAhead.GetBlockers());

    // Truncated, a mode out of range, a blocker count beyond 24, a position that is not a number:
    // refused, nothing changed.
    std::vector<std::vector<uint8_t>> damaged;
    damaged.emplace_back(bytes.begin(), bytes.end() - 2);
    std::vector<uint8_t> badMode = bytes;
    badMode[0] = 9;
    damaged.push_back(badMode);
    std::vector<uint8_t> badCount = bytes;
    badCount[bytes.size() - 8] = 200;
    damaged.push_back(badCount);
    // The focus position's x (after the mode and the counter) made a NaN.
    std::vector<uint8_t> notFinite = bytes;
    const uint8_t nan[4] = {0x00, 0x00, 0xC0, 0x7F};
    std::copy(std::begin(nan), std::end(nan), notFinite.begin() + 8);
    damaged.push_back(notFinite);
    for (const std::vector<uint8_t>& data : damaged)
    {
        GroundLookAhead fresh(loadedHost);
        WorldCommandReadStream bad(data);
        EXPECT_FALSE(fresh.Load(bad) && bad.Finish("avoidance"));
        EXPECT_EQ(fresh.GetMode(), GroundLookAhead::kNone);
        EXPECT_TRUE(fresh.GetBlockers().empty());
    }
}
