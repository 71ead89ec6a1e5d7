/*
 * Runs a match in lockstep: each station has a receive queue, and GetSyncCommand releases a frame
 * once no remaining queue lacks it, merged into one command. SendSyncCommand puts local commands
 * into the local queue and sends them out, while OnMessageEvent feeds the remote queues. Checksums
 * carried by the commands are compared as frames are released. When a station leaves, a
 * consolidation stops both sending and releasing until the remaining stations agree on its last
 * frame; its queue then drains and is removed. Errors and removed stations collect in lists that
 * the owner reads and clears.
 */
#include "game/game/src/gameobj/sync/p2pnetworksynchronization.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

#include "engine/debug/trace.h"
#include "game/game/src/gameobj/network/programmatch.h"
#include "game/game/src/gameobj/sync/synchronizationstrategymessage.h"
#include "shared/network/core/messageevent.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/session/messageinternal.h"

namespace
{
constexpr int32_t kNoQueue = 2147483647;
// Frames already taken are kept this long, so that ApplyVote can still send them to a station that
// is behind this one.
constexpr size_t kHistoryLength = 5;

// Whether a disconnected queue's frame lies past the agreed frame of its consolidation (a queue
// cut off without one runs everything it holds).
bool IsBeyondLastFrame(const ReceiveQueue& queue, uint32_t frame)
{
    // With an agreed frame of 40 the destruction frame is 42: frame 40 gives 42 > 42 and still
    // runs, frame 41 gives 43 > 42 and does not. A destruction frame of 0 means that none was
    // agreed. The sum is done in 64 bits so that a large frame number cannot wrap.
    return queue.destructionFrame != 0 && static_cast<uint64_t>(frame) + 2 > queue.destructionFrame;
}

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

// The lag graphs count whole milliseconds.
int64_t WholeMilliseconds(int64_t micros)
{
    return micros / 1000;
}
}  // namespace

WallTime WallTime::FromMicros(int64_t micros)
{
    WallTime time;
    time.seconds = static_cast<int32_t>(micros / 1000000);
    time.microseconds = static_cast<int32_t>(micros % 1000000);
    return time;
}

int64_t WallTime::ToMicros() const
{
    return static_cast<int64_t>(seconds) * 1000000 + microseconds;
}

P2PServices P2PServices::FromProgram()
{
    P2PServices services;
    const ProgramMatch match = ProgramMatch::Get();
    services.messages = match.GetMessages();
    services.match = match.GetMatch();
    return services;
}

// Inserts the command in frame order, which HasNextFrame and GetConsecutiveFrames depend on. It
// returns false for a frame already taken, one past the receive window, or one already held, so
// the first copy of a frame wins. The sender is stored with the entry because TakeNext later
// stamps it on the items.
bool ReceiveQueue::OnReceive(const SyncCommand& command, uint64_t sender, WallTime now)
{
    // These states are traced but not refused here: OnConsolidationSyncCmd fills the gaps of a
    // consolidating queue through this same method. Direct commands of a departed station are
    // stopped earlier, in OnSyncCmd.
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
    const int64_t frame = command.frame;
    // Compared in 64 bits, so neither a frame above the signed range nor the end of the window can
    // wrap. The lower bound keeps a late copy of an executed frame from running again, and the
    // upper one limits how much a queue can hold.
    if (frame > std::numeric_limits<int32_t>::max() || frame < nextFrame ||
        frame >= static_cast<int64_t>(nextFrame) + P2PNetworkSynchronization::kReceiveWindow)
    {
        return false;
    }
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

// Counts the frames that can run without a gap. With next frame 7 and frames 7, 8 and 10 held, the
// result is 2, because 10 has to wait for 9.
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

bool ReceiveQueue::HasNextFrame() const
{
    // Looking at the front is enough: the list is sorted, and OnReceive takes nothing below
    // nextFrame.
    return !received.empty() && static_cast<int64_t>(received.front().frame) == nextFrame;
}

P2PNetworkSynchronization::P2PNetworkSynchronization(const P2PServices& services)
    : SynchronizationInterface(kPeerToPeer),
      m_localLagChannel(StatGraph::ChannelCreate("localcommandlag")),
      m_maxLagChannel(StatGraph::ChannelCreate("maxcommandlag")),
      m_services(services)
{
    Net::StationInfo local;
    // Both services may be absent. Without a match the local station id keeps its initial value,
    // and without a message service SendMessage does nothing.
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
    // Arrival times, lag values and consolidation timeouts are all taken from this one clock, so
    // they can be subtracted from each other. Services that bring their own clock replace system
    // time for all three.
    return WallTime::FromMicros(m_services.clockMicros ? m_services.clockMicros() : SystemMicros());
}

void P2PNetworkSynchronization::SendMessage(const SynchronizationStrategyMessage& message)
{
    if (m_services.messages != nullptr)
    {
        m_services.messages->SendToMatch(message);
    }
}

// A repeated registration returns false and keeps the existing queue with the frames it holds. A
// station has to be registered before its commands arrive, since OnSyncCmd drops those of unknown
// stations.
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

void P2PNetworkSynchronization::PushChecksum(uint32_t checksum)
{
    // The first checksum, that of the initial state, is queued kChecksumLead times; later pushes
    // add one each, and each frame sent uses one up. With one push per executed frame and a lead
    // of L, frame N carries the state after frame N - L, and sending can run L frames ahead of
    // execution.
    if (!m_checksumsPrimed)
    {
        m_checksums.insert(m_checksums.end(), kChecksumLead, checksum);
        m_checksumsPrimed = true;
        return;
    }
    m_checksums.push_back(checksum);
}

// Returns false without using up a checksum when a consolidation is running, no checksum is queued
// or the commands do not fit a message. The caller can then offer the same frame again without
// shifting the pairing of frames and checksums.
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
    // No checksum left means that sending is as far ahead of execution as the lead allows; the
    // next PushChecksum opens the way again.
    if (m_checksums.empty())
    {
        return false;
    }
    // What the other stations receive: the bytes of the first item, in exactly one item.
    SyncCommand sent;
    sent.frame = command.frame;
    sent.totalCommands = command.totalCommands;
    sent.checksum = m_checksums.front();
    // The item is there even when the frame has no commands, and its station is not filled in:
    // TakeNext sets it from the sender on every machine.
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
    // Removed after the message was written successfully, so a frame that is too large leaves the
    // checksum for the next attempt.
    m_checksums.pop_front();
    const auto local = m_peers.find(m_localStation);
    if (local != m_peers.end())
    {
        // The local queue gets the stripped copy that the other stations receive, not the caller's
        // command, so all of them run the same bytes. This is also the way local commands come in,
        // because OnMessageEvent rejects messages from this station.
        local->second.OnReceive(sent, m_localStation, Now());
    }
    SendMessage(message);
    return true;
}

void P2PNetworkSynchronization::OnMessageEvent(const Net::MessageEvent& received)
{
    // What this station sends is applied at the moment of sending, by SendSyncCommand and Vote, so
    // a copy that comes back must not be handled a second time.
    if (received.sender == m_localStation)
    {
        dbTracef("P2PNetworkSynchronization::OnMessageEvent - rejecting packet from myself");
        return;
    }
    const SynchronizationStrategyMessage message(received.body);
    switch (message.GetTypeByte())
    {
        case SynchronizationStrategyMessage::kConsolidationVote:
            OnConsolidationVote(message, received.sender);
            break;
        case SynchronizationStrategyMessage::kConsolidationSyncCmd:
            OnConsolidationSyncCmd(message, received.sender);
            break;
        case SynchronizationStrategyMessage::kSyncCmd:
            OnSyncCmd(message, received.sender);
            break;
        case SynchronizationStrategyMessage::kQuitSession:
            dbTracef(
                "P2PNetworkSynchronization::OnQuitSessionNotification - info, station[%I64x] "
                "quit the session.",
                received.sender);
            // A quit message is handled like a departure reported by the match. If both arrive,
            // the second starts no new consolidation, because the queue is no longer in the normal
            // state.
            RemovePeerFromSync(received.sender);
            break;
        default:
            break;
    }
}

// Picks the queue by the sender the network reports, not by anything in the message. The result of
// OnReceive is not needed: repeated frames and frames outside the window are simply not stored.
void P2PNetworkSynchronization::OnSyncCmd(const SynchronizationStrategyMessage& message,
                                          uint64_t sender)
{
    const auto found = m_peers.find(sender);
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
    if (found->second.state != ReceiveQueue::kNormal)
    {
        // The station has left: what it holds is settled by consolidation alone.
        dbTracef(
            "P2PNetworkSynchronization::OnSyncCmd - info, frame %u of departed peer [%I64d] "
            "dropped.",
            command.frame, sender);
        return;
    }
    found->second.OnReceive(command, sender, Now());
}

// Takes the front entry, which must be there: GetSyncCommand calls this after it has found the
// next frame in each remaining queue. The entry is also copied to the history, and the return
// value is its arrival time, from which the lag is worked out.
WallTime P2PNetworkSynchronization::TakeNext(ReceiveQueue& queue, SyncCommand& out)
{
    QueuedSyncCommand& entry = queue.received.front();
    queue.history.push_back(entry);
    // Keeps the last five frames. For a queue that began at frame 1, frame 6 makes six entries,
    // and dropping the oldest leaves 2 to 6.
    if (entry.frame > kHistoryLength)
    {
        queue.history.pop_front();
    }
    out = entry.command;
    for (StationCommands& item : out.items)
    {
        // The station comes from the stored sender, so whatever station id the message carried is
        // overwritten. For commands relayed during a consolidation the stored sender is the
        // departed station.
        item.station = entry.sender;
    }
    // Copied before pop_front, which destroys the entry that the reference points to.
    const WallTime arrival = entry.arrival;
    queue.received.pop_front();
    ++queue.nextFrame;
    return arrival;
}

// Returns false, with the caller's command untouched, whenever the frame cannot run yet, so the
// caller has to ask again later. These calls also drive the consolidation timeouts; nothing else
// here checks them.
bool P2PNetworkSynchronization::GetSyncCommand(SyncCommand& command)
{
    if (m_peers.empty())
    {
        return false;
    }
    if (!m_consolidations.empty())
    {
        CheckConsolidationTimeouts();
    }
    // Tested a second time because the timeout check may just have settled the last consolidation,
    // in which case the frame can run in this same call.
    if (!m_consolidations.empty())
    {
        dbTracef("Cannot simulate, consolidations in progress...");
        return false;
    }
    // Comes after the timeout check, so a pause does not keep a consolidation from timing out.
    if (m_paused)
    {
        return false;
    }

    bool ready = true;
    // Goes through all queues even after one is found lacking, so that finished queues are removed
    // in any case. A queue with a usable frame passes, a disconnected one without such a frame is
    // recorded and erased, and any other holds the frame back.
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
        const bool beyond =
            has && disconnected && IsBeyondLastFrame(queue, queue.received.front().frame);
        if (has && !beyond)
        {
            // The station being waited for has delivered, so both the count and the raised
            // threshold start afresh.
            if (queue.station == m_waitStation)
            {
                m_waitCount = 0;
                m_complaintThreshold = kInitialComplaintThreshold;
            }
            ++at;
            continue;
        }
        // A departed station must not hold the others back. With an agreed frame of 40 its queue
        // takes part up to 40; at frame 41 it is erased here and the remaining stations go on
        // without it.
        if (disconnected)
        {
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
                // Doubling the threshold makes complaints about a station that stays silent ever
                // rarer, so they do not flood the match.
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
    // The loop may have erased the last queue, and then there is no frame to build a command from.
    if (!ready || m_peers.empty())
    {
        return false;
    }

    int64_t frontFrame = 0;
    // Reads the fronts before TakeNext removes them. Each release moves all queues on by one
    // frame, so the frame number read last stands for all of them. A checksum of 0 counts as none,
    // and that station is left out of this comparison.
    for (const auto& [station, queue] : m_peers)
    {
        const QueuedSyncCommand& front = queue.received.front();
        frontFrame = front.frame;
        if (front.command.checksum != 0)
        {
            m_latestChecksums[station] = front.command.checksum;
        }
    }
    // The checksums in these commands describe a state kChecksumLead frames back, so that earlier
    // frame is the one reported, or 0 during the first frames.
    PerformSyncChecking(m_localStation,
                        static_cast<int32_t>(std::max<int64_t>(0, frontFrame - kChecksumLead)));

    const int64_t now = Now().ToMicros();
    int64_t maxLatency = 0;
    bool first = true;
    for (auto& [station, queue] : m_peers)
    {
        SyncCommand taken;
        const int64_t latency = now - TakeNext(queue, taken).ToMicros();
        // The first queue supplies the frame number and checksum of the merged command; the others
        // add their command totals and items to it.
        if (first)
        {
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
            StatGraph::ChannelSubmit(m_localLagChannel,
                                     static_cast<float>(WholeMilliseconds(latency)));
        }
        // Latency is the time a command spent in its queue, from arrival to release. The maximum
        // covers local and remote queues alike.
        maxLatency = std::max(maxLatency, latency);
    }
    StatGraph::ChannelSubmit(m_maxLagChannel, static_cast<float>(WholeMilliseconds(maxLatency)));
    m_lastFrame = static_cast<int32_t>(command.frame);
    return true;
}

// Finds the checksum that most stations share and records the stations that differ from it. With
// local 0xA and two others at 0xB, 0xB is taken as good and this machine is the one reported. It
// compares what GetSyncCommand collected for a single frame and empties that collection at the
// end.
bool P2PNetworkSynchronization::PerformSyncChecking(uint64_t localStation, int32_t frame)
{
    frame = std::max(frame, 0);
    std::map<uint32_t, int32_t> counts;
    for (const auto& [station, checksum] : m_latestChecksums)
    {
        ++counts[checksum];
    }
    int32_t best = 0;
    uint32_t good = 0;
    const auto local = m_latestChecksums.find(localStation);
    // Starting from the local checksum with a count of 1 means that another has to be shared by at
    // least two stations to replace it. When two stations simply differ, each therefore takes its
    // own as good.
    if (local != m_latestChecksums.end())
    {
        best = 1;
        good = local->second;
    }
    for (const auto& [checksum, count] : counts)
    {
        // Strictly greater, so among checksums with the same count of two or more the numerically
        // lowest is kept, because the map is sorted.
        if (count > best)
        {
            best = count;
            good = checksum;
        }
    }
    std::vector<uint64_t> bad;
    uint64_t goodStation = 0;
    bool goodFound = false;
    for (const auto& [station, checksum] : m_latestChecksums)
    {
        if (checksum != good)
        {
            // A station already known to be out of sync is not recorded again, otherwise it would
            // add an error for each further frame.
            if (m_outOfSync.count(station) == 0)
            {
                bad.push_back(station);
            }
        }
        else if (!goodFound)
        {
            goodStation = station;
            goodFound = true;
        }
    }
    for (const uint64_t station : bad)
    {
        dbTracef(
            "P2PNetworkSynchronization::PerformSyncChecking - info, sync error detected,  station "
            "%I64x, at frame %d, good station id %llx.",
            station, static_cast<int>(frame), static_cast<unsigned long long>(goodStation));
        m_outOfSync.insert(station);
        SyncErrorRecord record;
        record.station = station;
        record.isLocal = station == localStation ? 1 : 0;
        record.frame = frame;
        std::snprintf(record.text, sizeof(record.text), "Checksum: %X != %X",
                      m_latestChecksums[station], good);
        m_syncErrors.push_back(record);
    }
    // Emptied so that a station whose next command carries no checksum is not judged by its old
    // one.
    m_latestChecksums.clear();
    return true;
}

// Replaces the caller's list with a copy. The records stay here until ClearSyncErrors, so reading
// twice without clearing delivers the same errors twice.
bool P2PNetworkSynchronization::GetSyncErrors(std::vector<SyncErrorRecord>& errors) const
{
    errors = m_syncErrors;
    return !errors.empty();
}

bool P2PNetworkSynchronization::ClearSyncErrors()
{
    m_syncErrors.clear();
    return true;
}

uint32_t P2PNetworkSynchronization::GetPeerCount() const
{
    return static_cast<uint32_t>(m_peers.size());
}

int32_t P2PNetworkSynchronization::GetMaxRemoteQueueLength() const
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

// The shortest run of ready frames among stations still in the match; departing queues are skipped
// so that their draining does not slow the simulation. A result of 0 makes AdaptTarget consider a
// higher target, while "none" means that there is no remote station.
int32_t P2PNetworkSynchronization::GetMinRemoteQueueLength() const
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

int32_t P2PNetworkSynchronization::GetLocalQueueLength() const
{
    const auto local = m_peers.find(m_localStation);
    // A local station that is not registered gives the largest value, so the remote queue alone
    // decides when AdjustFrameTime takes the shorter of the two.
    return local == m_peers.end() ? kNoQueue : local->second.GetConsecutiveFrames();
}

// While paused, GetSyncCommand releases nothing, but the queues go on filling. Setting the current
// state again does nothing and sends nothing.
void P2PNetworkSynchronization::SetPaused(bool paused, uint64_t station)
{
    if (paused == m_paused)
    {
        return;
    }
    m_paused = paused;
    // Only a pause that began here is announced, with station 0 standing for this machine as well.
    // Announcing one that came from another station would send it round the match again.
    if (station == 0 || station == m_localStation)
    {
        SynchronizationStrategyMessage message;
        message.WritePause(paused);
        SendMessage(message);
    }
}

void P2PNetworkSynchronization::OnMatchEvent(const Net::MatchEvent& match)
{
    if (Net::EventAs<Net::AddPlayerEvent>(match) != nullptr)
    {
        dbTracef(
            "P2PNetworkSynchronization::OnMatchEvent() - recvd "
            "Net::MatchEvent::MET_AddPlayer ignoring new player");
    }
    else if (const Net::RemovePlayerEvent* removed = Net::EventAs<Net::RemovePlayerEvent>(match))
    {
        OnDestroyedPeerEvent(removed->departure.stationID);
    }
}

// A remote station goes through consolidation. If this machine itself was dropped, there is nobody
// to agree with: all queues are marked disconnected, and GetSyncCommand runs what each holds
// without a gap, up to an agreed frame if it has one, before removing it.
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

// Takes the station out as a voter first and then starts the consolidation about it. A station
// without a queue still loses its votes, but no consolidation is started for it.
void P2PNetworkSynchronization::RemovePeerFromSync(uint64_t departed)
{
    if (departed == m_localStation)
    {
        return;
    }
    const bool known = m_peers.count(departed) != 0;
    if (known)
    {
        // Has to come before StartConsolidation, which refuses a station that this machine has not
        // seen leaving.
        m_seenLeaving.insert(departed);
    }
    // The key is the pair of departed station and voter, so this drops the held votes that the
    // leaving station cast, not those about it.
    for (auto held = m_heldVotes.begin(); held != m_heldVotes.end();)
    {
        held = held->first.second == departed ? m_heldVotes.erase(held) : std::next(held);
    }
    // The ids are collected first because CheckConsolidation erases finished entries from the list
    // being walked. The check is needed since losing a voter may leave the others in agreement:
    // with votes 40, 40 and one missing, erasing the silent voter completes it.
    std::vector<uint64_t> running;
    for (Consolidation& consolidation : m_consolidations)
    {
        consolidation.EraseVoter(departed);
        running.push_back(consolidation.GetStation());
    }
    for (const uint64_t station : running)
    {
        CheckConsolidation(station);
    }
    if (known)
    {
        StartConsolidation(departed);
    }
}

// Opens the vote about a station and casts this machine's own. Null means either that nothing was
// started or that the vote was settled before returning, so a caller that needs to know has to
// look at the queue's state.
Consolidation* P2PNetworkSynchronization::StartConsolidation(uint64_t station)
{
    if (FindConsolidationOf(station) != nullptr)
    {
        return nullptr;
    }
    const auto found = m_peers.find(station);
    if (found == m_peers.end() || found->second.state != ReceiveQueue::kNormal ||
        m_seenLeaving.count(station) == 0)
    {
        return nullptr;
    }
    dbTracef(
        "P2PNetworkSynchronization::StartConsolidation - info, starting consolidation for "
        "station, station id= [%I64d].",
        station);
    // From here on OnSyncCmd drops direct commands of this station, so what this machine holds
    // changes only through commands relayed by the others.
    found->second.state = ReceiveQueue::kConsolidating;
    m_consolidations.emplace_back(station, Now().ToMicros());
    Consolidation& consolidation = m_consolidations.back();
    // The voters are the stations in the normal state, this machine included if it is registered.
    // Stations that are leaving themselves get no slot.
    for (const auto& [peer, queue] : m_peers)
    {
        if (peer != station && queue.state == ReceiveQueue::kNormal)
        {
            consolidation.InitVote(peer);
        }
    }
    // The votes that came before this machine saw the station leave.
    std::vector<std::pair<uint64_t, uint32_t>> held;
    for (auto at = m_heldVotes.lower_bound({station, 0});
         at != m_heldVotes.end() && at->first.first == station;)
    {
        held.emplace_back(at->first.second, at->second);
        at = m_heldVotes.erase(at);
    }
    // The own vote goes first. It can complete the consolidation at once when there is no other
    // voter, and each held vote can do so too, which is why the loop looks the consolidation up
    // anew each time.
    Vote(station);
    for (const auto& [voter, frame] : held)
    {
        Consolidation* running = FindConsolidationOf(station);
        if (running == nullptr)
        {
            break;
        }
        ApplyVote(*running, voter, frame);
        CheckConsolidation(station);
    }
    return FindConsolidationOf(station);
}

void P2PNetworkSynchronization::Vote(uint64_t station)
{
    const auto found = m_peers.find(station);
    Consolidation* consolidation = FindConsolidationOf(station);
    if (found == m_peers.end() || consolidation == nullptr)
    {
        return;
    }
    // Votes for the last frame that can be run without a gap. After frame 40 with 41, 42 and 44
    // held, the vote is 42.
    const uint32_t vote = static_cast<uint32_t>(m_lastFrame + found->second.GetConsecutiveFrames());
    dbTracef(
        "P2PNetworkSynchronization::Vote - info, voting for consolidation, station id = "
        "[%I64d], frame = [%d]",
        station, static_cast<int>(vote));
    SynchronizationStrategyMessage message;
    message.WriteConsolidationVote(station, vote);
    SendMessage(message);
    // Recorded directly, because this station's own messages are rejected on receipt. The check
    // that follows may erase the consolidation, so the pointer must not be used after it.
    consolidation->RecordVote(m_localStation, vote);
    CheckConsolidation(station);
}

// Records a vote and helps a voter that is behind. A voter that receives missing frames votes
// again with a higher number, so the votes move up towards the best-supplied station until they
// agree.
void P2PNetworkSynchronization::ApplyVote(Consolidation& consolidation, uint64_t voter,
                                          uint32_t frame)
{
    // Continues just for a voter's first vote, so a revised vote does not cause the same frames to
    // be sent again.
    if (!consolidation.RecordVote(voter, frame))
    {
        return;
    }
    const auto found = m_peers.find(consolidation.GetStation());
    if (found == m_peers.end())
    {
        return;
    }
    // The voter lacks the frames above its vote: send what this machine holds of them.
    const ReceiveQueue& queue = found->second;
    // The history is needed because the voter may lack frames that this machine has already run.
    // With a vote of 38, frames 36 to 40 in the history and 41 and 42 waiting, the frames 39 to 42
    // are sent.
    for (const std::list<QueuedSyncCommand>* list : {&queue.history, &queue.received})
    {
        for (const QueuedSyncCommand& entry : *list)
        {
            if (entry.frame > frame)
            {
                SynchronizationStrategyMessage message;
                if (message.WriteConsolidationSyncCmd(queue.station, entry.command))
                {
                    SendMessage(message);
                }
            }
        }
    }
}

// Settles the consolidation if its votes agree, and otherwise does nothing, so it can be called
// after any change to the votes. Pointers and references to the consolidation must not be used
// after this call, since it may have been erased.
void P2PNetworkSynchronization::CheckConsolidation(uint64_t station)
{
    auto at = std::find_if(m_consolidations.begin(), m_consolidations.end(),
                           [station](const Consolidation& consolidation)
                           { return consolidation.GetStation() == station; });
    if (at == m_consolidations.end() || !at->IsDone())
    {
        return;
    }
    dbTracef(
        "P2PNetworkSynchronization::CheckConsolidation - info, consolidation for station "
        "[%I64d] completed.",
        station);
    const auto found = m_peers.find(station);
    if (found == m_peers.end())
    {
        dbTracef(
            "P2PNetworkSynchronization::CheckConsolidation - info, cannot find station [%I64d].",
            station);
    }
    else
    {
        const uint32_t agreed = at->GetFinalVote();
        ReceiveQueue& queue = found->second;
        dbTracef(
            "P2PNetworkSynchronization::CheckConsolidation - consolidation finished. Station "
            "[%I64d], frame %d.",
            station, static_cast<int>(agreed + 2));
        queue.state = ReceiveQueue::kDisconnected;
        // Two above the agreed frame, the form that IsBeyondLastFrame expects and that is later
        // handed out with the removed station.
        queue.destructionFrame = agreed + 2;
        // Its commands stop at the agreed frame exactly, whatever else this machine holds.
        queue.received.remove_if([agreed](const QueuedSyncCommand& entry)
                                 { return entry.frame > agreed; });
    }
    // Once the last entry is gone, SendSyncCommand and GetSyncCommand work again.
    m_consolidations.erase(at);
    for (const Consolidation& consolidation : m_consolidations)
    {
        dbTracef(
            "P2PNetworkSynchronization::CheckConsolidation - info, consolidation still in "
            "progress, station id= [%I64d].",
            consolidation.GetStation());
    }
}

// Keeps a silent or disagreeing station from blocking the match for good: after the timeout such
// voters are treated as departed, which takes their votes away and starts consolidations about
// them in turn. It handles one timed-out consolidation per call.
void P2PNetworkSynchronization::CheckConsolidationTimeouts()
{
    const int64_t now = Now().ToMicros();
    for (const Consolidation& consolidation : m_consolidations)
    {
        if (now - consolidation.GetStartedMicros() < kConsolidationTimeoutMicros)
        {
            continue;
        }
        // Silent voters first; when everyone voted and the votes still differ, the voters
        // that disagree with this machine.
        const auto& votes = consolidation.GetVotes();
        const auto own = votes.find(m_localStation);
        const uint32_t ownVote = own == votes.end() ? Consolidation::kNoVote : own->second;
        std::vector<uint64_t> silent;
        std::vector<uint64_t> disagreeing;
        for (const auto& [voter, frame] : votes)
        {
            if (voter == m_localStation)
            {
                continue;
            }
            if (frame == Consolidation::kNoVote)
            {
                silent.push_back(voter);
            }
            else if (frame != ownVote)
            {
                disagreeing.push_back(voter);
            }
        }
        const std::vector<uint64_t>& departed = silent.empty() ? disagreeing : silent;
        dbTracef(
            "P2PNetworkSynchronization::CheckConsolidationTimeouts - warning, consolidation for "
            "station [%I64d] timed out, %d stations taken as departed.",
            consolidation.GetStation(), static_cast<int>(departed.size()));
        const std::vector<uint64_t> leaving = departed;
        // Copied because RemovePeerFromSync can settle and erase this consolidation, after which
        // the reference is no longer valid.
        const uint64_t station = consolidation.GetStation();
        for (const uint64_t voter : leaving)
        {
            RemovePeerFromSync(voter);
        }
        CheckConsolidation(station);
        return;  // the list changed; the next call looks again
    }
}

void P2PNetworkSynchronization::OnConsolidationVote(const SynchronizationStrategyMessage& message,
                                                    uint64_t sender)
{
    SynchronizationStrategyMessage::ConsolidationVote vote;
    if (!message.ReadConsolidationVote(vote))
    {
        dbTracef(
            "P2PNetworkSynchronization::OnConsolidationVote - error, unreadable vote from "
            "[%I64d] dropped.",
            sender);
        return;
    }
    dbTracef(
        "P2PNetworkSynchronization::OnConsolidationVote - got consolidation vote from [%I64d] "
        "gmcv.frameNo=%d, gmcv.usi=%I64d",
        sender, static_cast<int>(vote.frameNo), vote.usi);
    const auto voter = m_peers.find(sender);
    const auto departed = m_peers.find(vote.usi);
    // Only a registered station that is not leaving itself may vote, in line with the voters
    // StartConsolidation picks.
    if (voter == m_peers.end() || voter->second.state != ReceiveQueue::kNormal)
    {
        dbTracef(
            "P2PNetworkSynchronization::OnConsolidationVote - info, vote from [%I64d], not a "
            "station of the match, dropped.",
            sender);
        return;
    }
    Consolidation* consolidation = FindConsolidationOf(vote.usi);
    if (consolidation == nullptr)
    {
        if (departed != m_peers.end() && departed->second.state == ReceiveQueue::kNormal)
        {
            consolidation = StartConsolidation(vote.usi);
            // Null alone is not enough to hold the vote, as StartConsolidation also returns it
            // after settling at once; a queue still in the normal state shows that nothing was
            // started. Votes about this machine or about the voter itself are not held.
            if (consolidation == nullptr && FindConsolidationOf(vote.usi) == nullptr &&
                departed->second.state == ReceiveQueue::kNormal && vote.usi != m_localStation &&
                vote.usi != sender)
            {
                // Not seen leaving here: held until this machine sees it leave itself.
                dbTracef(
                    "P2PNetworkSynchronization::OnConsolidationVote - info, station [%I64d] has "
                    "not left here; vote from [%I64d] held.",
                    vote.usi, sender);
                // A later vote by the same station replaces the held one, so its latest frame is
                // the one applied by StartConsolidation.
                m_heldVotes[{vote.usi, sender}] = vote.frameNo;
                return;
            }
        }
        if (consolidation == nullptr)
        {
            dbTracef(
                "P2PNetworkSynchronization::OnConsolidationVote - info, couldn't find or create a "
                "consolidation.");
            return;
        }
    }
    // Applied before the check, because the check may erase the consolidation that the pointer
    // refers to.
    ApplyVote(*consolidation, sender, vote.frameNo);
    CheckConsolidation(vote.usi);
}

// Takes in a departed station's command that a remaining station relays. It counts only while that
// station is being consolidated here, and not when the departed station sends it itself.
void P2PNetworkSynchronization::OnConsolidationSyncCmd(
    const SynchronizationStrategyMessage& message, uint64_t sender)
{
    uint64_t station = 0;
    SyncCommand command;
    if (!message.ReadConsolidationSyncCmd(station, command))
    {
        dbTracef(
            "P2PNetworkSynchronization::OnConsolidationSyncCmd - error, unreadable command from "
            "[%I64d] dropped.",
            sender);
        return;
    }
    dbTracef(
        "P2PNetworkSynchronization::OnConsolidationSyncCmd - received Consolidation Sync command "
        "from: [%I64d], for station: [%I64d], frame = [%d]",
        sender, station, static_cast<int>(command.frame));
    const auto from = m_peers.find(sender);
    if (from == m_peers.end() || from->second.state != ReceiveQueue::kNormal || sender == station)
    {
        return;
    }
    const auto found = m_peers.find(station);
    if (FindConsolidationOf(station) == nullptr || found == m_peers.end() ||
        found->second.state != ReceiveQueue::kConsolidating)
    {
        return;
    }
    ReceiveQueue& queue = found->second;
    const int32_t before = queue.GetConsecutiveFrames();
    dbTracef("P2PNetworkSynchronization::OnConsolidationSyncCmd - calling queue.OnReceive() ");
    // Passes the departed station as the sender, not the relaying one, so that TakeNext attributes
    // the commands to their real owner.
    queue.OnReceive(command, station, Now());
    // A new vote is due only if the gapless run grew. With 41 and 43 held, receiving 42 lengthens
    // it from 1 to 3 and raises the vote from 41 to 43; receiving 44 instead changes nothing.
    if (queue.GetConsecutiveFrames() != before)
    {
        Vote(station);
    }
}

bool P2PNetworkSynchronization::IsStationLagging(uint64_t station) const
{
    const auto found = m_peers.find(station);
    // An unknown station does not count as lagging.
    return found != m_peers.end() && !found->second.HasNextFrame();
}

// Hands out a copy, like GetSyncErrors: the list keeps its entries until ClearRemovedPeers, so the
// reader has to clear it after handling them.
bool P2PNetworkSynchronization::GetRemovedPeers(std::vector<RemovedPeer>& peers) const
{
    peers = m_removedPeers;
    return !peers.empty();
}

void P2PNetworkSynchronization::ClearRemovedPeers()
{
    m_removedPeers.clear();
}

// With no queues left GetSyncCommand returns false from now on. The quit message makes the other
// stations start a consolidation about this one.
void P2PNetworkSynchronization::Stop()
{
    dbTracef("P2PNetworkSynchronization::Stop - info, stop called. m_peers will be cleared.");
    m_peers.clear();
    SynchronizationStrategyMessage message;
    message.WriteQuitSession(static_cast<uint32_t>(m_lastFrame));
    SendMessage(message);
}

float P2PNetworkSynchronization::AdjustFrameTime(float nominalPeriod, float)
{
    // The station count includes this machine, so a count of 1 means it is alone and the target
    // queue drops to 1. The second parameter is not used.
    return m_queueState.AdjustFrameTime(nominalPeriod, GetPeerCount(), GetMinRemoteQueueLength(),
                                        GetLocalQueueLength());
}

// The pointer stays usable only as long as the list of consolidations is not changed.
const Consolidation* P2PNetworkSynchronization::FindConsolidation(uint64_t station) const
{
    for (const Consolidation& consolidation : m_consolidations)
    {
        if (consolidation.GetStation() == station)
        {
            return &consolidation;
        }
    }
    return nullptr;
}

Consolidation* P2PNetworkSynchronization::FindConsolidationOf(uint64_t station)
{
    return const_cast<Consolidation*>(FindConsolidation(station));
}

const ReceiveQueue* P2PNetworkSynchronization::FindQueue(uint64_t station) const
{
    const auto found = m_peers.find(station);
    return found == m_peers.end() ? nullptr : &found->second;
}

// Returns whether the event was meant for the strategy. Messages on other channels and other kinds
// of events give false and are left to the caller.
bool ForwardNetworkEventToStrategy(SynchronizationInterface& strategy, const Net::Event& event)
{
    if (const Net::MessageEvent* message = Net::EventAs<Net::MessageEvent>(event))
    {
        if (message->channel != kSyncChannel)
        {
            return false;
        }
        strategy.OnMessageEvent(*message);
        return true;
    }
    if (Net::EventAs<Net::AddPlayerEvent>(event) != nullptr ||
        Net::EventAs<Net::RemovePlayerEvent>(event) != nullptr)
    {
        strategy.OnMatchEvent(static_cast<const Net::MatchEvent&>(event));
        return true;
    }
    return false;
}
