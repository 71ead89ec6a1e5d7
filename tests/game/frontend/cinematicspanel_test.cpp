// The cinematics panel: its factory, the list it reads, its show step's events, and playing an
// entry in the front end's full-screen display on the null device with the silent audio
// library: what the play changes (music, the "ANIMATIC" volume, the form manager's layer) and
// what the end of the movie gives back.

#include "game/game/src/frontend/scaleformfrontend/forms/panels/cinematicspanel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/murmel/singleton.h"
#include "engine/murmel/volumemanager.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "formtestsupport.h"
#include "game/game/src/frontend/scaleformfrontend/formfactory.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/gamemodui/panels/fullscreendisplaypanel.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"
#include "shared/renderanim/moviemanager.h"
#include "shared/renderanim/renderanim.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(CinematicsPanel, ListsTheWatchableCinematicsOnceLoaded)
{
    testsupport::TempFolder data;
    WriteFile(std::filesystem::path(data.Path()) / "config/cinematics.lua",
              "cinematics = { { video = \"intro\", title = 1 }, { video = \"gone\", title = 2 } }");
    WriteFile(std::filesystem::path(data.Path()) / "movies/intro.lua", "video = {}");
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "cinematicspaneltest", data.Path(), 5));
    ASSERT_TRUE(fs::FilePath::AddAlias("movies", "cinematicspaneltest", data / "movies", 5));

    formtest::RecordedMovie movie;
    CinematicsPanel panel(&movie.movie);
    EXPECT_TRUE(panel.GetEntries().empty());
    panel.Initialize({});
    ASSERT_EQ(panel.GetEntries().size(), 1u);
    EXPECT_EQ(panel.GetEntries()[0].description, "movies:intro.lua");
    EXPECT_EQ(movie.Recording().InvokeCount("Receive_CreateCinematicsList"), 1u);

    fs::FilePath::RemoveAlias("movies", "cinematicspaneltest");
    fs::FilePath::RemoveAlias("DATA", "cinematicspaneltest");
}

// The factory makes the panel on the movie, traced with its form name.
TEST(CinematicsPanel, TheFactoryMakesThePanel)
{
    testsupport::TraceCapture traces("FactoryT - CreateForm");
    formtest::RecordedMovie movie;
    FactoryT<CinematicsPanel> factory;
    std::unique_ptr<BaseForm> form(factory.CreateForm(&movie.movie));
    ASSERT_NE(dynamic_cast<CinematicsPanel*>(form.get()), nullptr);
    EXPECT_EQ(form->GetMovie(), &movie.movie);
    form.reset();
    EXPECT_EQ(traces.Lines(), std::vector<std::string>{"FactoryT - CreateForm cinematics"});
}

// The panel with a full-screen display in the movie manager, the null device playing the
// sample clips and the silent audio library recording music and volume.
class CinematicsPlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 320, 180, reason)) << reason;
        ASSERT_TRUE(ra::Startup("Data:"));
        ASSERT_TRUE(MovieManager::Create());
        Plat::Input::ShowCursor(true);
        ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 80, 16, 2, 0, 0));
        ASSERT_TRUE(murmel::startup(murmel::Setup{}));
        SetFrontEndPresentRule([] { return true; });
        SFMovieManager::Create();
        display = new FullScreenDisplayPanel(displayView.Get());
        display->SetVisibleQuiet(false);
        SFMovieManager::Instance()->AddMovie(display, 1);
        SFMovieManager::Instance()->Update(0.0f);
        murmel::clearMusicCalls();
        murmel::Singleton<murmel::VolumeManager>::instance().clearChanges();
        panel = std::make_unique<CinematicsPanel>(&host.movie);
        panel->SetNames("_root.cinematics", "cinematics.swf", CinematicsPanel::kFormId);
    }
    void TearDown() override
    {
        panel.reset();
        SFMovieManager::Destroy();
        SetFrontEndPresentRule(nullptr);
        murmel::shutdown();
        murmel::AudioDriver::Release();
        MovieManager::Destroy();
        ra::Shutdown();
        testsupport::StopTestDevice();
        Plat::Window::Shutdown();
        Plat::Input::Shutdown();
    }

    static std::vector<murmel::VolumeManager::Change> VolumeChanges()
    {
        return murmel::Singleton<murmel::VolumeManager>::instance().changes();
    }
    static bool LayerShown()
    {
        SFMovieManager::Instance()->Update(0.0f);
        return SFMovieManager::Instance()->IsLayerVisible(CinematicsPanel::kHiddenLayer);
    }
    // Nothing of a play happened.
    void ExpectUntouched(const char* what)
    {
        EXPECT_TRUE(murmel::getMusicCalls().empty()) << what;
        EXPECT_TRUE(VolumeChanges().empty()) << what;
        EXPECT_TRUE(LayerShown()) << what;
        EXPECT_FALSE(display->IsVisible()) << what;
        EXPECT_FALSE(display->IsPlaying()) << what;
        EXPECT_FALSE(panel->IsPlaying()) << what;
    }

    formtest::RecordedMovie host;
    GFxPtr<RecordingMovieDef> displayDefinition{
        GFxNew<RecordingMovieDef>("fullscreen.uid", 1280.0f, 720.0f)};
    GFxPtr<GFxMovieView> displayView{displayDefinition->CreateInstance(true)};
    FullScreenDisplayPanel* display = nullptr;  // the manager's
    std::unique_ptr<CinematicsPanel> panel;
};

// A position outside the list, or a text that is no number (position 0) on an empty list, and a
// movie that does not load, leave music, volume, layers and the display as they were.
TEST_F(CinematicsPlayTest, APlayThatCannotHappenChangesNothing)
{
    struct Case
    {
        const char* what;
        std::vector<CinematicsPanel::Entry> entries;
        const char* args;
    };
    const std::vector<CinematicsPanel::Entry> one = {{"Data:movies/startup.lua", u"Intro"}};
    const Case cases[] = {
        {"-1", one, "-1"},
        {"the count", one, "1"},
        {"beyond 32 bits", one, "4294967296"},
        {"no number, empty list", {}, "intro"},
        {"a movie that does not load", {{"Data:movies/missing.lua", u"Gone"}}, "0"},
    };
    for (const Case& c : cases)
    {
        panel->SetEntries(c.entries);
        panel->OnClickPlayCinematic(c.args);
        ExpectUntouched(c.what);
    }
}

// Playing (a text that is no number reads position 0): the music stops, the volume group goes
// down, the form manager's layer hides and the display plays, skippable, without the cursor.
// Its end gives each back; a panel gone before the end is not called.
TEST_F(CinematicsPlayTest, PlayingHidesTheMenuUntilTheMovieEnds)
{
    panel->Initialize({});
    panel->SetEntries({{"Data:movies/startup.lua", u"Intro"}});
    host.Recording().RaiseFSCommand("_root.cinematics.OnClickPlayCinematic", "first");
    ASSERT_TRUE(display->IsPlaying());
    EXPECT_TRUE(panel->IsPlaying());
    EXPECT_TRUE(display->IsVisible());
    EXPECT_TRUE(display->IsCursorHidden());
    EXPECT_FALSE(LayerShown());
    const std::vector<murmel::MusicCall> stops = murmel::getMusicCalls();
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].kind, murmel::MusicCall::Kind::Stop);
    EXPECT_EQ(stops[0].fadeIn, 2.0f);
    EXPECT_EQ(stops[0].fadeOut, 0.0f);
    std::vector<murmel::VolumeManager::Change> volume = VolumeChanges();
    ASSERT_EQ(volume.size(), 1u);
    EXPECT_EQ(volume[0].group, CinematicsPanel::kVolumeGroup);
    EXPECT_EQ(volume[0].level, 0.0f);
    EXPECT_EQ(volume[0].fade, 0.5f);

    for (int step = 0; step < 40 && display->IsPlaying(); ++step)
    {
        display->Update(0.1f);
    }
    EXPECT_FALSE(display->IsPlaying());
    EXPECT_FALSE(panel->IsPlaying());
    EXPECT_FALSE(display->IsVisible());
    EXPECT_TRUE(LayerShown());
    volume = VolumeChanges();
    ASSERT_EQ(volume.size(), 2u);
    EXPECT_EQ(volume[1].level, 1.0f);
    EXPECT_EQ(volume[1].fade, 1.0f);
    const std::vector<murmel::MusicCall> music = murmel::getMusicCalls();
    ASSERT_EQ(music.size(), 2u);
    EXPECT_EQ(music[1].name, kFrontEndMusic);

    // Gone while its movie plays: the end calls nobody.
    panel->OnClickPlayCinematic("0");
    ASSERT_TRUE(display->IsPlaying());
    panel.reset();
    for (int step = 0; step < 40 && display->IsPlaying(); ++step)
    {
        display->Update(0.1f);
    }
    EXPECT_FALSE(display->IsPlaying());
}

// Cancel closes the panel with the click sound.
TEST_F(CinematicsPlayTest, CancelClosesThePanel)
{
    panel->Initialize({});
    murmel::clearPlayedNames();
    host.Recording().RaiseFSCommand("_root.cinematics.OnClickCancel", "");
    EXPECT_FALSE(panel->IsClipVisible());
    EXPECT_EQ(murmel::getPlayCount(GetFrontEndSoundName(2)), 1);
}
}  // namespace
