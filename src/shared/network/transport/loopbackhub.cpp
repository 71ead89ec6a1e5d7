/*
 * Simulates a network between stations in one process, on a clock that moves only in Advance.
 * Messages and the events of joining and quitting are queued per ordered pair of stations with a
 * delivery time; DeliverDueLocked moves the due ones into the receiver's inbox, and Poll empties
 * it. Endpoint only forwards to the hub under the hub's mutex. Methods ending in Locked expect the
 * caller to hold that mutex, which is not recursive, so they must not call the public ones.
 */
#include "shared/network/transport/loopbackhub.h"

#include <algorithm>

namespace Net
{
class LoopbackHub::Endpoint : public StationLink
{
public:
    Endpoint(LoopbackHub& hub, uint64_t station) : m_hub(hub), m_station(station) {}
    ~Endpoint() override
    {
        std::lock_guard lock(m_hub.m_mutex);
        m_hub.QuitLocked(m_station);
    }

    uint64_t GetLocalStation() const override { return m_station; }
    bool Send(uint64_t station, uint32_t channel, const std::vector<uint8_t>& body) override
    {
        std::lock_guard lock(m_hub.m_mutex);
        return m_hub.SendLocked(m_station, station, channel, body);
    }
    void Poll(std::vector<StationLinkEvent>& out) override
    {
        std::lock_guard lock(m_hub.m_mutex);
        m_hub.PollLocked(m_station, out);
    }
    void Disconnect() override
    {
        std::lock_guard lock(m_hub.m_mutex);
        m_hub.QuitLocked(m_station);
    }

private:
    LoopbackHub& m_hub;
    uint64_t m_station;
};

namespace
{
// Gives both orders of a pair one key: a partition set as (7, 3) is stored as (3, 7) and holds
// back both directions.
std::pair<uint64_t, uint64_t> Unordered(uint64_t a, uint64_t b)
{
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}
}  // namespace

LoopbackHub::LoopbackHub() : LoopbackHub(Settings{}) {}

LoopbackHub::LoopbackHub(const Settings& settings)
    : m_settings(settings), m_jitter(static_cast<uint32_t>(settings.seed))
{
}

LoopbackHub::~LoopbackHub() = default;

std::unique_ptr<StationLink> LoopbackHub::AddStation(uint64_t station)
{
    std::lock_guard lock(m_mutex);
    // The entry of a station that quit or was dropped stays in the map, so its identity cannot be
    // added again.
    if (m_stations.count(station) != 0)
    {
        return nullptr;
    }
    for (auto& [other, state] : m_stations)
    {
        if (!state.present)
        {
            continue;
        }
        // The new station is not in the map yet, so it is not announced to itself. Even with zero
        // latency these events reach the inboxes only at the next delivery, not inside this call.
        QueueLocked(station, other, {StationLinkEvent::kPeerConnected, station, 0, {}});
        QueueLocked(other, station, {StationLinkEvent::kPeerConnected, other, 0, {}});
    }
    m_stations[station];
    return std::make_unique<Endpoint>(*this, station);
}

void LoopbackHub::Advance(uint64_t micros)
{
    std::lock_guard lock(m_mutex);
    m_now += micros;
    DeliverDueLocked();
}

uint64_t LoopbackHub::GetNow() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

void LoopbackHub::StopStation(uint64_t station)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_stations.find(station);
    if (found == m_stations.end())
    {
        return;
    }
    // The station stays present, so sends to it still return true; only their delivery is
    // suppressed.
    found->second.stopped = true;
    found->second.inbox.clear();
    for (auto& [pair, queue] : m_links)
    {
        if (pair.first == station || pair.second == station)
        {
            queue.clear();
        }
    }
}

void LoopbackHub::DropStation(uint64_t station)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_stations.find(station);
    if (found == m_stations.end() || !found->second.present)
    {
        return;
    }
    found->second.present = false;
    found->second.inbox.clear();
    for (auto& [pair, queue] : m_links)
    {
        if (pair.first == station || pair.second == station)
        {
            queue.clear();
        }
    }
    for (auto& [other, state] : m_stations)
    {
        if (other != station && state.present && !state.stopped)
        {
            // This bypasses the queues, so the next Poll sees the loss without latency, even
            // across a partition.
            state.inbox.push_back({StationLinkEvent::kPeerLost, station, 0, {}});
        }
    }
}

void LoopbackHub::SetPartition(uint64_t a, uint64_t b, bool on)
{
    std::lock_guard lock(m_mutex);
    if (on)
    {
        m_partitions.insert(Unordered(a, b));
    }
    else
    {
        m_partitions.erase(Unordered(a, b));
        DeliverDueLocked();
    }
}

void LoopbackHub::Stall(uint64_t station, uint64_t untilMicros)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_stations.find(station);
    if (found != m_stations.end())
    {
        // Only the station's outgoing queues wait. A message due at 100 under a stall until 500
        // moves in the first delivery pass at 500 or later.
        found->second.stalledUntil = untilMicros;
    }
}

void LoopbackHub::DuplicateNext(uint64_t station, int32_t count)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_stations.find(station);
    if (found != m_stations.end())
    {
        found->second.duplicates = count;
    }
}

void LoopbackHub::Inject(uint64_t asSender, uint64_t to, uint32_t channel,
                         std::vector<uint8_t> body)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_stations.find(to);
    if (found == m_stations.end() || !found->second.present || found->second.stopped)
    {
        return;
    }
    // The sender is not looked up, so it may be a station that never joined.
    QueueLocked(asSender, to, {StationLinkEvent::kMessage, asSender, channel, std::move(body)});
    DeliverDueLocked();
}

size_t LoopbackHub::GetInFlightCount() const
{
    std::lock_guard lock(m_mutex);
    size_t count = 0;
    for (const auto& [pair, queue] : m_links)
    {
        // Connect and loss events count too, as does everything held by a partition or stall.
        count += queue.size();
    }
    return count;
}

bool LoopbackHub::IsLinkedLocked(uint64_t a, uint64_t b) const
{
    const auto from = m_stations.find(a);
    const auto to = m_stations.find(b);
    return a != b && from != m_stations.end() && to != m_stations.end() && from->second.present &&
           to->second.present;
}

bool LoopbackHub::SendLocked(uint64_t from, uint64_t to, uint32_t channel,
                             const std::vector<uint8_t>& body)
{
    if (!IsLinkedLocked(from, to))
    {
        return false;
    }
    StationState& sender = m_stations.find(from)->second;
    if (sender.stopped || m_stations.find(to)->second.stopped)
    {
        return true;  // a silent station's traffic vanishes without an error
    }
    QueueLocked(from, to, {StationLinkEvent::kMessage, from, channel, body});
    // The copy is queued right behind the first and draws its own jitter. Sends that fail or
    // vanish above do not use up the count.
    if (sender.duplicates > 0)
    {
        --sender.duplicates;
        QueueLocked(from, to, {StationLinkEvent::kMessage, from, channel, body});
    }
    DeliverDueLocked();
    return true;
}

void LoopbackHub::QueueLocked(uint64_t from, uint64_t to, StationLinkEvent event)
{
    const Pair pair{from, to};
    uint64_t at = m_now + m_settings.latencyMicros;
    if (m_settings.jitterMicros > 0)
    {
        // The cap keeps the added 1 from wrapping to 0 in 32 bits.
        at += m_jitter.GetMax(
            static_cast<uint32_t>(std::min<uint64_t>(m_settings.jitterMicros, 0xFFFFFFFEu)) + 1);
    }
    uint64_t& last = m_lastDeliverAt[pair];
    // A message is never due before its predecessor on the same pair. With latency 100 and draws
    // of 40 and 10, two messages sent at time 0 are both due at 140, not at 140 and 110.
    at = std::max(at, last);
    last = at;
    m_links[pair].push_back({at, std::move(event)});
}

void LoopbackHub::QuitLocked(uint64_t station)
{
    const auto found = m_stations.find(station);
    if (found == m_stations.end() || !found->second.present)
    {
        return;
    }
    // The loss is queued behind what the station already sent, so its peers get those messages
    // first. For the same reason only the queues towards the station are emptied below.
    for (auto& [other, state] : m_stations)
    {
        if (other != station && state.present)
        {
            QueueLocked(station, other, {StationLinkEvent::kPeerLost, station, 0, {}});
        }
    }
    found->second.present = false;
    found->second.inbox.clear();
    for (auto& [pair, queue] : m_links)
    {
        if (pair.second == station)
        {
            queue.clear();
        }
    }
    DeliverDueLocked();
}

void LoopbackHub::PollLocked(uint64_t station, std::vector<StationLinkEvent>& out)
{
    DeliverDueLocked();
    const auto found = m_stations.find(station);
    if (found == m_stations.end())
    {
        return;
    }
    for (StationLinkEvent& event : found->second.inbox)
    {
        out.push_back(std::move(event));
    }
    found->second.inbox.clear();
}

void LoopbackHub::DeliverDueLocked()
{
    for (auto& [pair, queue] : m_links)
    {
        const auto from = m_stations.find(pair.first);
        const auto to = m_stations.find(pair.second);
        if (m_partitions.count(Unordered(pair.first, pair.second)) != 0 ||
            (from != m_stations.end() && from->second.stalledUntil > m_now))
        {
            continue;
        }
        // Times within a queue never decrease, so the first entry not yet due ends the loop.
        // Entries for a receiver that is gone or stopped are removed without delivery.
        while (!queue.empty() && queue.front().deliverAt <= m_now)
        {
            if (to != m_stations.end() && to->second.present && !to->second.stopped)
            {
                to->second.inbox.push_back(std::move(queue.front().event));
            }
            queue.pop_front();
        }
    }
}
}  // namespace Net
