/*
 * Test doubles for the collaborators around a simulation controller, each logging what reaches it
 * in public members that a test reads afterwards. Two of them are synchronization strategies. One
 * passes frames through the real echo and copies them on the way out, so what is sent comes back.
 * The other logs what is sent but hands out only frames the test has queued. In both,
 * GetSyncCommand returning false means there was no frame to take.
 */
#pragma once

// Stand-ins around the simulation controller: a session that records what the controller
// tells it, a strategy that delivers scripted frames, one that echoes while recording every
// checksum, and a command observer.

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandmanager.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/gameobj/simulationsession.h"
#include "game/game/src/gameobj/sync/echosynchronization.h"
#include "game/game/src/gameobj/sync/synccommandrecorder.h"

namespace simtest
{
struct Slot
{
    GameInfo::PlayerKind kind;
    uint64_t station;
    int32_t playerId;
};

class TestSession : public SimulationSession
{
public:
    explicit TestSession(uint32_t gameType = GT_SINGLEPLAYER_SKIRMISH,
                         const std::vector<Slot>& slots = {})
    {
        SetSlots(gameType, slots);
    }

    // Can be called again on a live session to change the match. Only the kind, station and player
    // id of each entry are written here.
    void SetSlots(uint32_t gameType, const std::vector<Slot>& slots)
    {
        gameInfo.SetGameType(gameType);
        // The count is set before the loop so that each index passed to GetPlayer lies within it.
        gameInfo.SetPlayerCount(slots.size());
        for (size_t i = 0; i < slots.size(); ++i)
        {
            GameInfo::PlayerInfo& player = gameInfo.GetPlayer(i);
            player.kind = slots[i].kind;
            player.stationAddress = slots[i].station;
            player.playerId = slots[i].playerId;
        }
    }

    const GameInfo& GetGameInfo() const override { return gameInfo; }
    void ExecuteRecordedCommand(const RecordedCommandEntry& entry) override
    {
        recorded.push_back(entry.classId);
    }
    void OnSyncErrors(const std::vector<SyncErrorRecord>& errors) override
    {
        // Appends, so errors from several calls pile up in the order they were reported.
        syncErrors.insert(syncErrors.end(), errors.begin(), errors.end());
    }
    void SchedulePeerForDestruction(uint64_t station, uint32_t frame) override
    {
        removed.push_back({station, frame});
    }
    // A counter rather than a flag, so a test can tell one notification from two.
    void OnReplayEnded() override { ++replayEnded; }
    std::string GetWorldCommandName(uint32_t commandId) const override
    {
        return "CMD_" + std::to_string(commandId);
    }

    GameInfo gameInfo;
    std::vector<uint32_t> recorded;
    std::vector<SyncErrorRecord> syncErrors;
    std::vector<RemovedPeer> removed;
    int replayEnded = 0;
};

// Echoes like the single-machine strategy and keeps every checksum pushed and every command
// taken.
class SpyEcho : public EchoSynchronization
{
public:
    void PushChecksum(uint32_t checksum) override
    {
        // Logged before forwarding, so the list follows the order of the calls.
        pushed.push_back(checksum);
        EchoSynchronization::PushChecksum(checksum);
    }
    bool GetSyncCommand(SyncCommand& command) override
    {
        // The base class fills the command. A poll that finds nothing returns here and leaves no
        // entry in `taken`.
        if (!EchoSynchronization::GetSyncCommand(command))
        {
            return false;
        }
        taken.push_back(command);
        return true;
    }
    bool SendSyncCommand(const SyncCommand& command) override
    {
        // With refuseSends at 2, the first two sends return false and land in `refused` without
        // reaching the echo, and the third goes through.
        if (refuseSends > 0)
        {
            --refuseSends;
            refused.push_back(command);
            return false;
        }
        return EchoSynchronization::SendSyncCommand(command);
    }

    std::vector<uint32_t> pushed;
    std::vector<SyncCommand> taken;
    std::vector<SyncCommand> refused;
    int refuseSends = 0;
};

// Delivers the frames queued in `frames`, whatever is sent, and answers with the events and
// queue lengths set.
class ScriptedSync : public SynchronizationInterface
{
public:
    explicit ScriptedSync(Kind kind = kEcho) : SynchronizationInterface(kind) {}

    bool GetSyncErrors(std::vector<SyncErrorRecord>& out) const override
    {
        // Replaces the caller's list with a copy. The errors stay until ClearSyncErrors, so asking
        // twice reports the same ones twice.
        out = errors;
        return !out.empty();
    }
    bool ClearSyncErrors() override
    {
        errors.clear();
        return true;
    }
    bool GetSyncCommand(SyncCommand& command) override
    {
        // With the script used up, the caller's command is left untouched.
        if (frames.empty())
        {
            return false;
        }
        command = frames.front();
        frames.pop_front();
        return true;
    }
    bool GetRecordedCommands(std::vector<RecordedCommandEntry>& out) override
    {
        out = std::move(recorded);
        // A moved-from vector has no guaranteed content, so it is cleared explicitly. Each
        // recorded entry is therefore handed out once.
        recorded.clear();
        return !out.empty();
    }
    void PushChecksum(uint32_t checksum) override { pushed.push_back(checksum); }
    bool SendSyncCommand(const SyncCommand& command) override
    {
        // Sent commands are only logged and never join `frames`, so a test must queue whatever it
        // wants delivered.
        sent.push_back(command);
        return true;
    }
    int32_t GetMaxRemoteQueueLength() const override { return maxRemoteQueue; }
    int32_t GetLocalQueueLength() const override { return localQueue; }
    void SetPaused(bool paused, uint64_t station) override { pauses.push_back({paused, station}); }
    bool GetRemovedPeers(std::vector<RemovedPeer>& out) const override
    {
        out = removed;
        return !out.empty();
    }
    void ClearRemovedPeers() override { removed.clear(); }

    std::deque<SyncCommand> frames;
    std::vector<SyncErrorRecord> errors;
    std::vector<RecordedCommandEntry> recorded;
    std::vector<RemovedPeer> removed;
    std::vector<SyncCommand> sent;
    std::vector<uint32_t> pushed;
    std::vector<std::pair<bool, uint64_t>> pauses;
    // Both lengths are reported exactly as set and are not derived from the size of `frames`.
    int32_t localQueue = 1;
    int32_t maxRemoteQueue = 1;
};

class TestRecorder : public SyncCommandRecorder
{
public:
    void RecordSyncCommand(const SyncCommand& command) override { frames.push_back(command); }
    std::vector<SyncCommand> frames;
};

class CancelLog : public WorldCommandObserver
{
public:
    void OnCommandCancel(const WorldCommand& command) override
    {
        cancelled.push_back(Payload(command));
    }
    void OnCommandExecuted(const WorldCommand& command) override
    {
        executed.push_back(Payload(command));
    }
    // Reads the first four bytes of the custom data as an int32 and ignores the rest. Shorter data
    // gives 0, so a 0 in the logs can mean either a zero payload or none.
    static int32_t Payload(const WorldCommand& command)
    {
        int32_t amount = 0;
        if (command.GetCustomData().size() >= sizeof(amount))
        {
            // Copying the bytes avoids any alignment requirement on the data buffer.
            std::memcpy(&amount, command.GetCustomData().data(), sizeof(amount));
        }
        return amount;
    }
    // The int32 payloads of the cancelled and of the executed commands, in order.
    std::vector<int32_t> cancelled;
    std::vector<int32_t> executed;
};
}  // namespace simtest
