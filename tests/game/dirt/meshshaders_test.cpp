// The terrain's mesh shaders: the mask selects of the tile layers, the variables each shader
// writes into a mesh's buffer, the light it writes into the mesh's light buffer, and (on GL)
// the five programs drawing a square seen from above.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "engine/prismel/texture.h"
#include "game/dirt/chunkmesh.h"
#include "game/dirt/meshshaders.h"
#include "game/dirt/overlaytexture.h"
#include "game/dirt/waterreflectiontexturemanager.h"
#include "game/dirt/watertextures.h"
#include "shared/renderanim/lightmanager.h"
#include "terrainshaderfixtures.h"

namespace
{
using Dirt::kMaxTileLayers;
using Dirt::MeshShaderGeometry;
using Dirt::TerrainShaderKind;
using terrainshadertest::Read;
using V4 = Math::Vector4f;
namespace rts = RunTimeStruct;
using Rows = std::array<V4, kMaxTileLayers>;

using Matrix = std::array<float, 16>;
// The expected world matrix of the square meshes. It is compared float for float, without
// tolerance.
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Row i of the selects names the mask channel of the i-th active layer: layers 0 to 3 in
// mask 0, 4 to 7 in mask 1; every other row is zero.
TEST(MeshShaderGeometryTest, MaskSelects)
{
    // The flags in active are indexed by layer number, while the rows of mask0 and mask1 are
    // indexed by position among the active layers, so the two indices differ as soon as a layer is
    // skipped.
    struct Case
    {
        std::array<bool, kMaxTileLayers> active;
        uint32_t count;
        Rows mask0;
        Rows mask1;
    };
    const V4 none{};
    // In the first case layers 1 and 5 are active. Layer 1 comes first, so row 0 of mask 0 picks
    // channel 1; layer 5 comes second, so row 1 of mask 1 picks channel 5 - 4 = 1. In the last
    // case layers 3, 4 and 7 take rows 0, 1 and 2: channel 3 of mask 0, then channels 0 and 3 of
    // mask 1.
    const Case cases[] = {
        {{false, true, false, false, false, true, false, false},
         2,
         {V4{0, 1, 0, 0}, none, none, none, none, none, none, none},
         {none, V4{0, 1, 0, 0}, none, none, none, none, none, none}},
        {{}, 0, {}, {}},
        {{true, true, true, true, true, true, true, true},
         8,
         {V4{1, 0, 0, 0}, V4{0, 1, 0, 0}, V4{0, 0, 1, 0}, V4{0, 0, 0, 1}, none, none, none, none},
         {none, none, none, none, V4{1, 0, 0, 0}, V4{0, 1, 0, 0}, V4{0, 0, 1, 0}, V4{0, 0, 0, 1}}},
        {{false, false, false, true, true, false, false, true},
         3,
         {V4{0, 0, 0, 1}, none, none, none, none, none, none, none},
         {none, V4{1, 0, 0, 0}, V4{0, 0, 0, 1}, none, none, none, none, none}},
    };
    for (const Case& c : cases)
    {
        // The counts 2, 0, 8 and 3 differ, so the count alone tells which case failed.
        SCOPED_TRACE(c.count);
        Rows mask0;
        Rows mask1;
        mask0.fill(V4{9, 9, 9, 9});  // stale rows are cleared
        mask1.fill(V4{9, 9, 9, 9});
        EXPECT_EQ(MeshShaderGeometry::BuildMaskSelects(c.active, mask0, mask1), c.count);
        EXPECT_EQ(mask0, c.mask0);
        EXPECT_EQ(mask1, c.mask1);
    }
}

// Runs each test with a device and the LightManager singleton in place. The manager is created
// after the device and destroyed before it.
class MeshShaderTest : public terrainshadertest::DeviceTest
{
protected:
    void SetUp() override
    {
        terrainshadertest::DeviceTest::SetUp();
        // A failed assertion here leaves lights null and skips the test body, but GoogleTest still
        // calls TearDown.
        ASSERT_TRUE(LightManager::Create());
        lights = LightManager::Instance();
    }
    void TearDown() override
    {
        LightManager::Destroy();
        terrainshadertest::DeviceTest::TearDown();
    }

    // Colours are 32-bit words with alpha in the top byte, then red, green and blue: 0xFFFF0000 is
    // opaque red. The result is null when the device makes no texture.
    static std::unique_ptr<pm::Texture> MakeTexture(pm::Device& device, uint32_t colour)
    {
        pm::Texture::Format format;
        format.width = 4;
        format.height = 4;
        format.texelType = pm::Texture::kTexelColour32Alpha;
        std::unique_ptr<pm::Texture> texture =
            device.CreateTexture(format, "test texture", pm::Texture::kUsageDefault);
        if (texture != nullptr)
        {
            texture->ResetContents(&colour);
        }
        return texture;
    }

    // The buffer holds the texture's pointer, so the tests compare identity and not contents; an
    // unused slot reads as null.
    static const pm::Texture* TextureAt(const rts::Buffer& values, const char* name)
    {
        return Read<const pm::Texture*>(values, name, rts::GetTypeInfo_pm_Texture());
    }

    // Not owned: it points at the singleton and is valid only between Create and Destroy.
    LightManager* lights = nullptr;
};

// Layers 1 and 5 of 6 active: the layer texture variables hold those two and then none, the
// selects their mask channels, the count 2; "World" is the identity; the sun and its colour go
// into the mesh's light buffer, which the draw carries.
TEST_F(MeshShaderTest, GeometryVariablesAndLight)
{
    std::unique_ptr<Dirt::TerrainChunkMesh> mesh =
        terrainshadertest::MakeSquareMesh(Device(), 8, 0);
    ASSERT_NE(mesh, nullptr);
    // The shader is given raw pointers, so owned keeps the textures alive until the end of the
    // test. Each layer has a texture of its own, which lets a pointer comparison tell the layers
    // apart.
    std::array<std::unique_ptr<pm::Texture>, kMaxTileLayers> owned;
    std::array<const pm::Texture*, kMaxTileLayers> layers{};
    for (uint32_t i = 0; i < kMaxTileLayers; ++i)
    {
        owned[i] = MakeTexture(Device(), 0xFF000000u | i);
        layers[i] = owned[i].get();
    }
    const std::unique_ptr<pm::Texture> mask0 = MakeTexture(Device(), 0xFFFF0000u);
    const std::unique_ptr<pm::Texture> mask1 = MakeTexture(Device(), 0xFF00FF00u);
    MeshShaderGeometry shader;
    shader.SetLayers(layers, 6);
    shader.SetLayerActive(1, true);
    shader.SetLayerActive(5, true);
    shader.SetLayerActive(7, true);  // past the layer count: not drawn
    shader.SetMasks(mask0.get(), mask1.get());
    // The light exists before the draw because Draw is what writes it into the mesh's light
    // buffer.
    LightSource* sun = lights->AddDirectionalLight(Dictionary::Instance().GetKey("sun"), {},
                                                   {0.5f, 0.25f, 1.0f, 1.0f});
    ASSERT_NE(sun, nullptr);
    LitObject* lit = lights->CreateLitObject({{0, 0, 0}, 8.0f});

    ASSERT_TRUE(Device().BeginScene());
    EXPECT_TRUE(shader.Draw(Device(), *mesh, lights, lit));
    Device().EndScene();
    EXPECT_EQ(shader.GetActiveCount(), 2u);
    // Draw has filled this buffer, so it is read only after the scene.
    const rts::Buffer& values = terrainshadertest::VariablesOf(*mesh, TerrainShaderKind::kGeometry);
    // Texture slots are packed: the i-th active layer goes to slot i, whatever its own number.
    EXPECT_EQ(TextureAt(values, "layerTexture0"), layers[1]);
    EXPECT_EQ(TextureAt(values, "layerTexture1"), layers[5]);
    for (const char* name : {"layerTexture2", "layerTexture3", "layerTexture4", "layerTexture5",
                             "layerTexture6", "layerTexture7"})
    {
        EXPECT_EQ(TextureAt(values, name), nullptr) << name;
    }
    EXPECT_EQ(TextureAt(values, "maskTexture0"), mask0.get());
    EXPECT_EQ(TextureAt(values, "maskTexture1"), mask1.get());
    EXPECT_EQ(Read<int32_t>(values, "numActiveLayers", rts::GetTypeInfo_int()), 2);
    const auto selects0 =
        Read<Rows>(values, "mask0Select", rts::GetTypeInfo_Math_Vector4f(), 0, kMaxTileLayers);
    const auto selects1 =
        Read<Rows>(values, "mask1Select", rts::GetTypeInfo_Math_Vector4f(), 0, kMaxTileLayers);
    // Slot 0 holds layer 1, which is channel 1 of mask 0; slot 1 holds layer 5, which is channel 1
    // of mask 1. In each row the other mask's select stays zero, so one channel weighs each slot.
    EXPECT_EQ(selects0[0], (V4{0, 1, 0, 0}));
    EXPECT_EQ(selects0[1], V4{});
    EXPECT_EQ(selects1[0], V4{});
    EXPECT_EQ(selects1[1], (V4{0, 1, 0, 0}));
    const auto active = Read<std::array<int32_t, kMaxTileLayers>>(
        values, "layerActive", rts::GetTypeInfo_int(), 0, kMaxTileLayers);
    // Unlike the texture slots, these flags keep the layer's own index. Layer 7 was switched on
    // but reads 0, because only layers 0 to 5 count.
    EXPECT_EQ(active, (std::array<int32_t, kMaxTileLayers>{0, 1, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(Read<int32_t>(values, "terrainQuality", rts::GetTypeInfo_int()), 2);  // default
    EXPECT_EQ(Read<Matrix>(values, "World", rts::GetTypeInfo_Math_Matrix4f()), kIdentity);
    // The light buffer is there because the draw was given both the manager and a lit object.
    ASSERT_NE(mesh->lightBuffer, nullptr);
    EXPECT_EQ(Read<V4>(*mesh->lightBuffer, "DirLight0_Diffuse", rts::GetTypeInfo_Math_Vector4f()),
              (V4{0.5f, 0.25f, 1.0f, 1.0f}));
    lights->DestroyLitObject(lit);
    EXPECT_TRUE(lights->RemoveLight(sun));
}

// Depth and overlay write their variables; a mesh without the shader draws nothing.
TEST_F(MeshShaderTest, DepthOverlayAndMissingShaders)
{
    std::unique_ptr<Dirt::TerrainChunkMesh> mesh =
        terrainshadertest::MakeSquareMesh(Device(), 8, 0);
    ASSERT_NE(mesh, nullptr);
    const std::unique_ptr<pm::Texture> tile = MakeTexture(Device(), 0x80FF0000u);
    Dirt::MeshShaderOverlay overlay;
    overlay.SetTexture(tile.get());
    overlay.SetOffsetScale({4, 4, 0.125f, 0.125f});
    Dirt::MeshShaderDepth depth;
    // The device's counter runs on, so the test compares against its value before the draws.
    const int32_t drawn = Device().GetCallCounts().drawItems;
    ASSERT_TRUE(Device().BeginScene());
    EXPECT_TRUE(overlay.Draw(Device(), *mesh, nullptr, nullptr));
    EXPECT_TRUE(depth.Draw(Device(), *mesh, nullptr, nullptr));
    Device().EndScene();
    // One draw item for each of the two shaders.
    EXPECT_EQ(Device().GetCallCounts().drawItems, drawn + 2);
    const rts::Buffer& overlayValues =
        terrainshadertest::VariablesOf(*mesh, TerrainShaderKind::kOverlay);
    EXPECT_EQ(TextureAt(overlayValues, "diffuseTexture"), tile.get());
    EXPECT_EQ(Read<V4>(overlayValues, "diffuseOffsetScale", rts::GetTypeInfo_Math_Vector4f()),
              (V4{4, 4, 0.125f, 0.125f}));
    // The overlay's variable is spelt "world", while the geometry and depth shaders use "World".
    EXPECT_EQ(Read<Matrix>(overlayValues, "world", rts::GetTypeInfo_Math_Matrix4f()), kIdentity);
    EXPECT_EQ(Read<Matrix>(terrainshadertest::VariablesOf(*mesh, TerrainShaderKind::kDepthOnly),
                           "World", rts::GetTypeInfo_Math_Matrix4f()),
              kIdentity);
    EXPECT_EQ(mesh->lightBuffer, nullptr);  // no lighting given

    // Every job loses its shader, so each Draw below has to answer false instead of submitting an
    // item.
    for (pm::DrawItem& job : mesh->drawJobs)
    {
        job.shader = nullptr;
    }
    Dirt::WaterReflectionTextureManager water;
    Dirt::MeshShaderWater waterShader(water);
    MeshShaderGeometry geometry;
    ASSERT_TRUE(Device().BeginScene());
    EXPECT_FALSE(geometry.Draw(Device(), *mesh, nullptr, nullptr));
    EXPECT_FALSE(depth.Draw(Device(), *mesh, nullptr, nullptr));
    EXPECT_FALSE(waterShader.Draw(Device(), *mesh, nullptr, nullptr));
    EXPECT_FALSE(overlay.Draw(Device(), *mesh, nullptr, nullptr));
    Device().EndScene();
    // The count has not moved since the two successful draws, so the refused ones submitted
    // nothing.
    EXPECT_EQ(Device().GetCallCounts().drawItems, drawn + 2);
}

// On GL every terrain program links against its variables and draws a square seen from
// above: the ground (no layers: grey), the overlay's red tile over it, the water with the
// default textures blue, and the depth-only pass leaving the colour alone.
class GLMeshShaderTest : public MeshShaderTest
{
protected:
    // Replaces the base set-up with nothing: the test body asks for the GL device and creates the
    // LightManager itself.
    void SetUp() override {}
    void TearDown() override
    {
        // The base TearDown is not called, so both steps are repeated here, the manager going
        // before the device.
        LightManager::Destroy();
        testsupport::StopTestDevice();
    }

    // Top-down: world x to the right, z up the frame, 16 units across; higher y nearer.
    static pm::View TopDown()
    {
        // The matrix multiplies row vectors: element 4 * i + j carries input i to output j. The
        // point (4, 1, -8) lands at clip x 0.5, clip y -1 and depth 0.5 - 0.01 = 0.49, nearer than
        // the 0.5 of height 0. As w stays 1, there is no perspective.
        pm::View view;
        float* p = view.projection;
        std::fill(p, p + 16, 0.0f);
        p[0] = 1.0f / 8.0f;  // x -> clip x
        p[9] = 1.0f / 8.0f;  // z -> clip y
        p[6] = -0.01f;       // y -> depth
        p[14] = 0.5f;
        p[15] = 1.0f;
        return view;
    }

    // Draws one frame over opaque black at the farthest depth and returns its pixels, or null if
    // the grab fails. It returns a value, so it can use only EXPECT checks; callers assert on the
    // result.
    std::unique_ptr<pm::Device::FrameGrab> Frame(const std::function<void(pm::Device&)>& draw)
    {
        pm::Device& device = Device();
        EXPECT_TRUE(device.BeginScene());
        device.Clear(pm::kClearColour | pm::kClearDepth, 0xFF000000u, 1.0f, 0);
        draw(device);
        device.EndScene();
        EXPECT_TRUE(device.Present());
        return device.GrabScreen();
    }

    // In a 32 x 32 grab this is index 16 * 32 + 16 = 528, a quarter of a unit from the world's
    // origin under TopDown.
    static uint32_t Centre(const pm::Device::FrameGrab& grab)
    {
        return grab.pixels[static_cast<size_t>(grab.height / 2) * grab.width + grab.width / 2];
    }
    // Shift 16 gives red, 8 green and 0 blue. The result is signed so that differences and margins
    // can be taken directly.
    static int32_t Channel(uint32_t colour, int32_t shift)
    {
        return static_cast<int32_t>((colour >> shift) & 0xFF);
    }
};

TEST_F(GLMeshShaderTest, ProgramsDrawOnGL)
{
    AFL2_REQUIRE_GL(32, 32);
    ASSERT_TRUE(LightManager::Create());
    lights = LightManager::Instance();
    LitObject* lit = lights->CreateLitObject({{0, 0, 0}, 8.0f});
    Device().SetView(TopDown());
    std::unique_ptr<Dirt::TerrainChunkMesh> ground =
        terrainshadertest::MakeSquareMesh(Device(), 8, 0);
    std::unique_ptr<Dirt::TerrainChunkMesh> surface =
        terrainshadertest::MakeSquareMesh(Device(), 8, 1);
    ASSERT_TRUE(ground && surface);
    // A program that failed to build would leave its job's shader null.
    for (int32_t kind = 0; kind < Dirt::kTerrainShaderCount; ++kind)
    {
        ASSERT_NE(ground->drawJobs[static_cast<size_t>(kind)].shader, nullptr)
            << Dirt::kTerrainShaderNames[kind];
    }
    MeshShaderGeometry geometry;
    Dirt::MeshShaderDepth depth;
    // Captures by reference and looks up the mesh's job at each call, so a shader swapped in later
    // is used by the same lambda.
    const auto drawGround = [&](pm::Device& device)
    { EXPECT_TRUE(geometry.Draw(device, *ground, lights, lit)); };

    std::unique_ptr<pm::Device::FrameGrab> grab = Frame(drawGround);
    ASSERT_NE(grab, nullptr);
    const uint32_t grey = Centre(*grab);
    EXPECT_GT(Channel(grey, 8), 30);  // lit by the ambient term at least
    // Red and blue nearly equal means the ground carries no tint.
    EXPECT_NEAR(Channel(grey, 16), Channel(grey, 0), 2);
    EXPECT_EQ(grab->pixels[0], 0xFF000000u);  // outside the square

    // The objects' variant draws the same blend.
    ground->drawJobs[static_cast<size_t>(TerrainShaderKind::kGeometry)].shader =
        Device().GetShader("afl2_terrain_tile_object");
    ASSERT_NE(ground->drawJobs[0].shader, nullptr);
    // The variables were laid out for the previous program, so the buffer is dropped and the next
    // Draw cannot reuse it.
    ground->variableBuffers[0].reset();
    grab = Frame(drawGround);
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(Centre(*grab), grey);

    grab = Frame([&](pm::Device& device)
                 { EXPECT_TRUE(depth.Draw(device, *ground, nullptr, nullptr)); });
    ASSERT_NE(grab, nullptr);
    // Draw answered true, so the black centre shows that colour was left unwritten, not that the
    // draw was skipped.
    EXPECT_EQ(Centre(*grab), 0xFF000000u);

    const std::unique_ptr<pm::Texture> red = MakeTexture(Device(), 0xFFFF0000u);
    Dirt::MeshShaderOverlay overlay;
    overlay.SetTexture(red.get());
    overlay.SetOffsetScale({4, 4, 0.125f, 0.125f});
    grab = Frame(
        [&](pm::Device& device)
        {
            drawGround(device);
            EXPECT_TRUE(overlay.Draw(device, *ground, nullptr, nullptr));
        });
    ASSERT_NE(grab, nullptr);
    // An exact match: the tile is opaque and the overlay is drawn without lights, so nothing of
    // the ground shows through.
    EXPECT_EQ(Centre(*grab), 0xFFFF0000u);

    Dirt::WaterReflectionTextureManager water;
    Dirt::DeviceWaterTextureSource source(Device());
    water.SetTextureSource(&source);
    Dirt::MeshShaderWater waterShader(water);
    grab = Frame(
        [&](pm::Device& device)
        {
            drawGround(device);
            EXPECT_TRUE(waterShader.Draw(device, *surface, lights, lit));
        });
    ASSERT_NE(grab, nullptr);
    const uint32_t blue = Centre(*grab);
    // Margins are used because the exact shade depends on lighting and textures: with red at 40,
    // blue has to be at least 56.
    EXPECT_GT(Channel(blue, 0), Channel(blue, 16) + 15);
    EXPECT_GT(Channel(blue, 0), Channel(blue, 8) + 5);
    // The source is declared after the manager and so is destroyed first; detaching it keeps the
    // manager from holding a dangling pointer.
    water.SetTextureSource(nullptr);
    lights->DestroyLitObject(lit);
}
}  // namespace
