/*
 * Runs a join as a state machine: each Process call carries out one step, and a step either waits,
 * moving m_step on when its work is done, or ends the job through Complete. The platform's job
 * fills m_onlineResult, m_url and m_pings for the lobby step, and the session's connection reason
 * reaches m_operationInfo for the wait on the host. The checks in Start come before the first
 * change to the session or the match, so a join refused there leaves both as they were. Complete
 * raises the event first and then reports the end to the service.
 */
#include "shared/network/core/joinasync.h"

#include "engine/debug/trace.h"
#include "shared/network/core/advertisementevents.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/hostasync.h"
#include "shared/network/core/matchcontrol.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/onlineadvertisementjobs.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/peeraddinfo.h"

namespace Net
{
namespace
{
// The host has this many seconds to seat the local player once connected.
constexpr int64_t kHostAnswerSeconds = 60;
}  // namespace

// Uses the result as an index into the table, so the order of the names has to follow the result
// values: 4 gives R_ConnectFailed, while 2 and 10 are values without a name of their own.
const char* JoinEvent::ResultName(int32_t result)
{
    static constexpr const char* kNames[] = {
        "JoinEvent::R_Success",
        "JoinEvent::R_MatchExpired",
        "unknown",
        "JoinEvent::R_HostResponseTimeout",
        "JoinEvent::R_ConnectFailed",
        "JoinEvent::R_Disconnecting",
        "JoinEvent::R_JoinInProgress",
        "JoinEvent::R_NotLoggedIn",
        "JoinEvent::R_Hosting",
        "JoinEvent::R_InMatch",
        "unknown",
        "JoinEvent::R_NetworkNotReady",
        "JoinEvent::R_ServerCallFailed",
        "JoinEvent::R_NATFailure",
        "JoinEvent::R_PasswordMismatch",
        "JoinEvent::R_DevModeMismatch",
        "JoinEvent::R_ModNameMismatch",
        "JoinEvent::R_ModVersionMismatch",
        "JoinEvent::R_AppCRCMismatch",
        "JoinEvent::R_ModDLLNameMismatch",
        "JoinEvent::R_ModDLLCRCMismatch",
        "JoinEvent::R_DataCRCMismatch",
        "JoinEvent::R_UnImplemented",
        "JoinEvent::R_NoSlotAvailable",
        "JoinEvent::R_PlayerNameInUse",
        "JoinEvent::R_Ignored",
        "JoinEvent::R_NotJoinable",
        "JoinEvent::R_AppValidationFailure",
        "JoinEvent::R_Invalid",
    };
    // The table has 29 names, so -1 and 29 both fall outside it and get the same text as the gaps.
    // The cast keeps the comparison signed.
    if (result < 0 || result >= static_cast<int32_t>(std::size(kNames)))
    {
        return "unknown";
    }
    return kNames[result];
}

JoinAsync::JoinAsync(AdvertisementInternal& service, const AdvertisementInfo& advertisement,
                     bool hasPassword, std::u16string password, std::vector<uint64_t> groupUserIDs,
                     bool byInvitation)
    : AsyncJob(kJobName),
      m_service(service),
      m_byInvitation(byInvitation),
      m_advertisement(advertisement),
      m_hasPassword(hasPassword),
      m_password(std::move(password)),
      m_groupUserIDs(std::move(groupUserIDs))
{
}

JobState JoinAsync::Process()
{
    // Tested ahead of the step, so a cancelled join starts nothing further. It still ends through
    // Complete, which clears the match's peers if this join had already made the description.
    if (m_cancelled)
    {
        dbTracef("JoinAsync canceled, returning ConnectFailed");
        return Complete(JoinEvent::R_ConnectFailed);
    }
    switch (m_step)
    {
        case kStepStart:
            return Start();
        case kStepLobby:
            return EnterLobby();
        case kStepConnect:
            return Connect();
        default:
            return WaitForHost();
    }
}

// The order of the checks decides which result is reported when several apply: a disconnect in
// progress wins over a running join, and a missing match or session is reported only after the
// login and host checks.
JobState JoinAsync::Start()
{
    dbTracef("%s: Starting AsyncJob...", kJobName);
    MatchControl* match = m_service.GetMatch();
    SessionControl* session = match != nullptr ? match->GetSession() : nullptr;
    const AccountInterface* account = m_service.GetAccount();
    AsyncJobDriver* jobs = m_service.GetJobDriver();
    if (match != nullptr && match->IsDisconnecting())
    {
        dbTracef("join failure - in the middle of a disconnect");
        return Complete(JoinEvent::R_Disconnecting);
    }
    // This job carries the same name as the one asked about, so it passes itself along with the
    // name.
    if (m_service.IsJobRunning(kJobName, this))
    {
        dbTracef("Join process already running");
        return Complete(JoinEvent::R_JoinInProgress);
    }
    if (account == nullptr || !account->IsProfileSelected(0))
    {
        dbTracef("Not logged in, join failure");
        return Complete(JoinEvent::R_NotLoggedIn);
    }
    if (m_service.IsHostRunning())
    {
        dbTracef("join failure - host operation in progress");
        return Complete(JoinEvent::R_Hosting);
    }
    if (match == nullptr || session == nullptr)
    {
        return Complete(JoinEvent::R_ConnectFailed);
    }
    if (session->GetState() == SessionControl::STATE_CONNECTED)
    {
        dbTracef("join failure - already in a match");
        return Complete(JoinEvent::R_InMatch);
    }
    // From here on the join changes shared state. The ownership flag is set with it, so that a
    // failure in a later step makes Complete clean up.
    AdvertisementInternal::ResetSession(*session);
    m_ownsDescription = true;
    if (MatchInfo* description = match->CreateMatchInfo())
    {
        // Assigns the AdvertisementInfo part alone; the fields that MatchInfo adds keep the values
        // CreateMatchInfo gave them.
        static_cast<AdvertisementInfo&>(*description) = m_advertisement;
        if (m_service.IsAutomatchActive() || m_service.IsQuickMatchActive())
        {
            description->isRanked = true;
        }
    }
    // The platform's job gets m_onlineResult, m_url and m_pings to report into. If no job is added
    // and the match is not a local-network one, m_onlineResult keeps its initial failed value and
    // the lobby step ends the join.
    AdvertisementService* platform = m_service.GetPlatformService();
    OwnedJob entry = platform != nullptr
                         ? platform->Create_JoinAsync(m_advertisement, m_hasPassword, m_password,
                                                      m_onlineResult, m_url, m_pings)
                         : nullptr;
    if (entry != nullptr && jobs != nullptr)
    {
        jobs->AddJob(entry.release());
    }
    else if (m_advertisement.serviceType == AdvertisementInfo::kServiceLocalNetwork)
    {
        // A platform without lobbies: a local-network match is joined at its own address.
        m_onlineResult = OnlineJoinAsync::kJoined;
        m_url = m_advertisement.url;
    }
    m_step = kStepLobby;
    return kJobWaiting;
}

JobState JoinAsync::EnterLobby()
{
    // The results may be read only once the platform's job has ended; until then m_onlineResult
    // may still hold its initial failure.
    if (m_service.IsJobRunning(OnlineJoinAsync::kName))
    {
        return kJobWaiting;
    }
    MatchControl* match = m_service.GetMatch();
    if (m_onlineResult == OnlineJoinAsync::kJoined)
    {
        dbTracef("OnlineJoinAsync success");
        if (match != nullptr)
        {
            match->OnJoinAdvertisementSuccess();
        }
        // Entering the lobby is not enough: without an address there is no host to connect to, so
        // the match counts as expired. The match has already been told of the lobby by then.
        if (m_url.empty())
        {
            dbTracef("OnlineJoinAsync failed - empty url (game expired?)");
            return Complete(JoinEvent::R_MatchExpired);
        }
        // The lobby's address replaces the advertised one, both for Connect and in the event. The
        // match's description gets it too, so that the two agree.
        m_advertisement.url = m_url;
        if (MatchInfo* description = match != nullptr ? match->GetMatchInfo() : nullptr)
        {
            static_cast<AdvertisementInfo&>(*description) = m_advertisement;
        }
        m_step = kStepConnect;
        return kJobWaiting;
    }
    dbTracef("OnlineJoinAsync failure");
    switch (m_onlineResult)
    {
        case OnlineJoinAsync::kGone:
            return Complete(JoinEvent::R_MatchExpired);
        case OnlineJoinAsync::kNATFailure:
            return Complete(JoinEvent::R_NATFailure);
        case OnlineJoinAsync::kRefused:
            return Complete(JoinEvent::R_NotJoinable);
        case OnlineJoinAsync::kFull:
            return Complete(JoinEvent::R_NoSlotAvailable);
        default:
            return Complete(JoinEvent::R_ServerCallFailed);
    }
}

// Packs the password, pings, group and invitation flag into the join data and hands the bytes to
// the session. A successful Connect call only begins the connection; its outcome arrives later
// through SetOperationInfo.
JobState JoinAsync::Connect()
{
    MatchControl* match = m_service.GetMatch();
    SessionControl* session = match != nullptr ? match->GetSession() : nullptr;
    PeerAddInfo joinData;
    std::vector<uint8_t> joinBytes;
    if (match == nullptr || !match->CreatePeerAddInfo(m_password, joinData, joinBytes, m_pings,
                                                      m_groupUserIDs, m_byInvitation))
    {
        dbTracef("Create CreatePeerAddInfo failed.");
        return Complete(JoinEvent::R_ConnectFailed);
    }
    if (session == nullptr ||
        !session->Connect(m_advertisement.url, m_advertisement.matchID, joinBytes))
    {
        return Complete(JoinEvent::R_ConnectFailed);
    }
    m_step = kStepWaitForHost;
    return kJobWaiting;
}

JobState JoinAsync::WaitForHost()
{
    const int64_t now = NetworkClock::CalendarNow();
    // The clock starts at the first wait step, not at construction, so the time spent in the lobby
    // step does not count.
    if (m_waitStart == 0)
    {
        m_waitStart = now;
    }
    // -1 is the initial code, meaning that no connection event has been recorded yet.
    if (m_operationInfo.code == -1)
    {
        return kJobWaiting;
    }
    // A refusal by the host also lands here; Complete then replaces ConnectFailed with the
    // refusal's own result.
    if (m_operationInfo.code != SessionReason::kSuccess)
    {
        return Complete(JoinEvent::R_ConnectFailed);
    }
    MatchControl* match = m_service.GetMatch();
    SessionControl* session = match != nullptr ? match->GetSession() : nullptr;
    std::vector<ProfileInfo> locals;
    const AccountInterface* account = m_service.GetAccount();
    if (account != nullptr)
    {
        account->GetLocalProfiles(locals);
    }
    if (locals.empty())
    {
        return Complete(JoinEvent::R_NotLoggedIn);
    }
    // The session had reported success, yet it may have dropped again before the local player was
    // seated.
    if (session == nullptr || session->GetState() != SessionControl::STATE_CONNECTED)
    {
        return Complete(JoinEvent::R_NotJoinable);
    }
    MatchPlayerInfo player;
    // The first local profile stands for this machine: its presence among the match's players is
    // the host's acknowledgement. A session was found above, so match is not null here.
    if (match->GetPlayer(locals.front().userID, player))
    {
        return Complete(JoinEvent::R_Success);
    }
    // With a start at 1000, a step at 1060 still waits, since 60 is not more than 60; a step at
    // 1061 gives up. The player lookup comes first, so a seat found at that late step still counts
    // as success.
    if (now - m_waitStart > kHostAnswerSeconds)
    {
        dbTracef(
            "%s : Host did not acknowledge our join. We might as well have failed, bailing "
            "out.",
            kJobName);
        if (session->GetLocalPeerId() != 0)
        {
            session->Disconnect({999, "JoinTimeout"});
        }
        return Complete(JoinEvent::R_HostResponseTimeout);
    }
    return kJobWaiting;
}

// Ends the job for success and failure alike. The match is settled before the event goes out, so
// listeners see the password in place or the peers removed.
JobState JoinAsync::Complete(int32_t result)
{
    // The host's refusal decides, whatever the step gave.
    if (m_operationInfo.code >= JoinEvent::kFirstRefusal &&
        m_operationInfo.code <= JoinEvent::kLastRefusal)
    {
        // Refusal codes are the join results shifted by a fixed offset; taking it off gives the
        // value that ResultName and the listeners expect.
        result = m_operationInfo.code - JoinEvent::kRefusalOffset;
    }
    const bool succeeded = result == JoinEvent::R_Success;
    MatchControl* match = m_service.GetMatch();
    // Only the description this join made is torn down: a join refused at its first step
    // leaves the match, the host job or the other join that holds it alone.
    MatchInfo* description =
        match != nullptr && m_ownsDescription ? match->GetMatchInfo() : nullptr;
    if (description != nullptr)
    {
        if (succeeded)
        {
            description->password = m_password;
        }
        else
        {
            match->PeerRemoveAll();
        }
    }
    JoinEvent event;
    event.SetResult(result);
    dbTracef("JoinAsync - completed with JoinResult = %d:%s", result, event.resultName.c_str());
    event.pings = m_pings;
    event.advertisement = m_advertisement;
    m_service.DispatchEvent(event);
    m_service.OnJoinComplete(m_advertisement, succeeded);
    dbTracef("%s: AsyncJob Complete...", kJobName);
    return kJobFinished;
}
}  // namespace Net
