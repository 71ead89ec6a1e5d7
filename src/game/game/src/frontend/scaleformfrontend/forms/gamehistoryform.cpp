/*
 * Runs a screen of tabs whose panels are child forms sharing one clip. Initialize only notes the
 * opening tab, and the first OnUpdate shows it. Player clicks pass the message-box and online-user
 * checks in OnSelectTab before reaching ShowTab, which itself checks nothing but the tab number.
 * Account events rebuild the current panel or move the player to the replays tab.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/gamehistoryform.h"

#include "engine/debug/trace.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/messageboxrefusal.h"
#include "game/game/src/frontend/scaleformfrontend/forms/leaderboardform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistoryhelpers.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistoryleaderboardpanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistorysavedreplaypanel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/scaleform/sfcalls.h"
#include "kits/gfx/gfxvalue.h"
#include "shared/network/core/accountevents.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace
{
constexpr int32_t kClickSound = 2;
}  // namespace

GameHistoryForm::GameHistoryForm(SFMovie* movie) : BaseForm(movie) {}

// The listener part unregisters itself as it goes.
GameHistoryForm::~GameHistoryForm() = default;

void GameHistoryForm::Initialize(const ChildRequest& request)
{
    m_screen.Bind("OnSelectTab", fastdelegate::MakeDelegate(this, &GameHistoryForm::OnSelectTab));
    m_screen.Bind("OnClickBack", fastdelegate::MakeDelegate(this, &GameHistoryForm::OnClickBack));
    m_screen.Show();
    // The cast gives null both for missing init data and for data of another type; either case,
    // like an unknown tab number, opens the stats tab.
    const auto* init = dynamic_cast<const InitData*>(request.initData.get());
    m_openingTab = init != nullptr && GetTabFormId(init->tab) != nullptr ? init->tab : kTabStats;
}

void GameHistoryForm::OnUpdate(float /*seconds*/)
{
    if (m_openingTab != kNoTab)
    {
        const int32_t tab = m_openingTab;
        // Cleared before the call so that the opening tab is shown once, not on every update.
        m_openingTab = kNoTab;
        ShowTab(tab);
    }
}

const char* GameHistoryForm::GetTabFormId(int32_t tab)
{
    switch (tab)
    {
        case kTabStats:
            return GameHistoryStatsPanel::kFormId;
        case kTabLeaderboard:
            return GameHistoryLeaderboardPanel::kFormId;
        case kTabReplays:
            return GameHistorySavedReplayPanel::kFormId;
        default:
            return nullptr;
    }
}

// Panels are recognised by their clip path, since every tab loads into the same clip under this
// form. Null means no panel has been loaded there.
BaseForm* GameHistoryForm::GetTabPanel() const
{
    const std::string clip = GetClipPath() + kTabClip;
    for (BaseForm* child : GetChildren())
    {
        if (child->GetClipPath() == clip)
        {
            return child;
        }
    }
    return nullptr;
}

bool GameHistoryForm::ShowTab(int32_t tab)
{
    // Unknown tabs are rejected before any state changes, so m_currentTab keeps its value.
    if (GetTabFormId(tab) == nullptr)
    {
        return false;
    }
    // Drops a still pending opening tab; otherwise the next update would replace the tab shown
    // here.
    m_openingTab = kNoTab;
    m_currentTab = tab;
    LoadTabPanel(tab);
    SFCallInvoke(m_screen.GetMovie(), "Receive_ShowTab", {GFxValue::MakeNumber(tab)});
    return true;
}

void GameHistoryForm::LoadTabPanel(int32_t tab)
{
    // A panel that cannot be made is only traced: ShowTab still tells the movie to switch and
    // returns true.
    if (LoadChildForm(*this, GetTabFormId(tab), kTabClip, nullptr) == nullptr)
    {
        dbTracef("GameHistoryForm::ShowTab - the panel of tab %d was not made", tab);
    }
}

bool GameHistoryForm::HasOnlineUser()
{
    const Net::AccountInterface& account = Net::GetAccountInterface();
    Net::ProfileInfo profile;
    // The record's second flag marks a user of limited access.
    return account.IsSignedIn(0) && account.GetLocalUser(0, profile) && !profile.secondFlag;
}

void GameHistoryForm::OnSelectTab(const char* text)
{
    if (FEHelper::IgnoredForMessageBox("GameHistoryForm", "OnSelectTab"))
    {
        return;
    }
    int32_t tab = 0;
    // Text that does not parse and numbers without a panel end here, so ShowTab below gets a known
    // tab. The trace prints at most 32 characters of the text.
    if (!GameHistory::ReadEntryIndex(text, tab) || GetTabFormId(tab) == nullptr)
    {
        dbTracef("GameHistoryForm::OnSelectTab - no such tab [%.32s]", text != nullptr ? text : "");
        return;
    }
    // The replays tab is open to users who are offline or have limited access; the other tabs show
    // the message box and leave the current tab in place.
    if (tab != kTabReplays && !HasOnlineUser())
    {
        m_box.Open(kNeedsOnlineTitle, kNeedsOnlineText, 3, 0, nullptr);
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    ShowTab(tab);
}

void GameHistoryForm::OnClickBack(const char* /*text*/)
{
    if (FEHelper::IgnoredForMessageBox("GameHistoryForm", "OnClickBack"))
    {
        return;
    }
    ReturnToMainMenu();
}

void GameHistoryForm::OnAccountEvent(const Net::AccountEvent& event)
{
    switch (event.type)
    {
        case Net::kAccountEventLogin:
        case Net::kAccountEventSelectProfile:
        case Net::kAccountEventLogout:
        case Net::kAccountEventSignedOut:
            // The panels read the signed-in user when they are made.
            if (GetTabPanel() != nullptr)
            {
                // Loads the same tab again so its panel reads the new user. Before the first panel
                // exists nothing is needed, as the pending opening tab will create it.
                LoadTabPanel(m_currentTab);
            }
            break;
        case kAccountEventAccessLost:
            // A player already on the replays tab is not interrupted; from any other tab the
            // switch comes first and the message box opens after it.
            if (m_currentTab != kTabReplays)
            {
                ShowTab(kTabReplays);
                m_box.Open(kAccessLostTitle, kAccessLostText, 3, 0, nullptr);
            }
            break;
        default:
            break;
    }
}

// The answer is ignored: whichever button was pressed, the player goes to the back screen.
void GameHistoryForm::OnStatsFailureAnswer(int32_t /*answer*/)
{
    MonitorServices::Instance().TransitionToScreen(kBackScreen, nullptr);
}
