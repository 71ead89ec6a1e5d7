// Pictures of the sample match on the GL device (OpenGL through EGL on the software rasteriser;
// skipped with EGL's error when no device can be made): the scripted match on ash_fields to
// frame 120 with its visuals, drawn through the game view from a camera over the first squad,
// the test's sun at heading 30 and pitch 50, two rasteriser threads and a fixed frame time.
// Pixels are checked at points projected from the world: the units in their owner's colour,
// the sky rows clear and the ground rows drawn, the sun shadows, the minimap's blips, the
// colour fades, the shader statistics and the frame through the post-process scene. The match's
// checksum stream is the same without visuals, with the game view over the null device and with it
// over GL.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/filesystem/filepath.h"
#include "engine/math/camera.h"
#include "engine/prismel/device.h"
#include "engine/util/resource/warehouse.h"
#include "engine/util/systemconfig.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainrenderstate.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/animator/actoranimator.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/simvis/animatordispatchexecutor.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/viz/gameview.h"
#include "game/viz/minimapblipset.h"
#include "game/viz/minimapscene.h"
#include "game/viz/pixelcamera.h"
#include "game/viz/scene.h"
#include "game/viz/screenoverlays.h"
#include "game/viz/shaderstats.h"
#include "game/viz/terrainvisual.h"
#include "game/viz/vizmanager.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/shadowmapmanager.h"
#include "support/ashfieldsscript.h"
#include "support/ashfieldsstart.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"

namespace
{
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 360;
constexpr int kShotFrame = 120;
constexpr float kFrameTime = 0.1f;
constexpr float kSunHeading = 30.0f;
constexpr float kSunPitch = 50.0f;
constexpr uint32_t kClear = 0xFF000000u;
// The owners' first paints: red for the first player, blue for the second.
constexpr uint32_t kPaint[2] = {0xFFD03030u, 0xFF3050D0u};
constexpr int32_t kMiniMapSide = 128;

using Grab = pm::Device::FrameGrab;

// The pixel at (x, y) from the top left of a grab (whose first row is the bottom one).
uint32_t PixelAt(const Grab& grab, int32_t x, int32_t y)
{
    return grab.pixels[static_cast<size_t>(grab.height - 1 - y) * grab.width + x];
}

float Luminance(uint32_t argb)
{
    return 0.299f * static_cast<float>((argb >> 16) & 0xFF) +
           0.587f * static_cast<float>((argb >> 8) & 0xFF) +
           0.114f * static_cast<float>(argb & 0xFF);
}

float MeanLuminance(const Grab& grab)
{
    double sum = 0.0;
    for (const uint32_t pixel : grab.pixels)
    {
        sum += static_cast<double>(Luminance(pixel));
    }
    return grab.pixels.empty() ? 0.0f : static_cast<float>(sum / grab.pixels.size());
}

// Hue in degrees, 0..360.
float Hue(uint32_t argb)
{
    const float r = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    const float g = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    const float b = static_cast<float>(argb & 0xFF) / 255.0f;
    const float high = std::max({r, g, b});
    const float span = high - std::min({r, g, b});
    if (span <= 0.0f)
    {
        return 0.0f;
    }
    float hue = high == r   ? (g - b) / span
                : high == g ? 2.0f + (b - r) / span
                            : 4.0f + (r - g) / span;
    hue *= 60.0f;
    return hue < 0.0f ? hue + 360.0f : hue;
}

float HueDistance(float a, float b)
{
    const float d = std::fabs(a - b);
    return std::min(d, 360.0f - d);
}

Math::Vector3f Sub(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// A unit as the pictures saw it.
struct Unit
{
    uint32_t owner = 0;
    Math::Vector3f centre;
    int32_t x = 0, y = 0;  // the projected centre
    bool pickedFirst = false;
    // Ground points beside the unit, each seen only when nothing drawn stands before it: where
    // its shadow falls (its centre moved away from the sun to the ground), and open ground as
    // far the other way (towards the sun).
    bool shadowSeen = false, openSeen = false;
    int32_t shadowX = 0, shadowY = 0, openX = 0, openY = 0;
};

// What one run of the match gave.
struct MatchRun
{
    bool loaded = false;
    std::vector<uint32_t> checksums;
};

// The pictures of the GL run at the shot frame.
struct Pictures
{
    std::string skip;  // why there are none
    MatchRun run;
    Math::Camera camera;
    Grab frame;
    Grab noShadows;
    Grab postProcessed;  // the no-shadows frame through the post-process scene
    std::vector<std::string> postProcessScenes;
    Grab black;     // a black fade over 0 s
    Grab halfFade;  // 1 s into a 2 s fade to black
    Grab miniMap;
    float miniMapExtent = 0.0f;  // x, then z
    float miniMapExtentZ = 0.0f;
    std::vector<Unit> units;
    std::map<uint32_t, size_t> ownerIndex;  // player id -> 0 or 1
    Math::Vector3f sun;                     // towards the sun
    const Dirt::HeightMirror* mirror = nullptr;
    std::unique_ptr<Dirt::HeightMirror> ownedMirror;
    bool statsCounted = false;
    std::string statsDump;
};

// Draws one frame of the registry's scenes and reads it back.
Grab DrawFrame()
{
    pm::Device* device = pm::Device::Instance();
    Grab grab;
    if (device->BeginScene())
    {
        RunActiveScenes();
        device->EndScene();
    }
    if (const std::unique_ptr<Grab> frame = device->GrabScreen())
    {
        grab = *frame;
    }
    return grab;
}

void SetShadows(int32_t level)
{
    if (SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("Shadows"), level);
    }
}

void SetPostProcessing(int32_t level)
{
    if (SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("PostProcessing"), level);
    }
}

// The scripted match to kShotFrame. With `draw` the game view runs over the running device each
// frame; with `pictures` (GL) the shot frame's pictures are taken.
MatchRun RunMatch(bool draw, Pictures* pictures)
{
    ActionInfoRegistry::Global().DestroyAll();
    MatchRun run;
    ActorAnimator discard;
    bool ownsConfig = false;
    AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
    dispatch.Clear();
    if (draw)
    {
        Viz::Manager::Initialize();
        Viz::Manager::Instance()->RegisterFactory(new AnimatorVisualFactory(),
                                                  AnimatorVisualFactory::kPrefix);
        CreateSceneRegistry();
        // The shot frame with sun shadows of both maps: "Shadows" 3 before the manager reads it.
        if (!SystemConfig::IsInitialized())
        {
            SystemConfig::Initialize();
            ownsConfig = true;
        }
        SetShadows(3);
        ShadowMapManager::Create();
        CreateMiniMapBlipSet();
    }
    {
        AnimatorDispatchExecutor executor;
        executor.SetLocalPlayerIndex(0);
        ActorAnimator& sink = draw ? static_cast<ActorAnimator&>(executor) : discard;
        const testsupport::AshFieldsMatch match(AFL2_SAMPLE_DATA, 2);
        ModWorld* world = match.GetWorld();
        std::unique_ptr<WorldVisContext> context;
        std::unique_ptr<GameView> view;
        std::unique_ptr<Dirt::HeightMirror> mirror;
        Math::Camera camera;
        if (world != nullptr && world->GetVesk() != nullptr &&
            testsupport::LoadAshFieldsScript(*world->GetVesk()))
        {
            run.loaded = true;
            world->SimulatePre(true);
            dispatch.HandOver();
            dispatch.Execute(sink);
            auto* terrain = dynamic_cast<Dirt::Terrain*>(world->GetTerrain());
            if (draw && terrain != nullptr)
            {
                mirror = std::make_unique<Dirt::HeightMirror>(*terrain);
                // The ground's drawing over the mirror, as the presentation attaches it.
                terrain->AttachRenderState(std::make_unique<Dirt::TerrainRenderState>(
                    *terrain, *mirror, *pm::Device::Instance()));
                context = std::make_unique<WorldVisContext>();
                context->SetTerrain(terrain);
                context->SetHeightMirror(mirror.get());
                auto atmosphere = std::make_unique<ra::Atmosphere>();
                atmosphere->SetSunDirection(kSunHeading, kSunPitch);
                context->SetAtmosphere(std::move(atmosphere));
                context->GetAtmosphere()->ApplyAll();
                context->PushCamera(&camera);
                CreateTerrainVisuals(*Viz::Manager::Instance(), terrain, mirror.get());
                MiniMapBlipSet* blips = GetMiniMapBlipSet();
                blips->SetWorldSize(world->GetPlayableWidth(), world->GetPlayableLength());
                blips->SetPixelSize(static_cast<float>(kMiniMapSide),
                                    static_cast<float>(kMiniMapSide));
                blips->SetEnabled(true);
                blips->BuildBlipPack();
                view = std::make_unique<GameView>(context.get());
                view->Setup(false, false, context->GetAtmosphere());
            }
            std::map<uint32_t, size_t> owners;
            for (size_t i = 0; i < world->GetPlayerCount() && i < 2; ++i)
            {
                owners[world->GetPlayerAt(i)->GetID()] = i;
            }
            for (int frame = 1; frame <= kShotFrame && !world->IsGameOver(); ++frame)
            {
                world->Simulate();
                run.checksums.push_back(testsupport::WorldChecksum(*world));
                dispatch.HandOver();
                dispatch.Execute(sink);
                if (!draw)
                {
                    continue;
                }
                executor.GetUpdateList().MarkNewFrame();
                executor.GetUpdateList().SetFraction(1.0f);
                executor.GetUpdateList().ProcessNewFrame();
                // The camera over the first squad's first member, the units in their owner's
                // paint, the minimap's blips.
                const Squad* squad = world->GetSquadsInIdOrder().empty()
                                         ? nullptr
                                         : world->GetSquadsInIdOrder().front();
                const Entity* lead = squad != nullptr && !squad->GetMemberIDs().empty()
                                         ? world->GetEntityFromID(squad->GetMemberIDs().front())
                                         : nullptr;
                if (lead != nullptr)
                {
                    const Math::Vector3f at = lead->GetPosition();
                    camera = pixeltest::LookAt({at.x - 20.0f, at.y + 45.0f, at.z - 45.0f}, at,
                                               kWidth, kHeight, 1000.0f);
                }
                MiniMapBlipSet* blips = GetMiniMapBlipSet();
                blips->ClearVertices();
                world->VisitEntitiesInIdOrder(
                    [&](Entity* entity)
                    {
                        const auto owner = owners.find(entity->GetOwnerID());
                        if (!entity->HasEntityFlag(Entity::EF_Spawned) || owner == owners.end())
                        {
                            return;
                        }
                        if (auto* visual =
                                dynamic_cast<AnimatorVisual*>(executor.FindVisual(entity->GetID())))
                        {
                            AnimatorVisual::TeamColourRecord colours;
                            colours.set = true;
                            const uint32_t paint = kPaint[owner->second];
                            colours.colours[0] = {static_cast<float>((paint >> 16) & 0xFF) / 255.0f,
                                                  static_cast<float>((paint >> 8) & 0xFF) / 255.0f,
                                                  static_cast<float>(paint & 0xFF) / 255.0f, 1.0f};
                            visual->SetTeamColour(colours, Dictionary::Key());
                        }
                        Math::Vector3f at = entity->GetPosition();
                        at.y = 1.0f;
                        blips->AddBlip(3, at, kPaint[owner->second]);
                    });
                Viz::Manager::Instance()->Update(kFrameTime);
                if (context != nullptr)
                {
                    context->GetGiantShadowMap().Update(context->GetAtmosphere(), kFrameTime);
                    context->GetScreenOverlays()->Update(kFrameTime);
                }
                const bool shot = frame == kShotFrame && pictures != nullptr && view != nullptr;
                if (shot)
                {
                    ShaderStats::Instance().Enable();
                }
                const Grab grab = DrawFrame();
                if (!shot)
                {
                    continue;
                }
                Pictures& p = *pictures;
                p.frame = grab;
                p.camera = camera;
                p.ownerIndex = owners;
                // Towards the sun, whichever way the light's direction is kept.
                p.sun = context->GetAtmosphere()->GetSunLightDirection();
                if (p.sun.y < 0.0f)
                {
                    p.sun = {-p.sun.x, -p.sun.y, -p.sun.z};
                }
                // The frame's counts, then the period's end: shown, dumped, cleared.
                for (const ShaderStats::Record& record : ShaderStats::Instance().GetRecords())
                {
                    p.statsCounted =
                        p.statsCounted || (record.shader == "afl2_unit" && record.pixels > 0);
                }
                ShaderStats::Instance().RequestDump();
                ShaderStats::Instance().Update(1.0f);
                p.statsDump = testsupport::ReadFile(ShaderStats::Instance().GetLastDumpPath());
                ShaderStats::Instance().Disable();
                auto* miniMap = dynamic_cast<MiniMapScene*>(FindScene("MiniMapScene"));
                if (miniMap != nullptr && miniMap->GetTexture() != nullptr)
                {
                    pm::Device::Instance()->ReadRenderTexture(*miniMap->GetTexture(), p.miniMap);
                }
                p.miniMapExtent = GetMiniMapBlipSet()->GetExtentX();
                p.miniMapExtentZ = GetMiniMapBlipSet()->GetExtentZ();
                world->VisitEntitiesInIdOrder(
                    [&](Entity* entity)
                    {
                        const auto owner = owners.find(entity->GetOwnerID());
                        if (!entity->HasEntityFlag(Entity::EF_Spawned) || owner == owners.end() ||
                            entity->GetBlueprint() == nullptr)
                        {
                            return;
                        }
                        Unit unit;
                        unit.owner = owner->first;
                        unit.centre = entity->GetPosition();
                        unit.centre.y += 0.9f;
                        if (!pixeltest::Project(camera, unit.centre, kWidth, kHeight, unit.x,
                                                unit.y))
                        {
                            return;
                        }
                        // The camera's pick through the centre reaches this unit's visual first.
                        const Math::Vector3f eye = camera.GetPosition();
                        const Math::Rayf ray{eye, pixeltest::Normalised(Sub(unit.centre, eye))};
                        Viz::Object* hit = Viz::Manager::Instance()->Pick(ray, nullptr);
                        unit.pickedFirst =
                            hit != nullptr && hit == executor.FindVisual(entity->GetID());
                        const float above =
                            unit.centre.y - mirror->GetHeight(unit.centre.x, unit.centre.z);
                        const float along = above / std::max(0.05f, p.sun.y);
                        const auto seenGround = [&](float x, float z, int32_t& px, int32_t& py)
                        {
                            const Math::Vector3f point{x, mirror->GetHeight(x, z), z};
                            const Math::Rayf toPoint{eye, pixeltest::Normalised(Sub(point, eye))};
                            // The ground's own visuals answer the ray too.
                            Viz::Object* first = Viz::Manager::Instance()->Pick(toPoint, nullptr);
                            return pixeltest::Project(camera, point, kWidth, kHeight, px, py) &&
                                   (first == nullptr || dynamic_cast<TerrainVisual*>(first));
                        };
                        unit.shadowSeen =
                            seenGround(unit.centre.x - p.sun.x * along,
                                       unit.centre.z - p.sun.z * along, unit.shadowX, unit.shadowY);
                        unit.openSeen =
                            seenGround(unit.centre.x + p.sun.x * along,
                                       unit.centre.z + p.sun.z * along, unit.openX, unit.openY);
                        p.units.push_back(unit);
                    });

                // "Shadows" 0 rebuilds the pipeline; then the fades over the frame.
                SetShadows(0);
                // The old view goes first: its destruction empties the scene registry.
                view.reset();
                view = std::make_unique<GameView>(context.get());
                view->Setup(false, false, context->GetAtmosphere());
                // The new views' render lists are filled by the manager's next update.
                Viz::Manager::Instance()->Update(0.0f);
                p.noShadows = DrawFrame();
                // The same frame post-processed ("PostProcessing" 2: RGBA16F, blur on), then
                // the plain pipeline again for the fades.
                SetPostProcessing(2);
                view.reset();
                view = std::make_unique<GameView>(context.get());
                view->Setup(true, false, context->GetAtmosphere());
                Viz::Manager::Instance()->Update(0.0f);
                for (int32_t i = 0; i < GetSceneCount(); ++i)
                {
                    p.postProcessScenes.emplace_back(GetSceneName(i));
                }
                p.postProcessed = DrawFrame();
                SetPostProcessing(0);
                view.reset();
                view = std::make_unique<GameView>(context.get());
                view->Setup(false, false, context->GetAtmosphere());
                Viz::Manager::Instance()->Update(0.0f);
                ScreenOverlays* overlays = context->GetScreenOverlays();
                overlays->SetFadeColourSlot(0xFF000000u, 0.0f, 2);
                overlays->Update(kFrameTime);
                p.black = DrawFrame();
                overlays->SetFadeColourSlot(0x00000000u, 0.0f, 2);
                overlays->Update(kFrameTime);
                overlays->SetFadeColourSlot(0xFF000000u, 2.0f, 2);
                overlays->Update(1.0f);
                p.halfFade = DrawFrame();
                p.ownedMirror = std::move(mirror);
                p.mirror = p.ownedMirror.get();
            }
        }
        view.reset();
        context.reset();
        if (auto* terrain =
                world != nullptr ? dynamic_cast<Dirt::Terrain*>(world->GetTerrain()) : nullptr)
        {
            terrain->AttachRenderState(nullptr);
        }
        dispatch.Clear();
    }
    if (draw)
    {
        DestroyMiniMapBlipSet();
        ShadowMapManager::Destroy();
        DestroySceneRegistry();
        Viz::Manager::Shutdown();
        if (ownsConfig)
        {
            SystemConfig::Shutdown();
        }
    }
    ActionInfoRegistry::Global().DestroyAll();
    return run;
}

// The GL run, made once for the tests of this file.
const Pictures& GetPictures()
{
    static const std::unique_ptr<Pictures> pictures = []
    {
        auto made = std::make_unique<Pictures>();
        std::string reason;
        if (!testsupport::StartTestDevice(true, kWidth, kHeight, reason))
        {
            made->skip = "no EGL device: " + reason;
            return made;
        }
        // The build's generated data (tile textures, the sample models) over the sample data,
        // as the installed game has them.
        const bool generated =
            fs::FilePath::AddAlias("DATA", "game-pixels-generated", AFL2_GENERATED_DATA, 1);
        // The settings before the renderer starts, as the program has them: its shadow map
        // manager reads "Shadows" when it is made.
        const bool ownsConfig = !SystemConfig::IsInitialized();
        if (ownsConfig)
        {
            SystemConfig::Initialize();
        }
        SetShadows(3);
        ScriptingLibraries::Register();
        const bool module = ra::Startup("Data:");
        made->run = RunMatch(true, made.get());
        // The sample models the match loaded go before the renderer does.
        Inv::Warehouse::Instance().Flush();
        if (module)
        {
            ra::Shutdown();
        }
        ScriptingLibraries::Unregister();
        if (ownsConfig)
        {
            SystemConfig::Shutdown();
        }
        if (generated)
        {
            fs::FilePath::RemoveAlias("DATA", "game-pixels-generated");
        }
        testsupport::StopTestDevice();
        return made;
    }();
    return *pictures;
}

#define AFL2_REQUIRE_PICTURES(p)       \
    const Pictures& p = GetPictures(); \
    if (!p.skip.empty())               \
    {                                  \
        GTEST_SKIP() << p.skip;        \
    }                                  \
    ASSERT_TRUE(p.run.loaded)

TEST(GamePixels, UnitsShowTheirOwnersPaint)
{
    AFL2_REQUIRE_PICTURES(p);
    size_t checked = 0;
    for (const Unit& unit : p.units)
    {
        if (!unit.pickedFirst)
        {
            continue;
        }
        const size_t own = p.ownerIndex.at(unit.owner);
        const uint32_t pixel = PixelAt(p.frame, unit.x, unit.y);
        ASSERT_NE(pixel, kClear) << "nothing drawn at the unit's centre " << unit.x << ", "
                                 << unit.y;
        const float hue = Hue(pixel);
        EXPECT_LE(HueDistance(hue, Hue(kPaint[own])), 20.0f) << unit.x << ", " << unit.y;
        EXPECT_LT(HueDistance(hue, Hue(kPaint[own])), HueDistance(hue, Hue(kPaint[1 - own])));
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

TEST(GamePixels, SkyRowsKeepTheClearColourAndGroundRowsDoNot)
{
    AFL2_REQUIRE_PICTURES(p);
    // The horizon: where a far point straight ahead of the camera at ground height projects
    // (rows above it see only sky).
    const Math::Vector3f eye = p.camera.GetPosition();
    const Math::Vector3f heading = p.camera.GetHeading();
    const Math::Vector2f far =
        p.camera.WorldToScreen({eye.x + heading.x * 900.0f, 0.0f, eye.z + heading.z * 900.0f});
    const auto horizon = static_cast<int32_t>(far.y * static_cast<float>(kHeight));
    for (int32_t y = 0; y < std::max(0, horizon - 2); ++y)
    {
        for (int32_t column = 0; column < kWidth; ++column)
        {
            ASSERT_EQ(PixelAt(p.frame, column, y), kClear) << "sky row " << y;
        }
    }
    for (int32_t y = std::max(0, horizon + 2); y < kHeight; ++y)
    {
        bool drawn = false;
        for (int32_t column = 0; column < kWidth && !drawn; ++column)
        {
            drawn = PixelAt(p.frame, column, y) != kClear;
        }
        EXPECT_TRUE(drawn) << "ground row " << y;
    }
}

// Through the post-process scene the frame keeps its picture: five scenes ending with
// "PostProcess", the units in their owner's paint where they were, and the light within 10 %
// on average (only what is brighter than the pale ground glows).
TEST(GamePixels, PostProcessingKeepsThePictureInPlace)
{
    AFL2_REQUIRE_PICTURES(p);
    EXPECT_EQ(p.postProcessScenes,
              (std::vector<std::string>{"MiniMapScene", "ShadowFar", "ShadowNear", "WorldScene",
                                        "PostProcess"}));
    ASSERT_EQ(p.postProcessed.width, kWidth);
    ASSERT_EQ(p.postProcessed.height, kHeight);
    size_t checked = 0;
    for (const Unit& unit : p.units)
    {
        if (!unit.pickedFirst)
        {
            continue;
        }
        const size_t own = p.ownerIndex.at(unit.owner);
        const float hue = Hue(PixelAt(p.postProcessed, unit.x, unit.y));
        EXPECT_LE(HueDistance(hue, Hue(kPaint[own])), 20.0f) << unit.x << ", " << unit.y;
        ++checked;
    }
    EXPECT_GT(checked, 0u);
    const float plain = MeanLuminance(p.noShadows);
    ASSERT_GT(plain, 0.0f);
    EXPECT_NEAR(MeanLuminance(p.postProcessed) / plain, 1.0f, 0.10f);
}

// Where a unit's shadow falls the ground is at least 20 % darker than the same ground with
// "Shadows" 0; open ground towards the sun keeps its light within 3 % either way.
TEST(GamePixels, SunShadowsDarkenTheGroundAndGoWithTheSetting)
{
    AFL2_REQUIRE_PICTURES(p);
    size_t shadows = 0, open = 0;
    for (const Unit& unit : p.units)
    {
        if (unit.shadowSeen)
        {
            const float shaded = Luminance(PixelAt(p.frame, unit.shadowX, unit.shadowY));
            const float unshaded = Luminance(PixelAt(p.noShadows, unit.shadowX, unit.shadowY));
            EXPECT_LE(shaded, 0.8f * unshaded)
                << "shadow of the unit at " << unit.x << ", " << unit.y;
            ++shadows;
        }
        if (unit.openSeen)
        {
            const float lit = Luminance(PixelAt(p.frame, unit.openX, unit.openY));
            const float litOff = Luminance(PixelAt(p.noShadows, unit.openX, unit.openY));
            EXPECT_NEAR(lit, litOff, 0.03f * litOff)
                << "open ground beside the unit at " << unit.x << ", " << unit.y;
            ++open;
        }
    }
    EXPECT_GE(shadows, 3u);
    EXPECT_GE(open, 3u);
}

TEST(GamePixels, MiniMapBlipsInTheirOwnersColourOnClearPixels)
{
    AFL2_REQUIRE_PICTURES(p);
    ASSERT_EQ(p.miniMap.width, kMiniMapSide);
    ASSERT_GT(p.miniMapExtent, 0.0f);
    size_t transparent = 0;
    for (const uint32_t pixel : p.miniMap.pixels)
    {
        transparent += (pixel >> 24) == 0 ? 1 : 0;
    }
    EXPECT_GT(transparent, p.miniMap.pixels.size() / 2);
    for (const Unit& unit : p.units)
    {
        // The top-down camera: x to the right, -z up the map, the extents over the texture.
        const auto x =
            static_cast<int32_t>((unit.centre.x / p.miniMapExtent + 0.5f) * kMiniMapSide);
        const auto y =
            static_cast<int32_t>((unit.centre.z / p.miniMapExtentZ + 0.5f) * kMiniMapSide);
        if (x < 0 || x >= kMiniMapSide || y < 0 || y >= kMiniMapSide)
        {
            continue;
        }
        const uint32_t pixel = PixelAt(p.miniMap, x, y);
        EXPECT_EQ(pixel >> 24, 0xFFu);
        EXPECT_LE(HueDistance(Hue(pixel), Hue(kPaint[p.ownerIndex.at(unit.owner)])), 20.0f);
    }
}

TEST(GamePixels, FadesToBlackAndHalfWayAtHalfTime)
{
    AFL2_REQUIRE_PICTURES(p);
    for (const uint32_t pixel : p.black.pixels)
    {
        ASSERT_EQ(pixel & 0x00FFFFFFu, 0u);
    }
    const float unfaded = MeanLuminance(p.noShadows);
    ASSERT_GT(unfaded, 0.0f);
    EXPECT_NEAR(MeanLuminance(p.halfFade), 0.5f * unfaded, 0.1f * 0.5f * unfaded);
}

// The shot frame's statistics count the unit shader's pixels, and its dump lists them.
TEST(GamePixels, ShaderStatisticsCountTheUnitShader)
{
    AFL2_REQUIRE_PICTURES(p);
    EXPECT_TRUE(p.statsCounted);
    EXPECT_EQ(p.statsDump.rfind("View, Shader, Pixels\n", 0), 0u) << p.statsDump;
    EXPECT_NE(p.statsDump.find("World View, afl2_unit, "), std::string::npos) << p.statsDump;
}

TEST(GamePixels, TheChecksumStreamIsTheSameWithoutVisualsOverNullAndOverGL)
{
    AFL2_REQUIRE_PICTURES(p);
    ScriptingLibraries::Register();
    const MatchRun bare = RunMatch(false, nullptr);
    std::string reason;
    ASSERT_TRUE(testsupport::StartTestDevice(false, kWidth, kHeight, reason)) << reason;
    const MatchRun overNull = RunMatch(true, nullptr);
    testsupport::StopTestDevice();
    ScriptingLibraries::Unregister();
    ASSERT_TRUE(bare.loaded);
    EXPECT_EQ(bare.checksums.size(), static_cast<size_t>(kShotFrame));
    EXPECT_EQ(overNull.checksums, bare.checksums);
    EXPECT_EQ(p.run.checksums, bare.checksums);
}
}  // namespace
