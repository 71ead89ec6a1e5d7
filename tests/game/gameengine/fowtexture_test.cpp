// The fog-of-war texture over the null device: sizing, fading towards the snapshot's cells,
// the display switch, the alternating textures and the shader variables, and that the image
// follows the snapshot handed over, never the grid the simulation goes on writing.
#include "game/gameengine/fowtexture.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/corvane/player.h"
#include "engine/prismel/device.h"
#include "engine/prismel/nullhardware.h"
#include "engine/prismel/shaderglobals.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/worldfow.h"
#include "game/gamemodui/bindings/bindingobserverpanel.h"

namespace
{
// Drives the fog image through its updates and reads back alpha, texture index and shader
// variables. An update compares each cell's bits with a mask and moves that pixel's alpha by 32,
// towards 0 where seen and 255 where fogged, then uploads the image to the other of two textures.
// Some tests use a local FOWTexture; those about the world's switch, the frame update or the
// observer panel need the global instance, because those callers find the texture through it. The
// fixture sets up a device for each test and clears the globals afterwards.
constexpr uint32_t kVisible = 0x2;

// Fixture with a working device, as sizing a fog texture creates device textures. The three static
// helpers build input and read back what was published to the shaders.
class FOWTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pm::DeviceOptionList options;
        ASSERT_TRUE(pm::Device::InspectDevices(options));
        // A fatal failure here keeps the test body from running, so no test touches textures
        // without a device.
        ASSERT_TRUE(
            pm::Device::Setup(pm::Device::GetDeviceList().front(), "DATA:Shaders", options, 0));
    }
    void TearDown() override
    {
        // The instance goes before the device its textures were made on, and the shader globals
        // are reset last so that no variable reaches the next test. Tests that hold only a local
        // texture come here with no instance.
        DestroyFOWTextureInstance();
        pm::Device::Shutdown();
        pm::ShaderGlobals::Reset();
    }

    // Cells run row by row: cell (x, y) is at y * width + x, so in a 4 x 2 grid (3, 1) is entry 7.
    // The helper doesn't compare the cell count with the size; callers must pass width * height
    // values.
    static FOWGridSnapshot Snapshot(uint32_t width, uint32_t height, std::vector<uint32_t> cells)
    {
        FOWGridSnapshot snapshot;
        snapshot.width = width;
        snapshot.height = height;
        snapshot.cells = std::move(cells);
        return snapshot;
    }
    static pm::ShaderGlobals::Vector4 ScaleOffset()
    {
        pm::ShaderGlobals::Vector4 value{};
        EXPECT_TRUE(pm::ShaderGlobals::GetVector4(FOWTexture::kScaleOffsetVariable, value));
        return value;
    }
    // Tells two states apart: a missing variable fails the expectation, while a variable that
    // exists without a texture gives null.
    static const pm::Texture* Bound()
    {
        const pm::Texture* texture = nullptr;
        EXPECT_TRUE(pm::ShaderGlobals::GetTexture(FOWTexture::kTextureVariable, texture));
        return texture;
    }
};

TEST_F(FOWTextureTest, OneInstanceWithItsVariables)
{
    EXPECT_EQ(GetFOWTextureInstance(), nullptr);
    ASSERT_TRUE(CreateFOWTextureInstance());
    // A second creation is refused while the first instance lives.
    EXPECT_FALSE(CreateFOWTextureInstance());
    FOWTexture* texture = GetFOWTextureInstance();
    ASSERT_NE(texture, nullptr);
    // Before any sizing the variables already exist, with a neutral scale of 1 and no texture
    // bound.
    EXPECT_EQ(ScaleOffset(), (pm::ShaderGlobals::Vector4{1.0f, 1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Bound(), nullptr);
    EXPECT_TRUE(texture->IsEnabled());
    texture->Update(Snapshot(0, 0, {}), kVisible);  // no image: nothing
    EXPECT_EQ(texture->GetCurrentIndex(), 0);
    DestroyFOWTextureInstance();
    EXPECT_EQ(GetFOWTextureInstance(), nullptr);
    const pm::Texture* none = nullptr;
    // Destroying the instance removes the variable itself, not just the texture bound to it.
    EXPECT_FALSE(pm::ShaderGlobals::GetTexture(FOWTexture::kTextureVariable, none));
}

TEST_F(FOWTextureTest, ASizedTextureIsBlackAndFadesBy32AnUpdate)
{
    FOWTexture texture;
    texture.Size(4, 2);
    // A cell is two world units wide, so the scale is 1 / (cells * 2): 1 / 8 across and 1 / 4
    // down.
    EXPECT_EQ(ScaleOffset(), (pm::ShaderGlobals::Vector4{0.125f, 0.25f, 0.0f, 0.0f}));
    ASSERT_NE(texture.GetTexture(0), nullptr);
    EXPECT_EQ(texture.GetTexture(0)->GetName(), "Fog of War texture 0");
    EXPECT_EQ(texture.GetTexture(1)->GetName(), "Fog of War texture 1");
    EXPECT_EQ(texture.GetTexture(0)->GetUsage(), pm::Texture::kUsageManaged);
    EXPECT_EQ(Bound(), texture.GetTexture(0));
    for (size_t i = 0; i < 8; ++i)
    {
        // Four bytes a pixel with alpha last: full alpha over black is complete fog.
        EXPECT_EQ(texture.GetImage()[i * 4 + 3], 0xFF);
        EXPECT_EQ(texture.GetImage()[i * 4], 0x00);
    }

    // Cell 0 seen, the rest not: alpha 255 - 32 per update down to 0 over eight updates.
    const FOWGridSnapshot grid = Snapshot(4, 2, {kVisible, 0x1, 0x20, 0, 0, 0, 0, kVisible});
    // The eighth step would go from 31 to -1 and stops at 0 instead; the ninth shows that it stays
    // there and doesn't wrap.
    const uint8_t expected[] = {223, 191, 159, 127, 95, 63, 31, 0, 0};
    for (uint8_t alpha : expected)
    {
        texture.Update(grid, kVisible);
        EXPECT_EQ(texture.GetAlpha(0, 0), alpha);
        EXPECT_EQ(texture.GetAlpha(3, 1), alpha);
        EXPECT_EQ(texture.GetAlpha(1, 0), 255);  // explored only
        EXPECT_EQ(texture.GetAlpha(2, 0), 255);  // another player's field
    }
    // The uploads alternate between the two textures, the variable follows.
    EXPECT_EQ(texture.GetCurrentIndex(), 1);  // nine flips from 0
    EXPECT_EQ(Bound(), texture.GetTexture(1));
    // The index flips before the upload, so the current texture is the one that holds the newest
    // image.
    EXPECT_EQ(texture.GetTexture(1)->GetBytes(), texture.GetImage());
    EXPECT_EQ(texture.GetTexture(0)->GetUploadCount() + texture.GetTexture(1)->GetUploadCount(), 9);

    // Fogged again: back up by 32.
    texture.Update(Snapshot(4, 2, std::vector<uint32_t>(8, 0)), kVisible);
    EXPECT_EQ(texture.GetAlpha(0, 0), 32);
}

TEST_F(FOWTextureTest, SwitchingTheFogOffFadesEveryCellOverEightUpdates)
{
    // The instance must exist before the world's switch is thrown, since the switch finds the
    // texture through it.
    ASSERT_TRUE(CreateFOWTextureInstance());
    FOWTexture& texture = *GetFOWTextureInstance();
    texture.Size(2, 2);
    const FOWGridSnapshot fogged = Snapshot(2, 2, {0, 0, 0, 0});
    ModWorld world;
    world.SetFogOfWarEnabled(false);  // the world's switch reaches the texture
    // Seven steps leave 255 - 7 * 32 = 31, still above 0; the eighth clears the cell although the
    // snapshot says fogged.
    for (int i = 0; i < 7; ++i)
    {
        texture.Update(fogged, kVisible);
        EXPECT_FALSE(texture.IsEnabled());
        EXPECT_GT(texture.GetAlpha(1, 1), 0) << i;
    }
    texture.Update(fogged, kVisible);
    EXPECT_EQ(texture.GetAlpha(1, 1), 0);
    world.SetFogOfWarEnabled(true);
    texture.Update(fogged, kVisible);
    EXPECT_TRUE(texture.IsEnabled());
    EXPECT_EQ(texture.GetAlpha(1, 1), 32);
    // Clear drops the fog at once without fading, the reverse of Size, which starts at 255.
    texture.Clear();
    EXPECT_EQ(texture.GetAlpha(1, 1), 0);
}

TEST_F(FOWTextureTest, ResizingKeepsTexturesOfTheSameSize)
{
    FOWTexture texture;
    texture.Size(8, 8);
    const pm::Texture* first = texture.GetTexture(0);
    const pm::Texture* second = texture.GetTexture(1);
    texture.Update(Snapshot(8, 8, std::vector<uint32_t>(64, 0)), kVisible);
    texture.Size(8, 8);
    EXPECT_EQ(texture.GetTexture(0), first);
    EXPECT_EQ(texture.GetTexture(1), second);
    // The update had moved the index to 1; sizing again starts from 0 even when the textures are
    // kept.
    EXPECT_EQ(texture.GetCurrentIndex(), 0);
    EXPECT_EQ(texture.GetAlpha(7, 7), 0xFF);  // black again
    texture.Size(16, 4);
    ASSERT_NE(texture.GetTexture(0), nullptr);
    EXPECT_EQ(texture.GetTexture(0)->GetFormat().width, 16);
    EXPECT_EQ(texture.GetTexture(1)->GetFormat().height, 4);
    // A snapshot of another size leaves the image as it is.
    texture.Update(Snapshot(8, 8, std::vector<uint32_t>(64, kVisible)), kVisible);
    // Had the 8 x 8 snapshot been applied, this seen cell would be at 223.
    EXPECT_EQ(texture.GetAlpha(0, 0), 0xFF);
}

TEST_F(FOWTextureTest, TheImageFollowsTheSnapshotNotTheLiveGrid)
{
    // Declared before the world, which is given a bare pointer, so the terrain outlives it.
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(8, 8);  // 4 x 4 cells
    ModWorld world;
    world.SetTerrain(terrain.get());
    WorldFOW& grid = *world.GetFogGrid();
    grid.SetCell(1, 1, kVisible);
    FOWGridSnapshot snapshot;
    snapshot.Take(grid);
    // The simulation goes on: the live grid changes after the hand-over.
    grid.SetCell(1, 1, 0);
    grid.SetCell(2, 2, kVisible);
    FOWTexture texture;
    texture.Size(grid.GetWidth(), grid.GetHeight());
    texture.Update(snapshot, kVisible);
    EXPECT_EQ(texture.GetAlpha(1, 1), 223);
    EXPECT_EQ(texture.GetAlpha(2, 2), 255);

    // At the next frame boundary the grid is handed over anew; an unsized texture takes its
    // size first.
    FOWTexture fresh;
    fresh.UpdateFromGrid(grid, kVisible);
    EXPECT_EQ(fresh.GetWidth(), 4u);
    EXPECT_EQ(fresh.GetAlpha(2, 2), 223);
    EXPECT_EQ(fresh.GetAlpha(1, 1), 255);
}

TEST_F(FOWTextureTest, WithoutALocalPlayerTheObserversChoiceIsShown)
{
    struct Case
    {
        int32_t set;
        int32_t option;
        uint32_t mask;
    };
    // Set 0 gives each player four bits, set 1 eight. Options 0 and 1 pick the first or second
    // player, 2 every field and 3 none; a set or option out of range falls back to every field.
    const Case cases[] = {{0, 0, 0x0Fu},       {0, 1, 0xF0u},       {0, 2, 0xFFFFFFFFu}, {0, 3, 0u},
                          {1, 0, 0xFFu},       {1, 1, 0xFF00u},     {1, 2, 0xFFFFFFFFu}, {1, 3, 0u},
                          {2, 0, 0xFFFFFFFFu}, {0, 4, 0xFFFFFFFFu}, {-1, 1, 0xFFFFFFFFu}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetObserverFogMask(c.set, c.option), c.mask) << c.set << " " << c.option;
    }
    // The first player's field sees (1, 1), the second's (2, 2).
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(8, 8);
    ModWorld world;
    world.SetTerrain(terrain.get());
    WorldFOW& grid = *world.GetFogGrid();
    grid.SetCell(1, 1, 0x2u);
    grid.SetCell(2, 2, 0x20u);
    ASSERT_TRUE(CreateFOWTextureInstance());
    const FOWTexture& texture = *GetFOWTextureInstance();
    UpdateFOWTextureForFrame(Player::InvalidID);
    EXPECT_EQ(texture.GetAlpha(1, 1), 223) << "every field at first";
    EXPECT_EQ(texture.GetAlpha(2, 2), 223);
    SetObserverFogChoice(0, 1);
    UpdateFOWTextureForFrame(Player::InvalidID);
    // The mask is now 0xF0: 0x2 has no bit in it, so 223 + 32 = 255, while 0x20 does, so 223 - 32
    // = 191.
    EXPECT_EQ(texture.GetAlpha(1, 1), 255) << "the second player's sight only";
    EXPECT_EQ(texture.GetAlpha(2, 2), 191);
    // The choice outlives the instance, so it is put back to a pair that shows every field.
    SetObserverFogChoice(1, 2);
}
// The observer panel's fog choices reach the texture while it exists, and never the world's own
// switch, which the simulation's visibility queries read.
TEST_F(FOWTextureTest, TheObserverPanelSwitchesTheDisplayOnlyWhileTheTextureExists)
{
    ModWorld world;
    ObserverPanelServices services;
    services.ShowFog(false);
    EXPECT_FALSE(services.IsFogShown()) << "no texture, nothing shown";
    ASSERT_TRUE(CreateFOWTextureInstance());
    FOWTexture& texture = *GetFOWTextureInstance();
    // The earlier ShowFog(false) was dropped, not saved up for a texture created later.
    EXPECT_TRUE(services.IsFogShown());
    services.ShowFog(false);
    // The switch only waits here and takes effect at the next update, yet IsFogShown already
    // answers with the new choice.
    EXPECT_EQ(texture.GetPendingSwitch(), FOWTexture::kSwitchOff);
    EXPECT_FALSE(services.IsFogShown());
    EXPECT_TRUE(world.IsFogOfWarShown()) << "the world's switch stays";
    texture.Size(2, 2);
    texture.Update(Snapshot(2, 2, {0, 0, 0, 0}), kVisible);
    EXPECT_FALSE(texture.IsEnabled());
    services.ShowFog(true);
    EXPECT_TRUE(services.IsFogShown());
    DestroyFOWTextureInstance();
    services.ShowFog(false);  // nowhere to go
    EXPECT_FALSE(services.IsFogShown());
}
}  // namespace
