/*
 * Writes a short clip and a Lua description of it into a temporary folder, then plays it through a
 * cinematic's movie stream and watches the movie manager and the overlay. The fixture brings up
 * the render device, file aliases, renderer, audio and movie manager in that order, and `Play`
 * builds a cinematic and a fresh `GameNIS` for each movie name. The tests then step or seek the
 * player and use `TheMovie` to get the one movie alive. They cover start, stop, a seek back, the
 * end, and names that do not open.
 */
#include "game/game/src/gameobj/gamenismovies.h"

// The cinematic glue's movies: movie streams shown on the game view's screen overlay through
// the movie manager (a clip the test writes, on the null render device).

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
#include "game/game/src/gameobj/gamenis.h"
#include "game/nis/channel.h"
#include "game/nis/cinematic.h"
#include "game/nis/controller.h"
#include "game/nis/nisevents.h"
#include "game/nis/player.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/streamfactories.h"
#include "game/viz/screenoverlays.h"
#include "kits/movie/testpattern.h"
#include "shared/renderanim/divxmovie.h"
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
    header.frameRate = 8;
    header.length = header.endTime = length;
    cinematic->SetHeader(header);
    return cinematic;
}

class GameNISMoviesTest : public ::testing::Test
{
protected:
    static constexpr const char* kSource = "nis-movie-test";

    void SetUp() override
    {
        std::filesystem::create_directories(m_folder.File("movies"));
        std::string error;
        movie::PatternClip clip;  // 3 s at 30 frames a second
        ASSERT_TRUE(movie::WriteTestPattern(m_folder.File("movies/clip.avi"), clip, &error))
            << error;
        // The description names the clip through the `Data:` alias, which is only added further
        // down; that works because nothing opens the movie before `Play`.
        m_folder.Write("movies/clip.lua", "movie = 'Data:movies/clip.avi'\n");
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 640, 360, reason)) << reason;
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kSource, m_folder.Path(), 10));
        // Movie names resolve through this alias: the stream's "clip" becomes "movies:clip.lua".
        ASSERT_TRUE(fs::FilePath::AddAlias("movies", kSource, m_folder.File("movies"), 10));
        ASSERT_TRUE(ra::Startup("Data:"));
        ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 80, 16, 2, 0, 0));
        ASSERT_TRUE(murmel::startup(murmel::Setup{}));
        ASSERT_TRUE(MovieManager::Create());
        NIS::RegisterStreamFactories(m_registry, nullptr);
    }
    void TearDown() override
    {
        // The glue goes before the movie manager, and audio and renderer follow, so each layer is
        // gone before what it was built on.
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
        // Action 0 starts the movie and action 1 stops it, so the two keys bound a showing of one
        // second.
        for (const auto& [time, action] : {std::pair{0.5f, 0}, std::pair{1.5f, 1}})
        {
            auto event = std::make_unique<NIS::EventMovie>(NIS::EventIdCounter::Next(), time);
            event->movieAction = action;
            info->GetController(0)->GetChannel()->AddKey(std::move(event));
        }
        // Controller 1 carries the alpha; 0.5 is the value the test later reads from the movie
        // itself.
        dynamic_cast<NIS::FloatController&>(*info->GetController(1)).SetInitialValue(0.5f);
        m_cinematic->AddStream(std::make_unique<NIS::MovieStream>(kStream, std::move(info)));
        m_nis = std::make_unique<GameNIS>();
        // The overlays are set before `Play` starts the player, so they are in place when the
        // first movie event fires.
        m_nis->SetScreenOverlays(&m_overlays);
        NIS::Player& player = *m_nis->GetPlayer();
        player.SetCinematic(m_cinematic.get());
        player.Play();
        return player;
    }
    // Gives null unless exactly one movie exists. Ids count upwards, so the newest movie has the
    // id just below the next one: if the next is 5, it looks up 4.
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
    // At 0.25 s the start key at 0.5 s is still more than one frame of 0.125 s away, so no movie
    // may exist yet.
    player.Update(0.25f);
    EXPECT_EQ(MovieManager::Instance()->GetMovieCount(), 0u);

    // The player now stands at 0.75 s, inside the showing.
    player.Update(0.5f);  // past its start
    DivXMovie* movie = TheMovie();
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->GetName(), "movies:clip.lua");
    EXPECT_FALSE(m_overlays.IsMovieMissing(movie));
    EXPECT_TRUE(movie->IsPlaying());
    EXPECT_TRUE(movie->GetDecodeOnRender());
    EXPECT_FLOAT_EQ(movie->GetAlpha(), 0.5f);

    player.Update(1.0f);  // past its stop
    // Stopping takes the movie off the overlay and halts it, but the manager keeps the same
    // object.
    ASSERT_EQ(TheMovie(), movie);
    EXPECT_TRUE(m_overlays.IsMovieMissing(movie));
    EXPECT_FALSE(movie->IsPlaying());

    player.SetTime(1.0f);  // a seek back shows a new one from its place
    // Fetched again, because the seek replaces the movie and the earlier pointer no longer stands
    // for the one shown.
    movie = TheMovie();
    ASSERT_NE(movie, nullptr);
    EXPECT_FALSE(m_overlays.IsMovieMissing(movie));
    // The player is at 1.0 s and the start key at 0.5 s, so the clip must be 0.5 s in, give or
    // take one of its frames.
    EXPECT_NEAR(movie->GetTime(), 0.5f, 1.0f / 30.0f);

    player.End();  // the end destroys it
    EXPECT_EQ(MovieManager::Instance()->GetMovieCount(), 0u);
    EXPECT_TRUE(m_overlays.IsMovieMissing(movie));
}

TEST_F(GameNISMoviesTest, AMovieThatDoesNotOpenShowsNothing)
{
    // The first name has no file. The second would lead back to the existing clip by stepping out
    // of the movie folder, and must not open either.
    for (const char* name : {"missing", "../movies/clip"})
    {
        SCOPED_TRACE(name);
        NIS::Player& player = Play(name);
        // 1 s lies between the start and stop keys, so a movie that had opened would be counted
        // here.
        player.Update(1.0f);
        EXPECT_EQ(MovieManager::Instance()->GetMovieCount(), 0u);
        player.End();
    }
}

}  // namespace
