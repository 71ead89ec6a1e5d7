#pragma once

// The network state of a co-operative campaign: the id of the campaign's online session, all
// ones while there is none. Read and written under its own lock from the front end and the
// game session.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

class CampaignState;

class CampaignNetwork
{
public:
    static constexpr uint64_t kNoID = 0xFFFFFFFFFFFFFFFFull;

    uint64_t GetID() const;
    void SetID(uint64_t id);

    // Campaign message 17 (after a save that notifies the partner) and 20 (a co-operative
    // campaign game is left) to the partner; nothing while no partner is connected.
    static constexpr int32_t kSaveNoticeMessage = 17;
    static constexpr int32_t kLeaveNoticeMessage = 20;
    void SendSaveNotice();
    void SendLeaveNotice();

    // ---- War Room: the mission the host announces for launch
    // The host's request that the partner launch the active mission of that index (-1: the
    // launch is withdrawn), kept until the next one; without a linked partner it is only kept.
    void SendLaunchMission(int32_t index);
    int32_t GetAnnouncedLaunchMission() const;

    // ---- War Room: planet reveals
    // The planet of the campaign state's index became visible (flag 1) or not (0). Without a
    // partner the change is applied to the running campaign's state at once.
    void SendPlanetFlag(int32_t planetIndex, int32_t flag);
    // The War Room changes the current planet: the partner follows; without one nothing is
    // sent (the War Room changes its own state).
    void SendPlanetChange(int32_t planetIndex);

    // ---- War Room: the deployment's, squad tabs' and reward dialog's requests
    // Policy 0 asks: a guest's change goes to the host as a request and the answer true says
    // it was taken (the caller leaves its campaign state alone until the host reports back);
    // false says this machine decides (no partner, or the host) and the caller applies the
    // change at once. Policy 1 reports an applied change to the partner (nothing without one)
    // and answers false.
    static constexpr int32_t kAskPolicy = 0;
    static constexpr int32_t kReportPolicy = 1;
    bool SendDeploymentMode(int32_t squadIndex, int32_t mode, int32_t policy);
    bool SendSquadOwner(int32_t squadIndex, int32_t owner, int32_t slot, int32_t policy);
    // The reward chosen in the last completed-mission record, and the reward given (the
    // group's id and blueprint type), to the partner; nothing without one.
    void SendRewardChoiceIndex(int32_t index);
    void SendReward(uint32_t groupId, int32_t blueprintType);

    // ---- War Room: wargear and attribute point requests
    // The squad window's changes of a campaign, asked as requests. Without a partner the
    // change is made on the given state at once (main thread): Applied when the state took it,
    // Refused when the state refused it (nothing changed). A co-operative guest's request goes
    // to the host instead (Requested, nothing changed here); the host's report of the change
    // reaches the squad window later.
    enum class RequestResult
    {
        Applied,
        Refused,
        Requested,
    };
    RequestResult SendEquip(CampaignState& state, int32_t squad, int32_t slot, int32_t type,
                            int32_t cell);
    RequestResult SendUnequip(CampaignState& state, int32_t squad, int32_t slot, int32_t cell);
    RequestResult SendMoveItem(CampaignState& state, int32_t type, int32_t from, int32_t to);
    RequestResult SendEquipSwap(CampaignState& state, int32_t squad, int32_t slot, int32_t type,
                                int32_t cell);
    // The item leaves the campaign for good (CampaignState::DestroyWargear); what the squad
    // gives up with it goes back to the inventory. Refused for an empty place and for wargear
    // that may not be destroyed.
    RequestResult SendThrowAwayItem(CampaignState& state, int32_t type, int32_t cell);
    RequestResult SendThrowAwayEquipped(CampaignState& state, int32_t squad, int32_t slot);
    // Attribute points (tracks 0..4); the items the squad's new points release go back to the
    // inventory.
    RequestResult SendSpendPoint(CampaignState& state, int32_t squad, int32_t track);
    RequestResult SendUndoPoints(CampaignState& state, int32_t squad);
    RequestResult SendResetPoints(CampaignState& state, int32_t squad);

    // ---- War Room: the partner's waiting notices and the busy flag
    // Texts the partner's campaign messages brought for the lobby chat, oldest first.
    void PushNotice(std::u16string text);
    bool HasPendingNotice() const;
    // The oldest text, removed; empty when there is none.
    std::u16string PopNotice();
    // Set while a campaign-state exchange with the partner is under way; the entry forms do
    // not open the War Room meanwhile.
    bool IsBusy() const;
    void SetBusy(bool busy);
    // Campaign message 16 to the host: this partner waits at the save selection. The request
    // is counted; it travels once the message layer links a partner.
    static constexpr int32_t kWaitingNoticeMessage = 16;
    void SendWaitingNotice();
    int32_t GetWaitingNoticeRequests() const;

private:
    // Whether a request of policy 0 goes to the host: a partner is linked and this machine
    // does not host the campaign's match.
    bool IsGuestRequest(int32_t policy) const;

    mutable std::mutex m_lock;  // guards m_id
    uint64_t m_id = kNoID;
    // campaignnetwork.cpp: whether the campaign message layer has linked a partner (guarded by
    // m_lock); no layer links one yet.
    bool m_partnerConnected = false;
    int32_t m_launchMission = -1;  // guarded by m_lock
    // The partner's waiting notices (guarded by m_lock)
    std::deque<std::u16string> m_notices;
    bool m_busy = false;
    int32_t m_waitingNoticeRequests = 0;
};

// False when there is no campaign network; otherwise whether its id is set (not all ones).
bool CampaignNetworkHasValidID(const CampaignNetwork* network);
