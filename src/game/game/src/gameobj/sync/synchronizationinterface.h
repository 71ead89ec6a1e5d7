#pragma once

// A match is a lock-step simulation: every machine executes the same player commands at the
// same frame. The simulation controller talks to one synchronisation strategy through this
// interface; the strategy decides what the commands of the next frame are and when they are
// available (echo for one machine, peer-to-peer, replay playback).
//
// Every call reaches the strategy under the simulation controller's mutex; strategies have no
// lock of their own. Order of the calls each frame: GetSyncCommand, GetRecordedCommands,
// GetSyncErrors (then ClearSyncErrors), GetRemovedPeers (then ClearRemovedPeers), and after the
// frame ran PushChecksum with its checksum.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Net
{
class MatchEvent;
class MessageEvent;
}  // namespace Net

// One station's commands of one frame: the encoded world commands one after the other.
struct StationCommands
{
    uint64_t station = 0;  // 0 while built locally, the sender's identity once received
    std::vector<uint8_t> bytes;
    friend bool operator==(const StationCommands& a, const StationCommands& b) = default;
};

// The commands of one simulation frame.
struct SyncCommand
{
    uint32_t frame = 0;          // executed when it is the world's tick + 1; from 1
    uint32_t totalCommands = 0;  // commands the sender had issued before this frame
    uint32_t checksum = 0;       // 0: none; a real checksum of 0 travels as 0xFFFFFFFF
    std::vector<StationCommands> items;
    friend bool operator==(const SyncCommand& a, const SyncCommand& b) = default;
};

// A detected divergence.
struct SyncErrorRecord
{
    static constexpr size_t kTextSize = 128;
    uint64_t station = 0;  // 0 when not known
    int32_t isLocal = 0;
    int32_t frame = 0;
    char text[kTextSize] = {};  // zero-terminated
};

// A station that has left and is removed from the simulation at `frame`.
struct RemovedPeer
{
    uint64_t station = 0;
    uint32_t frame = 0;
};

// A recorded non-simulation event of a replay (0 kill player, 1 chat line).
struct RecordedCommandEntry
{
    uint32_t classId = 0;
    std::vector<uint8_t> payload;
};

// The most bytes of commands one frame carries; the first pending command is always taken.
inline constexpr size_t kMaxSyncCommandBytes = 600;

// Adds one item with station 0 to `command` holding the pending commands taken in order: the
// first always, each further one while the bytes taken, itself included, stay within
// kMaxSyncCommandBytes; the first that does not fit ends the packing. Returns the number taken
// (no item is added when `pending` is empty).
size_t PackSyncCommandItems(SyncCommand& command, const std::vector<std::vector<uint8_t>>& pending);

class SynchronizationInterface
{
public:
    enum Kind : int32_t
    {
        kPeerToPeer = 1,
        kPlayback = 2,
        kEcho = 3,
    };

    explicit SynchronizationInterface(Kind kind) : m_kind(kind) {}
    virtual ~SynchronizationInterface();
    SynchronizationInterface(const SynchronizationInterface&) = delete;
    SynchronizationInterface& operator=(const SynchronizationInterface&) = delete;

    Kind GetKind() const { return m_kind; }

    // What every strategy does
    // The commands of the next frame; true when available (the output is untouched otherwise).
    virtual bool GetSyncCommand(SyncCommand& command) = 0;
    // The checksum of the frame just simulated.
    virtual void PushChecksum(uint32_t checksum) = 0;
    // A locally built command for the next frame to send; true when accepted.
    virtual bool SendSyncCommand(const SyncCommand& command) = 0;

    // Divergences and recorded events; none by default
    // Divergences found so far; true when `errors` is not empty.
    virtual bool GetSyncErrors(std::vector<SyncErrorRecord>& errors) const;
    // True when there was a list to clear.
    virtual bool ClearSyncErrors();
    // The recorded events due now, forgotten once handed out; true when there were any.
    virtual bool GetRecordedCommands(std::vector<RecordedCommandEntry>& entries);

    // Peers and their queues; by default the local machine alone, always one frame ahead
    // True when newly registered.
    virtual bool RegisterPeer(uint64_t station, bool isLocal);
    virtual uint32_t GetPeerCount() const;
    virtual int32_t GetMaxRemoteQueueLength() const;
    virtual int32_t GetMinRemoteQueueLength() const;
    virtual int32_t GetLocalQueueLength() const;
    // True when the next frame waits for that station.
    virtual bool IsStationLagging(uint64_t station) const;
    // Stations to remove from the simulation; true when `peers` is not empty.
    virtual bool GetRemovedPeers(std::vector<RemovedPeer>& peers) const;
    virtual void ClearRemovedPeers();

    // Control and network events; ignored by default
    // station: 0 for the local machine.
    virtual void SetPaused(bool paused, uint64_t station);
    virtual void OnMessageEvent(const Net::MessageEvent& event);
    // A match's players came or went (Net::AddPlayerEvent, Net::RemovePlayerEvent).
    virtual void OnMatchEvent(const Net::MatchEvent& event);
    virtual void Stop();
    // The world was loaded from a saved game at `tick`: its next frame is tick + 1. Nothing to
    // do by default; a replay passes over its recorded frames up to `tick`.
    virtual void ResumeAtTick(uint32_t tick);
    // The period after which the next frame is due, from the nominal one (seconds); the
    // nominal period by default.
    virtual float AdjustFrameTime(float nominalPeriod, float ignored);

private:
    Kind m_kind;
};
