// The match's seating, slot requests and swaps: the least form. Every player without a slot
// takes the first open one; slot requests, swap requests and swap replies are read and dropped.

#include "engine/debug/trace.h"
#include "shared/network/internal/interfaces/match/matchbodyreader.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/internal/interfaces/moveslotbehavior.h"

namespace Net
{
namespace
{
class ClearingMoveSlotBehavior final : public MoveSlotBehavior
{
public:
    void FillFromSlot(PeerSlotRecord& record, const SlotRecord&) const override
    {
        record = PeerSlotRecord();
    }
};
}  // namespace

MoveSlotBehavior* MatchInternal::NewDefaultMoveSlotBehavior()
{
    return new ClearingMoveSlotBehavior();
}

void MatchInternal::UpdateSlotInfo(std::vector<MatchSlotInfo>& displaced)
{
    displaced.clear();
    if (!IsHost() || m_matchInfo == nullptr)
    {
        return;
    }
    std::vector<MatchSlotInfo>& slots = m_matchInfo->slots;
    NumberMatchSlots(slots);
    for (MatchSlotInfo& slot : slots)
    {
        if (slot.userID != 0 && FindStationOfUser(slot.userID) == nullptr)
        {
            slot.userID = 0;
            slot.name.clear();
            slot.isReady = false;
        }
    }
    for (const StationInfo& station : m_matchInfo->stations)
    {
        for (const MatchPlayerInfo& player : station.players)
        {
            bool seated = false;
            for (const MatchSlotInfo& slot : slots)
            {
                seated = seated || slot.userID == player.userID;
            }
            for (MatchSlotInfo& slot : slots)
            {
                if (!seated && slot.userID == 0 && slot.status == kSlotPlayer &&
                    slot.reservedByUserID == 0)
                {
                    slot.userID = player.userID;
                    slot.name = player.name;
                    seated = true;
                }
            }
        }
    }
}

int32_t MatchInternal::SetSlot(int32_t slot, int32_t status, uint8_t, uint8_t, uint8_t, uint8_t,
                               const std::vector<uint8_t>*, bool, bool)
{
    if (m_matchInfo == nullptr || slot < 0 ||
        static_cast<size_t>(slot) >= m_matchInfo->slots.size())
    {
        return kSlotClosed;
    }
    MatchSlotInfo& entry = m_matchInfo->slots[static_cast<size_t>(slot)];
    if (!IsHost())
    {
        return entry.status;
    }
    entry.status = status;
    std::vector<MatchSlotInfo> displaced;
    UpdateSlotInfo(displaced);
    UpdateMatchInfo();
    return entry.status;
}

bool MatchInternal::SwapSlots(int32_t, int32_t)
{
    return false;
}

void MatchInternal::RequestSlot(uint64_t userID, int32_t slot, uint8_t teamID, uint8_t factionID,
                                uint8_t raceID, const std::vector<uint8_t>& metaData)
{
    PlayerSlotRequest request;
    request.userID = userID;
    request.slot = slot;
    request.teamID = teamID;
    request.factionID = factionID;
    request.raceID = raceID;
    request.metaData.assign(metaData.begin(), metaData.end());
    if (IsHost())
    {
        HandleSlotRequest(request);
        return;
    }
    SendToHost(MatchMessageBodies::BuildPlayerSlotRequest(request));
}

void MatchInternal::OnPlayerSlotRequest(uint64_t, const std::vector<uint8_t>& message)
{
    PlayerSlotRequest request;
    if (!ReadMatchBody(message, request))
    {
        dbTracef("corrupt PlayerSlotRequest rejected");
        return;
    }
    HandleSlotRequest(request);
}

void MatchInternal::HandleSlotRequest(const PlayerSlotRequest&) {}

void MatchInternal::OnSwapSlotRequest(uint64_t, const std::vector<uint8_t>& message)
{
    SwapSlotRequest request;
    if (!ReadMatchBody(message, request))
    {
        dbTracef("corrupt PlayerSlotRequest rejected");
        return;
    }
    HandleSwapSlotRequest(request);
}

void MatchInternal::HandleSwapSlotRequest(const SwapSlotRequest&) {}

void MatchInternal::ReplySwapSlotEx(uint32_t requestID, uint32_t reply, uint8_t teamID,
                                    uint8_t factionID, uint8_t raceID,
                                    const std::vector<uint8_t>& metaData)
{
    SwapSlotReplyToHost answer;
    answer.requestID = requestID;
    answer.reply = static_cast<int32_t>(reply);
    answer.teamID = teamID;
    answer.factionID = factionID;
    answer.raceID = raceID;
    answer.metaData.assign(metaData.begin(), metaData.end());
    if (IsHost())
    {
        HandleSwapSlotReplyToHost(answer);
        return;
    }
    SendToHost(MatchMessageBodies::BuildSwapSlotReplyToHost(answer));
}

void MatchInternal::OnSwapSlotReplyToHost(uint64_t, const std::vector<uint8_t>& message)
{
    SwapSlotReplyToHost reply;
    if (!ReadMatchBody(message, reply))
    {
        dbTracef("corrupt OnMMT_PlayerSwapSlotReply_To_Host rejected");
        return;
    }
    HandleSwapSlotReplyToHost(reply);
}

void MatchInternal::HandleSwapSlotReplyToHost(const SwapSlotReplyToHost&) {}

void MatchInternal::OnSwapSlotReplyToPlayer(uint64_t, const std::vector<uint8_t>& message)
{
    SwapSlotReplyToPlayer reply;
    if (!ReadMatchBody(message, reply))
    {
        dbTracef("corrupt OnMMT_PlayerSwapSlotReply_To_Player rejected");
        return;
    }
    HandleSwapSlotReplyToPlayer(reply);
}

void MatchInternal::HandleSwapSlotReplyToPlayer(const SwapSlotReplyToPlayer&) {}

bool MatchInternal::SwapSlotsForRequest(uint32_t, const SwapSlotReplyToHost&)
{
    return false;
}

void MatchInternal::ReleaseGroupReservation(uint64_t leaderID, std::vector<uint64_t>& seatedUsers)
{
    if (m_matchInfo == nullptr)
    {
        return;
    }
    for (MatchSlotInfo& slot : m_matchInfo->slots)
    {
        if (slot.reservedByUserID == leaderID)
        {
            slot.reservedByUserID = 0;
            if (slot.userID != 0 && slot.userID != leaderID)
            {
                seatedUsers.push_back(slot.userID);
            }
        }
    }
}
}  // namespace Net
