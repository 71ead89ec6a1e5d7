// Shot scatter: the cone and band of a shot, the distance brackets of a burst and the counter
// that sweeps them, the tilted shots that stay in the air, the scatter zone's width and band,
// and the settings reader's guard against a pattern of no ground brackets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/target/target.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/weapon/shotscatter.h"
#include "support/contentcapture.h"

namespace
{
using simtest::kEnemy;

class ShotScatterTest : public ::testing::Test
{
protected:
    ShotScatterTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        sim.world.UnLockRandom();
    }
    // The distance from the origin of the impact of one shot at 20 units along +x.
    float ShotDistance(const ScatterSettings& settings, int32_t& counter, bool& grounded,
                       Math::Vector3f& impact)
    {
        EXPECT_TRUE(ComputeScatterImpact({20.0f, 0.0f, 0.0f}, settings, false, {}, counter,
                                         grounded, impact, true, false));
        return std::sqrt(impact.x * impact.x + impact.z * impact.z);
    }

    simtest::SimWorld sim;
};

TEST_F(ShotScatterTest, ConeAndBandOfAShot)
{
    struct Case
    {
        float distance;
        float ratio;
        float distanceScatter;
    };
    const Case cases[] = {{20.0f, 0.3f, 6.0f}, {50.0f, 0.3f, 10.0f}, {2.0f, 2.0f, 2.0f}};
    for (const Case& c : cases)
    {
        ScatterSettings settings;
        settings.distanceScatterRatio = c.ratio;
        const ScatterResult result = ComputeScatter(settings, c.distance, false, 0);
        EXPECT_FLOAT_EQ(result.distanceScatter, c.distanceScatter) << c.distance;
        EXPECT_FLOAT_EQ(result.minDistance, c.distance - c.distanceScatter) << c.distance;
        EXPECT_FLOAT_EQ(result.maxDistance, c.distance + c.distanceScatter) << c.distance;
        EXPECT_NEAR(result.angle, 0.0873f, 1e-4f);
        EXPECT_EQ(result.angleOffset, 0.0f);
    }
    // The fog multipliers; the sideways pattern splits the cone.
    ScatterSettings settings;
    settings.fowAngleMultiplier = 2.0f;
    settings.fowDistanceMultiplier = 0.5f;
    EXPECT_FLOAT_EQ(ComputeScatter(settings, 20.0f, true, 0).distanceScatter, 3.0f);
    EXPECT_NEAR(ComputeScatter(settings, 20.0f, true, 0).angle, 0.1745f, 1e-4f);
    settings.burstPatternEnable = true;
    settings.patternDirectionForward = false;
    settings.groundBracketCount = 2;
    const ScatterResult sideways = ComputeScatter(settings, 20.0f, false, -1);
    EXPECT_NEAR(sideways.angle, 0.0873f / 2.0f, 1e-4f);
    EXPECT_NEAR(sideways.angleOffset, 0.0f, 1e-6f);
}

TEST_F(ShotScatterTest, BracketsSweepFarToNearAndBackAndStayInTheirZone)
{
    ScatterSettings settings;
    settings.angleScatter = 0.0f;
    settings.burstPatternEnable = true;
    settings.groundBracketCount = 3;
    settings.airBracketCount = 0;
    const float dS = 6.0f;
    // The draw ranges of the three brackets, as fractions of dS.
    const float low[3] = {-1.0f, -7.0f / 9.0f, -1.0f / 9.0f};
    const float high[3] = {-7.0f / 9.0f, -1.0f / 9.0f, 1.0f};
    int32_t counter = -2;
    std::vector<int32_t> brackets;
    for (int shot = 0; shot < 8; ++shot)
    {
        const int32_t bracket = std::abs(counter);
        brackets.push_back(bracket);
        const ScatterResult zone = ComputeScatter(settings, 20.0f, false, counter);
        bool grounded = false;
        Math::Vector3f impact;
        const float distance = ShotDistance(settings, counter, grounded, impact);
        const float draw = distance - 20.0f;
        EXPECT_GE(draw, low[bracket] * dS - 1e-4f) << shot;
        EXPECT_LE(draw, high[bracket] * dS + 1e-4f) << shot;
        // The zone of the counter the shot was fired with holds its impact.
        EXPECT_GE(distance, zone.minDistance - 1e-4f) << shot;
        EXPECT_LE(distance, zone.maxDistance + 1e-4f) << shot;
        EXPECT_TRUE(grounded);
    }
    EXPECT_EQ(brackets, (std::vector<int32_t>{2, 1, 0, 1, 2, 2, 1, 0}));
    // A bracket that is always delayed never changes.
    settings.delayBracketChangeChance = 1.0f;
    counter = 1;
    bool grounded = false;
    Math::Vector3f impact;
    ShotDistance(settings, counter, grounded, impact);
    EXPECT_EQ(counter, 1);
}

TEST_F(ShotScatterTest, TiltedShotsStayInTheAirFromHalfAUnitUp)
{
    struct Case
    {
        float tiltDegrees;
        bool grounded;
    };
    // At about 20 units a tilt of 0.5 degrees rises under 0.2; one of 10 degrees over 3.
    const Case cases[] = {{0.5f, true}, {10.0f, false}};
    for (const Case& c : cases)
    {
        ScatterSettings settings;
        settings.angleScatter = 0.0f;
        settings.tiltScatterChance = 1.0f;
        settings.minTiltAngle = c.tiltDegrees;
        settings.maxTiltAngle = c.tiltDegrees;
        int32_t counter = 0;
        bool grounded = !c.grounded;
        Math::Vector3f impact;
        ASSERT_TRUE(ComputeScatterImpact({20.0f, 0.0f, 0.0f}, settings, false, {}, counter,
                                         grounded, impact, true, false));
        EXPECT_EQ(grounded, c.grounded) << c.tiltDegrees;
        if (c.grounded)
        {
            EXPECT_EQ(impact.y, 0.0f);
        }
        else
        {
            EXPECT_GE(impact.y, 0.5f);
        }
    }
}

TEST_F(ShotScatterTest, DegenerateAndEmptySettings)
{
    ScatterSettings none;
    none.angleScatter = 0.0f;
    none.distanceScatterRatio = 0.0f;
    none.distanceScatterMax = 0.0f;
    int32_t counter = 0;
    bool grounded = false;
    Math::Vector3f impact{7.0f, 7.0f, 7.0f};
    EXPECT_FALSE(ComputeScatterImpact({20.0f, 0.0f, 0.0f}, none, false, {}, counter, grounded,
                                      impact, true, false));
    EXPECT_EQ(impact.x, 7.0f);
    const uint32_t draws = sim.world.GetRandomDrawCount();
    EXPECT_FALSE(ComputeScatterImpact({3.0f, 0.0f, 3.0f}, ScatterSettings{}, false,
                                      {3.0f, 0.0f, 3.0f}, counter, grounded, impact, true, false));
    EXPECT_EQ(impact, (Math::Vector3f{3.0f, 0.0f, 3.0f}));
    EXPECT_EQ(sim.world.GetRandomDrawCount(), draws);
}

TEST_F(ShotScatterTest, ZoneIsAtLeastThreeWideAndKeepsToItsBand)
{
    const PropertyBagGroup* blueprint = sim.blueprints.Make("unit", {});
    // A shot at 5 units: the cone of 5 degrees is 0.44 across there, widened to 3.
    struct Case
    {
        float x;
        float z;
        bool inside;
    };
    const Case cases[] = {
        {5.0f, 1.2f, true},   // widened cone
        {5.0f, 2.0f, false},  // beyond half of 3 across
        {3.0f, 0.0f, false},  // nearer than the band (5 - 1.5)
        {6.4f, 0.0f, true},   // inside the band
        {6.6f, 0.0f, false},  // farther than the band (5 + 1.5)
    };
    std::vector<const Entity*> expected;
    for (const Case& c : cases)
    {
        const Entity* entity = sim.Spawn(blueprint, kEnemy, c.x, c.z);
        if (c.inside)
        {
            expected.push_back(entity);
        }
    }
    Target shooter;
    shooter.SetPosition({0.0f, 0.0f, 0.0f});
    EntityGroupTemp found;
    ASSERT_TRUE(CollectEntitiesInScatterZone({5.0f, 0.0f, 0.0f}, ScatterSettings{}, shooter,
                                             0xFFFFFFFFu, 0, nullptr, found));
    std::vector<const Entity*> got;
    for (size_t i = 0; i < found.size(); ++i)
    {
        got.push_back(found[i]);
    }
    std::sort(got.begin(), got.end(),
              [](const Entity* a, const Entity* b) { return a->GetID() < b->GetID(); });
    EXPECT_EQ(got, expected);
    // A shooter kind that has no position, and a shot at the shooter's own place.
    Target direction;
    direction.SetDirection({1.0f, 0.0f, 0.0f});
    EXPECT_FALSE(CollectEntitiesInScatterZone({5.0f, 0.0f, 0.0f}, ScatterSettings{}, direction,
                                              0xFFFFFFFFu, 0, nullptr, found));
    EXPECT_TRUE(CollectEntitiesInScatterZone({0.0f, 0.0f, 0.0f}, ScatterSettings{}, shooter,
                                             0xFFFFFFFFu, 0, nullptr, found));
    EXPECT_EQ(found.size(), 0u);
}

ScatterSettings Read(const char* text)
{
    AttributeTree tree;
    AttrReadError error;
    EXPECT_TRUE(AttrText::Parse(text, tree, error));
    AttributesInterface attributes(tree, "test");
    ScatterSettings settings;
    settings.Load(attributes, "weapons\\mortar");
    return settings;
}

TEST(ScatterSettings, ReadWithDefaultsAndGuards)
{
    const ScatterSettings defaults = Read("attrib 1\n");
    EXPECT_EQ(defaults.angleScatter, 5.0f);
    EXPECT_EQ(defaults.distanceScatterRatio, 0.3f);
    EXPECT_EQ(defaults.tiltMaxDistance, 10.0f);
    EXPECT_EQ(defaults.groundBracketCount, 1);
    EXPECT_TRUE(defaults.patternDirectionForward);

    testsupport::ContentCapture capture;
    const ScatterSettings read = Read(
        "attrib 1\ndistance = { distance_scatter_max = 15 }\n"
        "tilt = { max_tilt_angle = 20, min_tilt_angle = 30 }\n"
        "pattern = { burst_pattern_enable = true, distance_bracket_count_ground = 0 }\n");
    EXPECT_EQ(read.distanceScatterMax, 15.0f);
    EXPECT_EQ(read.tiltMaxDistance, 15.0f);  // raised to the distance maximum
    EXPECT_EQ(read.minTiltAngle, 20.0f);     // held below the maximum
    EXPECT_EQ(read.groundBracketCount, 1);
    EXPECT_EQ(capture.Count("ground brackets"), 1u);
    // The pattern then scatters as with one bracket, never dividing by 0.
    const ScatterResult result = ComputeScatter(read, 20.0f, false, 0);
    EXPECT_TRUE(std::isfinite(result.maxDistance));
    EXPECT_FLOAT_EQ(result.maxDistance, result.minDistance + 2.0f * result.distanceScatter);
}
}  // namespace
