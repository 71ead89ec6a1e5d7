// The sample explosion played on ash_fields south of the ridge and drawn through OpenGL
// (llvmpipe) over the ground as fxplay draws it, compared with the same view without the
// effect: the burst's centre glows at 0.1 s, additive light never darkens the ground, and at
// 1.5 s what is left lies on the ground where the embers came to rest. Skipped without an EGL
// device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/prismel/texture.h"
#include "fxplay/effectplayer.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terrain.h"
#include "shared/fx/fxbase.h"
#include "shared/fx/fxdisplacement.h"
#include "shared/fx/fxring.h"
#include "shared/fx/fxspray.h"
#include "support/renderdevice.h"
#include "terrainshot/groundscene.h"

namespace
{
constexpr float kX = 10.0f;
constexpr float kZ = 30.0f;
// How far (pixels) a changed pixel may lie from the nearest ember's ground point at 1.5 s.
constexpr float kMargin = 24.0f;
// A pixel has changed when a channel differs by more than this.
constexpr int32_t kChange = 6;

int32_t Channel(uint32_t pixel, int shift)
{
    return static_cast<int32_t>((pixel >> shift) & 0xFFu);
}

int32_t Brightness(const terrainshot::Frame& frame, const Math::Vector3f& pixel)
{
    const auto x = static_cast<int32_t>(pixel.x);
    const auto y = static_cast<int32_t>(pixel.y);
    int32_t sum = 0;
    for (int32_t dy = -2; dy <= 2; ++dy)
    {
        for (int32_t dx = -2; dx <= 2; ++dx)
        {
            const uint32_t p = frame.At(x + dx, y + dy);
            sum += Channel(p, 16) + Channel(p, 8) + Channel(p, 0);
        }
    }
    return sum;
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

// An ember of the burst: a ring emitted by a spray.
bool IsEmber(const FXObject& object)
{
    return dynamic_cast<const FXRingType*>(object.m_type.Get()) != nullptr &&
           object.m_parent != nullptr &&
           dynamic_cast<const FXSprayType*>(object.m_parent->m_type.Get()) != nullptr;
}

class FXPlayPictureTest : public ::testing::Test
{
protected:
    void TearDown() override { testsupport::StopTestDevice(); }
};

TEST_F(FXPlayPictureTest, TheExplosionGlowsAndItsEmbersRestOnTheGround)
{
    AFL2_REQUIRE_GL(terrainshot::kWidth, terrainshot::kHeight);
    std::string error;
    std::unique_ptr<Dirt::Terrain> terrain = terrainshot::LoadScenarioTerrain(
        std::string(AFL2_SAMPLE_DATA) + "/Maps/FreeForAll/ash_fields.scenario", error);
    ASSERT_NE(terrain, nullptr) << error;
    {
        terrainshot::GroundScene scene(std::move(terrain), *pm::Device::Instance());
        const Dirt::HeightMirror& mirror = scene.GetMirror();
        const Math::Vector3f at{kX, mirror.GetHeight(kX, kZ), kZ};
        const Math::Camera camera = fxplay::MakeEffectCamera(at);
        terrainshot::Frame ground;
        ASSERT_TRUE(scene.Draw(camera, ground));

        fxplay::EffectPlayer player(&mirror);
        ASSERT_TRUE(player.Start(error)) << error;
        ASSERT_TRUE(player.Create("explosion_combo", at, error)) << error;
        // The heat haze's noise came with the level's resources, before any pass made its own:
        // our 64 x 64 colour picture, not the missing texture's stand-in (compressed).
        ASSERT_NE(FXDisplacementManager::Instance(), nullptr);
        const pm::Texture* noise = FXDisplacementManager::Instance()->GetNoiseTexture();
        ASSERT_NE(noise, nullptr);
        EXPECT_EQ(noise->GetFormat().width, 64u);
        EXPECT_NE(noise->GetFormat().texelType, pm::Texture::kTexelDXT5);
        // Frames 3, 15 and 45: 0.1, 0.5 and 1.5 s.
        std::vector<terrainshot::Frame> frames;
        Math::Vector3f burst{0.0f, 0.0f, 0.0f};
        for (int32_t frame = 1; frame <= 45; ++frame)
        {
            const bool kept = frame == 3 || frame == 15 || frame == 45;
            terrainshot::Frame drawn;
            const uint32_t passes =
                kept ? terrainshot::GroundScene::kWorldPass | terrainshot::GroundScene::kWaterPass
                     : 0u;
            ASSERT_TRUE(scene.Draw(camera, drawn, passes, [&]() { player.Step(camera); }));
            if (frame == 3)
            {
                // The burst's centre: the middle of its embers as they fly.
                Math::Vector3f sum{0.0f, 0.0f, 0.0f};
                int32_t embers = 0;
                fxplay::VisitEffectTree(player.GetRoot(),
                                        [&](FXObject& object)
                                        {
                                            if (IsEmber(object))
                                            {
                                                sum = sum + object.m_transform.Row(3);
                                                ++embers;
                                            }
                                        });
                ASSERT_GT(embers, 0);
                const float n = static_cast<float>(embers);
                burst = terrainshot::Project(camera, {sum.x / n, sum.y / n, sum.z / n});
            }
            if (kept)
            {
                frames.push_back(std::move(drawn));
            }
        }
        ASSERT_EQ(frames.size(), 3u);

        // 0.1 s: the burst's centre is brighter than the ground there.
        EXPECT_GT(Brightness(frames[0], burst), Brightness(ground, burst) + 60);

        // 0.1 and 0.5 s: light only adds.
        for (size_t f = 0; f < 2; ++f)
        {
            int32_t darker = 0;
            for (size_t i = 0; i < ground.pixels.size(); ++i)
            {
                for (const int shift : {16, 8, 0})
                {
                    darker +=
                        Channel(frames[f].pixels[i], shift) < Channel(ground.pixels[i], shift) - 2
                            ? 1
                            : 0;
                }
            }
            EXPECT_EQ(darker, 0) << "frame " << f;
        }

        // 1.5 s: the embers rest on the ground, none below it, and every changed pixel lies
        // near the ground point of one of them.
        std::vector<Math::Vector3f> rests;
        fxplay::VisitEffectTree(
            player.GetRoot(),
            [&](FXObject& object)
            {
                if (IsEmber(object))
                {
                    const Math::Vector3f p = object.m_transform.Row(3);
                    const float height = mirror.GetHeight(p.x, p.z);
                    EXPECT_GE(p.y, height - 0.05f);
                    EXPECT_NE(object.m_flags & FXObject::kFlagCollided, 0);
                    rests.push_back(terrainshot::Project(camera, {p.x, height, p.z}));
                }
            });
        ASSERT_GT(rests.size(), 20u);
        int32_t changed = 0;
        int32_t astray = 0;
        const terrainshot::Frame& last = frames[2];
        for (int32_t y = 0; y < last.height; ++y)
        {
            for (int32_t x = 0; x < last.width; ++x)
            {
                if (!Changed(last.At(x, y), ground.At(x, y)))
                {
                    continue;
                }
                ++changed;
                const auto near = [&](const Math::Vector3f& p) {
                    return std::hypot(p.x - static_cast<float>(x), p.y - static_cast<float>(y)) <=
                           kMargin;
                };
                astray += std::any_of(rests.begin(), rests.end(), near) ? 0 : 1;
            }
        }
        EXPECT_GT(changed, 0);
        EXPECT_EQ(astray, 0) << "of " << changed << " changed pixels";
    }
}
}  // namespace
