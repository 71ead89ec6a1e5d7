/*
 * Drives the transition form through a recording view, with the test playing the movie's part.
 * Requests enter through the form, the free functions or the monitor services, and come out as
 * calls on the transition clip, traces and queued child requests. The view plays no animation, so
 * an animated transition stays open, with input off, until the test raises the completion command.
 * Initial data passes to the form with the request, and a global deletion counter shows when it is
 * freed. The fixture loads the transition clip first, because that load creates the form.
 */
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"
#include "support/tracecapture.h"

namespace
{
// Global because the data objects are deleted out of the test's sight. The fixture resets it in
// SetUp; a test without the fixture must do so itself.
int g_deleted = 0;

// Counts its deletions.
struct TrackedData : BaseForm::InitInfoData
{
    explicit TrackedData(int id) : id(id) {}
    ~TrackedData() override { ++g_deleted; }
    int id;
};

// A screen that keeps the data it was created with.
class ScreenForm : public BaseForm
{
public:
    static constexpr const char* kFormId = "test_screen";  // no form of the program
    explicit ScreenForm(SFMovie* movie) : BaseForm(movie) {}
    // Copies the handle, so the screen and the queued request refer to the same object and a test
    // can compare its address.
    void Initialize(const ChildRequest& request) override { data = request.initData; }
    InitDataHandle data;
};

// The view records calls by full path, so these names must start with the clip name that SetUp
// passes to OnLoadInit.
constexpr const char* kPanelQuery = "_root.transition.Receive_GetNextPanelName";
constexpr const char* kForward = "_root.transition.Receive_TransitionForward";
constexpr const char* kBackward = "_root.transition.Receive_TransitionBackward";
constexpr const char* kFirst = "_root.transition.Receive_ActivateFirstScreen";
constexpr const char* kPanel = "_root.transition.panel_a";
constexpr const char* kRefused = "Already in a screen transition";

class TransitionTest : public ::testing::Test
{
protected:
    // The order matters: the movie manager exists before the form manager, and the screen factory
    // is registered before any clip loads. TearDown undoes this in reverse. Some tests call both
    // again within a loop to get a fresh form for each case.
    void SetUp() override
    {
        g_deleted = 0;
        SFMovieManager::Create();
        manager = std::make_unique<FormManager>(view.Get());
        manager->RegisterFactory(std::make_unique<FactoryT<ScreenForm>>());
        // This command stands for the movie reporting a loaded clip. The form manager creates the
        // form from it, and the form is then found by the file name without its extension.
        Recording().RaiseFSCommand("OnLoadInit",
                                   "name:=_root.transition;url:=transition_movie.swf");
        form = dynamic_cast<TransitionControlForm*>(manager->FindForm("transition_movie"));
        ASSERT_NE(form, nullptr);
        // The clip names the panel by its full clip path.
        Recording().SetAnswer(kPanelQuery, GFxStoredValue::String(kPanel));
    }
    void TearDown() override
    {
        // The form belongs to the manager, so the form pointer is dangling from here until SetUp
        // assigns it again.
        manager.reset();
        SFMovieManager::Destroy();
    }

    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
    size_t Calls(const char* method) const { return Recording().InvokeCount(method); }
    std::string LastFile(const char* method) const
    {
        const std::vector<GFxStoredValue>* args = Recording().LastInvokeArgs(method);
        // Gives an empty string both when the method was never called and when it was called
        // without arguments.
        return args != nullptr && !args->empty() ? (*args)[0].GetString() : "";
    }
    static bool InputOn() { return SFMovieManager::Instance()->IsInputEnabled(); }
    // Ends the running transition as the movie would after its animation.
    void Complete() { Recording().RaiseFSCommand("_root.transition.OnTransitionComplete", ""); }

    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("tr.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    std::unique_ptr<FormManager> manager;
    TransitionControlForm* form = nullptr;
};

TEST_F(TransitionTest, TheFirstRequestActivatesWithoutAnimationTheNextAnimates)
{
    // Must exist before the first request, or the trace of the first screen would be missed.
    testsupport::TraceCapture traces("FE -- ");
    form->TransitionForward("main_menu", nullptr);
    EXPECT_EQ(Calls(kFirst), 1u);
    EXPECT_EQ(LastFile(kFirst), "main_menu.swf");
    EXPECT_EQ(Calls(kForward), 0u);
    // Activating the first screen finishes within the call, so no completion command is needed
    // before the next request.
    EXPECT_FALSE(form->IsInTransition());
    EXPECT_TRUE(InputOn());
    EXPECT_EQ(form->GetCurrentScreen(), "main_menu");

    form->TransitionForward("test_screen", nullptr);
    EXPECT_EQ(Calls(kFirst), 1u);
    EXPECT_EQ(LastFile(kForward), "test_screen.swf");
    EXPECT_TRUE(form->IsInTransition());
    EXPECT_FALSE(InputOn());

    Complete();
    EXPECT_FALSE(form->IsInTransition());
    EXPECT_TRUE(InputOn());

    // The free function gets no form pointer, yet it reaches the same form.
    TransitionBackToScreen("main_menu", nullptr);
    EXPECT_EQ(LastFile(kBackward), "main_menu.swf");
    EXPECT_TRUE(IsInScreenTransition());

    // Each screen shown is traced: the first, then every transition from the screen before.
    EXPECT_EQ(traces.Count("FE -- first screen main_menu"), 1u);
    EXPECT_EQ(traces.Count("FE -- screen transition main_menu -> test_screen"), 1u);
    EXPECT_EQ(traces.Count("FE -- screen transition test_screen -> main_menu"), 1u);
    // This shorter text matches both transition traces above, so a count of 2 rules out a third.
    // The first screen's trace has different wording and is not counted.
    EXPECT_EQ(traces.Count("FE -- screen transition"), 2u);
}

// The transition form's first update shows the form manager's start screen, once, unless a
// screen was shown already.
TEST_F(TransitionTest, TheFirstUpdateShowsTheStartScreen)
{
    struct Case
    {
        const char* name;
        const char* startScreen;
        const char* shownBefore;  // a screen shown before the first update, or null
        size_t firstScreens;      // activations after two updates
        const char* current;
    };
    const Case cases[] = {
        {"a start screen", "test_screen", nullptr, 1u, "test_screen"},
        {"no start screen", "", nullptr, 0u, ""},
        {"a screen shown before", "test_screen", "main_menu", 1u, "main_menu"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so that form is dropped first. Each case needs
        // a form that has not had its first update.
        TearDown();
        SetUp();
        // The recording view is the test's: its counts go on from the cases before.
        const size_t firstBefore = Calls(kFirst);
        const size_t forwardBefore = Calls(kForward);
        manager->SetStartScreen(c.startScreen);
        if (c.shownBefore != nullptr)
        {
            TransitionToScreen(c.shownBefore);
        }
        manager->OnUpdate(1.0f / 30.0f);
        // The second update must add nothing, which shows that the start screen is requested once.
        // In the last case the single activation comes from the earlier request for main_menu, not
        // from the start screen.
        manager->OnUpdate(1.0f / 30.0f);
        EXPECT_EQ(Calls(kFirst) - firstBefore, c.firstScreens);
        EXPECT_EQ(Calls(kForward), forwardBefore);
        EXPECT_EQ(form->GetCurrentScreen(), c.current);
    }
}

TEST_F(TransitionTest, RefusedRequestsAreTracedAndTheirDataDeleted)
{
    struct Case
    {
        const char* name;
        bool completeFirst;  // the first animation has ended before the refused request
        const char* refusedScreen;
    };
    // The first two cases are refused because a transition is running, whichever screen they name.
    // The last is refused while idle, because the screen is already current.
    const Case cases[] = {
        {"second request in one frame", false, "credits"},
        {"request during the animation for the shown screen", false, "test_screen"},
        {"request for the current screen while idle", true, "test_screen"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        form->TransitionForward("main_menu", nullptr);
        form->TransitionForward("test_screen", nullptr);
        if (c.completeFirst)
        {
            Complete();
        }
        const size_t forwards = Calls(kForward);
        // An unchanged query count shows that a request is refused before the clip is asked for a
        // panel.
        const size_t queries = Calls(kPanelQuery);
        // Starts after the accepted transitions, so only the refused request can be counted.
        testsupport::TraceCapture traces;
        // The form takes over the raw pointer even when it refuses, so the caller must not delete
        // it.
        form->TransitionForward(c.refusedScreen, new TrackedData(1));
        EXPECT_EQ(traces.Count(kRefused), 1u);
        EXPECT_EQ(g_deleted, 1);
        EXPECT_EQ(Calls(kForward), forwards);
        EXPECT_EQ(Calls(kPanelQuery), queries);
        EXPECT_EQ(form->GetTargetScreen(), "test_screen");
        EXPECT_EQ(form->GetCurrentScreen(), "test_screen");
        // The accepted requests carried null data, which queues nothing, so an empty list means
        // the refused one left nothing behind.
        EXPECT_TRUE(form->GetChildRequests().empty());
    }
}

TEST_F(TransitionTest, TheScreenGetsTheFirstDataAndADuplicateIsDeleted)
{
    form->TransitionForward("main_menu", nullptr);
    auto* first = new TrackedData(1);
    form->TransitionForward("test_screen", first);
    ASSERT_EQ(form->GetChildRequests().size(), 1u);
    // The queued request holds the panel path the clip answered with, which later has to match the
    // clip that loads.
    EXPECT_EQ(form->GetChildRequests()[0].clipPath, kPanel);
    Complete();
    // Going back with null data neither adds a request nor removes the one waiting for
    // test_screen.
    form->TransitionBackward("main_menu", nullptr);
    Complete();

    // The options screen never loaded: its request is still queued, so new data for the same
    // screen and panel is deleted.
    form->TransitionForward("test_screen", new TrackedData(2));
    EXPECT_EQ(g_deleted, 1);
    ASSERT_EQ(form->GetChildRequests().size(), 1u);

    // Screen file and panel both match the queued request, so the new form is initialized with its
    // data.
    Recording().RaiseFSCommand("OnLoadInit", "name:=_root.transition.panel_a;url:=test_screen.swf");
    auto* screen = dynamic_cast<ScreenForm*>(manager->FindForm("test_screen"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetParent(), form);
    EXPECT_EQ(screen->data.get(), first);

    // Unloading the screen cancels its request; the data goes once, with the form.
    Recording().RaiseFSCommand("OnUnload", "name:=_root.transition.panel_a;url:=test_screen.swf");
    EXPECT_TRUE(form->GetChildRequests().empty());
    // One deletion is the duplicate from before, the other is the first data object.
    EXPECT_EQ(g_deleted, 2);
}

TEST_F(TransitionTest, QueueScreenRequestKeepsTheFirstOfAScreenAndPanel)
{
    struct Case
    {
        const char* screen;
        const char* panel;
        size_t queued;  // requests afterwards
        int deleted;    // data objects deleted so far
    };
    // Screen and panel together form the key. An empty panel counts as a value of its own here: it
    // is queued although panel_a and panel_b already wait for the same screen. Deletions add up
    // over the rows, with the second and sixth as duplicates.
    const Case cases[] = {
        {"test_screen", "panel_a", 1, 0}, {"test_screen", "panel_a", 1, 1},  // duplicate
        {"test_screen", "panel_b", 2, 1},                                    // another panel
        {"main_menu", "panel_a", 3, 1},                                      // another screen
        {"test_screen", "", 4, 1},                                           // any panel
        {"test_screen", "", 4, 2},
    };
    int id = 0;
    for (const Case& c : cases)
    {
        form->QueueScreenRequest(c.screen, c.panel, new TrackedData(++id));
        EXPECT_EQ(form->GetChildRequests().size(), c.queued) << id;
        EXPECT_EQ(g_deleted, c.deleted) << id;
    }
    // Ids follow the row order, so 1 here means the duplicate in row two did not replace the
    // original data.
    EXPECT_EQ(static_cast<TrackedData*>(form->GetChildRequests()[0].initData.get())->id, 1);
}

TEST_F(TransitionTest, WithoutAPanelNameTheRequestTakesAnyPanel)
{
    // Overrides the answer given in SetUp. The request is still queued, with an empty clip path,
    // and its data stays alive.
    Recording().SetMissing(kPanelQuery);
    form->TransitionForward("test_screen", new TrackedData(1));
    ASSERT_EQ(form->GetChildRequests().size(), 1u);
    EXPECT_EQ(form->GetChildRequests()[0].clipPath, "");
    EXPECT_EQ(g_deleted, 0);
}

TEST_F(TransitionTest, TheMonitorServicesUseTheTransitionForm)
{
    MonitorServicesImpl services;
    services.TransitionToScreen("main_menu", nullptr);
    EXPECT_EQ(form->GetCurrentScreen(), "main_menu");
    // The first screen needs no animation, so a running transition can only be seen after the
    // second request.
    EXPECT_FALSE(services.IsScreenTransitionRunning());
    services.TransitionToScreen("test_screen", nullptr);
    EXPECT_TRUE(services.IsScreenTransitionRunning());
}

// Uses no fixture, so there is no form manager and no form to find. The entry points still own the
// data passed to them and delete it; the third call passes none, hence two deletions.
TEST(TransitionEntryPoints, WithoutATransitionFormTheDataIsDeleted)
{
    g_deleted = 0;
    TransitionToScreenWithCallback("main_menu", new TrackedData(1));
    TransitionBackToScreen("main_menu", new TrackedData(2));
    TransitionToScreen("main_menu");
    EXPECT_EQ(g_deleted, 2);
    EXPECT_FALSE(IsInScreenTransition());
}
// The backdrop scene follows the front end's frames until the form goes.
TEST_F(TransitionTest, TheBackdropAdvancesWithEachUpdateAndGoesWithTheForm)
{
    // Reports through pointers to the test's locals, because the backdrop is already destroyed
    // when the results are checked.
    struct CountingBackdrop : TransitionControlForm::Backdrop
    {
        CountingBackdrop(float* advanced, bool* deleted) : advanced(advanced), deleted(deleted) {}
        ~CountingBackdrop() override { *deleted = true; }
        void Advance(float seconds) override { *advanced += seconds; }
        float* advanced;
        bool* deleted;
    };
    float advanced = 0.0f;
    bool deleted = false;
    // An update without a backdrop has to work too, and its second is not passed on later: 0.25 +
    // 0.5 = 0.75.
    form->OnUpdate(1.0f);
    form->SetBackdrop(std::make_unique<CountingBackdrop>(&advanced, &deleted));
    form->OnUpdate(0.25f);
    form->OnUpdate(0.5f);
    EXPECT_FLOAT_EQ(advanced, 0.75f);
    // Destroys the form early to observe the backdrop's end. The reset in TearDown then finds an
    // empty pointer and does nothing.
    manager.reset();
    EXPECT_TRUE(deleted);
}
}  // namespace
