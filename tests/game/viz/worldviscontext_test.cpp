// The giant shadow map: its texture name, its scrolling offsets and its "VIZW" settings.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/prismel/shaderglobals.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/rainparticles.h"
#include "shared/renderanim/rainsplashmaker.h"
#include "support/renderdevice.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Runs the callback against a chunk writer on a memory stream and returns a copy of the bytes. The
// Chunky sits in an inner scope so that it is destroyed before the buffer is copied, and the copy
// no longer depends on the stream.
Bytes Write(const std::function<void(fs::Chunky&)>& write)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        write(chunky);
    }
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// Reads straight from the caller's bytes, which therefore have to outlive the call. Only the
// reader's own result is returned, so tests can expect a refusal as well as a success.
bool Read(const Bytes& bytes, GiantShadowMap& map)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky chunky(stream);
    return ReadGiantShadowMapSettings(chunky, map);
}

// A "VIZW" folder around the map's own writer.
Bytes WriteVisuals(const GiantShadowMap& map)
{
    return Write(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("VIZW", 1000);
            EXPECT_TRUE(WriteGiantShadowMapSettings(chunky, map));
            chunky.PopChunk();
        });
}

// Both components start at -1, outside the unit range the offsets wrap into, so a lookup that
// writes nothing cannot pass for a valid offset.
Math::Vector2f Published(const char* name)
{
    float values[2] = {-1.0f, -1.0f};
    EXPECT_TRUE(pm::ShaderGlobals::Get(name, 3, values)) << name;
    return {values[0], values[1]};
}

bool PublishedBool(const char* name)
{
    // Starts as true because the callers expect false; a lookup that leaves the value alone then
    // fails the test.
    bool value = true;
    EXPECT_TRUE(pm::ShaderGlobals::Get(name, 10, &value)) << name;
    return value;
}

class GiantShadowMapTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        // A fatal failure in SetUp skips the test body, so no test runs without its device;
        // TearDown is still called.
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
    }
    void TearDown() override
    {
        // The shader globals are static and outlive the test, so without this reset a value
        // published here would be visible to the next test. It runs while the device is still up.
        pm::ShaderGlobals::Reset();
        testsupport::StopTestDevice();
    }
};
}  // namespace

TEST_F(GiantShadowMapTest, TheSameNameInAnotherCaseIsNotLoadedAgainButStoredAndPublished)
{
    GiantShadowMap map;
    map.SetTexture("Clouds_A.dds");
    // The count goes up for a load that is tried, not for one that succeeds: the file is missing,
    // yet the count is 1.
    EXPECT_EQ(map.GetLoadCount(), 1);
    EXPECT_FALSE(map.HasTexture());  // no such file in the test data
    EXPECT_FALSE(PublishedBool("giantShadowMapEnabled"));

    // Set to true by hand, so that reading false afterwards proves the next SetTexture published
    // the flag again even though it skipped the load.
    pm::ShaderGlobals::SetBool("giantShadowMapEnabled", true);
    map.SetTexture("CLOUDS_a.DDS");
    EXPECT_EQ(map.GetLoadCount(), 1);
    EXPECT_EQ(map.GetName(), "CLOUDS_a.DDS");
    EXPECT_FALSE(PublishedBool("giantShadowMapEnabled"));

    map.SetTexture("other.dds");
    EXPECT_EQ(map.GetLoadCount(), 2);
    // The empty name releases the texture without counting as a load: the count is 2 before it and
    // 3 only after the name that follows. Without the release, the repeated "other.dds" would
    // match the stored name and be skipped.
    map.SetTexture("");
    EXPECT_EQ(map.GetName(), "");
    EXPECT_FALSE(map.HasTexture());
    map.SetTexture("other.dds");  // after the release it loads again
    EXPECT_EQ(map.GetLoadCount(), 3);
}

TEST_F(GiantShadowMapTest, OffsetsScrollAlongTheWindOnlyWhenAskedAndMoving)
{
    GiantShadowMap map;
    map.shadowSpeed = 0.25f;
    map.waterSpeed = 0.5f;
    map.shadowScroll = 1;
    map.waterScroll = 2;  // only 1 scrolls
    // A non-zero start tells a frozen offset from one reset to 0. Both numbers are exact in
    // binary, which is why the checks below can compare with EXPECT_EQ.
    map.waterOffset = {0.125f, 0.375f};

    // The step is speed times seconds along (sin, cos) of the heading in degrees: 0.25 x 1 x (0,
    // 1) adds 0.25 to y and nothing to x.
    map.Scroll(0.0f, 1.0f);  // heading 0: along +y only
    EXPECT_EQ(map.shadowOffset.x, 0.0f);
    EXPECT_FLOAT_EQ(map.shadowOffset.y, 0.25f);
    EXPECT_EQ(map.waterOffset.x, 0.125f);
    EXPECT_EQ(map.waterOffset.y, 0.375f);
    EXPECT_FLOAT_EQ(Published("giantShadowMapOffset").y, 0.25f);
    EXPECT_EQ(Published("waterObjectOffset").y, 0.375f);  // published while frozen too

    const Math::Vector2f before = map.shadowOffset;
    // Heading 77 would move both axes if any time passed, so unchanged offsets show that the step
    // scales with the time.
    map.Scroll(77.0f, 0.0f);  // paused
    EXPECT_EQ(map.shadowOffset.x, before.x);
    EXPECT_EQ(map.shadowOffset.y, before.y);

    // At 90 degrees the whole step goes to x, while y keeps the 0.25 from the first call. The
    // checks allow a small error because the float cosine of 90 degrees is not exactly 0.
    map.Scroll(90.0f, 1.0f);
    EXPECT_NEAR(map.shadowOffset.x, 0.25f, 1e-6f);
    EXPECT_NEAR(map.shadowOffset.y, 0.25f, 1e-6f);
}

TEST_F(GiantShadowMapTest, OffsetsWrapIntoTheUnitAndKeepTheirPrecision)
{
    GiantShadowMap map;
    map.shadowScroll = 1;
    map.waterScroll = 1;
    map.shadowSpeed = 0.37f;
    // A negative speed makes the offset cross 0 downwards, where a plain remainder would stay
    // negative. The first step moves y by about -1.9 / 30 x 0.866 = -0.055, which has to be stored
    // as about 0.945.
    map.waterSpeed = -1.9f;
    const float dt = 1.0f / 30.0f;
    const float heading = 30.0f;
    const float radians = heading * 0.017453292f;
    // The unwrapped positions, kept in double from the same float steps.
    const double shadowStep[2] = {static_cast<double>(0.37f * dt * std::sin(radians)),
                                  static_cast<double>(0.37f * dt * std::cos(radians))};
    const double waterStep[2] = {static_cast<double>(-1.9f * dt * std::sin(radians)),
                                 static_cast<double>(-1.9f * dt * std::cos(radians))};
    // That is 216000 steps. Shadow x moves about 0.00617 a step, so the plain sum ends near 1332,
    // where neighbouring floats are about 0.00012 apart and each addition is rounded by up to half
    // of that.
    constexpr int kSteps = 30 * 60 * 60 * 2;  // two hours at 30 frames a second
    float unwrapped = 0.0f;  // what the shadow offset's x would be without the wrap
    for (int i = 0; i < kSteps; ++i)
    {
        unwrapped += static_cast<float>(shadowStep[0]);
        map.Scroll(heading, dt);
        // These are ASSERTs so that the first offset outside [0, 1) ends the test instead of
        // repeating the failure for the remaining steps.
        ASSERT_GE(map.shadowOffset.x, 0.0f);
        ASSERT_LT(map.shadowOffset.x, 1.0f);
        ASSERT_GE(map.waterOffset.y, 0.0f);
        ASSERT_LT(map.waterOffset.y, 1.0f);
    }
    const auto fraction = [](double x) { return x - std::floor(x); };
    const auto near = [](float got, double expected)
    {
        // Distance around the unit circle.
        const double d = std::fabs(static_cast<double>(got) - expected);
        // Offsets just either side of the seam are close together: 0.999 against 0.001 gives d =
        // 0.998 and a distance of 0.002.
        return std::min(d, 1.0 - d);
    };
    // Within half a percent of the map after two hours; unwrapped, the fraction is lost.
    const double wrappedError = near(map.shadowOffset.x, fraction(shadowStep[0] * kSteps));
    EXPECT_LT(wrappedError, 5e-3);
    EXPECT_LT(near(map.shadowOffset.y, fraction(shadowStep[1] * kSteps)), 5e-3);
    EXPECT_LT(near(map.waterOffset.x, fraction(waterStep[0] * kSteps)), 5e-3);
    EXPECT_LT(near(map.waterOffset.y, fraction(waterStep[1] * kSteps)), 5e-3);
    // Shows that the wrap is what keeps the precision: the plain float sum has to be more than ten
    // times further off than the wrapped offset. Without this, the limits above could pass for an
    // offset that gained nothing.
    EXPECT_GT(near(unwrapped - std::floor(unwrapped), fraction(shadowStep[0] * kSteps)),
              10.0 * wrappedError);
}

TEST_F(GiantShadowMapTest, VisualSettingsRoundTrip)
{
    GiantShadowMap written;
    written.SetTexture("clouds.dds");
    written.shadowSpeed = 0.75f;
    written.shadowScroll = 1;
    written.waterSpeed = -2.5f;
    // A value other than 0 or 1 shows that the setting is stored as a number and not reduced to a
    // flag.
    written.waterScroll = 3;
    const Bytes bytes = WriteVisuals(written);

    GiantShadowMap read;
    ASSERT_TRUE(Read(bytes, read));
    EXPECT_EQ(read.GetName(), "clouds.dds");
    EXPECT_EQ(read.shadowSpeed, 0.75f);
    EXPECT_EQ(read.shadowScroll, 1);
    EXPECT_EQ(read.waterSpeed, -2.5f);
    EXPECT_EQ(read.waterScroll, 3);
    // Writing the map that was read has to give the same bytes, which also covers anything in the
    // chunks that the field checks above do not name.
    EXPECT_EQ(WriteVisuals(read), bytes);
}

TEST_F(GiantShadowMapTest, AnOlderMapFolderHasNoWaterAndKeepsTheWaterValues)
{
    const Bytes bytes = Write(
        [](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("VIZW", 1000);
            // Version 1000 of this folder holds the "SHDO" chunk alone; the 1001 folders built
            // further down add "WTRF" for the water.
            chunky.WriteFolderChunk("MAPA", 1000);
            chunky.WriteDataChunk("SHDO", 1000);
            chunky.GetAdapter().WriteString(std::string("haze.dds"));
            chunky.GetAdapter().WriteFloat(0.5f);
            chunky.GetAdapter().WriteInt32(1);
            // Chunks close from the inside out: "SHDO", then "MAPA", then "VIZW".
            chunky.PopChunk();
            chunky.PopChunk();
            chunky.PopChunk();
        });
    GiantShadowMap map;
    // Values set before the read and absent from the file; they have to survive a successful read
    // rather than fall back to defaults.
    map.waterSpeed = 4.0f;
    map.waterScroll = 1;
    ASSERT_TRUE(Read(bytes, map));
    EXPECT_EQ(map.GetName(), "haze.dds");
    EXPECT_EQ(map.shadowSpeed, 0.5f);
    EXPECT_EQ(map.waterSpeed, 4.0f);
    EXPECT_EQ(map.waterScroll, 1);
}

TEST_F(GiantShadowMapTest, ShortUnknownOrOverlongSettingsFailAndChangeNothing)
{
    GiantShadowMap written;
    written.SetTexture("clouds.dds");
    written.shadowSpeed = 0.75f;
    written.shadowScroll = 1;
    written.waterSpeed = 2.0f;
    written.waterScroll = 1;
    const Bytes bytes = WriteVisuals(written);
    // Tries each shorter length, from no bytes at all up to one byte missing. A cut inside the
    // water chunk comes after the shadow values, so the reader may not store anything in the map
    // until all of it has been read.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        SCOPED_TRACE(size);
        GiantShadowMap map;
        // Neither the default 0 nor the file's 0.75, so both a reset and a partial read would
        // show.
        map.shadowSpeed = 9.0f;
        EXPECT_FALSE(Read(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size)), map));
        EXPECT_EQ(map.shadowSpeed, 9.0f);
        EXPECT_EQ(map.GetName(), "");
        EXPECT_EQ(map.waterSpeed, 0.0f);
    }

    // Builds a complete settings folder in which only the three versions and the name vary, so a
    // refusal can be traced to one of them.
    const auto visuals = [](uint32_t vizw, uint32_t mapa, uint32_t shdo, const std::string& name)
    {
        return Write(
            [&](fs::Chunky& chunky)
            {
                chunky.WriteFolderChunk("VIZW", vizw);
                chunky.WriteFolderChunk("MAPA", mapa);
                chunky.WriteDataChunk("SHDO", shdo);
                chunky.GetAdapter().WriteString(name);
                chunky.GetAdapter().WriteFloat(0.5f);
                chunky.GetAdapter().WriteInt32(1);
                chunky.PopChunk();
                chunky.WriteDataChunk("WTRF", 1000);
                chunky.GetAdapter().WriteFloat(1.0f);
                chunky.GetAdapter().WriteInt32(1);
                chunky.PopChunk();
                chunky.PopChunk();
                chunky.PopChunk();
            });
    };
    struct Case
    {
        uint32_t vizw;
        uint32_t mapa;
        uint32_t shdo;
        size_t nameBytes;
        bool accepted;
    };
    // The first two rows mark the name limit: 259 bytes pass and 260 do not. Each of the others
    // has a valid name and one wrong version; for "MAPA" both 1002 and 999 are refused, one above
    // and one below the accepted pair of 1000 and 1001.
    const std::vector<Case> cases = {
        {1000, 1001, 1000, 259, true}, {1000, 1001, 1000, 260, false}, {1001, 1001, 1000, 4, false},
        {1000, 1002, 1000, 4, false},  {1000, 999, 1000, 4, false},    {1000, 1001, 1001, 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.vizw << " " << c.mapa << " " << c.shdo << " " << c.nameBytes);
        GiantShadowMap map;
        EXPECT_EQ(Read(visuals(c.vizw, c.mapa, c.shdo, std::string(c.nameBytes, 'n')), map),
                  c.accepted);
        EXPECT_EQ(map.GetName().size(), c.accepted ? c.nameBytes : 0u);
    }

    // Every byte changed in turn: read or refused, never thrown out of the reader.
    for (size_t at = 0; at < bytes.size(); ++at)
    {
        // In a length field these bytes can give zero, a huge value or a negative one. Some
        // changes are harmless, or equal the byte already there, so the test cannot demand a
        // refusal each time.
        for (const uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x7F}})
        {
            Bytes garbled = bytes;
            garbled[at] = value;
            GiantShadowMap map;
            bool read = false;
            EXPECT_NO_THROW(read = Read(garbled, map)) << at;
            EXPECT_LE(map.GetName().size(), 259u);
            // Only a refused read has to leave the default speed; an accepted one may carry the
            // altered bytes as its value.
            if (!read)
            {
                EXPECT_EQ(map.shadowSpeed, 0.0f) << at;
            }
        }
    }

    // A name the reader would refuse is not written.
    GiantShadowMap overlong;
    // One byte past the limit. SetTexture takes the name as it is; the refusal comes from the
    // writer, which keeps it from producing settings that its own reader rejects.
    overlong.SetTexture(std::string(260, 'n'));
    const Bytes none = Write([&](fs::Chunky& chunky)
                             { EXPECT_FALSE(WriteGiantShadowMapSettings(chunky, overlong)); });
    GiantShadowMap map;
    EXPECT_FALSE(Read(none, map));
}

// The context owns the rain; its atmosphere's weather drives it and the context's own
// presentation generator feeds it, so two contexts alike rain alike.
TEST(WorldVisContextRain, TheAtmosphereWeatherDrivesTheContextsRain)
{
    std::vector<float> first;
    for (int run = 0; run < 2; ++run)
    {
        // A new context for each run starts its generator afresh, so the second run has to repeat
        // the first exactly; the positions are compared without a tolerance.
        WorldVisContext context;
        ASSERT_NE(context.GetRain(), nullptr);
        ASSERT_NE(context.GetRainSplashes(), nullptr);
        auto atmosphere = std::make_unique<ra::Atmosphere>();
        atmosphere->GetData().weather.rainRate = 20.0f;
        atmosphere->GetData().weather.fallSpeedBias = 10.0f;
        context.SetAtmosphere(std::move(atmosphere));
        context.UpdateRain(0.0f);  // the clock stands: nothing falls
        EXPECT_TRUE(context.GetRain()->GetDrops().empty());
        context.UpdateRain(0.05f);
        ASSERT_EQ(context.GetRain()->GetDrops().size(), 20u);
        std::vector<float> xs;
        for (const ra::RainDrop& drop : context.GetRain()->GetDrops())
        {
            xs.push_back(drop.position.x);
        }
        if (run == 0)
        {
            // The first run only records its positions; the second is compared with them, in order
            // as well as in value.
            first = xs;
        }
        else
        {
            EXPECT_EQ(xs, first);
        }
    }
}
