/*
 * Checks scripted movies from their Lua description to the pixels on screen. Most tests write a
 * small description into a temporary data root, let the movie manager load it, drive time by hand
 * through murmel::update and the movie's own Update, and compare the clock, the frame index and
 * the frame number drawn into the picture. Two independent time sources let a test tell which one
 * a movie follows. The fixture starts the device, file aliases, sound and manager afresh for each
 * test, while the encoded clips are shared by the whole suite. The content check runs without a
 * fixture, and the GL test does its own setup to grab a real rendered screen.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/platform/window.h"
#include "engine/prismel/device.h"
#include "kits/movie/testpattern.h"
#include "shared/renderanim/divxmovie.h"
#include "shared/renderanim/moviemanager.h"
#include "shared/renderanim/renderanim.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
// The data root is added under this name in SetUp and removed by it in TearDown, so both must use
// the same string.
constexpr const char* kClipSource = "movie-test-clips";

// The clips every test plays, written once: 320 x 180 (16:9) and 160 x 120 (4:3), 30 frames a
// second, 90 and 30 frames.
class MovieTest : public testing::Test
{
protected:
    // Encoding is done once per suite because the tests only read the clips. The movies folder is
    // made first, since both the clips and the descriptions go into it.
    static void SetUpTestSuite()
    {
        s_folder = new testsupport::TempFolder();
        std::filesystem::create_directories(s_folder->File("movies"));
        std::string error;
        movie::PatternClip wide;
        ASSERT_TRUE(movie::WriteTestPattern(s_folder->File("movies/wide.avi"), wide, &error))
            << error;
        movie::PatternClip square;
        square.width = 160;
        square.height = 120;
        square.frameCount = 30;
        ASSERT_TRUE(movie::WriteTestPattern(s_folder->File("movies/square.avi"), square, &error))
            << error;
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    // The order matters: the data root must be mounted before a movie can be found, and the
    // manager comes last because its movies use the device, the files and murmel.
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 1280, 720, reason)) << reason;
        // The clips and descriptions lie in the data root, before the sample data.
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kClipSource, s_folder->Path(), 10));
        ASSERT_TRUE(ra::Startup("Data:"));
        ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 80, 16, 2, 0, 0));
        murmel::Setup setup;
        // 30 is the resting rate the tests compare with. A movie that follows its audio raises it
        // to 100 and has to put it back to 30.
        setup.threadFPS = 30;
        ASSERT_TRUE(murmel::startup(setup));
        ASSERT_TRUE(MovieManager::Create());
    }
    // Undoes SetUp roughly in reverse. The manager goes first, so that its movies are stopped and
    // deleted while murmel and the device still exist. gtest also runs this after a failed
    // assertion, so state set by a single test, such as the play length or the loaded strings, is
    // reset here and does not reach the next one.
    void TearDown() override
    {
        MovieManager::Destroy();
        murmel::setPlayLength(0.0f);
        murmel::shutdown();
        murmel::AudioDriver::Release();
        ra::Shutdown();
        fs::FilePath::RemoveAlias("DATA", kClipSource);
        testsupport::StopTestDevice();
        Plat::Window::Shutdown();
        Localizer::ResUnload();
    }

    // Writes Data:movies/<name>.lua and returns its aliased path.
    static std::string Describe(const std::string& name, const std::string& text)
    {
        // The file is written through its disk path but handed on through the Data: alias, so
        // loading takes the same path lookup as a real movie.
        s_folder->Write("movies/" + name + ".lua", text);
        return "Data:movies/" + name + ".lua";
    }
    // The manager owns the result, so tests do not delete it. It is null when the description or
    // its video is refused.
    static DivXMovie* Create(const std::string& name, const std::string& text)
    {
        return MovieManager::Instance()->CreateMovie(Describe(name, text));
    }
    // The frame number the frame texture shows.
    static int32_t ShownFrame(const DivXMovie& movie)
    {
        // Reads the number out of the texture's pixels instead of asking the movie, so a frame
        // index that moved without a decode is noticed. A texel has four bytes, which makes a row
        // of the wide clip 320 * 4 = 1280 bytes.
        const std::vector<uint8_t> bytes = movie.GetTexture()->GetBytes();
        const int32_t width = movie.GetContentInfo().width;
        return movie::ReadFrameNumber(bytes.data(), width, movie.GetContentInfo().height,
                                      width * 4);
    }

    static testsupport::TempFolder* s_folder;
};
testsupport::TempFolder* MovieTest::s_folder = nullptr;

// Ends with a newline so that a test can append further Lua settings directly.
const char* const kWide = "movie = 'Data:movies/wide.avi'\n";

TEST_F(MovieTest, LoadFailuresTraceTheirMessageGiveNoMovieAndStillTakeAnId)
{
    struct Case
    {
        const char* description;  // null: no file at all
        const char* message;
    };
    const Case cases[] = {
        {nullptr, "MOVIE -- Could not load movie description from 'Data:movies/case.lua'."},
        {"movie = ", "MOVIE -- Could not load movie description from"},
        {"audio = 'x'", "MOVIE -- Could not read movie file name from 'Data:movies/case.lua'."},
        // A missing file has no disk path; a file that is no video does not open.
        {"movie = 'Data:movies/missing.avi'", "Could not convert movie file name"},
        {"movie = 'Data:movies/case.lua'",
         "MOVIE -- Could not open DivX movie '" /* its disk path */},
        // Paths that would leave the data root, or name another file when cut short.
        {"movie = '/etc/passwd'",
         "MOVIE -- Could not convert movie file name to OS path. Movie "
         "description file 'Data:movies/case.lua'."},
        {"movie = 'Data:movies/../../wide.avi'", "Could not convert movie file name"},
        {"movie = 'Data:movies\\\\..\\\\movies\\\\wide.avi'", "Could not convert movie file name"},
        {"movie = 'Sound:movies/wide.avi'", "Could not convert movie file name"},
    };
    // The path is 12 + 250 + 12 = 274 characters long. Its text must outlive the case list, which
    // keeps only the pointer from c_str().
    const std::string tooLong = "movie = 'Data:movies/" + std::string(250, 'x') + "/../wide.avi'";
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({tooLong.c_str(), "Could not convert movie file name"});
    MovieManager& manager = *MovieManager::Instance();
    for (const Case& c : all)
    {
        SCOPED_TRACE(c.description != nullptr ? c.description : "(no file)");
        // Without this the case that has no file could read a description left from before.
        // Removing a file that does not exist is no error.
        std::filesystem::remove(s_folder->File("movies/case.lua"));
        if (c.description != nullptr)
        {
            Describe("case", c.description);
        }
        // A new capture for each case keeps the expected count at 1, however many cases ran
        // before.
        testsupport::TraceCapture traces("MOVIE -- ");
        const uint32_t id = manager.GetNextId();
        EXPECT_EQ(manager.CreateMovie("Data:movies/case.lua"), nullptr);
        EXPECT_EQ(manager.GetNextId(), id + 1);
        EXPECT_EQ(manager.GetMovieCount(), 0u);
        EXPECT_EQ(traces.Count(c.message), 1u);
    }
    // For an empty path only the null result is checked, not the trace or the id.
    EXPECT_EQ(manager.CreateMovie(""), nullptr);
}

// IsPlayableContent is static and judges the numbers alone, so no device, file or manager is
// needed.
TEST(MovieContentTest, ContentWithoutFramesOrRateIsRefused)
{
    DivxContentInfo info;
    info.width = 320;
    info.height = 180;
    info.frameRate = 30.0;
    info.frameCount = 90;
    EXPECT_TRUE(DivXMovie::IsPlayableContent(info));
    // Each change is made to a fresh copy of the accepted content, so a refusal can only come from
    // the one field that was changed.
    const auto with = [info](auto change)
    {
        DivxContentInfo changed = info;
        change(changed);
        return DivXMovie::IsPlayableContent(changed);
    };
    EXPECT_FALSE(with([](DivxContentInfo& i) { i.frameRate = 0.0; }));
    EXPECT_FALSE(with([](DivxContentInfo& i) { i.frameRate = -30.0; }));
    // NaN needs its own case because each ordered comparison with it is false: a test for rate <=
    // 0 alone would let it pass. Infinity likewise passes a plain rate > 0.
    EXPECT_FALSE(with([](DivxContentInfo& i) { i.frameRate = std::nan(""); }));
    EXPECT_FALSE(
        with([](DivxContentInfo& i) { i.frameRate = std::numeric_limits<double>::infinity(); }));
    EXPECT_FALSE(with([](DivxContentInfo& i) { i.frameCount = 0; }));
    EXPECT_FALSE(with([](DivxContentInfo& i) { i.width = 0; }));
    EXPECT_FALSE(with([](DivxContentInfo& i) { i.height = -1; }));
}

TEST_F(MovieTest, ALoadedMovieDescribesItsVideoAndFrameTexture)
{
    DivXMovie* movie = Create("wide", std::string(kWide) + "audio = 'music'\nspeech = 'talk'\n");
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->GetName(), "Data:movies/wide.lua");
    // 90 frames at 30 a second give 3 s.
    EXPECT_FLOAT_EQ(movie->GetDuration(), 3.0f);
    EXPECT_FLOAT_EQ(movie->GetAspectRatio(), 320.0f / 180.0f);
    EXPECT_STREQ(movie->GetAudioName(), "music");
    // Both sounds are precached by loading alone; Play has not been called yet.
    EXPECT_TRUE(murmel::isPrecached("music"));
    EXPECT_TRUE(murmel::isPrecached("talk"));
    const pm::Texture* texture = movie->GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetName(), "DivX Frame Buffer");
    EXPECT_EQ(texture->GetFormat().texelType, pm::Texture::kTexelColour32Alpha);
    EXPECT_EQ(texture->GetFormat().width, 320);
    EXPECT_EQ(texture->GetUsage(), pm::Texture::kUsageManaged);
    EXPECT_FALSE(movie->IsPlaying());
    ASSERT_TRUE(movie->Load());  // loaded again, the movie plays the video anew
    // Seek decodes at once, without Play or Update: 2.5 s * 30 = frame 75.
    movie->Seek(2.5f);
    EXPECT_EQ(ShownFrame(*movie), 75);

    DivXMovie* silent = Create("silent", kWide);
    ASSERT_NE(silent, nullptr);
    // A description without audio gives a null name, not an empty one.
    EXPECT_EQ(silent->GetAudioName(), nullptr);
    EXPECT_NE(silent->GetId(), movie->GetId());
}

// Which clock a playing movie follows: the audio's cursor, or the elapsed time.
TEST_F(MovieTest, TheClockFollowsTheAudioUnlessThereIsNoneOrSyncIsIgnored)
{
    struct Case
    {
        const char* extra;
        bool followsAudio;
    };
    const Case cases[] = {
        {"", false},
        {"audio = 'music'\n", true},
        {"audio = 'music'\nignoreAudioSync = true\n", false},
    };
    // Gives each case its own description file and movie name, as the earlier movies stay
    // registered until TearDown.
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.extra);
        DivXMovie* movie = Create("clock" + std::to_string(n++), std::string(kWide) + c.extra);
        ASSERT_NE(movie, nullptr);
        ASSERT_TRUE(movie->Play());
        EXPECT_EQ(murmel::threadFPS(), c.followsAudio ? 100 : 30);
        // The two sources are moved by different amounts on purpose: the audio by 1 s and the
        // movie by 0.5 s. A clock of 1.0 (frame 30) can then only come from the audio, and one of
        // 0.5 (frame 15) only from the elapsed time.
        murmel::update(1.0f);  // the audio's cursor: 1 s
        ASSERT_TRUE(movie->Update(0.5f));
        const float clock = c.followsAudio ? 1.0f : 0.5f;
        EXPECT_FLOAT_EQ(movie->GetClock(), clock);
        EXPECT_EQ(movie->GetFrameIndex(), static_cast<int32_t>(clock * 30));
        EXPECT_EQ(ShownFrame(*movie), movie->GetFrameIndex());
        // Time and progress are derived from the frame index, not from the clock, so they move in
        // steps of a whole frame. Frame 15 gives 0.5 s and 15 / 90 of the movie.
        EXPECT_FLOAT_EQ(movie->GetTime(), movie->GetFrameIndex() / 30.0f);
        EXPECT_FLOAT_EQ(movie->GetProgress(), movie->GetFrameIndex() / 90.0f);
        EXPECT_TRUE(movie->Stop());
        // A second Stop reports false because nothing is playing any more.
        EXPECT_FALSE(movie->Stop());
        EXPECT_EQ(murmel::threadFPS(), 30);
        EXPECT_EQ(movie->GetAudioContainer(), nullptr);
    }
}

TEST_F(MovieTest, AMovieFollowingItsAudioEndsWithIt)
{
    // Makes the sound shorter than the 3 s video. It is set before Play so that the sound started
    // there gets this length.
    murmel::setPlayLength(2.0f);
    DivXMovie* movie = Create("music", std::string(kWide) + "audio = 'music'\n");
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(movie->Play());
    const murmel::PooledHandle audio = movie->GetAudioContainer();
    ASSERT_NE(audio, nullptr);
    // 1.5 s * 30 = frame 45, although Update itself is given no elapsed time.
    murmel::update(1.5f);
    ASSERT_TRUE(movie->Update(0.0f));
    EXPECT_EQ(movie->GetFrameIndex(), 45);
    // The audio has now been moved 2.5 s, past its 2 s. The movie finishes and goes to its last
    // frame, 89, instead of stopping at the frame where the sound ended. The thread rate is
    // restored without a call to Stop.
    murmel::update(1.0f);  // the sound has ended
    ASSERT_TRUE(movie->Update(0.0f));
    EXPECT_TRUE(movie->IsFinished());
    EXPECT_FALSE(movie->IsPlaying());
    EXPECT_EQ(movie->GetFrameIndex(), 89);
    EXPECT_EQ(murmel::threadFPS(), 30);
}

TEST_F(MovieTest, SeekMakesTheMovieIgnoreAudioSyncForGood)
{
    DivXMovie* movie = Create("seek", std::string(kWide) + "audio = 'music'\n");
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(movie->Play());
    ASSERT_EQ(murmel::threadFPS(), 100);
    // Seeking while the movie plays leaves it playing and shows the new frame at once: 1.0 s * 30
    // = 30.
    movie->Seek(1.0f);
    EXPECT_TRUE(movie->IgnoresAudioSync());
    EXPECT_TRUE(movie->IsPlaying());
    EXPECT_EQ(movie->GetFrameIndex(), 30);
    EXPECT_EQ(ShownFrame(*movie), 30);
    murmel::update(2.0f);
    // The clock goes on from the seek position: 1.0 + 0.5 = 1.5 s.
    ASSERT_TRUE(movie->Update(0.5f));
    EXPECT_FLOAT_EQ(movie->GetClock(), 1.5f);  // elapsed, not the audio's 2 s
    // The rate raised for the audio is put back although sync is ignored now.
    EXPECT_TRUE(movie->Stop());
    EXPECT_EQ(murmel::threadFPS(), 30);
    // The ignored sync survives Stop and Play, so the rate stays at 30 this time. The clock starts
    // again from 0 and reaches 0.25 s, while the audio is moved by 2 s.
    ASSERT_TRUE(movie->Play());
    EXPECT_EQ(murmel::threadFPS(), 30);
    murmel::update(2.0f);
    ASSERT_TRUE(movie->Update(0.25f));
    EXPECT_FLOAT_EQ(movie->GetClock(), 0.25f);

    // Seeking at or beyond the end shows the last frame; before the start the first.
    const std::pair<float, int32_t> seeks[] = {{0.0f, 0},    {2.5f, 75}, {3.0f, 89},
                                               {100.0f, 89}, {-1.0f, 0}, {std::nanf(""), 0}};
    // The frame is clamped to 0..89. 3.0 s * 30 would be 90, one past the last index, and so gives
    // 89; NaN gives the first frame.
    for (const auto& [seconds, frame] : seeks)
    {
        movie->Seek(seconds);
        EXPECT_EQ(movie->GetFrameIndex(), frame) << seconds;
        EXPECT_EQ(ShownFrame(*movie), frame) << seconds;
    }
}

TEST_F(MovieTest, TheEndShowsTheLastFrameAndPlayStartsAgain)
{
    DivXMovie* movie = Create(
        "end", std::string(kWide) + "subtitle = { { start = 0, duration = 1, locId = 1 } }\n");
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(movie->Play());
    ASSERT_TRUE(movie->Update(2.0f));
    EXPECT_FALSE(movie->IsFinished());
    // 2.0 + 1.0 reaches the 3 s duration exactly, which already counts as the end.
    ASSERT_TRUE(movie->Update(1.0f));  // the clock reaches the duration
    EXPECT_TRUE(movie->IsFinished());
    EXPECT_FALSE(movie->IsPlaying());
    EXPECT_EQ(movie->GetFrameIndex(), 89);
    EXPECT_EQ(ShownFrame(*movie), 89);
    // The time stays at the start of the last frame, 89 / 30 or about 2.97 s, and does not read
    // 3.0. The subtitle list that was read from the description is empty by now.
    EXPECT_FLOAT_EQ(movie->GetTime(), 89.0f / 30.0f);
    EXPECT_TRUE(movie->GetSubtitles().empty());

    ASSERT_TRUE(movie->Play());
    EXPECT_FALSE(movie->IsFinished());
    // An Update of zero seconds is enough to decode frame 0 after the restart; no Seek is needed.
    ASSERT_TRUE(movie->Update(0.0f));
    EXPECT_EQ(ShownFrame(*movie), 0);

    // Stopped, the picture is opaque black.
    ASSERT_TRUE(movie->Stop());
    // Update still succeeds on a stopped movie. In each texel byte 3 is the alpha, so it must be
    // 0xFF while the colour bytes are 0.
    ASSERT_TRUE(movie->Update(0.1f));
    for (uint8_t byte : movie->GetTexture()->GetBytes())
    {
        ASSERT_TRUE(byte == 0 || byte == 0xFF);
    }
    EXPECT_EQ(movie->GetTexture()->GetBytes()[3], 0xFF);
    EXPECT_EQ(movie->GetTexture()->GetBytes()[0], 0);
}

TEST_F(MovieTest, AFrameThatCannotBeDecodedEndsTheMovieOnceItCan)
{
    DivXMovie* movie = Create("lost", kWide);
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(movie->Play());
    ASSERT_TRUE(movie->Update(1.0f));
    pm::Device::Instance()->MarkLost();  // the frame texture cannot be used now
    // The step takes the clock from 1 s to 6 s, well past the end. The call fails but the time is
    // kept, which is why the later Update of zero seconds finishes the movie.
    EXPECT_FALSE(movie->Update(5.0f));
    EXPECT_EQ(ShownFrame(*movie), 30);  // the previous picture stays
    EXPECT_TRUE(movie->IsPlaying());    // the end is not processed in a failed call
    ASSERT_TRUE(pm::Device::Instance()->Recover());
    ASSERT_TRUE(movie->Update(0.0f));
    EXPECT_TRUE(movie->IsFinished());
    EXPECT_FALSE(movie->IsPlaying());
    EXPECT_EQ(ShownFrame(*movie), 89);
}

TEST_F(MovieTest, PauseHoldsThePictureWhileTheAudioGoesOn)
{
    DivXMovie* movie = Create("pause", std::string(kWide) + "audio = 'music'\n");
    ASSERT_NE(movie, nullptr);
    // Pause and Resume report whether they changed anything: both fail before Play, Resume fails
    // on a running movie, and a second Pause fails too.
    EXPECT_FALSE(movie->Pause());
    EXPECT_FALSE(movie->Resume());
    ASSERT_TRUE(movie->Play());
    EXPECT_FALSE(movie->Resume());
    murmel::update(0.5f);
    ASSERT_TRUE(movie->Update(0.0f));
    EXPECT_EQ(ShownFrame(*movie), 15);
    EXPECT_TRUE(movie->Pause());
    EXPECT_FALSE(movie->Pause());
    // The audio goes from 0.5 s to 1.5 s, a cursor of 1500 ms, while the picture stays at frame
    // 15. The 0.5 s given to the paused movie has no effect either.
    murmel::update(1.0f);
    ASSERT_TRUE(movie->Update(0.5f));
    EXPECT_EQ(ShownFrame(*movie), 15);
    EXPECT_EQ(movie->GetAudioContainer()->cursorTime(), 1500);
    EXPECT_TRUE(movie->Resume());
    ASSERT_TRUE(movie->Update(0.0f));
    EXPECT_EQ(ShownFrame(*movie), 45);  // jumps to the audio's position
}

TEST_F(MovieTest, DecodeOnRenderDecodesInRenderOnly)
{
    DivXMovie* movie = Create("render", kWide);
    ASSERT_NE(movie, nullptr);
    movie->SetDecodeOnRender(true);
    EXPECT_TRUE(movie->GetDecodeOnRender());
    ASSERT_TRUE(movie->Play());
    // The generation changes when the texture gets new contents. It is read after Play, so that
    // only Update lies between the two readings.
    const uint32_t generation = movie->GetTexture()->GetGeneration();
    ASSERT_TRUE(movie->Update(1.0f));
    EXPECT_EQ(movie->GetTexture()->GetGeneration(), generation);  // not decoded in Update
    pm::Device& device = *pm::Device::Instance();
    ASSERT_TRUE(device.BeginScene());
    // The count is taken inside the scene, right before Render, so the difference of one is the
    // movie's own draw.
    const int32_t items = device.GetCallCounts().drawItems;
    movie->Render();
    device.EndScene();
    EXPECT_EQ(ShownFrame(*movie), 30);
    EXPECT_EQ(device.GetCallCounts().drawItems, items + 1);
}

// The quad for rectangles, aspect and offsets, on windows of several shapes.
TEST_F(MovieTest, TheQuadKeepsTheAspectWhenAskedAndAddsTheOffsets)
{
    struct Case
    {
        const char* clip;
        const char* extra;
        int windowWidth, windowHeight;
        float x0, x1, y0, y1;
    };
    // At full height a 4:3 picture is 1400 of the 1680 pixels wide, or 0.833 of the window. That
    // leaves side = 0.167 and x from -0.833 to 0.833.
    const float side = 1.0f - 1050.0f / (0.75f * 1680.0f);           // 4:3 on 16:10
    // At full width a 16:9 picture is 576 of the 768 pixels high, or 0.75 of the window. That
    // leaves band = 0.25 and y from -0.75 to 0.75.
    const float band = 1.0f - (180.0f / 320.0f) * 1024.0f / 768.0f;  // 16:9 on 4:3
    const Case cases[] = {
        {"square", "maintainAspect = true", 1680, 1050, -1 + side, 1 - side, -1, 1},
        {"square", "", 1680, 1050, -1, 1, -1, 1},
        {"wide", "maintainAspect = true", 1024, 768, -1, 1, -1 + band, 1 - band},
        {"wide", "maintainAspect = true", 1280, 720, -1, 1, -1, 1},
        {"wide", "movieOffsetX = 0.25 movieOffsetY = -0.5", 1280, 720, -0.75f, 1.25f, -1.5f, 0.5f},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.extra);
        ASSERT_TRUE(Plat::Window::SetClientSize(c.windowWidth, c.windowHeight));
        DivXMovie* movie =
            Create("quad" + std::to_string(n++),
                   std::string("movie = 'Data:movies/") + c.clip + ".avi'\n" + c.extra);
        ASSERT_NE(movie, nullptr);
        // The first two vertices are opposite corners, bottom left and top right, so they fix the
        // whole rectangle. Offsets shift both edges and may push the quad off the screen: x from
        // -1..1 with 0.25 becomes -0.75..1.25.
        pm::ImmediateVertex quad[6];
        movie->BuildQuad(quad);
        EXPECT_NEAR(quad[0].x, c.x0, 1e-5f);
        EXPECT_NEAR(quad[0].y, c.y0, 1e-5f);
        EXPECT_NEAR(quad[1].x, c.x1, 1e-5f);
        EXPECT_NEAR(quad[1].y, c.y1, 1e-5f);
    }
}

TEST_F(MovieTest, TheQuadIsSixVerticesWithHalfTexelInsetCoordinates)
{
    DivXMovie* movie = Create("vertices", kWide);
    ASSERT_NE(movie, nullptr);
    // The arguments are left, right, bottom, top and depth.
    movie->SetScreenRect(-0.5f, 0.5f, -0.25f, 0.75f, 0.3f);
    movie->SetAlpha(0.5f);
    EXPECT_FLOAT_EQ(movie->GetAlpha(), 0.5f);
    pm::ImmediateVertex quad[6];
    movie->BuildQuad(quad);
    // The half texel puts the edge coordinates on the centres of the outermost texels, so
    // filtering does not reach beyond the picture. Screen y points up while v points down, so the
    // bottom vertices take vB.
    const float uL = 0.5f / 320, uR = 1 - 0.5f / 320, vT = 0.5f / 180, vB = 1 - 0.5f / 180;
    const float expected[6][4] = {{-0.5f, -0.25f, uL, vB}, {0.5f, 0.75f, uR, vT},
                                  {-0.5f, 0.75f, uL, vT},  {-0.5f, -0.25f, uL, vB},
                                  {0.5f, -0.25f, uR, vB},  {0.5f, 0.75f, uR, vT}};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(quad[i].x, expected[i][0]);
        EXPECT_FLOAT_EQ(quad[i].y, expected[i][1]);
        EXPECT_FLOAT_EQ(quad[i].u, expected[i][2]);
        EXPECT_FLOAT_EQ(quad[i].v, expected[i][3]);
        EXPECT_FLOAT_EQ(quad[i].z, 0.3f);
        // The alpha is truncated, not rounded: 0.5 * 255 = 127.5 gives 0x7F in the top byte, above
        // plain white.
        EXPECT_EQ(quad[i].colour, 0x7FFFFFFFu);
    }
}

TEST_F(MovieTest, SubtitlesAreSortedAndEntriesWithoutTimesAreMended)
{
    std::string error;
    // Needs AFL2_SOURCE_DIR in the environment, since the texts are compared with the real string
    // table.
    ASSERT_TRUE(Localizer::ResLoad(
        std::string(getenv("AFL2_SOURCE_DIR")) + "/data/GameAssets/Locale/english", &error))
        << error;
    testsupport::TraceCapture traces("MOVIE -- Subtitle");
    DivXMovie* movie = Create("subtitles", std::string(kWide) + R"(subtitle = {
        { start = 2.0, duration = 0.5, locId = 7300002 },
        { start = 1.0, duration = 1.0 },
        { duration = 0.5, locId = 7300001 },
        { start = 1.0, locId = 7300001 },
        { start = 0.5, duration = -1, locId = 7300001 },
        { start = 0 / 0, duration = 1 },
        "not a table",
    })");
    ASSERT_NE(movie, nullptr);
    const std::vector<ra::Movie::Subtitle>& subtitles = movie->GetSubtitles();
    // Four of the seven entries stay. In order of start they are the third (0), the second and the
    // fourth (both 1.0) and the first (2.0). The negative duration, the NaN start from 0 / 0 and
    // the plain string are dropped.
    ASSERT_EQ(subtitles.size(), 4u);
    EXPECT_EQ(subtitles[0].start, 0.0f);  // no start: 0
    EXPECT_EQ(subtitles[0].text, Localizer::GetString(7300001));
    EXPECT_EQ(subtitles[1].start, 1.0f);  // equal starts keep the file's order
    EXPECT_TRUE(subtitles[1].text.IsEmpty());
    EXPECT_EQ(subtitles[2].start, 1.0f);
    EXPECT_EQ(subtitles[2].duration, 0.0f);  // no duration: 0
    EXPECT_EQ(subtitles[3].start, 2.0f);
    EXPECT_EQ(Localizer::LocString2String(subtitles[3].text),
              "Each frame counts itself in white blocks.");
    EXPECT_EQ(traces.Count(), 2u);  // the negative duration and the start that is no number
}

TEST_F(MovieTest, TheManagerFindsAndDestroysRegisteredMoviesOnly)
{
    MovieManager& manager = *MovieManager::Instance();
    DivXMovie* a = Create("a", kWide);
    DivXMovie* b = Create("b", kWide);
    DivXMovie* c = Create("c", kWide);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    EXPECT_EQ(manager.FindMovie(b->GetId()), b);
    EXPECT_EQ(manager.FindMovie(c->GetId() + 1), nullptr);
    // Ids begin at 1, so 0 never finds a movie.
    EXPECT_EQ(manager.FindMovie(0), nullptr);

    // This movie lives on the stack and was never registered. The manager has to look the pointer
    // up before deleting it, because deleting this one would be undefined behaviour.
    DivXMovie stranger(99, "Data:movies/a.lua");
    manager.DestroyMovie(&stranger);
    manager.DestroyMovie(nullptr);
    manager.DestroyMovieById(99);
    EXPECT_EQ(manager.GetMovieCount(), 3u);

    ASSERT_TRUE(a->Play());
    // The id is read beforehand because the pointer dangles once the movie is destroyed.
    const uint32_t aId = a->GetId();
    manager.DestroyMovie(a);
    EXPECT_EQ(manager.FindMovie(aId), nullptr);
    manager.DestroyMovieById(c->GetId());
    EXPECT_EQ(manager.GetMovieCount(), 1u);
    EXPECT_EQ(manager.FindMovie(b->GetId()), b);

    // Destroying the manager stops and deletes what is left, naming each.
    ASSERT_TRUE(b->Play());
    testsupport::TraceCapture traces;
    MovieManager::Destroy();
    EXPECT_EQ(traces.Count("\tData:movies/b.lua"), 1u);
    EXPECT_EQ(MovieManager::Instance(), nullptr);
    // Puts a manager back after the explicit Destroy. The second Create succeeds and keeps the one
    // that exists, and a new manager counts its ids from 1 again.
    EXPECT_TRUE(MovieManager::Create());
    EXPECT_TRUE(MovieManager::Create());  // the manager exists
    EXPECT_EQ(MovieManager::Instance()->GetNextId(), 1u);
}

TEST_F(MovieTest, TheSampleMoviePlaysItsPatternWithTwoSubtitles)
{
    std::string error;
    ASSERT_TRUE(Localizer::ResLoad(
        std::string(getenv("AFL2_SOURCE_DIR")) + "/data/GameAssets/Locale/english", &error))
        << error;
    // The temporary root is searched first but holds no such file, so the lookup goes on to the
    // sample data.
    DivXMovie* movie = MovieManager::Instance()->CreateMovie("Data:movies/testpattern.lua");
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->GetContentInfo().width, 320);
    EXPECT_EQ(movie->GetContentInfo().height, 180);
    EXPECT_FLOAT_EQ(movie->GetDuration(), 3.0f);
    ASSERT_EQ(movie->GetSubtitles().size(), 2u);
    for (const ra::Movie::Subtitle& subtitle : movie->GetSubtitles())
    {
        EXPECT_FALSE(subtitle.text.IsEmpty());
        EXPECT_EQ(Localizer::LocString2String(subtitle.text).find("no key"), std::string::npos);
    }
    movie->Seek(1.5f);
    EXPECT_EQ(ShownFrame(*movie), 45);
    const std::vector<uint8_t> bytes = movie->GetTexture()->GetBytes();
    // The bars are compared with a tolerance of 8, while the frame number must be read exactly.
    EXPECT_LE(movie::BarError(bytes.data(), 320, 180, 320 * 4), 8);
}

// The picture: the frame drawn full screen on the GL device shows its bars and number, the
// top row of the video at the top of the screen.
TEST(MovieGLTest, RenderDrawsTheFrameUprightOnTheScreen)
{
    // The screen has the size of the video, so the full-screen quad maps one texel to one pixel
    // and the grab can be read like a decoded frame. Sound is not started, as the movie is only
    // sought and never played.
    AFL2_REQUIRE_GL(320, 180);
    ASSERT_TRUE(ra::Startup("Data:"));
    ASSERT_TRUE(MovieManager::Create());
    DivXMovie* movie = MovieManager::Instance()->CreateMovie("Data:movies/testpattern.lua");
    ASSERT_NE(movie, nullptr);
    // Seek alone decodes frame 45, so Render has a picture to draw without Play or Update.
    movie->Seek(1.5f);
    pm::Device& device = *pm::Device::Instance();
    ASSERT_TRUE(device.BeginScene());
    device.Clear(7, 0xFF000000u, 1.0f, 0);
    movie->Render();
    device.EndScene();
    const std::unique_ptr<pm::Device::FrameGrab> grab = device.GrabScreen();
    ASSERT_NE(grab, nullptr);
    ASSERT_EQ(grab->width, 320);
    ASSERT_EQ(grab->height, 180);
    // The grab begins with the bottom row, while the pattern readers expect the top one first. Row
    // 0 here is therefore copied from grab row 179, at offset 179 * 320 = 57280.
    std::vector<uint32_t> topDown(grab->pixels.size());
    for (int32_t row = 0; row < 180; ++row)
    {
        std::copy_n(grab->pixels.begin() + (179 - row) * 320, 320, topDown.begin() + row * 320);
    }
    EXPECT_LE(movie::BarError(topDown.data(), 320, 180, 320 * 4), 8);
    EXPECT_EQ(movie::ReadFrameNumber(topDown.data(), 320, 180, 320 * 4), 45);
    // The movies have to go before the device whose textures they use.
    MovieManager::Destroy();
    ra::Shutdown();
    testsupport::StopTestDevice();
}
}  // namespace
