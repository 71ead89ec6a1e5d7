// The membership protocol of a session: hosting, a joiner's request, the host's decision and
// its announcements, route checks between peers, and the messages that change membership or
// carry data. Who sent a message is always the peer whose route the transport delivered it
// on, never a field of the message.

#include <algorithm>

#include "engine/debug/trace.h"
#include "shared/network/session/session.h"
#include "shared/network/session/sessionlock.h"
#include "shared/network/session/sessionpeer.h"
#include "shared/network/session/sessionplatformassistant.h"
#include "shared/network/transport/transport.h"

namespace Net
{
namespace SM = SessionMessage;

// Starts hosting with the local peer as id 1 and as host. True means only that hosting has begun:
// the peer sits in the pending list until DecideJoin handles the event queued here, and a refusal
// there undoes the session.
bool Session::Host(const std::string& hostAddress, uint64_t lobbyId,
                   const std::vector<uint8_t>& customData)
{
    SessionLock lock(m_context);
    // A set m_localPeer, not m_state, is what blocks a second Host or Connect. Every failure below
    // therefore returns before m_localPeer is assigned, which lets the caller try again.
    if (m_localPeer)
    {
        dbTracef("Session::Host failed, not in a disconnected state");
        return false;
    }
    // Leftover peers must go before numbering restarts at 1, or an old peer could share an id with
    // a new one.
    DestroyPeers(m_activePeers);
    DestroyPeers(m_pendingPeers);
    m_visible = false;
    m_state = STATE_CONNECTING;
    m_hostAddress = hostAddress;
    m_lobbyId = lobbyId;
    m_connectStartSeconds = NowSeconds();
    // Numbering starts at 1 because 0 means "not numbered yet" throughout the membership code.
    m_nextPeerId = 1;
    Peer* local = CreatePeer(m_nextPeerId, true, true, customData);
    if (!local)
    {
        m_state = STATE_DISCONNECTED;
        return false;
    }
    m_nextPeerId = 2;
    std::unique_ptr<Address> address = m_context.transport->CreateAddress(hostAddress);
    Peer::Route* route = nullptr;
    // A null route stands for three failures handled together below: the platform refused, no
    // address could be made from the text, or the route could not be added.
    if (m_assistant->Host(hostAddress) && address)
    {
        route = local->AddRoute(*address, true);
    }
    if (!route)
    {
        dbTracef("Host(%s) - platform returned failure", hostAddress.c_str());
        DestroyPeer(local);
        m_state = STATE_DISCONNECTED;
        return false;
    }
    // The host has no remote end to shake hands with, so its own route is marked connected with
    // the connection id it already has.
    route->MarkConnected(route->GetConnectionId());
    route->ClearPingState();
    m_localPeer = local;
    m_pendingPeers.push_back(local);
    // The host passes through the same validation as a joiner, so the callback can refuse the
    // hosting itself.
    QueueEvent(new NewPeerAcceptedEventEx(local->GetInfo(), customData));
    return true;
}

// Sets up two unnumbered peers, the local one and the host, and sends the join request. True means
// the request was handed over, not that the host agreed: the answer arrives later as AddPeer
// messages or as a RequestJoinResponse.
bool Session::Connect(const std::string& hostAddress, uint64_t lobbyId,
                      const std::vector<uint8_t>& customData)
{
    SessionLock lock(m_context);
    if (m_localPeer)
    {
        dbTracef("Session::Connect failed, not in a disconnected state");
        return false;
    }
    Reset(SessionReason::Success());
    m_state = STATE_CONNECTING;
    m_lobbyId = lobbyId;
    // Both peers keep id 0 until the host's AddPeer messages number them. Until then this side
    // sends no route checks and drops incoming game data.
    Peer* local = CreatePeer(0, true, false, customData);
    Peer* host = CreatePeer(0, false, true, {});
    // This must succeed before the request is built, because the address texts of both peers are
    // read only after the assistant has worked on them.
    if (!local || !host || !m_assistant->Connect(*host, *local, hostAddress))
    {
        m_state = STATE_DISCONNECTED;
        DestroyPeer(local);
        DestroyPeer(host);
        dbTracef("Session::Connect failed");
        return false;
    }
    m_localPeer = local;
    m_pendingPeers.push_back(local);
    m_pendingPeers.push_back(host);
    SM::RequestJoinMessage request;
    request.joinerAddress = local->GetAddressText();
    request.customData = customData;
    // The host compares this text with its own m_hostAddress and drops the request without an
    // answer when they differ.
    request.sessionAddress = hostAddress;
    host->Send(request, true, true, true, false, 0);
    // From here on route checks are matched against the host peer's own address text, which
    // replaces the string the caller passed in.
    m_hostAddress = host->GetAddressText();
    dbTracef("Session::Connect host address %s", m_hostAddress.c_str());
    m_connectStartSeconds = NowSeconds();
    return true;
}

// Handles messages that reached the local peer as introductions. Each brings the sender's
// connection id and source address, which the handlers use to tie a route to the connection. Types
// other than join requests and route checks are ignored.
void Session::ProcessPeerIntroductionMessages(Peer* localPeer)
{
    if (!localPeer)
    {
        dbTracef("Session::ProcessPeerIntroductionMessages called with NULL");
        return;
    }
    for (Peer::Introduction& introduction : localPeer->TakeIntroductions())
    {
        const SM::Message& message = *introduction.message;
        if (message.GetType() == SM::kRequestJoin)
        {
            // Only the host may admit peers, while route checks below are handled by clients too,
            // since members link up with each other directly.
            if (!m_localPeer || !m_localPeer->IsHost())
            {
                dbTracef(
                    "Session::ProcessPeerIntroductionMessages ignoring new connection "
                    "RequestJoinMessage, we're not the host.");
                continue;
            }
            HandleJoinRequest(static_cast<const SM::RequestJoinMessage&>(message),
                              introduction.senderId, *introduction.source);
        }
        else if (message.GetType() == SM::kRouteCheck)
        {
            HandleRouteCheck(static_cast<const SM::RouteCheckMessage&>(message),
                             introduction.senderId, *introduction.source);
        }
    }
}

// Turns a request into a numbered pending peer and queues its acceptance event. Nothing is sent
// from here: DecideJoin answers once the callback has judged the joiner. A request dropped here
// gets no reply at all.
void Session::HandleJoinRequest(const SM::RequestJoinMessage& request, uint16_t senderId,
                                const Address& source)
{
    Transport& transport = *m_context.transport;
    std::unique_ptr<Address> joiner = transport.CreateAddress(request.joinerAddress);
    if (!joiner || request.sessionAddress != m_hostAddress)
    {
        return;
    }
    // A joiner that asks again while it is pending or already active must not get a second peer
    // and a second id.
    if (FindPeerWithRouteTo(m_activePeers, *joiner) || FindPeerWithRouteTo(m_pendingPeers, *joiner))
    {
        return;
    }
    // Ids are 16 bits wide and this counter only moves up, so they can run out. The last one given
    // is 65534: the counter then stands at 65535 and further joiners are turned away. Zero stays
    // reserved for unnumbered peers.
    if (m_nextPeerId == 0 || m_nextPeerId == 0xFFFF)
    {
        dbTracef("Session: no peer id left for a joiner at %s", request.joinerAddress.c_str());
        return;
    }
    Peer* peer = CreatePeer(m_nextPeerId, false, false, request.customData);
    if (!peer)
    {
        return;
    }
    // The id is used up only once the peer exists, so a failed creation leaves no gap.
    ++m_nextPeerId;
    bool matchedSource = false;
    // The announced address gets a route in either case, but the sender's connection id belongs
    // only to the address the packet really came from.
    if (Peer::Route* route = peer->AddRoute(*joiner, false))
    {
        if (transport.AddressesEqual(*joiner, source))
        {
            route->MarkConnected(senderId);
            matchedSource = true;
        }
    }
    // A joiner behind a router may announce its private address while its packets arrive from the
    // router's public one. It then ends up with two routes: the announced one, not yet connected,
    // and the source one, connected at once.
    if (!matchedSource)
    {
        dbTracef("Session::ProcessPeerIntroductionMessages aha, try this then!");
        if (Peer::Route* route = peer->AddRoute(source, false))
        {
            route->MarkConnected(senderId);
        }
    }
    QueueEvent(new NewPeerAcceptedEventEx(peer->GetInfo(), request.customData));
    m_pendingPeers.push_back(peer);
}

// A member proves a direct path by sending its own id. The check counts only if the session
// address matches and the packet came from an address already listed for that peer; it is then
// answered with a check of our own.
void Session::HandleRouteCheck(const SM::RouteCheckMessage& check, uint16_t senderId,
                               const Address& source)
{
    if (check.sessionAddress != m_hostAddress)
    {
        dbTracef(
            "Session::ProcessPeerIntroductionMessages ignoring RouteCheck for another Session "
            "(expected=%s,found=%s)",
            m_hostAddress.c_str(), check.sessionAddress.c_str());
        return;
    }
    if (check.peerId == 0)
    {
        dbTracef("Session::ProcessPeerIntroductionMessages ignoring RouteCheck for invalid peer");
        return;
    }
    Peer* peer = FindPeer(check.peerId);
    // A check that names our own id is refused as well, since the local peer never needs a path to
    // itself.
    if (!peer || peer->IsLocal())
    {
        dbTracef(
            "Session::ProcessPeerIntroductionMessages ignoring RouteCheck for non-existent Peer "
            "%hu",
            check.peerId);
        return;
    }
    Peer::Route* route = peer->FindRoute(source);
    if (!route)
    {
        // Only the addresses the host announced for a peer speak for it: a route from anywhere
        // else would let any machine that knows the session's address talk as that peer.
        dbTracef(
            "Session::ProcessPeerIntroductionMessages ignoring RouteCheck for Peer %hu from an "
            "address it was not announced at (%s)",
            check.peerId, source.ToString().c_str());
        return;
    }
    // Only an open route takes on the sender's connection id; a route in any other state is left
    // as it is.
    if (route->GetState() == Transport::kStateOpen)
    {
        route->MarkConnected(senderId);
    }
    // Without an id of our own the answer would carry peer id 0, which the receiver rejects by the
    // test above.
    if (m_localPeer && m_localPeer->GetId() != 0)
    {
        dbTracef("Session::ProcessPeerIntroductionMessages sending RouteCheck response to Peer %hu",
                 check.peerId);
        SendRouteCheck(*peer);
    }
    else
    {
        dbTracef(
            "Session::ProcessPeerIntroductionMessages unable to handle RouteCheck when local peer "
            "is not valid");
    }
}

// Asks the callback about a new peer and applies the verdict by role. The host can refuse one
// joiner and carry on; a client can't overrule its host, so a refusal ends its own session.
// Returns false on a refusal that was applied, and true otherwise, even when the peer is no longer
// pending.
bool Session::DecideJoin(const NewPeerAcceptedEventEx& event)
{
    SessionReason reason;
    // The callback gets local in bit 0 and host in bit 8. A host judging itself passes 0x101, a
    // host judging a joiner passes 0, and a client judging its host passes 0x100.
    const uint32_t flags = (event.peer.isLocal ? 1u : 0u) | (event.peer.isHost ? 0x100u : 0u);
    m_inCallback = true;
    // With no callback set every peer is accepted. The pending list is searched only after the
    // call, so no peer pointer is held across application code.
    const bool accepted = !m_callback || m_callback->ValidateCustomData(
                                             event.customData, event.peer.id, flags, reason);
    m_inCallback = false;

    Peer* peer = nullptr;
    for (Peer* pending : m_pendingPeers)
    {
        // The id alone is not enough: on a client the local peer and the host can both be pending
        // with id 0.
        if (pending->GetId() == event.peer.id && pending->IsLocal() == event.peer.isLocal)
        {
            peer = pending;
            break;
        }
    }
    if (!peer)
    {
        dbTracef("Session::GetEvent could not find Peer %hu in pending peer list, why?",
                 event.peer.id);
        return true;
    }

    if (m_localPeer && m_localPeer->IsHost())
    {
        if (!accepted)
        {
            dbTracef("Session denying join, reason %d reasonDebug %s", reason.code,
                     reason.text.c_str());
            if (!peer->IsLocal())
            {
                SM::RequestJoinResponseMessage response;
                // The joiner's own data is echoed because the joiner compares it with what it sent
                // to recognise the refusal as its own. The response has to go out before the peer
                // and its routes are destroyed.
                response.customData = peer->GetCustomData();
                response.reasonCode = reason.code;
                response.reasonText = reason.text;
                peer->Send(response, false, false, true, false, 0);
            }
            RemoveFromPending(peer);
            DestroyPeer(peer);
            if (!m_localPeer)
            {
                // The owner refused its own hosting: nothing is left of the session.
                m_state = STATE_DISCONNECTED;
            }
            return false;
        }
        // With host 1, member 2 and joiner 3, member 2 is told to add 3, and the joiner is told to
        // add 3, then 1 and 2. Its own entry comes first so that it knows its id before it hears
        // of others.
        SM::AddPeerMessage add;
        add.peerId = peer->GetId();
        add.address = peer->GetAddressText();
        add.customData = peer->GetCustomData();
        dbTracef("Host accepted Peer %hu into the match at address %s", peer->GetId(),
                 add.address.c_str());
        for (Peer* member : m_activePeers)
        {
            // This branch runs on the host, so the skipped member is the local peer, which needs
            // no message to itself.
            if (!member->IsHost())
            {
                SendControl(*member, add);
            }
        }
        if (!peer->IsLocal())
        {
            SendControl(*peer, add);
            // The host is included in this loop because the joiner still holds it as a peer with
            // id 0.
            for (const Peer* member : m_activePeers)
            {
                SendAddPeer(*peer, *member);
            }
        }
        // Moving comes last: while the peer is outside m_activePeers, the loops above can't
        // announce it to itself.
        MoveToActive(peer);
        return true;
    }

    // The host has already admitted this peer, so it becomes active whatever the callback said;
    // the verdict only decides whether this client stays.
    MoveToActive(peer);
    if (!accepted)
    {
        dbTracef("Client rejected peer %hu - must disconnect", peer->GetId());
        QueueEvent(new ConnectionEvent(reason));
        Disconnect(reason);
        return false;
    }
    dbTracef("Client accepted peer %hu into the match at address %s", peer->GetId(),
             peer->GetAddressText().c_str());
    if (!peer->IsLocal() && m_localPeer && m_localPeer->GetId() != 0)
    {
        SendRouteCheck(*peer);
    }
    return true;
}

// The id sent is the local peer's, not the target's, because the receiver uses it to look up who
// is calling. Callers make sure it is not 0.
void Session::SendRouteCheck(Peer& peer)
{
    SM::RouteCheckMessage check;
    check.peerId = m_localPeer ? m_localPeer->GetId() : 0;
    check.sessionAddress = m_hostAddress;
    peer.Send(check, false, false, false, false, 0);
}

void Session::SendAddPeer(Peer& to, const Peer& about)
{
    SM::AddPeerMessage add;
    add.peerId = about.GetId();
    add.address = about.GetAddressText();
    add.customData = about.GetCustomData();
    SendControl(to, add);
}

// Keeps looking for a path to a remote peer that has none. While a route works the check timer is
// restarted, so checks go out only after the last working route is lost or before the first is
// found.
void Session::UpdatePeer(Peer& peer, int64_t now)
{
    peer.Update();
    if (peer.IsLocal() || peer.GetRoutes().empty())
    {
        return;
    }
    if (peer.HasWorkingRoute())
    {
        peer.RestartRouteCheck(now);
    }
    else if (m_localPeer && m_localPeer->GetId() != 0 && peer.RouteCheckDue(now))
    {
        SendRouteCheck(peer);
    }
}

// Takes the whole batch out of the peer first, so an early return loses the remaining messages
// unless they are handed back.
void Session::ProcessPeerMessages(Peer& peer)
{
    std::vector<SM::MessagePtr> messages = peer.TakeMessages();
    for (size_t i = 0; i < messages.size(); ++i)
    {
        if (!messages[i] || !messages[i]->IsValid())
        {
            continue;
        }
        const SM::Message& message = *messages[i];
        switch (message.GetType())
        {
            case SM::kIntegrityCheck:
                HandleIntegrityCheck(peer, static_cast<const SM::IntegrityCheckMessage&>(message));
                break;
            case SM::kRequestJoinResponse:
            {
                const auto& response = static_cast<const SM::RequestJoinResponseMessage&>(message);
                const bool fromHost = peer.IsHost() && !peer.IsLocal();
                // A refusal counts only while the request is unanswered: exactly the two peers
                // made by Connect are pending and none is active. Once a peer has become active, a
                // late or repeated refusal is ignored.
                if (fromHost && m_localPeer &&
                    response.customData == m_localPeer->GetCustomData() &&
                    m_pendingPeers.size() == 2 && m_activePeers.empty())
                {
                    QueueEvent(new ConnectionEvent(
                        SessionReason{response.reasonCode, response.reasonText}));
                    m_failed = true;
                    return;
                }
                break;
            }
            case SM::kAddPeer:
                if (peer.IsHost() && !peer.IsLocal())
                {
                    HandleAddPeer(static_cast<const SM::AddPeerMessage&>(message));
                }
                else
                {
                    dbTracef(
                        "Session::ProcessPeerMessages ignoring AddPeerMessage from Peer %hu "
                        "because the sender isn't our host",
                        peer.GetId());
                }
                break;
            case SM::kRemovePeer:
            {
                const auto& remove = static_cast<const SM::RemovePeerMessage&>(message);
                if (!peer.IsHost() || peer.IsLocal())
                {
                    dbTracef(
                        "Session::ProcessPeerMessages ignoring RemovePeerMessage for Peer %hu "
                        "because the sender isn't our host",
                        remove.peerId);
                }
                else if (!HandleRemovePeer(peer, remove))
                {
                    // Host selection must wait: look at this and what follows next time.
                    for (size_t k = i; k < messages.size(); ++k)
                    {
                        // Starting at i keeps the RemovePeer itself for another try. If it is
                        // third of five messages, the first two are done and the last three are
                        // kept in their order.
                        peer.KeepForNextUpdate(std::move(messages[k]));
                    }
                    return;
                }
                break;
            }
            case SM::kDropoutPeer:
                HandleDropout(peer, static_cast<const SM::DropoutPeerMessage&>(message));
                break;
            case SM::kGameData:
            {
                const auto& data = static_cast<const SM::GameDataMessage&>(message);
                // Without an id this client is not a member yet, so the data is traced and
                // dropped, not queued for later.
                if (!m_localPeer || m_localPeer->GetId() == 0)
                {
                    dbTracef(
                        "Session::ProcessPeerMessages: GAMEDATA showed up before ADDPEER, this "
                        "often indicates the ADDPEER address isn't resolving correctly on the "
                        "local machine and so we add a bogus peer instead double check your code");
                    dbTracef(
                        "Session::ProcessPeerMessages: SourceUniqueStationID <%d>, "
                        "DestinationChannel <%d>, payloadSize <%d>, TotalSize <%d>",
                        static_cast<int>(data.sourcePeerId), static_cast<int>(data.channel),
                        static_cast<int>(data.data.size()), static_cast<int>(data.GetSize()));
                }
                else if (data.channel == SM::GameDataFields::kBogusChannel)
                {
                    dbTracef("Dropping bogus packet");
                }
                else if (peer.GetId() == 0 || data.sourcePeerId != peer.GetId())
                {
                    // The sender is the peer the transport names; a message that names
                    // another is not believed.
                    dbTracef("Session::ProcessPeerMessages dropping message from unknown peerID");
                }
                else
                {
                    QueueEvent(new GameDataReceivedEvent(peer.GetInfo(), data.data, data.channel));
                }
                break;
            }
            case SM::kGameVoice:
                QueueEvent(new GameVoiceReceivedEvent(
                    peer.GetInfo(), static_cast<const SM::GameVoiceMessage&>(message).data));
                break;
            case SM::kExtendedAck:
            {
                const auto& ack = static_cast<const SM::ExtendedAckMessage&>(message);
                dbTracef(
                    "Session::ProcessPeerMessages received an extended ack message from PeerID "
                    "%hu (size=%u)",
                    peer.GetId(), static_cast<unsigned>(ack.sequenceNumbers.size()));
                for (uint16_t sequence : ack.sequenceNumbers)
                {
                    peer.HandleExtendedAck(sequence);
                }
                break;
            }
            // Route checks that arrive here instead of as introductions also end up in this case,
            // so they get no answer.
            default:
                break;
        }
    }
}

// Reconciles a client's member list with the host's and replies to that client alone. If it lists
// 1, 2 and 5 while 1, 2 and 3 are active, it is told to remove 5 and to add 3.
void Session::HandleIntegrityCheck(Peer& sender, const SM::IntegrityCheckMessage& message)
{
    if (!m_localPeer || !m_localPeer->IsHost())
    {
        dbTracef("Session::ProcessPeerMessages ignoring IntegrityCheck because we're not the host");
        return;
    }
    // The reply reveals the addresses and custom data of members, so the sender must itself be
    // active, numbered and not on its way out.
    const bool member =
        sender.GetId() != 0 && !sender.IsMarkedForDeath() &&
        std::find(m_activePeers.begin(), m_activePeers.end(), &sender) != m_activePeers.end();
    if (!member)
    {
        dbTracef(
            "Session::ProcessPeerMessages ignoring IntegrityCheck from a peer that is not a "
            "member");
        return;
    }
    for (uint16_t id : message.peerIds)
    {
        if (!FindActive(id))
        {
            SM::RemovePeerMessage remove;
            remove.peerId = id;
            remove.reasonCode = SessionReason::kSession;
            remove.reasonText = "Dropped";
            SendControl(sender, remove);
        }
    }
    for (const Peer* peer : m_activePeers)
    {
        // A peer about to go is not announced, or the client would add it just before its removal.
        if (peer->IsMarkedForDeath())
        {
            continue;
        }
        if (std::find(message.peerIds.begin(), message.peerIds.end(), peer->GetId()) ==
            message.peerIds.end())
        {
            SendAddPeer(sender, *peer);
        }
    }
}

// Gives a peer one route for each address in a semicolon-separated list. For "a;b;c" the pieces
// start at 0, 2 and 4; after the last one start becomes 6, past the length of 5, and the loop
// ends. HandleRouteCheck later accepts this peer only from its routes.
void Session::AddAnnouncedRoutes(Peer& peer, const std::string& addresses)
{
    constexpr size_t kMaxAnnouncedRoutes = 4;
    size_t start = 0;
    // The limit counts routes the peer really holds, so duplicates and pieces that give no address
    // don't use it up.
    while (start <= addresses.size() && peer.GetRoutes().size() < kMaxAnnouncedRoutes)
    {
        const size_t end = std::min(addresses.find(';', start), addresses.size());
        std::unique_ptr<Address> address =
            m_context.transport->CreateAddress(addresses.substr(start, end - start));
        if (address && !peer.FindRoute(*address))
        {
            peer.AddRoute(*address, false);
        }
        start = end + 1;
    }
}

// Applies the host's word that a peer is a member. Peers are matched by address, not id, because
// the local peer and the host are still unnumbered when their entries arrive. A match numbers the
// waiting peer; an unknown address creates a new one.
void Session::HandleAddPeer(const SM::AddPeerMessage& message)
{
    if (message.peerId == 0)
    {
        return;
    }
    // Clients keep the counter above the ids they hear of, so one that becomes host later doesn't
    // hand out a used id. Hearing of id 7 with the counter at 5 moves it to 8.
    if (message.peerId >= m_nextPeerId)
    {
        m_nextPeerId = static_cast<uint16_t>(message.peerId + 1);
        dbTracef("Session - highest peerID now : %d", static_cast<int>(m_nextPeerId));
    }
    std::unique_ptr<Address> address = m_context.transport->CreateAddress(message.address);
    if (!address)
    {
        return;
    }
    if (FindPeerWithRouteTo(m_activePeers, *address))
    {
        dbTracef("Session::PollTransportEvents AddPeerMessage ignored, peer already in m_peers");
        return;
    }
    Peer* peer = FindPeerWithRouteTo(m_pendingPeers, *address);
    if (peer && (peer->IsLocal() || peer->IsHost()))
    {
        if (peer->IsLocal())
        {
            dbTracef(
                "Session::PollTransportEvents AddPeerMessage recv'd for existing pending peer, "
                "the local peer");
        }
        else
        {
            dbTracef(
                "Session::PollTransportEvents AddPeerMessage recv'd for existing pending peer, "
                "the host");
        }
        // The id must be set before the event is built, since DecideJoin finds the pending peer by
        // the id in that event.
        peer->SetId(message.peerId);
        peer->SetCustomData(message.customData);
    }
    else if (peer)
    {
        dbTracef("Session::PollTransportEvents AddPeerMessage ignored, peer already pending");
        return;
    }
    else
    {
        dbTracef(
            "Session::PollTransportEvents AddPeerMessage recv'd for unknown peer at address %s",
            message.address.c_str());
        peer = CreatePeer(message.peerId, false, false, message.customData);
        if (!peer)
        {
            return;
        }
        AddAnnouncedRoutes(*peer, message.address);
        m_pendingPeers.push_back(peer);
    }
    QueueEvent(new NewPeerAcceptedEventEx(peer->GetInfo(), message.customData));
}

// Carries out a removal ordered by the host. False means the host itself is leaving and no
// successor is chosen yet; nothing has been marked here, and the caller keeps the message for the
// next update.
bool Session::HandleRemovePeer(Peer& sender, const SM::RemovePeerMessage& message)
{
    const bool hostLeaving = message.peerId == sender.GetId();
    if (hostLeaving && !SelectNewSessionHost(&sender))
    {
        return false;
    }
    dbTracef("Session::ProcessPeerMessages received RemovePeerMessage for Peer %hu",
             message.peerId);
    // The lookup follows host selection because selection may itself change who is in the session.
    Peer* named = FindPeer(message.peerId);
    if (!named)
    {
        dbTracef("Session::ProcessPeerMessages Message::REMOVEPEER ignored peer already removed");
        return true;
    }
    if (hostLeaving)
    {
        // The old host loses its flag first, so the loop below finds only its successor. The
        // successor gets our member list to compare; if the local peer took over, nothing is sent.
        sender.SetHost(false);
        for (Peer* peer : m_activePeers)
        {
            if (peer->IsHost() && peer != m_localPeer)
            {
                SendIntegrityCheck(*peer, &sender);
            }
        }
    }
    // Being removed ourselves ends contact with everyone, so the others are marked too, each with
    // its own disconnection event. The local peer follows in the block below.
    if (named == m_localPeer)
    {
        for (const PeerList* list : {&m_pendingPeers, &m_activePeers})
        {
            for (Peer* peer : *list)
            {
                // Pending peers that never received an id are passed over.
                const bool eligible = list == &m_activePeers || peer->GetId() != 0;
                if (eligible && peer != m_localPeer && !peer->IsMarkedForDeath())
                {
                    QueuePeerDisconnection(*peer, SessionReason::Session());
                    dbTracef(
                        "Session::ProcessPeerMessages LocalPeer is marking PeerID %hu for death on "
                        "instruction from Host",
                        peer->GetId());
                    peer->MarkForDeath();
                }
            }
        }
    }
    // The mark also guards the event: a peer already marked, for instance by an earlier message,
    // is not reported as disconnected twice.
    if (!named->IsMarkedForDeath())
    {
        QueuePeerDisconnection(*named, SessionReason{message.reasonCode, message.reasonText});
        dbTracef(
            "Session::ProcessPeerMessages LocalPeer is marking PeerID %hu for death on instruction "
            "from Host",
            named->GetId());
        named->MarkForDeath();
    }
    return true;
}

// A member may announce only its own departure, so the id in the message must match the delivering
// peer. The others learn of it through RemovePeer, which they accept only from their host.
void Session::HandleDropout(Peer& sender, const SM::DropoutPeerMessage& message)
{
    if (sender.IsHost())
    {
        dbTracef(
            "Session::ProcessPeerMessages, ignoring dropout message that claims to come from the "
            "host, who doesn't send Dropout messages");
        return;
    }
    if (message.peerId != sender.GetId() || sender.GetId() == 0)
    {
        dbTracef(
            "Session::ProcessPeerMessages, Peer %hu sent a dropout message for Peer %hu, ignoring "
            "because they don't match",
            sender.GetId(), message.peerId);
        return;
    }
    // A repeated dropout stops here, which keeps the others from getting the same removal again.
    if (sender.IsMarkedForDeath())
    {
        return;
    }
    SM::RemovePeerMessage remove;
    remove.peerId = sender.GetId();
    remove.reasonCode = SessionReason::kSession;
    remove.reasonText = "Dropout";
    for (Peer* peer : m_activePeers)
    {
        if (peer != m_localPeer && peer != &sender)
        {
            SendControl(*peer, remove);
        }
    }
    QueuePeerDisconnection(sender, SessionReason::Session("Dropout"));
    dbTracef(
        "Session::ProcessPeerMessages Session Host is marking PeerID %hu for death by dropout "
        "request",
        sender.GetId());
    // The peer is marked and not destroyed, because ProcessPeerMessages still holds a reference to
    // it and goes on with the rest of its batch.
    sender.MarkForDeath();
}
}  // namespace Net
