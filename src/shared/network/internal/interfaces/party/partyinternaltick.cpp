#include "shared/network/internal/interfaces/party/partyinternal.h"

#include "engine/debug/trace.h"

namespace Net
{
JobState PartyInternal::Process()
{
    return kJobWaiting;
}

void PartyInternal::ProcessSession(PartyContext&) {}

void PartyInternal::HandleSessionEvent(PartyContext&, const SessionEvent&) {}

void PartyInternal::AddStation(PartyContext&, const NewPeerAcceptedEventEx&) {}

void PartyInternal::OnHostMigration(PartyContext&, const PeerHostMigrationEvent&) {}

void PartyInternal::UpdatePartyInfo(PartyContext&) {}

void PartyInternal::RemoveStation(uint64_t, uint64_t, const SessionReason&) {}

void PartyInternal::RemoveStationFromInfo(uint64_t, uint64_t, const SessionReason&) {}

void PartyInternal::RemoveAllPeers(uint64_t) {}

void PartyInternal::CompleteHostMigration(uint64_t, const std::string&) {}
}  // namespace Net
