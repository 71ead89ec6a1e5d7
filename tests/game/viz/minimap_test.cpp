#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/pngfile.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/texture.h"
#include "game/viz/fxvizobserver.h"
#include "game/viz/minimapblipset.h"
#include "game/viz/minimapscene.h"
#include "game/viz/vizmanager.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
constexpr const char* kDataSource = "minimap-test-data";
constexpr float kDiagonal = 45.254834f;

// The null device over a data folder of our own: the kinds' pictures are written by each test.
class BlipSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::FilePath::AddAlias("data", kDataSource, m_folder.Path(), 0));
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
        ASSERT_TRUE(CreateMiniMapBlipSet());
        m_set = GetMiniMapBlipSet();
    }
    void TearDown() override
    {
        DestroyMiniMapBlipSet();
        testsupport::StopTestDevice();
        fs::FilePath::RemoveAlias("data", kDataSource);
        // The data folder had no shaders: the next device reads the manifest again.
        pm::ShaderDatabase::Instance().Unload();
    }

    // A picture of one colour for kind `index`.
    void WritePicture(int32_t index, int32_t width, int32_t height, uint32_t colour)
    {
        const std::string relative = std::string("UI/textures/") +
                                     MiniMapBlipSet::KindTextures()[static_cast<size_t>(index)] +
                                     ".png";
        const std::filesystem::path path = m_folder.File(relative);
        std::filesystem::create_directories(path.parent_path());
        const std::vector<uint32_t> pixels(static_cast<size_t>(width * height), colour);
        ASSERT_TRUE(pm::WritePNG(path.string(), pixels.data(), width, height));
    }

    void WriteEveryPicture()
    {
        for (int32_t index = 0; index < MiniMapBlipSet::kKindCount; ++index)
        {
            WritePicture(index, 32, 32, 0xFF000000u | static_cast<uint32_t>(index * 10));
        }
    }

    testsupport::TempFolder m_folder;
    MiniMapBlipSet* m_set = nullptr;
};

// The shipped pictures over the source tree's data folder.
class ShippedBlipsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
        ASSERT_TRUE(CreateMiniMapBlipSet());
    }
    void TearDown() override
    {
        DestroyMiniMapBlipSet();
        testsupport::StopTestDevice();
    }
};

void ExpectNear(const Math::Vector3f& got, float x, float y, float z, const std::string& what)
{
    EXPECT_NEAR(got.x, x, 1e-4f) << what;
    EXPECT_NEAR(got.y, y, 1e-4f) << what;
    EXPECT_NEAR(got.z, z, 1e-4f) << what;
}

TEST_F(BlipSetTest, OneGlobalSetWhichASecondCreationKeeps)
{
    m_set->SetBlipScale(3.0f);
    EXPECT_FALSE(CreateMiniMapBlipSet());
    ASSERT_EQ(GetMiniMapBlipSet(), m_set);
    m_set->SetWorldSize(10.0f, 10.0f);
    EXPECT_NEAR(m_set->GetExtentX(), 10.0f + 3.0f * kDiagonal, 1e-3f);
    DestroyMiniMapBlipSet();
    EXPECT_EQ(GetMiniMapBlipSet(), nullptr);
    DestroyMiniMapBlipSet();  // nothing to delete
    EXPECT_TRUE(CreateMiniMapBlipSet());
    m_set = GetMiniMapBlipSet();
}

TEST_F(BlipSetTest, PacksTheKindsLimitingEachPictureTo32Pixels)
{
    WriteEveryPicture();
    WritePicture(0, 64, 16, 0xFFFF0000u);
    std::filesystem::remove(m_folder.File("UI/textures/generic/mm/Boss.png"));
    testsupport::TraceCapture traces("Blip particle texture");
    m_set->BuildBlipPack();

    const std::vector<MiniMapBlipKind>& kinds = m_set->GetKinds();
    ASSERT_EQ(kinds.size(), 20u);
    EXPECT_EQ(kinds[0].texture, "generic/mm/VP");
    EXPECT_EQ(kinds[19].texture, "generic/mm/hq2");
    EXPECT_EQ(kinds[0].width, 32);
    EXPECT_EQ(kinds[0].height, 16);
    EXPECT_FLOAT_EQ(kinds[0].scaledWidth, 32.0f);
    EXPECT_EQ(kinds[3].width, 32);
    EXPECT_EQ(kinds[3].height, 32);
    // Each kind has its own cell of the page: no two share a texture rectangle.
    EXPECT_NE(kinds[3].uvOffset[0] + 10.0f * kinds[3].uvOffset[1],
              kinds[5].uvOffset[0] + 10.0f * kinds[5].uvOffset[1]);
    EXPECT_GT(kinds[19].uvOffset[1], 0.0f);
    EXPECT_LE(kinds[19].uvOffset[1] + kinds[19].uvScale[1], 1.0f);

    // A missing picture: traced, and the kind keeps the default values.
    EXPECT_EQ(kinds[4].fragment, -1);
    EXPECT_EQ(kinds[4].width, 1);
    EXPECT_FLOAT_EQ(kinds[4].uvScale[0], 1.0f);
    EXPECT_EQ(traces.Count("Blip particle texture [generic/mm/Boss] doesn't exist"), 1u);
    EXPECT_EQ(traces.Count("doesn't exist"), 1u);
}

TEST_F(BlipSetTest, ScaleAndRotationMoveEveryCorner)
{
    WriteEveryPicture();
    WritePicture(0, 64, 16, 0xFFFF0000u);
    m_set->SetWorldSize(100.0f, 60.0f);
    m_set->BuildBlipPack();
    const MiniMapBlipKind& vp = m_set->GetKinds()[0];

    // The map rotation is pi at first, so the corners turn by 2 pi: they stay where they are.
    for (size_t c = 0; c < 6; ++c)
    {
        ExpectNear(vp.rotated[c], vp.corners[c].x, vp.corners[c].y, vp.corners[c].z,
                   "start corner " + std::to_string(c));
    }
    ExpectNear(vp.corners[2], 32.0f, 0.0f, -16.0f, "scale 1");

    m_set->SetBlipScale(2.0f);
    ExpectNear(vp.corners[2], 64.0f, 0.0f, -32.0f, "scale 2 doubles the corners");
    EXPECT_FLOAT_EQ(vp.scaledHeight, 32.0f);
    EXPECT_NEAR(m_set->GetExtentX(), 100.0f + 90.51f, 0.01f);
    EXPECT_NEAR(m_set->GetExtentZ(), 60.0f + 90.51f, 0.01f);

    // Rotation 0 turns by pi: (1, 0, 0) becomes (-1, 0, 0). Kind 3 at scale 1/32 has the
    // corner (1, 0, -1) at index 2.
    m_set->SetBlipScale(1.0f / 32.0f);
    m_set->SetMapRotation(0.0f);
    const MiniMapBlipKind& squad = m_set->GetKinds()[3];
    ExpectNear(squad.corners[2], 1.0f, 0.0f, -1.0f, "squad corner");
    ExpectNear(squad.rotated[2], -1.0f, 0.0f, 1.0f, "rotation 0");

    // A later scale keeps the rotation a + pi.
    const float a = 0.5f;
    m_set->SetMapRotation(a);
    m_set->SetBlipScale(3.0f / 32.0f);
    const float theta = a + 3.14159265f;
    for (size_t c = 0; c < 6; ++c)
    {
        const Math::Vector3f& p = squad.corners[c];
        ExpectNear(squad.rotated[c], p.z * std::sin(theta) + p.x * std::cos(theta), p.y,
                   p.z * std::cos(theta) - p.x * std::sin(theta),
                   "scale after rotation, corner " + std::to_string(c));
    }
    EXPECT_NEAR(squad.corners[0].z, 3.0f, 1e-5f);
}

TEST_F(BlipSetTest, BlipsOfKnownKindsOnlyAndTheReleaseNotification)
{
    // No kinds before the pack is built.
    m_set->AddBlip(0, {}, 0xFFFFFFFFu);
    m_set->AddBlip(3, {}, 0xFFFFFFFFu);
    EXPECT_TRUE(m_set->GetBlipVertices().empty());

    WriteEveryPicture();
    m_set->SetWorldSize(200.0f, 100.0f);
    m_set->BuildBlipPack();
    m_set->BuildBackground();
    for (const int32_t kind : {20, -1, 21, INT32_MIN})
    {
        m_set->AddBlip(kind, {}, 0xFFFFFFFFu);
    }
    EXPECT_TRUE(m_set->GetBlipVertices().empty());

    const Math::Vector3f at{10.0f, 2.0f, -5.0f};
    m_set->AddBlip(3, at, 0xFF00FF00u);
    m_set->AddBlip(5, at, 0xFFFF0000u);
    const std::vector<pm::ImmediateVertex>& blips = m_set->GetBlipVertices();
    ASSERT_EQ(blips.size(), 12u);
    const MiniMapBlipKind& squad = m_set->GetKinds()[3];
    for (size_t c = 0; c < 6; ++c)
    {
        EXPECT_FLOAT_EQ(blips[c].x, squad.rotated[c].x + at.x);
        EXPECT_FLOAT_EQ(blips[c].z, squad.rotated[c].z + at.z);
        EXPECT_FLOAT_EQ(blips[c].u, squad.uvs[c * 2]);
        EXPECT_EQ(blips[c].colour, 0xFF00FF00u);
        EXPECT_EQ(blips[6 + c].colour, 0xFFFF0000u);
    }

    // The background quad: half the world each way, 0.03 above the blips, opaque white.
    const std::vector<pm::ImmediateVertex>& background = m_set->GetBackgroundVertices();
    ASSERT_EQ(background.size(), 6u);
    EXPECT_FLOAT_EQ(background[0].x, -100.0f);
    EXPECT_FLOAT_EQ(background[0].z, 50.0f);
    EXPECT_FLOAT_EQ(background[5].x, 100.0f);
    EXPECT_FLOAT_EQ(background[2].y, 0.03f);
    EXPECT_EQ(background[4].colour, 0xFFFFFFFFu);
    // The picture upright as the panel lays its own: its top-left texel at -x, +z, its
    // bottom-right at +x, -z.
    EXPECT_FLOAT_EQ(background[0].u, 0.0f);
    EXPECT_FLOAT_EQ(background[0].v, 0.0f);
    EXPECT_FLOAT_EQ(background[2].x, 100.0f);
    EXPECT_FLOAT_EQ(background[2].z, -50.0f);
    EXPECT_FLOAT_EQ(background[2].u, 1.0f);
    EXPECT_FLOAT_EQ(background[2].v, 1.0f);

    // The notification hears null while the lists still hold their vertices.
    std::vector<size_t> heard;
    m_set->SetReleaseNotification(
        [&](pm::RenderTexture* texture)
        {
            EXPECT_EQ(texture, nullptr);
            heard.push_back(m_set->GetBlipVertices().size());
        });
    EXPECT_TRUE(m_set->HasReleaseNotification());
    m_set->ClearVertices();
    EXPECT_EQ(heard, std::vector<size_t>{12u});
    EXPECT_TRUE(m_set->GetBlipVertices().empty());
    EXPECT_TRUE(m_set->GetBackgroundVertices().empty());
    m_set->SetReleaseNotification(nullptr);
    m_set->ClearVertices();
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(ShippedBlipsTest, EveryKindHasAPictureOpaqueWhiteAtItsCentre)
{
    const char* source = getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "AFL2_SOURCE_DIR names the source tree";
    testsupport::TraceCapture traces("Blip particle texture");
    MiniMapBlipSet* set = GetMiniMapBlipSet();
    set->BuildBlipPack();
    EXPECT_EQ(traces.Count(), 0u);
    const pm::Texture* page = set->GetPageTexture();
    ASSERT_NE(page, nullptr);
    const std::vector<uint8_t> texels = page->GetLevelBytes(0, 0);
    const int32_t pageWidth = page->GetLevelWidth(0);
    ASSERT_EQ(texels.size(), static_cast<size_t>(pageWidth * page->GetLevelHeight(0)) * 4u);
    for (size_t k = 0; k < set->GetKinds().size(); ++k)
    {
        const MiniMapBlipKind& kind = set->GetKinds()[k];
        EXPECT_EQ(kind.fragment, static_cast<int32_t>(k));
        EXPECT_EQ(kind.width, 32) << kind.texture;
        EXPECT_EQ(kind.height, 32) << kind.texture;
        // The centre texel of the kind's cell, and a corner that stays clear.
        const auto x = static_cast<int32_t>(kind.uvOffset[0] * static_cast<float>(pageWidth));
        const auto y =
            static_cast<int32_t>(kind.uvOffset[1] * static_cast<float>(page->GetLevelHeight(0)));
        uint32_t centre = 0;
        uint32_t corner = 0;
        std::memcpy(&centre, &texels[(static_cast<size_t>(y + 16) * pageWidth + x + 16) * 4], 4);
        std::memcpy(&corner, &texels[(static_cast<size_t>(y) * pageWidth + x) * 4], 4);
        EXPECT_EQ(centre, 0xFFFFFFFFu) << kind.texture;
        EXPECT_EQ(corner >> 24, 0u) << kind.texture;
    }

    // The committed pictures are those texmake paints.
    for (const char* name : MiniMapBlipSet::KindTextures())
    {
        const std::string relative = std::string("UI/textures/") + name + ".png";
        const std::string committed =
            testsupport::ReadFile(std::string(source) + "/data/GameAssets/Data/" + relative);
        const std::string painted =
            testsupport::ReadFile(std::string(AFL2_GENERATED_DATA) + "/" + relative);
        EXPECT_FALSE(committed.empty()) << relative;
        EXPECT_EQ(committed, painted) << relative;
    }
}

TEST_F(BlipSetTest, ARebuiltPackStartsFromNewKinds)
{
    WriteEveryPicture();
    m_set->BuildBlipPack();
    m_set->SetBlipScale(2.0f);
    m_set->BuildBlipPack();
    const std::vector<MiniMapBlipKind>& kinds = m_set->GetKinds();
    ASSERT_EQ(kinds.size(), 20u);
    // The current scale is applied to the rebuilt kinds.
    EXPECT_FLOAT_EQ(kinds[7].scaledWidth, 64.0f);
    m_set->Draw();  // outside a scene: refused by the device, nothing breaks
}
}  // namespace

namespace
{
// The minimap scene on the null device over the set's default kinds.
class MiniMapSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
        ASSERT_TRUE(CreateMiniMapBlipSet());
        m_set = GetMiniMapBlipSet();
        m_set->SetWorldSize(100.0f, 100.0f);
        m_set->SetReleaseNotification([this](pm::RenderTexture* texture)
                                      { m_heard.push_back(texture); });
    }
    void TearDown() override
    {
        m_scene.reset();
        DestroyMiniMapBlipSet();
        testsupport::StopTestDevice();
    }

    int32_t TexturesMade() const
    {
        return pm::Device::Instance()->GetSurfaceCallCounts().renderTexturesCreated;
    }

    MiniMapBlipSet* m_set = nullptr;
    std::unique_ptr<MiniMapScene> m_scene = std::make_unique<MiniMapScene>();
    std::vector<pm::RenderTexture*> m_heard;
};

TEST_F(MiniMapSceneTest, NoTextureWhileTheMinimapHasNoSizeOrIsDisabled)
{
    EXPECT_STREQ(m_scene->GetName(), "MiniMapScene");
    const int32_t before = TexturesMade();
    m_set->SetEnabled(true);
    m_set->SetPixelSize(0.0f, 0.0f);
    m_scene->Render();
    m_set->SetPixelSize(128.0f, 0.0f);
    m_scene->Render();
    EXPECT_EQ(m_scene->GetTexture(), nullptr);
    EXPECT_EQ(TexturesMade(), before);

    m_set->SetEnabled(false);
    m_set->SetPixelSize(128.0f, 128.0f);
    m_scene->Render();
    EXPECT_EQ(m_scene->GetTexture(), nullptr);
    EXPECT_EQ(TexturesMade(), before);
    for (pm::RenderTexture* texture : m_heard)
    {
        EXPECT_EQ(texture, nullptr);  // only releases were told
    }
}

TEST_F(MiniMapSceneTest, AResizeTellsNullThenTheNewTexture)
{
    m_set->SetEnabled(true);
    m_set->SetPixelSize(64.9f, 32.0f);  // truncated to whole pixels
    m_scene->Render();
    ASSERT_NE(m_scene->GetTexture(), nullptr);
    EXPECT_EQ(m_scene->GetTexture()->GetWidth(), 64);
    EXPECT_EQ(m_scene->GetTexture()->GetHeight(), 32);
    ASSERT_FALSE(m_heard.empty());
    EXPECT_EQ(m_heard.back(), m_scene->GetTexture());
    // The set-up built the background quad.
    EXPECT_EQ(m_set->GetBackgroundVertices().size(), 6u);

    // The same size again changes nothing.
    m_heard.clear();
    m_scene->Render();
    EXPECT_TRUE(m_heard.empty());

    m_set->SetPixelSize(32.0f, 32.0f);
    m_scene->Render();
    ASSERT_EQ(m_heard.size(), 2u);
    EXPECT_EQ(m_heard[0], nullptr);
    ASSERT_NE(m_scene->GetTexture(), nullptr);
    EXPECT_EQ(m_heard[1], m_scene->GetTexture());
    EXPECT_EQ(m_scene->GetTexture()->GetWidth(), 32);

    // Disabled: released and told null; destroyed: told null again.
    m_heard.clear();
    m_set->SetEnabled(false);
    m_scene->Render();
    EXPECT_EQ(m_scene->GetTexture(), nullptr);
    EXPECT_EQ(m_heard, std::vector<pm::RenderTexture*>{nullptr});
    m_scene.reset();
    EXPECT_EQ(m_heard.size(), 2u);
}

TEST_F(MiniMapSceneTest, DrawsTheBlipsIntoItsTextureCleared)
{
    m_set->BuildBlipPack();
    m_set->SetEnabled(true);
    m_set->SetPixelSize(32.0f, 32.0f);
    m_scene->Render();  // outside a scene: the target is made, nothing drawn
    m_set->AddBlip(3, {0.0f, 1.0f, 0.0f}, 0xFFFF0000u);
    const pm::SurfaceCallCounts surfaces = pm::Device::Instance()->GetSurfaceCallCounts();
    const pm::DeviceCallCounts draws = pm::Device::Instance()->GetCallCounts();
    ASSERT_TRUE(pm::Device::Instance()->BeginScene());
    m_scene->Render();
    pm::Device::Instance()->EndScene();
    // Bound (and back to the frame), and the blips drawn: one blip of six vertices through
    // "minimap_blip" (no background picture: no background draw).
    EXPECT_GE(pm::Device::Instance()->GetSurfaceCallCounts().targetBinds, surfaces.targetBinds + 1);
    EXPECT_EQ(pm::Device::Instance()->GetCallCounts().drawItems, draws.drawItems + 1);
    EXPECT_EQ(pm::Device::Instance()->GetCallCounts().drawItemElements, draws.drawItemElements + 6);
    EXPECT_EQ(pm::Device::Instance()->GetBoundRenderTarget(),
              pm::Device::Instance()->GetFrameSurface());

    // With a background picture the background quad is drawn first, then the blips.
    pm::Texture::Format format;
    format.width = 8;
    format.height = 8;
    m_set->SetBackgroundImage(
        pm::Device::Instance()->CreateTexture(format, "minimap background", 1));
    const pm::DeviceCallCounts before = pm::Device::Instance()->GetCallCounts();
    ASSERT_TRUE(pm::Device::Instance()->BeginScene());
    m_scene->Render();
    pm::Device::Instance()->EndScene();
    const pm::DeviceCallCounts after = pm::Device::Instance()->GetCallCounts();
    EXPECT_EQ(after.drawItems, before.drawItems + 2);
    EXPECT_EQ(after.drawItemElements, before.drawItemElements + 12);
}

TEST(FXVizObserverTest, MadeWithOrWithoutAManager)
{
    ASSERT_EQ(Viz::Manager::Instance(), nullptr);
    FXVizObserver* observer = CreateFXVizObserver();
    ASSERT_NE(observer, nullptr);
    EXPECT_EQ(CreateFXVizObserver(), observer);  // the single observer
    EXPECT_EQ(GetFXVizObserver(), observer);
    ASSERT_TRUE(Viz::Manager::Initialize());
    DestroyFXVizObserver();  // never registered: nothing to remove
    EXPECT_EQ(GetFXVizObserver(), nullptr);

    // Registered with the running manager, and gone from it with its destruction: the
    // manager's updates after it reach no freed observer.
    ASSERT_NE(CreateFXVizObserver(), nullptr);
    Viz::Manager::Instance()->Update(0.1f);
    DestroyFXVizObserver();
    Viz::Manager::Instance()->Update(0.1f);
    Viz::Manager::Shutdown();
}
}  // namespace

namespace
{
// The pixel of a read-back texture at (x, y) from its top left (the first row read is the
// bottom one).
uint32_t TexelFromTop(const pm::Device::FrameGrab& grab, int32_t x, int32_t y)
{
    return grab.pixels[static_cast<size_t>(grab.height - 1 - y) * grab.width + x];
}

// On the GL device: each blip's map position has its colour, the rest stays transparent.
TEST(MiniMapPicture, BlipsInTheirColoursOnTransparentPixels)
{
    AFL2_REQUIRE_GL(64, 64);
    ASSERT_TRUE(CreateMiniMapBlipSet());
    MiniMapBlipSet* set = GetMiniMapBlipSet();
    set->SetWorldSize(400.0f, 400.0f);
    set->SetPixelSize(64.0f, 64.0f);
    set->SetEnabled(true);
    set->BuildBlipPack();
    {
        MiniMapScene scene;
        scene.Render();  // outside a scene: the texture is made
        struct Blip
        {
            Math::Vector3f at;
            uint32_t colour;
        };
        const Blip blips[] = {{{0.0f, 1.0f, 0.0f}, 0xFFFF0000u},
                              {{120.0f, 1.0f, 90.0f}, 0xFF0000FFu}};
        for (const Blip& blip : blips)
        {
            set->AddBlip(3, blip.at, blip.colour);
        }
        pm::Device* device = pm::Device::Instance();
        ASSERT_TRUE(device->BeginScene());
        scene.Render();
        device->EndScene();
        ASSERT_NE(scene.GetTexture(), nullptr);
        pm::Device::FrameGrab grab;
        ASSERT_TRUE(device->ReadRenderTexture(*scene.GetTexture(), grab));
        ASSERT_EQ(grab.width, 64);
        ASSERT_EQ(grab.height, 64);
        for (const Blip& blip : blips)
        {
            // x to the right, +z down the map; the extents span the texture.
            const auto x = static_cast<int32_t>((blip.at.x / set->GetExtentX() + 0.5f) * 64.0f);
            const auto y = static_cast<int32_t>((blip.at.z / set->GetExtentZ() + 0.5f) * 64.0f);
            EXPECT_EQ(TexelFromTop(grab, x, y), blip.colour) << x << ", " << y;
        }
        EXPECT_EQ(TexelFromTop(grab, 0, 0) >> 24, 0u);
        EXPECT_EQ(TexelFromTop(grab, 63, 0) >> 24, 0u);
        EXPECT_EQ(TexelFromTop(grab, 10, 50) >> 24, 0u);
    }
    DestroyMiniMapBlipSet();
    testsupport::StopTestDevice();
}
}  // namespace
