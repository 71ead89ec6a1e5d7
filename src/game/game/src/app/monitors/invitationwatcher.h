#pragma once

// The monitor of the "joining" box an accepted invitation opens (a box without buttons, title
// 9098819 and text 9098820). It listens to the online layer until the join the invitation
// started answers, then moves the front end to the screen of what was joined, or back to the
// main menu with an error box, and lets the box close at the next poll. Only the answer for
// the invitation's own group and group type counts (1 match, 2 party, 4 chat channel); a join
// answer with result 6 (a join already under way) keeps it waiting. A join that has not
// answered after kJoinTimeoutMs (the online layer's own join limit) is given up the same way
// as a failed one, so the box cannot stay up for ever. Main thread; the services are
// MonitorServices::Instance().

#include <cstdint>
#include <functional>

#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/gameobj/messageboxstatemonitor.h"
#include "shared/network/core/listener.h"

class InvitationWatcher : public MessageBoxStateMonitor,
                          public Net::AdvertisementListener,
                          public Net::InvitationListener,
                          public Net::PartyListener,
                          public Net::ChatListener
{
public:
    static constexpr int32_t kGroupMatch = 1;
    static constexpr int32_t kGroupParty = 2;
    static constexpr int32_t kGroupChat = 4;

    static constexpr int64_t kJoinTimeoutMs = 60000;
    // A join answer with this result: another join is under way; keep waiting.
    static constexpr int32_t kJoinInProgress = 6;

    static constexpr uint32_t kWaitTitle = 9098819;
    static constexpr uint32_t kWaitText = 9098820;
    static constexpr uint32_t kErrorTitle = 550001;
    static constexpr uint32_t kChannelErrorText = 557005;
    static constexpr int32_t kChannelErrorStatus = 5;
    static constexpr uint32_t kInvalidScenarioTitle = 9119254;
    static constexpr uint32_t kInvalidScenarioText = 9119255;
    static constexpr uint32_t kCancelledTitle = 559123;
    static constexpr uint32_t kCancelledText = 1007;
    static constexpr uint32_t kCancelledCountsText = 555048;

    // Match kinds of the joined match's information.
    static constexpr int32_t kMatchCampaign = 0;
    static constexpr int32_t kMatchSurvival = 2;

    // Event kinds that count.
    static constexpr int32_t kAdvertisementJoin = 0;
    static constexpr int32_t kPartyJoin = 3;
    static constexpr int32_t kInvitationCancelled = 1;
    static constexpr int32_t kInvitationReply = 2;
    static constexpr int32_t kChatJoinChannel = 6;

    static constexpr const char* kMainMenuScreen = "main_menu";
    static constexpr const char* kCampaignScreen = "campaign_save_game_selection_form";
    static constexpr const char* kSurvivalScreen = "bastion_matchmaking";
    static constexpr const char* kGameSetupScreen = "game_setup_movie";
    static constexpr const char* kMatchMakingScreen = "matchmaking";

    // `startJoin`, when given, starts the join at the first poll (the watcher is listening by
    // then, so an answer that comes at once is heard).
    InvitationWatcher(uint64_t groupId, int32_t groupType, std::function<void()> startJoin = {});
    ~InvitationWatcher() override;

    // kClose once done, else kKeepWaiting (after the time-out: done).
    int32_t Poll(int32_t boxId) override;

    void OnAdvertisementEvent(const Net::AdvertisementEvent& event) override;
    void OnPartyEvent(const Net::PartyEvent& event) override;
    void OnInvitationEvent(const Net::InvitationEvent& event) override;
    void OnChatEvent(const Net::ChatEvent& event) override;

    // Back to the main menu, unless the front end shows it already (or has no transition
    // form).
    void OnJoiningFailed();
    // Readies the front end for a new screen.
    void RestoreFrontEndScreens();

    bool IsDone() const { return m_done; }

private:
    void CleanUp();
    void ErrorBox(int32_t resultCode);
    // Stores the survival rating once the survival data is loaded, then moves to the survival
    // matchmaking screen.
    void EnterSurvival();

    MonitorServices& m_services;
    uint64_t m_groupId;
    int32_t m_groupType;
    std::function<void()> m_startJoin;
    int64_t m_startMs;
    bool m_done = false;
};
