// Stand-in bodies of the party's slot logic and of the party's jobs, until they are built.
#include "shared/network/internal/interfaces/party/partyinternal.h"

namespace Net
{
void PartyInternal::SetMaxPlayers(uint64_t, uint32_t) {}

int32_t PartyInternal::SetSlotStatus(uint64_t partyID, int32_t, int32_t, uint8_t,
                                     const std::string*)
{
    (void)partyID;
    return 1;
}

void PartyInternal::RequestSlot(uint64_t, uint64_t, int32_t, uint8_t, const std::string&) {}

void PartyInternal::ReplySwapSlot(uint64_t, uint32_t, uint8_t) {}

void PartyInternal::RefreshPings(PartyContext&) {}

void PartyInternal::UpdateSlotInfo(PartyContext&, const PartySlotRequestInfo*) {}

void PartyInternal::HandleSlotRequest(PartyContext&, const PartySlotRequestInfo&) {}

void PartyInternal::HandleSwapReplyToHost(PartyContext&, uint32_t, uint8_t) {}

bool PartyInternal::PerformSwap(PartyContext&, uint32_t)
{
    return false;
}

void PartyInternal::PlaceInReservedSlot(PartyContext&, const PartyJoinData&) {}

void PartyInternal::ClearReservations(PartyContext&, uint64_t) {}

// Admits every station.
bool PartyConnectionCallback::ValidateCustomData(const std::vector<uint8_t>&, uint64_t, uint32_t,
                                                 SessionReason& reason)
{
    reason = SessionReason{-1, "INVALID"};
    return true;
}

bool PartyInternal::PartyJobRunning(const char*, uint64_t) const
{
    return false;
}

bool PartyInternal::StartHostPartyJob(uint64_t, uint32_t, bool)
{
    return false;
}

void PartyInternal::StartJoinPartyJob(const PartyAdvertisement&, const std::vector<uint64_t>&) {}

void PartyInternal::StartLeavePartyJob(uint64_t) {}

void PartyInternal::OnConnectionOutcome(uint64_t, const SessionReason&) {}

void PartyInternal::CancelPartyAdvertisementUpdates(uint64_t) {}
}  // namespace Net
