#include "shared/network/internal/interfaces/match/matchinternal.h"

#include <algorithm>
#include <cinttypes>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/leaderboardinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/matchfactory.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/onlineadvertisementjobs.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/internal/interfaces/moveslotbehavior.h"
#include "shared/network/transport/transport.h"

namespace Net
{
namespace
{
const char* const kJoinJob = "JoinAsync";
const char* const kHostJob = "HostAsync";
const char* const kDisconnectJob = "DisconnectAsync";
const char* const kLeaveJob = "OnlineLeaveAdvertisementAsync";
const char* const kUpdateAdvertisementJob = "OnlineUpdateAdvertisementAsync";
const char* const kMigrationJob = "OnHostMigrationAsync";
const char* const kUpdateStateJob = "OnlineUpdateStateAsync";

bool ConnectedOrConnecting(Session::State state)
{
    return state == Session::STATE_CONNECTED || state == Session::STATE_CONNECTING;
}

// Leaves the match: disconnects the session, reports the leave to the online service and, once
// the session has left, removes every peer.
class DisconnectAsyncJob final : public AsyncJob
{
public:
    DisconnectAsyncJob(MatchInternal& match, Session* session)
        : AsyncJob(kDisconnectJob), m_match(match), m_session(session)
    {
    }

    JobState Process() override
    {
        // The match went first: nothing is left to leave.
        if (IsCancelled())
        {
            return kJobFinished;
        }
        switch (m_step)
        {
            case 0:
                return StepStart();
            case 1:
                return StepWaitForLeave();
            default:
                return StepWaitForSession();
        }
    }

private:
    bool SessionActive() const
    {
        return m_session != nullptr && ConnectedOrConnecting(m_session->GetState());
    }

    JobState StepStart()
    {
        AsyncJobDriver* driver = GetDriver();
        if (driver != nullptr && driver->IsJobRunning(kDisconnectJob, this))
        {
            dbTracef("Disconnect process already running");
            return kJobFinished;
        }
        if (!SessionActive())
        {
            m_match.CancelPendingJoins();
            dbTracef("Disconnect process - nothing to do");
            return kJobFinished;
        }
        if (driver != nullptr)
        {
            AsyncJobDriver::JobList migrations;
            driver->CollectJobs(migrations, kMigrationJob);
            for (const auto& entry : migrations)
            {
                entry.job->MarkCancelled();
            }
        }
        m_session->Disconnect({MatchInternal::kReasonUserDisconnect, "User_Disconnect"});
        const MatchInfo* info = m_match.GetMatchInfo();
        if (info != nullptr && info->serviceType == AdvertisementInfo::kServiceLocalNetwork)
        {
            m_step = 3;
        }
        else
        {
            m_match.LeaveMatchInternal();
            m_step = 1;
        }
        return kJobWaiting;
    }

    JobState StepWaitForLeave()
    {
        AsyncJobDriver* driver = GetDriver();
        if (driver == nullptr || !driver->IsJobRunning(kLeaveJob, nullptr))
        {
            m_step = 3;
        }
        return kJobWaiting;
    }

    JobState StepWaitForSession()
    {
        if (!SessionActive())
        {
            m_match.PeerRemoveAll();
            return kJobFinished;
        }
        return kJobWaiting;
    }

    MatchInternal& m_match;
    Session* m_session;
    int32_t m_step = 0;
};

MatchObject CreateForManager(NetworkManagerInternal& manager)
{
    MatchObject object;
    MatchInternal* match = new MatchInternal(MatchServices::Of(manager));
    if (match != nullptr)
    {
        object.match = match;
        object.control = match;
        object.matchInterface = match;
        object.job = match;
    }
    return object;
}
}  // namespace

bool ConnectionCallback::ValidateCustomData(const std::vector<uint8_t>& customData, uint64_t peerId,
                                            uint32_t peerFlags, SessionReason& reason)
{
    return m_match.ValidateCustomData(customData, peerId, peerFlags, reason);
}

MatchServices MatchServices::Of(NetworkManagerInternal& manager)
{
    MatchServices services;
    services.sessions = manager.GetSessionManager();
    services.messages = manager.GetMessage();
    services.jobs = manager.GetJobDriver();
    services.advertisement = manager.GetAdvertisement();
    ServiceInterface* set = manager.GetServiceSet();
    services.platformAdvertisement = set != nullptr ? set->GetAdvertisementService() : nullptr;
    services.platformMatch = set != nullptr ? set->GetMatchService() : nullptr;
    services.platformVoice = set != nullptr ? set->GetVoiceService() : nullptr;
    services.invitation = manager.GetInvitation();
    services.account = manager.GetAccount();
    if (LeaderboardInternal* leaderboard = manager.GetLeaderboard())
    {
        services.userStats = &leaderboard->GetUserStatsCache();
        services.partyStats = &leaderboard->GetPartyStatsCache();
    }
    services.pumpSession = !manager.SessionThreadEnabled();
    services.automatch = [&manager] { return manager.GetAutomatch(); };
    return services;
}

void MatchInternal::Install()
{
    SetMatchFactory(&CreateForManager);
}

MatchInternal::MatchInternal(const MatchServices& services)
    : MessageListener(kMatchChannel),
      AsyncJob("MatchInternal"),
      m_callback(*this),
      m_services(services)
{
    if (m_services.sessions != nullptr)
    {
        m_session = m_services.sessions->RegisterSession();
    }
    m_moveSlotBehavior = NewDefaultMoveSlotBehavior();
    m_link = std::make_unique<SessionMessageLink>(m_session);
    if (m_services.matchService != nullptr)
    {
        m_matchService = m_services.matchService;
    }
    else
    {
        m_ownMatchService = std::make_unique<MatchServiceLink>();
        m_matchService = m_ownMatchService.get();
    }
    m_matchService->Attach(m_services.sessions, m_session);
    m_matchService->SetPlatform(m_services.platformMatch);
    if (m_services.messages != nullptr)
    {
        m_services.messages->CreateChannel(kMatchChannel, true, true);
        // The game's channels travel on this match's session.
        if (m_session != nullptr && m_services.messages->GetMatchSession() == nullptr)
        {
            m_services.messages->AttachMatchSession(m_link.get());
        }
    }
    if (m_session != nullptr)
    {
        m_session->Initialize(&m_callback);
    }
}

MatchInternal::~MatchInternal()
{
    CancelJobs(kDisconnectJob);
    PeerRemoveAll();
    m_peers.clear();
    if (m_services.messages != nullptr)
    {
        m_services.messages->DetachMatchSession(m_link.get());
        m_services.messages->DestroyChannel(kMatchChannel);
    }
    delete m_moveSlotBehavior;
    m_moveSlotBehavior = nullptr;
    DestroyMatchInfo();
    m_matchService->Attach(nullptr, nullptr);
    if (m_session != nullptr && m_services.sessions != nullptr)
    {
        m_services.sessions->UnregisterSession(m_session);
    }
    m_session = nullptr;
}

void MatchInternal::Post(const Event& event) const
{
    if (m_services.sink)
    {
        m_services.sink(event);
    }
    else
    {
        ListenerRegistry::Dispatch(event);
    }
}

// ---- Session look-ups -----------------------------------------------------------------------

uint64_t MatchInternal::HostStationID() const
{
    return m_session != nullptr ? m_session->GetHostPeerId() : 0;
}

uint64_t MatchInternal::LocalStationID() const
{
    return m_session != nullptr ? m_session->GetLocalPeerId() : 0;
}

bool MatchInternal::LocalIsHost() const
{
    return m_session != nullptr && m_session->IsHost();
}

bool MatchInternal::SessionConnectedOrConnecting() const
{
    return m_session != nullptr && ConnectedOrConnecting(m_session->GetState());
}

bool MatchInternal::JobRunning(const char* name) const
{
    return m_services.jobs != nullptr && m_services.jobs->IsJobRunning(name, nullptr);
}

void MatchInternal::AddJob(std::unique_ptr<AsyncJob> job)
{
    if (job != nullptr && m_services.jobs != nullptr)
    {
        m_services.jobs->AddJob(job.release());
    }
}

void MatchInternal::CancelJobs(const char* name)
{
    if (m_services.jobs == nullptr)
    {
        return;
    }
    AsyncJobDriver::JobList jobs;
    m_services.jobs->CollectJobs(jobs, name);
    for (const auto& entry : jobs)
    {
        // A platform job over the description lets go of it; any other job is marked.
        if (auto* online = dynamic_cast<OnlineMatchAsync*>(entry.job))
        {
            online->Cancel();
        }
        entry.job->MarkCancelled();
    }
}

StationInfo* MatchInternal::FindStation(uint64_t stationID)
{
    if (m_matchInfo == nullptr)
    {
        return nullptr;
    }
    for (StationInfo& station : m_matchInfo->stations)
    {
        if (station.stationID == stationID)
        {
            return &station;
        }
    }
    return nullptr;
}

const StationInfo* MatchInternal::FindStation(uint64_t stationID) const
{
    return const_cast<MatchInternal*>(this)->FindStation(stationID);
}

const StationInfo* MatchInternal::FindStationOfUser(uint64_t userID) const
{
    if (m_matchInfo == nullptr)
    {
        return nullptr;
    }
    for (const StationInfo& station : m_matchInfo->stations)
    {
        for (const MatchPlayerInfo& player : station.players)
        {
            if (player.userID == userID)
            {
                return &station;
            }
        }
    }
    return nullptr;
}

MatchInternal::Peer* MatchInternal::FindPeer(uint16_t peerId)
{
    for (Peer& peer : m_peers)
    {
        if (peer.peer.id == peerId)
        {
            return &peer;
        }
    }
    return nullptr;
}

void MatchInternal::FillPlayerSlots(StationInfo& station) const
{
    for (MatchPlayerInfo& player : station.players)
    {
        player.slot.Reset();
        if (m_matchInfo == nullptr)
        {
            continue;
        }
        for (const MatchSlotInfo& slot : m_matchInfo->slots)
        {
            if (slot.userID != 0 && slot.userID == player.userID)
            {
                player.slot = slot;
                break;
            }
        }
    }
}

std::string MatchInternal::StationText(uint64_t stationID) const
{
    char text[32];
    std::snprintf(text, sizeof(text), "[%08x:%08x]", static_cast<uint32_t>(stationID >> 32),
                  static_cast<uint32_t>(stationID));
    return text;
}

// ---- Sending ---------------------------------------------------------------------------------

bool MatchInternal::SendToStation(uint64_t stationID, const std::vector<uint8_t>& message)
{
    return m_services.messages != nullptr &&
           m_services.messages->SendDataToPeer(m_link.get(), kMatchChannel, message, stationID);
}

bool MatchInternal::SendToAll(const std::vector<uint8_t>& message)
{
    return m_services.messages != nullptr &&
           m_services.messages->SendDataToAll(m_link.get(), kMatchChannel, message);
}

bool MatchInternal::SendToHost(const std::vector<uint8_t>& message)
{
    const uint64_t host = HostStationID();
    return host != 0 && SendToStation(host, message);
}

// ---- The advertisement object's part -----------------------------------------------------

void MatchInternal::RefreshSlotPings(MatchInfo& info) const
{
    if (m_services.advertisement != nullptr)
    {
        m_services.advertisement->RefreshSlotPings(info);
    }
}

void MatchInternal::UpdateJoinableState()
{
    if (m_services.platformAdvertisement != nullptr && m_matchInfo != nullptr)
    {
        m_services.platformAdvertisement->SetJoinable(*m_matchInfo);
    }
}

void MatchInternal::CancelPendingJoins()
{
    CancelJoin();
}

// ---- Reading ---------------------------------------------------------------------------------

bool MatchInternal::CopyMatchInfo(MatchInfo& out) const
{
    out.Reset();
    if (m_matchInfo == nullptr)
    {
        return false;
    }
    RefreshSlotPings(*m_matchInfo);
    out = *m_matchInfo;
    return true;
}

uint32_t MatchInternal::GetPlayerCount() const
{
    uint32_t count = 0;
    if (m_matchInfo != nullptr)
    {
        for (const StationInfo& station : m_matchInfo->stations)
        {
            count += static_cast<uint32_t>(station.players.size());
        }
    }
    return count;
}

void MatchInternal::GetPlayers(std::vector<MatchPlayerInfo>& out) const
{
    out.clear();
    if (m_matchInfo == nullptr)
    {
        return;
    }
    RefreshSlotPings(*m_matchInfo);
    for (const StationInfo& station : m_matchInfo->stations)
    {
        StationInfo filled = station;
        FillPlayerSlots(filled);
        for (const MatchPlayerInfo& player : filled.players)
        {
            if (player.slot.slotIndex < 0)
            {
                dbTracef("Player %s not found, we probably closed the slot on him.",
                         base::Utf16ToUtf8(player.name).c_str());
            }
            out.push_back(player);
        }
    }
}

bool MatchInternal::GetPlayer(uint64_t userID, MatchPlayerInfo& out) const
{
    out.Reset();
    const StationInfo* station = FindStationOfUser(userID);
    if (station == nullptr)
    {
        return false;
    }
    RefreshSlotPings(*m_matchInfo);
    StationInfo filled = *station;
    FillPlayerSlots(filled);
    for (const MatchPlayerInfo& player : filled.players)
    {
        if (player.userID == userID)
        {
            out = player;
            return true;
        }
    }
    return false;
}

bool MatchInternal::GetStation(uint64_t stationID, StationInfo& out) const
{
    out.Reset();
    const StationInfo* station = FindStation(stationID);
    if (station == nullptr)
    {
        return false;
    }
    RefreshSlotPings(*m_matchInfo);
    out = *station;
    FillPlayerSlots(out);
    return true;
}

bool MatchInternal::GetStationOfPlayer(uint64_t userID, StationInfo& out) const
{
    out.Reset();
    const StationInfo* station = FindStationOfUser(userID);
    return station != nullptr && GetStation(station->stationID, out);
}

bool MatchInternal::GetLocalStation(StationInfo& out) const
{
    return GetStation(LocalStationID(), out);
}

int32_t MatchInternal::GetMatchState() const
{
    return m_matchInfo != nullptr ? static_cast<int32_t>(m_matchInfo->matchState) : 1;
}

// ---- Requests to the host ------------------------------------------------------------------

void MatchInternal::SetPlayerReady(uint64_t userID, bool ready)
{
    PlayerReadyRequest request;
    request.userID = userID;
    request.ready = ready;
    if (IsHost())
    {
        HandleReadyRequest(request);
        return;
    }
    SendToHost(MatchMessageBodies::BuildPlayerReadyRequest(request));
}

void MatchInternal::ReplySwapSlot(uint32_t requestID, uint32_t reply)
{
    ReplySwapSlotEx(requestID, reply, 255, 255, 255, {});
}

void MatchInternal::ReportTimePerFrame(uint16_t frameMS)
{
    if (IsHost())
    {
        HandleTimePerFrame(LocalStationID(), frameMS);
        return;
    }
    SendToHost(MatchMessageBodies::BuildTimePerFrame(frameMS));
}

// ---- Host-only setters ---------------------------------------------------------------------

template <typename Field, typename Owner>
void MatchInternal::SetHostField(Field Owner::*field, const Field& value)
{
    if (!IsHost() || m_matchInfo == nullptr)
    {
        return;
    }
    (*m_matchInfo).*field = value;
    UpdateMatchInfo();
}

void MatchInternal::SetMapName(const std::u16string& mapName)
{
    SetHostField(&MatchInfo::mapName, mapName);
}

void MatchInternal::SetHostSetting(uint32_t setting)
{
    SetHostField(&MatchInfo::hostSetting, setting);
}

void MatchInternal::SetOptions(const std::string& options)
{
    SetHostField(&MatchInfo::options, options);
}

void MatchInternal::SetMaxPlayers(uint32_t count)
{
    if (!IsHost() || m_matchInfo == nullptr)
    {
        return;
    }
    dbTracef("SetMaxPlayers - max players changed to %u", count);
    m_matchInfo->maxPlayerCount = count;
    std::vector<MatchSlotInfo> removed;
    std::vector<MatchSlotInfo>& slots = m_matchInfo->slots;
    if (slots.size() > count)
    {
        removed.assign(slots.begin() + count, slots.end());
    }
    const size_t before = slots.size();
    slots.resize(count);
    for (size_t index = before; index < slots.size(); ++index)
    {
        slots[index].Reset();
        slots[index].slotIndex = static_cast<int32_t>(index);
    }
    UpdateSlotInfo(removed);
    UpdateMatchInfo();
}

void MatchInternal::SetMoveSlotBehavior(MoveSlotBehavior* behavior)
{
    if (behavior == m_moveSlotBehavior)
    {
        return;
    }
    delete m_moveSlotBehavior;
    m_moveSlotBehavior = behavior;
}

void MatchInternal::SetConnectionCallbacks(ValidateCustomDataDelegate validate,
                                           CreateCustomDataDelegate create)
{
    m_validateCustomData = std::move(validate);
    m_createCustomData = std::move(create);
}

void MatchInternal::SetPeerCustomDataCallback(PeerCustomDataDelegate peerData)
{
    m_peerCustomData = std::move(peerData);
}

void MatchInternal::KickStation(uint64_t stationID, uint32_t kickCode, const std::string& text)
{
    if (!LocalIsHost())
    {
        dbTracef("Ignoring attempt by non-host to kick station %s", StationText(stationID).c_str());
        return;
    }
    if (m_matchInfo == nullptr)
    {
        return;
    }
    char id[32];
    std::snprintf(id, sizeof(id), "[%u:%u]", static_cast<uint32_t>(stationID >> 32),
                  static_cast<uint32_t>(stationID));
    if (FindStation(stationID) == nullptr || stationID > 0xFFFF)
    {
        dbTracef("Ignoring attempt to kick unknown station %s", id);
        return;
    }
    if (stationID == LocalStationID())
    {
        dbTracef("Ignoring attempt to kick local station %s", id);
        return;
    }
    const int64_t code = static_cast<int64_t>(kickCode) + kReasonKickBase;
    m_session->KickOut(static_cast<uint16_t>(stationID),
                       {static_cast<int32_t>(std::min<int64_t>(code, INT32_MAX)), text});
}

bool MatchInternal::KickMember(uint64_t station, std::string_view reason)
{
    if (!LocalIsHost() || FindStation(station) == nullptr || station == LocalStationID())
    {
        return false;
    }
    KickStation(station, 0, std::string(reason));
    return true;
}

void MatchInternal::DisconnectAsync()
{
    DropPendingInvitations();
    AddJob(std::make_unique<DisconnectAsyncJob>(*this, m_session));
}

bool MatchInternal::ReturnToSetup()
{
    if (m_matchInfo == nullptr)
    {
        return false;
    }
    m_matchInfo->matchState = kStateSetup;
    if (m_session != nullptr)
    {
        m_session->SetHostGameStarted(false);
    }
    SetJoinable(true);
    SetVisible(true);
    return true;
}

void MatchInternal::SetMatchState(int32_t state)
{
    if (!IsHost() || !IsConnected() || m_matchInfo == nullptr)
    {
        return;
    }
    if (state == kStateInGame)
    {
        for (MatchSlotInfo& slot : m_matchInfo->slots)
        {
            slot.reservedByUserID = 0;
        }
    }
    if (static_cast<uint32_t>(state) == m_matchInfo->matchState)
    {
        dbTracef("MatchInternal::SetMatchState - state %d unchanged ignoring", state);
        return;
    }
    m_matchInfo->matchState = static_cast<uint32_t>(state);
    m_session->SetHostGameStarted(state == kStateInGame);
    UpdateMatchInfo();
    if (m_matchInfo->serviceType != AdvertisementInfo::kServiceLobby)
    {
        dbTracef(
            "MatchInternal::SetMatchState - state %d not an online game, no server call "
            "necessary",
            state);
    }
    else if (state == kStateInGame)
    {
        dbTracef("MatchInternal::SetMatchState - state %d - updating server", state);
        if (m_services.platformAdvertisement != nullptr)
        {
            AddJob(m_services.platformAdvertisement->Create_UpdateStateAsync(*m_matchInfo));
        }
    }
}

void MatchInternal::SetVisible(bool visible)
{
    if (!IsHost() || m_matchInfo == nullptr)
    {
        return;
    }
    if (!IsConnected())
    {
        dbTracef("SetVisible called while !IsConnected");
        return;
    }
    m_session->SetVisible(visible);
    m_matchInfo->isVisible = visible;
    UpdateMatchInfo();
}

void MatchInternal::SetJoinable(bool joinable)
{
    if (!IsHost() || m_matchInfo == nullptr)
    {
        return;
    }
    m_matchInfo->isJoinable = joinable;
    UpdateMatchInfo();
    UpdateJoinableState();
}

void MatchInternal::SetSlotRandomRaceAndHero(int32_t slotIndex, uint8_t raceID, uint8_t factionID)
{
    if (!IsHost() || m_matchInfo == nullptr || slotIndex < 0 ||
        static_cast<size_t>(slotIndex) >= m_matchInfo->slots.size())
    {
        return;
    }
    MatchSlotInfo& slot = m_matchInfo->slots[static_cast<size_t>(slotIndex)];
    slot.raceID = raceID;
    slot.factionID = factionID;
    UpdateMatchInfo();
}

void MatchInternal::ResetSlot(int32_t slotIndex)
{
    if (!IsHost() || m_matchInfo == nullptr || slotIndex < 0 ||
        static_cast<size_t>(slotIndex) >= m_matchInfo->slots.size())
    {
        return;
    }
    MatchSlotInfo& slot = m_matchInfo->slots[static_cast<size_t>(slotIndex)];
    slot.raceID = kNoRace;
    slot.factionID = 255;
    slot.teamID = 255;
    UpdateMatchInfo();
}

// ---- The connection ------------------------------------------------------------------------

bool MatchInternal::IsIdle() const
{
    return !IsConnecting() && !IsConnected() && !IsDisconnecting();
}

bool MatchInternal::IsConnecting() const
{
    return JobRunning(kJoinJob) || JobRunning(kHostJob);
}

bool MatchInternal::IsConnected() const
{
    return !IsConnecting() && !IsDisconnecting() && m_session != nullptr &&
           m_session->GetState() == Session::STATE_CONNECTED;
}

bool MatchInternal::IsDisconnecting() const
{
    return JobRunning(kDisconnectJob);
}

bool MatchInternal::IsHost() const
{
    return JobRunning(kHostJob) || LocalIsHost();
}

bool MatchInternal::GetLastDisconnectReason(int32_t& code) const
{
    code = 0;
    Transport* transport = m_session != nullptr ? m_session->GetTransport() : nullptr;
    Transport::DisconnectionReason reason;
    if (transport != nullptr && transport->GetPeerDisconnectionReason(reason))
    {
        switch (reason.code)
        {
            case 3:
                code = 1;
                break;
            case 4:
                code = 2;
                break;
            case 5:
                code = 3;
                break;
            default:
                code = 0;
                break;
        }
    }
    return code != 0;
}

// ---- The description's life --------------------------------------------------------------

MatchInfo* MatchInternal::CreateMatchInfo()
{
    if (m_matchInfo == nullptr)
    {
        dbTracef("Created Matchinfo");
        m_matchInfo = std::make_unique<MatchInfo>();
    }
    m_lastDistributedChange = 0;
    m_previous.Reset();
    m_leaveRequired = false;
    m_pingClasses.clear();
    return m_matchInfo.get();
}

void MatchInternal::OnJoinAdvertisementSuccess()
{
    dbTracef(
        "OnJoinAdvertisementSuccess - joined online match, server leave notification "
        "required");
    m_leaveRequired = true;
}

void MatchInternal::LeaveMatchInternal()
{
    if (m_leaveRequired && m_matchInfo != nullptr)
    {
        m_leaveRequired = false;
        if (m_services.platformAdvertisement != nullptr)
        {
            AddJob(m_services.platformAdvertisement->Create_LeaveAsync(*m_matchInfo));
        }
        return;
    }
    dbTracef("LeaveMatchInternal - no action taken, needLeave=%d, service=%u", 0,
             m_matchInfo != nullptr ? m_matchInfo->serviceType : AdvertisementInfo::kServiceNone);
}

void MatchInternal::DestroyMatchInfo()
{
    if (m_services.messages != nullptr && m_session != nullptr)
    {
        m_services.messages->DropHeld(m_session);
    }
    if (m_matchInfo != nullptr)
    {
        LeaveMatchInternal();
        dbTracef("Destroyed Matchinfo");
        CancelJobs(kUpdateAdvertisementJob);
        // The state update works on the description too: it must not outlive it.
        CancelJobs(kUpdateStateJob);
        m_matchInfo.reset();
    }
    m_lastDistributedChange = 0;
}

bool MatchInternal::ValidateMatchInvitation(uint64_t matchID, uint64_t userID,
                                            const std::u16string& password) const
{
    return m_matchInfo != nullptr && FindStationOfUser(userID) == nullptr &&
           m_matchInfo->matchID == matchID && m_matchInfo->password == password;
}

// ---- The session's events ------------------------------------------------------------------

bool MatchInternal::HandleSessionEvent(const SessionEvent& event)
{
    switch (event.GetType())
    {
        case SessionEvent::kNewPeerAccepted:
            OnPeerAdded(static_cast<const NewPeerAcceptedEventEx&>(event));
            return true;
        case SessionEvent::kPeerDisconnection:
        {
            const auto& removed = static_cast<const PeerDisconnectionEvent&>(event);
            PeerRemove(removed.peer.id, removed.reason);
            return true;
        }
        case SessionEvent::kGameDataReceived:
        {
            const auto& data = static_cast<const GameDataReceivedEvent&>(event);
            if (m_services.messages != nullptr)
            {
                m_delivering = true;
                // What waited for its channel goes first.
                m_services.messages->DeliverHeld();
                m_services.messages->ReceiveGameData(
                    data.source.id, data.data, static_cast<uint32_t>(data.channel), m_session);
                m_delivering = false;
            }
            return true;
        }
        case SessionEvent::kGameVoiceReceived:
            OnPeerVoice(static_cast<const GameVoiceReceivedEvent&>(event));
            return true;
        case SessionEvent::kPeerHostMigration:
            OnHostMigration(static_cast<const PeerHostMigrationEvent&>(event));
            return true;
        default:
            return false;
    }
}
}  // namespace Net
