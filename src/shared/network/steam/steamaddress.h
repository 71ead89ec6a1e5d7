#pragma once

// The address of a peer of the Steam transport: either a Steam id with the peer-to-peer channel
// its traffic uses, or an IPv4 socket address for local-network play. Its text form travels in
// lobby data, invitations and session data (docs/formats/steamaddress.md):
//
//   lan://192.168.1.20:6112      a socket address (no ":port" when the port is 0)
//   steam://pub/user/12345       a Steam id without a channel
//   match://pub/user/12345:2     channel 77 ('M', match traffic), account instance 2
//   party://pub/lobby/777        channel 80 ('P', party traffic)
//
// An address made from a text that does not parse has kind none: it is not valid, writes as
// an empty text, equals nothing and is never local.
//
// Two addresses that both name this machine (IsLocal) are equal whatever their kinds; their
// hash values may still differ, so a table keyed by hash must not hold both forms of it.

#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "kits/steam/steamid.h"
#include "shared/network/core/address.h"
#include "shared/network/core/networkmemorypool.h"

namespace Net
{
class SteamAddress : public Address, public SessionMemoryPool
{
public:
    enum Kind : int32_t
    {
        kKindNone = 0,
        kKindSocket = 3,
        kKindSteamID = 4,
    };
    static constexpr uint32_t kChannelNone = 0;
    static constexpr uint32_t kChannelMatch = 77;  // 'M'
    static constexpr uint32_t kChannelParty = 80;  // 'P'

    // What this machine is, as the Steam service knows it. The service installs itself with
    // SetLocalMachine once it exists and removes itself (null) before it goes; without one,
    // no address is local. Read from the session thread as well.
    class LocalMachine
    {
    public:
        virtual ~LocalMachine() = default;
        // The signed-in user; the nil id when nobody is signed in (then no Steam id is local).
        virtual CSteamID GetLocalSteamID() const = 0;
        // The IPv4 address of the local socket in network byte order; 0 when unknown (then no
        // socket address is local).
        virtual uint32_t GetLocalIPv4() const = 0;
    };
    static void SetLocalMachine(const LocalMachine* machine);

    SteamAddress(const SteamAddress& other) = default;
    SteamAddress& operator=(const SteamAddress& other) = default;
    // A Steam-id address on a channel.
    SteamAddress(CSteamID steamID, uint32_t channel);
    // A socket address (the sender or receiver of a datagram); only its IPv4 address and port
    // are kept. The channel of a datagram's sender is the one its channel byte named; the text
    // form does not carry it.
    explicit SteamAddress(const sockaddr_in& socketAddress, uint32_t channel = kChannelNone);
    // Parsed from text; kind none when the text does not parse.
    explicit SteamAddress(const std::string& text);
    ~SteamAddress() override = default;

    // Address
    std::string ToString() const override;
    // Same kind and peer (a socket address: IPv4 address and port; a Steam id: the id), or both
    // this machine; then channels that are both set must agree.
    bool Equals(const Address& other) const override;
    // The account id of a Steam id, the IPv4 address (network byte order) otherwise.
    uint32_t GetIdentifier() const override;
    bool IsLocalNetwork() const override { return m_kind == kKindSocket; }

    // Parses `text` into this address (prefixes and names in any case, names abbreviated to
    // any leading part). On failure the address becomes kind none and a trace names the
    // fault; an empty text fails without a trace.
    bool StringToAddress(const std::string& text);
    // A socket address always; a Steam id when the id is valid.
    bool IsValid() const;
    // Whether the address names this machine (see LocalMachine).
    bool IsLocal() const;

    Kind GetKind() const { return m_kind; }
    CSteamID GetSteamID() const { return m_steamID; }
    uint32_t GetChannel() const { return m_channel; }
    const sockaddr_in& GetSocketAddress() const { return m_socketAddress; }

private:
    // Kind none; family AF_INET and the rest zero.
    void Clear();

    Kind m_kind = kKindNone;
    CSteamID m_steamID;  // nil for a socket address
    uint32_t m_channel = kChannelNone;
    sockaddr_in m_socketAddress{};  // family AF_INET; port and address in network byte order
};
}  // namespace Net
