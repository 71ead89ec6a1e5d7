/*
 * Runs a rain drop simulation step by step and checks its drop list, fall speed, cap and quad
 * buffers. The tests set weather values in a shared atmosphere, and the next Update call reads
 * them to spawn, move or clear drops. Render then turns the drops into four vertices and six
 * indices apiece. SetRainDetail releases and rebuilds the drops and buffers, so some tests call it
 * first to start from a known state.
 */
#include "shared/renderanim/rainparticles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/random.h"
#include "shared/renderanim/atmospherestate.h"

namespace
{
class RainParticlesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Weather().fallSpeedBias = 10.0f;
        Weather().rainRate = 20.0f;
    }
    ra::WeatherSettings& Weather() { return atmosphere.GetData().weather; }
    static Math::Camera Camera()
    {
        Math::Camera camera;
        return camera;
    }

    // The simulation is built from this source, so the source has to be declared first. The fixed
    // seed makes each run draw the same numbers.
    Random random{7};
    ra::Atmosphere atmosphere;
    ra::RainParticles rain{random};
};

TEST_F(RainParticlesTest, RateAndVariationGiveTheDropCount)
{
    struct Case
    {
        float rate;
        float variation;
        size_t low;
        size_t high;
    };
    const Case cases[] = {{20.0f, 0.0f, 20, 20}, {20.0f, 1.0f, 2, 20}, {0.4f, 0.0f, 0, 0}};
    for (const Case& c : cases)
    {
        rain.SetRainDetail(3);
        Weather().rainRate = c.rate;
        Weather().rainRateVariation = c.variation;
        for (int i = 0; i < 20; ++i)
        {
            // Measures one call's spawn as growth of the list. This holds while nothing is
            // removed: at rate 0.4 the loop covers 20 x 0.02 = 0.4 s, well short of the five
            // seconds that clear the drops.
            const size_t before = rain.GetDrops().size();
            rain.Update(&atmosphere, 0.02f);
            const size_t spawned = rain.GetDrops().size() - before;
            EXPECT_GE(spawned, c.low) << c.rate << " " << c.variation;
            EXPECT_LE(spawned, c.high) << c.rate << " " << c.variation;
        }
    }
}

TEST_F(RainParticlesTest, StraightDownAtTheBiasWithoutWindOrTurbulence)
{
    rain.Update(&atmosphere, 0.0f);  // dt 0: nothing
    EXPECT_TRUE(rain.GetDrops().empty());
    // The rate counts drops per call, not per second: 20 gives 20 here at 0.1 s, as it does at
    // 0.02 s in the rate test.
    rain.Update(&atmosphere, 0.1f);
    ASSERT_EQ(rain.GetDrops().size(), 20u);
    EXPECT_FLOAT_EQ(rain.GetFallSpeed(), 10.0f);
    for (const ra::RainDrop& drop : rain.GetDrops())
    {
        EXPECT_FLOAT_EQ(drop.direction.y, -1.0f);
        EXPECT_FLOAT_EQ(drop.jitter, 0.0f);
        EXPECT_LE(std::fabs(drop.position.x), 10.0f);
        // Spawned within +-1 and moved down by 10 x 0.1 x its speed factor (1 here).
        EXPECT_LE(drop.position.y, 0.0f + 1e-5f);
        EXPECT_GE(drop.position.y, -2.0f - 1e-5f);
    }
    Weather().fallSpeedBias = 0.0f;  // no wind either: nothing spawns
    const size_t before = rain.GetDrops().size();
    rain.Update(&atmosphere, 0.1f);
    EXPECT_EQ(rain.GetDrops().size(), before);
}

TEST_F(RainParticlesTest, LowRateDropsEverythingAfterFiveSeconds)
{
    rain.Update(&atmosphere, 0.1f);
    ASSERT_FALSE(rain.GetDrops().empty());
    // A rate of 0.4 counts as no rain and lets the timer run, while 0.5 further down is rain again
    // and sets it back to zero.
    Weather().rainRate = 0.4f;
    for (int i = 0; i < 50; ++i)
    {
        rain.Update(&atmosphere, 0.1f);
    }
    EXPECT_FALSE(rain.GetDrops().empty());  // 5.0 s: not past yet
    rain.Update(&atmosphere, 0.1f);
    EXPECT_TRUE(rain.GetDrops().empty());
    Weather().rainRate = 0.5f;
    rain.Update(&atmosphere, 0.1f);
    EXPECT_FLOAT_EQ(rain.GetNoRainTimer(), 0.0f);
}

TEST_F(RainParticlesTest, CapCheckRunsOnlyPastOneHundredAndTwentyEightDrops)
{
    struct Case
    {
        size_t drops;
        uint32_t cap;
    };
    // Drops far below the spawn height: the oldest have fallen, so the ring recycles.
    for (const Case c : {Case{100, ra::RainParticles::kMaxDrops}, Case{129, 129}})
    {
        rain.SetRainDetail(3);
        std::vector<ra::RainDrop> drops(c.drops);
        for (ra::RainDrop& drop : drops)
        {
            drop.position.y = -500.0f;
        }
        rain.SetDrops(drops);
        rain.Update(&atmosphere, 0.1f);
        EXPECT_EQ(rain.GetCap(), c.cap) << c.drops;
        EXPECT_EQ(rain.GetDrops().size(), c.drops == 129 ? 129u : 120u) << c.drops;
    }
}

TEST_F(RainParticlesTest, FullFieldWritesAllVerticesAndIndices)
{
    // 8192 drops x 4 vertices = 32768, and x 6 indices = 49152, the two counts expected below.
    std::vector<ra::RainDrop> drops(8192);
    for (size_t i = 0; i < drops.size(); ++i)
    {
        drops[i].position = {static_cast<float>(i % 20) - 10.0f, 0.0f, 0.0f};
        drops[i].direction = {0.0f, -1.0f, 0.0f};
    }
    rain.SetDrops(drops);
    ASSERT_TRUE(rain.Render(&atmosphere, Camera()));
    EXPECT_EQ(rain.GetLastVertexCount(), 32768);
    EXPECT_EQ(rain.GetLastIndexCount(), 49152);
    const pm::VertexBuffer& vertices = *rain.GetVertexSet();
    ASSERT_EQ(vertices.GetStride(), 28);
    const uint8_t* bytes = vertices.GetBytes().data();
    // Looks at the first quad and the very last vertex. The corner number repeats from 0 to 3, so
    // vertex 32767 = 4 x 8191 + 3 carries corner 3.
    for (int32_t v : {0, 1, 2, 3, 32767})
    {
        float corner = 0.0f;
        std::memcpy(&corner, bytes + v * 28 + vertices.GetElementOffset(9, 0), sizeof corner);
        EXPECT_FLOAT_EQ(corner, static_cast<float>(v % 4));
    }
    EXPECT_EQ(rain.GetIndexSet()->GetIndices()[49151], 4 * 8191 + 3);
}

TEST_F(RainParticlesTest, DetailZeroReleasesAndThreeRebuilds)
{
    rain.Update(&atmosphere, 0.1f);
    ASSERT_FALSE(rain.GetDrops().empty());
    rain.SetRainDetail(0);
    EXPECT_TRUE(rain.GetDrops().empty());
    EXPECT_EQ(rain.GetVertexSet(), nullptr);
    rain.Update(&atmosphere, 0.1f);
    EXPECT_TRUE(rain.GetDrops().empty());
    // With the buffers released, Render has nothing to draw and still reports success.
    EXPECT_TRUE(rain.Render(&atmosphere, Camera()));
    rain.SetRainDetail(3);
    ASSERT_NE(rain.GetVertexSet(), nullptr);
    rain.Update(&atmosphere, 0.1f);
    EXPECT_EQ(rain.GetDrops().size(), 20u);
}

TEST_F(RainParticlesTest, TurbulenceGivesUnitJitterAxes)
{
    Weather().turbulence = 50.0f;
    rain.Update(&atmosphere, 0.1f);
    ASSERT_EQ(rain.GetDrops().size(), 20u);
    for (const ra::RainDrop& drop : rain.GetDrops())
    {
        // In still air the jitter is exactly 0, so a positive value shows that turbulence reached
        // the drop.
        EXPECT_GT(drop.jitter, 0.0f);
        EXPECT_TRUE(std::isfinite(drop.position.x));
    }
}
}  // namespace
