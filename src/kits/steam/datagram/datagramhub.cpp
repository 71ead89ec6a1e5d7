/*
 * Carries datagrams between endpoints in memory, applying configurable faults on the way. Each
 * endpoint is a thin handle on an inbox the hub owns; Send finds the inboxes bound to the
 * destination, and Carry decides loss, duplication and delay and queues the copies by arrival
 * time. Receive hands out the earliest copy once the clock has reached it. One mutex guards the
 * inboxes, fault tables and counters; Carry, Draw and FaultsOf do not take it and rely on Send
 * holding it. Endpoints refer back to the hub, so it must outlive them.
 */
#include "kits/steam/datagram/datagramhub.h"

#include <algorithm>

namespace SteamKit
{
namespace
{
uint64_t Pack(const DatagramAddress& address)
{
    return (uint64_t{address.ip} << 16) | address.port;
}

// Earliest arrival at the heap's top.
bool ArrivesLater(const auto& a, const auto& b)
{
    // The standard heap functions keep the greatest element on top, so the comparison is reversed.
    // Equal times fall back to the queueing order, which keeps undelayed traffic in sequence.
    return a.at != b.at ? a.at > b.at : a.order > b.order;
}
}  // namespace

// The reference to the inbox stays valid while other endpoints come and go, because the hub holds
// each inbox through its own pointer.
class DatagramHub::HubEndpoint final : public DatagramEndpoint
{
public:
    HubEndpoint(DatagramHub& hub, Inbox& inbox) : m_hub(hub), m_inbox(inbox) {}
    // Frees the inbox, along with datagrams that were queued but not read.
    ~HubEndpoint() override { m_hub.Release(&m_inbox); }

    DatagramResult Send(const DatagramAddress& to, std::span<const uint8_t> bytes) override
    {
        return m_hub.Send(m_inbox.bound, to, bytes);
    }
    DatagramResult Receive(std::span<uint8_t> buffer, size_t* size, DatagramAddress* from) override
    {
        return m_hub.Receive(m_inbox, buffer, size, from);
    }
    // Needs no lock: the address is set before the endpoint exists and does not change afterwards.
    DatagramAddress GetBoundAddress() const override { return m_inbox.bound; }

private:
    DatagramHub& m_hub;
    Inbox& m_inbox;
};

DatagramHub::DatagramHub(const DatagramTimeSource& clock, uint64_t seed)
    : m_clock(clock), m_seed(seed)
{
}

DatagramHub::~DatagramHub() = default;

std::unique_ptr<DatagramEndpoint> DatagramHub::CreateEndpoint(const DatagramAddress& bind)
{
    if (!IsBindableDatagramAddress(bind.ip))
    {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto taken = [this](const DatagramAddress& address)
    {
        return std::any_of(m_inboxes.begin(), m_inboxes.end(),
                           [&](const auto& inbox) { return inbox->bound == address; });
    };
    DatagramAddress bound = bind;
    if (bound.port == 0)
    {
        // Walk the dynamic range once; every port taken is a full hub.
        for (int tries = 0; tries < 16384 && (bound.port == 0 || taken(bound)); ++tries)
        {
            bound.port = m_nextPort;
            // Wraps from 65535 to 49152, a range of 16384 ports, which is the loop's limit. The
            // counter carries on between calls, so a released port is not handed out again at
            // once.
            m_nextPort = m_nextPort == 65535 ? 49152 : static_cast<uint16_t>(m_nextPort + 1);
        }
        // The loop also ends when its tries run out, so the last port has to be checked again.
        if (taken(bound))
        {
            return nullptr;
        }
    }
    else if (bound.ip == kLoopbackAddress && taken(bound))
    {
        return nullptr;
    }
    m_inboxes.push_back(std::make_unique<Inbox>());
    m_inboxes.back()->bound = bound;
    return std::make_unique<HubEndpoint>(*this, *m_inboxes.back());
}

void DatagramHub::Release(Inbox* inbox)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Matches by pointer, since inboxes on the broadcast address can have equal addresses.
    std::erase_if(m_inboxes, [inbox](const auto& held) { return held.get() == inbox; });
}

void DatagramHub::SetDefaultFaults(const DatagramLinkFaults& faults)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultFaults = faults;
}

void DatagramHub::SetLinkFaults(const DatagramAddress& from, const DatagramAddress& to,
                                const DatagramLinkFaults& faults)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_linkFaults[{from, to}] = faults;
}

// Stops only what the endpoint sends; datagrams addressed to it still arrive.
void DatagramHub::SetSilent(const DatagramAddress& endpoint, bool silent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silent[endpoint] = silent;
}

void DatagramHub::SetPartitionSide(const DatagramAddress& endpoint, int side)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sides[endpoint] = side;
}

// Puts every address back on side 0. Datagrams dropped during the partition are not sent again.
void DatagramHub::HealPartition()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sides.clear();
}

DatagramHubCounters DatagramHub::GetCounters() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counters;
}

// Links are directional, and an entry replaces the default faults as a whole. The reference points
// into the hub's own data, so it is only good under the lock.
const DatagramLinkFaults& DatagramHub::FaultsOf(const DatagramAddress& from,
                                                const DatagramAddress& to) const
{
    const auto found = m_linkFaults.find({from, to});
    return found != m_linkFaults.end() ? found->second : m_defaultFaults;
}

double DatagramHub::Draw(const DatagramAddress& from, const DatagramAddress& to)
{
    LinkState& link = m_links[{from, to}];
    if (!link.seeded)
    {
        // Each direction of each link gets its own stream, seeded on first use from the hub's seed
        // and both addresses, so traffic on one link does not shift the draws of another.
        // Multiplying only the source keeps A to B apart from B to A.
        uint64_t state = m_seed ^ (Pack(from) * 0xD6E8FEB86659FD93ull) ^ Pack(to);
        link.random = SplitMix64(state);
        link.seeded = true;
    }
    return DrawUnitInterval(link.random);
}

DatagramResult DatagramHub::Send(const DatagramAddress& from, const DatagramAddress& to,
                                 std::span<const uint8_t> bytes)
{
    if (bytes.size() > kMaxDatagramSize)
    {
        return DatagramResult::TooLarge;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto silent = m_silent.find(from);
    if (silent != m_silent.end() && silent->second)
    {
        ++m_counters.silenced;
        // The sender sees success, as it would for a datagram lost on the way.
        return DatagramResult::Ok;
    }
    bool routed = false;
    for (const auto& inbox : m_inboxes)
    {
        if (inbox->bound == to)
        {
            routed = true;
            Carry(from, *inbox, bytes);
            // A loopback address has a single inbox, so the search can stop. A broadcast goes on
            // to every match, including the sender's own inbox if it is bound there.
            if (to.ip != kLoopbackBroadcastAddress)
            {
                break;
            }
        }
    }
    if (!routed)
    {
        ++m_counters.unroutable;
    }
    return DatagramResult::Ok;
}

// One datagram over the link from `from` to `to`'s address, through its faults.
void DatagramHub::Carry(const DatagramAddress& from, Inbox& to, std::span<const uint8_t> bytes)
{
    // Counts once per receiving inbox: a broadcast that reaches three adds three.
    ++m_counters.sent;
    const auto sideOf = [this](const DatagramAddress& address)
    {
        const auto found = m_sides.find(address);
        // An address without an entry is on side 0, together with those put there explicitly.
        return found != m_sides.end() ? found->second : 0;
    };
    if (sideOf(from) != sideOf(to.bound))
    {
        ++m_counters.partitioned;
        return;
    }
    const DatagramLinkFaults faults = FaultsOf(from, to.bound);
    if (bytes.size() > faults.mtu)
    {
        ++m_counters.oversize;
        return;
    }
    // Every datagram draws the same numbers whatever the faults, so changing one rate never
    // shifts another's outcomes.
    const double loss = Draw(from, to.bound);
    const double duplicate = Draw(from, to.bound);
    // Both delays are drawn even for a single copy. The braces fix the order of evaluation, so the
    // same seed gives the same delays.
    const double delays[2] = {Draw(from, to.bound), Draw(from, to.bound)};
    // Draws lie in [0, 1), so a rate of 0 never drops and a rate of 1 always does.
    if (loss < faults.lossRate)
    {
        ++m_counters.lost;
        return;
    }
    const int copies = duplicate < faults.duplicateRate ? 2 : 1;
    if (copies == 2)
    {
        ++m_counters.duplicated;
    }
    for (int copy = 0; copy < copies; ++copy)
    {
        Arrival arrival;
        // Adding 1 makes the whole window reachable: with 20 ms, a draw of 0.5 gives 10 and 0.99
        // gives 20. The minimum below guards against the product rounding up past the window.
        const auto jitter = static_cast<uint64_t>(delays[copy] * (faults.reorderWindowMs + 1.0));
        // Each copy has its own delay, so a later datagram, or the second copy, can overtake an
        // earlier one.
        arrival.at = m_clock.NowMilliseconds() + faults.latencyMs +
                     std::min<uint64_t>(jitter, faults.reorderWindowMs);
        arrival.order = m_nextOrder++;
        arrival.from = from;
        arrival.bytes.assign(bytes.begin(), bytes.end());
        to.heap.push_back(std::move(arrival));
        std::push_heap(to.heap.begin(), to.heap.end(),
                       [](const Arrival& a, const Arrival& b) { return ArrivesLater(a, b); });
    }
}

DatagramResult DatagramHub::Receive(Inbox& inbox, std::span<uint8_t> buffer, size_t* size,
                                    DatagramAddress* source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The front is the earliest arrival, so if it is not due yet, nothing else is either.
    if (inbox.heap.empty() || inbox.heap.front().at > m_clock.NowMilliseconds())
    {
        return DatagramResult::WouldBlock;
    }
    // Moves the earliest arrival to the back of the vector, where it can be taken out cheaply.
    std::pop_heap(inbox.heap.begin(), inbox.heap.end(),
                  [](const Arrival& a, const Arrival& b) { return ArrivesLater(a, b); });
    Arrival arrival = std::move(inbox.heap.back());
    inbox.heap.pop_back();
    // The datagram has already left the heap, so returning here drops it; it is not counted as
    // delivered, and `size` and `source` stay untouched.
    if (arrival.bytes.size() > buffer.size())
    {
        return DatagramResult::TooLarge;
    }
    std::copy(arrival.bytes.begin(), arrival.bytes.end(), buffer.begin());
    ++m_counters.delivered;
    if (size != nullptr)
    {
        *size = arrival.bytes.size();
    }
    if (source != nullptr)
    {
        *source = arrival.from;
    }
    return DatagramResult::Ok;
}
}  // namespace SteamKit
