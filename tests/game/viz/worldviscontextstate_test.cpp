// The world render context: its camera stack, the objects it owns and the terrain it holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/prismel/shaderglobals.h"
#include "game/dirt/terrain.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/cameramanager.h"
#include "support/renderdevice.h"

namespace
{
class WorldVisContextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
    }
    void TearDown() override
    {
        // The camera manager is a global that one test creates. It is destroyed after each test
        // here, including those that never made one, so that no default camera carries over into a
        // test expecting none.
        ra::CameraManager::Destroy();
        pm::ShaderGlobals::Reset();
        testsupport::StopTestDevice();
    }
};
}  // namespace

TEST_F(WorldVisContextTest, TheCameraStackFallsBackToTheDefaultCamera)
{
    WorldVisContext context;
    EXPECT_NE(context.GetScreenOverlays(), nullptr);
    EXPECT_EQ(context.GetCurrentCamera(), nullptr);  // no camera manager
    ra::CameraManager::Create();
    Math::Camera* fallback = &ra::CameraManager::Instance()->GetDefaultCamera();
    EXPECT_EQ(context.GetCurrentCamera(), fallback);
    Math::Camera first;
    Math::Camera second;
    context.PushCamera(&first);
    // The null camera is not stacked. After three pushes the stack holds first and second, so one
    // pop shows first and the next empties it; a stored null would show up after the first pop.
    context.PushCamera(nullptr);
    context.PushCamera(&second);
    EXPECT_EQ(context.GetCurrentCamera(), &second);
    context.PopCamera();
    EXPECT_EQ(context.GetCurrentCamera(), &first);
    context.PopCamera();
    context.PopCamera();  // nothing on an empty stack
    EXPECT_EQ(context.GetCurrentCamera(), fallback);
}

TEST_F(WorldVisContextTest, TheAtmosphereIsCurrentWhileHeldAndTheTerrainIsNotDeleted)
{
    // The test owns the terrain and the context only borrows it, so the terrain is declared
    // outside the block in which the context lives and dies.
    auto terrain = std::make_unique<Dirt::Terrain>();
    {
        WorldVisContext context;
        context.SetTerrain(terrain.get());
        auto atmosphere = std::make_unique<ra::Atmosphere>();
        // The raw pointer is taken before the move, which leaves the unique_ptr empty; the context
        // owns the atmosphere from then on.
        ra::Atmosphere* held = atmosphere.get();
        context.SetAtmosphere(std::move(atmosphere));
        EXPECT_EQ(ra::Atmosphere::GetCurrent(), held);
        EXPECT_EQ(context.GetAtmosphere(), held);

        // The giant shadow map scrolls with the held atmosphere's wind.
        GiantShadowMap& map = context.GetGiantShadowMap();
        map.shadowScroll = 1;
        map.shadowSpeed = 0.5f;
        held->GetData().wind.heading = 90.0f;
        // Heading 90 sends the whole step of 0.5 x 1 to x. The later call without an atmosphere
        // adds the same step to y.
        map.Update(held, 1.0f);
        EXPECT_NEAR(map.shadowOffset.x, 0.5f, 1e-6f);
        EXPECT_NEAR(map.shadowOffset.y, 0.0f, 1e-6f);
        map.Update(nullptr, 1.0f);  // without one the heading is 0
        EXPECT_NEAR(map.shadowOffset.y, 0.5f, 1e-6f);
    }
    // Destroying the context also clears the global current atmosphere, so no pointer to the freed
    // object stays behind.
    EXPECT_EQ(ra::Atmosphere::GetCurrent(), nullptr);
    // The terrain is deleted here, once: a context that deleted it too fails under ASan.
    terrain.reset();
}

TEST_F(WorldVisContextTest, VisualSettingsGoThroughTheContext)
{
    fs::RamStream stream;
    stream.Open(256);
    WorldVisContext written;
    written.GetGiantShadowMap().shadowSpeed = 0.25f;
    {
        fs::Chunky chunky(stream);
        // WriteVisualSettings writes inside a folder the caller has opened, so the test opens and
        // closes "VIZW" itself. The block ends the writer's life before the buffer is attached for
        // reading.
        chunky.WriteFolderChunk("VIZW", 1000);
        ASSERT_TRUE(written.WriteVisualSettings(chunky));
        chunky.PopChunk();
    }
    fs::RamStream in;
    ASSERT_TRUE(in.Attach(stream.GetBuffer(), stream.GetBufferLength()));
    fs::Chunky chunky(in);
    WorldVisContext read;
    ASSERT_TRUE(read.ReadVisualSettings(chunky));
    EXPECT_EQ(read.GetGiantShadowMap().shadowSpeed, 0.25f);
}
