// Rain splashes on the animator visuals' meshes through the world view's main pass: with
// object splashes on, the sample building block standing in the emitter tile registers a
// receiver whose samples lie on its roof, and the waiting splashes under it land there; with
// splashes on the ground only, or while it is hidden, nothing lands on it. On the null device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/resource/warehouse.h"
#include "game/simvis/animatorblueprint.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/materialmanager.h"
#include "game/viz/worldview.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/rainsplashmaker.h"
#include "shared/renderanim/renderanim.h"

namespace
{
constexpr const char* kDataSource = "rain-objects-data";
constexpr const char* kGeneratedSource = "rain-objects-generated";
// The block is 4 x 3 x 4 standing on y = 0 around the origin: its roof is the square
// -2 .. 2 at height 3.
constexpr float kRoof = 3.0f;
constexpr float kHalfSide = 2.0f;

class RainObjectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* root = std::getenv("AFL2_SOURCE_DIR");
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kDataSource,
                                           std::string(root) + "/data/GameAssets/Data", 0));
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kGeneratedSource, AFL2_GENERATED_DATA, 1));
        ForgetFolderDefaults();
        std::string reason;
        ASSERT_TRUE(pm::StartOffscreenDevice(false, 32, 32, reason)) << reason;
        ASSERT_TRUE(ra::Startup("Data:"));
        ASSERT_TRUE(MaterialManager::Create());
        context = std::make_unique<WorldVisContext>();
        auto atmosphere = std::make_unique<ra::Atmosphere>();
        ra::WeatherSettings& weather = atmosphere->GetData().weather;
        weather.weatherType = "rain1";
        weather.splashRate = 400.0f;
        weather.splashLifetime = 30.0f;
        context->SetAtmosphere(std::move(atmosphere));
        // A camera 20 units before the block, 10 up, looking along +z: the emitter tile is
        // centred 32 units ahead of it, so the block stands well inside.
        Math::Matrix4f transform;
        transform.SetRow3(3, {0.0f, 10.0f, -20.0f});
        camera.SetAspect(1.0f);
        camera.SetNearFarDistances(0.1f, 100.0f);
        camera.SetTransform(transform);
        camera.Update();
        view = std::make_unique<WorldView>(context.get(),
                                           [this]() -> const Math::Camera& { return camera; });
        const Inv::RefBase blueprint(Inv::Warehouse::Instance().GetResource(
            "art\\props\\building_block", GetAnimatorBlueprintType(),
            Inv::Warehouse::kGetImmediate));
        block = std::make_unique<AnimatorVisual>(-1, blueprint, Math::Matrix43f::Identity(), 1u);
        // The entity's surface material, as the simulation names it.
        block->SetMaterialID(
            MaterialManager::Instance()->AddMaterial(Dictionary::Instance().GetKey("default")));
    }
    void TearDown() override
    {
        block.reset();
        view.reset();
        context.reset();
        MaterialManager::Destroy();
        Inv::Warehouse::Instance().Flush();
        ForgetFolderDefaults();
        ra::Shutdown();
        pm::Device::Shutdown();
        fs::FilePath::RemoveAlias("DATA", kGeneratedSource);
        fs::FilePath::RemoveAlias("DATA", kDataSource);
    }
    // One frame of the world view with the block in its lists.
    void Frame()
    {
        pm::Device& device = *pm::Device::Instance();
        ASSERT_TRUE(device.BeginScene());
        view->BeginRender();
        Viz::ViewRenderLists lists;
        lists.animatorVisuals.push_back(block.get());
        view->Render(lists);
        view->EndRender();
        device.EndScene();
    }

    Math::Camera camera;
    std::unique_ptr<WorldVisContext> context;
    std::unique_ptr<WorldView> view;
    std::unique_ptr<AnimatorVisual> block;
};
}  // namespace

TEST_F(RainObjectsTest, SplashesLandOnTheRoofOnlyWithObjectSplashes)
{
    ra::RainSplashMaker& maker = *context->GetRainSplashes();
    ASSERT_EQ(block->GetAttachmentCount(), 1u) << "the sample block loads";
    struct Case
    {
        int32_t rainDetail;
        bool visible;
        bool onObjects;
    };
    // A hidden visual is not rained on either.
    for (const Case c : {Case{3, true, true}, Case{2, true, false}, Case{3, false, false}})
    {
        SCOPED_TRACE(testing::Message() << c.rainDetail << (c.visible ? " shown" : " hidden"));
        maker.SetRainDetail(c.rainDetail);
        block->SetVisible(c.visible);
        ASSERT_FALSE(maker.GetEffects().empty()) << "the splash configuration loads";
        for (int i = 0; i < 10; ++i)
        {
            context->UpdateRain(0.05f);
        }
        Frame();
        size_t onRoof = 0;
        size_t elsewhereHigh = 0;
        for (const ra::Splash& splash : maker.GetSplashes())
        {
            const bool inside = std::abs(splash.position.x) <= kHalfSide &&
                                std::abs(splash.position.z) <= kHalfSide;
            if (splash.position.y > 0.0f)
            {
                (inside && std::abs(splash.position.y - kRoof) < 1e-3f ? onRoof : elsewhereHigh)++;
                EXPECT_GE(splash.effect, 0) << "a landed splash shows the material's effect";
            }
        }
        EXPECT_EQ(elsewhereHigh, 0u) << "nothing lands off the roof (there is no ground here)";
        if (c.onObjects)
        {
            ASSERT_EQ(maker.GetReceiverCount(), 2u) << "the default receiver and the block's";
            ASSERT_GT(maker.GetReceiverSampleCount(1), 0);
            float weight = 0.0f;
            for (const Math::Vector3f& sample : *maker.GetReceiverSamples(1, weight))
            {
                EXPECT_NEAR(sample.y, kRoof, 1e-4f) << "samples only where the surface faces up";
                EXPECT_LE(std::abs(sample.x), kHalfSide);
                EXPECT_LE(std::abs(sample.z), kHalfSide);
            }
            EXPECT_GT(weight, 0.0f);
            EXPECT_GT(onRoof, 0u);
        }
        else
        {
            EXPECT_LE(maker.GetReceiverCount(), 1u) << "no receiver below object splashes";
            EXPECT_EQ(onRoof, 0u);
        }
    }
}
