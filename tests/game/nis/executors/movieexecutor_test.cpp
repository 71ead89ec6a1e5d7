/*
 * Drives a cinematic with one movie stream through a player and checks what reaches a recording
 * movie service. MovieCinematic fills the stream's event and opacity controllers before handing
 * them to the cinematic; a test then calls Start and seeks, steps, skips or ends the returned
 * player. Movie, Shown and Instance read the outcome back, so a movie that exists but is hidden
 * can be told from one that was destroyed.
 */
#include "game/nis/executors/movieexecutor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/nis/streams/movieinstance.h"
#include "scenetestcinematic.h"

namespace
{
constexpr uint32_t kStream = 9;

// A cinematic of 8 s whose movie stream "intro clip" shows "clip" from 1 s to 5 s, at
// opacity 0.75.
struct MovieCinematic : nistest::SceneTestCinematic
{
    using Events = std::vector<std::pair<float, int32_t>>;
    // Each event is a time and an action: 0 starts the movie and 1 stops it, so the defaults give
    // a run of 4 s.
    explicit MovieCinematic(const char* movieName = "clip",
                            const Events& events = {{1.0f, 0}, {5.0f, 1}})
        : SceneTestCinematic(8.0f)
    {
        auto info = NIS::MovieStreamInfo::CreateDefault("intro clip", movieName);
        for (const auto& [time, action] : events)
        {
            auto event = std::make_unique<NIS::EventMovie>(NIS::EventIdCounter::Next(), time);
            event->movieAction = action;
            info->GetController(0)->GetChannel()->AddKey(std::move(event));
        }
        // Controller 0 takes the start and stop events, controller 1 the opacity. Both have to be
        // filled before `info` is moved into the stream, which leaves the local pointer empty.
        dynamic_cast<NIS::FloatController&>(*info->GetController(1)).SetInitialValue(0.75f);
        cinematic->AddStream(std::make_unique<NIS::MovieStream>(kStream, std::move(info)));
    }
    NIS::MovieInstance& Instance()
    {
        return dynamic_cast<NIS::MovieInstance&>(
            *player->GetInstance(NIS::StreamKindKey(NIS::StreamKind::Movie), kStream));
    }
    // The one movie made; null when none lives.
    nistest::RecordingMovies::Movie* Movie()
    {
        return movies.movies.empty() ? nullptr : &movies.movies.begin()->second;
    }
    // Being shown is separate from existing: after its stop event a movie is hidden and no longer
    // playing, but it lives on until the player ends.
    bool Shown() const { return !movies.shown.empty(); }
};

TEST(MovieExecutorTest, ASeekPlacesTheMovieBetweenItsStartAndStop)
{
    struct Case
    {
        float time;
        bool shown;
        float position;
    };
    // A shown movie's position is the seek time less its start: 4.5 - 1.0 = 3.5. The start time
    // counts as inside and the stop time as outside, so 1.0 shows the beginning and 5.0 shows
    // nothing.
    const Case cases[] = {
        {3.0f, true, 2.0f},  {1.0f, true, 0.0f},  {4.5f, true, 3.5f},
        {6.0f, false, 0.0f}, {0.5f, false, 0.0f}, {5.0f, false, 0.0f},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.time);
        MovieCinematic c;
        c.Start().SetTime(k.time);
        EXPECT_EQ(c.Shown(), k.shown);
        if (k.shown)
        {
            ASSERT_NE(c.Movie(), nullptr);
            EXPECT_EQ(c.Movie()->path, "movies:clip.lua");
            EXPECT_TRUE(c.Movie()->decodeOnDraw);
            EXPECT_TRUE(c.Movie()->playing);
            EXPECT_FLOAT_EQ(c.Movie()->position, k.position);
            EXPECT_FLOAT_EQ(c.Movie()->opacity, 0.75f);
        }
    }
}

TEST(MovieExecutorTest, PlaybackStartsTheMovieOnItsFrameAndStopsItAtItsStop)
{
    struct Step
    {
        float dt;
        bool shown;
        float position;  // of a shown movie
    };
    // The steps reach 0.5, 1.0, 2.0, 4.0 and 5.0 s. After the opening step the position grows by
    // dt: 0.25 + 1.0 = 1.25, then 1.25 + 2.0 = 3.25.
    const Step steps[] = {
        {0.5f, false, 0.0f},  // before its start nothing is opened
        {0.5f, true, 0.25f},  // opened and played from its beginning on the start frame
        {1.0f, true, 1.25f}, {2.0f, true, 3.25f}, {1.0f, false, 0.0f},  // stopped at 5 s
    };
    MovieCinematic c;
    NIS::Player& player = c.Start();
    for (const Step& step : steps)
    {
        SCOPED_TRACE(player.GetCurrentTime());
        player.Update(step.dt);
        EXPECT_EQ(c.Shown(), step.shown);
        if (step.shown)
        {
            ASSERT_NE(c.Movie(), nullptr);
            EXPECT_TRUE(c.Movie()->playing);
            EXPECT_NEAR(c.Movie()->position, step.position, 1.0e-4f);
            EXPECT_FLOAT_EQ(c.Movie()->opacity, 0.75f);
        }
    }
    ASSERT_NE(c.Movie(), nullptr);
    EXPECT_FALSE(c.Movie()->playing);
    EXPECT_EQ(c.Movie()->plays, 1);
    player.End();  // the movie is destroyed
    EXPECT_EQ(c.movies.destroys, 1);
    EXPECT_EQ(c.Instance().movie, -1);
}

TEST(MovieExecutorTest, AMovieStartingInThisFrameRestartsFromItsBeginning)
{
    MovieCinematic c("clip", {{1.0f, 0}, {3.0f, 0}, {5.0f, 1}});
    NIS::Player& player = c.Start();
    player.Update(2.5f);  // render time 2.5, frame 2.625
    ASSERT_NE(c.Movie(), nullptr);
    // From the start at 1.0 to frame 2.625 are 1.625 s; the step of 0.125 makes it 1.75.
    EXPECT_NEAR(c.Movie()->position, 1.75f, 1.0e-4f);  // a step ahead since its opening
    player.Update(0.5f);                               // over the frame of 3 s
    EXPECT_EQ(c.Movie()->plays, 2);
    EXPECT_NEAR(c.Movie()->position, 0.125f, 1.0e-4f);  // from 0 at render time 2.875
    EXPECT_TRUE(c.Shown());
}

TEST(MovieExecutorTest, AMovieThatDoesNotOpenOrHasNoPlainNameShowsNothing)
{
    struct Case
    {
        const char* name;
        bool failing;
        int32_t creates;  // attempts over two steps
    };
    // A failed creation leaves no handle, so the seek and the update each try again, which gives
    // 2. A name with a slash or a colon is turned down before the service is asked, hence 0.
    const Case cases[] = {
        {"clip", true, 2},
        {"../clip", false, 0},
        {"sub/clip", false, 0},
        {"data:clip", false, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        MovieCinematic c(k.name);
        c.movies.failing = k.failing;
        NIS::Player& player = c.Start();
        player.SetTime(2.0f);
        player.Play();
        player.Update(0.125f);
        EXPECT_EQ(c.movies.creates, k.creates);
        EXPECT_FALSE(c.Shown());
        EXPECT_EQ(c.Instance().movie, -1);
    }
}

TEST(MovieExecutorTest, ASkipReleasesTheMovie)
{
    MovieCinematic c;
    NIS::Player& player = c.Start();
    player.SetTime(2.0f);
    ASSERT_TRUE(c.Shown());
    player.SkipToEnd();
    EXPECT_FALSE(c.Shown());
    EXPECT_TRUE(c.movies.movies.empty());
    EXPECT_EQ(c.movies.destroys, 1);
}
}  // namespace
