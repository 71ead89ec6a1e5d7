// The water reflection on the GL device (skipped with EGL's error without one): the pond of
// ash_fields drawn with the water view's reflection of a red unit standing beyond its far
// shore. Where the mirror image of the unit's head (reflected about the water height and
// projected) lands on the water, the water carries the unit's red more than the water beside
// it; with "noreflections" it does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/platform/options.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/util/debugrender.h"
#include "engine/util/systemconfig.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terrain.h"
#include "game/simvis/animatortestmodels.h"
#include "game/simvis/animatorvisual.h"
#include "game/viz/waterreflectionsettings.h"
#include "game/viz/waterview.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/rendermodel.h"
#include "terrainshot/groundscene.h"

namespace
{
constexpr float kUnitScale = 3.0f;  // the test cube's side, about a unit's height

// Red minus blue of the mean of the 5 x 5 pixels around (x, y).
float Redness(const terrainshot::Frame& frame, int32_t x, int32_t y)
{
    float sum = 0.0f;
    int32_t count = 0;
    for (int32_t dy = -2; dy <= 2; ++dy)
    {
        for (int32_t dx = -2; dx <= 2; ++dx)
        {
            const int32_t px = std::clamp(x + dx, 0, frame.width - 1);
            const int32_t py = std::clamp(y + dy, 0, frame.height - 1);
            const uint32_t pixel = frame.At(px, py);
            sum += static_cast<float>((pixel >> 16) & 0xFFu) - static_cast<float>(pixel & 0xFFu);
            ++count;
        }
    }
    return sum / static_cast<float>(count);
}

class WaterPictureTest : public animtest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        const char* root = std::getenv("AFL2_SOURCE_DIR");
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kShaderSource,
                                           std::string(root) + "/data/GameAssets/Data", 0));
        std::string reason;
        setenv("LP_NUM_THREADS", "0", 0);
        if (!pm::StartOffscreenDevice(true, terrainshot::kWidth, terrainshot::kHeight, reason))
        {
            if (!pm::Device::GetGLUnavailableReason().empty())
            {
                GTEST_SKIP() << reason;
            }
            FAIL() << reason;
        }
        std::string error;
        std::unique_ptr<Dirt::Terrain> terrain = terrainshot::LoadScenarioTerrain(
            std::string(AFL2_SAMPLE_DATA) + "/Maps/FreeForAll/ash_fields.scenario", error);
        ASSERT_NE(terrain, nullptr) << error;
        m_scene =
            std::make_unique<terrainshot::GroundScene>(std::move(terrain), *pm::Device::Instance());
        std::unique_ptr<ra::RenderModel> cube = ra::MakeDefaultRenderModel("DATA:art\\units\\cube");
        ASSERT_NE(cube, nullptr);
        ASSERT_NE(Inv::Warehouse::Instance().AddResource(cube.release(),
                                                         ra::RenderModelTypeInfo::Instance()),
                  nullptr);
        WriteAbp("art/units/cube.abp", "model = { 'cube' }\n");
        SystemConfig::Initialize();
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("Reflections"), 1);
        FindPond();
    }
    void TearDown() override
    {
        WaterReflectionSettings::Destroy();
        if (SystemConfig::IsInitialized())
        {
            SystemConfig::Shutdown();
        }
        Plat::Options::SetCommandLine(0, nullptr);
        m_scene.reset();
        pm::Device::Shutdown();
        pm::ShaderGlobals::Reset();
        fs::FilePath::RemoveAlias("DATA", kShaderSource);
        Fixture::TearDown();
    }

    bool IsWater(float x, float z) const
    {
        const Dirt::HeightMirror& mirror = m_scene->GetMirror();
        return mirror.GetWaterHeight(x, z) > mirror.GetHeight(x, z);
    }

    // The pond's extent around its known middle and its water height.
    void FindPond()
    {
        const Dirt::HeightMirror& mirror = m_scene->GetMirror();
        m_minX = m_minZ = 1e9f;
        m_maxX = m_maxZ = -1e9f;
        for (float z = -80.0f; z <= -20.0f; z += 0.5f)
        {
            for (float x = -66.0f; x <= -6.0f; x += 0.5f)
            {
                if (IsWater(x, z))
                {
                    m_minX = std::min(m_minX, x);
                    m_maxX = std::max(m_maxX, x);
                    m_minZ = std::min(m_minZ, z);
                    m_maxZ = std::max(m_maxZ, z);
                }
            }
        }
        ASSERT_LT(m_minX, m_maxX) << "no pond around (-36, -50)";
        m_centreX = (m_minX + m_maxX) * 0.5f;
        m_h = mirror.GetWaterHeight(m_centreX, (m_minZ + m_maxZ) * 0.5f);
        ASSERT_GT(m_h, 0.0f);
    }

    // One frame: the reflection pass with the unit, then the ground and the water.
    terrainshot::Frame Draw(const Math::Camera& camera, const Math::Vector3f& unitAt)
    {
        WaterReflectionSettings& settings = WaterReflectionSettings::Create();
        settings.debugUpdate = m_debug;
        settings.debugDisplay = m_debug;
        WorldVisContext context;
        context.SetTerrain(&m_scene->GetTerrain());
        Math::Camera followed = camera;
        context.PushCamera(&followed);
        terrainshot::Frame frame;
        {
            WaterView view(&context);
            Math::Matrix43f transform;
            for (int i = 0; i < 3; ++i)
            {
                transform.m[i][i] = kUnitScale;
            }
            transform.m[3][0] = unitAt.x;
            transform.m[3][1] = unitAt.y + kUnitScale * 0.5f;
            transform.m[3][2] = unitAt.z;
            AnimatorVisual unit(-1, Blueprint("art\\units\\cube"), transform, 1u);
            AnimatorVisual::TeamColourRecord team;
            team.set = true;
            team.colours[0] = {0.9f, 0.1f, 0.1f, 1.0f};
            unit.SetTeamColour(team, Dictionary::Key());

            pm::Device& device = *pm::Device::Instance();
            view.PrepareFrame();
            m_viewActive = view.IsActive();
            // The culling keeps the unit (whose image is seen through the pond) and drops a
            // point far behind the camera.
            Viz::CullVolume volume;
            m_culledByVolume = view.GetCullVolume(volume);
            const auto inside = [&volume](const Math::Vector3f& p)
            {
                return std::all_of(volume.begin(), volume.end(),
                                   [&p](const Math::FrustumPlane& plane)
                                   { return plane.Distance(p) < 0.0f; });
            };
            m_unitKept = !volume.empty() && inside({unitAt.x, unitAt.y + kUnitScale, unitAt.z});
            const Math::Vector3f behind =
                camera.GetPosition() - camera.GetTransform().Row3(2) * 50.0f;
            m_behindKept = inside({behind.x, behind.y + 10.0f, behind.z});
            m_viewHeight = view.GetWaterHeight();
            if (device.BeginScene())
            {
                view.BeginRender();
                Viz::ViewRenderLists lists;
                lists.animatorVisuals.push_back(&unit);
                view.Render(lists);
                view.EndRender();
                device.EndScene();
            }
            // The unit's red pixels in the reflection texture.
            m_reflectionRed = -1;
            if (view.GetTexture() != nullptr)
            {
                pm::Device::FrameGrab grab;
                EXPECT_TRUE(device.ReadRenderTexture(*view.GetTexture(), grab));
                m_reflectionRed = static_cast<int32_t>(std::count_if(
                    grab.pixels.begin(), grab.pixels.end(),
                    [](uint32_t p) { return ((p >> 16) & 0xFFu) > 60u && (p & 0xFFu) < 40u; }));
            }
            EXPECT_TRUE(m_scene->Draw(camera, frame));
        }
        context.PopCamera();
        WaterReflectionSettings::Destroy();
        return frame;
    }

    // Where the line from the eye to a point meets the water plane.
    Math::Vector3f OnWaterPlane(const Math::Vector3f& eye, const Math::Vector3f& point) const
    {
        const float t = (eye.y - m_h) / (eye.y - point.y);
        return eye + (point - eye) * t;
    }

    static constexpr const char* kShaderSource = "water-picture-shaders";
    std::unique_ptr<terrainshot::GroundScene> m_scene;
    float m_minX = 0.0f, m_maxX = 0.0f, m_minZ = 0.0f, m_maxZ = 0.0f;
    float m_centreX = 0.0f;
    float m_h = 0.0f;
    bool m_viewActive = false;
    bool m_debug = false;
    bool m_culledByVolume = false;
    bool m_unitKept = false;
    bool m_behindKept = true;
    int32_t m_reflectionRed = -1;  // -1: the view had no texture
    float m_viewHeight = 0.0f;
};

TEST_F(WaterPictureTest, ThePondMirrorsTheUnitBesideIt)
{
    // The unit just beyond the pond's far (+z) shore; the camera low over the near shore,
    // looking across the water at it.
    const Dirt::HeightMirror& mirror = m_scene->GetMirror();
    float unitZ = m_maxZ + 1.0f;
    while (IsWater(m_centreX, unitZ) && unitZ < m_maxZ + 10.0f)
    {
        unitZ += 0.5f;
    }
    const Math::Vector3f unitAt{m_centreX, mirror.GetHeight(m_centreX, unitZ), unitZ};
    const Math::Vector3f head{unitAt.x, unitAt.y + kUnitScale * 0.9f, unitAt.z};
    const Math::Vector3f image{head.x, 2.0f * m_h - head.y, head.z};
    const Math::Vector3f eye{m_centreX, m_h + 7.0f, m_minZ - 6.0f};
    const Math::Camera camera = terrainshot::MakeCamera(eye, {unitAt.x, m_h, unitAt.z});

    // The image is seen through the water, and so is the water beside it.
    const Math::Vector3f through = OnWaterPlane(eye, image);
    ASSERT_TRUE(IsWater(through.x, through.z)) << through.x << " " << through.z;
    const Math::Vector3f imagePixel = terrainshot::Project(camera, image);
    ASSERT_GT(imagePixel.z, 0.0f);
    const auto x = static_cast<int32_t>(imagePixel.x);
    const auto y = static_cast<int32_t>(imagePixel.y);
    ASSERT_TRUE(x >= 0 && x < terrainshot::kWidth && y >= 0 && y < terrainshot::kHeight);
    // Beside it: a unit width clear of the image to one side, where that is on the water.
    Math::Vector3f besideImage{image.x + kUnitScale * 1.5f, image.y, image.z};
    Math::Vector3f besideThrough = OnWaterPlane(eye, besideImage);
    if (!IsWater(besideThrough.x, besideThrough.z))
    {
        besideImage.x = image.x - kUnitScale * 1.5f;
        besideThrough = OnWaterPlane(eye, besideImage);
    }
    ASSERT_TRUE(IsWater(besideThrough.x, besideThrough.z))
        << besideThrough.x << " " << besideThrough.z << "; the pond spans x " << m_minX << " to "
        << m_maxX << ", z " << m_minZ << " to " << m_maxZ;
    const Math::Vector3f besidePixel = terrainshot::Project(camera, besideImage);
    const auto bx = static_cast<int32_t>(besidePixel.x);
    const auto by = static_cast<int32_t>(besidePixel.y);

    const terrainshot::Frame on = Draw(camera, unitAt);
    ASSERT_EQ(on.width, terrainshot::kWidth);
    EXPECT_TRUE(m_viewActive);
    EXPECT_GT(m_reflectionRed, 100);
    EXPECT_TRUE(m_culledByVolume);
    EXPECT_TRUE(m_unitKept);
    EXPECT_FALSE(m_behindKept);
    EXPECT_NEAR(m_viewHeight, m_h, 0.5f);
    const float reflected = Redness(on, x, y);
    const float water = Redness(on, bx, by);
    EXPECT_GT(reflected, water + 15.0f) << "image (" << x << ", " << y << ") " << reflected
                                        << ", beside (" << bx << ", " << by << ") " << water;

    // The debug display: the three frustums' apex edges and the pond's box, once kept.
    DebugRender::Clear(DebugRender::GlobalFrame);
    m_debug = true;
    Draw(camera, unitAt);
    m_debug = false;
    const std::vector<DebugRender::Line> lines = DebugRender::GetLines(DebugRender::GlobalFrame);
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const DebugRender::Line& line) { return line.colour == 0xFF00FF00u; }),
        12);
    const std::vector<DebugRender::Tri> faces = DebugRender::GetTris(DebugRender::GlobalFrame);
    EXPECT_EQ(std::count_if(faces.begin(), faces.end(),
                            [](const DebugRender::Tri& tri) { return tri.colour == 0x9632FF32u; }),
              12);
    DebugRender::Clear(DebugRender::GlobalFrame);

    // Under "noreflections" the view keeps no texture and the water shows no unit.
    const char* argv[] = {"afl2", "-noreflections"};
    Plat::Options::SetCommandLine(2, argv);
    const terrainshot::Frame off = Draw(camera, unitAt);
    EXPECT_FALSE(m_viewActive);
    EXPECT_EQ(m_reflectionRed, -1);
    const float plain = Redness(off, x, y);
    const float plainBeside = Redness(off, bx, by);
    EXPECT_LT(plain, plainBeside + 5.0f) << plain << " " << plainBeside;
}
}  // namespace
