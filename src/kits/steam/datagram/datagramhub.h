#pragma once

// The datagram hub: endpoints in one process that pass datagrams to each other on a virtual
// clock, in place of UDP sockets, with faults a test chooses per link (one sender to one
// receiver): seeded loss, duplication, delay and reordering, a largest datagram (MTU) above
// which datagrams are dropped, silent endpoints and partitions. A datagram becomes readable once
// the clock has passed its arrival time, so a test steps the clock and time-outs of seconds run
// at once. The same seed and the same calls give the same deliveries.
//
// Each link draws from its own random stream, seeded from the hub's seed and the two
// addresses, so traffic on one link never changes what happens on another.
//
// Thread-safe: every call takes the hub's lock. The hub must outlive its endpoints.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "kits/steam/datagram/datagramendpoint.h"

namespace SteamKit
{
// The hub's time: milliseconds from an arbitrary origin. A network clock can follow the same
// source, so that the hub and the code above it see one time.
class DatagramTimeSource
{
public:
    virtual ~DatagramTimeSource() = default;
    virtual uint64_t NowMilliseconds() const = 0;
};

// A clock that moves only when a test moves it; it may be read from another thread.
class VirtualDatagramClock final : public DatagramTimeSource
{
public:
    uint64_t NowMilliseconds() const override { return m_now.load(); }
    void Advance(uint64_t milliseconds) { m_now.fetch_add(milliseconds); }

private:
    std::atomic<uint64_t> m_now{0};
};

// What a link does to the datagrams it carries.
struct DatagramLinkFaults
{
    double lossRate = 0.0;       // share of datagrams dropped, 0 to 1
    double duplicateRate = 0.0;  // share of datagrams delivered twice, 0 to 1
    uint32_t latencyMs = 0;      // every datagram arrives this much after its send...
    // ...plus a delay drawn from 0 to this many milliseconds, each copy its own: a datagram can
    // be overtaken only by datagrams sent less than this much after it.
    uint32_t reorderWindowMs = 0;
    size_t mtu = kMaxDatagramSize;  // larger datagrams are dropped
};

// What the hub did with the datagrams sent through it (each copy of a broadcast counts on its
// own link).
struct DatagramHubCounters
{
    uint64_t sent = 0;         // handed to a link
    uint64_t delivered = 0;    // read by an endpoint
    uint64_t lost = 0;         // dropped by a link's loss rate
    uint64_t duplicated = 0;   // second copies made
    uint64_t oversize = 0;     // dropped over a link's MTU
    uint64_t silenced = 0;     // sent by a silent endpoint
    uint64_t partitioned = 0;  // between two sides of a partition
    uint64_t unroutable = 0;   // to an address no endpoint is bound to
};

class DatagramHub
{
public:
    DatagramHub(const DatagramTimeSource& clock, uint64_t seed);
    ~DatagramHub();
    DatagramHub(const DatagramHub&) = delete;
    DatagramHub& operator=(const DatagramHub&) = delete;

    // An endpoint bound to `bind` (port 0: the next free port from 49152). Null when the address
    // is not bindable (datagramendpoint.h) or, on 127.0.0.1, the port is taken; the broadcast
    // address is shared.
    std::unique_ptr<DatagramEndpoint> CreateEndpoint(const DatagramAddress& bind);

    // Faults of links with none of their own; and of the link from one address to another.
    void SetDefaultFaults(const DatagramLinkFaults& faults);
    void SetLinkFaults(const DatagramAddress& from, const DatagramAddress& to,
                       const DatagramLinkFaults& faults);
    // A silent endpoint's sends vanish (it still reads what reaches it).
    void SetSilent(const DatagramAddress& endpoint, bool silent);
    // Datagrams sent between endpoints of different sides are dropped; every endpoint is on
    // side 0 until moved. Datagrams already under way still arrive. HealPartition puts all back.
    void SetPartitionSide(const DatagramAddress& endpoint, int side);
    void HealPartition();

    DatagramHubCounters GetCounters() const;

private:
    class HubEndpoint;
    struct Arrival
    {
        uint64_t at = 0;     // readable once the clock reaches it
        uint64_t order = 0;  // breaks ties by send order
        DatagramAddress from;
        std::vector<uint8_t> bytes;
    };
    struct Inbox
    {
        DatagramAddress bound;
        std::vector<Arrival> heap;  // earliest first (std::push_heap with ArrivesLater)
    };
    struct LinkState
    {
        uint64_t random = 0;  // the link's own stream
        bool seeded = false;
    };

    friend class HubEndpoint;
    DatagramResult Send(const DatagramAddress& from, const DatagramAddress& to,
                        std::span<const uint8_t> bytes);
    DatagramResult Receive(Inbox& inbox, std::span<uint8_t> buffer, size_t* size,
                           DatagramAddress* source);
    void Release(Inbox* inbox);
    void Carry(const DatagramAddress& from, Inbox& to, std::span<const uint8_t> bytes);
    const DatagramLinkFaults& FaultsOf(const DatagramAddress& from,
                                       const DatagramAddress& to) const;
    double Draw(const DatagramAddress& from, const DatagramAddress& to);

    mutable std::mutex m_mutex;  // guards everything below
    const DatagramTimeSource& m_clock;
    uint64_t m_seed = 0;
    uint64_t m_nextOrder = 0;
    uint16_t m_nextPort = 49152;
    std::vector<std::unique_ptr<Inbox>> m_inboxes;  // in bind order
    DatagramLinkFaults m_defaultFaults;
    std::map<std::pair<DatagramAddress, DatagramAddress>, DatagramLinkFaults> m_linkFaults;
    std::map<std::pair<DatagramAddress, DatagramAddress>, LinkState> m_links;
    std::map<DatagramAddress, bool> m_silent;
    std::map<DatagramAddress, int> m_sides;
    DatagramHubCounters m_counters;
};
}  // namespace SteamKit
