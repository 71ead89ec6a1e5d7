#pragma once

// The party's jobs: hosting, joining (after leaving the parties this machine is connected to)
// and leaving a party. Each belongs to one party id, runs on the network job driver from its
// creation to the step that answers finished, and reports its outcome as one party event (host
// and join) or by leaving the party idle (leave). The online side of each (the party's lobby)
// is the party service's job, which the party's job waits for; the peer side is the party's
// session. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/partyservicejobs.h"
#include "shared/network/internal/interfaces/party/partyadvertisement.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/session/sessionevent.h"

namespace Net
{
class AsyncJobDriver;
class PartyInternal;
struct PartyContext;

// The party job named `name` of the party on the driver, other than `exclude`; null when none
// runs (or without a driver).
PartyAsyncJob* FindPartyJob(const AsyncJobDriver* driver, const char* name, uint64_t partyID,
                            const AsyncJob* exclude = nullptr);

// The name a party join result prints with: the shared join results' names where the party
// produces them, "unknown" for the rest.
const char* PartyJoinResultName(int32_t result);

// The common part: the party object and the party's context, looked up at every step (the
// party may be destroyed while a job runs). The platform's lobby job a job waits for writes
// into the waiting job's fields; both live on the same driver, which deletes them together.
class PartyJob : public PartyAsyncJob
{
public:
    PartyJob(const char* name, PartyInternal& party, uint64_t partyID);

protected:
    PartyInternal& Party() const { return m_party; }
    PartyContext* Context() const;
    bool OtherJobRunning(const char* name) const;
    bool ServiceJobRunning(const char* name) const;

    int32_t m_state = 0;

private:
    PartyInternal& m_party;
};

// Hosting: the party's record, its lobby through the party service, then the session hosting
// at the lobby's address. Ends with a HostPartyEvent carrying the HostResult.
class HostPartyAsync : public PartyJob
{
public:
    enum HostResult : int32_t
    {
        kHosting = 0,
        kLeaving = 1,  // also: the session dropped while hosting started
        kJoining = 2,
        kNoLocalStation = 3,
        kAlreadyHosting = 4,
        kMemberElsewhere = 5,
        kLocalFailure = 6,  // no record, or the session would not host
        kOnlineFailure = 7,
    };

    HostPartyAsync(PartyInternal& party, const PartyInfo& request);
    JobState Process() override;

private:
    JobState Start();
    JobState WaitForLobby();
    JobState WaitForSession();
    JobState Complete(int32_t result);

    PartyInfo m_request;
    std::vector<uint8_t> m_customData;  // the host's own join data
    bool m_createdInfo = false;
    bool m_onlineOk = false;  // written by the party service's job
};

// Joining: the party's lobby through the party service, then the session connected to the host
// at the lobby's address, then the host's answer (at most kHostAnswerSeconds). Ends with a
// JoinPartyEvent carrying the join result.
class JoinPartyAsync : public PartyJob
{
public:
    // As long as a match join waits for its host's answer.
    static constexpr int64_t kHostAnswerSeconds = 60;

    JoinPartyAsync(PartyInternal& party, const PartyAdvertisement& target,
                   std::vector<uint64_t> reservedBy, bool creatorFlag);
    JobState Process() override;

    // The session's outcome of the connection attempt.
    void SetOutcome(const SessionReason& outcome);

private:
    JobState Start();
    JobState WaitForLobby();
    JobState Connect();
    JobState WaitForHost();
    JobState Complete(int32_t result, bool destroyInfo);

    PartyAdvertisement m_target;
    std::vector<uint64_t> m_reservedBy;
    bool m_creatorFlag;
    int32_t m_serviceResult = 6;  // written by the party service's job
    SessionReason m_outcome{-1, "INVALID"};
    int64_t m_startTime = 0;
};

// Waits until every party is idle (the connected ones are left when it is made), then starts
// the JoinPartyAsync.
class DisconnectAndJoinPartyAsync : public PartyJob
{
public:
    DisconnectAndJoinPartyAsync(PartyInternal& party, const PartyAdvertisement& target,
                                std::vector<uint64_t> reservedBy, bool creatorFlag);
    JobState Process() override;

private:
    PartyAdvertisement m_target;
    std::vector<uint64_t> m_reservedBy;
    bool m_creatorFlag;
};

// Leaving: the session disconnected and the lobby left, then every station dropped.
class LeavePartyAsync : public PartyJob
{
public:
    LeavePartyAsync(PartyInternal& party, uint64_t partyID);
    JobState Process() override;
};
}  // namespace Net
