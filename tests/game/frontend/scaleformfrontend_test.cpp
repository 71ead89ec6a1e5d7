// The Flash front end over the sample data: its screens in their layers, the start-up movies,
// the loading screen and the main menu, quitting, and the account and invitation events of
// the online services.

#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/platform/input.h"
#include "engine/platform/options.h"
#include "engine/platform/window.h"
#include "engine/util/configfile.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/frontend/scaleformfrontend/apploadingform.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/frontendvis.h"
#include "game/game/src/frontend/scaleformfrontend/startupmovies.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/panels/fullscreendisplaypanel.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/network/core/invitationevents.h"
#include "shared/network/core/listener.h"
#include "shared/renderanim/moviemanager.h"
#include "shared/renderanim/renderanim.h"
#include "support/accounteventof.h"
#include "support/renderdevice.h"
#include "support/tracecapture.h"

namespace
{
// Runs a ScaleformFrontEnd frame by frame and checks its state, panel movies, message boxes and
// trace lines. The fixture builds the file aliases, the render device and the movie managers that
// a front end needs. The helpers then take it through its start work and on to the menus, and
// tests step in between with key presses, window focus or events sent through
// Net::ListenerRegistry. Panel slots, the command line and the window state are shared by the
// whole process, so a started front end is shut down before the next one is made and before
// TearDown destroys the managers. The last tests check the start-up list and skip setting without
// a front end.
constexpr float kFrameTime = 0.1f;
constexpr const char* kAliasSource = "scaleformfrontendtest";

using State = ScaleformFrontEnd::State;

// The movie of a panel slot, or null.
template <typename T>
T* Panel(int32_t slot)
{
    // An empty slot is caught before the manager is asked for a movie. A slot that holds a movie
    // of another type gives null as well, through the dynamic_cast.
    const int32_t id = GetPanelMovieID(slot);
    return id == PanelMovieIDs::kNoMovie
               ? nullptr
               : dynamic_cast<T*>(SFMovieManager::Instance()->FindMovie(id));
}

// Stands for the invitation and account services, and for the screens that own the 3D view.
struct Services
{
    // Only records the request and never answers it, so a test can see that a joining box stays
    // open while it waits.
    void Join(uint64_t id, int32_t type, bool accept) { joins.emplace_back(id, type, accept); }
    bool Online() { return online; }
    ScaleformFrontEnd::JoinGroupDelegate JoinDelegate() { return {this, &Services::Join}; }
    // The delegates point at this object, and `online` is read at the time of the call. The object
    // must outlive the front end, which is why tests declare it first.
    ScaleformFrontEnd::OnlineQuery OnlineDelegate() { return {this, &Services::Online}; }

    // Group id, invitation type and accept flag, in the order of the calls.
    std::vector<std::tuple<uint64_t, int32_t, bool>> joins;
    bool online = true;
};

// Logs what it is told as a pair of its own number and the kind. Several owners write to one list,
// so the order of calls across them can be checked too; that list must outlive them.
struct Owner
{
    void Told(int32_t kind) { told->emplace_back(number, kind); }
    ScaleformFrontEnd::ActiveOwnerDelegate Delegate() { return {this, &Owner::Told}; }

    int number;
    std::vector<std::pair<int, int32_t>>* told;
};

// The program's UI over the sample data: the movie loader and manager, and the null render
// device with the video player for the start-up movies.
class FlashFrontEndTest : public ::testing::Test
{
protected:
    // The aliases come first because later steps open files through them, such as ra::Startup with
    // "Data:". The device and the movie managers must be there before a test makes a front end.
    void SetUp() override
    {
        // The process id in the name keeps test programs that run at the same time from writing
        // over each other's movie list.
        m_folder = std::filesystem::temp_directory_path() /
                   ("afl2_flashfrontend_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        ASSERT_TRUE(fs::FilePath::AddAlias("fetestlist", kAliasSource, m_folder.string(), 0));
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kAliasSource, AFL2_SAMPLE_DATA, 0));
        ASSERT_TRUE(fs::FilePath::AddAlias("movies", kAliasSource,
                                           std::string(AFL2_SAMPLE_DATA) + "/movies", 0));
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 320, 180, reason)) << reason;
        ASSERT_TRUE(ra::Startup("Data:"));
        ASSERT_TRUE(MovieManager::Create());
        Plat::Window::SetClientSize(1024, 768);
        // The window has to count as active, because a disconnect box is held back while the
        // window has no focus.
        Plat::Window::SetActive(true);
        Plat::Input::ShowCursor(true);
        ASSERT_TRUE(SFMovieLoader::Create("english", MakeUIDescriptionParser(GFxMakeMovieDef)));
        SFMovieManager::Create();
        SetSwitches({});
    }
    void TearDown() override
    {
        // Users go before what they use: the movies and their loader first, then rendering and the
        // device, and the aliases last. The switches are cleared too, so that a "-nomovies" from
        // one test cannot reach the next.
        SFMovieManager::Destroy();
        SFMovieLoader::Destroy();
        MovieManager::Destroy();
        ra::Shutdown();
        testsupport::StopTestDevice();
        Plat::Window::Shutdown();
        Plat::Input::Shutdown();
        SetSwitches({});
        fs::FilePath::RemoveAlias("movies", kAliasSource);
        fs::FilePath::RemoveAlias("DATA", kAliasSource);
        fs::FilePath::RemoveAlias("fetestlist", kAliasSource);
        std::filesystem::remove_all(m_folder);
    }

    static void SetSwitches(const std::vector<const char*>& switches)
    {
        // The first argument takes the place of the program name, so an empty list gives a command
        // line with no switches.
        std::vector<const char*> argv = {"afl2"};
        argv.insert(argv.end(), switches.begin(), switches.end());
        Plat::Options::SetCommandLine(static_cast<int>(argv.size()), argv.data());
    }

    // A start-up movie list file of the names; its aliased path.
    std::string WriteMovieList(const std::vector<std::string>& names)
    {
        // Opening the file empties it, so a later case replaces the list of an earlier one. The
        // names "no_such_clip" and "startup" give startup_movies = { "no_such_clip", "startup", },
        // where Lua accepts the last comma; no names give an empty table. Names go in as they are,
        // so they must hold no quotes or backslashes.
        std::ofstream out(m_folder / "startup_movies.lua");
        out << "startup_movies = {";
        for (const std::string& name : names)
        {
            out << " \"" << name << "\",";
        }
        out << " }\n";
        return "fetestlist:startup_movies.lua";
    }

public:
    // One frame as the program runs it: the front end, then the movies.
    static void Frame(ScaleformFrontEnd& frontEnd)
    {
        // The three steps share one time step of 0.1 seconds, so ten frames make one second. The
        // front end gets its second update only after the movies have moved on.
        frontEnd.Update(true, kFrameTime);
        SFMovieManager::Instance()->Update(kFrameTime);
        frontEnd.UpdateSecond(kFrameTime);
    }

    // Starts the front end and runs frames until its start work is done (bounded); the
    // action the work queued has not run yet.
    static void Start(ScaleformFrontEnd& frontEnd, int32_t reason)
    {
        // A failed ASSERT in a helper ends only the helper, not the test that called it, so the
        // test goes on after the failure is recorded.
        ASSERT_TRUE(frontEnd.Start(reason, nullptr));
        for (int frame = 0; frame < 100000 && frontEnd.IsStarting(); ++frame)
        {
            Frame(frontEnd);
            // Gives other threads a chance to run between frames. The limit on the loop turns
            // start work that never ends into a failed test instead of a hang.
            std::this_thread::yield();
        }
        ASSERT_FALSE(frontEnd.IsStarting());
    }

    // The states of the next frames.
    static std::vector<State> States(ScaleformFrontEnd& frontEnd, int frames)
    {
        std::vector<State> states;
        for (int i = 0; i < frames; ++i)
        {
            // The state is read after the frame, so the first entry is the state that the first
            // frame leaves behind, not the one it began with.
            Frame(frontEnd);
            states.push_back(frontEnd.GetState());
        }
        return states;
    }

    // Frames until the menus show; the load list cannot load the mod without an application,
    // so its end is given here.
    static void ReachMenus(ScaleformFrontEnd& frontEnd)
    {
        // The end of loading is reported only while no action is pending, so a change of state
        // that is already queued is left to run first. The report itself does not show the menus;
        // a following frame does. The limit of 100 frames keeps a front end that is stuck from
        // looping forever.
        for (int i = 0; i < 100 && frontEnd.GetState() != ScaleformFrontEnd::kStateMenus; ++i)
        {
            if (frontEnd.GetState() == ScaleformFrontEnd::kStateLoadingScreen &&
                frontEnd.GetPendingAction() == ScaleformFrontEnd::kActionNone)
            {
                frontEnd.OnLoadingScreenDone();
            }
            Frame(frontEnd);
        }
        ASSERT_EQ(frontEnd.GetState(), ScaleformFrontEnd::kStateMenus);
    }

    std::filesystem::path m_folder;
};

TEST_F(FlashFrontEndTest, TheScreensAreMadeInTheirLayersAndOnlyTheMessageBoxesShow)
{
    testsupport::TraceCapture precache("SFMovieLoader::PrecacheMovieTextures");
    ScaleformFrontEnd frontEnd;
    Start(frontEnd, FESTART_AfterGameStop);
    // Reason 2 precaches the pictures of every form movie the form manager knows.
    EXPECT_EQ(frontEnd.GetPrecacheCount(), 1);
    EXPECT_EQ(precache.Count("'DATA:ui\\movies\\front_end\\transition_movie.lua'"), 1u);
    SFMovieManager& movies = *SFMovieManager::Instance();
    struct Expected
    {
        int32_t slot;
        int32_t layer;
        bool visible;
    };
    // In the order they are made (movie ids count up).
    int32_t previousId = 0;
    // Several panels share a layer, so the lookup takes the id and the layer together and a panel
    // made in the wrong layer is not found. Only the tooltip panel on layer 9 and the message
    // boxes on layer 8 are visible at once; the others wait hidden. Starting from 0, each id must
    // be larger than the one before, which fixes the order of creation.
    for (const Expected& e : {Expected{PanelMovieIDs::kBridgeCursor, 10, false},
                              Expected{PanelMovieIDs::kAppLoadingForm, 2, false},
                              Expected{PanelMovieIDs::kFullScreenDisplay, 0, false},
                              Expected{TooltipPanel::kPanelSlot, 9, true},
                              Expected{PanelMovieIDs::kFormManager, 2, false},
                              Expected{PanelMovieIDs::kPopupMenuManager, 7, false},
                              Expected{PanelMovieIDs::kToolTipManager, 2, false},
                              Expected{PanelMovieIDs::kFEMessageBoxManager, 8, true},
                              Expected{PanelMovieIDs::kInputBoxManager, 8, false},
                              Expected{PanelMovieIDs::kCreditsScreen, 2, false}})
    {
        SFMovie* movie = movies.FindMovieInLayer(GetPanelMovieID(e.slot), e.layer);
        ASSERT_NE(movie, nullptr) << "slot " << e.slot;
        EXPECT_EQ(movie->IsVisible(), e.visible) << "slot " << e.slot;
        EXPECT_GT(movie->GetMovieId(), previousId) << "slot " << e.slot;
        previousId = movie->GetMovieId();
    }
    EXPECT_EQ(movies.GetTooltipPanel(), TooltipPanel::Instance());
    EXPECT_NE(TooltipPanel::Instance(), nullptr);
    // The backdrop lives with the screens; it has no views until a screen sets it up.
    ASSERT_NE(frontEnd.GetVis(), nullptr);
    EXPECT_FALSE(frontEnd.GetVis()->HasRenderViews());
    // Rendering without views must leave the backdrop alone, so its render count stays at 0.
    frontEnd.Render();
    EXPECT_EQ(frontEnd.GetVis()->GetRenderCount(), 0);
    EXPECT_FALSE(movies.IsLayerInputEnabled(8));  // no dialog is open
    EXPECT_NE(ScaleformFrontEnd::GetFormManagerMovie(), nullptr);
    EXPECT_EQ(MessageBoxManager::GetFrontEnd(), ScaleformFrontEnd::GetMessageBoxes());

    // The panel slots, the tooltip instance and the message box pointer are global. One that
    // stayed set after the shutdown would point at a destroyed movie when the next front end
    // starts.
    frontEnd.Shutdown(FESHUTDOWN_Quit);
    EXPECT_EQ(frontEnd.GetState(), ScaleformFrontEnd::kStateNotLoaded);
    EXPECT_EQ(GetPanelMovieID(PanelMovieIDs::kFormManager), PanelMovieIDs::kNoMovie);
    EXPECT_EQ(GetPanelMovieID(PanelMovieIDs::kCreditsScreen), PanelMovieIDs::kNoMovie);
    EXPECT_EQ(TooltipPanel::Instance(), nullptr);
    EXPECT_EQ(frontEnd.GetVis(), nullptr);
    EXPECT_EQ(MessageBoxManager::GetFrontEnd(), nullptr);
}

// The front end applies its layer isolation each frame: requested while the modal layer is
// hidden, that layer shows alone; no longer requested, the other layers come back and the
// modal layer goes again.
TEST_F(FlashFrontEndTest, EachFrameAppliesTheLayerIsolation)
{
    ScaleformFrontEnd frontEnd;
    Start(frontEnd, FESTART_AfterGameStop);
    SFMovieManager& movies = *SFMovieManager::Instance();
    // Layer 8 starts hidden so that the isolation has something to change. The frame that follows
    // shows that hiding the layer alone does not start it: layer 2 stays visible until the request
    // is made.
    movies.SetLayerVisible(8, false);
    Frame(frontEnd);
    ASSERT_TRUE(movies.IsLayerVisible(2));
    ASSERT_FALSE(movies.IsLayerVisible(8));
    frontEnd.GetLayerIsolation().SetRequested(true);
    Frame(frontEnd);
    EXPECT_TRUE(frontEnd.GetLayerIsolation().HasSavedState());
    EXPECT_FALSE(movies.IsLayerVisible(2));
    EXPECT_FALSE(movies.IsLayerVisible(9));
    EXPECT_TRUE(movies.IsLayerVisible(8));
    // Dropping the request takes effect on the next frame, which puts back the saved visibility.
    // Layer 8 was hidden when the state was saved, so it is hidden again, and the saved state is
    // given up.
    frontEnd.GetLayerIsolation().SetRequested(false);
    Frame(frontEnd);
    EXPECT_FALSE(frontEnd.GetLayerIsolation().HasSavedState());
    EXPECT_TRUE(movies.IsLayerVisible(2));
    EXPECT_TRUE(movies.IsLayerVisible(9));
    EXPECT_FALSE(movies.IsLayerVisible(8));
    frontEnd.Shutdown(FESHUTDOWN_Quit);
}

// The first three states tell how far the movies got. {M, M, M} means that one is playing. {M, L,
// L} means that the movie state was entered, found nothing to play and gave way on the next frame.
// {L, L, L} means that a switch or the start reason ruled the movies out before that state was
// entered.
TEST_F(FlashFrontEndTest, TheStartUpMoviesPlayOnlyWhenTheyShould)
{
    struct Case
    {
        const char* label;
        int32_t reason;
        std::vector<const char*> switches;
        std::vector<std::string> list;  // empty: the sample data's own list
        // This flag, not the length of `list`, decides whether a list file is written. It keeps an
        // empty list apart from the sample data's list, since both cases leave `list` empty.
        bool ownList;
        std::vector<State> states;  // of the first three frames after the start work
        const char* trace;          // a line the start shows, or null
    };
    constexpr State M = ScaleformFrontEnd::kStateMovies;
    constexpr State L = ScaleformFrontEnd::kStateLoadingScreen;
    const std::vector<Case> cases = {
        {"the sample list",
         FESTART_First,
         {},
         {},
         false,
         {M, M, M},
         "FE -- Playing the start-up movie 'movies:startup.lua'"},
        {"an empty list", FESTART_First, {}, {}, true, {M, L, L}, nullptr},
        {"an unopenable movie first",
         FESTART_First,
         {},
         {"no_such_clip", "startup"},
         true,
         {M, M, M},
         "'movies:no_such_clip.lua' could not be opened"},
        {"only unopenable movies",
         FESTART_First,
         {},
         {"no_such_clip"},
         true,
         {M, L, L},
         "'movies:no_such_clip.lua' could not be opened"},
        {"nomovies", FESTART_First, {"-nomovies"}, {}, false, {L, L, L}, nullptr},
        {"+connect_lobby", FESTART_First, {"+connect_lobby", "123"}, {}, false, {L, L, L}, nullptr},
        {"after a match", FESTART_AfterGameStop, {}, {}, false, {L, L, L}, nullptr},
    };
    for (const Case& c : cases)
    {
        // The switches are set before the front end is made and replace those of the case before,
        // so "-nomovies" does not carry over.
        SetSwitches(c.switches);
        testsupport::TraceCapture trace;
        ScaleformFrontEnd frontEnd;
        if (c.ownList)
        {
            frontEnd.SetStartupMovieListFile(WriteMovieList(c.list));
        }
        Start(frontEnd, c.reason);
        EXPECT_EQ(States(frontEnd, 3), c.states) << c.label;
        if (c.trace != nullptr)
        {
            EXPECT_EQ(trace.Count(c.trace), 1u) << c.label;
        }
        auto* display = Panel<FullScreenDisplayPanel>(PanelMovieIDs::kFullScreenDisplay);
        ASSERT_NE(display, nullptr) << c.label;
        // The last of the three states decides the rest: either the display panel plays and shows,
        // or the loading form shows in its place. Quitting is allowed during the movies but not on
        // the loading screen.
        const bool playing = c.states.back() == M;
        EXPECT_EQ(display->IsPlaying(), playing) << c.label;
        EXPECT_EQ(display->IsVisible(), playing) << c.label;
        EXPECT_EQ(Panel<AppLoadingForm>(PanelMovieIDs::kAppLoadingForm)->IsVisible(), !playing)
            << c.label;
        EXPECT_EQ(frontEnd.CanQuit(), playing) << c.label;
        frontEnd.Shutdown(FESHUTDOWN_Quit);
    }
}

TEST_F(FlashFrontEndTest, AStartUpMovieEndsOrIsSkippedThenTheLoadingScreenShows)
{
    for (const bool skip : {false, true})
    {
        ScaleformFrontEnd frontEnd;
        Start(frontEnd, FESTART_First);
        Frame(frontEnd);
        ASSERT_EQ(frontEnd.GetState(), ScaleformFrontEnd::kStateMovies);
        EXPECT_TRUE(frontEnd.AreMoviesSkippable());  // no "force_watch_movies" setting
        auto* display = Panel<FullScreenDisplayPanel>(PanelMovieIDs::kFullScreenDisplay);
        ASSERT_TRUE(display->IsPlaying());
        if (skip)
        {
            // The key goes in through the movie manager rather than straight to the front end, so
            // its way to the playing movie is tested as well. A true result says that the key was
            // handled.
            Plat::InputEvent escape;
            escape.type = Plat::InputEvent_KeyPress;
            escape.device = Plat::InputDevice_Keyboard;
            escape.key = Plat::Key_Escape;
            EXPECT_TRUE(SFMovieManager::Instance()->HandleInput(escape, false));
        }
        // The sample clip lasts two seconds.
        int frames = 0;
        // At 0.1 seconds a frame the clip takes about 20 frames, so 60 leaves ample room and still
        // ends the loop if the movie never finishes. A count of 60 then fails the check below; a
        // skipped movie has to be gone in fewer than 4 frames.
        while (frames < 60 && frontEnd.GetState() == ScaleformFrontEnd::kStateMovies)
        {
            Frame(frontEnd);
            ++frames;
        }
        EXPECT_EQ(frontEnd.GetState(), ScaleformFrontEnd::kStateLoadingScreen) << skip;
        EXPECT_LT(frames, skip ? 4 : 60) << skip;
        EXPECT_FALSE(display->IsVisible());
        EXPECT_TRUE(Panel<AppLoadingForm>(PanelMovieIDs::kAppLoadingForm)->IsVisible());
        frontEnd.Shutdown(FESHUTDOWN_Quit);
    }
}

// Both cases stop the movies and keep the invitation until the menus. There the online state
// decides: online it becomes one join, offline it becomes a message box, and in both cases nothing
// stays pending.
TEST_F(FlashFrontEndTest, AnInvitationDuringTheMoviesEndsThemAndIsJoinedOnceTheMenuShows)
{
    struct Case
    {
        const char* label;
        bool online;
        size_t joins;
        size_t offlineBoxes;
    };
    for (const Case& c : {Case{"online", true, 1, 0}, Case{"offline", false, 0, 1}})
    {
        testsupport::TraceCapture trace;
        Services services;
        services.online = c.online;
        const auto& joins = services.joins;
        ScaleformFrontEnd frontEnd;
        frontEnd.SetJoinGroup(services.JoinDelegate());
        frontEnd.SetOnlineQuery(services.OnlineDelegate());
        Start(frontEnd, FESTART_First);
        Frame(frontEnd);
        ASSERT_EQ(frontEnd.GetState(), ScaleformFrontEnd::kStateMovies);

        Net::ExtendInvitationReceivedEvent invitation;
        invitation.valid = true;
        // The id needs more than 32 bits, so a path that cut it to 32 would hand over a different
        // number and fail the comparison with the join.
        invitation.groupId = 0x1234567890ull;
        invitation.invitationType = 2;
        // The dispatch itself stops the clip, empties the list of remaining movies and stores the
        // join; no frame runs before these checks. The change to the loading screen waits for the
        // next frame.
        Net::ListenerRegistry::Dispatch(invitation);
        auto* display = Panel<FullScreenDisplayPanel>(PanelMovieIDs::kFullScreenDisplay);
        EXPECT_FALSE(display->IsPlaying()) << c.label;
        EXPECT_TRUE(frontEnd.GetStartupMovies().empty()) << c.label;
        EXPECT_TRUE(frontEnd.GetPendingJoin().IsSet()) << c.label;

        Frame(frontEnd);
        EXPECT_EQ(frontEnd.GetState(), ScaleformFrontEnd::kStateLoadingScreen) << c.label;
        EXPECT_TRUE(joins.empty()) << c.label;  // not before the menu

        ReachMenus(frontEnd);
        // The pending join is used up by the time the menus are reached, without a further frame.
        // The extra frame below would reveal a second join or one that was never cleared.
        ASSERT_EQ(joins.size(), c.joins) << c.label;
        if (c.joins == 1)
        {
            EXPECT_EQ(joins[0], std::make_tuple(uint64_t{0x1234567890ull}, 2, true));
        }
        EXPECT_EQ(trace.Count("FE -- Message box 9109801: 9109802"), c.offlineBoxes) << c.label;
        EXPECT_FALSE(frontEnd.GetPendingJoin().IsSet()) << c.label;
        Frame(frontEnd);
        EXPECT_EQ(joins.size(), c.joins) << c.label;  // joined once
        frontEnd.Shutdown(FESHUTDOWN_Quit);
    }
}

TEST_F(FlashFrontEndTest, AnInvitationIsKeptWhileLoadingAndJoinedAtOnceInTheMenus)
{
    Services services;
    const auto joins = [&services] { return services.joins.size(); };
    ScaleformFrontEnd frontEnd;
    frontEnd.SetJoinGroup(services.JoinDelegate());
    frontEnd.SetOnlineQuery(services.OnlineDelegate());
    Net::ExtendInvitationReceivedEvent invitation;
    invitation.valid = true;
    invitation.groupId = 9;
    invitation.invitationType = 1;

    // The first Start makes the front end listen, so an invitation can arrive before any frame has
    // run. The helper below calls Start again while the work is under way; that call must succeed
    // and must not lose the stored invitation.
    ASSERT_TRUE(frontEnd.Start(FESTART_AfterGameStop, nullptr));
    Net::ListenerRegistry::Dispatch(invitation);  // state 0: kept
    EXPECT_TRUE(frontEnd.GetPendingJoin().IsSet());
    Start(frontEnd, FESTART_AfterGameStop);
    Frame(frontEnd);
    ASSERT_EQ(frontEnd.GetState(), ScaleformFrontEnd::kStateLoadingScreen);
    EXPECT_TRUE(frontEnd.GetPendingJoin().IsSet());

    // Only one invitation is kept. Group 10 takes the place of group 9, so reaching the menus
    // gives one join and not two.
    invitation.groupId = 10;
    Net::ListenerRegistry::Dispatch(invitation);  // state 2: kept (the later one)
    EXPECT_EQ(frontEnd.GetPendingJoin().groupId, 10u);
    EXPECT_EQ(joins(), 0u);
    ReachMenus(frontEnd);
    EXPECT_EQ(joins(), 1u);

    // In the menus the dispatch joins directly, so the count goes from 1 to 2 without a frame and
    // nothing is left pending.
    Net::ListenerRegistry::Dispatch(invitation);  // state 3: at once
    EXPECT_EQ(joins(), 2u);
    EXPECT_FALSE(frontEnd.GetPendingJoin().IsSet());

    // An event without an invitation, and one while a box is open, change nothing.
    invitation.valid = false;
    Net::ListenerRegistry::Dispatch(invitation);
    invitation.valid = true;
    // The open box is what blocks the next invitation, which is valid again. The count has to stay
    // at 2 after both dispatches.
    ScaleformFrontEnd::GetMessageBoxes()->CreateSimpleMessageBox(LocString(u"t"), LocString(u"x"),
                                                                 3, 0);
    Net::ListenerRegistry::Dispatch(invitation);
    EXPECT_EQ(joins(), 2u);
    frontEnd.Shutdown(FESHUTDOWN_Quit);
}

// The counts are the same in the three cases and only entryCount differs: 0 or 1 entry gives text
// 1007, and 2 entries give 555048. The box opens during the dispatch. The frame after it shows
// that the failed invitation was not stored for a later join.
TEST_F(FlashFrontEndTest, AFailedInvitationShowsWhyAndIsNotJoined)
{
    struct Case
    {
        int32_t entries;
        const char* box;
    };
    for (const Case& c :
         {Case{0, "FE -- Message box 559123: 1007"}, Case{1, "FE -- Message box 559123: 1007"},
          Case{2, "FE -- Message box 559123: 555048"}})
    {
        Services services;
        ScaleformFrontEnd frontEnd;
        frontEnd.SetJoinGroup(services.JoinDelegate());
        frontEnd.SetOnlineQuery(services.OnlineDelegate());
        Start(frontEnd, FESTART_AfterGameStop);
        ReachMenus(frontEnd);
        // The capture starts once the menus are up, so that lines from the start cannot add to the
        // counts.
        testsupport::TraceCapture trace;
        Net::ExtendInvitationReceivedEvent invitation;
        invitation.valid = true;
        invitation.failed = true;
        invitation.groupId = 5;
        invitation.entryCount = c.entries;
        invitation.counts[0] = 1;
        invitation.counts[1] = 3;
        invitation.counts[2] = 2;
        Net::ListenerRegistry::Dispatch(invitation);
        EXPECT_EQ(trace.Count(c.box), 1u) << c.entries;
        EXPECT_EQ(ScaleformFrontEnd::GetMessageBoxes()->GetBoxCount(), 1u) << c.entries;
        Frame(frontEnd);
        EXPECT_TRUE(services.joins.empty()) << c.entries;
        EXPECT_FALSE(frontEnd.GetPendingJoin().IsSet()) << c.entries;
        frontEnd.Shutdown(FESHUTDOWN_Quit);
    }
}

TEST_F(FlashFrontEndTest, AnAcceptedInvitationShowsTheJoiningBoxThatHandsTheJoinOver)
{
    struct Case
    {
        const char* label;
        bool online;
        int32_t kind;
        int32_t value;  // 0: declined
        // Three meanings: an empty string expects the joining box, null expects no box line to be
        // checked, and other text is the trace line of the expected message box.
        const char* box;
        size_t joins;
    };
    const std::vector<Case> cases = {
        {"accepted", true, 1, 1, "", 1},
        {"accepted, kind 2", true, 2, 1, "", 1},
        {"accepted offline", false, 1, 1, "FE -- Message box 9109801: 9109802", 0},
        {"another kind", true, 3, 1, nullptr, 0},
        {"declined", true, 1, 0, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        Services services;
        services.online = c.online;
        ScaleformFrontEnd frontEnd;
        frontEnd.SetJoinGroup(services.JoinDelegate());
        frontEnd.SetOnlineQuery(services.OnlineDelegate());
        Start(frontEnd, FESTART_AfterGameStop);
        ReachMenus(frontEnd);
        FEMessageBoxManager* boxes = ScaleformFrontEnd::GetMessageBoxes();
        // Gives the accepted reply something to clear away. Only the joining box may be left
        // afterwards, so a count of 2 would mean that this one survived.
        boxes->CreateSimpleMessageBox(LocString(u"t"), LocString(u"x"), 3, 0);  // an overlay

        testsupport::TraceCapture trace;
        Net::ReplyToInvitationEvent reply(c.kind, c.value);
        reply.groupId = 42;
        Net::ListenerRegistry::Dispatch(reply);
        const bool accepted = c.box != nullptr && c.box[0] == '\0';
        if (accepted)
        {
            // The overlays went; the joining box has no buttons.
            ASSERT_EQ(boxes->GetBoxCount(), 1u) << c.label;
            const MessageBoxManager::MessageBoxRecord* box = boxes->FindBox(boxes->GetBoxIds()[0]);
            EXPECT_EQ(box->button1Kind, 0) << c.label;
            EXPECT_EQ(box->button2Kind, 0) << c.label;
            // Unlike an invitation received in the menus, an accepted reply does not join during
            // the dispatch. The joining box does it in one of the frames that follow.
            EXPECT_TRUE(services.joins.empty()) << c.label;  // handed over by the box
        }
        else if (c.box != nullptr)
        {
            EXPECT_EQ(trace.Count(c.box), 1u) << c.label;
        }
        // Three frames give the box time to hand the join over, and would also show a join sent
        // again on a later frame, since the count must be exactly 1.
        for (int i = 0; i < 3; ++i)
        {
            Frame(frontEnd);
        }
        ASSERT_EQ(services.joins.size(), c.joins) << c.label;
        if (c.joins == 1)
        {
            // The kind of the reply is passed on as the invitation type, so the two accepted cases
            // hand over 1 and 2.
            EXPECT_EQ(services.joins[0], std::make_tuple(uint64_t{42}, c.kind, true)) << c.label;
            // It stays up, waiting for the join's answer.
            EXPECT_EQ(boxes->GetBoxCount(), 1u) << c.label;
        }
        EXPECT_FALSE(frontEnd.GetPendingJoin().IsSet()) << c.label;
        frontEnd.Shutdown(FESHUTDOWN_Quit);
    }
}

// A quit request is remembered rather than refused. It lasts through the start work and the
// loading screen, and is carried out and cleared on the first frame that begins with the menus
// showing.
TEST_F(FlashFrontEndTest, QuitWaitsUntilTheMoviesOrTheMenusShow)
{
    testsupport::TraceCapture trace("ScaleformFrontEnd::");
    ScaleformFrontEnd frontEnd;
    ASSERT_TRUE(frontEnd.Start(FESTART_AfterGameStop, nullptr));
    frontEnd.Quit();  // state 0: the start work runs
    EXPECT_TRUE(frontEnd.IsQuitRequested());
    EXPECT_FALSE(frontEnd.CanQuit());
    // The frames are run here directly, because the Start helper would start the front end a
    // second time.
    for (int frame = 0; frame < 100000 && frontEnd.IsStarting(); ++frame)
    {
        Frame(frontEnd);
        std::this_thread::yield();
    }
    Frame(frontEnd);
    ASSERT_EQ(frontEnd.GetState(), ScaleformFrontEnd::kStateLoadingScreen);
    // A further frame on the loading screen shows that the request is neither carried out nor
    // dropped there.
    Frame(frontEnd);
    EXPECT_FALSE(frontEnd.CanQuit());
    EXPECT_EQ(trace.Count("ScaleformFrontEnd::Process: shutdown requested"), 0u);
    EXPECT_TRUE(frontEnd.IsQuitRequested());

    frontEnd.OnLoadingScreenDone();
    Frame(frontEnd);  // the menu shows after this frame's quit check
    EXPECT_TRUE(frontEnd.CanQuit());
    EXPECT_EQ(trace.Count("ScaleformFrontEnd::Process: shutdown requested"), 0u);
    // The quit check comes before the change of state within a frame. The frame that brought up
    // the menus had therefore checked too early, and this one finds that quitting is allowed.
    Frame(frontEnd);
    EXPECT_EQ(trace.Count("ScaleformFrontEnd::Process: shutdown requested"), 1u);
    EXPECT_FALSE(frontEnd.IsQuitRequested());
    // The request is passed on once, although several frames ran while it was waiting.
    EXPECT_EQ(trace.Count("ScaleformFrontEnd::RequestQuit"), 1u);
    frontEnd.Shutdown(FESHUTDOWN_Quit);
}

// The type alone does not decide the outcome. Type 12 raises error 1 with a box of the front end,
// or error 2 when the flag is set; type 2 raises error 0 only when it reports no success. Type 11
// shows a box without raising an error, and an unknown type does nothing.
TEST_F(FlashFrontEndTest, AccountEventsByType)
{
    struct Case
    {
        const char* label;
        int32_t type;
        bool success;
        bool flag;
        const char* box;    // the box shown on the next frame, or null
        int32_t errorCode;  // the platform error raised, or -1
    };
    const std::vector<Case> cases = {
        {"disconnected", 11, false, false, "FE -- Message box 550046: 9150149", -1},
        {"system update", 12, true, false, "FE -- Message box 9110549: 9148560", 1},
        {"platform client failure", 12, true, true, nullptr, 2},
        {"used remotely", 1, true, false, "FE -- Message box 9110549: 9148559", 3},
        {"connection lost", 2, false, false, "FE -- Message box 9110549: 9148557", 0},
        {"connected", 2, true, false, nullptr, -1},
        {"profile selected", 5, true, false, nullptr, -1},
        {"unknown", 99, false, true, nullptr, -1},
    };
    for (const Case& c : cases)
    {
        ScaleformFrontEnd frontEnd;
        Start(frontEnd, FESTART_AfterGameStop);
        ReachMenus(frontEnd);
        ASSERT_NE(frontEnd.FindForm(TransitionControlForm::kFormId), nullptr) << c.label;
        FEMessageBoxManager* boxes = ScaleformFrontEnd::GetMessageBoxes();
        ASSERT_NE(boxes, nullptr);
        // Started after the menus are reached and before the dispatch, so the lines counted belong
        // to this event.
        testsupport::TraceCapture trace;
        Net::ListenerRegistry::Dispatch(testsupport::AccountEventOf(c.type, c.success, c.flag));
        Frame(frontEnd);
        EXPECT_EQ(boxes->GetBoxCount(), c.box != nullptr ? 1u : 0u) << c.label;
        if (c.box != nullptr)
        {
            EXPECT_EQ(trace.Count(c.box), 1u) << c.label;
        }
        EXPECT_EQ(trace.Count("ScaleformFrontEnd::OnSteamError - error[" +
                              std::to_string(c.errorCode) + "]"),
                  c.errorCode >= 0 ? 1u : 0u)
            << c.label;
        // Error 2 is told through the platform's own message box. That is why this case expects no
        // box in the front end's manager but one platform line in the trace.
        if (c.errorCode == 2)
        {
            EXPECT_EQ(trace.Count("PLAT -- message box"), 1u) << c.label;
        }
        // The window is active throughout this test, so the disconnect box opens on the frame
        // after the event and does not stay pending.
        EXPECT_FALSE(frontEnd.IsDisconnectBoxPending()) << c.label;
        EXPECT_EQ(frontEnd.GetState(), ScaleformFrontEnd::kStateMenus) << c.label;
        frontEnd.Shutdown(FESHUTDOWN_Quit);
    }
}

TEST_F(FlashFrontEndTest, TheDisconnectBoxWaitsForTheWindowsFocus)
{
    ScaleformFrontEnd frontEnd;
    Start(frontEnd, FESTART_AfterGameStop);
    ReachMenus(frontEnd);
    Plat::Window::SetActive(false);
    Net::ListenerRegistry::Dispatch(
        Net::AccountEvent(ScaleformFrontEnd::kAccountEventDisconnected));
    // Without focus the frame mutes the front end and keeps the box waiting instead of dropping
    // it. The event is not sent again: the next frame with focus opens the box from the stored
    // request.
    Frame(frontEnd);
    EXPECT_TRUE(frontEnd.IsMuted());
    EXPECT_TRUE(frontEnd.IsDisconnectBoxPending());
    EXPECT_EQ(ScaleformFrontEnd::GetMessageBoxes()->GetBoxCount(), 0u);
    Plat::Window::SetActive(true);
    Frame(frontEnd);
    EXPECT_FALSE(frontEnd.IsMuted());
    EXPECT_FALSE(frontEnd.IsDisconnectBoxPending());
    EXPECT_EQ(ScaleformFrontEnd::GetMessageBoxes()->GetBoxCount(), 1u);
    // An open box gives the dialogs' layer the input; reset, it is off again.
    EXPECT_TRUE(SFMovieManager::Instance()->IsLayerInputEnabled(8));
    // Closing the boxes must also bring the modal count back to 0. The input of layer 8 depends on
    // an open dialog, and a count left over would keep that layer taking input with nothing on it.
    frontEnd.ResetOverlays();
    EXPECT_EQ(ScaleformFrontEnd::GetMessageBoxes()->GetBoxCount(), 0u);
    EXPECT_EQ(frontEnd.GetModalTracker().GetCount(), 0);
    EXPECT_FALSE(SFMovieManager::Instance()->IsLayerInputEnabled(8));
    frontEnd.Shutdown(FESHUTDOWN_Quit);
}

// Two checks run in order, first the match description and then the mod. The first case has a mod
// set-up and fails on its description with 2. The second passes as a replay and fails on the
// missing set-up with 22. Neither counts as a started game.
TEST_F(FlashFrontEndTest, AMatchThatFailsItsChecksShowsABoxAndTheFrontEndStays)
{
    struct Case
    {
        const char* label;
        bool playback;  // a replay passes the description's checks
        bool modSetup;  // and, with a mod set-up, the mod's
        const char* trace;
        bool starts;
    };
    const std::vector<Case> cases = {
        {"no scenario", false, true, "ScaleformFrontEnd::StartGame: GameInfo failed validation: 2",
         false},
        {"no mod set-up", true, false, "ScaleformFrontEnd::StartGame: Mod failed validation: 22",
         false},
        {"valid", true, true, nullptr, true},
    };
    for (const Case& c : cases)
    {
        ModSetup setup;
        // The global pointer refers to a local of this pass, or is null for the case without a
        // set-up. It is cleared at the end of the pass, before `setup` goes out of scope.
        ModSetup::SetInstance(c.modSetup ? &setup : nullptr);
        GameInfo info;
        info.SetGameType(c.playback ? GT_PLAYBACK : GT_SINGLEPLAYER_SKIRMISH);
        info.SetPlayerCount(2);
        // Only the replay cases get a scenario, so the skirmish is left with a description that
        // cannot pass.
        if (c.playback)
        {
            info.SetReplayName("playback:temp.rec");
            info.SetRecordGame(false);
            ScenarioInfo scenario;
            scenario.SetPath("Data:Maps/PvP/ashen_ridge");
            info.SetScenario(scenario);
        }
        ScaleformFrontEnd frontEnd;
        frontEnd.SetGameInfo(&info);
        Start(frontEnd, FESTART_AfterGameStop);
        ReachMenus(frontEnd);
        testsupport::TraceCapture trace;
        EXPECT_EQ(frontEnd.StartGame(nullptr), c.starts) << c.label;
        EXPECT_EQ(frontEnd.GetGameStartCount(), c.starts ? 1 : 0) << c.label;
        const size_t boxes = ScaleformFrontEnd::GetMessageBoxes()->GetBoxCount();
        EXPECT_EQ(boxes, c.starts ? 0u : 1u) << c.label;
        if (c.trace != nullptr)
        {
            EXPECT_EQ(trace.Count(c.trace), 1u) << c.label;
            // Both failures show the same box, so only the trace line above tells which check
            // refused the match.
            EXPECT_EQ(trace.Count("FE -- Message box 300: 7400001"), 1u) << c.label;
        }
        Frame(frontEnd);
        // A valid start leaves the state at the menus as well. What sets it apart is the start
        // count of 1 and the absence of a box.
        EXPECT_EQ(frontEnd.GetState(), ScaleformFrontEnd::kStateMenus) << c.label;
        frontEnd.Shutdown(FESHUTDOWN_Quit);
        ModSetup::SetInstance(nullptr);
    }
}

TEST_F(FlashFrontEndTest, TheViewsOwnerIsToldWhenItLosesTheView)
{
    std::vector<std::pair<int, int32_t>> told;  // (owner, kind)
    Owner first{1, &told};
    Owner second{2, &told};
    // Ownership of the view works without the screens, so this front end is never started and
    // needs no shutdown.
    ScaleformFrontEnd frontEnd;
    frontEnd.SetActiveOwner(3, first.Delegate());
    EXPECT_TRUE(told.empty());
    // The owner that loses the view is told the kind of the new one: owner 1 hears 4. Owner 2
    // hears nothing yet, and the first claim told nobody because there was no owner before it.
    frontEnd.SetActiveOwner(4, second.Delegate());
    EXPECT_EQ(told, (std::vector<std::pair<int, int32_t>>{{1, 4}}));
    EXPECT_TRUE(frontEnd.IsActiveOwner(4));
    frontEnd.ClearActiveOwner(3);  // not the owner: nothing
    EXPECT_TRUE(frontEnd.IsActiveOwner(4));
    // Clearing leaves kind 0 as the owner, and owner 2 is told that 0.
    frontEnd.ClearActiveOwner(6);  // any owner
    EXPECT_EQ(told, (std::vector<std::pair<int, int32_t>>{{1, 4}, {2, 0}}));
    EXPECT_TRUE(frontEnd.IsActiveOwner(0));
    frontEnd.ClearActiveOwner(0);  // no delegate left: nothing to tell
    EXPECT_EQ(told.size(), 2u);
}

TEST(StartupMovieList, NamesAreKeptOnlyWhenTheyCannotLeaveTheMoviesFolder)
{
    std::vector<std::string> names;
    // A bad entry is dropped by itself and the rest of the list is kept. '../secret' and 'a/b'
    // hold path separators, 'C:clip' holds a colon, '' is empty and 7 is not a string. Dashes,
    // underscores and digits are accepted, as in 'intro-2_b'.
    ASSERT_TRUE(FEHelpers::ReadStartupMovieList(
        "startup_movies = { 'startup', '../secret', 'a/b', '', 7, 'intro-2_b', "
        "'C:clip' }",
        "t.lua", names));
    EXPECT_EQ(names, (std::vector<std::string>{"startup", "intro-2_b"}));
    // A value that is not a table makes the read fail and also empties `names`, which still held
    // the two entries of the read before.
    EXPECT_FALSE(FEHelpers::ReadStartupMovieList("startup_movies = 3", "t.lua", names));
    EXPECT_TRUE(names.empty());
    // The list is read as data. If this call were run, it would end the test program, so the read
    // has to fail instead.
    EXPECT_FALSE(FEHelpers::ReadStartupMovieList("os.exit(1)", "t.lua", names));
    // A missing file gives an empty list and no error, so a caller needs no separate check for it.
    EXPECT_TRUE(FEHelpers::LoadStartupMovieList("/no/such/file.lua").empty());
    // The longest name accepted has 64 characters; 65 is the first length refused.
    EXPECT_FALSE(FEHelpers::IsStartupMovieName(std::string(65, 'a')));
    EXPECT_TRUE(FEHelpers::IsStartupMovieName(std::string(64, 'a')));
}
TEST(StartupMovieList, EscapeSkipsUnlessTheUserMustWatch)
{
    struct Case
    {
        const char* settings;
        bool skippable;
    };
    // Only the value 1, set outside a section, forces the user to watch. 0 and 2 leave the movies
    // skippable, and so does a 1 under [video], because the setting is not looked up there.
    for (const Case& c :
         {Case{"force_watch_movies = 1\n", false}, Case{"force_watch_movies = 0\n", true},
          Case{"force_watch_movies = 2\n", true}, Case{"other = 1\n", true},
          Case{"[video]\nforce_watch_movies = 1\n", true}})
    {
        ConfigFile settings;
        ASSERT_TRUE(settings.LoadFromBuffer(c.settings, "Local.ini")) << c.settings;
        EXPECT_EQ(FEHelpers::AreStartupMoviesSkippable(&settings), c.skippable) << c.settings;
    }
    // With no settings at all the movies can be skipped, the same as when the setting is absent.
    EXPECT_TRUE(FEHelpers::AreStartupMoviesSkippable(nullptr));
}
}  // namespace
