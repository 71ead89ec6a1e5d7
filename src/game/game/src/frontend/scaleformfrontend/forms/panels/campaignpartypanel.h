#pragma once

// The campaign party panel ("campaign_party_panel"): the players of a co-operative campaign
// match, one row each, with their voice indicators. It is visible exactly while the match
// layer is connected to a match; it is filled again when the match's information changes and
// hides when the local player is removed from the match. Main thread.

#include <cstdint>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "shared/network/core/listener.h"

namespace Net
{
class MatchInterface;
class VoiceInterface;
}  // namespace Net

class CampaignPartyPanel : public BaseForm, public Net::MatchListener
{
public:
    static constexpr const char* kFormId = "campaign_party_panel";

    explicit CampaignPartyPanel(SFMovie* movie);
    ~CampaignPartyPanel() override;

    // Show: binds "OnItemClick", sends the list and the voice indicators, and is visible
    // exactly while connected.
    void Initialize(const ChildRequest& request) override;
    // Player removed (1) with the local-player mark: hidden. Match information updated (4):
    // list and voice sent again, visible exactly while connected. Others: nothing.
    void OnMatchEvent(const Net::MatchEvent& event) override;
    // "<row index>": the player's popup (gamer card).
    void OnItemClick(const char* args);

    // "Receive_PopulateList" with one row per match player.
    void SendPartyList();
    // One "Receive_UpdateVoice" per match player: row, whether its slot is an observer's,
    // its voice state.
    void RefreshVoice();

    // The match layer and voice (the network manager's by default).
    void SetMatch(Net::MatchInterface* match) { m_match = match; }
    void SetVoice(Net::VoiceInterface* voice) { m_voice = voice; }

private:
    Net::MatchInterface* Match() const;
    Net::VoiceInterface* Voice() const;
    void ShowWhenConnected();

    Net::MatchInterface* m_match = nullptr;
    Net::VoiceInterface* m_voice = nullptr;
};
