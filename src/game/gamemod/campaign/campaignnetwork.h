#pragma once

// The network state of a co-operative campaign: the id of the campaign's online session, all
// ones while there is none. Read and written under its own lock from the front end and the
// game session.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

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
    mutable std::mutex m_lock;  // guards m_id
    uint64_t m_id = kNoID;
    // campaignnetwork.cpp: whether the campaign message layer has linked a partner (guarded by
    // m_lock); no layer links one yet.
    bool m_partnerConnected = false;
    // ---- War Room: the partner's waiting notices (guarded by m_lock)
    std::deque<std::u16string> m_notices;
    bool m_busy = false;
    int32_t m_waitingNoticeRequests = 0;
};

// False when there is no campaign network; otherwise whether its id is set (not all ones).
bool CampaignNetworkHasValidID(const CampaignNetwork* network);
