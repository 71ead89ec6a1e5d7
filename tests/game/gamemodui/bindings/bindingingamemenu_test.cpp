// The in-game menu's bindings: the two-frame save sequences, what a network campaign disables,
// the concede button's activity and its one panel, the menu button's pause, the exit button's
// label and target, and the options button over the menu.
#include "game/gamemodui/bindings/bindingingamemenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "game/gamemodui/bindings/bindingingamemessageboxmanager.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sftext.h"
#include "menubindingsfixture.h"

namespace
{
using menutest::MenuFixture;
using Calls = std::vector<std::string>;

// Adds a message box manager to the shared menu fixture, since the saving and loading buttons put
// their questions and notices into its boxes.
class InGameMenuBindings : public MenuFixture
{
protected:
    void SetUp() override
    {
        // The base must be set up first, because Add needs its host.
        MenuFixture::SetUp();
        messageBoxes = Add<BindingInGameMessageBoxManager>(BindingHostField::InGameMessageBox);
    }
    // The movie's first button on the open box.
    void AnswerBox(const char* event) { Recording(boxView).RaiseFSCommand(event, "box"); }

    BindingInGameMessageBoxManager* messageBoxes = nullptr;
};

// Follows a save step by step: release, question where one is asked, a frame that shows the saving
// box, and a frame that saves and closes it. The fake ui logs its calls, so both their order and
// the frame they come in are checked.
TEST_F(InGameMenuBindings, SavingTakesTwoFramesAndOnlySaveAndExitQuits)
{
    const struct
    {
        const char* what;
        const char* button;
        bool connected;
        Calls afterSecondFrame;
    } cases[] = {
        {"save and exit", "/btn_saveandexittomenu", false, {"save", "leave"}},
        {"save and exit, network", "/btn_saveandexittomenu", true, {"save", "disconnect", "leave"}},
        {"quick save", "/btn_quicksave", false, {"save"}},
        {"quick save, network", "/btn_quicksave", true, {"save"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ui.calls.clear();
        session.connected = c.connected;
        // A host for each case, so that no save state or open box is carried over from the case
        // before.
        BindingHost caseHost{nullptr, nullptr};
        AddTo<BindingInGameMessageBoxManager>(caseHost, BindingHostField::InGameMessageBox);
        auto* save = AddTo<BindingSaveGameButtons>(caseHost);
        auto step = [&] { Frame(caseHost); };
        step();
        auto* caseBoxes = dynamic_cast<BindingInGameMessageBoxManager*>(
            caseHost.GetFieldBinding(BindingHostField::InGameMessageBox));
        ASSERT_NE(save->GetQuickSaveButton(), nullptr);
        Release(c.button);
        // Quick save skips the question and waits for the next frame straight away.
        const bool asks = std::string(c.button) == "/btn_saveandexittomenu";
        if (asks)
        {
            // The question first; only its first button confirms.
            EXPECT_EQ(caseBoxes->GetBoxCount(), 1u);
            AnswerBox("OnButton1");
        }
        // Zero for both buttons: the answered question is gone, and the saving box waits for the
        // next frame.
        EXPECT_EQ(caseBoxes->GetBoxCount(), 0u);

        step();  // the saving box is drawn
        EXPECT_EQ(caseBoxes->GetBoxCount(), 1u);
        EXPECT_GE(save->GetSavingBoxId(), 0);
        // Nothing may be saved yet. The box needs a frame of its own to appear before the save
        // runs.
        EXPECT_TRUE(ui.calls.empty());

        step();  // the save is written and the box closed
        // The save comes first, so that leaving cannot lose it, and a connected session
        // disconnects before it leaves. Quick save stays in the match, so being connected changes
        // nothing for it.
        EXPECT_EQ(ui.calls, c.afterSecondFrame);
        EXPECT_EQ(caseBoxes->GetBoxCount(), 0u);
        EXPECT_EQ(save->GetSaveState(), BindingSaveGameButtons::Save_Idle);
        EXPECT_EQ(save->GetSavingBoxId(), -1);
        step();
        EXPECT_EQ(ui.calls, c.afterSecondFrame);  // nothing more
        BindingHost::ForceUnbind(*save);          // the buttons go back before the binding does
    }
}

TEST_F(InGameMenuBindings, TheSecondButtonOfTheSaveQuestionChangesNothing)
{
    auto* save = Add<BindingSaveGameButtons>();
    Frame();
    Release("/btn_saveandexittomenu");
    AnswerBox("OnButton2");
    // Two frames are what a confirmed save would need to finish, so a save started by mistake
    // would show in the calls.
    Frame();
    Frame();
    EXPECT_EQ(save->GetSaveState(), BindingSaveGameButtons::Save_Idle);
    EXPECT_EQ(messageBoxes->GetBoxCount(), 0u);
    EXPECT_TRUE(ui.calls.empty());
}

TEST_F(InGameMenuBindings, ANetworkCampaignDisablesSavingRestartAndQuickLoad)
{
    const struct
    {
        const char* what;
        uint32_t gameType;
        bool networkCampaign;
        bool quickSaveExists;
        bool busy;
        bool saves, restarts, loads;
    } cases[] = {
        {"campaign", 2, false, true, false, true, true, true},
        {"network campaign", 8, true, true, false, false, false, false},
        {"no quick save", 2, false, false, false, true, true, false},
        {"busy session", 2, false, true, true, false, true, true},
    };
    // The three bindings live through all the cases. After the network row switches everything
    // off, the next row must switch saving and restart on again, so the state has to be worked out
    // in each update.
    auto* save = Add<BindingSaveGameButtons>();
    auto* restart = Add<BindingRestartButton>();
    auto* load = Add<BindingQuickLoadButton>();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        rules.gameType = c.gameType;
        session.networkCampaign = c.networkCampaign;
        session.quickSaveExists = c.quickSaveExists;
        // A busy session blocks saving alone; restart and quick load stay enabled. A missing quick
        // save, in turn, blocks quick load alone.
        session.busy = c.busy;
        Frame();
        ASSERT_NE(save->GetSaveAndExitButton(), nullptr);
        ASSERT_NE(restart->GetButton(), nullptr);
        ASSERT_NE(load->GetButton(), nullptr);
        EXPECT_EQ(save->GetSaveAndExitButton()->IsEnabled(), c.saves);
        EXPECT_EQ(save->GetQuickSaveButton()->IsEnabled(), c.saves);
        EXPECT_EQ(restart->GetButton()->IsEnabled(), c.restarts);
        EXPECT_EQ(load->GetButton()->IsEnabled(), c.loads);
    }
}

TEST_F(InGameMenuBindings, RestartAndQuickLoadAct)
{
    Add<BindingRestartButton>();
    Add<BindingQuickLoadButton>();
    Frame();
    Release("/btn_restart");
    Release("/btn_quickload");  // asks first
    // Restart acts on the release itself, without a question or another frame, while quick load
    // has done nothing so far.
    EXPECT_EQ(ui.calls, Calls{"restart"});
    AnswerBox("OnButton1");
    EXPECT_EQ(ui.calls, (Calls{"restart", "load"}));
}

// The concede-match binding's side as the concede button reaches it.
class FakeConcedeMatch : public Binding, public ConcedeMatchPanelOpener
{
public:
    using Binding::Binding;
    bool hasPanel = true;
    int shows = 0;

protected:
    bool ShowConcedePanel() override
    {
        // Counts successful openings and reports a missing panel as false, which must keep the
        // base from marking the panel as shown.
        shows += hasPanel ? 1 : 0;
        return hasPanel;
    }
};

TEST_F(InGameMenuBindings, TheConcedeButtonHidesWithOnePlayerLeft)
{
    const struct
    {
        const char* what;
        uint32_t gameType;
        bool localPlayer;
        int32_t playersInMatch;
        bool bound;
    } cases[] = {
        {"two players", 16, true, 2, true},    {"one player left", 16, true, 1, false},
        {"nobody counted", 16, true, 0, true}, {"skirmish against the computer", 4, true, 2, false},
        {"observer", 16, false, 2, false},
    };
    auto* concede = Add<BindingConcedeMatchButton>(BindingHostField::ConcedeMatchButton);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        rules.gameType = c.gameType;
        session.playersInMatch = c.playersInMatch;
        // The context is built by hand because the observer case needs one without a local player.
        BindingUpdateContext frame{nullptr, nullptr, c.localPlayer ? &localPlayer : nullptr,
                                   nullptr};
        host.Update(frame);
        // One binding runs through all rows, so it must unbind at one player left and bind again
        // in the following row.
        EXPECT_EQ(concede->IsBound(), c.bound);
        EXPECT_EQ(concede->GetButton() != nullptr, c.bound);
    }
}

TEST_F(InGameMenuBindings, TheConcedeButtonOpensItsPanelOnceAndAVoteDisablesIt)
{
    rules.gameType = 16;
    auto* concede = Add<BindingConcedeMatchButton>(BindingHostField::ConcedeMatchButton);
    auto* panel = Add<FakeConcedeMatch>(BindingHostField::ConcedeMatch);
    // The first release finds an opener without a panel. If that were marked as shown, the later
    // releases could never open it.
    panel->hasPanel = false;
    Frame();
    Release("/btn_concede_match");  // no panel yet: nothing is marked shown
    EXPECT_FALSE(panel->IsConcedePanelShown());
    panel->hasPanel = true;
    Release("/btn_concede_match");
    // The panel already counts as shown, so this release must not open it again and shows stays at
    // 1.
    Release("/btn_concede_match");
    EXPECT_EQ(panel->shows, 1);
    EXPECT_TRUE(panel->IsConcedePanelShown());

    ASSERT_NE(concede->GetButton(), nullptr);
    concede->Disable();
    EXPECT_FALSE(concede->GetButton()->IsEnabled());
    host.ForceUnbind(*concede);
    concede->Disable();  // unbound: nothing
}

TEST_F(InGameMenuBindings, TheMenuButtonPausesWithTheMenuAndLiftsAPauseFirst)
{
    const struct
    {
        // Pressing the button while paused does not merely resume: the existing pause is lifted
        // and the menu's own pause follows, so the match ends up paused in both cases.
        bool paused;
        Calls calls;
    } cases[] = {
        {false, {"pause 0 0"}},
        {true, {"unpause", "pause 0 0"}},
    };
    auto* button = Add<BindingMenuButton>();
    Frame();
    ASSERT_NE(button->GetButton(), nullptr);
    EXPECT_TRUE(button->GetButton()->IsVisible());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.paused);
        ui.calls.clear();
        ui.paused = c.paused;
        // The menu button sits in a movie of its own, so the release is raised on that view
        // instead of through the menu's Release. The pause follows at once, without another frame.
        Recording(menuButtonView).RaiseFSCommand("OnRelease", "/menu_btn");
        EXPECT_EQ(ui.calls, c.calls);
    }
}

TEST_F(InGameMenuBindings, TheSimpleButtonsActAtTheNextFrame)
{
    Add<BindingResumeButton>();
    Add<BindingCloseButton>();
    Add<BindingExitToWindowsButton>();
    Frame();
    Release("/btn_resume");
    Release("/button_close");
    Release("/btn_exittowindows");
    // A release is merely noted here. The work is left to the next update, unlike with the menu
    // and restart buttons, which act immediately.
    EXPECT_TRUE(ui.calls.empty());
    Frame();
    // Resume and close both lift the pause, hence the two equal entries; leaving to Windows asks
    // first.
    EXPECT_EQ(ui.calls, (Calls{"unpause", "unpause", "quit ask"}));
}

TEST_F(InGameMenuBindings, TheExitButtonNamesAndTakesItsWay)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // The label texts have to be loaded before a binding writes them, so the small table is
    // compiled in memory and given to the localizer first.
    ASSERT_TRUE(loc::StringTableSource::Compile(
        "9032355\tExit to menu\n9032356\tExit to campaign\n", bytes, &error))
        << error;
    ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "menu", &error)) << error;
    const struct
    {
        const char* what;
        uint32_t gameType;
        // The campaign way is taken in a campaign, and in a network campaign by the host; a client
        // leaves to the menu. The final mission disables the campaign way alone, so the client row
        // keeps its button enabled with finalMission set. A blocked pause disables the button in
        // the skirmish.
        bool connected, host, finalMission, pauseBlocked;
        const char16_t* label;
        bool enabled;
        const char* call;
    } cases[] = {
        {"skirmish", 4, false, true, false, false, u"Exit to menu", true, "leave ask"},
        {"skirmish, pause blocked", 4, false, true, false, true, u"Exit to menu", false,
         "leave ask"},
        {"campaign", 2, false, true, false, false, u"Exit to campaign", true, "campaign ask"},
        {"campaign, final mission", 2, false, true, true, false, u"Exit to campaign", false,
         "campaign ask"},
        {"network campaign, host", 8, true, true, false, false, u"Exit to campaign", true,
         "campaign ask"},
        {"network campaign, client", 8, true, false, true, false, u"Exit to menu", true,
         "leave ask"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ui.calls.clear();
        rules.gameType = c.gameType;
        session.connected = c.connected;
        session.host = c.host;
        session.finalMission = c.finalMission;
        session.pauseBlocked = c.pauseBlocked;
        BindingHost caseHost{nullptr, nullptr};
        auto* exit = AddTo<BindingExitToMenuButton>(caseHost);
        Frame(caseHost);
        ASSERT_NE(exit->GetLabel(), nullptr);
        EXPECT_EQ(exit->GetLabel()->GetText().GetText(), c.label);
        EXPECT_EQ(exit->GetButton()->IsEnabled(), c.enabled);
        // Called directly and not through a release, so the target is checked even in the rows
        // where the button is disabled.
        exit->Execute(context);
        EXPECT_EQ(ui.calls, Calls{c.call});
        BindingHost::ForceUnbind(*exit);
    }
}

TEST_F(InGameMenuBindings, GameOptionsOpensTheDialogOverTheMenu)
{
    Add<BindingGameOptionsButton>();
    Frame();
    Release("/btn_game_options");
    // The first release finds no movie in the options slot. The menu must keep its pointer input
    // then, or nothing on screen would take the mouse.
    Frame();  // no dialog: nothing
    EXPECT_TRUE(menu->IsPointerInputEnabled());

    GFxPtr<GFxMovieView> optionsView{menuDefinition->CreateInstance(true)};
    auto* options = new SFMovie(optionsView.Get(), "options");
    // Hidden before it is added, so that its visibility at the end can be credited to the button.
    options->SetVisibleQuiet(false);
    SFMovieManager::Instance()->AddMovie(options, BindingGameOptionsButton::kOptionsLayer);
    SFMovieManager::Instance()->ProcessRequestQueue();
    // The slot is how the button finds the dialog, so it is filled after the queue has put the
    // movie in place.
    SetPanelMovieID(BindingGameOptionsButton::kOptionsSlot, options->GetMovieId());
    Release("/btn_game_options");
    Frame();
    // The menu under the dialog gives up the pointer, so that a click on the dialog cannot also
    // press a menu button.
    EXPECT_FALSE(menu->IsPointerInputEnabled());
    EXPECT_TRUE(options->IsVisible());
    // The slot outlives this test and would leave a later one with the id of a movie that is gone.
    ClearPanelMovieID(BindingGameOptionsButton::kOptionsSlot);
}

TEST_F(InGameMenuBindings, TitleAndBackgroundFollowTheGameType)
{
    const struct
    {
        uint32_t gameType;
        bool networkCampaign;
        bool titleBound;
        const char* background;
    } cases[] = {
        {2, false, true, "background2"},
        {8, true, false, "background2"},
        {16, false, false, "background"},
        {4, false, true, "background"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gameType);
        rules.gameType = c.gameType;
        session.networkCampaign = c.networkCampaign;
        BindingHost caseHost{nullptr, nullptr};
        auto* title = AddTo<BindingTitleText>(caseHost);
        AddTo<BindingBackgroundImage>(caseHost);
        Frame(caseHost);
        EXPECT_EQ(title->GetTextWidget() != nullptr, c.titleBound);
        // The menu's view is shared by all cases and its journal is not cleared, so the last call
        // is the one this case has made.
        const std::vector<GFxStoredValue>* frame =
            Recording(menuView).LastInvokeArgs("Receive_SetFrame");
        ASSERT_NE(frame, nullptr);
        ASSERT_GE(frame->size(), 2u);
        EXPECT_EQ((*frame)[0].GetString(), "/background");
        EXPECT_EQ((*frame)[1].GetString(), c.background);
        // Both bindings are unbound while the host and the movie's widgets still exist, before
        // caseHost goes out of scope.
        for (Binding* binding : caseHost.GetBindings())
        {
            BindingHost::ForceUnbind(*binding);
        }
    }
}
}  // namespace
