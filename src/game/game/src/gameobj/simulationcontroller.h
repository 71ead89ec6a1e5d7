#pragma once

// The only way a command reaches the simulation. The controller is the match's
// CommandInterface: local commands (player orders, computer players, scripts) are encoded and
// queued; it packs them into the next frame's sync command for the synchronisation strategy,
// decides from the wall-clock time of each application frame when the next simulation frame
// is due, and executes a frame: takes its merged sync command from the strategy, runs every
// entitled command on the world (g_World), steps the world, records the frame in the replay
// and hands the new state's checksum back to the strategy.
//
// Frames are numbered from 1: the first sync command sent carries frame 1 and the first
// executed must carry the world's tick + 1. A command runs only when its player belongs to
// the station that sent it: the slot with that player id is a human or computer slot whose
// station address is the station of the command's item, in every game type and in replays.
//
// Threads: the session may step the simulation on a worker while the main thread issues
// commands and updates the clocks. The recursive mutex serialises DoCommand, Update,
// GenerateSyncCmd, Pause and every call into the strategy; the world is stepped outside it by
// whichever thread runs the step, one step at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/commandinterface.h"
#include "engine/platform/recursivemutex.h"
#include "engine/util/statgraph.h"
#include "game/game/src/gameobj/sync/synchronizationinterface.h"

namespace Net
{
class Event;
}
class SimulationSession;
class SyncCommandRecorder;
class World;

class SimulationController : public CommandInterface
{
public:
    static constexpr float kDefaultRate = 10.0f;
    // The checksum blocks of this many frames before the current one stay available.
    static constexpr uint32_t kKeptChecksumFrames = 6;

    // Takes the strategy. `recorder`: the replay recorder while the match is recorded, else
    // null (not owned).
    SimulationController(std::unique_ptr<SynchronizationInterface> strategy,
                         SyncCommandRecorder* recorder, SimulationSession& session);
    ~SimulationController() override;
    SimulationController(const SimulationController&) = delete;
    SimulationController& operator=(const SimulationController&) = delete;

    // CommandInterface: queues a local command. A queued command that the world calls a
    // duplicate of it is cancelled; a command the encoding cannot carry is cancelled.
    void DoCommand(std::unique_ptr<WorldCommand> command) override;

    // Once per application frame with its wall-clock seconds; true when a simulation frame is
    // due now: at the first call that takes time, then each step period.
    bool Update(float dt);
    // Once per application frame after Update; runs at most one frame; 1 when one ran.
    int Simulate(bool step);
    // Packs the pending commands into the next sync command and sends it.
    bool GenerateSyncCmd();
    // Executes the next frame when its command is available.
    bool SimulateInternal();

    // station: the requesting peer's identity, 0 for the local machine.
    void Pause(bool paused, uint64_t station);
    bool IsPaused() const;
    bool IsStationLagging(uint64_t station);
    // The session's network listener: match events and the messages of the "SYNC" channel go
    // to the strategy under the mutex; other events are ignored.
    void OnNetworkEvent(const Net::Event& event);

    float GetSimRate();
    // The part of the current step's period that has run, 0 to 1: where the presentation
    // shows its visuals between the last two simulated transforms.
    float GetStepFraction();
    void SetSimRate(float rate);
    void SetFrameCap(int32_t value);  // 0 counts as 1
    // The frame the next sent command carries (a continued saved game: its tick + 1).
    void SetNextSendFrame(uint32_t frame);

    // Inspection
    uint32_t GetNextSendFrame();
    uint32_t GetSentCommands();
    // World commands executed, and sync errors handed to the session, since the match began.
    uint32_t GetExecutedCommands() const;
    uint32_t GetSyncErrorCount() const;
    size_t GetPendingCount();
    int32_t GetFrameCap();
    SynchronizationInterface& GetStrategy() { return *m_strategy; }

private:
    // The checksum of the world as it stands, kept as the block of its tick; 0 becomes
    // 0xFFFFFFFF, since 0 means "no checksum".
    static uint32_t TakeChecksum(World& world);
    // Decodes and runs the commands of one item of frame `frame`.
    void ExecuteItem(World& world, const StationCommands& item, uint32_t frame);
    // Tells the world's command observers that an encoded command will never run.
    static void CancelEncoded(const std::vector<uint8_t>& bytes);

    std::unique_ptr<SynchronizationInterface> m_strategy;
    SimulationSession& m_session;
    bool m_checksumPrimed = false;
    std::vector<std::vector<uint8_t>> m_pending;  // encoded, in issue order, not yet sent
    uint32_t m_nextSendFrame = 1;
    uint32_t m_sentCommands = 0;
    uint32_t m_executedCommands = 0;
    uint32_t m_syncErrorCount = 0;
    bool m_paused = false;
    float m_stepClock = 0.0f;
    bool m_firstFrameDue = false;  // Update has made the first frame due
    float m_stepPeriod = 1.0f / kDefaultRate;
    float m_stepRate = kDefaultRate;
    int32_t m_frameCap = 1;    // kept for the scripts; no step reads it
    float m_sendClock = 0.0f;  // peer-to-peer only
    float m_sendPeriod = 0.1f;
    StatGraph::Handle m_commandLagChannel;
    SyncCommandRecorder* m_recorder;
    // Guards everything above and every call into the strategy and the recorder.
    mutable Plat::RecursiveMutex m_mutex;
    SynchronizationInterface::Kind m_strategyKind;
};
