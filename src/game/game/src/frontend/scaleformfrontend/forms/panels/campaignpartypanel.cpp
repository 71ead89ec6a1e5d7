/*
 * Fills the panel's movie list from the match layer and reacts to match events and row clicks.
 * Showing the form and each match information update run the same sequence: the rows are sent,
 * then the voice states, then the visibility. Row numbers are positions in the list that
 * GetPlayers returns, and SendPartyList, RefreshVoice and OnItemClick each fetch that list anew,
 * so they agree only while its order holds.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/campaignpartypanel.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/debug/trace.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/lobbylists.h"
#include "game/game/src/frontend/scaleformfrontend/partypanellists.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/matchplayerinfo.h"
#include "shared/network/internal/interfaces/matchslotinfo.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

CampaignPartyPanel::CampaignPartyPanel(SFMovie* movie) : BaseForm(movie) {}

CampaignPartyPanel::~CampaignPartyPanel() = default;

Net::MatchInterface* CampaignPartyPanel::Match() const
{
    // A match layer given by SetMatch wins; otherwise the helper is asked on each call. The result
    // can be null, so the callers test it.
    return m_match != nullptr ? m_match : FEHelper::GetMatchInterface();
}

Net::VoiceInterface* CampaignPartyPanel::Voice() const
{
    return m_voice != nullptr ? m_voice : FEHelper::GetVoiceInterface();
}

void CampaignPartyPanel::Initialize(const ChildRequest& /*request*/)
{
    // Bound before the rows are sent, so that a row has its click handler once it appears.
    RegisterHandler("OnItemClick",
                    fastdelegate::MakeDelegate(this, &CampaignPartyPanel::OnItemClick));
    SendPartyList();
    RefreshVoice();
    ShowWhenConnected();
}

void CampaignPartyPanel::ShowWhenConnected()
{
    const Net::MatchInterface* match = Match();
    SetClipVisible(match != nullptr && match->IsConnected());
}

void CampaignPartyPanel::OnMatchEvent(const Net::MatchEvent& event)
{
    switch (event.kindType)
    {
        case Net::kMatchEventRemovePlayer:
            // Only the local player's own departure hides the panel. When another player leaves,
            // the rows stay as they are until the next match information update.
            if (const auto* removed = dynamic_cast<const Net::RemovePlayerEvent*>(&event);
                removed != nullptr && removed->departure.isLocal)
            {
                SetClipVisible(false);
            }
            return;
        case Net::kMatchEventMatchInfoUpdated:
            SendPartyList();
            RefreshVoice();
            ShowWhenConnected();
            return;
        default:
            return;
    }
}

void CampaignPartyPanel::SendPartyList()
{
    std::vector<FEHelpers::PartyPanelEntry> entries;
    const Net::MatchInterface* match = Match();
    std::vector<Net::MatchPlayerInfo> players;
    if (match != nullptr)
    {
        match->GetPlayers(players);
    }
    Net::StationInfo local;
    // `local` is filled only when this succeeds, so haveLocal guards the station comparison below;
    // without it no row gets the first flag.
    const bool haveLocal = match != nullptr && match->GetLocalStation(local);
    for (const Net::MatchPlayerInfo& player : players)
    {
        FEHelpers::PartyPanelEntry entry;
        entry.id = std::to_string(player.userID);
        entry.name = player.name;
        entry.number = player.slot.slotIndex;
        entry.firstFlag = haveLocal && player.stationID == local.stationID;
        entry.value = player.slot.currentPingMS;
        entries.push_back(std::move(entry));
    }
    // Without a match the list is still sent, with no rows.
    FEHelpers::SendPartyPanelList(*this, entries);
}

void CampaignPartyPanel::RefreshVoice()
{
    const Net::MatchInterface* match = Match();
    if (match == nullptr)
    {
        return;
    }
    std::vector<Net::MatchPlayerInfo> players;
    match->GetPlayers(players);
    Net::VoiceInterface* voice = Voice();
    for (size_t row = 0; row < players.size(); ++row)
    {
        const Net::MatchPlayerInfo& player = players[row];
        const int32_t state = voice != nullptr ? voice->GetTalkerState(player.userID)
                                               : Net::VoiceInterface::kTalkerNoVoice;
        // The row is the loop index, so the players are taken in the order of GetPlayers, as in
        // SendPartyList; sorting or filtering in one of the two would put the voice indicators on
        // the wrong rows.
        UpdateVoice(static_cast<int32_t>(row), player.slot.status == Net::kSlotObserver, state);
    }
}

void CampaignPartyPanel::OnItemClick(const char* args)
{
    const Net::MatchInterface* match = Match();
    std::vector<Net::MatchPlayerInfo> players;
    if (match != nullptr)
    {
        match->GetPlayers(players);
    }
    const int32_t row = args != nullptr ? std::atoi(args) : -1;
    // Null arguments gave -1 above. The sign is tested before the cast, since a negative row cast
    // to size_t would become huge. The upper bound also catches a click on a row whose player has
    // left since the list was sent.
    if (row < 0 || static_cast<size_t>(row) >= players.size())
    {
        return;
    }
    PopupMenuManager* popup = FEHelper::GetPopupMenuManager();
    if (popup == nullptr)
    {
        dbTracef("CampaignPartyPanel::OnItemClick - no popup menu");
        return;
    }
    const Net::MatchPlayerInfo& player = players[static_cast<size_t>(row)];
    PopupMenuInfo menu;
    menu.title = LocString(player.name);
    FEHelpers::PopupMenuHelper::AddViewProfileItem(menu, player.userID);
    popup->Show(menu);
}
