#pragma once

// The packet transport of peer sessions over Steam: Net::Transport's platform part. Packets for
// a Steam address (a user's id on channel 77, match, or 80, party) travel as Steam peer-to-peer
// packets; packets for a socket address travel as local-network datagrams through the Steam
// service's sockets (SteamService::SocketInterface). It accepts the session requests of known
// peers and closes connections when the local user is kicked from a lobby, a lobby member
// leaves or Steam shuts down. Wire form (docs/formats/session-protocol.md, "Steam transport"):
//
//   peer-to-peer packet   compact transport header (EncodeHeader), payload; at most 1,200 bytes
//   datagram              channel byte ('R' own traffic, 'M' match, 'P' party), then a packet
//
// A sender must be a known peer-to-peer session or a member of a known match, automatch or
// party lobby; anything else is dropped and its session closed. With the option
// "trace_steam_packets" every packet sent and received is traced.
//
// Threads: Update and Process run under the session manager's lock; the Steam callbacks run
// where the Steam service pumps them and take the same lock (SetLock) for their whole handling.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamid.h"
#include "kits/steam/steamtypes.h"
#include "shared/network/steam/steamaddress.h"
#include "shared/network/steam/steamservice.h"
#include "shared/network/transport/transport.h"

namespace Plat
{
class RecursiveMutex;
}

namespace Net
{
class SteamTransport : public Transport
{
public:
    static constexpr uint16_t kMaxPacketSize = 1200;
    static constexpr size_t kMaxPayloadSize = kMaxPacketSize - kHeaderSize;  // 1,184
    static constexpr size_t kMaxDatagramSize = kMaxPacketSize + 1;
    static constexpr uint8_t kMatchChannel = 77;  // 'M'
    static constexpr uint8_t kPartyChannel = 80;  // 'P'
    // The session's voice packets, sent without delay.
    static constexpr uint8_t kFlagVoice = 0x20;
    static constexpr const char* kTraceOption = "trace_steam_packets";

    // Reasons this transport gives the peer disconnection.
    static constexpr int32_t kReasonLocalLeft = 3;
    static constexpr int32_t kReasonRemoteLeft = 4;
    static constexpr int32_t kReasonSteamShutdown = 5;

    // What the transport dropped.
    struct Counters
    {
        uint64_t oversizeReceived = 0;  // pending Steam packets of 0 or over 1,200 bytes
        uint64_t oversizeSent = 0;      // queued packets whose payload exceeds 1,184 bytes
        uint64_t strangers = 0;         // Steam packets from senders neither known nor in a lobby
        uint64_t unparsedDatagrams = 0;
    };

    // Over local-network sockets of its own, or, when `ownSockets` is null, over those of the
    // Steam service running at each call (none without one). Opens the connection to the
    // broadcast address.
    SteamTransport(EventHandler* eventHandler,
                   std::unique_ptr<SteamService::SocketInterface> ownSockets = nullptr);
    ~SteamTransport() override;

    // The lock the Steam callbacks take (the session manager's); null: none.
    void SetLock(Plat::RecursiveMutex* lock) { m_lock = lock; }

    // Transport
    // Statistics, the connections' packets into the unsent list, sends them, then traces the
    // peer-to-peer sessions whose state changed.
    void Update() override;
    // Reads Steam channels 77 and 80 and the local-network datagrams, then processes them.
    void Process() override;
    const Address* GetLocalLanAddress() const override;
    // Moves the local-network socket to `port` (SocketInterface::MoveLocalSocket) under the lock;
    // false without sockets or when the port cannot be bound.
    bool MoveLocalSocket(uint16_t port);
    const Address* GetBroadcastAddress() const override;
    // The address of the text up to the first ';'; null when it does not parse.
    std::unique_ptr<Address> CreateAddress(const std::string& text) const override;
    // A whole copy: a socket address keeps the channel its datagrams named.
    std::unique_ptr<Address> CopyAddress(const Address& address) const override;
    uint16_t GetMaxPacketSize() const override { return kMaxPacketSize; }

    // Closes every Steam connection on `channel` (0: on every channel) as if its peer had sent
    // a close packet.
    void ReceiveClosePackets(uint32_t channel);

    const Counters& GetCounters() const { return m_counters; }

private:
    class Callbacks;
    enum class SendOutcome
    {
        kSent,
        kDropped,
        kKeep,
    };

    // Sending.
    void SendUnsent();
    SendOutcome SendDatagram(const Header& header, const uint8_t* payload, size_t payloadSize,
                             const SteamAddress& to, size_t queuedSize);
    SendOutcome SendSteamPacket(const Header& header, const uint8_t* payload, size_t payloadSize,
                                const SteamAddress& to, size_t queuedSize);
    void OnSendFailure(CSteamID remote);

    // Receiving.
    void ReceiveSteamPackets(uint8_t channel);
    void DropOversizePacket(uint8_t channel, uint32_t size, bool& readingEnds);
    void ReceiveDatagrams();
    // Whether the sender may speak to us; a lobby member becomes a known session.
    bool AcceptSender(CSteamID remote);
    // Closes the Steam session of a sender not let in.
    void CloseStranger(CSteamID remote);
    // Queues a packet read from `address` (a datagram's sender has no channel: its first byte
    // names it); false when it does not parse.
    bool ParsePacket(const SteamAddress& address, const uint8_t* data, size_t size);

    // Closing.
    void QueueClosePacket(const SteamAddress& address);
    void CloseRemote(CSteamID remote, uint8_t channel);
    // Sets the reason when the current code is -1 or one of `allowed`.
    void SetReasonIf(int32_t code, const std::string& text, std::initializer_list<int32_t> allowed);

    // Callback handlers.
    void OnP2PSessionRequest(P2PSessionRequest_t* record);
    void OnP2PSessionConnectFail(P2PSessionConnectFail_t* record);
    void OnLobbyKicked(LobbyKicked_t* record);
    void OnLobbyChatUpdate(LobbyChatUpdate_t* record);
    void OnSteamShutdown(SteamShutdown_t* record);

    // Trace details: the flags' names, sender or recipient, size, payload, ids.
    static std::string PacketText(const Header& header, const char* side,
                                  const std::string& address, size_t size, size_t payloadSize);
    static SteamService* Service() { return SteamService::Get(); }

    // The sockets in use now: the transport's own, else the running service's; null: none.
    SteamService::SocketInterface* Sockets() const;

    std::unique_ptr<SteamService::SocketInterface> m_ownSockets;
    std::unique_ptr<Callbacks> m_callbacks;
    Plat::RecursiveMutex* m_lock = nullptr;
    bool m_tracePackets = false;
    Counters m_counters;
    // Every packet read or sent passes through here.
    uint8_t m_buffer[kMaxDatagramSize] = {};
};

// The transport of peer sessions for the session manager: over the running Steam service's
// sockets when there is one, else over local-network sockets of its own (none when they cannot
// be opened; it then carries only Steam packets, or nothing without a Steam client).
// `logLevel` is the "-transportlog" setting, named in the creation trace; `lock` the session
// manager's, which the Steam callbacks take.
std::unique_ptr<Transport> CreateSteamTransport(Transport::EventHandler* eventHandler,
                                                int32_t logLevel,
                                                Plat::RecursiveMutex* lock = nullptr);
}  // namespace Net
