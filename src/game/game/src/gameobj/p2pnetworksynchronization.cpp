/*
 * Runs a lockstep exchange of per-frame commands between stations, with one receive queue for each
 * registered station. SendSyncCommand files the local command and broadcasts it, OnMessageEvent
 * files remote ones under their sender, and GetSyncCommand merges the heads of the queues into one
 * command once no remaining queue lacks its next frame. Stations must be registered before their
 * commands arrive, and PushChecksum must run before the first send, as each send uses up one
 * queued checksum. A departing station is first marked and later erased by GetSyncCommand, when
 * its usable frames are played.
 */
#include "game/game/src/gameobj/p2pnetworksynchronization.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "engine/debug/trace.h"
#include "game/game/src/gameobj/synchronizationstrategymessage.h"
#include "shared/network/internal/interfaces/matchservice.h"
#include "shared/network/session/messageinternal.h"
#include "shared/network/session/networkevents.h"
#include "shared/network/session/networksession.h"

namespace
{
// Stands for a queue that does not exist. Being the largest int32_t, it also works as the start
// value of the minimum search in GetMinRemoteQueueLength.
constexpr int32_t kNoQueue = 2147483647;
constexpr size_t kHistoryLength = 5;

const char* LocalText(bool isLocal)
{
    return isLocal ? "local" : "remote";
}

int64_t SystemMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
}  // namespace

// Splits by truncating division: 2500000 gives 2 seconds and 500000 microseconds. ToMicros
// restores the same value as long as the seconds fit in 32 bits.
WallTime WallTime::FromMicros(int64_t micros)
{
    WallTime time;
    time.seconds = static_cast<int32_t>(micros / 1000000);
    time.microseconds = static_cast<int32_t>(micros % 1000000);
    return time;
}

int64_t WallTime::ToMicros() const
{
    // The cast comes before the product, which would overflow 32 bits from 2148 seconds on.
    return static_cast<int64_t>(seconds) * 1000000 + microseconds;
}

P2PServices P2PServices::FromProgram()
{
    P2PServices services;
    if (Net::NetworkSession* session = Net::NetworkSession::Instance())
    {
        services.messages = &session->GetMessages();
        services.match = &session->GetMatch();
    }
    return services;
}

// Files a command in frame order and returns false when it is dropped. A consolidating or
// disconnected queue traces the command but then treats it by the same checks as a normal one.
bool ReceiveQueue::OnReceive(const SyncCommand& command, uint64_t sender, WallTime now)
{
    if (state == kConsolidating || state == kDisconnected)
    {
        dbTracef(
            "ReceiveQueue::OnReceive for %s station (CR: %d) - info, %s queue for station "
            "[%I64d] received sync command, frame [%d], checksum [%d], total commands [%d].",
            state == kConsolidating ? "CONSOLIDATING" : "DISCONNECTED",
            static_cast<int>(destructionFrame), LocalText(isLocal), station,
            static_cast<int>(command.frame), static_cast<int>(command.checksum),
            static_cast<int>(command.totalCommands));
    }
    // The comparison is done in 64 bits so that the end of the window cannot overflow. With
    // nextFrame 10, frames from 10 up to but not including 10 + kReceiveWindow are accepted:
    // earlier ones are already consumed, and the upper limit bounds the size of the queue.
    const int64_t frame = command.frame;
    if (frame > std::numeric_limits<int32_t>::max() || frame < nextFrame ||
        frame >= static_cast<int64_t>(nextFrame) + P2PNetworkSynchronization::kReceiveWindow)
    {
        return false;
    }
    // Keeps the queue sorted by frame and free of duplicates, which HasNextFrame and
    // GetConsecutiveFrames rely on. With 10 and 12 queued, 11 goes between them, while a second 12
    // is refused and the first stays.
    auto at = received.begin();
    while (at != received.end() && at->frame < command.frame)
    {
        ++at;
    }
    if (at != received.end() && at->frame == command.frame)
    {
        return false;
    }
    received.insert(at, {command.frame, command.totalCommands, command, now, sender});
    return true;
}

// Counts the unbroken run that starts at nextFrame: with nextFrame 10 and frames 10, 11 and 13
// queued the result is 2, and without frame 10 it is 0.
int32_t ReceiveQueue::GetConsecutiveFrames() const
{
    int32_t count = 0;
    int64_t expected = nextFrame;
    for (const QueuedSyncCommand& entry : received)
    {
        if (entry.frame != expected)
        {
            break;
        }
        ++count;
        ++expected;
    }
    return count;
}

// Looking at the front is enough, because OnReceive keeps the order and admits nothing below
// nextFrame.
bool ReceiveQueue::HasNextFrame() const
{
    return !received.empty() && static_cast<int64_t>(received.front().frame) == nextFrame;
}

P2PNetworkSynchronization::P2PNetworkSynchronization(const P2PServices& services)
    : SynchronizationInterface(kPeerToPeer),
      m_localLagChannel(StatGraph::ChannelCreate("localcommandlag")),
      m_maxLagChannel(StatGraph::ChannelCreate("maxcommandlag")),
      m_services(services)
{
    Net::PeerInfo local;
    if (m_services.match != nullptr && m_services.match->GetLocalPeer(local))
    {
        m_localStation = local.stationID;
    }
    if (m_services.messages != nullptr)
    {
        m_services.messages->CreateChannel(kSyncChannel, true, true);
    }
}

P2PNetworkSynchronization::~P2PNetworkSynchronization()
{
    StatGraph::ChannelDestroy(m_localLagChannel);
    StatGraph::ChannelDestroy(m_maxLagChannel);
    m_peers.clear();
    if (m_services.messages != nullptr)
    {
        m_services.messages->DestroyChannel(kSyncChannel);
    }
}

WallTime P2PNetworkSynchronization::Now() const
{
    // A supplied clock takes precedence over the system clock. Arrival times and the latencies
    // computed from them both use this method, so they share one time base.
    return WallTime::FromMicros(m_services.clockMicros ? m_services.clockMicros() : SystemMicros());
}

void P2PNetworkSynchronization::SendMessage(const SynchronizationStrategyMessage& message)
{
    if (m_services.messages != nullptr)
    {
        m_services.messages->SendToAll(message);
    }
}

// Registering a station again returns false and leaves its queue and the frames in it as they are.
bool P2PNetworkSynchronization::RegisterPeer(uint64_t station, bool isLocal)
{
    if (m_peers.count(station) != 0)
    {
        dbTracef(
            "P2PNetworkSynchronization::RegisterPeer - info, %s station [%I64x] already "
            "registered.",
            LocalText(isLocal), station);
        return false;
    }
    ReceiveQueue& queue = m_peers[station];
    queue.station = station;
    queue.isLocal = isLocal;
    dbTracef("P2PNetworkSynchronization::RegisterPeer - info, registered %s station [%I64x].",
             LocalText(isLocal), station);
    return true;
}

// The first checksum is queued kChecksumLead times, later ones once, so the checksums trail the
// commands that carry them. With a lead of 3, for example, the first three sends would carry the
// first checksum and the fourth send the second one.
void P2PNetworkSynchronization::PushChecksum(uint32_t checksum)
{
    if (!m_checksumsPrimed)
    {
        m_checksums.insert(m_checksums.end(), kChecksumLead, checksum);
        m_checksumsPrimed = true;
        return;
    }
    m_checksums.push_back(checksum);
}

// Returns false during a consolidation, without a queued checksum, or when the command does not
// fit in a message. In these cases nothing is queued, sent or used up.
bool P2PNetworkSynchronization::SendSyncCommand(const SyncCommand& command)
{
    if (!m_consolidations.empty())
    {
        dbTracef(
            "P2PNetworkSynchronization::SendSyncCommand - there are (%d) consolidations in "
            "progress, not sending any sync commands.",
            static_cast<int>(m_consolidations.size()));
        return false;
    }
    if (m_checksums.empty())
    {
        return false;
    }
    // What the other stations receive: the bytes of the first item, in exactly one item.
    SyncCommand sent;
    sent.frame = command.frame;
    sent.totalCommands = command.totalCommands;
    // The checksum inside the caller's command is not used; the oldest queued one is sent instead.
    sent.checksum = m_checksums.front();
    sent.items.emplace_back();
    if (!command.items.empty())
    {
        sent.items[0].bytes = command.items[0].bytes;
    }
    SynchronizationStrategyMessage message;
    if (!message.WriteSyncCmd(sent))
    {
        dbTracef(
            "P2PNetworkSynchronization::SendSyncCommand - error, frame %u carries %u bytes "
            "of commands, more than a message holds; not sent.",
            command.frame, static_cast<unsigned>(sent.items[0].bytes.size()));
        return false;
    }
    // Removed only after the message was written, so a refused command does not shift the pairing
    // of checksums and frames.
    m_checksums.pop_front();
    const auto local = m_peers.find(m_localStation);
    // The local queue gets the form that is sent, not the caller's command, so this station
    // simulates what the others receive. It is filed directly because OnMessageEvent rejects
    // packets from the local station.
    if (local != m_peers.end())
    {
        local->second.OnReceive(sent, m_localStation, Now());
    }
    SendMessage(message);
    return true;
}

void P2PNetworkSynchronization::OnMessageEvent(const Net::Event& event)
{
    const Net::MessageEvent* received = Net::AsMessageEvent(event);
    if (received == nullptr)
    {
        return;
    }
    if (received->sender == m_localStation)
    {
        dbTracef("P2PNetworkSynchronization::OnMessageEvent - rejecting packet from myself");
        return;
    }
    const SynchronizationStrategyMessage message(received->body);
    switch (message.GetTypeByte())
    {
        case SynchronizationStrategyMessage::kConsolidationVote:
            OnConsolidationVote(message, received->sender);
            break;
        case SynchronizationStrategyMessage::kConsolidationSyncCmd:
            OnConsolidationSyncCmd(message, received->sender);
            break;
        case SynchronizationStrategyMessage::kSyncCmd:
            OnSyncCmd(message, received->sender);
            break;
        case SynchronizationStrategyMessage::kQuitSession:
            dbTracef(
                "P2PNetworkSynchronization::OnQuitSessionNotification - info, station[%I64x] "
                "quit the session.",
                received->sender);
            // A station that quits is treated like one that dropped: the frames it has already
            // delivered without a gap are still played.
            RemovePeerFromSync(received->sender);
            break;
        default:
            break;
    }
}

void P2PNetworkSynchronization::OnSyncCmd(const SynchronizationStrategyMessage& message,
                                          uint64_t sender)
{
    const auto found = m_peers.find(sender);
    // An unknown sender gets no queue of its own, since a new queue would hold up GetSyncCommand
    // until it had its next frame.
    if (found == m_peers.end())
    {
        dbTracef("P2PNetworkSynchronization::OnSyncCmd - error, peer [%I64d] is not registered.",
                 sender);
        return;
    }
    SyncCommand command;
    if (!message.ReadSyncCmd(command))
    {
        dbTracef(
            "P2PNetworkSynchronization::OnSyncCmd - error, unreadable sync command from "
            "peer [%I64d] dropped.",
            sender);
        return;
    }
    found->second.OnReceive(command, sender, Now());
}

// Moves the front command out of the queue and returns its arrival time for the latency figure.
// The caller must have made sure that the front is the next frame, because nextFrame advances by
// one without a check.
WallTime P2PNetworkSynchronization::TakeNext(ReceiveQueue& queue, SyncCommand& out)
{
    QueuedSyncCommand& entry = queue.received.front();
    queue.history.push_back(entry);
    // Up to frame 5 the history only grows; from frame 6 on each push is paired with a pop, so its
    // length stays constant.
    if (entry.frame > kHistoryLength)
    {
        queue.history.pop_front();
    }
    out = entry.command;
    for (StationCommands& item : out.items)
    {
        // The station is taken from the sender of the message and replaces whatever the item held.
        item.station = entry.sender;
    }
    // Copied before pop_front, which destroys the element that entry refers to.
    const WallTime arrival = entry.arrival;
    queue.received.pop_front();
    ++queue.nextFrame;
    return arrival;
}

// Returns false as long as the next frame is incomplete. The first loop settles who is ready and
// erases departed stations; commands are taken out only after it, so a false result does not
// advance a remaining queue.
bool P2PNetworkSynchronization::GetSyncCommand(SyncCommand& command)
{
    if (m_peers.empty())
    {
        return false;
    }
    if (!m_consolidations.empty())
    {
        dbTracef("Cannot simulate, consolidations in progress...");
        return false;
    }
    if (m_paused)
    {
        return false;
    }

    bool ready = true;
    for (auto at = m_peers.begin(); at != m_peers.end();)
    {
        ReceiveQueue& queue = at->second;
        const bool has = queue.HasNextFrame();
        const bool disconnected = queue.state == ReceiveQueue::kDisconnected;
        if (has && disconnected)
        {
            dbTracef(
                "P2PNetworkSynchronization::GetSyncCommand - info, Sync command available "
                "for frame %d, peer [%I64d], scheduled for destruction on frame %d",
                static_cast<int>(queue.received.front().frame), queue.station,
                static_cast<int>(queue.destructionFrame));
        }
        // A disconnected queue still plays up to its destruction frame: with destructionFrame 42,
        // frame 42 is used and 43 is not. Zero sets no limit, and the queue then plays until a
        // frame is missing.
        const bool beyond = has && disconnected && queue.destructionFrame != 0 &&
                            queue.received.front().frame > queue.destructionFrame;
        if (has && !beyond)
        {
            // The station that was waited for has delivered, so its next delay is measured from
            // the initial threshold again.
            if (queue.station == m_waitStation)
            {
                m_waitCount = 0;
                m_complaintThreshold = kInitialComplaintThreshold;
            }
            ++at;
            continue;
        }
        if (disconnected)
        {
            // Recorded before the erase, because queue refers to the element being erased. From
            // then on the station no longer holds up the others.
            m_removedPeers.push_back({queue.station, queue.destructionFrame});
            dbTracef(
                "P2PNetworkSynchronization::GetSyncCommand - info, peer[%I64d] is being "
                "removed.",
                queue.station);
            at = m_peers.erase(at);
            continue;
        }
        ready = false;
        if (queue.station == m_waitStation)
        {
            // Counts calls, not time. The threshold doubles after each complaint to keep a long
            // stall from flooding the channel: starting at 10, complaints would follow after 10,
            // 20 and then 40 counted calls.
            ++m_waitCount;
            if (m_waitCount >= m_complaintThreshold)
            {
                dbTracef(
                    "P2PNetworkSynchronization::GetSyncCommand - warning, no sync command "
                    "from  station [%I64x], current lag complaint threshold = [%d] frames.",
                    queue.station, static_cast<int>(m_complaintThreshold));
                SynchronizationStrategyMessage complaint;
                complaint.WriteLagComplaint(m_localStation, queue.station,
                                            static_cast<uint32_t>(m_complaintThreshold));
                SendMessage(complaint);
                m_waitCount = 0;
                m_complaintThreshold *= 2;
            }
        }
        else
        {
            m_waitCount = 0;
            m_waitStation = queue.station;
        }
        ++at;
    }
    // The loop may have erased the last station, and begin() below must not be dereferenced on an
    // empty map.
    if (!ready || m_peers.empty())
    {
        return false;
    }

    // The frame and the checksums are read from the queue fronts, so this has to happen before
    // TakeNext pops them.
    const int32_t frame = static_cast<int32_t>(m_peers.begin()->second.received.front().frame);
    for (const auto& [station, queue] : m_peers)
    {
        m_latestChecksums[station] = queue.received.front().command.checksum;
    }
    CheckSync(frame - kChecksumLead);

    const int64_t now = Now().ToMicros();
    int64_t maxLatency = 0;
    bool first = true;
    for (auto& [station, queue] : m_peers)
    {
        SyncCommand taken;
        const int64_t latency = now - TakeNext(queue, taken).ToMicros();
        if (first)
        {
            // The first queue's command supplies the frame and checksum of the result; the others
            // add only their counts and items. Totals of 2 and 3 become 5.
            command = std::move(taken);
            first = false;
        }
        else
        {
            command.totalCommands += taken.totalCommands;
            command.items.insert(command.items.end(), taken.items.begin(), taken.items.end());
        }
        if (queue.isLocal)
        {
            // The division turns microseconds into whole milliseconds before the cast, so 16700 is
            // submitted as 16.
            StatGraph::ChannelSubmit(m_localLagChannel, static_cast<float>(latency / 1000));
        }
        maxLatency = std::max(maxLatency, latency);
    }
    StatGraph::ChannelSubmit(m_maxLagChannel, static_cast<float>(maxLatency / 1000));
    m_lastFrame = static_cast<int32_t>(command.frame);
    return true;
}

void P2PNetworkSynchronization::CheckSync(int32_t /*frame*/) {}

// The caller's list is overwritten, even by an empty one, and the result tells whether it holds
// records. They stay stored until ClearSyncErrors.
bool P2PNetworkSynchronization::GetSyncErrors(std::vector<SyncErrorRecord>& errors)
{
    errors = m_syncErrors;
    return !errors.empty();
}

bool P2PNetworkSynchronization::ClearSyncErrors()
{
    m_syncErrors.clear();
    return true;
}

bool P2PNetworkSynchronization::GetSyncErrorsEx(std::vector<SyncErrorRecord>& errors, bool)
{
    return GetSyncErrors(errors);
}

uint32_t P2PNetworkSynchronization::GetPeerCountEx()
{
    return GetPeerCount();
}

bool P2PNetworkSynchronization::GetRecordedCommands(std::vector<RecordedCommandEntry>&)
{
    return false;
}

uint32_t P2PNetworkSynchronization::GetPeerCount()
{
    return static_cast<uint32_t>(m_peers.size());
}

// Considers only remote stations in the normal state and returns 0 when there are none.
int32_t P2PNetworkSynchronization::GetMaxRemoteQueueLength()
{
    int32_t longest = 0;
    for (const auto& [station, queue] : m_peers)
    {
        if (queue.state == ReceiveQueue::kNormal && station != m_localStation)
        {
            longest = std::max(longest, queue.GetConsecutiveFrames());
        }
    }
    return longest;
}

// Unlike the maximum, this returns kNoQueue when no remote station is in the normal state, which
// keeps that case apart from a remote queue that has run dry and gives 0.
int32_t P2PNetworkSynchronization::GetMinRemoteQueueLength()
{
    int32_t shortest = kNoQueue;
    for (const auto& [station, queue] : m_peers)
    {
        if (queue.state == ReceiveQueue::kNormal && !queue.isLocal)
        {
            shortest = std::min(shortest, queue.GetConsecutiveFrames());
        }
    }
    return shortest;
}

int32_t P2PNetworkSynchronization::GetLocalQueueLength()
{
    const auto local = m_peers.find(m_localStation);
    return local == m_peers.end() ? kNoQueue : local->second.GetConsecutiveFrames();
}

// Acts only on a change. While paused, GetSyncCommand hands out nothing, but commands are still
// received. The pause is broadcast only when it comes from this station, named by 0 or by its own
// id; another station's pause is not sent on, which would echo it back.
void P2PNetworkSynchronization::SetPaused(bool paused, uint64_t station)
{
    if (paused == m_paused)
    {
        return;
    }
    m_paused = paused;
    if (station == 0 || station == m_localStation)
    {
        SynchronizationStrategyMessage message;
        message.WritePause(paused);
        SendMessage(message);
    }
}

void P2PNetworkSynchronization::OnMatchEvent(const Net::Event& event)
{
    const Net::MatchEvent* match = Net::AsMatchEvent(event);
    if (match == nullptr)
    {
        return;
    }
    if (match->type == Net::MatchEvent::MET_AddPlayer)
    {
        dbTracef(
            "P2PNetworkSynchronization::OnMatchEvent() - recvd "
            "Net::MatchEvent::MET_AddPlayer ignoring new player");
    }
    else if (match->type == Net::MatchEvent::MET_DestroyedPeer)
    {
        OnDestroyedPeerEvent(match->station);
    }
}

// A remote drop removes that station alone. When the local station drops, all queues are marked
// instead, so GetSyncCommand stops waiting for frames and erases each queue when it has no next
// frame to play.
void P2PNetworkSynchronization::OnDestroyedPeerEvent(uint64_t station)
{
    const bool isLocal = station == m_localStation;
    dbTracef(
        "P2PNetworkSynchronization::OnDestroyedPeerEvent - info, drop event received for "
        "%s station [%I64d].",
        LocalText(isLocal), station);
    if (!isLocal)
    {
        dbTracef("OnDestroyedPeerEvent - calling RemovePeerFromSync.");
        RemovePeerFromSync(station);
        return;
    }
    for (auto& [peer, queue] : m_peers)
    {
        queue.state = ReceiveQueue::kDisconnected;
    }
}

void P2PNetworkSynchronization::RemovePeerFromSync(uint64_t station)
{
    const auto found = m_peers.find(station);
    // A queue that is already marked is skipped, so a quit message followed by a drop event does
    // not move its destruction frame.
    if (found == m_peers.end() || station == m_localStation ||
        found->second.state == ReceiveQueue::kDisconnected)
    {
        return;
    }
    ReceiveQueue& queue = found->second;
    queue.state = ReceiveQueue::kDisconnected;
    // The last frame of the unbroken run: with nextFrame 10 and frames 10, 11 and 13 queued it is
    // 10 - 1 + 2 = 11. Frame 13 is then not played, nor is a 12 that arrives late.
    queue.destructionFrame =
        static_cast<uint32_t>(queue.nextFrame - 1 + queue.GetConsecutiveFrames());
}

void P2PNetworkSynchronization::OnConsolidationVote(const SynchronizationStrategyMessage&, uint64_t)
{
}

void P2PNetworkSynchronization::OnConsolidationSyncCmd(const SynchronizationStrategyMessage&,
                                                       uint64_t)
{
}

// An unregistered station does not count as lagging.
bool P2PNetworkSynchronization::IsStationLagging(uint64_t station)
{
    const auto found = m_peers.find(station);
    return found != m_peers.end() && !found->second.HasNextFrame();
}

bool P2PNetworkSynchronization::GetRemovedPeers(std::vector<RemovedPeer>& peers)
{
    peers = m_removedPeers;
    return !peers.empty();
}

void P2PNetworkSynchronization::ClearRemovedPeers()
{
    m_removedPeers.clear();
}

// The quit message carries the last frame handed out by GetSyncCommand, which returns false from
// here on unless a station is registered again.
void P2PNetworkSynchronization::Stop()
{
    dbTracef("P2PNetworkSynchronization::Stop - info, stop called. m_peers will be cleared.");
    m_peers.clear();
    SynchronizationStrategyMessage message;
    message.WriteQuitSession(static_cast<uint32_t>(m_lastFrame));
    SendMessage(message);
}

// The queue lengths are passed on as they are, so either can be kNoQueue. The second argument is
// not used.
float P2PNetworkSynchronization::AdjustFrameTime(float nominalPeriod, float)
{
    return m_queueState.AdjustFrameTime(nominalPeriod, GetPeerCount(), GetMinRemoteQueueLength(),
                                        GetLocalQueueLength());
}

// The pointer leads into m_peers and must not be kept across GetSyncCommand or Stop, which can
// erase the queue.
const ReceiveQueue* P2PNetworkSynchronization::FindQueue(uint64_t station) const
{
    const auto found = m_peers.find(station);
    return found == m_peers.end() ? nullptr : &found->second;
}

// Returns whether the event was handed to the strategy. Messages on other channels are left to the
// caller, while a match event is passed on whatever its type, even one that OnMatchEvent ignores.
bool ForwardNetworkEventToStrategy(SynchronizationInterface& strategy, const Net::Event& event)
{
    if (const Net::MessageEvent* message = Net::AsMessageEvent(event))
    {
        if (message->channel != kSyncChannel)
        {
            return false;
        }
        strategy.OnMessageEvent(event);
        return true;
    }
    if (Net::AsMatchEvent(event) != nullptr)
    {
        strategy.OnMatchEvent(event);
        return true;
    }
    return false;
}
