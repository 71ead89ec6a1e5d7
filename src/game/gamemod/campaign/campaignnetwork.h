#pragma once

// The network state of a co-operative campaign: the id of the campaign's online session, all
// ones while there is none. Read and written under its own lock from the front end and the
// game session.

#include <cstdint>
#include <mutex>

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

private:
    // Whether this machine is a guest whose changes the host makes (never yet: no message layer
    // links a partner).
    bool IsGuest() const;

    mutable std::mutex m_lock;  // guards m_id
    uint64_t m_id = kNoID;
    // campaignnetwork.cpp: whether the campaign message layer has linked a partner (guarded by
    // m_lock); no layer links one yet.
    bool m_partnerConnected = false;
};

// False when there is no campaign network; otherwise whether its id is set (not all ones).
bool CampaignNetworkHasValidID(const CampaignNetwork* network);
