#include "game/gamemod/simulation/dynamics/groundlookahead.h"

#include <gtest/gtest.h>

#include <map>

#include "game/gamemod/simulation/dynamics/pathsubstatedecisions.h"

namespace
{
using Prediction = GroundLookAhead::Prediction;

// A dynamics that drives north at 1 unit a second along its path.
class FakeHost final : public IGroundLookAheadHost
{
public:
    int32_t subState = PathSubStateDecisions::SS_FollowingPath;
    float speed = 1.0f;
    bool suspended = false;
    int32_t pathingMode = 0;
    float distanceToTarget = 10.0f;
    Math::Vector2f predictedHeading{0.0f, 1.0f};
    std::vector<std::vector<GroundLookAhead::Neighbour>> probes;
    int32_t followerSteps = 0;
    int32_t stopAfterSteps = 1000;
    int32_t stamps = 0;
    int32_t refreshes = 0;
    int32_t repaths = 0;
    Prediction stamped{};
    bool layer2Overlaps = false;
    std::vector<std::pair<char, uint32_t>> layer2;

    int32_t GetPathSubState() const override { return subState; }
    bool IsSuspended() const override { return suspended; }
    bool HasOccupancyMap() const override { return true; }
    float GetSpeed() const override { return speed; }
    void BeginFollowerCopy() override { followerSteps = 0; }
    int32_t StepFollowerCopy(float step, Prediction& pose) override
    {
        ++followerSteps;
        pose.position.y += step * speed;
        return followerSteps >= stopAfterSteps ? 2 : 4;
    }
    Prediction GetPredictedPosition(float seconds) const override
    {
        return {{100.0f + seconds, 0.0f}, predictedHeading};
    }
    void ClampInsideWorld(Math::Vector2f& p) const override { p.y = std::min(p.y, 50.0f); }
    void StampLayer1(const Prediction& pose) override
    {
        ++stamps;
        stamped = pose;
    }
    int32_t GetPathingMode() const override { return pathingMode; }
    float GetLookAheadDistance() const override { return 2.0f; }
    uint32_t GetProbeCount() const override { return static_cast<uint32_t>(probes.size()); }
    std::vector<GroundLookAhead::Neighbour> QueryProbe(uint32_t probe) const override
    {
        return probes[probe];
    }
    float GetDistanceToTarget() const override { return distanceToTarget; }
    void RefreshPath() override { ++refreshes; }
    void RequestRepath() override { ++repaths; }
    bool StampLayer2(uint32_t id, const Prediction&) override
    {
        layer2.emplace_back('+', id);
        return layer2Overlaps;
    }
    void RemoveLayer2(uint32_t id, const Prediction&) override { layer2.emplace_back('-', id); }
    Prediction GetCurrentPose(uint32_t) const override { return {}; }
};

GroundLookAhead::Neighbour Neighbour(uint32_t id, const GroundLookAhead* lookAhead, bool moving,
                                     bool sameOwner, float distance)
{
    GroundLookAhead::Neighbour n;
    n.id = id;
    n.lookAhead = lookAhead;
    n.moving = moving;
    n.sameOwner = sameOwner;
    n.distanceToTarget = distance;
    return n;
}
}  // namespace

TEST(GroundLookAhead, PredictionAlongThePathOrFromTheDynamics)
{
    FakeHost host;
    GroundLookAhead lookAhead(host);
    lookAhead.Tick();  // off: nothing
    EXPECT_EQ(host.stamps, 0);

    lookAhead.SetCountdown(5);
    lookAhead.Tick();
    EXPECT_EQ(lookAhead.GetCountdown(), 4);
    EXPECT_EQ(host.followerSteps, 30);  // 3 s in steps of 0.1 s
    EXPECT_EQ(host.stamped.position.y, lookAhead.GetOwnPrediction().position.y);
    EXPECT_NEAR(lookAhead.GetOwnPrediction().position.y, 3.0f, 1e-4f);

    // The follower finishing stops the prediction early.
    host.stopAfterSteps = 10;
    lookAhead.Tick();
    EXPECT_EQ(host.followerSteps, 10);
    EXPECT_NEAR(lookAhead.GetOwnPrediction().position.y, 1.0f, 1e-4f);

    // Standing still: the dynamics' own 3-second prediction.
    host.speed = 0.0f;
    lookAhead.Tick();
    EXPECT_EQ(lookAhead.GetOwnPrediction().position.x, 103.0f);

    // Stopped or suspended: no stamp.
    const int32_t stamps = host.stamps;
    host.subState = PathSubStateDecisions::SS_Stop;
    lookAhead.Tick();
    host.subState = PathSubStateDecisions::SS_FollowingPath;
    host.suspended = true;
    lookAhead.Tick();
    EXPECT_EQ(host.stamps, stamps);
}

TEST(GroundLookAhead, ClassificationKindsAndTheirAnswers)
{
    FakeHost northA;
    GroundLookAhead north(northA);  // predicted heading north
    north.SetCountdown(0);
    north.Tick();
    // A standing unit predicts with the dynamics' heading: east.
    FakeHost eastHost;
    eastHost.speed = 0.0f;
    eastHost.predictedHeading = {1.0f, 0.0f};
    GroundLookAhead crossing(eastHost);
    crossing.SetCountdown(0);
    crossing.Tick();
    ASSERT_EQ(crossing.GetOwnPrediction().heading.x, 1.0f);

    struct Case
    {
        std::vector<std::vector<GroundLookAhead::Neighbour>> probes;
        int32_t kind;
        int32_t refreshes, repaths;
        int32_t countdown;
    };
    const Case cases[] = {
        {{{}}, GroundLookAhead::kNone, 0, 0, 0},
        // Not moving: standing blocker, new path.
        {{{Neighbour(1, &north, false, false, 0.0f)}}, GroundLookAhead::kStanding, 0, 1, 30},
        // Heading the same way (0 degrees): head-on class, new path.
        {{{Neighbour(2, &north, true, false, 0.0f)}}, GroundLookAhead::kCrossingMover, 0, 1, 30},
        // At right angles: not head-on; the same owner nearer the goal is recorded (kind 1).
        {{{Neighbour(3, &crossing, true, true, 5.0f)}}, GroundLookAhead::kSameOwnerAhead, 1, 0, 15},
        // ... but not when it is further from the goal, nor another owner's.
        {{{Neighbour(3, &crossing, true, true, 15.0f), Neighbour(4, &crossing, true, false, 1.0f)}},
         GroundLookAhead::kNone,
         0,
         0,
         0},
        // Units without a look-ahead are skipped; a later probe finds the blocker.
        {{{Neighbour(5, nullptr, false, true, 0.0f)}, {Neighbour(6, &north, false, false, 0.0f)}},
         GroundLookAhead::kStanding,
         0,
         1,
         30},
    };
    for (const Case& c : cases)
    {
        FakeHost host;
        host.probes = c.probes;
        GroundLookAhead lookAhead(host);
        lookAhead.SetCountdown(0);
        lookAhead.Tick();
        EXPECT_EQ(lookAhead.GetKind(), c.kind);
        EXPECT_EQ(host.refreshes, c.refreshes);
        EXPECT_EQ(host.repaths, c.repaths);
        EXPECT_EQ(lookAhead.GetCountdown(), c.countdown);
    }
    // Pathing mode 5 never classifies.
    FakeHost host;
    host.pathingMode = 5;
    host.probes = {{Neighbour(1, &north, false, false, 0.0f)}};
    GroundLookAhead lookAhead(host);
    EXPECT_EQ(lookAhead.Classify(), GroundLookAhead::kNone);
}

TEST(GroundLookAhead, HeadOnBlockerStampedAndTakenOffWhereItOverlaps)
{
    FakeHost otherHost;
    GroundLookAhead other(otherHost);
    other.SetCountdown(0);
    other.Tick();
    for (const bool overlaps : {false, true})
    {
        FakeHost host;
        host.layer2Overlaps = overlaps;
        host.probes = {{Neighbour(7, &other, true, false, 0.0f)}};
        GroundLookAhead lookAhead(host);
        lookAhead.SetCountdown(0);
        lookAhead.StampHeadOnBlocker();  // countdown 0: nothing
        EXPECT_TRUE(host.layer2.empty());
        lookAhead.Tick();
        ASSERT_EQ(lookAhead.GetKind(), GroundLookAhead::kCrossingMover);
        lookAhead.StampHeadOnBlocker();
        const std::vector<std::pair<char, uint32_t>> kept = {{'+', 7}, {'+', 7}};
        const std::vector<std::pair<char, uint32_t>> removed = {
            {'+', 7}, {'-', 7}, {'+', 7}, {'-', 7}};
        EXPECT_EQ(host.layer2, overlaps ? removed : kept);
    }
}
