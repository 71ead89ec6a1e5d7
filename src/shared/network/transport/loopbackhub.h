#pragma once

// The stations of several matches' machines inside one process: a hub that carries messages
// between its endpoints on a virtual clock. Every ordered pair of stations is a queue, so each
// sender's messages reach each receiver complete and in order, after a latency plus a seeded
// jitter. Faults are injected by hand: a station that stops answering, a clean quit, a
// timeout, a partition between two stations, a stall, duplicated messages and hostile bodies
// sent in the name of any station.
//
// Threads: the hub and its endpoints lock one mutex, so endpoints may be used from several
// threads; tests drive everything from one.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "engine/util/random.h"
#include "shared/network/transport/stationlink.h"

namespace Net
{
class LoopbackHub
{
public:
    struct Settings
    {
        uint64_t seed = 1;
        uint64_t latencyMicros = 0;
        uint64_t jitterMicros = 0;  // each message waits a further 0 .. jitter
    };

    LoopbackHub();
    explicit LoopbackHub(const Settings& settings);
    ~LoopbackHub();
    LoopbackHub(const LoopbackHub&) = delete;
    LoopbackHub& operator=(const LoopbackHub&) = delete;

    // A new station linked to every station already on the hub; both sides see
    // kPeerConnected. Null when the station exists already. The endpoint must not outlive
    // the hub.
    std::unique_ptr<StationLink> AddStation(uint64_t station);

    // Virtual clock
    void Advance(uint64_t micros);
    uint64_t GetNow() const;

    // Faults
    // The station goes silent: nothing more leaves or reaches it, and nobody is told.
    void StopStation(uint64_t station);
    // The links to the station time out: what was in flight from it is lost and every other
    // station sees kPeerLost at once.
    void DropStation(uint64_t station);
    // While on, nothing travels between the two stations (held, not lost: it moves on once
    // the partition is lifted).
    void SetPartition(uint64_t a, uint64_t b, bool on);
    // Messages from the station are held until the virtual time `untilMicros`.
    void Stall(uint64_t station, uint64_t untilMicros);
    // The next `count` messages that the station sends each arrive twice.
    void DuplicateNext(uint64_t station, int32_t count);
    // Delivers `body` to `to` as if `asSender` had sent it (after the usual latency).
    void Inject(uint64_t asSender, uint64_t to, uint32_t channel, std::vector<uint8_t> body);

    size_t GetInFlightCount() const;

private:
    class Endpoint;
    friend class Endpoint;

    struct InFlight
    {
        uint64_t deliverAt = 0;
        StationLinkEvent event;
    };
    struct StationState
    {
        bool present = true;  // false once it quit or was dropped
        bool stopped = false;
        uint64_t stalledUntil = 0;
        int32_t duplicates = 0;
        std::vector<StationLinkEvent> inbox;
    };
    using Pair = std::pair<uint64_t, uint64_t>;  // (from, to)

    bool SendLocked(uint64_t from, uint64_t to, uint32_t channel, const std::vector<uint8_t>& body);
    void QueueLocked(uint64_t from, uint64_t to, StationLinkEvent event);
    void QuitLocked(uint64_t station);
    void PollLocked(uint64_t station, std::vector<StationLinkEvent>& out);
    void DeliverDueLocked();
    bool IsLinkedLocked(uint64_t a, uint64_t b) const;

    Settings m_settings;
    Random m_jitter;
    uint64_t m_now = 0;
    std::map<uint64_t, StationState> m_stations;
    std::map<Pair, std::deque<InFlight>> m_links;
    std::map<Pair, uint64_t> m_lastDeliverAt;  // keeps each pair's order under jitter
    std::set<Pair> m_partitions;               // stored with the smaller station first
    mutable std::mutex m_mutex;
};
}  // namespace Net
