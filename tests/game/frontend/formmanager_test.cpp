/*
 * Drives the form manager the way its movie does: commands raised on a recording view reach the
 * callbacks the manager has bound, which create and remove forms. A form type of its own logs
 * updates, visibility and unloads, so tests read behaviour and order from that log. The movie
 * manager is created before the form manager and destroyed after it. Around this sit checks of the
 * panel id table, the viewport fitting that three movies share, and the pause of updates during a
 * screen transition.
 */
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/playerstatsform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"
#include "support/tracecapture.h"

namespace
{
// Factories build a form from a movie pointer alone, so a test can't hand its log to the form; the
// form reaches it through this pointer. It is set between SetUp and TearDown and null otherwise.
std::vector<std::string>* g_log = nullptr;

// Logs its updates, visibility and unload as "<clip path> <event>".
class LoggingForm : public BaseForm
{
public:
    // Has to equal the file stem in the urls the tests load, "logging_form.swf", because the
    // manager picks the factory by that stem.
    static constexpr const char* kFormId = "logging_form";
    explicit LoggingForm(SFMovie* movie) : BaseForm(movie) {}

    void OnUpdate(float) override { Log("update"); }
    void OnUnload() override { Log("unload"); }
    void OnVisibilityChanged(bool visible) override { Log(visible ? "shown" : "hidden"); }

private:
    void Log(const char* what)
    {
        if (g_log != nullptr)
        {
            // Reads the clip path even from OnUnload, so a form must keep its names until that
            // hook has run.
            g_log->push_back(GetClipPath() + " " + what);
        }
    }
};

class FormManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log = &log;
        SFMovieManager::Create();
        manager = std::make_unique<FormManager>(view.Get());
        // Adds the logging type to the factories the manager already brings, such as the ones for
        // the transition and player statistics forms.
        manager->RegisterFactory(std::make_unique<FactoryT<LoggingForm>>());
    }
    void TearDown() override
    {
        // Destroying the manager unloads its remaining forms, which still write to the log, so
        // this comes before the movie manager and the log pointer go. In a test that has already
        // reset the manager it does nothing.
        manager.reset();
        SFMovieManager::Destroy();
        g_log = nullptr;
    }

    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
    // Raises the command instead of calling the manager, so that the binding of the callback is
    // tested as well. The text has the form "name:=_root.p;url:=logging_form.swf".
    void Load(const std::string& clipPath, const std::string& url)
    {
        Recording().RaiseFSCommand("OnLoadInit", ("name:=" + clipPath + ";url:=" + url).c_str());
    }
    // Must be given the same clip path and url as the load, since a form is looked up by both.
    void Unload(const std::string& clipPath, const std::string& url)
    {
        Recording().RaiseFSCommand("OnUnload", ("name:=" + clipPath + ";url:=" + url).c_str());
    }

    // Declared in order of dependence: the definition makes the view, the manager works on the
    // view, and the log stands before the manager so that it is destroyed later.
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("fm.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    std::vector<std::string> log;
    std::unique_ptr<FormManager> manager;
};

TEST(PanelMovieIDs, SlotsOutsideTheTableReadMinusOneAndIgnoreWrites)
{
    struct Case
    {
        int32_t slot;
        int32_t expected;  // after SetPanelMovieID(slot, 77)
    };
    // The table's slots run from 0 to 72. A write to -1, 73 or 1000 is dropped, so reading it back
    // gives -1, the same value as an empty slot.
    const Case cases[] = {{-1, -1}, {0, 77}, {72, 77}, {73, -1}, {1000, -1}};
    for (const Case& c : cases)
    {
        SetPanelMovieID(c.slot, 77);
        EXPECT_EQ(GetPanelMovieID(c.slot), c.expected) << c.slot;
        // Clearing hands back the slot number it was given, even one outside the table, and not
        // the movie id that stood there.
        EXPECT_EQ(ClearPanelMovieID(c.slot), c.slot);
        EXPECT_EQ(GetPanelMovieID(c.slot), -1) << c.slot;
    }
}

TEST_F(FormManagerTest, ManagerMoviesLiveInTheFrontEndFolderAndBindCallbacksByName)
{
    EXPECT_EQ(BaseSFEManager::MakeMoviePath("popup_menu"), "ui\\movies\\front_end\\popup_menu");
    // A null name yields the bare folder instead of failing.
    EXPECT_EQ(BaseSFEManager::MakeMoviePath(nullptr), "ui\\movies\\front_end\\");

    BaseSFEManager popup(view.Get(), "popup_menu", PanelMovieIDs::kPopupMenuManager);
    // The constructor has entered the movie's id in the slot, so others can find the movie by slot
    // number without a pointer to it.
    EXPECT_EQ(popup.GetPanelSlot(), PanelMovieIDs::kPopupMenuManager);
    EXPECT_EQ(GetPanelMovieID(PanelMovieIDs::kPopupMenuManager), popup.GetMovieId());
    std::string received;
    // The delegate holds the address of this local object, which therefore has to stay alive while
    // the command is raised.
    struct Sink
    {
        std::string* out;
        void On(const char* args) { *out = args; }
    } sink{&received};
    popup.RegisterCallback("OnPing", fastdelegate::MakeDelegate(&sink, &Sink::On));
    popup.RegisterCallback(nullptr, fastdelegate::MakeDelegate(&sink, &Sink::On));  // ignored
    Recording().RaiseFSCommand("OnPing", "7");
    EXPECT_EQ(received, "7");
}

TEST_F(FormManagerTest, OwnsSlot67WhileItLivesAndADestroyedPanelReadsMinusOne)
{
    EXPECT_EQ(manager->GetMovieName(), "ui\\movies\\front_end\\front_end_fullscreen_display");
    EXPECT_EQ(GetPanelMovieID(PanelMovieIDs::kFormManager), manager->GetMovieId());
    EXPECT_EQ(FormManager::GetFrontEndInstance(), manager.get());

    // A second manager of the kind takes the slot; the first one's end leaves it alone.
    GFxPtr<GFxMovieView> otherView{definition->CreateInstance(true)};
    // Needs a view of its own, as the first manager is still alive on the fixture's view.
    auto second = std::make_unique<FormManager>(otherView.Get());
    EXPECT_EQ(GetPanelMovieID(PanelMovieIDs::kFormManager), second->GetMovieId());
    // The slot now holds the second manager's id. A destructor that cleared it without comparing
    // ids would make the living manager unreachable by slot.
    manager.reset();
    EXPECT_EQ(GetPanelMovieID(PanelMovieIDs::kFormManager), second->GetMovieId());
    second.reset();
    EXPECT_EQ(GetPanelMovieID(PanelMovieIDs::kFormManager), -1);
    EXPECT_EQ(FormManager::GetFrontEndInstance(), nullptr);
}

TEST_F(FormManagerTest, FitsTheMovieByTheFourToThreeRule)
{
    struct Case
    {
        int32_t width, height;
        float factor;
        int32_t left, top, movieWidth, movieHeight;  // for a 1024 x 768 movie at scale 1
    };
    // The factor is the window's aspect over 4:3, at most 1. For 1280 x 1024 that is 1.25 / 1.3333
    // = 0.9375: the height becomes 1024 * 0.9375 = 960, and top = (1024 - 960) / 2 = 32. Wider
    // windows keep their height: 1200 lines give a width of 1600, and left = (1920 - 1600) / 2 =
    // 160.
    const Case cases[] = {
        {1280, 1024, 0.9375f, 0, 32, 1280, 960},  // 5:4
        {1920, 1200, 1.0f, 160, 0, 1600, 1200},   // 16:10 keeps the full height
        {1024, 768, 1.0f, 0, 0, 1024, 768},       // 4:3 itself
        {1920, 1080, 1.0f, 240, 0, 1440, 1080},   // 16:9
    };
    const GFxPtr<GFxMovieView> screenView(definition->CreateInstance(true));
    FormScreenMovie screen(screenView.Get(), "main_menu");
    const GFxPtr<GFxMovieView> boxView(definition->CreateInstance(true));
    LicenceAgreementBox box(boxView.Get(), LicenceAgreementBox::AcceptDelegate());
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(FormManager::FitFactor(c.width, c.height), c.factor) << c.width;
        // The -1 marks show that left and top are really written. Width and height go both ways:
        // they enter as the movie's size and leave as the fitted size.
        int32_t left = -1;
        int32_t top = -1;
        int32_t w = 1024;
        int32_t h = 768;
        manager->AdjustViewport(c.width, c.height, 1.0f, left, top, w, h);
        EXPECT_EQ(left, c.left) << c.width;
        EXPECT_EQ(top, c.top) << c.width;
        EXPECT_EQ(w, c.movieWidth) << c.width;
        EXPECT_EQ(h, c.movieHeight) << c.width;
        // A screen's own movie lies exactly over the manager's, whatever the window's shape.
        int32_t screenLeft = -1;
        int32_t screenTop = -1;
        int32_t screenWidth = 1024;
        int32_t screenHeight = 768;
        screen.AdjustViewport(c.width, c.height, 1.0f, screenLeft, screenTop, screenWidth,
                              screenHeight);
        EXPECT_EQ(screenLeft, c.left) << c.width;
        EXPECT_EQ(screenTop, c.top) << c.width;
        EXPECT_EQ(screenWidth, c.movieWidth) << c.width;
        EXPECT_EQ(screenHeight, c.movieHeight) << c.width;
        // So does the licence box over them.
        int32_t boxLeft = -1;
        int32_t boxTop = -1;
        int32_t boxWidth = 1024;
        int32_t boxHeight = 768;
        box.AdjustViewport(c.width, c.height, 1.0f, boxLeft, boxTop, boxWidth, boxHeight);
        EXPECT_EQ(boxLeft, c.left) << c.width;
        EXPECT_EQ(boxTop, c.top) << c.width;
        EXPECT_EQ(boxWidth, c.movieWidth) << c.width;
        EXPECT_EQ(boxHeight, c.movieHeight) << c.width;
    }
    // Nothing to fit against: the placement stays as it was.
    int32_t left = 5, top = 6, w = 1024, h = 0;
    // A movie height of 0 would leave nothing to divide by, so the call returns with its arguments
    // untouched.
    manager->AdjustViewport(1280, 1024, 1.0f, left, top, w, h);
    EXPECT_EQ(left, 5);
    EXPECT_EQ(w, 1024);
}

TEST_F(FormManagerTest, NoFormUpdatesDuringAScreenTransition)
{
    // This url yields the transition form, which the cast below confirms. It isn't a logging form,
    // so the updates in the log come from the menu alone.
    Load("_root.transition", "transition_movie.swf");
    Load("_root.menu", "logging_form.swf");
    auto* transition =
        dynamic_cast<TransitionControlForm*>(manager->FindForm(TransitionControlForm::kFormId));
    ASSERT_NE(transition, nullptr);

    manager->OnUpdate(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"_root.menu update"}));

    transition->TransitionForward("main_menu", nullptr);  // the first: no animation
    manager->OnUpdate(0.1f);
    EXPECT_EQ(log.size(), 2u);

    // The second screen does animate. From here until the movie reports completion the manager
    // skips the forms' updates and leaves a trace, so the log stays at two entries.
    transition->TransitionForward("options_form", nullptr);
    ASSERT_TRUE(IsInScreenTransition());
    testsupport::TraceCapture traces;
    manager->OnUpdate(0.1f);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(traces.Count("OnUpdate not called on forms because we are in a screen transition"),
              1u);

    // The command carries the clip path of the transition form in front of its name, which routes
    // it to that form.
    Recording().RaiseFSCommand("_root.transition.OnTransitionComplete", "");
    EXPECT_FALSE(IsInScreenTransition());
    manager->OnUpdate(0.1f);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(FormManagerTest, RemoveFormRemovesChildrenFirst)
{
    Load("_root.p", "forms/logging_form.swf");
    Load("_root.p.a", "forms/logging_form.swf");
    Load("_root.p.a.x", "forms/logging_form.swf");
    Load("_root.p.b", "forms/logging_form.swf");
    Load("_root.q", "forms/logging_form.swf");
    ASSERT_EQ(manager->GetForms().size(), 5u);

    Unload("_root.p", "forms/logging_form.swf");
    // Depth first, with siblings in load order: "x" goes before its parent "a", then "b", and "p"
    // itself last. "_root.q" lies outside the tree and stays.
    EXPECT_EQ(log, (std::vector<std::string>{"_root.p.a.x unload", "_root.p.a unload",
                                             "_root.p.b unload", "_root.p unload"}));
    ASSERT_EQ(manager->GetForms().size(), 1u);
    EXPECT_EQ(manager->GetForms()[0]->GetClipPath(), "_root.q");

    // Names that match no form (the url differs) change nothing.
    manager->RemoveForm("_root.q", "forms/other.swf");
    EXPECT_EQ(manager->GetForms().size(), 1u);
}

TEST_F(FormManagerTest, AClipLoadedWhereAnotherWasReplacesItsForm)
{
    // A chain of three clips, after which the middle one is loaded again. The old middle form and
    // the part below it must unload, while the form at the top stays.
    Load("_root.t", "logging_form.swf");
    Load("_root.t.screen", "logging_form.swf");
    Load("_root.t.screen.part", "logging_form.swf");
    Load("_root.t.screen", "logging_form.swf");
    EXPECT_EQ(log,
              (std::vector<std::string>{"_root.t.screen.part unload", "_root.t.screen unload"}));
    ASSERT_EQ(manager->GetForms().size(), 2u);
    EXPECT_EQ(manager->GetForms()[1]->GetParent(), manager->GetForms()[0].get());
    // One child, not two: the replaced form has been taken out of its parent's list, so the parent
    // keeps no pointer to a destroyed form.
    EXPECT_EQ(manager->GetForms()[0]->GetChildren().size(), 1u);
}

TEST_F(FormManagerTest, DestroyingTheManagerUnloadsEveryForm)
{
    Load("_root.p", "logging_form.swf");
    Load("_root.p.c", "logging_form.swf");
    // The children go first here too, although no unload command was raised for them.
    manager.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"_root.p.c unload", "_root.p unload"}));
}

TEST_F(FormManagerTest, FindsFormsByExactIdAndRefusesUnknownTypes)
{
    Load("_root.m", "forms/logging_form.swf");
    testsupport::TraceCapture traces;
    Load("_root.n", "forms/no_such_form.swf");
    // The trace names the stem of the url. The refused clip adds no form, so the one loaded before
    // remains alone.
    EXPECT_EQ(traces.Count("Unregistered form types : no_such_form"), 1u);
    EXPECT_EQ(manager->GetForms().size(), 1u);

    EXPECT_NE(manager->FindForm("logging_form"), nullptr);
    EXPECT_EQ(manager->FindForm("Logging_Form"), nullptr);
    EXPECT_EQ(manager->FindForm(nullptr), nullptr);
    // A null type gives a null form, so a caller has to check the result.
    EXPECT_EQ(manager->CreateFormByType(nullptr), nullptr);
}

// The manager's own factories make the player statistics frame that a lobby list requests:
// the clip gets a PlayerStatsForm, traced by its id, under the form that asked for it.
TEST_F(FormManagerTest, ThePlayerStatsFrameGetsItsForm)
{
    Load("_root.m", "forms/logging_form.swf");
    testsupport::TraceCapture traces;
    Load("_root.m.stats", "forms/player_stats_frame.swf");
    EXPECT_EQ(traces.Count("FactoryT - CreateForm player_stats_frame"), 1u);
    // Searches by the constant the lists use for their request, so that constant, the file's stem
    // and the factory's id must stay the same text.
    BaseForm* frame = manager->FindForm(FEHelpers::PopupMenuHelper::kPlayerStatsFrame);
    ASSERT_NE(dynamic_cast<PlayerStatsForm*>(frame), nullptr);
    EXPECT_EQ(frame->GetParent(), manager->FindForm("logging_form"));
}

TEST_F(FormManagerTest, VisibilityReachesEveryForm)
{
    Load("_root.a", "logging_form.swf");
    Load("_root.b", "logging_form.swf");
    manager->SetVisible(false);
    // The forms hear of it in load order. There is no "shown" line before, so loading a clip
    // doesn't announce visibility.
    EXPECT_EQ(log, (std::vector<std::string>{"_root.a hidden", "_root.b hidden"}));
}

TEST_F(FormManagerTest, StartScreenSendsWideAndWindowAspect)
{
    GFxViewport viewport;
    viewport.bufferWidth = 1280;
    viewport.bufferHeight = 1024;
    // The window's size must be on the view before the start screen is set, because the aspect is
    // worked out in that call: 1280 / 1024 = 1.25. The first argument stays 16:9 = 1.7777778
    // although this window is 5:4.
    view->SetViewport(viewport);
    manager->SetStartScreen("main_menu");
    EXPECT_EQ(manager->GetStartScreen(), "main_menu");
    const std::vector<GFxStoredValue>* args = Recording().LastInvokeArgs("Initialize");
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(args->size(), 2u);
    EXPECT_FLOAT_EQ(static_cast<float>((*args)[0].GetNumber()), 1.7777778f);
    EXPECT_FLOAT_EQ(static_cast<float>((*args)[1].GetNumber()), 1.25f);
}

TEST_F(FormManagerTest, LoadErrorsAreTracedAndInputIsNeverConsumed)
{
    testsupport::TraceCapture traces;
    Recording().RaiseFSCommand("OnLoadError", "missing.swf");
    EXPECT_EQ(traces.Count("FormManager::OnLoadError : missing.swf"), 1u);
    // False for a button or key event leaves it free for other handlers.
    EXPECT_FALSE(manager->OnInputEvent(Plat::InputEvent{}, true, false));
}
}  // namespace
