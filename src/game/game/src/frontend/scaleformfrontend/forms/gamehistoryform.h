#pragma once

// The game history screen ("gamehistory_tabs"): a tabbed frame around three panels, the
// player statistics ("gamehistory_stats"), the leaderboards ("gamehistory_leaderboard") and
// the saved replays ("gamehistory_replays"). The screen movie holds the tab buttons and the
// back button; the panel of the chosen tab is a child form at "<clip path>.tab", made by the
// form manager and replaced when another tab is chosen. The saved replays tab (4) is local and
// always open; the others need a signed-in user with full access. The form also hears account
// events: a sign-in or sign-out reloads the shown panel, so it follows the user, and a loss of
// online access (event 4) falls back to the replays tab. Main thread; presentation only.

#include <cstdint>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistoryhelpers.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistorystatspanel.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "shared/network/core/listener.h"

class GameHistoryForm : public BaseForm,
                        public Net::AccountListener,
                        public GameHistoryStatsPanel::FailureReceiver
{
public:
    static constexpr const char* kFormId = "gamehistory_tabs";
    static constexpr const char* kBackScreen = "main_menu";
    // The clip below the form's own that holds the shown tab's panel.
    static constexpr const char* kTabClip = ".tab";

    // The tabs, as the screen's tab buttons number them.
    static constexpr int32_t kTabStats = 0;
    static constexpr int32_t kTabLeaderboard = 1;
    static constexpr int32_t kTabReplays = 4;  // needs no online user
    static constexpr int32_t kNoTab = -1;      // no tab waiting to open
    // The account event that ends online access while the screen is up.
    static constexpr int32_t kAccountEventAccessLost = 4;
    // The box for a tab that needs an online user, and the one for lost access.
    static constexpr uint32_t kNeedsOnlineTitle = 9109868;
    static constexpr uint32_t kNeedsOnlineText = 9141200;
    static constexpr uint32_t kAccessLostTitle = 9101565;
    static constexpr uint32_t kAccessLostText = 9101566;

    // What the screen opens on; without it the statistics tab.
    class InitData : public BaseForm::InitInfoData
    {
    public:
        explicit InitData(int32_t tab) : tab(tab) {}
        int32_t tab;
    };

    explicit GameHistoryForm(SFMovie* movie);
    // Unregisters the account listener, then the base goes.
    ~GameHistoryForm() override;

    // Binds "OnSelectTab" and "OnClickBack" on the screen movie and shows it; the tab of the
    // init data (the statistics tab without one or for a tab out of range) opens at the first
    // update, once the form is in the form tree its panel joins.
    void Initialize(const ChildRequest& request) override;
    void OnUpdate(float seconds) override;
    // Sign-in and sign-out events reload the shown tab; event 4 away from the replays tab
    // shows that tab and the lost-access box.
    void OnAccountEvent(const Net::AccountEvent& event) override;
    // The statistics panel's failure message was answered (the panel played its sound): the
    // screen has nothing to show, so it returns to the main menu.
    void OnStatsFailureAnswer(int32_t answer) override;

    // "OnSelectTab" (tab number text, "%d"); refused while a message box is open, ignored when
    // it is no number or no tab. A tab other than the replays one without a signed-in user
    // with full access opens the needs-online box and keeps the shown tab.
    void OnSelectTab(const char* text);
    // Whether a signed-in local user with full access (not a limited one) can be read.
    static bool HasOnlineUser();
    // "OnClickBack": the front end's return to the main menu (ReturnToMainMenu).
    void OnClickBack(const char* text);

    // Makes `tab` the shown one: the old panel goes, the tab's panel is made at the tab clip
    // and "Receive_ShowTab" marks its button. False (nothing changed) for a tab out of range.
    bool ShowTab(int32_t tab);
    int32_t GetCurrentTab() const { return m_currentTab; }
    // The form id of a tab's panel; null for a tab out of range.
    static const char* GetTabFormId(int32_t tab);
    // The panel of the shown tab, or null.
    BaseForm* GetTabPanel() const;

private:
    void LoadTabPanel(int32_t tab);

    int32_t m_currentTab = kTabReplays;
    int32_t m_openingTab = kNoTab;  // the tab the first update opens
    FormScreen m_screen{kFormId};
    GameHistory::PanelMessageBox m_box;
};
