/*
 * Carries session packets over two routes, Steam peer-to-peer and datagram sockets, picked by the
 * kind of the destination address. Update queues outgoing packets and sends them, keeping only
 * those whose socket would block; Process drains both Steam channels and the sockets into the base
 * class, then lets it handle packets and connections. A peer is closed locally by queuing a close
 * packet as if that peer had sent it. The Steam callbacks hold the optional m_lock while they
 * queue such packets or set the disconnection reason. Sending and receiving share m_buffer, which
 * holds one packet at a time.
 */
#include "shared/network/steam/steamtransport.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/platform/options.h"
#include "engine/platform/recursivemutex.h"
#include "kits/steam/datagram/datagramendpoint.h"
#include "kits/steam/steamnetworking.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/steam/steamnames.h"

namespace Net
{
namespace
{
const char* ChannelName(uint32_t channel)
{
    return channel == SteamTransport::kMatchChannel   ? "match"
           : channel == SteamTransport::kPartyChannel ? "party"
                                                      : "?";
}

bool IsSessionChannel(uint32_t channel)
{
    return channel == SteamTransport::kMatchChannel || channel == SteamTransport::kPartyChannel;
}

// The session manager's lock for a callback's whole handling, when there is one.
class CallbackLock
{
public:
    // A null lock leaves the guard empty, and the callback then runs without locking.
    explicit CallbackLock(Plat::RecursiveMutex* lock)
    {
        if (lock != nullptr)
        {
            m_guard.emplace(*lock);
        }
    }

private:
    // Optional because a lock_guard cannot exist without a mutex; once filled, it holds the lock
    // until this object goes out of scope.
    std::optional<std::lock_guard<Plat::RecursiveMutex>> m_guard;
};
}  // namespace

// The five Steam callbacks, registered with the transport and unregistered with it.
class SteamTransport::Callbacks
{
public:
    explicit Callbacks(SteamTransport* transport)
        : request(transport, &SteamTransport::OnP2PSessionRequest),
          connectFail(transport, &SteamTransport::OnP2PSessionConnectFail),
          kicked(transport, &SteamTransport::OnLobbyKicked),
          chat(transport, &SteamTransport::OnLobbyChatUpdate),
          shutdown(transport, &SteamTransport::OnSteamShutdown)
    {
    }

    CCallback<SteamTransport, P2PSessionRequest_t> request;
    CCallback<SteamTransport, P2PSessionConnectFail_t> connectFail;
    CCallback<SteamTransport, LobbyKicked_t> kicked;
    CCallback<SteamTransport, LobbyChatUpdate_t> chat;
    CCallback<SteamTransport, SteamShutdown_t> shutdown;
};

SteamTransport::SteamTransport(EventHandler* eventHandler,
                               std::unique_ptr<SteamService::SocketInterface> ownSockets)
    : Transport(eventHandler),
      m_ownSockets(std::move(ownSockets)),
      m_callbacks(std::make_unique<Callbacks>(this)),
      m_tracePackets(Plat::Options::Exist(kTraceOption))
{
    // Opens the broadcast connection up front. GetBroadcastAddress can be used this early because
    // m_ownSockets is already initialised; with no sockets at all the step is skipped.
    if (const Address* broadcast = GetBroadcastAddress())
    {
        Connection(nullptr, *broadcast);
    }
}

SteamTransport::~SteamTransport()
{
    // Unregisters the callbacks before any other member goes, so Steam cannot call into a
    // half-destroyed transport.
    m_callbacks.reset();
}

// The transport's own sockets win over the service's. The service's are looked up on each call and
// not stored, so the result can be null at one time and set at another; callers must test it every
// time.
SteamService::SocketInterface* SteamTransport::Sockets() const
{
    if (m_ownSockets != nullptr)
    {
        return m_ownSockets.get();
    }
    SteamService* service = Service();
    return service != nullptr ? service->GetSocketInterface() : nullptr;
}

const Address* SteamTransport::GetLocalLanAddress() const
{
    const SteamService::SocketInterface* sockets = Sockets();
    return sockets != nullptr ? sockets->GetLocalAddress() : nullptr;
}

bool SteamTransport::MoveLocalSocket(uint16_t port)
{
    // Held during the move because the socket and its address are replaced in two steps.
    CallbackLock lock(m_lock);
    SteamService::SocketInterface* sockets = Sockets();
    return sockets != nullptr && sockets->MoveLocalSocket(port);
}

const Address* SteamTransport::GetBroadcastAddress() const
{
    const SteamService::SocketInterface* sockets = Sockets();
    return sockets != nullptr ? &sockets->GetBroadcastAddress() : nullptr;
}

std::unique_ptr<Address> SteamTransport::CreateAddress(const std::string& text) const
{
    // Only the part before the first ';' is the address: "abc;def" is read as "abc", and text
    // without one is taken whole.
    auto address = std::make_unique<SteamAddress>(text.substr(0, text.find(';')));
    if (address->GetKind() == SteamAddress::kKindNone)
    {
        return nullptr;
    }
    return address;
}

// A Steam address is copied as it is, channel included. Another address type goes through its text
// form, so only what CreateAddress can read survives. An address of no kind gives null on both
// ways.
std::unique_ptr<Address> SteamTransport::CopyAddress(const Address& address) const
{
    const auto* steam = dynamic_cast<const SteamAddress*>(&address);
    if (steam == nullptr)
    {
        return CreateAddress(address.ToString());
    }
    if (steam->GetKind() == SteamAddress::kKindNone)
    {
        return nullptr;
    }
    return std::make_unique<SteamAddress>(*steam);
}

// ---- Sending ----

void SteamTransport::Update()
{
    Transport::Update();
    // Queuing comes before sending because SendUnsent takes the list as it stands; packets added
    // afterwards would wait for the next update.
    QueueOutgoing();
    SendUnsent();
    if (SteamService* service = Service())
    {
        service->DumpP2PSessionStatus();
    }
}

// Takes the whole unsent list, tries each packet once and hands back those that were blocked, in
// their old order. Whatever is not put into kept is gone when this returns.
void SteamTransport::SendUnsent()
{
    std::vector<Unsent> unsent = TakeUnsent();
    std::vector<Unsent> kept;
    const uint32_t now = NetworkClock::Now();
    for (Unsent& packet : unsent)
    {
        // Works on a decoded copy and leaves the packet's buffer as it was queued, so a packet
        // kept for a retry is stamped afresh from its original values.
        Header header;
        const auto* to = dynamic_cast<const SteamAddress*>(packet.destination);
        if (to == nullptr || !ReadHeader(packet.buffer.data(), packet.buffer.size(), header))
        {
            continue;
        }
        if (header.flags & kFlagPingStamp)
        {
            header.pingStamp = now;
        }
        if (header.flags & kFlagPingEcho)
        {
            // Adds the time the packet sat here, so the peer does not count it as network delay.
            // An echo of 100 queued at 5000 and sent at 5030 leaves as 130; if it was blocked and
            // goes at 5050, it leaves as 150, not 180.
            header.pingEcho += now - packet.queuedMs;
        }
        const uint8_t* payload = packet.buffer.data() + kHeaderSize;
        const size_t payloadSize = packet.buffer.size() - kHeaderSize;
        // Stays dropped for an address that is neither a socket nor a Steam id.
        SendOutcome outcome = SendOutcome::kDropped;
        if (to->GetKind() == SteamAddress::kKindSocket)
        {
            outcome = SendDatagram(header, payload, payloadSize, *to, packet.buffer.size());
        }
        else if (to->GetKind() == SteamAddress::kKindSteamID)
        {
            outcome = SendSteamPacket(header, payload, payloadSize, *to, packet.buffer.size());
        }
        if (outcome == SendOutcome::kKeep)
        {
            kept.push_back(std::move(packet));
        }
    }
    KeepUnsent(std::move(kept));
}

// Sends one packet over the local-network socket. This is the only route that can answer kKeep,
// and it does so only when the socket would block.
SteamTransport::SendOutcome SteamTransport::SendDatagram(const Header& header,
                                                         const uint8_t* payload, size_t payloadSize,
                                                         const SteamAddress& to, size_t queuedSize)
{
    SteamService::SocketInterface* sockets = Sockets();
    if (payloadSize > kMaxPayloadSize)
    {
        // It can never leave: kept, it would be retried on every update for ever.
        ++m_counters.oversizeSent;
        dbTracef("SteamTransport::SendPacket: dropping oversize packet (remote=%s, size=%u)",
                 to.ToString().c_str(), static_cast<unsigned>(queuedSize));
        return SendOutcome::kDropped;
    }
    if (sockets == nullptr)
    {
        return SendOutcome::kDropped;
    }
    // A socket address has no channel of its own on the wire, so the first byte carries it. A
    // destination on neither session channel gets the transport's own GetChannel() value;
    // ParsePacket takes the same byte off again.
    m_buffer[0] = to.GetChannel() == kMatchChannel   ? kMatchChannel
                  : to.GetChannel() == kPartyChannel ? kPartyChannel
                                                     : GetChannel();
    // The header is encoded anew for the wire and its length is whatever EncodeHeader returns.
    // With a 10-byte header and 100 bytes of payload the datagram is 1 + 10 + 100 = 111 bytes.
    const size_t headerSize = EncodeHeader(header, m_buffer + 1);
    std::memcpy(m_buffer + 1 + headerSize, payload, payloadSize);
    const size_t size = 1 + headerSize + payloadSize;
    bool wouldBlock = false;
    if (sockets->SendPacket(static_cast<int32_t>(size), to, m_buffer, wouldBlock))
    {
        CountSent(size);
        if (m_tracePackets)
        {
            dbTracef("SteamTransport::SendSteamPacket: sent%s",
                     PacketText(header, "recipient", to.ToString(), size, payloadSize).c_str());
        }
        return SendOutcome::kSent;
    }
    if (wouldBlock)
    {
        CountBlocked();
        return SendOutcome::kKeep;
    }
    return SendOutcome::kDropped;
}

// Sends one packet through Steam to an individual account on the match or party channel. It never
// asks for a retry: a packet Steam refuses is dropped and the peer's session forgotten.
SteamTransport::SendOutcome SteamTransport::SendSteamPacket(const Header& header,
                                                            const uint8_t* payload,
                                                            size_t payloadSize,
                                                            const SteamAddress& to,
                                                            size_t queuedSize)
{
    if (!IsSessionChannel(to.GetChannel()))
    {
        return SendOutcome::kDropped;
    }
    const CSteamID remote = to.GetSteamID();
    if (!remote.IsValid())
    {
        dbTracef(
            "SteamTransport::SendSteamPacketP2P: packet sent to invalid steam ID (remote=%s, "
            "size=%u)",
            to.ToString().c_str(), static_cast<unsigned>(queuedSize));
        return SendOutcome::kDropped;
    }
    if (remote.GetAccountType() != CSteamID::kAccountTypeIndividual)
    {
        dbTracef(
            "SteamTransport::SendSteamPacketP2P: packet sent to steam ID of unexpected type "
            "(remote=%s, size=%u)",
            to.ToString().c_str(), static_cast<unsigned>(queuedSize));
        return SendOutcome::kDropped;
    }
    ISteamNetworking* networking = SteamNetworking();
    SteamService* service = Service();
    if (networking == nullptr)
    {
        return SendOutcome::kDropped;
    }
    if (service != nullptr)
    {
        // Marked as known before the send, so that an answer or session request from this peer
        // passes AcceptSender and OnP2PSessionRequest. OnSendFailure takes the mark back.
        service->AddKnownP2PSession(remote);
    }
    const uint8_t channel = static_cast<uint8_t>(to.GetChannel());
    bool sent = false;
    size_t size = 0;
    // An oversize payload is never copied into m_buffer; sent stays false and it goes down the
    // same failure path as a refused send, besides being counted.
    if (payloadSize <= kMaxPayloadSize)
    {
        const size_t headerSize = EncodeHeader(header, m_buffer);
        std::memcpy(m_buffer + headerSize, payload, payloadSize);
        size = headerSize + payloadSize;
        // Voice is of no use late: without delay, Steam drops it when it cannot go at once,
        // whereas other packets may wait for the connection to be set up.
        const EP2PSend kind =
            (header.flags & kFlagVoice) ? k_EP2PSendUnreliableNoDelay : k_EP2PSendUnreliable;
        sent =
            networking->SendP2PPacket(remote, m_buffer, static_cast<uint32_t>(size), kind, channel);
    }
    else
    {
        ++m_counters.oversizeSent;
    }
    if (!sent)
    {
        dbTracef(
            "SteamTransport::SendSteamPacketP2P: failed to send packet (port=%c, remote=%s, "
            "size=%u)",
            static_cast<char>(channel), to.ToString().c_str(), static_cast<unsigned>(queuedSize));
        OnSendFailure(remote);
        return SendOutcome::kDropped;
    }
    if (service != nullptr)
    {
        service->AddKnownP2PSession(remote);
    }
    CountSent(size);
    if (m_tracePackets)
    {
        dbTracef("SteamTransport::SendSteamPacket: sent%s",
                 PacketText(header, "recipient", to.ToString(), size, payloadSize).c_str());
    }
    return SendOutcome::kSent;
}

// Only forgets the session; the transport's connection is not closed here. A later packet from
// this peer has to pass the lobby check in AcceptSender again.
void SteamTransport::OnSendFailure(CSteamID remote)
{
    dbTracef("SteamTransport::OnSendFailureP2P: connection failure (%s)",
             SteamService::SteamIDToString(remote).c_str());
    if (SteamService* service = Service())
    {
        service->RemoveKnownP2PSession(remote);
    }
}

// ---- Receiving ----

void SteamTransport::Process()
{
    // All routes are drained first, so the base class handles in this pass what arrived before it.
    ReceiveSteamPackets(kMatchChannel);
    ReceiveSteamPackets(kPartyChannel);
    ReceiveDatagrams();
    ProcessIncomingPackets();
    ProcessConnections();
}

void SteamTransport::ReceiveSteamPackets(uint8_t channel)
{
    ISteamNetworking* networking = SteamNetworking();
    if (networking == nullptr)
    {
        return;
    }
    uint32_t size = 0;
    // Each round must take the pending packet off the queue or return. A packet left in place
    // would be reported again and the loop would not end.
    while (networking->IsP2PPacketAvailable(&size, channel))
    {
        if (size == 0 || size > kMaxPacketSize)
        {
            bool readingEnds = false;
            DropOversizePacket(channel, size, readingEnds);
            if (readingEnds)
            {
                return;
            }
            continue;
        }
        // The buffer is shared with sending, so bytes of an earlier packet are wiped before the
        // read.
        std::memset(m_buffer, 0, sizeof(m_buffer));
        uint32_t readSize = 0;
        CSteamID remote;
        if (!networking->ReadP2PPacket(m_buffer, kMaxPacketSize, &readSize, &remote, channel))
        {
            dbTracef(
                "SteamTransport::ReceiveSteamPackets: failed to read P2P packet (port=%c, "
                "size=%u)",
                static_cast<char>(channel), size);
            // The unread packet may still be at the front, so the pass ends here instead of asking
            // for it again.
            return;
        }
        // The sender is known only after the read, so a stranger's packet is already off the queue
        // and continuing is enough to get past it.
        if (!AcceptSender(remote))
        {
            ++m_counters.strangers;
            dbTracef(
                "SteamTransport::ReceiveSteamPackets: dropping packet from unknown sender "
                "(port=%c, sender=%s, size=%u)",
                static_cast<char>(channel), SteamService::SteamIDToString(remote).c_str(),
                readSize);
            CloseStranger(remote);
            continue;
        }
        // Checked again because the size read comes from a different call than the size announced,
        // and it is the one used as a length below.
        if (readSize == 0 || readSize > kMaxPacketSize)
        {
            continue;
        }
        const SteamAddress address(remote, channel);
        if (!ParsePacket(address, m_buffer, readSize))
        {
            dbTracef(
                "SteamTransport::ReceiveSteamPackets: incoming unknown packet received (port=%c, "
                "sender=%s, size=%u)",
                static_cast<char>(channel), address.ToString().c_str(), readSize);
            // A packet without a readable header is passed on as a platform packet, unlike an
            // unreadable datagram, which is only counted. The bytes are copied because m_buffer is
            // reused in the next round.
            AddPlatformPacket(std::make_unique<SteamAddress>(address),
                              Buffer(m_buffer, m_buffer + readSize));
        }
    }
}

void SteamTransport::DropOversizePacket(uint8_t channel, uint32_t size, bool& readingEnds)
{
    // Read into a buffer of its own and forget it, so it holds up nothing behind it. One the
    // largest datagram cannot hold cannot be drained: reading this channel ends for the pass.
    ++m_counters.oversizeReceived;
    dbTracef("SteamTransport::ReceiveSteamPackets: dropping pending packet of %u bytes (port=%c)",
             size, static_cast<char>(channel));
    readingEnds = size > SteamKit::kMaxDatagramSize;
    if (readingEnds)
    {
        return;
    }
    // At least one byte, since an empty vector may have a null data pointer: a pending size of 0
    // is read into a buffer of 1.
    std::vector<uint8_t> scratch(std::max<uint32_t>(size, 1));
    uint32_t readSize = 0;
    CSteamID remote;
    ISteamNetworking* networking = SteamNetworking();
    // If the read cannot be made, the packet stays pending, so the caller must stop as well.
    readingEnds = networking == nullptr ||
                  !networking->ReadP2PPacket(scratch.data(), static_cast<uint32_t>(scratch.size()),
                                             &readSize, &remote, channel);
}

// A member of a known lobby is let in and becomes a known session, so its later packets pass at
// the first test without a lobby lookup. Without a service nobody is accepted.
bool SteamTransport::AcceptSender(CSteamID remote)
{
    SteamService* service = Service();
    if (service == nullptr)
    {
        return false;
    }
    if (service->IsKnownP2PSession(remote))
    {
        return true;
    }
    if (!service->IsMemberOfKnownLobby(remote))
    {
        return false;
    }
    service->AddKnownP2PSession(remote);
    return true;
}

void SteamTransport::CloseStranger(CSteamID remote)
{
    // The service closes the sessions it knows; a stranger's is closed here, or it stays open.
    SteamService* service = Service();
    if (service != nullptr && service->RemoveKnownP2PSession(remote))
    {
        return;
    }
    if (ISteamNetworking* networking = SteamNetworking())
    {
        networking->CloseP2PSessionWithUser(remote);
    }
}

void SteamTransport::ReceiveDatagrams()
{
    SteamService::SocketInterface* sockets = Sockets();
    if (sockets == nullptr)
    {
        return;
    }
    // The local socket is read until it gives nothing, then one broadcast datagram is taken and
    // the local socket is tried again. The loop ends only when both give nothing in the same
    // round.
    for (;;)
    {
        SteamAddress from(std::string{});
        int32_t size =
            sockets->ReceivePacket(from, m_buffer, SteamService::SocketInterface::kLocalSocket);
        if (size <= 0)
        {
            size = sockets->ReceivePacket(from, m_buffer,
                                          SteamService::SocketInterface::kBroadcastSocket);
        }
        if (size <= 0)
        {
            return;
        }
        const size_t length = std::min<size_t>(static_cast<size_t>(size), kMaxDatagramSize);
        if (!ParsePacket(from, m_buffer, length))
        {
            ++m_counters.unparsedDatagrams;
        }
    }
}

// Turns raw bytes into a received packet for the base class. False means the bytes are not a
// packet of this transport, and the caller decides what to do with them; true means they are dealt
// with, even if the base refused them.
bool SteamTransport::ParsePacket(const SteamAddress& address, const uint8_t* data, size_t size)
{
    SteamAddress source = address;
    // Only datagrams arrive without a channel; Steam packets already have the one they were read
    // from, and no leading byte.
    if (address.GetChannel() == SteamAddress::kChannelNone)
    {
        // An empty datagram has no channel byte to read, and reducing size below would wrap
        // around.
        if (size == 0)
        {
            return false;
        }
        const uint8_t channel = data[0];
        if (channel == kMatchChannel || channel == kPartyChannel)
        {
            // The channel is put into the sender's address, so packets of one socket on the match
            // and party channels come from different addresses. A packet with the transport's own
            // channel byte keeps the plain address.
            source = SteamAddress(address.GetSocketAddress(), channel);
        }
        else if (channel != GetChannel())
        {
            return false;
        }
        ++data;
        --size;
    }
    Header header;
    const size_t headerSize = DecodeHeader(data, size, header);
    if (headerSize == 0)
    {
        return false;
    }
    // The base gets the data with its header still in front, but without the channel byte.
    if (!ReceiveFromWire(std::make_unique<SteamAddress>(source), data, size, NetworkClock::Now()))
    {
        return true;  // another version: counted by the base and dropped
    }
    // A close from a Steam peer in the match explains a later disconnection. Closes on the party
    // channel or from a socket leave the reason alone.
    if ((header.flags & (kFlagCloseAll | kFlagCloseConnection)) &&
        source.GetKind() == SteamAddress::kKindSteamID && source.GetChannel() == kMatchChannel)
    {
        SetReasonIf(kReasonRemoteLeft,
                    std::string("Remote player left ") + ChannelName(source.GetChannel()),
                    {kReasonRemoteLeft});
    }
    if (m_tracePackets)
    {
        const size_t payloadSize = size - headerSize;
        // The traced size is the fixed kHeaderSize plus the payload, which can differ from the
        // number of bytes on the wire.
        dbTracef(
            "SteamTransport::ReceiveSteamPacket: %s%s", "received",
            PacketText(header, "sender", source.ToString(), payloadSize + kHeaderSize, payloadSize)
                .c_str());
    }
    return true;
}

// ---- Closing ----

void SteamTransport::ReceiveClosePackets(uint32_t channel)
{
    if (channel == SteamAddress::kChannelNone)
    {
        dbTracef("SteamTransport::ReceiveClosePackets: closing all P2P connections");
    }
    else
    {
        dbTracef("SteamTransport::ReceiveClosePackets: closing P2P %s connections",
                 ChannelName(channel));
    }
    for (const Address* address : GetOpenConnectionAddresses())
    {
        const auto* steam = dynamic_cast<const SteamAddress*>(address);
        if (steam != nullptr && steam->GetKind() == SteamAddress::kKindSteamID &&
            (channel == SteamAddress::kChannelNone || steam->GetChannel() == channel))
        {
            QueueClosePacket(*steam);
        }
    }
}

void SteamTransport::QueueClosePacket(const SteamAddress& address)
{
    dbTracef("SteamTransport::ReceiveClosePacket: adding close packet for %s",
             address.ToString().c_str());
    // The header has only its flags set and is written in the fixed kHeaderSize form, not the wire
    // encoding. The packet goes straight to AddReceived and bypasses ParsePacket, so it does not
    // set the "Remote player left" reason; callers that want a reason set it themselves.
    Header header;
    header.flags = kFlagCloseAll | kFlagControl;
    Buffer packet(kHeaderSize);
    WriteHeader(header, packet.data());
    AddReceived(std::make_unique<SteamAddress>(address), std::move(packet), NetworkClock::Now());
}

// Queues at most one close packet, and only if this peer has an open connection on this channel;
// otherwise it does nothing.
void SteamTransport::CloseRemote(CSteamID remote, uint8_t channel)
{
    const SteamAddress target(remote, channel);
    for (const Address* address : GetOpenConnectionAddresses())
    {
        const auto* steam = dynamic_cast<const SteamAddress*>(address);
        if (steam != nullptr && steam->GetKind() == SteamAddress::kKindSteamID &&
            steam->GetSteamID() == remote && steam->GetChannel() == channel)
        {
            QueueClosePacket(target);
            return;
        }
    }
}

// Sets the reason if there is none yet or the current one is in allowed, which is how reasons are
// ranked. A remote leave allows only itself, so it cannot replace a local one, while a local leave
// lists the remote one and does replace it.
void SteamTransport::SetReasonIf(int32_t code, const std::string& text,
                                 std::initializer_list<int32_t> allowed)
{
    DisconnectionReason current;
    const int32_t now = GetPeerDisconnectionReason(current) ? current.code : kNoReason;
    if (now == kNoReason || std::find(allowed.begin(), allowed.end(), now) != allowed.end())
    {
        SetPeerDisconnectionReason(code, text);
    }
}

// ---- Callbacks ----

void SteamTransport::OnP2PSessionRequest(P2PSessionRequest_t* record)
{
    CallbackLock lock(m_lock);
    const CSteamID remote = record->m_steamIDRemote;
    const std::string text = SteamService::SteamIDToString(remote);
    dbTracef("SteamTransport::OnP2PSessionRequest callback: remote=%s", text.c_str());
    SteamService* service = Service();
    ISteamNetworking* networking = SteamNetworking();
    if (service == nullptr || networking == nullptr)
    {
        return;
    }
    // Steam may ask again for a session already known, for example one this side marked while
    // sending; it is accepted without a lobby check.
    if (service->IsKnownP2PSession(remote))
    {
        dbTracef(
            "SteamTransport::OnP2PSessionRequest: new P2P session request received for existing "
            "session (%s)",
            text.c_str());
        networking->AcceptP2PSessionWithUser(remote);
        return;
    }
    if (!service->IsMemberOfKnownLobby(remote))
    {
        dbTracef(
            "SteamTransport::OnP2PSessionRequest: deferring P2P session request for unknown "
            "sender (%s)",
            text.c_str());
        // The sender's lobby may not be known yet, so the request is neither accepted nor closed
        // here but left with the service.
        service->DeferP2PSession(remote);
        return;
    }
    // Recorded as known only once Steam has accepted, so a failed accept leaves no entry behind.
    if (networking->AcceptP2PSessionWithUser(remote))
    {
        dbTracef("SteamTransport::OnP2PSessionRequest: accepted P2P session (%s)", text.c_str());
        service->AddKnownP2PSession(remote);
    }
    else
    {
        dbTracef("SteamTransport::OnP2PSessionRequest: failed to accept P2P session (%s)",
                 text.c_str());
    }
}

void SteamTransport::OnP2PSessionConnectFail(P2PSessionConnectFail_t* record)
{
    CallbackLock lock(m_lock);
    const int32_t error = record->m_eP2PSessionError;
    dbTracef("SteamTransport::OnP2PSessionConnectFail callback: remote=%s, error=%d (%s)",
             SteamService::SteamIDToString(record->m_steamIDRemote).c_str(), error,
             P2PSessionErrorName(error));
    // A report without an error is traced but does not cost the peer its session.
    if (error != k_EP2PSessionErrorNone)
    {
        OnSendFailure(record->m_steamIDRemote);
    }
}

void SteamTransport::OnLobbyKicked(LobbyKicked_t* record)
{
    // Only a kick that came from a lost connection is acted on; for any other kind this callback
    // changes nothing.
    if (record->m_bKickedDueToDisconnect == 0)
    {
        return;
    }
    CallbackLock lock(m_lock);
    // The reason is set before the closes are queued, so it is in place when they are processed.
    SetReasonIf(kReasonLocalLeft, "Local player kicked from lobby",
                {kReasonLocalLeft, kReasonRemoteLeft});
    ReceiveClosePackets(SteamAddress::kChannelNone);
}

void SteamTransport::OnLobbyChatUpdate(LobbyChatUpdate_t* record)
{
    // Any one of these bits means the member is no longer in the lobby. A change without them,
    // such as someone entering, is ignored.
    constexpr uint32_t kGoneBits = k_EChatMemberStateChangeLeft |
                                   k_EChatMemberStateChangeDisconnected |
                                   k_EChatMemberStateChangeKicked | k_EChatMemberStateChangeBanned;
    const uint32_t state = record->m_rgfChatMemberStateChange;
    SteamService* service = Service();
    if ((state & kGoneBits) == 0 || service == nullptr)
    {
        return;
    }
    const int32_t kind = service->GetKnownLobbyKind(CSteamID(record->m_ulSteamIDLobby));
    const bool match =
        kind == SteamService::kKnownLobbyMatch || kind == SteamService::kKnownLobbyAutomatch;
    // A lobby the service does not know is of none of these kinds, so its changes touch no
    // connection.
    if (!match && kind != SteamService::kKnownLobbyParty)
    {
        return;
    }
    const uint8_t channel = match ? kMatchChannel : kPartyChannel;
    const std::string change = ChatMemberStateChangeText(state);
    const CSteamID changed(record->m_ulSteamIDUserChanged);
    // If the local user is out, the whole channel closes; if another member is, only that member's
    // connection does. Either way the reason changes only for a match, so leaving a party never
    // explains the end of a game.
    if (SteamService::IsLocalSteamID(changed))
    {
        const std::string text =
            std::string("Local player removed from ") + ChannelName(channel) + ": " + change;
        CallbackLock lock(m_lock);
        if (match)
        {
            SetReasonIf(kReasonLocalLeft, text, {kReasonLocalLeft, kReasonRemoteLeft});
        }
        ReceiveClosePackets(channel);
        return;
    }
    const std::string text =
        std::string("Remote player removed from ") + ChannelName(channel) + ": " + change;
    CallbackLock lock(m_lock);
    if (match)
    {
        SetReasonIf(kReasonRemoteLeft, text, {kReasonRemoteLeft});
    }
    CloseRemote(changed, channel);
}

void SteamTransport::OnSteamShutdown(SteamShutdown_t* /*record*/)
{
    CallbackLock lock(m_lock);
    dbTracef("SteamTransport::OnSteamShutdown callback");
    // Lists the local and remote reasons as replaceable, so a Steam shutdown overrides both, while
    // neither of them lists it and can override it in turn.
    SetReasonIf(kReasonSteamShutdown, "Steam server shutdown",
                {kReasonLocalLeft, kReasonRemoteLeft, kReasonSteamShutdown});
    ReceiveClosePackets(SteamAddress::kChannelNone);
}

// ---- Traces ----

std::string SteamTransport::PacketText(const Header& header, const char* side,
                                       const std::string& address, size_t size, size_t payloadSize)
{
    // The position in this table is the flag's bit, so the order must follow the header's flag
    // bits. Flags of 5 set bits 0 and 2 and give " PING CLOSEALL"; the leading spaces let the text
    // follow "sent" directly.
    static constexpr const char* kFlagNames[] = {" PING",         " PONG",   " CLOSEALL",
                                                 " CLOSEREQUEST", " NODATA", " VOICE"};
    std::string text;
    for (size_t bit = 0; bit < std::size(kFlagNames); ++bit)
    {
        if (header.flags & (1u << bit))
        {
            text += kFlagNames[bit];
        }
    }
    text += std::string(" packet (") + side + "=" + address + ", size=" + std::to_string(size);
    // Zero values are left out, so a missing payload, sender or receiver in a trace means 0.
    if (payloadSize != 0)
    {
        text += ", payload=" + std::to_string(payloadSize);
    }
    if (header.senderId != 0)
    {
        text += ", from=" + std::to_string(header.senderId);
    }
    if (header.receiverId != 0)
    {
        text += ", to=" + std::to_string(header.receiverId);
    }
    return text + ")";
}

std::unique_ptr<Transport> CreateSteamTransport(Transport::EventHandler* eventHandler,
                                                int32_t logLevel, Plat::RecursiveMutex* lock)
{
    SteamService* service = SteamService::Get();
    std::unique_ptr<SteamService::SocketInterface> ownSockets;
    // Own sockets are opened only when the service has none to share. OpenUdp returns an object
    // even if its sockets failed to open, so the transport is created in any case and can still
    // use Steam.
    if (service == nullptr || service->GetSocketInterface() == nullptr)
    {
        ownSockets = SteamService::SocketInterface::OpenUdp();
    }
    // Has to come before the move below, which empties ownSockets and would make the trace name
    // the wrong owner.
    dbTracef("SteamTransport: created over %s sockets (log level %d)",
             ownSockets != nullptr ? "its own" : "the Steam service's", logLevel);
    auto transport = std::make_unique<SteamTransport>(eventHandler, std::move(ownSockets));
    transport->SetLock(lock);
    return transport;
}
}  // namespace Net
