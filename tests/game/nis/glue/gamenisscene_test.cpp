// The cinematic glue's movies and atmosphere: movie streams shown on the game view's screen
// overlay through the movie manager (clips the test writes, on the null render device), and
// atmosphere streams applied to the current atmosphere, which the end of a playback restores.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/platform/window.h"
#include "engine/prismel/shaderglobals.h"
#include "game/game/src/gameobj/gamenis.h"
#include "game/nis/channel.h"
#include "game/nis/cinematic.h"
#include "game/nis/controller.h"
#include "game/nis/nisevents.h"
#include "game/nis/player.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/streamfactories.h"
#include "game/viz/screenoverlays.h"
#include "game/viz/waterreflectionsettings.h"
#include "kits/movie/testpattern.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/divxmovie.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/moviemanager.h"
#include "shared/renderanim/renderanim.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"

namespace
{
constexpr uint32_t kStream = 3;

std::unique_ptr<NIS::Cinematic> MakeCinematic(const NIS::StreamFactoryRegistry& registry,
                                              float length)
{
    auto cinematic = std::make_unique<NIS::Cinematic>(&registry);
    NIS::CinematicHeader header;
    // Eight frames a second makes a frame 0.125 s, which a float holds exactly; the key and seek
    // times used in these tests are multiples of it.
    header.frameRate = 8;
    // The end time equals the length, so playback covers the whole cinematic.
    header.length = header.endTime = length;
    cinematic->SetHeader(header);
    return cinematic;
}

class GameNISMoviesTest : public ::testing::Test
{
protected:
    // Aliases are added and removed under this source name, so teardown takes away just the ones
    // the fixture added.
    static constexpr const char* kSource = "nis-movie-test";

    void SetUp() override
    {
        // The folder is made first, because both the clip and its description are written into it.
        std::filesystem::create_directories(m_folder.File("movies"));
        std::string error;
        movie::PatternClip clip;  // 3 s at 30 frames a second
        // A failed assertion here ends the set-up and skips the test body, but googletest still
        // runs `TearDown`, which therefore can meet a half-built fixture.
        ASSERT_TRUE(movie::WriteTestPattern(m_folder.File("movies/clip.avi"), clip, &error))
            << error;
        m_folder.Write("movies/clip.lua", "movie = 'Data:movies/clip.avi'\n");
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 640, 360, reason)) << reason;
        // Both aliases come before the renderer's startup, which is handed the `Data:` path.
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kSource, m_folder.Path(), 10));
        ASSERT_TRUE(fs::FilePath::AddAlias("movies", kSource, m_folder.File("movies"), 10));
        ASSERT_TRUE(ra::Startup("Data:"));
        // The audio driver is brought up before the sound library, and teardown releases it after
        // the library has shut down.
        ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 80, 16, 2, 0, 0));
        ASSERT_TRUE(murmel::startup(murmel::Setup{}));
        ASSERT_TRUE(MovieManager::Create());
        NIS::RegisterStreamFactories(m_registry, nullptr);
    }
    void TearDown() override
    {
        // Destroyed while the manager, the renderer and the overlays it was given still exist.
        m_nis.reset();
        MovieManager::Destroy();
        murmel::shutdown();
        murmel::AudioDriver::Release();
        ra::Shutdown();
        fs::FilePath::RemoveAlias("movies", kSource);
        fs::FilePath::RemoveAlias("DATA", kSource);
        testsupport::StopTestDevice();
        Plat::Window::Shutdown();
        Localizer::ResUnload();
    }

    // A cinematic of 2.5 s showing the movie `name` from 0.5 s to 1.5 s.
    NIS::Player& Play(const char* name)
    {
        m_cinematic = MakeCinematic(m_registry, 2.5f);
        auto info = NIS::MovieStreamInfo::CreateDefault("intro clip", name);
        // Each pair is a time and an action: start at 0.5 s, stop at 1.5 s. The clip runs 3 s, so
        // the stop key ends the showing, not the end of the clip.
        for (const auto& [time, action] : {std::pair{0.5f, 0}, std::pair{1.5f, 1}})
        {
            auto event = std::make_unique<NIS::EventMovie>(NIS::EventIdCounter::Next(), time);
            event->movieAction = action;
            // Controller 0 holds the movie events on its channel; the channel takes over each
            // event.
            info->GetController(0)->GetChannel()->AddKey(std::move(event));
        }
        // No keys are set on this controller, so the initial value holds for the whole showing.
        // The reference cast throws if the controller is not a float one.
        dynamic_cast<NIS::FloatController&>(*info->GetController(1)).SetInitialValue(0.5f);
        m_cinematic->AddStream(std::make_unique<NIS::MovieStream>(kStream, std::move(info)));
        m_nis = std::make_unique<GameNIS>();
        // The glue gets a plain pointer. `m_overlays` is declared before `m_nis`, so it outlives
        // the glue even when members are destroyed without a teardown.
        m_nis->SetScreenOverlays(&m_overlays);
        NIS::Player& player = *m_nis->GetPlayer();
        player.SetCinematic(m_cinematic.get());
        player.Play();
        return player;
    }
    // Built on a count of exactly one, so a leftover movie beside a new one shows up as null and
    // fails the caller's assertion.
    static DivXMovie* TheMovie()
    {
        return MovieManager::Instance()->GetMovieCount() == 1
                   ? MovieManager::Instance()->FindMovie(MovieManager::Instance()->GetNextId() - 1)
                   : nullptr;
    }

    testsupport::TempFolder m_folder;
    NIS::StreamFactoryRegistry m_registry;
    ScreenOverlays m_overlays;
    std::unique_ptr<NIS::Cinematic> m_cinematic;
    std::unique_ptr<GameNIS> m_nis;
};

TEST_F(GameNISMoviesTest, AMovieStreamStartsAndStopsItsMovieOnTheOverlay)
{
    NIS::Player& player = Play("clip");
    // Nothing may be created ahead of time: the start key is still 0.25 s off.
    player.Update(0.25f);
    EXPECT_EQ(MovieManager::Instance()->GetMovieCount(), 0u);

    // 0.25 + 0.5 puts the player at 0.75 s.
    player.Update(0.5f);  // past its start
    DivXMovie* movie = TheMovie();
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->GetName(), "movies:clip.lua");
    EXPECT_FALSE(m_overlays.IsMovieMissing(movie));
    EXPECT_TRUE(movie->IsPlaying());
    EXPECT_TRUE(movie->GetDecodeOnRender());
    EXPECT_FLOAT_EQ(movie->GetAlpha(), 0.5f);

    // 0.75 + 1.0 puts it at 1.75 s, beyond the stop key but short of the cinematic's 2.5 s, so it
    // is the key and not the end that stops the movie.
    player.Update(1.0f);  // past its stop
    // The manager must still hold the very same movie: a stop hides and halts it without
    // destroying it.
    ASSERT_EQ(TheMovie(), movie);
    EXPECT_TRUE(m_overlays.IsMovieMissing(movie));
    EXPECT_FALSE(movie->IsPlaying());

    // 1.0 s is between the two keys, so the movie has to come back although its start key is not
    // at the sought time.
    player.SetTime(1.0f);  // a seek back shows a new one from its place
    movie = TheMovie();
    ASSERT_NE(movie, nullptr);
    EXPECT_FALSE(m_overlays.IsMovieMissing(movie));
    // Place in the clip is player time less start time: 1.0 - 0.5 = 0.5 s. The tolerance is one
    // frame of the 30 per second clip.
    EXPECT_NEAR(movie->GetTime(), 0.5f, 1.0f / 30.0f);

    player.End();  // the end destroys it
    EXPECT_EQ(MovieManager::Instance()->GetMovieCount(), 0u);
    EXPECT_TRUE(m_overlays.IsMovieMissing(movie));
}

TEST_F(GameNISMoviesTest, AMovieThatDoesNotOpenShowsNothing)
{
    // One name without a file and one that climbs out of the movie folder to a clip that does
    // exist; neither may create a movie.
    for (const char* name : {"missing", "../movies/clip"})
    {
        SCOPED_TRACE(name);
        NIS::Player& player = Play(name);
        // Lands at 1 s, inside the showing, where the count would be 1 had the movie opened.
        player.Update(1.0f);
        EXPECT_EQ(MovieManager::Instance()->GetMovieCount(), 0u);
        player.End();
    }
}

class GameNISAtmosphereTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pm::ShaderGlobals::Reset();
        ASSERT_TRUE(LightManager::Create());
        // The light manager is already there, since the atmosphere holds a sun light it must give
        // back.
        m_owned = std::make_unique<ra::Atmosphere>();
        ra::Atmosphere::SetCurrent(m_owned.get());
        WaterReflectionSettings::Create();
        NIS::RegisterStreamFactories(m_registry, nullptr);
    }
    void TearDown() override
    {
        // The glue goes before the settings and the atmosphere its stream wrote to.
        m_nis.reset();
        WaterReflectionSettings::Destroy();
        // Cleared before the atmosphere is destroyed, so the current pointer does not outlast its
        // object.
        ra::Atmosphere::SetCurrent(nullptr);
        m_owned.reset();  // gives back the sun light first
        LightManager::Destroy();
        pm::ShaderGlobals::Reset();
    }

    NIS::StreamFactoryRegistry m_registry;
    std::unique_ptr<ra::Atmosphere> m_owned;
    std::unique_ptr<GameNIS> m_nis;
};

TEST_F(GameNISAtmosphereTest, TheStreamMovesTheAtmosphereAndTheEndPutsItBack)
{
    auto cinematic = MakeCinematic(m_registry, 4.0f);
    auto info = std::make_unique<NIS::AtmosphereStreamInfo>();
    struct Ramp
    {
        int32_t property;
        float from;
        float to;
    };
    // Each row runs linearly from its value at 0 s to its value at 2 s. The checks at 1 s show
    // which property is which: 1 is sun intensity, 5 sky rotation, 11 fog start and 12 fog end.
    const Ramp ramps[] = {
        {1, 1.0f, 3.0f}, {5, 0.0f, 90.0f}, {11, 100.0f, 300.0f}, {12, 400.0f, 800.0f}};
    for (const Ramp& r : ramps)
    {
        // A result of 0 means the controller was not added; the lookup below would then have
        // nothing to return.
        ASSERT_NE(info->AddOptionalController(r.property, 0), 0);
        auto& curve = const_cast<NIS::FloatController&>(
            dynamic_cast<const NIS::FloatController&>(*info->GetPropertyController(r.property)));
        curve.SetValueAtTime(0.0f, r.from);
        curve.SetValueAtTime(2.0f, r.to);
    }
    ASSERT_NE(info->AddOptionalController(21, 0), 0);
    // Switches the reflection off at 0.5 s, between the start and the seek target, so the seek
    // must carry out events it jumps over.
    auto reflection = std::make_unique<NIS::EventBool>(NIS::EventIdCounter::Next(), 0.5f);
    reflection->value = false;
    const_cast<NIS::Channel*>(info->GetPropertyController(21)->GetChannel())
        ->AddKey(std::move(reflection));
    // The stream takes ownership of the info, so the controllers are filled before this line.
    cinematic->AddStream(std::make_unique<NIS::AtmosphereStream>(kStream, std::move(info)));

    // Taken before playback as the reference for the comparison after `End`.
    const float intensity = m_owned->GetSunIntensity();
    const float fogStart = m_owned->GetFogStart();
    const float fogEnd = m_owned->GetFogEnd();
    const float sky = m_owned->GetSkyRotationDegrees();
    m_nis = std::make_unique<GameNIS>();
    NIS::Player& player = *m_nis->GetPlayer();
    player.SetCinematic(cinematic.get());
    player.Play();
    player.SetTime(1.0f);
    EXPECT_NEAR(m_owned->GetSunIntensity(), 2.0f, 1.0e-3f);
    EXPECT_NEAR(m_owned->GetSkyRotationDegrees(), 45.0f, 1.0e-2f);
    EXPECT_NEAR(m_owned->GetFogStart(), 200.0f, 1.0e-2f);
    EXPECT_NEAR(m_owned->GetFogEnd(), 600.0f, 1.0e-2f);
    EXPECT_FALSE(WaterReflectionSettings::Instance()->enabled);

    // Ended at 1 s of 4, with each value away from its start, so the checks below see a real
    // restore.
    player.End();
    EXPECT_FLOAT_EQ(m_owned->GetSunIntensity(), intensity);
    EXPECT_FLOAT_EQ(m_owned->GetFogStart(), fogStart);
    EXPECT_FLOAT_EQ(m_owned->GetFogEnd(), fogEnd);
    EXPECT_NEAR(m_owned->GetSkyRotationDegrees(), sky, 1.0e-3f);
    EXPECT_TRUE(WaterReflectionSettings::Instance()->enabled);
}
}  // namespace
