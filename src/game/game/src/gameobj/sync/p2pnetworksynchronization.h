#pragma once

// The strategy of a multiplayer match. Every machine is a station; each station sends the
// commands of each of its frames to all the others on the "SYNC" channel and keeps, per
// station, a queue of the commands received (its own included: the local commands wait in the
// local queue exactly like a remote station's). Frame N is simulated only when every station's
// command for N is there; they are merged in ascending station order, so every machine
// executes the same merged command at the same frame. A station that stays silent holds up the
// frame and earns lag complaints; a station that leaves is drained and removed.
//
// A queue accepts a frame only within kReceiveWindow frames from the next one it needs, below
// 2^31, and keeps its frames in order, so a flood or a far-future frame can neither grow memory
// nor block a station. Every "who sent this" is the transport's sender.
//
// A station that leaves is consolidated: every remaining station stops, votes the last frame
// of the departed station it holds, the ones behind receive the missing frames, and once every
// vote names the same frame H the departed station's commands run up to H exactly and it is
// removed at H + 2. A consolidation starts only for a station this machine saw leave itself;
// a remaining station that neither votes nor leaves within kConsolidationTimeoutMicros is
// taken as departed, so a match never halts for good.
//
// The checksums that the front commands carry are compared before each frame is taken; a
// station whose checksum is not the majority's is reported once as a SyncErrorRecord.
//
// The strategy reaches the network through its P2PServices (the running match session in the
// program, a station of its own in tests). No lock of its own: every call comes under the
// simulation controller's mutex.

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/util/statgraph.h"
#include "game/game/src/gameobj/sync/consolidation.h"
#include "game/game/src/gameobj/sync/networkqueuestate.h"
#include "game/game/src/gameobj/sync/synchronizationinterface.h"

namespace Net
{
class Event;
class MatchInterface;
class MessageInternal;
}  // namespace Net

class SynchronizationStrategyMessage;

// The wall-clock time of an arrival: whole seconds since 1970 and microseconds with the
// seconds' sign.
struct WallTime
{
    int32_t seconds = 0;
    int32_t microseconds = 0;
    static WallTime FromMicros(int64_t micros);
    int64_t ToMicros() const;
};

// What the strategy needs of the network and the clock.
struct P2PServices
{
    Net::MessageInternal* messages = nullptr;    // not owned
    const Net::MatchInterface* match = nullptr;  // gives the local station once
    std::function<int64_t()> clockMicros;        // wall clock; the system clock when empty

    // The program's running match (ProgramMatch::Get).
    static P2PServices FromProgram();
};

struct QueuedSyncCommand
{
    uint32_t frame = 0;
    uint32_t totalCommands = 0;
    SyncCommand command;
    WallTime arrival;
    uint64_t sender = 0;
};

class ReceiveQueue
{
public:
    enum State : int32_t
    {
        kNormal = 0,
        kConsolidating = 1,
        kDisconnected = 2,
    };

    uint64_t station = 0;
    bool isLocal = false;
    int32_t nextFrame = 1;
    uint32_t destructionFrame = 0;
    std::list<QueuedSyncCommand> received;  // in frame order
    State state = kNormal;
    std::list<QueuedSyncCommand> history;  // the last five taken

    // Keeps the command unless its frame was executed, is held already or lies outside the
    // receive window; true when kept.
    bool OnReceive(const SyncCommand& command, uint64_t sender, WallTime now);
    // The buffered frames from nextFrame on without a gap.
    int32_t GetConsecutiveFrames() const;
    bool HasNextFrame() const;
};

class P2PNetworkSynchronization : public SynchronizationInterface
{
public:
    // Frames at or beyond nextFrame + kReceiveWindow are refused (a correct peer is at most
    // ten frames ahead: five of its own lead and five of ours).
    static constexpr int32_t kReceiveWindow = 16;
    static constexpr int32_t kChecksumLead = 5;
    static constexpr int32_t kInitialComplaintThreshold = 2;
    static constexpr int64_t kConsolidationTimeoutMicros = 15000000;

    explicit P2PNetworkSynchronization(const P2PServices& services);
    ~P2PNetworkSynchronization() override;

    // SynchronizationInterface
    bool GetSyncErrors(std::vector<SyncErrorRecord>& errors) const override;
    bool ClearSyncErrors() override;
    bool GetSyncCommand(SyncCommand& command) override;
    void PushChecksum(uint32_t checksum) override;
    bool SendSyncCommand(const SyncCommand& command) override;
    bool RegisterPeer(uint64_t station, bool isLocal) override;
    uint32_t GetPeerCount() const override;
    int32_t GetMaxRemoteQueueLength() const override;
    int32_t GetMinRemoteQueueLength() const override;
    int32_t GetLocalQueueLength() const override;
    void SetPaused(bool paused, uint64_t station) override;
    void OnMessageEvent(const Net::MessageEvent& event) override;
    void OnMatchEvent(const Net::MatchEvent& event) override;
    bool IsStationLagging(uint64_t station) const override;
    bool GetRemovedPeers(std::vector<RemovedPeer>& peers) const override;
    void ClearRemovedPeers() override;
    void Stop() override;
    float AdjustFrameTime(float nominalPeriod, float ignored) override;

    // Inspection
    uint64_t GetLocalStation() const { return m_localStation; }
    const ReceiveQueue* FindQueue(uint64_t station) const;
    bool IsPaused() const { return m_paused; }
    int32_t GetLastFrame() const { return m_lastFrame; }
    size_t GetQueuedChecksumCount() const { return m_checksums.size(); }
    const NetworkQueueState& GetQueueState() const { return m_queueState; }
    const std::map<uint64_t, uint32_t>& GetLatestChecksums() const { return m_latestChecksums; }
    const std::list<Consolidation>& GetConsolidations() const { return m_consolidations; }
    const Consolidation* FindConsolidation(uint64_t station) const;
    size_t GetHeldVoteCount() const { return m_heldVotes.size(); }

    // Compares the checksums of m_latestChecksums for `frame` (0: the initial state), records
    // each station newly found diverged and empties the map. Always true.
    bool PerformSyncChecking(uint64_t localStation, int32_t frame);

protected:
    // A station left (a quit notification from it, or the transport's destroyed-peer event):
    // its vote slots are erased and a consolidation about it starts.
    virtual void RemovePeerFromSync(uint64_t station);
    // Consolidation messages (types 0 and 1).
    virtual void OnConsolidationVote(const SynchronizationStrategyMessage& message,
                                     uint64_t sender);
    virtual void OnConsolidationSyncCmd(const SynchronizationStrategyMessage& message,
                                        uint64_t sender);

    Consolidation* StartConsolidation(uint64_t station);
    void Vote(uint64_t station);
    // Completes the consolidation about `station` when it is done.
    void CheckConsolidation(uint64_t station);
    // Takes every voter that kept silent past the timeout as departed.
    void CheckConsolidationTimeouts();

    void SendMessage(const SynchronizationStrategyMessage& message);

    NetworkQueueState m_queueState;
    std::map<uint64_t, ReceiveQueue> m_peers;
    std::vector<RemovedPeer> m_removedPeers;
    bool m_checksumsPrimed = false;
    std::deque<uint32_t> m_checksums;
    std::list<Consolidation> m_consolidations;  // in creation order
    std::set<uint64_t> m_seenLeaving;           // stations this machine saw leave
    // Votes about stations not seen leaving yet: (departed, voter) -> frame.
    std::map<std::pair<uint64_t, uint64_t>, uint32_t> m_heldVotes;
    int32_t m_lastFrame = 0;
    bool m_paused = false;
    int32_t m_waitCount = 0;
    uint64_t m_waitStation = 0;
    int32_t m_complaintThreshold = kInitialComplaintThreshold;
    std::map<uint64_t, uint32_t> m_latestChecksums;
    std::set<uint64_t> m_outOfSync;
    std::vector<SyncErrorRecord> m_syncErrors;
    StatGraph::Handle m_localLagChannel;
    StatGraph::Handle m_maxLagChannel;
    uint64_t m_localStation = 0;

private:
    void OnSyncCmd(const SynchronizationStrategyMessage& message, uint64_t sender);
    void OnDestroyedPeerEvent(uint64_t station);
    // Takes the queue's next command into `out` (see GetSyncCommand); returns its arrival.
    WallTime TakeNext(ReceiveQueue& queue, SyncCommand& out);
    WallTime Now() const;
    Consolidation* FindConsolidationOf(uint64_t station);
    // Records a voter's vote; on its first vote sends it the departed station's frames above it.
    void ApplyVote(Consolidation& consolidation, uint64_t voter, uint32_t frame);

    P2PServices m_services;
};

// Hands the strategy the network events it hears: messages of the "SYNC" channel and match
// events. True when the event was one of them.
bool ForwardNetworkEventToStrategy(SynchronizationInterface& strategy, const Net::Event& event);
