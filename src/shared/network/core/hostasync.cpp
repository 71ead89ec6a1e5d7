/*
 * Brings up a hosted match as a polled job: Process runs one step per call, and m_step carries it
 * from the opening checks through the lobby and the session to a last confirmation. Start hands
 * the requested description to the match core, and the two steps after it fetch it again from
 * there, since it may be gone between calls. The join bytes made in Start are kept for the session
 * opened in OpenSession. Every way out passes through Complete, which raises the HostEvent before
 * the job reports itself finished.
 */
#include "shared/network/core/hostasync.h"

#include "engine/debug/trace.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/core/advertisementevents.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/joinasync.h"
#include "shared/network/core/matchcontrol.h"
#include "shared/network/core/onlineadvertisementjobs.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/peeraddinfo.h"

namespace Net
{
HostAsync::HostAsync(AdvertisementInternal& service, const MatchInfo& match,
                     std::vector<uint64_t> groupUserIDs)
    : AsyncJob(kJobName),
      m_service(service),
      m_match(match),
      m_groupUserIDs(std::move(groupUserIDs))
{
}

// A step that succeeds still answers kJobWaiting, so a new match needs at least four calls; only a
// host that is already up succeeds on the first.
JobState HostAsync::Process()
{
    switch (m_step)
    {
        case kStepStart:
            return Start();
        case kStepLobby:
            return OpenSession();
        case kStepSessionUp:
            return WaitForSession();
        default:
            return Confirm();
    }
}

JobState HostAsync::Start()
{
    MatchControl* match = m_service.GetMatch();
    SessionControl* session = match != nullptr ? match->GetSession() : nullptr;
    AsyncJobDriver* jobs = m_service.GetJobDriver();
    // The refusals come before CreateMatchInfo, so a host request that is turned down leaves the
    // description of a current match as it was.
    if (match != nullptr && match->IsDisconnecting())
    {
        dbTracef("host failure - in the middle of a disconnect");
        return Complete(HostEvent::R_Disconnecting);
    }
    // Passing this job along keeps it from counting itself as the other host attempt.
    if (m_service.IsJobRunning(kJobName, this))
    {
        dbTracef("currently midway through hosting (in another job), host failure");
        return Complete(HostEvent::R_HostInProgress);
    }
    if (m_service.IsJoinRunning())
    {
        dbTracef("host failure - join is currently in progress");
        return Complete(HostEvent::R_JoinInProgress);
    }
    // Already hosting counts as success: the requested description is not used, and the event
    // carries the one the match core holds.
    if (session != nullptr && session->GetState() == SessionControl::STATE_CONNECTED)
    {
        if (session->IsHost())
        {
            dbTracef("host success - already hosting");
            return Complete(HostEvent::R_Success);
        }
        dbTracef("host failure - we are already connected and not the host");
        return Complete(HostEvent::R_InMatch);
    }
    MatchInfo* description = match != nullptr ? match->CreateMatchInfo() : nullptr;
    // A missing session is caught only here, when the description may already exist; R_Failed
    // makes Complete destroy it again.
    if (description == nullptr || session == nullptr)
    {
        dbTracef("%s: CreateMatchInfo() failure - this is VERY bad", kJobName);
        return Complete(HostEvent::R_Failed);
    }
    *description = m_match;
    // The job's own copy is emptied, so later steps must go through GetMatchInfo.
    m_match = MatchInfo();
    // A fresh slot table of maxPlayerCount places, whatever the description held.
    description->slots.clear();
    // A maxPlayerCount of 4 gives the slot indices 0 to 3; a count of 0 leaves the table empty.
    for (uint32_t index = 0; index < description->maxPlayerCount; ++index)
    {
        MatchSlotInfo slot;
        slot.slotIndex = static_cast<int32_t>(index);
        description->slots.push_back(slot);
    }
    AdvertisementInternal::ResetSession(*session);
    PeerAddInfo joinData;
    if (!match->CreatePeerAddInfo(description->password, joinData, m_joinBytes, {}, m_groupUserIDs,
                                  !description->isRanked))
    {
        dbTracef("host failure - Not logged in");
        return Complete(HostEvent::R_NotLoggedIn);
    }
    if (description->serviceType == AdvertisementInfo::kServiceLobby)
    {
        dbTracef("starting online hosting");
    }
    else
    {
        dbTracef("starting LAN hosting");
    }
    AdvertisementService* platform = m_service.GetPlatformService();
    // The driver takes over the lobby job; this job keeps no pointer to it and later looks for it
    // by name.
    OwnedJob lobby = platform != nullptr ? platform->Create_HostAsync(*description) : nullptr;
    if (lobby != nullptr && jobs != nullptr)
    {
        jobs->AddJob(lobby.release());
    }
    else if (description->serviceType == AdvertisementInfo::kServiceLocalNetwork)
    {
        // A platform without lobbies: a local-network match is hosted at the session's own
        // address.
        std::string text;
        uint64_t identifier = 0;
        // Without an address the url and matchID stay as requested, and the job goes on.
        if (session->GetLocalLanAddress(text, identifier))
        {
            description->url = text;
            description->matchID = identifier;
        }
    }
    m_step = kStepLobby;
    return kJobWaiting;
}

JobState HostAsync::OpenSession()
{
    // Passes at once when no lobby job was started, as for a local-network match without a
    // platform lobby.
    if (m_service.IsJobRunning(OnlineHostAsync::kName))
    {
        return kJobWaiting;
    }
    MatchControl* match = m_service.GetMatch();
    MatchInfo* description = match->GetMatchInfo();
    SessionControl* session = match->GetSession();
    if (description == nullptr)
    {
        return Complete(HostEvent::R_Failed);
    }
    // For an online match, a matchID with all 64 bits set once the lobby job is gone means that no
    // lobby came of it. A local-network match is not held to this.
    if (description->serviceType != AdvertisementInfo::kServiceLocalNetwork &&
        description->matchID == ~uint64_t{0})
    {
        dbTracef("%s: online hosting failed", kJobName);
        match->DisconnectAsync();
        return Complete(HostEvent::R_OnlineHostFailed);
    }
    match->OnJoinAdvertisementSuccess();
    if (description->serviceType != AdvertisementInfo::kServiceLocalNetwork)
    {
        // The first lobby update waits for the next change.
        m_service.SetPublishedChangeNumber(description->changeNumber);
    }
    dbTracef("starting local hosting");
    // A true answer is not yet a connection; WaitForSession polls the session state for that.
    if (!session->Host(description->url, description->matchID, m_joinBytes))
    {
        dbTracef("%s: host failure - session.Host() call failed", kJobName);
        return Complete(HostEvent::R_Failed);
    }
    m_step = kStepSessionUp;
    return kJobWaiting;
}

JobState HostAsync::WaitForSession()
{
    MatchControl* match = m_service.GetMatch();
    SessionControl* session = match->GetSession();
    const SessionControl::State state = session->GetState();
    if (state == SessionControl::STATE_CONNECTING)
    {
        return kJobWaiting;
    }
    if (state == SessionControl::STATE_DISCONNECTED)
    {
        return Complete(HostEvent::R_Disconnecting);
    }
    dbTracef("hosting - Session is connected");
    MatchInfo* description = match->GetMatchInfo();
    if (description == nullptr)
    {
        return Complete(HostEvent::R_Disconnecting);
    }
    // The state is set before the description goes into the LAN session data, and visibility comes
    // after both, so the session is not shown ahead of its data.
    description->matchState = AdvertisementInfo::kStateSetup;
    session->SetHostGameStarted(false);
    m_service.UpdateLanSessionData(*description, *session);
    session->SetVisible(description->isVisible);
    m_step = kStepConfirm;
    return kJobWaiting;
}

// Looks at the session once more, a call after it was made visible, so that one dropped in the
// meantime is not reported as hosted.
JobState HostAsync::Confirm()
{
    SessionControl* session = m_service.GetMatch()->GetSession();
    if (session->GetState() == SessionControl::STATE_CONNECTED)
    {
        dbTracef("hosting completed successfully");
        return Complete(HostEvent::R_Success);
    }
    return Complete(HostEvent::R_Disconnecting);
}

JobState HostAsync::Complete(int32_t result)
{
    dbTracef("HostAsync - completed with HostResult = %d", result);
    MatchControl* match = m_service.GetMatch();
    const MatchInfo* description = match != nullptr ? match->GetMatchInfo() : nullptr;
    // Only these three results drop the description. The refusals from Start must keep it, because
    // it can belong to a match that is already hosted or joined.
    if ((result == HostEvent::R_NotLoggedIn || result == HostEvent::R_Failed ||
         result == HostEvent::R_OnlineHostFailed) &&
        description != nullptr)
    {
        match->DestroyMatchInfo();
        // The pointer is stale after DestroyMatchInfo and must not reach the event below.
        description = nullptr;
    }
    const bool succeeded = result == HostEvent::R_Success;
    HostEvent event;
    event.SetResult(result);
    if (succeeded && description != nullptr)
    {
        event.advertisement = *description;
    }
    m_service.DispatchEvent(event);
    // The quick match hears of the host only after the general HostEvent, and only when this
    // machine leads the party.
    if (succeeded && m_service.IsQuickMatchActive() && m_service.IsQuickMatchPartyLeader())
    {
        m_service.DispatchEvent(QuickMatchHostEvent());
    }
    if (AdvertisementService* platform = m_service.GetPlatformService())
    {
        platform->OnHostComplete(succeeded);
    }
    m_service.OnHostComplete(succeeded);
    return kJobFinished;
}
}  // namespace Net
