// The world's visual settings in the atmosphere's "VIZW" folder, through the world render
// context's own reader and writer.
#include "game/viz/atmosphereworldvisuals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/prismel/shaderglobals.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/atmospherefile.h"
#include "shared/renderanim/atmospherestate.h"
#include "support/renderdevice.h"

namespace
{
// Round-trips visual settings through an in-memory chunky stream: one world context and atmosphere
// are written, a second, separate pair is read back and compared. The fixture brings up a test
// device before the body runs and takes it down afterwards.
class AtmosphereWorldVisualsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        // A fatal failure here skips the test body, but gtest still calls TearDown, so the cleanup
        // there also runs after a failed start.
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
    }
    void TearDown() override
    {
        // The globals are reset while the device is still up; keep this ahead of the stop.
        pm::ShaderGlobals::Reset();
        testsupport::StopTestDevice();
    }
};
}  // namespace

// Written from one world render context and read into another, the fog base height after them
// still read.
TEST_F(AtmosphereWorldVisualsTest, TheAtmosphereCarriesTheWorldsVisualSettings)
{
    WorldVisContext from;
    // 0.5, 2.0 and 4.0 are exact in binary floating point, so the checks below can compare with
    // EXPECT_EQ and need no tolerance.
    from.GetGiantShadowMap().shadowSpeed = 0.5f;
    from.GetGiantShadowMap().shadowScroll = 1;
    from.GetGiantShadowMap().waterSpeed = 2.0f;
    from.GetGiantShadowMap().waterScroll = 1;
    ra::Atmosphere atmosphere;
    atmosphere.GetData().fogLayerBaseHeight = 4.0f;
    const AtmosphereWorldVisualsOfContext fromVisuals(from);
    fs::RamStream out;
    ASSERT_TRUE(out.Open(1024));
    {
        // The inner scope destroys the chunky writer before the stream's buffer is copied.
        fs::Chunky chunky(out);
        ra::WriteAtmosphere(chunky, atmosphere, &fromVisuals);
    }
    const std::vector<uint8_t> bytes(out.GetBuffer(), out.GetBuffer() + out.GetBufferLength());

    WorldVisContext to;
    AtmosphereWorldVisualsOfContext toVisuals(to);
    ra::Atmosphere read;
    fs::RamStream in;
    // The bytes are declared before the input stream, so they outlive it and the reader on it.
    ASSERT_TRUE(in.Attach(bytes.data(), bytes.size()));
    fs::Chunky chunky(in);
    ra::ReadAtmosphere(chunky, &toVisuals, read, ra::atmosphereblock::kAll, false);
    EXPECT_EQ(to.GetGiantShadowMap().shadowSpeed, 0.5f);
    EXPECT_EQ(to.GetGiantShadowMap().shadowScroll, 1);
    EXPECT_EQ(to.GetGiantShadowMap().waterSpeed, 2.0f);
    // This value lives in the atmosphere's own data, not in the world context, so it checks the
    // other half of the read.
    EXPECT_EQ(read.GetData().fogLayerBaseHeight, 4.0f);
}
