/*
 * Runs one machine's part in a peer session: it finds or advertises sessions over broadcast, keeps
 * the joining and the active peers, sends traffic to them and reports changes as queued events.
 * Update does the periodic work in a fixed order: advertising, then the peers and their messages,
 * then the connection state. A peer is lost in two steps: it is marked for death and a
 * disconnection event is queued, and GetEvent deletes it when that event is taken. The program
 * therefore has to call Update and also empty the queue with GetEvent. Most entry points take the
 * session lock and some call each other while holding it, so the lock must allow the same thread
 * to enter again.
 */
#include "shared/network/session/session.h"

#include <algorithm>

#include "engine/debug/trace.h"
#include "engine/platform/recursivemutex.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/session/broadcastlistener.h"
#include "shared/network/session/sessionlock.h"
#include "shared/network/session/sessionpeer.h"
#include "shared/network/session/sessionplatformassistant.h"
#include "shared/network/transport/transport.h"

namespace Net
{
namespace SM = SessionMessage;

namespace
{
// These are compared with whole calendar seconds by a strict "greater than", so each acts one
// second later than its number: a seek goes out when 4 seconds have passed.
constexpr int64_t kSeekSeconds = 3;
constexpr int64_t kConnectTimeoutSeconds = 15;
constexpr int64_t kStatisticsSeconds = 60;
constexpr int64_t kNudgeSeconds = 2;

const char* StateText(int32_t state)
{
    switch (state)
    {
        case Session::STATE_INVALID:
            return "STATE_INVALID";
        case Session::STATE_DISCONNECTED:
            return "STATE_DISCONNECTED";
        case Session::STATE_CONNECTING:
            return "STATE_CONNECTING";
        case Session::STATE_CONNECTED:
            return "STATE_CONNECTED";
        default:
            return "unknown";
    }
}
}  // namespace

Session::Session(const SessionContext& context)
    : m_context(context), m_assistant(std::make_unique<PlatformAssistant>(context))
{
    m_creationSeconds = NowSeconds();
}

// The broadcast connection is closed before its listener is freed, because the transport was given
// a plain pointer to it. Reset leaves that connection open, so it is closed here.
Session::~Session()
{
    SessionLock lock(m_context);
    Reset(SessionReason::Success());
    if (m_broadcastId != 0)
    {
        m_context.transport->Close(m_broadcastId);
        m_broadcastId = 0;
    }
    m_broadcastListener.reset();
}

int64_t Session::NowSeconds() const
{
    return NetworkClock::CalendarNow();
}

// Returns true even without a broadcast address; the session then neither seeks nor answers seeks.
// A second call replaces the callback and keeps an existing listener.
bool Session::Initialize(ConnectionCallback* callback)
{
    SessionLock lock(m_context);
    dbTracef("Session::Initialize - info, initializing session object, using threads.");
    m_callback = callback;
    if (!m_broadcastListener)
    {
        const Address* broadcast = m_context.transport->GetBroadcastAddress();
        if (broadcast)
        {
            m_broadcastListener.reset(new BroadcastListener(*m_context.transport));
            if (m_broadcastListener)
            {
                m_broadcastId =
                    m_context.transport->Connection(m_broadcastListener.get(), *broadcast);
            }
            // Starts the seek interval now, so the first seek goes out only after it has passed.
            m_lastSeekSeconds = NowSeconds();
        }
    }
    return true;
}

// Brings the session back to its unconnected state for another use. The peers and the events not
// yet taken are deleted, while the callback, the broadcast listener and the game-started flag
// stay. Nobody is told: the reason is only traced, and a session that should say goodbye calls
// Disconnect first.
void Session::Reset(const SessionReason& reason)
{
    SessionLock lock(m_context);
    dbTracef("Session::Reset with reason %d and %s", reason.code, reason.text.c_str());
    DestroyPeers(m_activePeers);
    DestroyPeers(m_pendingPeers);
    m_localPeer = nullptr;
    m_visible = false;
    m_nextPeerId = 0;
    m_sessionData.clear();
    m_failed = false;
    m_connectStartSeconds = 0;
    m_lastStatisticsSeconds = 0;
    m_lastBroadcastSendSeconds = 0;
    m_migrationWaiting = false;
    m_migrationWaitStartSeconds = 0;
    m_lastMigrationTraceSeconds = 0;
    m_state = STATE_DISCONNECTED;
    m_hostAddress.clear();
    m_lobbyId = 0;
    ClearEvents();
    // The counter is raised before each use, so the first counted message carries 2. Number 0 is
    // left for traffic that is not counted.
    m_gameDataCounter = 1;
}

void Session::SetPlatform(SessionPlatform* platform)
{
    SessionLock lock(m_context);
    m_context.platform = platform;
    m_assistant->SetPlatform(platform);
}

// The data is what a host sends in answer to a seek; while it is empty, seeks go unanswered.
void Session::SetSessionData(const std::vector<uint8_t>& data)
{
    SessionLock lock(m_context);
    m_sessionData = data;
}

void Session::SetHostGameStarted(bool started)
{
    SessionLock lock(m_context);
    dbTracef("Net::Session::SetHostGameStarted - session is set to %s.",
             started ? "INGAME" : "SETUP");
    // Forgets a reason recorded earlier, which would otherwise be reported for a connection lost
    // in the new phase.
    m_context.transport->ClearPeerDisconnectionReason();
    m_gameStarted = started;
}

// Decides only whether a host answers seeks; the peers already in the session are not touched.
void Session::SetVisible(bool visible)
{
    SessionLock lock(m_context);
    dbTracef("Net::Session::SetVisible - session is set to %s.", visible ? "VISIBLE" : "INVISIBLE");
    m_visible = visible;
}

// The trace compares with the state reported by the previous call, so a change that was undone
// between two calls leaves no trace.
Session::State Session::GetState()
{
    SessionLock lock(m_context);
    if (m_state != m_lastReportedState)
    {
        dbTracef("Session::GetState - info, session's state changed to [%d:%s].",
                 static_cast<int>(m_state), StateText(m_state));
        m_lastReportedState = m_state;
    }
    return m_state;
}

// Returns 0 when no host is known. A local peer that has not been given its number yet has the id
// 0 too, so 0 never names a particular peer.
uint16_t Session::GetHostPeerId()
{
    SessionLock lock(m_context);
    const Peer* host = GetHostPeer();
    return host ? host->GetId() : 0;
}

uint16_t Session::GetLocalPeerId()
{
    SessionLock lock(m_context);
    return m_localPeer ? m_localPeer->GetId() : 0;
}

// Takes no session lock, unlike its neighbours. On false both outputs keep their old values.
bool Session::GetLocalLanAddress(std::string& text, uint64_t& identifier) const
{
    const Address* local =
        m_context.transport != nullptr ? m_context.transport->GetLocalLanAddress() : nullptr;
    if (local == nullptr)
    {
        return false;
    }
    text = local->ToString();
    identifier = local->GetIdentifier();
    return true;
}

bool Session::IsHost()
{
    SessionLock lock(m_context);
    return m_localPeer && m_localPeer->IsHost();
}

// Peers and lists

Session::Peer* Session::CreatePeer(uint16_t id, bool isLocal, bool isHost,
                                   const std::vector<uint8_t>& data)
{
    Peer* peer = new Peer(*m_context.transport, id, isLocal, isHost, data, NowSeconds());
    if (!peer)
    {
        dbTracef("Session: no memory for a new peer");
    }
    return peer;
}

// Does not touch the lists: the caller must have taken the peer out, or a dangling pointer stays
// behind. Clearing m_localPeer here keeps the null checks elsewhere meaningful.
void Session::DestroyPeer(Peer* peer)
{
    if (peer == m_localPeer)
    {
        m_localPeer = nullptr;
    }
    delete peer;
}

void Session::DestroyPeers(PeerList& list)
{
    PeerList peers;
    // The list is emptied before the first delete, so it never holds a pointer to a peer already
    // freed.
    peers.swap(list);
    for (Peer* peer : peers)
    {
        DestroyPeer(peer);
    }
}

// Looks at joining peers as well as active ones, and at joining ones first.
Session::Peer* Session::FindPeer(uint16_t id) const
{
    for (const PeerList* list : {&m_pendingPeers, &m_activePeers})
    {
        for (Peer* peer : *list)
        {
            if (peer->GetId() == id)
            {
                return peer;
            }
        }
    }
    return nullptr;
}

Session::Peer* Session::FindActive(uint16_t id) const
{
    for (Peer* peer : m_activePeers)
    {
        if (peer->GetId() == id)
        {
            return peer;
        }
    }
    return nullptr;
}

// Peers that are still joining can share the id 0, so 0 is refused here; it could otherwise pick a
// peer the event was not about.
Session::Peer* Session::FindMarkedPending(uint16_t id) const
{
    for (Peer* peer : m_pendingPeers)
    {
        if (peer->GetId() == id && id != 0 && peer->IsMarkedForDeath())
        {
            return peer;
        }
    }
    return nullptr;
}

Session::Peer* Session::FindPeerWithRouteTo(const PeerList& list, const Address& address) const
{
    for (Peer* peer : list)
    {
        if (peer->FindRoute(address))
        {
            return peer;
        }
    }
    return nullptr;
}

// Includes joining peers because a host can be known before its connection is complete.
// UpdateState looks at the active list alone to decide that the session is connected.
Session::Peer* Session::GetHostPeer() const
{
    for (const PeerList* list : {&m_pendingPeers, &m_activePeers})
    {
        for (Peer* peer : *list)
        {
            if (peer->IsHost())
            {
                return peer;
            }
        }
    }
    return nullptr;
}

// Keeps a peer in one list at a time, which matters because each list deletes its peers. Calling
// it again for an active peer changes nothing.
void Session::MoveToActive(Peer* peer)
{
    RemoveFromPending(peer);
    if (std::find(m_activePeers.begin(), m_activePeers.end(), peer) == m_activePeers.end())
    {
        m_activePeers.push_back(peer);
    }
}

void Session::RemoveFromPending(Peer* peer)
{
    m_pendingPeers.erase(std::remove(m_pendingPeers.begin(), m_pendingPeers.end(), peer),
                         m_pendingPeers.end());
}

// Takes ownership of the event; it is freed by ClearEvents or by whoever receives it from
// GetEvent.
void Session::QueueEvent(SessionEvent* event)
{
    if (!event)
    {
        dbTracef("Session: no memory for an event, dropped");
        return;
    }
    m_events.push_back(event);
}

// The event gets the peer's details now, since the peer may be deleted before the event is taken.
// It does not mark the peer; callers do that right after, so that the peer is left alone until
// GetEvent removes it.
void Session::QueuePeerDisconnection(const Peer& peer, const SessionReason& reason)
{
    QueueEvent(new PeerDisconnectionEvent(reason, peer.GetInfo(), peer.GetCustomData()));
}

void Session::ClearEvents()
{
    while (!m_events.empty())
    {
        delete m_events.front();
        m_events.pop_front();
    }
}

// Control messages go reliable, sequenced and compressed, with the control flag set and the
// counter at 0, so they do not disturb the numbering of game data.
bool Session::SendControl(Peer& peer, const SM::Message& message)
{
    return peer.Send(message, true, true, true, true, 0);
}

// Traffic

bool Session::CanSend(const char* operation) const
{
    // Callers use m_localPeer without another check once this returned true.
    if (!m_localPeer)
    {
        dbTracef("Session::%s local peer is missing, not sending", operation);
        return false;
    }
    if (m_localPeer->IsMarkedForDeath())
    {
        dbTracef("Session::%s local peer is marked for death, not sending", operation);
        return false;
    }
    return true;
}

// Peer 0 means every active peer but this machine. The result tells whether there was somebody to
// send to, not whether a packet left: a broadcast returns true even with no other peer, and the
// result of each Send is ignored.
bool Session::SendTraffic(const char* operation, uint16_t peerId, const SM::Message& message,
                          bool reliable, bool sequenced, bool compress, bool counted)
{
    if (peerId == 0)
    {
        if (counted)
        {
            // Raised once for the whole broadcast, so every peer's copy carries the same number.
            ++m_gameDataCounter;
        }
        // Also puts off the host's nudges, which UpdateHostedPeers sends only when no broadcast
        // has gone out for a while.
        m_lastBroadcastSendSeconds = NowSeconds();
        for (Peer* peer : m_activePeers)
        {
            if (peer == m_localPeer)
            {
                continue;
            }
            if (peer->IsMarkedForDeath())
            {
                dbTracef("Session::%s PeerID %hu is marked for death, skipping send", operation,
                         peer->GetId());
                continue;
            }
            peer->Send(message, reliable, sequenced, compress, false,
                       counted ? m_gameDataCounter : 0);
        }
        return true;
    }
    // A single send also reaches a peer that is still joining, while a broadcast goes to active
    // peers only.
    Peer* peer = FindPeer(peerId);
    if (!peer)
    {
        dbTracef("Session::%s - Send PeerID %hu, peer does not exist, skipping send.", operation,
                 peerId);
        return false;
    }
    if (peer->IsMarkedForDeath())
    {
        dbTracef("Session::%s PeerID %hu is marked for death, skipping send", operation, peerId);
        return false;
    }
    if (counted)
    {
        ++m_gameDataCounter;
    }
    peer->Send(message, reliable, sequenced, compress, false, counted ? m_gameDataCounter : 0);
    return true;
}

bool Session::SendData(uint16_t peerId, int32_t channel, int32_t mode,
                       const std::vector<uint8_t>& data)
{
    SessionLock lock(m_context);
    if (!CanSend("SendData"))
    {
        return false;
    }
    // Before this machine has its number its id is 0, so a broadcast (peer 0) is refused here as
    // well.
    if (peerId == m_localPeer->GetId())
    {
        if (m_localPeer->IsHost())
        {
            dbTracef("Session::SendData was asked to send to the local HOST peer, no no no!");
        }
        else
        {
            dbTracef("Session::SendData was asked to send to the local peer, no no no!");
        }
        return false;
    }
    // Both reliable modes end up sequenced. A mode that is none of the three named here is sent
    // unreliable and without a number.
    const bool reliable = mode == kReliableSequenced || mode == kReliable;
    const bool sequenced = reliable || mode == kSequenced;
    SM::GameDataMessage message;
    message.sourcePeerId = m_localPeer->GetId();
    message.channel = channel;
    message.data = data;
    return SendTraffic("SendData", peerId, message, reliable, sequenced, true, true);
}

bool Session::SendVoice(uint16_t peerId, const std::vector<uint8_t>& data)
{
    SessionLock lock(m_context);
    if (!CanSend("SendVoice"))
    {
        return false;
    }
    SM::GameVoiceMessage message;
    message.data = data;
    // Voice is unreliable but numbered, so a late packet is dropped rather than played after newer
    // sound. It is neither compressed nor counted as game data.
    return SendTraffic("SendVoice", peerId, message, false, true, false, false);
}

// Every failure returns 0, as does asking for this machine itself, so a caller cannot tell 0 from
// "not known"; only the trace says which case it was.
uint32_t Session::GetPingForPeer(uint16_t peerId)
{
    SessionLock lock(m_context);
    if (!m_localPeer)
    {
        dbTracef("Session::GetPingForPeer local peer is null returning 0");
        return 0;
    }
    if (m_localPeer->IsMarkedForDeath())
    {
        dbTracef("Session::GetPingForPeer local peer is marked for death returning 0");
        return 0;
    }
    if (!m_localPeer->HasWorkingRoute())
    {
        dbTracef(
            "Session::GetPingForPeer local peer is not connected, how did this happen? "
            "returning 0");
        return 0;
    }
    Peer* peer = FindPeer(peerId);
    if (!peer)
    {
        dbTracef("Session::GetPingForPeer couldn't find peer %hu returning 0", peerId);
        return 0;
    }
    if (peer->IsMarkedForDeath())
    {
        dbTracef("Session::GetPingForPeer peer %hu is marked for death, returning 0", peerId);
        return 0;
    }
    if (peer == m_localPeer)
    {
        dbTracef("Session::GetPingForPeer, the local peer's ping is infinite");
        return 0;
    }
    // The first connected route gives the value, even if another one is faster.
    for (const Peer::RoutePtr& route : peer->GetRoutes())
    {
        if (route->IsConnected())
        {
            return m_context.transport->GetPing(route->GetConnectionId());
        }
    }
    return 0;
}

// Leaves the session and tells the others why. This only queues the events and marks the peers;
// the state becomes disconnected and the peers are deleted when GetEvent reaches the local peer's
// event. A session without a number yet is the exception and is taken down at once.
void Session::Disconnect(const SessionReason& reason)
{
    SessionLock lock(m_context);
    if (!m_localPeer)
    {
        dbTracef("Session::Disconnect already dropped, nonexistent local peer");
        return;
    }
    if (m_localPeer->GetId() == 0)
    {
        dbTracef("Session::Disconnect dropping out before we're connected");
        // The join never finished, so the program gets a failed connection event instead of a
        // disconnection, and no other machine is told.
        QueueEvent(new ConnectionEvent(reason));
        DestroyPeers(m_pendingPeers);
        m_localPeer = nullptr;
        m_state = STATE_DISCONNECTED;
        return;
    }
    // A leaving host tells every peer itself, while any other member tells only the host. Both
    // happen before the marking below, because a peer marked for death is not sent to.
    if (m_localPeer->IsHost())
    {
        SM::RemovePeerMessage remove;
        remove.peerId = m_localPeer->GetId();
        remove.reasonCode = reason.code;
        remove.reasonText = reason.text;
        for (Peer* peer : m_activePeers)
        {
            if (peer != m_localPeer)
            {
                SendControl(*peer, remove);
            }
        }
    }
    else if (Peer* host = GetHostPeer())
    {
        SM::DropoutPeerMessage dropout;
        dropout.peerId = m_localPeer->GetId();
        dropout.reasonCode = reason.code;
        dropout.reasonText = reason.text;
        SendControl(*host, dropout);
    }
    // Gives the transport a turn to pass on the farewell before the peers are marked.
    m_context.transport->Update();
    for (Peer* peer : m_activePeers)
    {
        // A peer already marked has had its disconnection event queued; a second one would find no
        // peer to remove.
        if (peer == m_localPeer || peer->IsMarkedForDeath())
        {
            continue;
        }
        QueuePeerDisconnection(*peer, SessionReason::Session());
        dbTracef("Session is marking PeerID %hu for death", peer->GetId());
        peer->MarkForDeath();
    }
    // Queued after all the others on purpose: when GetEvent takes it, the rest of the queue is
    // thrown away, and the other peers' events would be lost.
    QueuePeerDisconnection(*m_localPeer, reason);
    dbTracef("Session is marking the local peer PeerID %hu for death", m_localPeer->GetId());
    m_localPeer->MarkForDeath();
}

// The peer is looked up among joining ones too, but the notice goes to active peers only, the
// kicked one among them if it is active. It stays in its list, marked, until GetEvent takes the
// event queued here.
bool Session::KickOut(uint16_t peerId, const SessionReason& reason)
{
    SessionLock lock(m_context);
    if (!m_localPeer)
    {
        dbTracef("Session::KickOut unable to kick, nonexistent local peer");
        return false;
    }
    Peer* kicked = FindPeer(peerId);
    if (!kicked)
    {
        dbTracef("Session::KickOut unable to kick nonexistent peer");
        return false;
    }
    SM::RemovePeerMessage remove;
    remove.peerId = peerId;
    remove.reasonCode = reason.code;
    remove.reasonText = reason.text;
    for (Peer* peer : m_activePeers)
    {
        if (peer != m_localPeer)
        {
            SendControl(*peer, remove);
        }
    }
    QueuePeerDisconnection(*kicked, reason);
    dbTracef("Session host is marking PeerID %hu for death", peerId);
    kicked->MarkForDeath();
    return true;
}

// Taking an event is what carries it out: joins are decided and lost peers deleted here. Returns
// null once the queue is empty.
SessionEventPtr Session::GetEvent()
{
    SessionLock lock(m_context);
    while (!m_events.empty())
    {
        SessionEventPtr event(m_events.front());
        m_events.pop_front();
        if (event->GetType() == SessionEvent::kNewPeerAccepted)
        {
            // A join that is turned down is never shown to the caller; the event is freed and the
            // next one is looked at.
            if (!DecideJoin(static_cast<const NewPeerAcceptedEventEx&>(*event)))
            {
                continue;
            }
        }
        else if (event->GetType() == SessionEvent::kPeerDisconnection)
        {
            const auto& lost = static_cast<const PeerDisconnectionEvent&>(*event);
            Peer* peer = FindActive(lost.peer.id);
            if (!peer)
            {
                // A joining peer the host removed: it goes too, or it would linger marked.
                peer = FindMarkedPending(lost.peer.id);
            }
            if (peer)
            {
                // Out of both lists before the delete, so that neither keeps a pointer to a freed
                // peer.
                m_activePeers.erase(std::remove(m_activePeers.begin(), m_activePeers.end(), peer),
                                    m_activePeers.end());
                RemoveFromPending(peer);
                DestroyPeer(peer);
            }
            else
            {
                dbTracef(
                    "Session::GetEvent DestroyPeer error Peer %hu not found, possibly already "
                    "removed?",
                    lost.peer.id);
            }
            // Read from the event, because the peer itself may have been deleted just above.
            // Losing the local peer ends the session: all other peers and waiting events go, so
            // the next call returns null unless something new was queued.
            if (lost.peer.isLocal)
            {
                m_localPeer = nullptr;
                m_state = STATE_DISCONNECTED;
                DestroyPeers(m_activePeers);
                DestroyPeers(m_pendingPeers);
                ClearEvents();
            }
        }
        return event;
    }
    return nullptr;
}

// Update

void Session::Update()
{
    // The state comes last, so a host that became active while messages were handled counts in the
    // same update. Marked peers are not deleted here; they wait for GetEvent.
    SessionLock lock(m_context);
    const int64_t now = NowSeconds();
    UpdateAdvertisement(now);
    PollTransportEvents();
    UpdateState(now);
}

// A machine that hosts answers seeks; any other one sends them while it is not connected.
void Session::UpdateAdvertisement(int64_t now)
{
    if (!m_broadcastListener || m_broadcastId == 0)
    {
        return;
    }
    Transport& transport = *m_context.transport;
    const bool hosting = m_localPeer && m_localPeer->IsHost();
    if (!hosting)
    {
        if (now - m_lastSeekSeconds > kSeekSeconds)
        {
            if (m_state != STATE_CONNECTED)
            {
                const SM::SeekMessage seek;
                std::vector<uint8_t> bytes;
                if (seek.Write(bytes))
                {
                    transport.SendToInternal(m_broadcastId, bytes, 0);
                }
            }
            // The interval restarts even when nothing was sent, so after a lost connection the
            // next seek may be up to one interval away.
            m_lastSeekSeconds = now;
        }
        return;
    }
    // The listener is asked last, so a seek is not taken from it while the session is hidden or
    // has no data. However many seeks came in, one update sends at most one response.
    if (m_visible && !m_sessionData.empty() && m_broadcastListener->TakeSeekSeen())
    {
        SM::SeekResponseMessage response;
        response.hostAddress = m_localPeer->GetAddressText();
        response.sessionData = m_sessionData;
        std::vector<uint8_t> bytes;
        if (SM::WriteCompressedSeekResponse(response, bytes))
        {
            transport.SendToInternal(m_broadcastId, bytes, 0);
        }
        else
        {
            dbTracef("Session: session data too large for a seek response, not answering");
        }
    }
}

void Session::PollTransportEvents()
{
    // Found sessions are passed on before the check for a local peer, because a machine looking
    // for a session does not have one yet.
    if (m_broadcastListener)
    {
        for (SessionEventPtr& found : m_broadcastListener->TakeFoundEvents())
        {
            QueueEvent(found.release());
        }
    }
    if (!m_localPeer || m_localPeer->IsMarkedForDeath())
    {
        return;
    }
    const int64_t now = NowSeconds();
    if (!UpdatePeers(m_pendingPeers, now))
    {
        return;
    }
    // UpdateState sets this on a connect timeout after queueing the event for it; the joining
    // peers are taken down here, at the next update.
    if (m_failed)
    {
        DestroyPeers(m_pendingPeers);
        m_localPeer = nullptr;
        m_state = STATE_DISCONNECTED;
        m_failed = false;
        return;
    }
    ProcessPeerIntroductionMessages(m_localPeer);
    UpdatePeers(m_activePeers, now);
}

bool Session::UpdatePeers(const PeerList& list, int64_t now)
{
    // The list may change while its peers are handled: walk a copy and skip peers gone
    // meanwhile.
    const PeerList peers = list;
    for (Peer* peer : peers)
    {
        // The search in the live list must come first: a peer no longer there may have been
        // deleted, and asking whether it is marked would read freed memory.
        if (std::find(list.begin(), list.end(), peer) == list.end() || peer->IsMarkedForDeath())
        {
            continue;
        }
        UpdatePeer(*peer, now);
        ProcessPeerMessages(*peer);
        // A handled message can end the local peer. The callers need it for their next steps, so
        // the walk stops and reports it.
        if (!m_localPeer)
        {
            return false;
        }
    }
    return true;
}

// Moves a connecting session on or fails it, and for a connected one notices lost connections. Who
// acts depends on the role: the host watches every peer, the others watch only the host.
void Session::UpdateState(int64_t now)
{
    if (!m_localPeer || m_localPeer->IsMarkedForDeath())
    {
        return;
    }
    if (m_state == STATE_CONNECTING)
    {
        const bool hostActive = std::any_of(m_activePeers.begin(), m_activePeers.end(),
                                            [](const Peer* peer) { return peer->IsHost(); });
        // On the hosting machine the local peer is the host, so it is connected as soon as its own
        // peer is active; the timeout below does not apply to it.
        if (hostActive)
        {
            m_state = STATE_CONNECTED;
            // The event is queued once, because the state has changed by the next update.
            QueueEvent(new ConnectionEvent(SessionReason::Success()));
        }
        else if (!m_localPeer->IsHost() && now - m_connectStartSeconds > kConnectTimeoutSeconds &&
                 !m_failed)
        {
            // With a start at second 100 the join fails at 116, not at 115. The failed flag keeps
            // this from being queued twice before the peers are taken down.
            QueueEvent(new ConnectionEvent(SessionReason::Timeout()));
            m_failed = true;
        }
        return;
    }
    if (m_state != STATE_CONNECTED)
    {
        return;
    }
    if (now - m_lastStatisticsSeconds > kStatisticsSeconds)
    {
        m_lastStatisticsSeconds = now;
        m_localPeer->TraceRoutes();
        for (const Peer* peer : m_activePeers)
        {
            if (peer != m_localPeer && !peer->IsMarkedForDeath())
            {
                peer->TraceRoutes();
            }
        }
    }
    if (m_localPeer->IsHost())
    {
        UpdateHostedPeers(now);
        return;
    }
    Peer* host = GetHostPeer();
    if (host && !host->IsMarkedForDeath() && !host->HasWorkingRoute())
    {
        // Three outcomes: a new host was chosen, the choice has to wait, or there is none. In the
        // last case the old host is dropped below and no new one takes its place here.
        const bool chosen = SelectNewSessionHost(host);
        if (!chosen && m_migrationWaiting)
        {
            // Waiting for the old host to give the lobby up: try again at the next update.
            return;
        }
        if (chosen)
        {
            // Cleared before the loop, or the lost host would count as a host too and be sent the
            // check. When this machine is the new host, the loop skips it and sends nothing.
            host->SetHost(false);
            for (Peer* peer : m_activePeers)
            {
                if (peer->IsHost() && peer != m_localPeer)
                {
                    SendIntegrityCheck(*peer, host);
                }
            }
        }
        if (host->IsMarkedForDeath())
        {
            // Already dropped with the reason the session continues alone for.
            return;
        }
        Transport::DisconnectionReason recorded;
        SessionReason reason = SessionReason::Session("Lost connection");
        // A reason the transport recorded tells more than the general text, so it is preferred
        // when there is one.
        if (m_context.transport->GetPeerDisconnectionReason(recorded))
        {
            reason = {recorded.code, recorded.text};
        }
        QueuePeerDisconnection(*host, reason);
        dbTracef("Session LocalPeer is marking Host PeerID %hu for death due to lost connection",
                 host->GetId());
        host->MarkForDeath();
    }
}

// Sends nudges when the session has been quiet and drops the peers that have lost their last
// working route.
void Session::UpdateHostedPeers(int64_t now)
{
    // One time serves all peers: after a broadcast at second 10 the next nudge is due at 13, and
    // every connected peer gets it in the same pass.
    const bool nudgeDue = now - m_lastBroadcastSendSeconds > kNudgeSeconds;
    if (nudgeDue)
    {
        m_lastBroadcastSendSeconds = now;
    }
    const PeerList active = m_activePeers;
    for (Peer* peer : active)
    {
        if (peer->IsHost() || peer->IsMarkedForDeath())
        {
            continue;
        }
        if (peer->HasWorkingRoute())
        {
            if (nudgeDue)
            {
                peer->SendNudge();
            }
            continue;
        }
        // The others are told to drop the peer as well, since they may not have noticed its loss.
        // The peer itself is left out, having no route the message could take.
        SM::RemovePeerMessage remove;
        remove.peerId = peer->GetId();
        remove.reasonCode = SessionReason::kSession;
        remove.reasonText = "No longer connected to host";
        for (Peer* other : m_activePeers)
        {
            if (other != m_localPeer && other != peer && !other->IsMarkedForDeath())
            {
                SendControl(*other, remove);
            }
        }
        Transport::DisconnectionReason recorded;
        // This reason goes only into the local event; the other machines get the general text sent
        // above.
        SessionReason reason = SessionReason::Session("No longer connected to host");
        if (m_context.transport->GetPeerDisconnectionReason(recorded))
        {
            reason = {recorded.code, recorded.text};
        }
        QueuePeerDisconnection(*peer, reason);
        dbTracef("Session Host is marking PeerID %hu for death for losing its connection",
                 peer->GetId());
        // Marking makes the next update skip this peer, so the others are told and the event is
        // queued only once.
        peer->MarkForDeath();
    }
}
}  // namespace Net
