#pragma once

// One end of datagram traffic between program instances on this machine: sends a datagram to an
// IPv4 address and port, reads the datagrams that arrived with their source. Two forms stand
// behind it: the UDP socket (udpdatagramendpoint.h) and the datagram hub's endpoints
// (datagramhub.h), which tests step on a virtual clock and fill with faults. Nothing here waits:
// a read with nothing arrived answers WouldBlock.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace SteamKit
{
// An IPv4 address (host byte order) and port.
struct DatagramAddress
{
    uint32_t ip = 0;
    uint16_t port = 0;

    constexpr bool operator==(const DatagramAddress&) const = default;
    // Orders by address, then port (the hub's tables).
    constexpr bool operator<(const DatagramAddress& other) const
    {
        return ip != other.ip ? ip < other.ip : port < other.port;
    }
    // "a.b.c.d:port".
    std::string ToString() const;
};

// The only addresses an endpoint binds: the loopback address and the loopback network's
// broadcast address (shared by every instance on the machine).
inline constexpr uint32_t kLoopbackAddress = 0x7F000001;           // 127.0.0.1
inline constexpr uint32_t kLoopbackBroadcastAddress = 0x7FFFFFFF;  // 127.255.255.255

// The largest datagram an endpoint carries (the largest UDP payload over IPv4); larger sends
// are refused with TooLarge.
inline constexpr size_t kMaxDatagramSize = 65507;
// The largest datagram the kit's peer-to-peer traffic sends: a channel byte and up to 1,200
// packet bytes.
inline constexpr size_t kMaxP2PPacketSize = 1200;
inline constexpr size_t kMaxP2PDatagramSize = kMaxP2PPacketSize + 1;

enum class DatagramResult
{
    Ok,
    // Send: the socket takes nothing now, try later. Receive: nothing has arrived.
    WouldBlock,
    // Send: over kMaxDatagramSize. Receive: the datagram did not fit the buffer; it is dropped
    // (never delivered cut short) and the next read goes on with the one behind it.
    TooLarge,
    // Anything else (a destination the socket cannot reach, a closed socket...).
    Error,
};

class DatagramEndpoint
{
public:
    virtual ~DatagramEndpoint() = default;

    // Sends one datagram; a destination on the broadcast address goes to every endpoint bound
    // there with that port.
    virtual DatagramResult Send(const DatagramAddress& to, std::span<const uint8_t> bytes) = 0;
    // Reads one datagram into `buffer`: its size in `*size` and its source in `*from`.
    virtual DatagramResult Receive(std::span<uint8_t> buffer, size_t* size,
                                   DatagramAddress* from) = 0;
    // The address and port the endpoint is bound to (the port chosen when 0 was asked).
    virtual DatagramAddress GetBoundAddress() const = 0;
};

// The next number of a SplitMix64 stream (the hub's links and the loss switch draw from it).
constexpr uint64_t SplitMix64(uint64_t& state)
{
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// 53 random bits of the stream as a number in [0, 1).
constexpr double DrawUnitInterval(uint64_t& state)
{
    return static_cast<double>(SplitMix64(state) >> 11) * 0x1.0p-53;
}

// Whether an endpoint may bind `ip`: only kLoopbackAddress and kLoopbackBroadcastAddress.
constexpr bool IsBindableDatagramAddress(uint32_t ip)
{
    return ip == kLoopbackAddress || ip == kLoopbackBroadcastAddress;
}
}  // namespace SteamKit
