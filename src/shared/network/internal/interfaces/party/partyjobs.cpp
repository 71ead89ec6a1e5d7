/*
 * Runs hosting, joining, switching and leaving a party as jobs that are polled step by step and
 * return kJobWaiting until they are done. PartyInternal starts them and finds running ones by name
 * and party ID, which is also how the jobs keep out of each other's way. Hosting and joining
 * create the party's record, start a service job for the lobby, wait until it is gone, and only
 * then open the session. Their Complete methods drop the record where needed and post the result
 * as an event. Jobs hold the party's ID and look its context up anew, since the party may vanish
 * between polls.
 */
#include "shared/network/internal/interfaces/party/partyjobs.h"

#include <iterator>
#include <utility>

#include "engine/debug/trace.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/party/partyevents.h"
#include "shared/network/internal/interfaces/party/partyinternal.h"
#include "shared/network/internal/interfaces/partyslots.h"

namespace Net
{
namespace
{
// Reasons the jobs give the session.
const SessionReason kHostReset{PartyInternal::kReasonReset,
                               "AdvertisementInternal::ResetSession()"};
// The four reasons share one code and differ only in their text, so the text alone tells them
// apart.
const SessionReason kJoinReset{PartyInternal::kReasonReset, "PartyInternal::ResetSession()"};
const SessionReason kUserDisconnect{PartyInternal::kReasonReset, "User_Disconnect"};
const SessionReason kJoinTimeout{PartyInternal::kReasonReset, "JoinTimeout"};

// Join results (the shared join enumeration's values the party produces).
enum JoinResult : int32_t
{
    // The values index the name table in PartyJoinResultName, so a changed number also changes the
    // name that is logged.
    kJoined = 0,
    kNoSuchLobby = 1,
    kPartyExpired = 2,
    kHostResponseTimeout = 3,
    kConnectFailed = 4,
    kDisconnecting = 5,
    kJoinInProgress = 6,
    kNotLoggedIn = 7,
    kHosting = 8,
    kInParty = 10,
    kServerCallFailed = 12,
    kNATFailure = 13,
    kNoSlotAvailable = 23,
    kNotJoinable = 26,
};
// The host's refusal codes, and how far they lie from the join results.
constexpr int32_t kFirstRefusal = 100;
constexpr int32_t kLastRefusal = 112;
// Works out as -86: refusal 100 becomes result 14 and refusal 112 becomes 26, kNotJoinable. The
// whole range lands inside the name table.
constexpr int32_t kRefusalToResult = 14 - kFirstRefusal;

// The party service's join outcome as the party's join result.
int32_t JoinResultOfService(int32_t serviceResult)
{
    // Called only for results other than kJoined. A value without a case of its own is reported as
    // a failed server call.
    switch (serviceResult)
    {
        case ServiceJoinPartyAsync::kGone:
            return kNoSuchLobby;
        case 2:
            return kNATFailure;
        case ServiceJoinPartyAsync::kRefused:
            return kNotJoinable;
        case ServiceJoinPartyAsync::kFull:
            return kNoSlotAvailable;
        default:
            return kServerCallFailed;
    }
}

// A missing party or session reads as STATE_INVALID, so the waiting job needs no null checks of
// its own.
SessionControl::State StateOf(const PartyContext* context)
{
    return context != nullptr && context->session != nullptr ? context->session->GetState()
                                                             : SessionControl::STATE_INVALID;
}
}  // namespace

// Returns the first job with this name that belongs to the party, or null when there is none or no
// driver. The cast skips jobs of the same name that are not party jobs, and exclude lets a job
// search for others of its own kind.
PartyAsyncJob* FindPartyJob(const AsyncJobDriver* driver, const char* name, uint64_t partyID,
                            const AsyncJob* exclude)
{
    if (driver == nullptr)
    {
        return nullptr;
    }
    AsyncJobDriver::JobList jobs;
    driver->CollectJobs(jobs, name);
    for (const AsyncJobDriver::JobEntry& entry : jobs)
    {
        if (entry.job == exclude)
        {
            continue;
        }
        auto* job = dynamic_cast<PartyAsyncJob*>(entry.job);
        if (job != nullptr && job->GetPartyID() == partyID)
        {
            return job;
        }
    }
    return nullptr;
}

const char* PartyJoinResultName(int32_t result)
{
    static constexpr const char* kNames[] = {
        "JoinEvent::R_Success",           "unknown",
        "JoinEvent::R_PartyExpired",      "JoinEvent::R_HostResponseTimeout",
        "JoinEvent::R_ConnectFailed",     "JoinEvent::R_Disconnecting",
        "JoinEvent::R_JoinInProgress",    "JoinEvent::R_NotLoggedIn",
        "JoinEvent::R_Hosting",           "unknown",
        "JoinEvent::R_InParty",           "JoinEvent::R_NetworkNotReady",
        "JoinEvent::R_ServerCallFailed",  "JoinEvent::R_NATFailure",
        "JoinEvent::R_PasswordMismatch",  "JoinEvent::R_DevModeMismatch",
        "JoinEvent::R_ModNameMismatch",   "JoinEvent::R_ModVersionMismatch",
        "JoinEvent::R_AppCRCMismatch",    "JoinEvent::R_ModDLLNameMismatch",
        "JoinEvent::R_ModDLLCRCMismatch", "JoinEvent::R_DataCRCMismatch",
        "JoinEvent::R_UnImplemented",     "JoinEvent::R_NoSlotAvailable",
        "JoinEvent::R_PlayerNameInUse",   "JoinEvent::R_Ignored",
        "JoinEvent::R_NotJoinable",       "unknown",
        "JoinEvent::R_Invalid",
    };
    // Covers negative values and those past the table's 29 entries, so 28 is the last result with
    // a name. Some entries inside the range, such as 1 for kNoSuchLobby, also read "unknown".
    if (result < 0 || result >= static_cast<int32_t>(std::size(kNames)))
    {
        return "unknown";
    }
    return kNames[result];
}

// ---- The party object's side of its jobs ---------------------------------------------------

bool PartyInternal::PartyJobRunning(const char* name, uint64_t partyID) const
{
    return FindPartyJob(m_services.jobs, name, partyID) != nullptr;
}

// A true result means only that the job was queued. Whether hosting worked is told later by the
// HostPartyEvent that the job posts.
bool PartyInternal::StartHostPartyJob(uint64_t partyID, uint32_t maxPlayers, bool isBastion)
{
    if (m_services.jobs == nullptr)
    {
        return false;
    }
    PartyInfo request;
    request.advertisement.partyID = partyID;
    request.advertisement.maxPlayerCount = maxPlayers;
    request.advertisement.isBastion = isBastion;
    if (m_services.advertisement != nullptr)
    {
        m_services.advertisement->GetCompatibilityInfo(request.advertisement.compatibility);
    }
    auto* job = new HostPartyAsync(*this, request);
    if (job == nullptr)
    {
        return false;
    }
    m_services.jobs->AddJob(job);
    return true;
}

void PartyInternal::StartJoinPartyJob(const PartyAdvertisement& target,
                                      const std::vector<uint64_t>& reservedBy)
{
    if (m_services.jobs == nullptr)
    {
        return;
    }
    // Joining ends the quick-match search and every party this machine is in.
    if (m_services.cancelQuickMatch)
    {
        m_services.cancelQuickMatch();
    }
    // The IDs are copied first, so that leaving a party cannot disturb the walk.
    std::vector<uint64_t> ids;
    GetPartyIDs(ids);
    for (uint64_t id : ids)
    {
        if (IsConnected(id))
        {
            LeaveParty(id);
        }
    }
    // Leaving takes several polls, so the join is not queued directly: this job waits until the
    // parties are idle and then adds the real join job.
    m_services.jobs->AddJob(new DisconnectAndJoinPartyAsync(*this, target, reservedBy, false));
}

void PartyInternal::StartLeavePartyJob(uint64_t partyID)
{
    if (m_services.jobs != nullptr)
    {
        m_services.jobs->AddJob(new LeavePartyAsync(*this, partyID));
    }
}

// Passes the session's answer to the party's running join job. With no such job the search gives
// null, the cast keeps it null and the outcome is dropped, as on a host.
void PartyInternal::OnConnectionOutcome(uint64_t partyID, const SessionReason& outcome)
{
    if (auto* join =
            dynamic_cast<JoinPartyAsync*>(FindPartyJob(m_services.jobs, kJoinPartyJob, partyID)))
    {
        join->SetOutcome(outcome);
    }
}

void PartyInternal::CancelPartyAdvertisementUpdates(uint64_t partyID)
{
    // The lobby updates and a lobby creation still running point to the record that goes.
    for (const char* name : {kUpdatePartyAdvertisementJob, ServiceHostPartyAsync::kName})
    {
        AsyncJobDriver::JobList jobs;
        if (m_services.jobs != nullptr)
        {
            m_services.jobs->CollectJobs(jobs, name);
        }
        for (const AsyncJobDriver::JobEntry& entry : jobs)
        {
            auto* job = dynamic_cast<PartyAsyncJob*>(entry.job);
            if (job != nullptr && job->GetPartyID() == partyID)
            {
                // The job is only marked and stays in the driver's list; nothing is removed or
                // deleted here.
                job->MarkCancelled();
            }
        }
    }
}

// ---- The common part -----------------------------------------------------------------------

PartyJob::PartyJob(const char* name, PartyInternal& party, uint64_t partyID)
    : PartyAsyncJob(name, partyID), m_party(party)
{
}

// Looked up on each call and null once the party is gone. Callers should not keep the pointer from
// one poll to the next.
PartyContext* PartyJob::Context() const
{
    return m_party.FindContext(GetPartyID());
}

// Leaves this job out of the search; a job asking for its own name would otherwise find itself and
// refuse to start.
bool PartyJob::OtherJobRunning(const char* name) const
{
    return FindPartyJob(m_party.GetServices().jobs, name, GetPartyID(), this) != nullptr;
}

// Service jobs are separate objects with their own names, so nothing has to be left out of the
// search.
bool PartyJob::ServiceJobRunning(const char* name) const
{
    return FindPartyJob(m_party.GetServices().jobs, name, GetPartyID()) != nullptr;
}

// ---- Hosting -------------------------------------------------------------------------------

HostPartyAsync::HostPartyAsync(PartyInternal& party, const PartyInfo& request)
    : PartyJob(PartyInternal::kHostPartyJob, party, request.advertisement.partyID),
      m_request(request)
{
}

JobState HostPartyAsync::Process()
{
    // States 2 and 3 share one method that tells them apart itself. States 4 and 5 fall to the
    // default and end the job.
    switch (m_state)
    {
        case 0:
            return Start();
        case 1:
            return WaitForLobby();
        case 2:
        case 3:
            return WaitForSession();
        default:
            return kJobFinished;
    }
}

JobState HostPartyAsync::Start()
{
    PartyInternal& party = Party();
    const uint64_t id = GetPartyID();
    // The checks run before anything is created or reset, so a refused request leaves the running
    // session and its record untouched.
    if (party.IsLeaving(id))
    {
        dbTracef("host failure - in the middle of a disconnect");
        return Complete(kLeaving);
    }
    if (OtherJobRunning(PartyInternal::kHostPartyJob))
    {
        dbTracef("currently midway through hosting (in another job), host failure");
        return Complete(kAlreadyHosting);
    }
    if (OtherJobRunning(PartyInternal::kJoinPartyJob))
    {
        dbTracef("host failure - join is currently in progress");
        return Complete(kJoining);
    }
    PartyContext* context = Context();
    if (context != nullptr && party.SessionConnected(*context))
    {
        // Asking to host a party that is already hosted counts as success, so the caller gets a
        // normal event with the current advertisement.
        if (party.LocalIsHost(*context))
        {
            dbTracef("host success - already hosting");
            return Complete(kHosting);
        }
        dbTracef("host failure - we are already connected and not the host");
        return Complete(kMemberElsewhere);
    }
    PartyInfo* info = party.CreatePartyInfo(id);
    if (info == nullptr)
    {
        dbTracef("%s: CreatePartyInfo() failure - this is VERY bad", PartyInternal::kHostPartyJob);
        return Complete(kLocalFailure);
    }
    // From here on a failure must remove the record. The earlier exits leave this flag unset, so
    // Complete does not destroy a record that another job or a live session is using.
    m_createdInfo = true;
    *info = m_request;
    // Has to follow the assignment above, which overwrites the slots along with the rest of the
    // record. The player count then comes from the request.
    PartySlotTable(info->advertisement.slots).ResizeSlots(info->advertisement.maxPlayerCount);
    if (context->session != nullptr)
    {
        context->session->Reset(kHostReset);
    }
    // Also fills m_customData, which is handed to the session later, when the lobby is ready.
    if (!party.CreateStation(id, {}, true, m_customData))
    {
        dbTracef("host failure - Not logged in");
        return Complete(kNoLocalStation);
    }
    PartyService* service = party.GetServices().partyService;
    // Without a service no job is started, so the next poll finds none running and goes on with
    // m_onlineOk as it was initialised.
    if (service != nullptr)
    {
        party.StartServiceJob(service->Create_HostPartyAsync(*info, m_onlineOk));
    }
    m_state = 1;
    return kJobWaiting;
}

JobState HostPartyAsync::WaitForLobby()
{
    // The service job counts as finished once it can no longer be found; how it ended is then read
    // from m_onlineOk.
    if (ServiceJobRunning(ServiceHostPartyAsync::kName))
    {
        return kJobWaiting;
    }
    m_state = 4;  // the lobby creation has ended
    PartyContext* context = Context();
    if (!m_onlineOk || context == nullptr || context->info == nullptr)
    {
        dbTracef("%s: online hosting failed", PartyInternal::kHostPartyJob);
        return Complete(kOnlineFailure);
    }
    PartyInternal& party = Party();
    party.OnServiceJoinSuccess(GetPartyID());
    dbTracef("starting local hosting");
    // Address and ID are read from the record that was handed to the lobby job, not from the
    // original request.
    const PartyAdvertisement& hosted = context->info->advertisement;
    if (context->session == nullptr ||
        !context->session->Host(hosted.url, hosted.advertisementID, m_customData))
    {
        dbTracef("%s: host failure - session.Host() call failed", PartyInternal::kHostPartyJob);
        return Complete(kLocalFailure);
    }
    m_state = 2;
    return kJobWaiting;
}

JobState HostPartyAsync::WaitForSession()
{
    const SessionControl::State state = StateOf(Context());
    // Hosting is confirmed over two polls. State 2 waits while the session connects, and state 3
    // requires it to be connected on the next poll. A session that has vanished passes state 2, as
    // it is neither connecting nor disconnected, and ends in state 3 as kLeaving.
    if (m_state == 2)
    {
        if (state == SessionControl::STATE_CONNECTING)
        {
            return kJobWaiting;
        }
        if (state == SessionControl::STATE_DISCONNECTED)
        {
            return Complete(kLeaving);
        }
        dbTracef("hosting - Session is connected");
        m_state = 3;
        return kJobWaiting;
    }
    if (state == SessionControl::STATE_CONNECTED)
    {
        dbTracef("hosting completed successfully");
        return Complete(kHosting);
    }
    return Complete(kLeaving);
}

JobState HostPartyAsync::Complete(int32_t result)
{
    dbTracef("HostAsync - completed with HostResult = %d", result);
    PartyInternal& party = Party();
    PartyContext* context = Context();
    // Drops the record only if this job made it. A second host request that ends with
    // kAlreadyHosting leaves the first job's record in place.
    if (result != kHosting && m_createdInfo && context != nullptr && context->info != nullptr)
    {
        party.DestroyPartyInfo(GetPartyID());
    }
    // Stays empty on failure, so listeners should read the result before they use the
    // advertisement.
    PartyAdvertisement hosted;
    if (result == kHosting && context != nullptr && context->info != nullptr)
    {
        party.UpdatePartyAdvertisement(*context);
        hosted = context->info->advertisement;
    }
    party.Post(HostPartyEvent(GetPartyID(), hosted, result));
    m_state = 5;
    return kJobFinished;
}

// ---- Joining -------------------------------------------------------------------------------

JoinPartyAsync::JoinPartyAsync(PartyInternal& party, const PartyAdvertisement& target,
                               std::vector<uint64_t> reservedBy, bool creatorFlag)
    : PartyJob(PartyInternal::kJoinPartyJob, party, target.partyID),
      m_target(target),
      m_reservedBy(std::move(reservedBy)),
      m_creatorFlag(creatorFlag)
{
}

// Only stores the answer; WaitForHost acts on it at its next poll. There, code -1 means no answer
// yet, 0 means accepted and anything else means failure.
void JoinPartyAsync::SetOutcome(const SessionReason& outcome)
{
    m_outcome = outcome;
    dbTracef("JoinPartyAsync - got operation info %d:%s", outcome.code, outcome.text.c_str());
}

JobState JoinPartyAsync::Process()
{
    switch (m_state)
    {
        case 0:
            return Start();
        case 1:
            return WaitForLobby();
        case 2:
            return Connect();
        case 3:
            return WaitForHost();
        default:
            return kJobFinished;
    }
}

JobState JoinPartyAsync::Start()
{
    PartyInternal& party = Party();
    const uint64_t id = GetPartyID();
    // Posted ahead of the checks, so even a join that is refused at once gives listeners a start
    // event followed by its result.
    party.Post(StartJoiningPartyEvent(id));
    dbTracef("%s: Starting AsyncJob...", PartyInternal::kJoinPartyJob);
    if (party.IsLeaving(id))
    {
        dbTracef("join failure - in the middle of a disconnect");
        // The false keeps the record, which may belong to the session or job that stands in the
        // way. The same holds for the other conflicts below.
        return Complete(kDisconnecting, false);
    }
    if (OtherJobRunning(PartyInternal::kJoinPartyJob))
    {
        dbTracef("Join process already running");
        return Complete(kJoinInProgress, false);
    }
    const AccountInternal* account = party.GetServices().account;
    if (account == nullptr || !account->IsProfileSelected(0))
    {
        dbTracef("Not logged in, join failure");
        return Complete(kNotLoggedIn, true);
    }
    if (OtherJobRunning(PartyInternal::kHostPartyJob))
    {
        dbTracef("join failure - host operation in progress");
        return Complete(kHosting, false);
    }
    PartyContext* context = Context();
    if (context == nullptr)
    {
        dbTracef("join failure - no such party");
        return Complete(kConnectFailed, false);
    }
    if (party.SessionConnected(*context))
    {
        dbTracef("join failure - already in a party");
        return Complete(kInParty, false);
    }
    // Clears what an earlier session left behind before the new record is created; a connected
    // session has already been turned away above.
    if (context->session != nullptr)
    {
        context->session->Reset(kJoinReset);
    }
    PartyInfo* info = party.CreatePartyInfo(id);
    info->advertisement = m_target;
    m_serviceResult = 6;  // stays so when no lobby entry can be made
    PartyService* service = party.GetServices().partyService;
    if (service != nullptr)
    {
        party.StartServiceJob(service->Create_JoinPartyAsync(m_target, m_serviceResult));
    }
    m_state = 1;
    return kJobWaiting;
}

JobState JoinPartyAsync::WaitForLobby()
{
    if (ServiceJobRunning(ServiceJoinPartyAsync::kName))
    {
        return kJobWaiting;
    }
    m_state = 4;  // the lobby entry has ended
    // The lobby's verdict is read only after its job has gone; until then the value may still be
    // the one set in Start.
    if (m_serviceResult != ServiceJoinPartyAsync::kJoined)
    {
        dbTracef("OnlineJoinAsync failure");
        return Complete(JoinResultOfService(m_serviceResult), true);
    }
    dbTracef("OnlineJoinAsync success");
    PartyInternal& party = Party();
    party.OnServiceJoinSuccess(GetPartyID());
    // The lobby was entered but gives no address to connect to, so the party is treated as expired
    // and the record is dropped.
    if (m_target.url.empty())
    {
        dbTracef("OnlineJoinAsync failed - empty url (game expired?)");
        return Complete(kPartyExpired, true);
    }
    PartyContext* context = Context();
    if (context == nullptr || context->info == nullptr)
    {
        return Complete(kConnectFailed, true);
    }
    // Start copied the target before the lobby entry ran; this copy takes it as it stands
    // afterwards.
    context->info->advertisement = m_target;
    m_state = 2;
    return kJobWaiting;
}

JobState JoinPartyAsync::Connect()
{
    PartyInternal& party = Party();
    std::vector<uint8_t> station;
    // Serialises the local station, with the reservation list and the creator flag, into the bytes
    // that go along with the connect call.
    if (!party.CreateStation(GetPartyID(), m_reservedBy, m_creatorFlag, station))
    {
        dbTracef("Create Station failed.");
        return Complete(kConnectFailed, true);
    }
    PartyContext* context = Context();
    if (context == nullptr || context->session == nullptr ||
        !context->session->Connect(m_target.url, m_target.advertisementID, station))
    {
        return Complete(kConnectFailed, true);
    }
    m_state = 3;
    return kJobWaiting;
}

JobState JoinPartyAsync::WaitForHost()
{
    const int64_t now = NetworkClock::CalendarNow();
    // Zero means the clock has not started. It starts at the first poll in this state, so time
    // spent on the lobby does not count against the host.
    if (m_startTime == 0)
    {
        m_startTime = now;
    }
    if (m_outcome.code == -1)
    {
        // The limit is inclusive: the job gives up on the first poll at which more than
        // kHostAnswerSeconds have passed.
        if (now - m_startTime <= kHostAnswerSeconds)
        {
            return kJobWaiting;
        }
        // A host that never answers would keep the party joining for good.
        dbTracef(
            "%s : Host did not acknowledge our join. We might as well have failed, bailing out.",
            PartyInternal::kJoinPartyJob);
        PartyContext* context = Context();
        if (context != nullptr && context->session != nullptr)
        {
            // The session is closed before the failure is announced, so a late answer does not
            // find a connection still being set up.
            context->session->Disconnect(kJoinTimeout);
        }
        return Complete(kHostResponseTimeout, true);
    }
    if (m_outcome.code == 0)
    {
        return Complete(kJoined, false);
    }
    // Any other code is a failure. If it is one of the host's refusals, Complete replaces this
    // general result with the exact one.
    return Complete(kConnectFailed, true);
}

// Ends the join on every path. The record is destroyed only when the join failed and the caller
// asks for it, and that happens before the event is posted.
JobState JoinPartyAsync::Complete(int32_t result, bool destroyInfo)
{
    PartyInternal& party = Party();
    const uint64_t id = GetPartyID();
    const PartyContext* context = Context();
    if (result != kJoined && destroyInfo && context != nullptr && context->info != nullptr)
    {
        party.DestroyPartyInfo(id);
    }
    // Taken before the result may be replaced below, so success depends on what the caller passed.
    const bool succeeded = result == kJoined;
    if (m_outcome.code >= kFirstRefusal && m_outcome.code <= kLastRefusal)
    {
        // A refusal from the host overrides the caller's result: code 112 turns kConnectFailed, 4,
        // into 26, and that is what is logged and posted.
        result = m_outcome.code + kRefusalToResult;
    }
    dbTracef("JoinPartyAsync - completed with JoinResult = %d:%s", result,
             PartyJoinResultName(result));
    party.Post(JoinPartyEvent(id, succeeded, m_target, result));
    dbTracef("%s: AsyncJob Complete...", PartyInternal::kJoinPartyJob);
    m_state = 5;
    return kJobFinished;
}

// ---- Leaving the parties, then joining -------------------------------------------------------

DisconnectAndJoinPartyAsync::DisconnectAndJoinPartyAsync(PartyInternal& party,
                                                         const PartyAdvertisement& target,
                                                         std::vector<uint64_t> reservedBy,
                                                         bool creatorFlag)
    : PartyJob(PartyInternal::kDisconnectAndJoinPartyJob, party, target.partyID),
      m_target(target),
      m_reservedBy(std::move(reservedBy)),
      m_creatorFlag(creatorFlag)
{
}

// Waits until no party on this machine is busy, however long that takes, since there is no time
// limit here. With no parties at all it goes on at once.
JobState DisconnectAndJoinPartyAsync::Process()
{
    PartyInternal& party = Party();
    std::vector<uint64_t> ids;
    party.GetPartyIDs(ids);
    for (uint64_t id : ids)
    {
        if (!party.IsIdle(id))
        {
            return kJobWaiting;
        }
    }
    if (AsyncJobDriver* jobs = party.GetServices().jobs)
    {
        // The reservation list can be moved out because this job finishes in the same call and
        // does not need it again.
        jobs->AddJob(new JoinPartyAsync(party, m_target, std::move(m_reservedBy), m_creatorFlag));
    }
    return kJobFinished;
}

// ---- Leaving -------------------------------------------------------------------------------

LeavePartyAsync::LeavePartyAsync(PartyInternal& party, uint64_t partyID)
    : PartyJob(PartyInternal::kLeavePartyJob, party, partyID)
{
}

JobState LeavePartyAsync::Process()
{
    PartyInternal& party = Party();
    PartyContext* context = Context();
    switch (m_state)
    {
        case 0:
            // A second leave request ends quietly and lets the first one do the work; no event is
            // posted for it.
            if (OtherJobRunning(PartyInternal::kLeavePartyJob))
            {
                dbTracef("Disconnect process already running");
                return kJobFinished;
            }
            if (context == nullptr || !party.SessionConnectedOrConnecting(*context))
            {
                dbTracef("Disconnect process - nothing to do");
                return kJobFinished;
            }
            context->session->Disconnect(kUserDisconnect);
            // Starts the lobby side of leaving. The next state waits for it by looking for the
            // service's leave job.
            party.LeavePartyInternal(GetPartyID());
            m_state = 1;
            return kJobWaiting;
        case 1:
            if (ServiceJobRunning(ServiceLeavePartyAsync::kName))
            {
                return kJobWaiting;
            }
            // Recorded before falling through, so later polls wait only for the session and do not
            // look for the lobby job again.
            m_state = 3;
            [[fallthrough]];
        case 3:
            if (context != nullptr && party.SessionConnectedOrConnecting(*context))
            {
                return kJobWaiting;
            }
            // Runs last, once the lobby job is gone and the session is down. It accepts a party
            // that has disappeared meanwhile, so the context needs no further check.
            party.RemoveAllPeers(GetPartyID());
            return kJobFinished;
        default:
            return kJobFinished;
    }
}
}  // namespace Net
