// The sample mesh effect "debris_mesh" played by fxplay's player over the ground of ash_fields
// and drawn through OpenGL (llvmpipe), compared with the same view without the effect: every
// pixel the chunk changes lies inside the projection of its box, and from frame to frame the
// picture turns with its spin: the long axis of the changed pixels follows the model's own x
// axis as it turns about Y. Skipped without an EGL device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "fxplay/effectplayer.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terrain.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxmesh.h"
#include "shared/renderanim/materialbinding.h"
#include "shared/renderanim/meshinstancemodelgroup.h"
#include "shared/renderanim/rendermodelinstance.h"
#include "support/renderdevice.h"
#include "terrainshot/groundscene.h"

namespace
{
constexpr const char* kGeneratedSource = "fxplay-mesh-generated";
constexpr float kPi = 3.14159265f;
// A pixel has changed when a channel differs by more than this.
constexpr int32_t kChange = 6;
// How far (pixels) outside the projected box a changed pixel may lie (edge smoothing).
constexpr float kMargin = 2.0f;

int32_t Channel(uint32_t pixel, int shift)
{
    return static_cast<int32_t>((pixel >> shift) & 0xFFu);
}

bool Changed(uint32_t a, uint32_t b)
{
    for (const int shift : {16, 8, 0})
    {
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > kChange)
        {
            return true;
        }
    }
    return false;
}

// The picture of one frame as the test reads it.
struct MeshShot
{
    float boxLeft = 0.0f, boxTop = 0.0f, boxRight = 0.0f, boxBottom = 0.0f;
    float modelAxis = 0.0f;  // the screen angle of the model's projected x axis (radians)
    float spinY = 0.0f;
    int32_t changed = 0;
    int32_t outside = 0;
    float pixelAxis = 0.0f;  // the long axis of the changed pixels (radians, modulo pi)
};

// The difference of two line angles, modulo pi, in 0 .. pi / 2.
float LineAngleBetween(float a, float b)
{
    float d = std::fmod(std::fabs(a - b), kPi);
    return d > kPi * 0.5f ? kPi - d : d;
}

MeshShot Measure(const FXMeshObj& mesh, const Math::Camera& camera, const terrainshot::Frame& frame,
                 const terrainshot::Frame& ground)
{
    MeshShot shot;
    shot.spinY = mesh.GetSpinAngles().y;
    // The projected box: the corners of the object's world box.
    shot.boxLeft = shot.boxTop = 1e9f;
    shot.boxRight = shot.boxBottom = -1e9f;
    for (int corner = 0; corner < 8; ++corner)
    {
        const Math::Vector3f p{(corner & 1) != 0 ? mesh.m_boundsMax.x : mesh.m_boundsMin.x,
                               (corner & 2) != 0 ? mesh.m_boundsMax.y : mesh.m_boundsMin.y,
                               (corner & 4) != 0 ? mesh.m_boundsMax.z : mesh.m_boundsMin.z};
        const Math::Vector3f s = terrainshot::Project(camera, p);
        shot.boxLeft = std::min(shot.boxLeft, s.x);
        shot.boxRight = std::max(shot.boxRight, s.x);
        shot.boxTop = std::min(shot.boxTop, s.y);
        shot.boxBottom = std::max(shot.boxBottom, s.y);
    }
    Math::Matrix43f world;
    EXPECT_TRUE(mesh.ComputeWorldMatrix(world));
    const Math::Vector3f centre = world.Row(3);
    const Math::Vector3f a = terrainshot::Project(camera, centre);
    const Math::Vector3f b = terrainshot::Project(camera, centre + world.Row(0));
    shot.modelAxis = std::atan2(b.y - a.y, b.x - a.x);

    // The changed pixels, their place and their second moments.
    double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (int32_t y = 0; y < frame.height; ++y)
    {
        for (int32_t x = 0; x < frame.width; ++x)
        {
            if (!Changed(frame.At(x, y), ground.At(x, y)))
            {
                continue;
            }
            ++shot.changed;
            const auto fx = static_cast<float>(x);
            const auto fy = static_cast<float>(y);
            if (fx < shot.boxLeft - kMargin || fx > shot.boxRight + kMargin ||
                fy < shot.boxTop - kMargin || fy > shot.boxBottom + kMargin)
            {
                ++shot.outside;
            }
            sx += x;
            sy += y;
            sxx += static_cast<double>(x) * x;
            syy += static_cast<double>(y) * y;
            sxy += static_cast<double>(x) * y;
        }
    }
    if (shot.changed > 0)
    {
        const double n = shot.changed;
        const double mx = sx / n;
        const double my = sy / n;
        const double cxx = sxx / n - mx * mx;
        const double cyy = syy / n - my * my;
        const double cxy = sxy / n - mx * my;
        shot.pixelAxis = static_cast<float>(0.5 * std::atan2(2.0 * cxy, cxx - cyy));
    }
    return shot;
}

// The per-instance values of the model's parts as its own shader ("fxmesh") has them: whether
// every part has the type's switches, and the first part's "colour".
struct PartValues
{
    size_t parts = 0;
    size_t lit = 0;
    size_t depthTested = 0;
    Math::Vector4f colour{0.0f, 0.0f, 0.0f, 0.0f};
};

PartValues ReadPartValues(ra::RenderModelInstance& instance)
{
    static const RunTimeStruct::Ref kLighting(Dictionary::Instance().GetKey("useLighting"), 1,
                                              RunTimeStruct::GetTypeInfo_bool());
    static const RunTimeStruct::Ref kDepthTest(Dictionary::Instance().GetKey("useDepthTest"), 1,
                                               RunTimeStruct::GetTypeInfo_bool());
    static const RunTimeStruct::Ref kColour(Dictionary::Instance().GetKey("colour"), 1,
                                            RunTimeStruct::GetTypeInfo_Math_Vector4f());
    PartValues values;
    std::vector<ra::MaterialBindingList*> lists;
    ra::CollectBindingLists(instance, 0, lists);
    for (ra::MaterialBindingList* list : lists)
    {
        for (const auto& binding : list->GetBindings())
        {
            ra::MaterialInstanceParams* pass = binding->FindPass(binding->GetOwnScriptKey());
            if (pass == nullptr)
            {
                continue;
            }
            const RunTimeStruct::Buffer& block = *pass->block->buffer;
            const auto* lit = static_cast<const bool*>(block.GetVoidPtr(kLighting));
            const auto* depth = static_cast<const bool*>(block.GetVoidPtr(kDepthTest));
            const auto* colour = static_cast<const Math::Vector4f*>(block.GetVoidPtr(kColour));
            values.lit += lit != nullptr && *lit ? 1 : 0;
            values.depthTested += depth != nullptr && *depth ? 1 : 0;
            if (values.parts++ == 0 && colour != nullptr)
            {
                values.colour = *colour;
            }
        }
    }
    return values;
}

class FXPlayMeshPictureTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        fs::FilePath::RemoveAlias("DATA", kGeneratedSource);
        testsupport::StopTestDevice();
    }
};

TEST_F(FXPlayMeshPictureTest, TheDebrisLiesInItsBoxAndTurnsWithItsSpin)
{
    AFL2_REQUIRE_GL(terrainshot::kWidth, terrainshot::kHeight);
    // The debris model is made by the build, beside the source tree's data.
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kGeneratedSource, AFL2_GENERATED_DATA, 1));
    std::string error;
    std::unique_ptr<Dirt::Terrain> terrain = terrainshot::LoadScenarioTerrain(
        std::string(AFL2_SAMPLE_DATA) + "/Maps/FreeForAll/ash_fields.scenario", error);
    ASSERT_NE(terrain, nullptr) << error;
    {
        terrainshot::GroundScene scene(std::move(terrain), *pm::Device::Instance());
        const Dirt::HeightMirror& mirror = scene.GetMirror();
        const Math::Vector3f at{0.0f, mirror.GetHeight(0.0f, 0.0f), 0.0f};
        const Math::Camera camera = fxplay::MakeEffectCamera(at);
        terrainshot::Frame ground;
        ASSERT_TRUE(scene.Draw(camera, ground));

        fxplay::EffectPlayer player(&mirror);
        ASSERT_TRUE(player.Start(error)) << error;
        ASSERT_TRUE(player.Create("debris_mesh", at, error)) << error;
        auto* mesh = dynamic_cast<FXMeshObj*>(player.GetRoot());
        ASSERT_NE(mesh, nullptr);
        ASSERT_NE(mesh->GetModelInstance(), nullptr) << "the debris model did not load";

        // Frames 10, 20 and 30: a third of a second apart, 10 degrees or more of spin each.
        std::vector<MeshShot> shots;
        for (int32_t frame = 1; frame <= 30; ++frame)
        {
            const bool kept = frame % 10 == 0;
            terrainshot::Frame drawn;
            const uint32_t passes =
                kept ? terrainshot::GroundScene::kWorldPass | terrainshot::GroundScene::kWaterPass
                     : 0u;
            ASSERT_TRUE(scene.Draw(camera, drawn, passes, [&]() { player.Step(camera); }));
            if (kept)
            {
                mesh->ComputeBounds();
                shots.push_back(Measure(*mesh, camera, drawn, ground));
            }
        }
        ASSERT_EQ(shots.size(), 3u);
        // The type's switches reached both parts, and the last draw its colour (opaque white
        // before the fade).
        const PartValues parts = ReadPartValues(*mesh->GetModelInstance());
        EXPECT_EQ(parts.parts, 2u);
        EXPECT_EQ(parts.lit, 2u);
        EXPECT_EQ(parts.depthTested, 2u);
        EXPECT_EQ(parts.colour, FXBatchRenderer::MeshColour(mesh->GetColour()));
        EXPECT_EQ(parts.colour, (Math::Vector4f{1.0f, 1.0f, 1.0f, 1.0f}));
        for (size_t i = 0; i < shots.size(); ++i)
        {
            const MeshShot& shot = shots[i];
            EXPECT_GT(shot.changed, 100) << "frame " << i;
            EXPECT_EQ(shot.outside, 0) << "frame " << i << " of " << shot.changed;
            // The chunk is long along its x axis: its pixels lie along that axis's projection.
            EXPECT_LT(LineAngleBetween(shot.pixelAxis, shot.modelAxis), 0.35f) << "frame " << i;
            if (i > 0)
            {
                const MeshShot& before = shots[i - 1];
                EXPECT_GT(shot.spinY - before.spinY, 9.0f * 0.017453292f);
                // The picture turned: its long axis moved with the model's.
                EXPECT_GT(LineAngleBetween(shot.pixelAxis, before.pixelAxis), 0.05f)
                    << "frame " << i;
            }
        }
    }
}
}  // namespace
