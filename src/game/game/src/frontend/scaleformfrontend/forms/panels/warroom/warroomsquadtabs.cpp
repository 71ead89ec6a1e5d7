/*
 * Lays out a column of squad tabs grouped by owner, with a header per group and a set of buttons
 * around it, and turns clicks into calls to the war room controller or the online overlays.
 * Refresh is the centre: it reads the deployment order from the campaign state, fills the tabs
 * from the top down, then reapplies the selection and the button states. The tabs are reused, so
 * the squad a tab stands for can change with each Refresh, and clicks and selection go by the
 * squad index stored in the tab. Owner changes go to the campaign network first and end in a
 * Refresh once the state has been changed.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomsquadtabs.h"

#include <cstdio>
#include <string>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroommissionrewarddialog.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomsquaddeployment.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomtutorial.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomviewport.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sftext.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/onlinehelpers.h"

namespace
{
constexpr int32_t kInviteScopeMatch = 1;

// Every bit of the mask is set in the campaign's flag word.
bool HasFlag(const CampaignState& state, uint32_t mask)
{
    // Comparing with the mask, not with zero, means that a mask of two bits fails when just one of
    // them is set.
    return (static_cast<uint32_t>(state.GetUIVisibility()) & mask) == mask;
}

// Null when there is no network manager, so callers test the result before they ask about
// connection or host.
Net::MatchInterface* Match()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetMatchInterface() : nullptr;
}
}  // namespace

WarRoomSquadTabs::WarRoomSquadTabs() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomSquadTabs::WarRoomSquadTabs(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomSquadTabs::~WarRoomSquadTabs()
{
    // The slot is cleared only while it still holds this movie's id. If another movie has
    // registered there since, its entry must survive this destructor.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomSquadTabs* WarRoomSquadTabs::Find()
{
    // The cast also gives null when the slot holds a movie of another class.
    return dynamic_cast<WarRoomSquadTabs*>(FindPanelMovie(kPanelSlot));
}

// Buttons made here share one release handler, which tells them apart by comparing widget
// pointers; a new button therefore needs its member set from the result and a branch in
// OnButtonRelease.
SFButton* WarRoomSquadTabs::AddButton(const char* path)
{
    auto* button = static_cast<SFButton*>(AddBoundWidget(new SFButton(this, path)));
    button->SetHoverDelegate(SFWidget::Hover_RollOver,
                             fastdelegate::MakeDelegate(this, &WarRoomSquadTabs::OnRollOver));
    button->SetPressDelegate(SFWidget::Press_Release,
                             fastdelegate::MakeDelegate(this, &WarRoomSquadTabs::OnButtonRelease));
    return button;
}

void WarRoomSquadTabs::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    char path[64];
    for (int32_t n = 0; n < kTabCount; ++n)
    {
        Tab& tab = m_tabs[static_cast<size_t>(n)];
        // The number is padded to two digits: n = 3 gives "/tab03", and its button is then bound
        // at "/tab03/portrait_mc/hex_mc".
        std::snprintf(path, sizeof(path), "/tab%02i", n);
        tab.tab = AddBoundWidget(new SFWidget(this, path));
        const std::string base = std::string(path) + "/portrait_mc";
        const auto below = [&](const char* suffix) { return base + suffix; };
        // Bound without AddButton, so the tab gets the shared release handler but no roll-over
        // sound from this class.
        tab.hex =
            static_cast<SFButton*>(AddBoundWidget(new SFButton(this, below("/hex_mc").c_str())));
        tab.hex->SetPressDelegate(
            SFWidget::Press_Release,
            fastdelegate::MakeDelegate(this, &WarRoomSquadTabs::OnButtonRelease));
        tab.ally = AddBoundWidget(new SFWidget(this, below("/hex_mc/ally_mc").c_str()));
        tab.self = AddBoundWidget(new SFWidget(this, below("/hex_mc/self_mc").c_str()));
        tab.unassigned =
            AddBoundWidget(new SFWidget(this, below("/hex_mc/unnassigned_mc").c_str()));
        tab.name = static_cast<SFText*>(
            AddBoundWidget(new SFText(this, below("/hex_mc/name_txt").c_str())));
        tab.decorator = static_cast<SFImage*>(
            AddBoundWidget(new SFImage(this, below("/hex_mc/decorator_mc").c_str())));
        tab.levelUp = AddBoundWidget(new SFWidget(this, below("/level_up_message").c_str()));
        tab.ping = AddBoundWidget(new SFWidget(this, below("/ping").c_str()));
        tab.corruption =
            AddBoundWidget(new SFWidget(this, below("/hex_mc/corruption_change").c_str()));
        // These three start hidden; FillTab later brings in the level-up message and the ping, and
        // reads the ping's visibility as its state.
        for (SFWidget* hidden : {tab.levelUp, tab.ping, tab.corruption})
        {
            hidden->SetVisible(false);
        }
    }
    // A header without a text path gets no text widget, which is why Refresh tests the text before
    // writing a player name.
    const auto header = [&](const char* clip, const char* text)
    {
        Header out;
        out.clip = AddBoundWidget(new SFWidget(this, clip));
        out.clip->SetPressDelegate(
            SFWidget::Press_Release,
            fastdelegate::MakeDelegate(this, &WarRoomSquadTabs::OnButtonRelease));
        if (text != nullptr)
        {
            out.text = static_cast<SFText*>(AddBoundWidget(new SFText(this, text)));
        }
        return out;
    };
    m_selfHeader = header("/self_header_mc", "/self_header_mc/header_txt");
    m_allyHeader = header("/ally_header_mc", "/ally_header_mc/header_txt");
    m_unownedHeader = header("/unowned_header_mc", nullptr);
    m_exit = AddButton("/exit_mc");
    m_invite = AddButton("/invite_to_coop_btn_mc");
    m_invitePing = AddBoundWidget(new SFWidget(this, "/invite_to_coop_btn_mc/ping"));
    m_tutorial = AddButton("/bridge_tutorial_btn_mc");
    m_deployment = AddButton("/deployment_btn_mc");
    m_reward = AddButton("/reward_btn_mc");
    // The movie raises this event when a ping's exit animation has finished; until then the ping
    // has to stay visible for the animation to be seen.
    AddCallback(Dictionary::Instance().GetKey(kPingExitEvent),
                fastdelegate::MakeDelegate(this, &WarRoomSquadTabs::OnPingExitAnimEnded));
}

void WarRoomSquadTabs::OnRollOver(SFWidget* /*widget*/)
{
    PlayFrontEndSound(WarRoomController::kSoundRollOver);
}

void WarRoomSquadTabs::OnVisibilityChanged()
{
    // The selection is dropped on hiding as well as on showing, and before Refresh, which would
    // otherwise reapply the old one.
    SetSelectedSquad(-1);
    if (IsVisible())
    {
        Refresh();
    }
}

void WarRoomSquadTabs::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                      int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    FitWarRoomPanelPlaced(WarRoomPanelSide::Right, width, height, scale, left, top, movieWidth,
                          movieHeight);
}

// Hides the clips but leaves each tab's squad index in place, so GetTabSquad still answers for
// hidden tabs.
void WarRoomSquadTabs::HideTabsAndHeaders()
{
    for (Tab& tab : m_tabs)
    {
        tab.tab->SetVisible(false);
    }
    for (const Header* header : {&m_selfHeader, &m_allyHeader, &m_unownedHeader})
    {
        header->clip->SetVisible(false);
    }
}

void WarRoomSquadTabs::Refresh()
{
    HideTabsAndHeaders();
    for (Tab& tab : m_tabs)
    {
        // Tabs that get no squad below must not keep an old index, or the selection could match a
        // tab that is no longer shown.
        tab.squad = -1;
    }
    const CampaignState* state = CampaignManager::CurrentState();
    if (state != nullptr)
    {
        // The lists are the local player's, the partner's and the unowned squads, in the same
        // order as groupHeaders below. Outside a networked campaign the partner's list is emptied,
        // so it gets neither header nor tabs.
        CampaignState::DeploymentList lists[3];
        state->GetDeploymentOrder(&lists[0], &lists[1], &lists[2]);
        if (!CampaignManager::IsNetworkCampaign())
        {
            lists[1].clear();
        }
        // Headers appear only when there is a group besides the local player's. With three own
        // squads and nothing else the tabs start directly at kFirstTabY.
        const bool headers = !lists[1].empty() || !lists[2].empty();
        const int32_t local = GetCoopOwnerValue(0, CampaignManager::CurrentNetwork());
        const int32_t partner = GetCoopOwnerValue(1, CampaignManager::CurrentNetwork());
        const Header* groupHeaders[3] = {&m_selfHeader, &m_allyHeader, &m_unownedHeader};
        // Running top edge of the next clip. With headers of height H and tabs of height T, a
        // first group of two squads puts its header at kFirstTabY and its tabs at +H and +H+T; the
        // next group starts at +H+2T+kGroupGap. An empty group takes no space, not even the gap.
        float y = kFirstTabY;
        size_t next = 0;
        for (size_t group = 0; group < 3; ++group)
        {
            if (lists[group].empty())
            {
                continue;
            }
            const Header& header = *groupHeaders[group];
            if (headers)
            {
                header.clip->SetVisible(true);
                header.clip->SetY(y);
                if (header.text != nullptr)
                {
                    LocString name;
                    GetCoopPlayerName(name, group == 0 ? 0 : 1);
                    LocString text;
                    Localizer::FormatText(text, kHeaderFormat, name);
                    header.text->SetText(text.c_str());
                }
                y += header.clip->GetHeight();
            }
            for (const CampaignState::DeploymentSlot& slot : lists[group])
            {
                const CampaignSquad* squad = state->GetSquad(slot.squadIndex);
                if (next >= m_tabs.size() || squad == nullptr)
                {
                    continue;  // the seven tabs are used up
                }
                // The counter runs on across the groups, so a tab's number is its place in the
                // column and not a squad index: after two own squads, the first unowned one gets
                // tab 2. A skipped squad uses up no tab.
                Tab& tab = m_tabs[next++];
                FillTab(tab, slot.squadIndex, *squad, local, partner);
                tab.tab->SetY(y);
                y += tab.tab->GetHeight();
            }
            y += kGroupGap;
        }
    }
    // The same squad may now sit in another tab, so the toggle is worked out again from the stored
    // squad index.
    SetSelectedSquad(m_selectedSquad);
    // The exit button's visibility serves as the memory of whether the buttons are shown, so a
    // refresh doesn't bring back buttons that were hidden.
    RefreshButtons(m_exit->IsVisible());
}

void WarRoomSquadTabs::FillTab(Tab& tab, int32_t squadIndex, const CampaignSquad& squad,
                               int32_t local, int32_t partner)
{
    tab.tab->SetVisible(true);
    // A blueprint without this info still gets a tab, with empty folder and icon parts in the
    // image paths and a null name.
    const SquadUIExtInfo* ui = QueryOfGroupType<SquadUIExtInfo>(squad.GetEffectiveBlueprint());
    const std::string folder = ui != nullptr ? ui->textureFolder : std::string();
    const std::string icon = ui != nullptr ? ui->iconName : std::string();
    tab.hex->SetStateImage(SFButton::State_Up, (folder + "squad_tabs/" + icon).c_str());
    const int32_t owner = squad.GetOwner();
    // The local player's claim is tested first, so at most one of the three markers shows. With
    // local 1 and partner 2, a squad of owner 2 shows the ally marker and takes the "_ally"
    // decorator.
    const bool self = owner == local;
    const bool ally = !self && owner == partner;
    const bool unassigned = owner == CampaignSquad::OwnerNone;
    tab.self->SetVisible(self);
    tab.ally->SetVisible(ally);
    tab.unassigned->SetVisible(unassigned);
    tab.name->SetText(ui != nullptr ? ui->ui.screenName.c_str() : nullptr);
    const char* suffix = self ? "_self" : ally ? "_ally" : "_unassigned";
    tab.decorator->SetImage((folder + "decorators/" + icon + suffix).c_str());

    // The level-up animations play only on a change: levelUpOut is true while the message is away,
    // so repeated refreshes with points still to spend don't restart "enter". The flag belongs to
    // the tab, not to the squad in it.
    const bool points = squad.GetAvailableAttributePoints() > 0;
    if (points && tab.levelUpOut)
    {
        tab.levelUp->SetFrameLabel("enter", true);
        tab.levelUp->SetVisible(true);
        tab.levelUpOut = false;
    }
    else if (!points && !tab.levelUpOut)
    {
        tab.levelUp->SetFrameLabel("exit", true);
        tab.levelUpOut = true;
    }
    const bool isNew = squad.GetTabPing();
    if (isNew && !tab.ping->IsVisible())
    {
        tab.ping->SetVisible(true);
        tab.ping->SetFrameLabel("enter", true);
    }
    else if (!isNew && tab.ping->IsVisible())
    {
        tab.ping->SetFrameLabel("exit", true);  // the movie reports the end of the animation
    }
    tab.squad = squadIndex;
}

void WarRoomSquadTabs::RefreshButtons(bool shown)
{
    const CampaignState* state = CampaignManager::CurrentState();
    const bool networked = CampaignManager::IsNetworkCampaign();
    Net::MatchInterface* match = Match();
    m_exit->SetVisible(shown);
    m_invite->SetVisible(shown);
    // Inviting needs a connected match and a campaign that isn't networked yet. This must come
    // before the ping is worked out, because the ping reads the button's enabled state back.
    m_invite->SetEnabled(!networked && match != nullptr && match->IsConnected());
    m_invitePingShown =
        shown && m_invite->IsEnabled() && state != nullptr && HasFlag(*state, kFlagInvitePing);
    m_invitePing->SetVisible(m_invitePingShown);
    if (m_invitePingShown)
    {
        m_invitePing->SetFrameLabel("enter", true);
    }
    m_tutorial->SetVisible(shown && WarRoomTutorial::Find() != nullptr);
    m_deployment->SetVisible(shown && state != nullptr && HasFlag(*state, kFlagDeployment));
    // In a networked campaign only the host gets the reward button; a player alone needs just a
    // pending record.
    m_reward->SetVisible(shown && (!networked || (match != nullptr && match->IsHost())) &&
                         WarRoomMissionRewardDialog::FindPendingRecord() != nullptr);
}

void WarRoomSquadTabs::SetSelectedSquad(int32_t index)
{
    m_selectedSquad = index;
    for (Tab& tab : m_tabs)
    {
        // Index -1 means no selection, and unused tabs hold -1 too; without the range test they
        // would all be toggled on.
        tab.hex->SetToggledOn(tab.squad >= 0 && tab.squad == index);
    }
}

void WarRoomSquadTabs::ShowTabs(bool show)
{
    if (show)
    {
        // Hiding doesn't record which tabs and headers were up, so showing builds the column again
        // from the campaign state.
        Refresh();
        return;
    }
    HideTabsAndHeaders();
}

void WarRoomSquadTabs::SetTabsEnabled(bool enabled)
{
    for (Tab& tab : m_tabs)
    {
        // Refresh doesn't touch this setting, so it lasts until the next call, whatever squads the
        // tabs are given.
        tab.hex->SetEnabled(enabled);
    }
}

void WarRoomSquadTabs::SetSquadTabsFlag(bool on)
{
    m_squadTabsFlag = on;
}

int32_t WarRoomSquadTabs::GetTabSquad(int32_t tab) const
{
    return tab >= 0 && tab < kTabCount ? m_tabs[static_cast<size_t>(tab)].squad : -1;
}

void WarRoomSquadTabs::SetSquadOwner(int32_t squad, int32_t owner, int32_t slot)
{
    dbTracef("War Room Squad Tabs: Setting squad: %d to owner: %d", squad, owner);
    CampaignNetwork* network = CampaignManager::CurrentNetwork();
    // When the network takes the request, nothing changes here and the local state stays as it
    // was. Otherwise the change is written to the state at once and then reported.
    if (network != nullptr &&
        network->SendSquadOwner(squad, owner, slot, CampaignNetwork::kAskPolicy))
    {
        return;
    }
    if (CampaignState* state = CampaignManager::CurrentState())
    {
        state->SetSquadOwner(squad, owner, slot);
    }
    OnSquadOwnerChanged(squad, owner, slot);
}

// Expects the campaign state to hold the new owner already: it writes nothing there itself, and
// Refresh regroups the tabs from that state.
void WarRoomSquadTabs::OnSquadOwnerChanged(int32_t squad, int32_t owner, int32_t slot)
{
    if (CampaignNetwork* network = CampaignManager::CurrentNetwork())
    {
        network->SendSquadOwner(squad, owner, slot, CampaignNetwork::kReportPolicy);
    }
    Refresh();
}

void WarRoomSquadTabs::OnPingExitAnimEnded(const char* args)
{
    if (args == nullptr)
    {
        return;
    }
    for (Tab& tab : m_tabs)
    {
        // The event's argument is the clip path of the ping that finished, so the pings of other
        // tabs are left alone.
        if (tab.ping->GetClipPath() == args)
        {
            tab.ping->SetVisible(false);
        }
    }
}

// Headers and the invite button work without a controller, so they are handled before the null
// test; the buttons after it are of no use without one.
void WarRoomSquadTabs::OnButtonRelease(SFWidget* widget, const char* /*args*/)
{
    WarRoomController* controller = WarRoomController::Instance();
    for (const Tab& tab : m_tabs)
    {
        if (widget == tab.hex)
        {
            if (controller != nullptr && tab.squad >= 0)
            {
                controller->OnSquadTabButton(tab.squad, 0);
            }
            return;
        }
    }
    if (widget == m_selfHeader.clip || widget == m_allyHeader.clip ||
        widget == m_unownedHeader.clip)
    {
        PlayFrontEndSound(WarRoomController::kSoundClick);
        Net::OpenUserOverlay(GetCoopPlayerId(widget == m_selfHeader.clip ? 0 : 1));
        return;
    }
    if (widget == m_invite)
    {
        PlayFrontEndSound(WarRoomController::kSoundClick);
        Net::OpenInviteOverlay(kInviteScopeMatch, 0);
        // The first click on the invite button ends its ping. Clearing the campaign flag keeps
        // RefreshButtons from showing it again, and clearing the member keeps a second click from
        // replaying "exit".
        if (m_invitePingShown)
        {
            m_invitePing->SetFrameLabel("exit", true);
            if (controller != nullptr)
            {
                controller->SetCampaignFlag(kFlagInvitePing, false);
            }
            m_invitePingShown = false;
        }
        return;
    }
    if (controller == nullptr)
    {
        return;
    }
    if (widget == m_exit)
    {
        controller->OnExitButton(widget, 0);
    }
    else if (widget == m_tutorial)
    {
        controller->OnTutorialButton(widget, 0);
    }
    else if (widget == m_deployment)
    {
        // Done before the controller is told. The hidden deploy button also makes
        // ReturnsToBriefing false, so the deployment panel's back button leads to the map.
        if (WarRoomSquadDeployment* deployment = WarRoomSquadDeployment::Find())
        {
            deployment->ShowDeployButton(false);  // the panel only shows the squads
        }
        controller->OnDeploymentButton(widget, 0);
    }
    else if (widget == m_reward)
    {
        controller->OnRewardButton(widget, 0);
    }
}
