// The sample effects played by fxplay's player over the ground of ash_fields and drawn through
// OpenGL (llvmpipe), each frame compared with the effect-free frame of the same camera: a beam
// brightens the pixels along it and none past its end, a trail lies behind its moving head and
// fades towards its tail, a heat haze bends only the pixels of its square, a lens flare is
// hidden by the ridge and shows its sprites along the line through the screen centre in the
// open sky, and a light brightens the ground under it while it lives. Skipped without an EGL
// device. The path a player moves its effect along and the places of the effect textures in
// their shared page are checked over the null device. With
// FXFRAMES_DUMP=<folder> each case writes its frames there as PNG, to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/prismel/pngfile.h"
#include "engine/util/resource/inventory.h"
#include "fxplay/effectplayer.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terrain.h"
#include "shared/fx/fxbase.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxdisplacement.h"
#include "shared/fx/fxlensflare.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxtrail.h"
#include "shared/fx/fxtype.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/texturepack.h"
#include "support/renderdevice.h"
#include "terrainshot/groundscene.h"

namespace
{
using terrainshot::Frame;

// A channel has changed when it differs by more than this (the rasteriser's rounding).
constexpr int32_t kChange = 6;

int32_t Channel(uint32_t pixel, int shift)
{
    return static_cast<int32_t>((pixel >> shift) & 0xFFu);
}

int32_t Sum(uint32_t pixel)
{
    return Channel(pixel, 16) + Channel(pixel, 8) + Channel(pixel, 0);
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

bool Inside(const Frame& frame, float x, float y)
{
    return x >= 0.0f && y >= 0.0f && x < static_cast<float>(frame.width) &&
           y < static_cast<float>(frame.height);
}

// The brightness (the three channels summed) of the frame over the square of pixels around the
// point, minus the ground's there.
int32_t Gain(const Frame& frame, const Frame& ground, const Math::Vector3f& pixel, int32_t half)
{
    const auto cx = static_cast<int32_t>(pixel.x);
    const auto cy = static_cast<int32_t>(pixel.y);
    int32_t gain = 0;
    for (int32_t y = std::max(0, cy - half); y <= std::min(frame.height - 1, cy + half); ++y)
    {
        for (int32_t x = std::max(0, cx - half); x <= std::min(frame.width - 1, cx + half); ++x)
        {
            gain += Sum(frame.At(x, y)) - Sum(ground.At(x, y));
        }
    }
    return gain;
}

// Pixels of the square around the point that are not bitwise those of the ground.
int32_t Differing(const Frame& frame, const Frame& ground, const Math::Vector3f& pixel,
                  int32_t half)
{
    const auto cx = static_cast<int32_t>(pixel.x);
    const auto cy = static_cast<int32_t>(pixel.y);
    int32_t count = 0;
    for (int32_t y = std::max(0, cy - half); y <= std::min(frame.height - 1, cy + half); ++y)
    {
        for (int32_t x = std::max(0, cx - half); x <= std::min(frame.width - 1, cx + half); ++x)
        {
            count += frame.At(x, y) != ground.At(x, y) ? 1 : 0;
        }
    }
    return count;
}

// Distance in pixels from (x, y) to the segment a-b of the picture.
float SegmentDistance(float x, float y, const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float span = dx * dx + dy * dy;
    float t = span > 0.0f ? ((x - a.x) * dx + (y - a.y) * dy) / span : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

// Distance in pixels from (x, y) to the whole line through a and b.
float LineDistance(float x, float y, const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return std::fabs((x - a.x) * dy - (y - a.y) * dx) / std::hypot(dx, dy);
}

// What one case placed and what its player drew.
struct PlayedFrames
{
    Math::Camera camera;
    Math::Vector3f at{0.0f, 0.0f, 0.0f};
    Frame ground;                // the same camera without the effect
    std::vector<Frame> frames;   // the kept frames, in the case's order
    std::vector<float> seconds;  // the play time of each kept frame
    // Read from the player right after each kept frame.
    std::vector<std::array<Math::Vector3f, 4>> squares;    // a heat haze's corners (-1 to 1)
    std::vector<float> flareLevels;                        // a flare's bright level
    std::vector<std::array<Math::Vector3f, 2>> trailEnds;  // a trail's newest, oldest segment
};

struct Case
{
    const char* name;
    const char* effect;
    // The effect's point: x and z, and the height above the ground there.
    float x;
    float z;
    float above;
    // When set, the root moves by this much over `pathSeconds`.
    std::optional<Math::Vector3f> pathBy;
    float pathSeconds;
    // When set, the eye and the target of the camera (else fxplay's view of the point).
    std::optional<std::array<Math::Vector3f, 2>> view;
    std::vector<int32_t> keep;  // frames kept, ascending (frame 1 is the first step)
    std::function<void(const PlayedFrames&)> check;
};

// gtest names a case by its name.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

void CheckBeam(const PlayedFrames& run)
{
    // The beam stands 40 m up the effect's Y axis; at 0.1 s it glows, past its top nothing.
    const Frame& frame = run.frames[0];
    int32_t brighter = 0;
    int32_t along = 0;
    for (float h = 4.0f; h <= 36.0f; h += 4.0f)
    {
        const Math::Vector3f p = terrainshot::Project(run.camera, run.at + Math::Vector3f{0, h, 0});
        ASSERT_TRUE(Inside(frame, p.x, p.y)) << h;
        ++along;
        brighter += Gain(frame, run.ground, p, 2) > 60 ? 1 : 0;
    }
    EXPECT_EQ(brighter, along);
    for (float h = 43.0f; h <= 52.0f; h += 1.5f)
    {
        const Math::Vector3f p = terrainshot::Project(run.camera, run.at + Math::Vector3f{0, h, 0});
        ASSERT_TRUE(Inside(frame, p.x, p.y)) << h;
        EXPECT_EQ(Differing(frame, run.ground, p, 4), 0) << "at " << h << " m";
    }
}

void CheckTrail(const PlayedFrames& run, const Math::Vector3f& by)
{
    // The ribbon runs from its newest segment (the head, where the shell is) to its oldest.
    const Frame& frame = run.frames[0];
    const Math::Vector3f head = run.trailEnds[0][0];
    const Math::Vector3f tail = run.trailEnds[0][1];
    ASSERT_GT(Math::Length(head - tail), 8.0f) << "half a second of a 24 m/s path";
    const Math::Vector3f headPixel = terrainshot::Project(run.camera, head);
    const Math::Vector3f tailPixel = terrainshot::Project(run.camera, tail);
    // The widest part of the ribbon (0.6 m at the head) and the glow around it.
    const Math::Vector3f step = terrainshot::Project(run.camera, head + Math::Normalized(by));
    const float margin = 0.6f * std::hypot(step.x - headPixel.x, step.y - headPixel.y);
    int32_t changed = 0;
    int32_t astray = 0;
    for (int32_t y = 0; y < frame.height; ++y)
    {
        for (int32_t x = 0; x < frame.width; ++x)
        {
            if (!Changed(frame.At(x, y), run.ground.At(x, y)))
            {
                continue;
            }
            ++changed;
            astray += SegmentDistance(static_cast<float>(x), static_cast<float>(y), tailPixel,
                                      headPixel) > margin
                          ? 1
                          : 0;
        }
    }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(astray, 0) << "of " << changed << " changed pixels";
    // Ahead of the head, where the shell has not been yet: the ground as it was.
    for (float ahead = 0.5f; ahead <= 2.0f; ahead += 0.5f)
    {
        const Math::Vector3f p =
            terrainshot::Project(run.camera, head + Math::Normalized(by) * ahead);
        EXPECT_EQ(Differing(frame, run.ground, p, 1), 0) << ahead << " m ahead";
    }
    // Fading towards the tail: the glow texture runs once along the ribbon, even about its
    // middle, so of two places as far from the middle the one nearer the head is brighter.
    for (const float d : {0.15f, 0.3f, 0.4f})
    {
        const auto at = [&](float a)
        { return terrainshot::Project(run.camera, head + (tail - head) * a); };
        EXPECT_GT(Gain(frame, run.ground, at(0.5f - d), 2),
                  Gain(frame, run.ground, at(0.5f + d), 2))
            << "at " << d << " from the middle";
    }
    EXPECT_GT(Gain(frame, run.ground, terrainshot::Project(run.camera, (head + tail) * 0.5f), 2),
              100);
}

void CheckHaze(const PlayedFrames& run)
{
    const Frame& frame = run.frames[0];
    const std::array<Math::Vector3f, 4>& corners = run.squares[0];
    // The square in the picture (its corners as the pass draws them, on the screen from -1 to
    // 1): the box of its corners, and its middle half.
    float x0 = 1e9f;
    float y0 = 1e9f;
    float x1 = -1e9f;
    float y1 = -1e9f;
    Math::Vector3f centre{0.0f, 0.0f, 0.0f};
    for (const Math::Vector3f& corner : corners)
    {
        const Math::Vector3f p{0.5f * static_cast<float>(frame.width) * (1.0f + corner.x),
                               0.5f * static_cast<float>(frame.height) * (1.0f - corner.y), 0.0f};
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
        centre = centre + p * 0.25f;
    }
    ASSERT_TRUE(Inside(frame, x0, y0) && Inside(frame, x1, y1));
    ASSERT_GT(x1 - x0, 20.0f);
    int32_t outsideChanged = 0;
    int32_t middle = 0;
    int32_t middleChanged = 0;
    for (int32_t y = 0; y < frame.height; ++y)
    {
        for (int32_t x = 0; x < frame.width; ++x)
        {
            const auto fx = static_cast<float>(x);
            const auto fy = static_cast<float>(y);
            const bool differs = frame.At(x, y) != run.ground.At(x, y);
            if (fx < x0 - 1.0f || fx > x1 + 1.0f || fy < y0 - 1.0f || fy > y1 + 1.0f)
            {
                outsideChanged += differs ? 1 : 0;
            }
            else if (std::fabs(fx - centre.x) < (x1 - x0) * 0.25f &&
                     std::fabs(fy - centre.y) < (y1 - y0) * 0.25f)
            {
                ++middle;
                middleChanged += differs ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(outsideChanged, 0);
    // The picture behind is bent: a good part of the square's middle moved (where the ground
    // is one plain colour a shifted read gives the same pixel).
    EXPECT_GT(middleChanged * 10, middle) << middleChanged << " of " << middle;
}

void CheckFlareHidden(const PlayedFrames& run)
{
    const Math::Vector3f light = terrainshot::Project(run.camera, run.at);
    ASSERT_TRUE(Inside(run.ground, light.x, light.y)) << "the light is out of the picture";
    for (size_t i = 0; i < run.frames.size(); ++i)
    {
        EXPECT_EQ(run.frames[i].pixels, run.ground.pixels) << "at " << run.seconds[i] << " s";
        EXPECT_EQ(run.flareLevels[i], 0.0f);
    }
}

void CheckFlareSeen(const PlayedFrames& run)
{
    // Kept: the first frame (no query answered yet) and one after the fade-in.
    const Frame& early = run.frames[0];
    const Frame& frame = run.frames[1];
    EXPECT_EQ(early.pixels, run.ground.pixels) << "a flare before its query answered";
    EXPECT_EQ(run.flareLevels[1], 1.0f);
    const Math::Vector3f light = terrainshot::Project(run.camera, run.at);
    ASSERT_TRUE(Inside(frame, light.x, light.y)) << "the light is out of the picture";
    const Math::Vector3f centre{0.5f * static_cast<float>(frame.width),
                                0.5f * static_cast<float>(frame.height), 0.0f};
    // The components of "sun_flare" (Offset, Scale): the glow on the light, the ring half way
    // to the centre, the ghost mirrored through it; a sprite reaches its size / the view
    // window's width in half pictures from its centre.
    const Math::Rect2f& window = run.camera.GetProjectionWindow();
    const float halfPicture = 0.5f * static_cast<float>(frame.width);
    const float perScale = halfPicture / (window.x1 - window.x0);
    struct Sprite
    {
        float offset;
        float scale;
    };
    float reach = 0.0f;
    for (const Sprite sprite : {Sprite{1.0f, 0.2f}, Sprite{0.5f, 0.08f}, Sprite{-0.6f, 0.05f}})
    {
        // Within the sprite's square (a ring is clear in its middle).
        const Math::Vector3f at = centre + (light - centre) * sprite.offset;
        const auto half = static_cast<int32_t>(sprite.scale * perScale * 0.7f);
        ASSERT_TRUE(Inside(frame, at.x, at.y)) << sprite.offset;
        EXPECT_GT(Differing(frame, run.ground, at, half), half * half / 2)
            << "no sprite at " << sprite.offset;
        reach = std::max(reach, sprite.scale * perScale);
    }
    int32_t changed = 0;
    int32_t astray = 0;
    for (int32_t y = 0; y < frame.height; ++y)
    {
        for (int32_t x = 0; x < frame.width; ++x)
        {
            if (frame.At(x, y) == run.ground.At(x, y))
            {
                continue;
            }
            ++changed;
            astray += LineDistance(static_cast<float>(x), static_cast<float>(y), light, centre) >
                              reach + 2.0f
                          ? 1
                          : 0;
        }
    }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(astray, 0) << "of " << changed << " changed pixels";
}

void CheckLight(const PlayedFrames& run)
{
    // 0.07 s: the light (0.5 m up) brightens the ground under it, more there than 3 m away;
    // 0.4 s: it has gone out and the ground is as it was.
    const Frame& lit = run.frames[0];
    const Math::Vector3f under = terrainshot::Project(run.camera, run.at);
    ASSERT_TRUE(Inside(lit, under.x, under.y));
    const int32_t gain = Gain(lit, run.ground, under, 2);
    EXPECT_GT(gain, 25 * 30);
    const Math::Vector3f aside =
        terrainshot::Project(run.camera, run.at + Math::Vector3f{3.0f, 0.0f, 0.0f});
    EXPECT_LT(Gain(lit, run.ground, aside, 2), gain);
    int32_t darker = 0;
    for (size_t i = 0; i < lit.pixels.size(); ++i)
    {
        darker += Sum(lit.pixels[i]) < Sum(run.ground.pixels[i]) - 3 ? 1 : 0;
    }
    EXPECT_EQ(darker, 0);
    EXPECT_EQ(run.frames[1].pixels, run.ground.pixels) << "the light still burns";
}

// On the open field south of the ridge (which runs along z = 52, 8 m high).
constexpr float kFieldX = 10.0f;
constexpr float kFieldZ = 30.0f;
// Looking north at the ridge from the field, a little above the ground.
const std::array<Math::Vector3f, 2> kRidgeView = {Math::Vector3f{0.0f, 3.0f, 20.0f},
                                                  Math::Vector3f{0.0f, 8.0f, 60.0f}};

std::vector<Case> Cases()
{
    const Math::Vector3f trailBy{24.0f, 0.0f, 0.0f};
    return {
        {"Beam",
         "laser_beam",
         kFieldX,
         kFieldZ,
         0.0f,
         std::nullopt,
         0.0f,
         std::array<Math::Vector3f, 2>{Math::Vector3f{kFieldX, 20.0f, kFieldZ - 90.0f},
                                       Math::Vector3f{kFieldX, 26.0f, kFieldZ}},
         {3},
         CheckBeam},
        {"Trail",
         "shell_trail",
         kFieldX - 12.0f,
         kFieldZ,
         2.0f,
         trailBy,
         1.0f,
         std::array<Math::Vector3f, 2>{Math::Vector3f{kFieldX, 12.0f, kFieldZ - 20.0f},
                                       Math::Vector3f{kFieldX, 1.5f, kFieldZ}},
         {21},
         [trailBy](const PlayedFrames& run) { CheckTrail(run, trailBy); }},
        {"HeatHaze",
         "heat_haze",
         kFieldX,
         kFieldZ,
         1.0f,
         std::nullopt,
         0.0f,
         std::nullopt,
         {15},
         CheckHaze},
        // Low beyond the ridge: the ridge stands between it and the eye.
        {"FlareBehindTheRidge",
         "sun_flare",
         5.0f,
         80.0f,
         2.0f,
         std::nullopt,
         0.0f,
         kRidgeView,
         {2, 30},
         CheckFlareHidden},
        // High over the ridge, in the open sky.
        {"FlareInView",
         "sun_flare",
         12.0f,
         80.0f,
         24.0f,
         std::nullopt,
         0.0f,
         kRidgeView,
         {1, 30},
         CheckFlareSeen},
        {"Light",
         "muzzle_light",
         kFieldX,
         kFieldZ,
         0.0f,
         std::nullopt,
         0.0f,
         std::nullopt,
         {2, 12},
         CheckLight},
    };
}

class FXFramesTest : public ::testing::TestWithParam<Case>
{
protected:
    void TearDown() override
    {
        testsupport::StopTestDevice();
        fs::FilePath::RemoveAlias("DATA");
    }
};

TEST_P(FXFramesTest, TheEffectChangesOnlyItsPixels)
{
    const Case& c = GetParam();
    // The ground's textures are made by the build beside the sample data.
    ASSERT_TRUE(terrainshot::MountData(AFL2_SAMPLE_DATA, AFL2_GENERATED_DATA));
    AFL2_REQUIRE_GL(terrainshot::kWidth, terrainshot::kHeight);
    std::string error;
    std::unique_ptr<Dirt::Terrain> terrain = terrainshot::LoadScenarioTerrain(
        std::string(AFL2_SAMPLE_DATA) + "/Maps/FreeForAll/ash_fields.scenario", error);
    ASSERT_NE(terrain, nullptr) << error;
    terrainshot::GroundScene scene(std::move(terrain), *pm::Device::Instance());
    const Dirt::HeightMirror& mirror = scene.GetMirror();
    PlayedFrames run;
    run.at = {c.x, mirror.GetHeight(c.x, c.z) + c.above, c.z};
    run.camera = c.view ? fxplay::MakeViewCamera((*c.view)[0], (*c.view)[1])
                        : fxplay::MakeEffectCamera(run.at);
    ASSERT_TRUE(scene.Draw(run.camera, run.ground));

    fxplay::EffectPlayer player(&mirror);
    ASSERT_TRUE(player.Start(error)) << error;
    ASSERT_TRUE(player.Create(c.effect, run.at, run.camera.GetPosition(), error)) << error;
    if (c.pathBy)
    {
        player.SetPath({run.at, run.at + *c.pathBy, c.pathSeconds});
    }
    size_t next = 0;
    for (int32_t frame = 1; next < c.keep.size(); ++frame)
    {
        // Every frame draws its ground: the heat haze bends it and the flare's query needs it.
        Frame drawn;
        fxplay::FrameCounts counts;
        ASSERT_TRUE(
            scene.Draw(run.camera, drawn,
                       terrainshot::GroundScene::kWorldPass | terrainshot::GroundScene::kWaterPass,
                       [&]() { counts = player.Step(run.camera); }));
        if (frame != c.keep[next])
        {
            continue;
        }
        ++next;
        run.frames.push_back(std::move(drawn));
        run.seconds.push_back(counts.seconds);
        std::array<Math::Vector3f, 4> square{};
        std::array<Math::Vector3f, 2> ends{};
        float level = -1.0f;
        fxplay::VisitEffectTree(
            player.GetRoot(),
            [&](FXObject& object)
            {
                if (const auto* haze = dynamic_cast<const FXDisplacementObj*>(&object))
                {
                    const FXBatchRenderer* renderer = FXBatchRenderer::Instance();
                    ASSERT_NE(renderer, nullptr);
                    std::array<FXVertex, 4> vertices;
                    ASSERT_TRUE(haze->BuildSquare(0, run.camera, renderer->GetCameraPosition(),
                                                  renderer->GetCameraBasis()[0],
                                                  renderer->GetCameraBasis()[2], vertices));
                    for (size_t i = 0; i < 4; ++i)
                    {
                        square[i] = vertices[i].position;
                    }
                }
                if (const auto* flare = dynamic_cast<const FXLensFlareObj*>(&object))
                {
                    level = flare->GetBrightLevel();
                }
                if (const auto* trail = dynamic_cast<const FXTrailObj*>(&object))
                {
                    ASSERT_FALSE(trail->GetSegments().empty());
                    ends = {trail->GetSegments().back().position,
                            trail->GetSegments().front().position};
                }
            });
        run.squares.push_back(square);
        run.flareLevels.push_back(level);
        run.trailEnds.push_back(ends);
    }
    if (const char* dump = std::getenv("FXFRAMES_DUMP"); dump != nullptr && dump[0] != '\0')
    {
        pm::WritePNG(std::string(dump) + "/" + c.name + "_ground.png", run.ground.pixels.data(),
                     run.ground.width, run.ground.height);
        for (size_t i = 0; i < run.frames.size(); ++i)
        {
            pm::WritePNG(std::string(dump) + "/" + c.name + "_" + std::to_string(i) + ".png",
                         run.frames[i].pixels.data(), run.frames[i].width, run.frames[i].height);
        }
    }
    c.check(run);
}

INSTANTIATE_TEST_SUITE_P(SampleEffects, FXFramesTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info)
                         { return std::string(info.param.name); });

// The path a player moves its effect's root along, over the null device.
TEST(FXPlayPathTest, TheRootMovesAtAnEvenSpeedAndStaysAtTheEnd)
{
    const fxplay::EffectPath path{{0.0f, 2.0f, 0.0f}, {30.0f, 2.0f, -15.0f}, 1.0f};
    struct Point
    {
        float seconds;
        Math::Vector3f at;
    };
    for (const Point& p : {Point{0.0f, {0.0f, 2.0f, 0.0f}}, Point{-1.0f, {0.0f, 2.0f, 0.0f}},
                           Point{0.5f, {15.0f, 2.0f, -7.5f}}, Point{1.0f, {30.0f, 2.0f, -15.0f}},
                           Point{4.0f, {30.0f, 2.0f, -15.0f}}})
    {
        const Math::Vector3f got = path.At(p.seconds);
        EXPECT_NEAR(got.x, p.at.x, 1e-4f) << p.seconds;
        EXPECT_NEAR(got.y, p.at.y, 1e-4f) << p.seconds;
        EXPECT_NEAR(got.z, p.at.z, 1e-4f) << p.seconds;
    }
    // A path of no time stands at its end.
    const fxplay::EffectPath still{{1.0f, 1.0f, 1.0f}, {2.0f, 3.0f, 4.0f}, 0.0f};
    EXPECT_EQ(still.At(0.0f), (Math::Vector3f{2.0f, 3.0f, 4.0f}));

    std::string reason;
    ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
    {
        fxplay::EffectPlayer player(nullptr);
        std::string error;
        ASSERT_TRUE(player.Start(error)) << error;
        ASSERT_TRUE(player.Create("shell_trail", path.from, error)) << error;
        EXPECT_EQ(player.GetRoot()->m_transform.Row(3), path.from);
        player.SetPath(path);
        const Math::Camera camera = fxplay::MakeEffectCamera(path.from);
        for (int32_t frame = 1; frame <= 45; ++frame)
        {
            const fxplay::FrameCounts counts = player.Step(camera);
            ASSERT_NE(player.GetRoot(), nullptr);
            const Math::Vector3f want = path.At(counts.seconds);
            const Math::Vector3f got = player.GetRoot()->m_transform.Row(3);
            ASSERT_NEAR(got.x, want.x, 1e-3f) << "frame " << frame;
            ASSERT_NEAR(got.z, want.z, 1e-3f) << "frame " << frame;
            // The trail draws once it has moved.
            if (frame == 10)
            {
                EXPECT_GT(counts.triangles, 0);
            }
        }
    }
    testsupport::StopTestDevice();
}
// The effect textures share one block-compressed page; each fragment starts on a multiple of
// its own side there, so that its smaller levels (down to 4 x 4) land on the page's 4-texel
// grid and are copied: an effect seen from a little way off reads them (null device).
TEST(FXTexturePackTest, EveryFragmentStartsOnItsOwnGrid)
{
    std::string reason;
    ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
    // The render module loads the textures (as the program's start does).
    const bool module = ra::Startup("DATA:");
    {
        fxplay::EffectPlayer player(nullptr);
        std::string error;
        ASSERT_TRUE(player.Start(error)) << error;
        FXManager* manager = FXManager::Instance();
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(manager->UsesTexturePack());
        // The samples that name the glow, the ring and the puff.
        std::vector<int32_t> handles;
        for (const char* name : {"laser_beam", "spin_square", "smoke_streamer", "shell_trail"})
        {
            const auto* type = dynamic_cast<const FXRenderType*>(manager->LoadTypeFile(name));
            ASSERT_NE(type, nullptr) << name;
            ASSERT_NE(type->GetShader(), nullptr) << name;
            handles.push_back(type->GetShader()->GetTextureHandle());
        }
        // What the inventory queued for them loads now.
        while (Inv::Inventory::LoadResources(64) > 0)
        {
        }
        const ra::TexturePack* pack = manager->GetTexturePack();
        ASSERT_NE(pack, nullptr);
        ASSERT_FALSE(pack->GetDesc().entries.empty());
        const auto side = static_cast<float>(pack->GetDesc().entries.front().width);
        for (const int32_t handle : handles)
        {
            FXManager::TextureRect rect;
            ASSERT_TRUE(manager->GetTextureRect(handle, rect)) << handle;
            const auto left = static_cast<int32_t>(std::lround(rect.left * side));
            const auto top = static_cast<int32_t>(std::lround(rect.top * side));
            const auto width = static_cast<int32_t>(std::lround((rect.right - rect.left) * side));
            ASSERT_GT(width, 4) << handle;
            EXPECT_EQ(left % width, 0) << "fragment " << handle << " at " << left << ", " << top;
            EXPECT_EQ(top % width, 0) << "fragment " << handle << " at " << left << ", " << top;
        }
    }
    if (module)
    {
        ra::Shutdown();
    }
    testsupport::StopTestDevice();
}
}  // namespace
