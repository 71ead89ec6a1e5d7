// The sample intro pictured from its camera on the GL device (OpenGL through EGL on the
// software rasteriser; skipped with EGL's error when no device can be made): the ash_fields
// ground drawn through the game view from the pinned cinematic camera while the session's
// cinematic glue plays data/GameAssets/Data/Maps/ash_fields_intro.nis at 10 frames a second,
// with `GameNISPictures` holding the playback at 0, 1.25 and 2.5 s and writing the frames drawn
// there, as the presented run does.
// The pictures are read back from the files: the first is the fade's black, the second shows
// the title card over the ground where the card's quad lies, the third the ground from the
// hold camera, which the cut made a different view. The intro's created actor (the second
// player's quarry slinger) is a visual of the session's animator executor, drawn in that
// player's team colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/corvane/player.h"
#include "engine/filesystem/filepath.h"
#include "engine/math/camera.h"
#include "engine/prismel/device.h"
#include "engine/prismel/pngfile.h"
#include "engine/util/resource/warehouse.h"
#include "engine/util/systemconfig.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainrenderstate.h"
#include "game/game/src/gameobj/gamenis.h"
#include "game/game/src/gameobj/gamenispictures.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/nis/player.h"
#include "game/nis/streams/kindstreams.h"
#include "game/simvis/animatordispatchexecutor.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/viz/gameview.h"
#include "game/viz/minimapblipset.h"
#include "game/viz/pixelcamera.h"
#include "game/viz/pixelhue.h"
#include "game/viz/scene.h"
#include "game/viz/screenoverlays.h"
#include "game/viz/terrainvisual.h"
#include "game/viz/vizmanager.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/shadowmapmanager.h"
#include "support/ashfieldsstart.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"

namespace
{
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 180;
constexpr float kFrameTime = 0.1f;
constexpr float kTimes[] = {0.0f, 1.25f, 2.5f};
// The title card of the intro: its centre and half width in clip space, and the picture's
// size (art/cinematics/ash_fields_title.png), whose frame and bar are orange.
constexpr float kCardCentreX = 0.0f;
constexpr float kCardCentreY = -0.6f;
constexpr float kCardHalfWidth = 0.5f;
constexpr int32_t kCardTextureWidth = 128;
constexpr int32_t kCardTextureHeight = 32;

using Grab = pm::Device::FrameGrab;

int32_t Channel(uint32_t argb, int shift)
{
    return static_cast<int32_t>((argb >> shift) & 0xFFu);
}

// The title's orange (214, 96, 32; hue 21), far redder than the sand of the ground (some 212,
// 155, 74) and yellower than the red actor's paint (hue 0).
bool IsOrange(uint32_t argb)
{
    const int32_t r = Channel(argb, 16);
    const int32_t g = Channel(argb, 8);
    const int32_t b = Channel(argb, 0);
    return r > 150 && g < 125 && b < 70 && r > g + 80 &&
           pixeltest::HueDistance(pixeltest::Hue(argb), 21.0f) <= 10.0f;
}

struct Picture
{
    std::string path;
    std::optional<pm::PNGImage> image;
};

// Pixels of a picture's rectangle (x0..x1, y0..y1 from the top left, ends excluded) that pass.
template <class Test>
size_t CountIn(const pm::PNGImage& image, int32_t x0, int32_t x1, int32_t y0, int32_t y1, Test test)
{
    size_t count = 0;
    for (int32_t y = std::max(y0, 0); y < std::min(y1, image.height); ++y)
    {
        for (int32_t x = std::max(x0, 0); x < std::min(x1, image.width); ++x)
        {
            count += test(image.pixels[static_cast<size_t>(y) * image.width + x]) ? 1 : 0;
        }
    }
    return count;
}

// What a picture was drawn from: the camera and where the intro's actor stood (when shown).
struct Shot
{
    Math::Camera camera;
    std::optional<Math::Vector3f> actor;
};

struct IntroPictures
{
    std::string skip;
    bool loaded = false;
    bool played = false;
    std::vector<std::string> written;
    std::vector<Picture> pictures;
    std::vector<Shot> shots;
    uint32_t actorPaint = 0;  // the primary paint (0x00RRGGBB) of the actor's player
};

// The position of the intro's one created actor as its visual shows it.
std::optional<Math::Vector3f> ActorPosition(GameNIS& nis, const AnimatorDispatchExecutor& executor)
{
    std::vector<NIS::StreamInstance*> actors;
    nis.GetPlayer()->GetInstances(NIS::StreamKindKey(NIS::StreamKind::Actor), actors);
    for (const NIS::StreamInstance* instance : actors)
    {
        const auto* actor = dynamic_cast<const NIS::ActorInstance*>(instance);
        const Visual* visual = actor != nullptr ? executor.FindVisual(actor->visual) : nullptr;
        if (visual != nullptr)
        {
            return visual->GetTransform().Row(3);
        }
    }
    return std::nullopt;
}

// The players' schemes as the match set-up gives them: the first Vendrake's, the second
// Ordovar's; the second's primary paint.
uint32_t GiveThePlayersTheirColours(const ModWorld& world)
{
    TeamColourManager& colours = *TeamColourManager::Instance();
    const std::string config = std::string(AFL2_SAMPLE_DATA) + "/config/";
    colours.LoadConfiguration(config + "armyPainterColours.lua",
                              config + "defaultChapterColours.lua",
                              [](std::string_view) { return uint8_t{0}; });
    const char* chapters[] = {"vendrake_tide", "ordovar_iron_guard"};
    uint32_t paint = 0;
    for (size_t index = 0; index < std::size(chapters) && index < world.GetPlayerCount(); ++index)
    {
        const Chapter chapter = colours.FindChapter(chapters[index]);
        colours.SetPlayerChapter(world.GetPlayerAt(index)->GetID(), chapter);
        const TeamColourInfo primary = colours.GetPaint(chapter.paintIndex[0]);
        paint = static_cast<uint32_t>(primary.teamColour[0]) << 16 |
                static_cast<uint32_t>(primary.teamColour[1]) << 8 |
                static_cast<uint32_t>(primary.teamColour[2]);
    }
    return paint;
}

void PlayIntro(IntroPictures& p, const std::string& screens)
{
    Viz::Manager::Initialize();
    Viz::Manager::Instance()->RegisterFactory(new AnimatorVisualFactory(),
                                              AnimatorVisualFactory::kPrefix);
    CreateSceneRegistry();
    ShadowMapManager::Create();
    CreateMiniMapBlipSet();
    {
        const testsupport::AshFieldsMatch match(AFL2_SAMPLE_DATA, 2);
        ModWorld* world = match.GetWorld();
        const bool ownsColours = TeamColourManager::Instance() == nullptr;
        if (ownsColours)
        {
            TeamColourManager::Create();
        }
        if (world != nullptr)
        {
            p.actorPaint = GiveThePlayersTheirColours(*world);
        }
        auto* terrain =
            world != nullptr ? dynamic_cast<Dirt::Terrain*>(world->GetTerrain()) : nullptr;
        if (terrain != nullptr)
        {
            auto mirror = std::make_unique<Dirt::HeightMirror>(*terrain);
            terrain->AttachRenderState(std::make_unique<Dirt::TerrainRenderState>(
                *terrain, *mirror, *pm::Device::Instance()));
            {
                WorldVisContext context;
                context.SetTerrain(terrain);
                context.SetHeightMirror(mirror.get());
                context.SetAtmosphere(std::make_unique<ra::Atmosphere>());
                context.GetAtmosphere()->ApplyAll();
                Math::Camera camera;
                camera.SetAspect(static_cast<float>(kHeight) / static_cast<float>(kWidth));
                context.PushCamera(&camera);
                CreateTerrainVisuals(*Viz::Manager::Instance(), terrain, mirror.get());
                auto view = std::make_unique<GameView>(&context);
                view->Setup(false, false, context.GetAtmosphere());

                AnimatorDispatchExecutor executor;
                executor.SetLocalPlayerIndex(0);
                GameNIS nis;
                nis.SetVisualExecutor(&executor);
                nis.SetActorWorld(world, nullptr, {});
                nis.SetScreenOverlays(context.GetScreenOverlays());
                nis.SetHoldFirstFrame(true);
                GameNISPictures pictures({std::begin(kTimes), std::end(kTimes)});
                p.loaded = nis.Load("ash_fields_intro");
                p.played = p.loaded && nis.Play("ash_fields_intro");
                // As the presented run: the frame from the cinematic's camera, written when it is
                // a picture, then the session's cinematic step held at the pictures' times.
                for (int frame = 0; frame < 80 && p.played && nis.GetState() != GameNIS::kIdle;
                     ++frame)
                {
                    executor.GetUpdateList().MarkNewFrame();
                    executor.GetUpdateList().SetFraction(1.0f);
                    executor.GetUpdateList().ProcessNewFrame();
                    Viz::Manager::Instance()->Update(kFrameTime);
                    context.GetGiantShadowMap().Update(context.GetAtmosphere(), kFrameTime);
                    const bool picture = pictures.PrepareFrame(nis);
                    const Math::Camera& shown = nis.GetCamera();
                    camera.SetTransform(shown.GetTransform());
                    camera.SetFOV(shown.GetFOV());
                    camera.SetNearFarDistances(shown.GetNearDistance(), shown.GetFarDistance());
                    context.GetScreenOverlays()->Update(kFrameTime);
                    pm::Device* device = pm::Device::Instance();
                    if (device->BeginScene())
                    {
                        RunActiveScenes();
                        device->EndScene();
                    }
                    if (picture)
                    {
                        if (const std::unique_ptr<Grab> grab = device->GrabScreen())
                        {
                            pictures.WriteFrame(*grab);
                            p.shots.push_back({camera, ActorPosition(nis, executor)});
                        }
                    }
                    nis.Update(pictures.LimitAdvance(nis, kFrameTime));
                }
                p.written = pictures.GetWritten();
                nis.Stop();
                nis.SetScreenOverlays(nullptr);
                nis.SetActorWorld(nullptr, nullptr, {});
                nis.SetVisualExecutor(nullptr);
                view.reset();
            }
            terrain->AttachRenderState(nullptr);
        }
        if (ownsColours)
        {
            TeamColourManager::Destroy();
        }
    }
    DestroyMiniMapBlipSet();
    ShadowMapManager::Destroy();
    DestroySceneRegistry();
    Viz::Manager::Shutdown();
    for (size_t n = 1; n <= std::size(kTimes); ++n)
    {
        Picture picture;
        picture.path = GameNISPictures::PicturePath("ash_fields_intro", n);
        const std::string bytes =
            testsupport::ReadFile(screens + "/ash_fields_intro_" + std::to_string(n) + ".png");
        picture.image = pm::ReadPNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        p.pictures.push_back(std::move(picture));
    }
}

const IntroPictures& GetPictures()
{
    static const std::unique_ptr<IntroPictures> pictures = []
    {
        auto made = std::make_unique<IntroPictures>();
        std::string reason;
        if (!testsupport::StartTestDevice(true, kWidth, kHeight, reason))
        {
            made->skip = "no EGL device: " + reason;
            return made;
        }
        testsupport::TempFolder screens;
        fs::FilePath::AddAlias("SCREEN", "intro-pictures", screens.Path(), 0);
        const bool generated =
            fs::FilePath::AddAlias("DATA", "intro-pictures-generated", AFL2_GENERATED_DATA, 1);
        const bool ownsConfig = !SystemConfig::IsInitialized();
        if (ownsConfig)
        {
            SystemConfig::Initialize();
        }
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("Shadows"), 0);
        ScriptingLibraries::Register();
        const bool module = ra::Startup("Data:");
        PlayIntro(*made, screens.Path());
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
            fs::FilePath::RemoveAlias("DATA", "intro-pictures-generated");
        }
        fs::FilePath::RemoveAlias("SCREEN", "intro-pictures");
        testsupport::StopTestDevice();
        return made;
    }();
    return *pictures;
}

// The pictures of the one GL run; a test is skipped without an EGL device.
class CinematicPixelsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!p.skip.empty())
        {
            GTEST_SKIP() << p.skip;
        }
        ASSERT_TRUE(p.played);
        ASSERT_EQ(p.pictures.size(), std::size(kTimes));
        for (const Picture& picture : p.pictures)
        {
            ASSERT_TRUE(picture.image.has_value()) << picture.path << " was not read back";
        }
    }

    const IntroPictures& p = GetPictures();
};

TEST_F(CinematicPixelsTest, TheThreePicturesAreWrittenAsTheScreenshotsFolderHoldsThem)
{
    std::vector<std::string> want;
    for (const Picture& picture : p.pictures)
    {
        want.push_back(picture.path);
        EXPECT_EQ(picture.image->width, kWidth);
        EXPECT_EQ(picture.image->height, kHeight);
    }
    EXPECT_EQ(p.written, want);
    EXPECT_EQ(want.front(), "SCREEN:ash_fields_intro_1.png");
}

TEST_F(CinematicPixelsTest, TheFirstFrameIsTheFadesBlack)
{
    const pm::PNGImage& first = *p.pictures[0].image;
    const auto black = [](uint32_t argb)
    { return Channel(argb, 16) <= 2 && Channel(argb, 8) <= 2 && Channel(argb, 0) <= 2; };
    EXPECT_EQ(CountIn(first, 0, kWidth, 0, kHeight, black), first.pixels.size());
    // The ground is drawn under it: the hold camera's picture is not black.
    const pm::PNGImage& last = *p.pictures[2].image;
    EXPECT_LT(CountIn(last, 0, kWidth, 0, kHeight, black), last.pixels.size() / 4);
}

// The card's quad as the overlay places it (keeping the picture's aspect), in pixels from the
// top left.
struct CardRect
{
    int32_t x0, x1, y0, y1;
};

CardRect CardPixels()
{
    ScreenOverlays::OverlayParameters card;
    card.centre[0] = kCardCentreX;
    card.centre[1] = kCardCentreY;
    card.scale[0] = kCardHalfWidth;
    const ScreenOverlays::ClipRect quad = ScreenOverlays::GetOverlayQuad(
        card, kCardTextureWidth, kCardTextureHeight, ScreenOverlays::Rect{}, kWidth, kHeight);
    const auto column = [](float x) { return static_cast<int32_t>((x + 1.0f) * 0.5f * kWidth); };
    const auto row = [](float y) { return static_cast<int32_t>((1.0f - y) * 0.5f * kHeight); };
    return {column(quad.x0), column(quad.x1), row(quad.y1), row(quad.y0)};
}

TEST_F(CinematicPixelsTest, TheFrameAtTheCardShowsTheCardOverTheGround)
{
    const CardRect card = CardPixels();
    ASSERT_GT(card.x1 - card.x0, 10);
    ASSERT_GT(card.y1 - card.y0, 4);
    const size_t area = static_cast<size_t>(card.x1 - card.x0) * (card.y1 - card.y0);
    const pm::PNGImage& atCard = *p.pictures[1].image;
    // The card's orange frame and bar inside its quad...
    EXPECT_GT(CountIn(atCard, card.x0, card.x1, card.y0, card.y1, IsOrange), area / 20);
    // ...and none of it above the quad, where the ground shows.
    EXPECT_EQ(CountIn(atCard, 0, kWidth, 0, card.y0 - 2, IsOrange), 0u);
    const auto lit = [](uint32_t argb) { return Channel(argb, 8) > 8; };
    EXPECT_GT(CountIn(atCard, 0, kWidth, 0, card.y0 - 2, lit), static_cast<size_t>(kWidth));
    // Not yet on the first frame.
    EXPECT_EQ(CountIn(*p.pictures[0].image, card.x0, card.x1, card.y0, card.y1, IsOrange), 0u);
}

TEST_F(CinematicPixelsTest, TheCutToTheHoldCameraChangesTheView)
{
    // Above the card both pictures show the ground, from the sweep camera and from the hold
    // camera: most pixels differ.
    const CardRect card = CardPixels();
    const pm::PNGImage& sweep = *p.pictures[1].image;
    const pm::PNGImage& hold = *p.pictures[2].image;
    size_t differing = 0;
    const size_t area = static_cast<size_t>(card.y0) * kWidth;
    for (size_t i = 0; i < area; ++i)
    {
        int32_t most = 0;
        for (const int shift : {0, 8, 16})
        {
            most = std::max(
                most, std::abs(Channel(sweep.pixels[i], shift) - Channel(hold.pixels[i], shift)));
        }
        differing += most > 24 ? 1 : 0;
    }
    EXPECT_GT(differing, area / 3);
}

// The intro's actor in its player's team colours: from the camera of the picture at the card
// (1.25 s) its position projects into the view, and the pixels of the second player's paint
// are there, around that point, and nowhere else. (On the first picture the fade's black
// covers it; the hold camera's view no longer holds it.)
TEST_F(CinematicPixelsTest, TheActorIsDrawnInItsPlayersTeamHue)
{
    ASSERT_EQ(p.shots.size(), std::size(kTimes));
    const float paintHue = pixeltest::Hue(p.actorPaint);
    const auto ofPaint = [paintHue](uint32_t argb)
    {
        return pixeltest::Saturation(argb) > 0.45f &&
               pixeltest::HueDistance(pixeltest::Hue(argb), paintHue) <= 12.0f;
    };
    // The paint is the ordovar red, no hue of the sand or the card.
    ASSERT_NE(p.actorPaint, 0u);
    EXPECT_GT(pixeltest::HueDistance(paintHue, 21.0f), 15.0f);

    const Shot& shot = p.shots[1];
    ASSERT_TRUE(shot.actor.has_value()) << "the actor has no visual at 1.25 s";
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(pixeltest::Project(shot.camera, *shot.actor, kWidth, kHeight, x, y))
        << shot.actor->x << ", " << shot.actor->z;
    const pm::PNGImage& image = *p.pictures[1].image;
    // The figure stands over its feet' point: a box of a few metres' pixels above it.
    const size_t near = CountIn(image, x - 10, x + 11, y - 20, y + 4, ofPaint);
    EXPECT_GE(near, 12u) << "at pixel " << x << ", " << y;
    EXPECT_EQ(CountIn(image, 0, kWidth, 0, kHeight, ofPaint), near);
    // The fade's black hides it on the first picture, at its start point.
    ASSERT_TRUE(p.shots[0].actor.has_value());
    EXPECT_EQ(CountIn(*p.pictures[0].image, 0, kWidth, 0, kHeight, ofPaint), 0u);
}
}  // namespace
