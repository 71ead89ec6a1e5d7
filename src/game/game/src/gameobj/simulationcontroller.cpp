/*
 * Turns local commands into numbered frames and frames into steps of the world. DoCommand queues
 * encoded records, GenerateSyncCmd hands them to the strategy, and SimulateInternal later takes a
 * merged command back, runs its items, steps the world and returns a checksum. Update keeps two
 * clocks, one for sending in peer-to-peer play and one that says when a step is due; its answer is
 * meant for Simulate. The mutex is held for the queue, the clocks and the strategy, but released
 * while the world is stepped.
 */
#include "game/game/src/gameobj/simulationcontroller.h"

#include <mutex>
#include <string>

#include "engine/corvane/crcblockmanager.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/perfblock.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/gameobj/replay/worldcommandcodec.h"
#include "game/game/src/gameobj/simulationsession.h"
#include "game/game/src/gameobj/sync/p2pnetworksynchronization.h"
#include "game/game/src/gameobj/sync/synccommandrecorder.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

namespace
{
// The program-wide timer of simulation steps.
PerfBlock& SimulationTimeBlock()
{
    static PerfBlock block("simulationTime");
    return block;
}

// The early frames of a match are traced step by step.
bool IsLoadDebugTick(uint32_t tick)
{
    // Ticks 0 to 2 are the states before frames 1 to 3, so those three frames are traced.
    return tick <= 2;
}

bool IsArmyKind(GameInfo::PlayerKind kind)
{
    return kind == GameInfo::LocalHuman || kind == GameInfo::RemoteHuman ||
           kind == GameInfo::LocalComputer || kind == GameInfo::RemoteComputer;
}

// True when the player belongs to the station: its slot is a human or computer slot run by
// that station. Otherwise `entitled` names the player the station may send for (its person),
// InvalidID when the station runs none.
bool IsEntitledSender(const GameInfo& gameInfo, uint64_t station, uint32_t playerId,
                      uint32_t& entitled)
{
    const GameInfo::PlayerInfo* slot = gameInfo.FindPlayerById(static_cast<int32_t>(playerId));
    // Computer players count as well as people: a station may send for each army slot it runs, not
    // just for its own person.
    if (slot != nullptr && IsArmyKind(slot->kind) && slot->stationAddress == station)
    {
        entitled = playerId;
        return true;
    }
    // The command is already refused at this point; the person is looked up only so that the
    // caller can name it in its trace.
    const GameInfo::PlayerInfo* person = gameInfo.FindPlayerByAddress(station);
    entitled = person != nullptr ? static_cast<uint32_t>(person->playerId) : Player::InvalidID;
    return false;
}

// Reads the member, not the constructor's parameter, which has been moved from by then. That works
// because m_strategy is declared before m_strategyKind and so is initialised first. The kind is
// stored once, which lets Simulate test it without taking the mutex.
SynchronizationInterface::Kind KindOf(const std::unique_ptr<SynchronizationInterface>& strategy)
{
    if (strategy == nullptr)
    {
        dbFatalf("GAME -- SimulationController needs a synchronisation strategy");
    }
    return strategy->GetKind();
}
}  // namespace

SimulationController::SimulationController(std::unique_ptr<SynchronizationInterface> strategy,
                                           SyncCommandRecorder* recorder,
                                           SimulationSession& session)
    : m_strategy(std::move(strategy)),
      m_session(session),
      m_recorder(recorder),
      m_strategyKind(KindOf(m_strategy))
{
    m_commandLagChannel = StatGraph::ChannelCreate("commandlag");
}

SimulationController::~SimulationController()
{
    // Pairs with the channel created in the constructor; the class cannot be copied, so the handle
    // is given back once.
    StatGraph::ChannelDestroy(m_commandLagChannel);
}

void SimulationController::DoCommand(std::unique_ptr<WorldCommand> command)
{
    if (command == nullptr)
    {
        return;
    }
    std::lock_guard lock(m_mutex);
    World* world = g_World;
    if (world != nullptr)
    {
        // The whole queue is searched, not just up to the first match, and the new command goes to
        // the back. A repeated order therefore loses its earlier place in the issue order.
        for (auto at = m_pending.begin(); at != m_pending.end();)
        {
            size_t length = 0;
            const std::unique_ptr<WorldCommand> queued =
                WorldCommandCodec::DecodeRecord(at->data(), at->size(), length);
            // A record that does not decode cannot be compared and simply stays queued.
            if (queued != nullptr && world->CommandIsADuplicate(*command, *queued))
            {
                world->NotifyCommandCancel(*queued);
                at = m_pending.erase(at);
            }
            else
            {
                ++at;
            }
        }
    }
    std::vector<uint8_t> encoded;
    if (!WorldCommandCodec::Encode(*command, encoded))
    {
        dbTracef(
            "SimulationController::DoCommand - command %s (%u) of player %u cannot be "
            "encoded, dropped",
            m_session.GetWorldCommandName(command->GetCommandID()).c_str(), command->GetCommandID(),
            command->GetPlayerID());
        // Observers are told of the cancellation here because a command that never enters the
        // queue can reach neither the execution nor the cancel notice in GenerateSyncCmd.
        if (world != nullptr)
        {
            world->NotifyCommandCancel(*command);
        }
        return;
    }
    m_pending.push_back(std::move(encoded));
}

bool SimulationController::Update(float dt)
{
    std::lock_guard lock(m_mutex);
    if (m_strategyKind == SynchronizationInterface::kPeerToPeer)
    {
        m_sendClock += dt;
        // A local queue shorter than the longest remote one speeds up sending: with a period of
        // 0.1 s the threshold drops to 0.08 s until the queue has caught up.
        const float factor =
            m_strategy->GetLocalQueueLength() < m_strategy->GetMaxRemoteQueueLength() ? 0.8f : 1.0f;
        const float threshold = m_sendPeriod * factor;
        if (m_sendClock >= threshold)
        {
            // GenerateSyncCmd locks the mutex again on this thread, which only a recursive mutex
            // allows.
            GenerateSyncCmd();
            m_sendClock -= threshold;
            // One call sends at most once, and the time left over is capped at one threshold.
            // After a stall of 0.25 s at threshold 0.1, one command goes out, 0.15 remains and is
            // cut to 0.1, so no burst of sends follows.
            if (m_sendClock >= threshold)
            {
                m_sendClock = threshold;
            }
        }
    }
    const float period = m_strategy->AdjustFrameTime(m_stepPeriod, m_stepClock);
    if (!m_firstFrameDue && dt > 0.0f)
    {
        // The match's first frame is due as soon as its time runs: no whole period passes idle
        // before it. While time stands still (dt 0) no frame is due, the first one included.
        m_firstFrameDue = true;
        // The time of this first call is dropped, so the second frame comes a full period after
        // the first.
        m_stepClock = 0.0f;
        return true;
    }
    m_stepClock += dt;
    if (m_stepClock < period)
    {
        return false;
    }
    m_stepClock -= period;
    // A long stall leaves at most one further frame due. With period 0.1, clock 0.05 and dt 0.3,
    // the sum 0.35 falls to 0.25 and is cut to 0.1: the next call is due again, and the rest of
    // the lost time is not caught up.
    if (m_stepClock >= period)
    {
        m_stepClock = period;
    }
    return true;
}

int SimulationController::Simulate(bool step)
{
    // The state before any step is checksummed once, even when no step is due, so the strategy has
    // a value for the starting world ahead of those of the executed frames. Until a world exists
    // this is tried again on each call.
    if (!m_checksumPrimed && g_World != nullptr)
    {
        const uint32_t checksum = TakeChecksum(*g_World);
        std::lock_guard lock(m_mutex);
        m_strategy->PushChecksum(checksum);
        m_checksumPrimed = true;
    }
    if (!step)
    {
        return 0;
    }
    PerfBlock& timer = SimulationTimeBlock();
    timer.Start();
    // Other kinds send exactly one command just before each step, while peer-to-peer sending is
    // paced by the send clock in Update.
    if (m_strategyKind != SynchronizationInterface::kPeerToPeer)
    {
        GenerateSyncCmd();
    }
    const bool simulated = SimulateInternal();
    timer.Stop();
    return simulated ? 1 : 0;
}

// Sends the queue as one frame's command. An empty queue is sent too, so frame numbers advance
// without any orders. With 5 commands queued and room for 3, the last 2 are cancelled,
// m_sentCommands grows by 3 and the queue ends empty.
bool SimulationController::GenerateSyncCmd()
{
    std::lock_guard lock(m_mutex);
    SyncCommand command;
    command.frame = m_nextSendFrame;
    // This is the total before this command; its own commands are added only once the send has
    // succeeded.
    command.totalCommands = m_sentCommands;
    const size_t added = PackSyncCommandItems(command, m_pending);
    if (!m_strategy->SendSyncCommand(command))
    {
        // Everything stays queued, the commands that did not fit included, and the same frame
        // number is tried again; nothing has been cancelled yet.
        return true;
    }
    if (added < m_pending.size())
    {
        dbTracef("SimulationController::GenerateSyncCmd - couldn't send all commands, %d binned.",
                 static_cast<int>(m_pending.size() - added));
        for (size_t i = added; i < m_pending.size(); ++i)
        {
            CancelEncoded(m_pending[i]);
        }
    }
    ++m_nextSendFrame;
    m_sentCommands += static_cast<uint32_t>(added);
    m_pending.clear();
    return true;
}

bool SimulationController::SimulateInternal()
{
    World* world = g_World;
    if (world == nullptr)
    {
        return false;
    }
    const uint32_t tick = world->GetTick();
    if (IsLoadDebugTick(tick))
    {
        dbTracef("LOAD_DEBUG_TEMP %d -- SimulationController SimulateInternal",
                 static_cast<int>(tick));
    }

    SyncCommand command;
    bool have = false;
    {
        std::lock_guard lock(m_mutex);
        // The result is tested only after the block below, so recorded commands, sync errors and
        // removed peers reach the session even while the next frame's command is still awaited.
        have = m_strategy->GetSyncCommand(command);
        std::vector<RecordedCommandEntry> recorded;
        if (m_strategy->GetRecordedCommands(recorded))
        {
            for (const RecordedCommandEntry& entry : recorded)
            {
                m_session.ExecuteRecordedCommand(entry);
            }
        }
        std::vector<SyncErrorRecord> errors;
        if (m_strategy->GetSyncErrors(errors))
        {
            m_syncErrorCount += static_cast<uint32_t>(errors.size());
            m_session.OnSyncErrors(errors);
            m_strategy->ClearSyncErrors();
        }
        std::vector<RemovedPeer> removed;
        if (m_strategy->GetRemovedPeers(removed))
        {
            for (const RemovedPeer& peer : removed)
            {
                m_session.SchedulePeerForDestruction(peer.station, peer.frame);
            }
            m_strategy->ClearRemovedPeers();
        }
    }

    // Without a command the world stays at its tick and the caller may try again; in playback it
    // means that the recording has run out.
    if (!have)
    {
        if (m_session.GetGameInfo().GetGameType() == GT_PLAYBACK)
        {
            m_session.OnReplayEnded();
        }
        return false;
    }

    // Frames up to kKeptChecksumFrames have no block that old to release.
    if (command.frame > kKeptChecksumFrames)
    {
        if (CRCBlockManager* blocks = CRCBlockManager::Instance())
        {
            // Frame 7 is the first to release anything, block 1; frame 10 releases block 4.
            blocks->ReleaseCRCBlock(command.frame - kKeptChecksumFrames);
        }
    }
    // A world at tick 41 may only take frame 42. Skipping or repeating a frame would leave this
    // world in a different state from the other machines' worlds.
    if (command.frame != tick + 1)
    {
        dbFatalf("GAME -- Exec invalid sync command at frame %d (sync %d)",
                 static_cast<int>(tick + 1), static_cast<int>(command.frame));
    }

    // Random numbers and control logging are open only from here to the matching calls after the
    // step. An early return in between would leave both open.
    world->UnLockRandom();
    world->EnableControlLogging();
    if (IsLoadDebugTick(tick))
    {
        dbTracef("LOAD_DEBUG_TEMP %d -- UWWGC", static_cast<int>(tick));
    }
    {
        // The scope covers the commands, the step and the statistics, and ends before control
        // logging is switched off.
        GameEventSys::SimulationScope simulation;
        // Items run in the order of the merged command and before the step, so their effects are
        // part of this frame and of its checksum.
        for (const StationCommands& item : command.items)
        {
            ExecuteItem(*world, item, command.frame);
        }
        world->Simulate();
        // The match statistics follow the step; they are not in its checksum.
        StatLogging::Instance().UpdateMatchStatistics(*world);
    }
    world->DisableControlLogging();
    world->LockRandom();

    if (m_recorder != nullptr)
    {
        if (IsLoadDebugTick(tick))
        {
            dbTracef("LOAD_DEBUG_TEMP %d -- RecordSyncCommand", static_cast<int>(tick));
        }
        std::lock_guard lock(m_mutex);
        // The recorder gets the command as it was received, including commands that ExecuteItem
        // refused; playback goes through the same checks again.
        m_recorder->RecordSyncCommand(command);
    }

    // Taken after the step, so the value describes the state this frame produced. Only the
    // hand-over needs the mutex, not the work on the world.
    const uint32_t checksum = TakeChecksum(*world);
    {
        std::lock_guard lock(m_mutex);
        m_strategy->PushChecksum(checksum);
    }
    if (IsLoadDebugTick(tick))
    {
        dbTracef("LOAD_DEBUG_TEMP %d -- SimulationController SimulateInternal Complete",
                 static_cast<int>(tick));
    }
    return true;
}

void SimulationController::ExecuteItem(World& world, const StationCommands& item, uint32_t frame)
{
    std::vector<std::unique_ptr<WorldCommand>> commands;
    // An item is taken whole or not at all: one bad record drops all commands of this station for
    // the frame, while the other stations' items still run.
    if (!WorldCommandCodec::DecodeItem(item.bytes, commands, &world))
    {
        dbTracef(
            "SimulationController::SimulateInternal - refused the commands of station "
            "%I64x at frame %u: a command record does not hold together",
            item.station, frame);
        return;
    }
    const GameInfo& gameInfo = m_session.GetGameInfo();
    for (const std::unique_ptr<WorldCommand>& command : commands)
    {
        // Decoding with the world turns an unknown player into no player, so such commands are
        // dropped here as well.
        if (!command->HasPlayer())
        {
            continue;
        }
        uint32_t entitled = Player::InvalidID;
        // The sender is judged by the item's station, not by what the command claims. An order for
        // a player whose slot belongs to another station is traced and skipped, and the loop goes
        // on with the next one.
        if (IsEntitledSender(gameInfo, item.station, command->GetPlayerID(), entitled))
        {
            world.DoCommand(*command);
            ++m_executedCommands;
            world.NotifyCommandExecuted(*command);
        }
        else
        {
            dbTracef("Detected spoofed world command %s (%d sent as %d), not executing it",
                     m_session.GetWorldCommandName(command->GetCommandID()).c_str(),
                     static_cast<int>(command->GetPlayerID()), static_cast<int>(entitled));
        }
    }
}

uint32_t SimulationController::TakeChecksum(World& world)
{
    uint32_t checksum = 0;
    if (CRCBlockManager* blocks = CRCBlockManager::Instance())
    {
        checksum = blocks->CreateCRCBlock(world);
    }
    else
    {
        // Without a manager the block lasts only for this call, and nothing but its value remains.
        CRCBlock block;
        world.GetSyncToken(block);
        checksum = block.GetCRCValue();
    }
    return checksum != 0 ? checksum : 0xFFFFFFFF;
}

// Decodes without a world, so players and receivers are reported as they were queued, even if the
// world no longer knows them. A record that does not decode is passed over.
void SimulationController::CancelEncoded(const std::vector<uint8_t>& bytes)
{
    World* world = g_World;
    size_t length = 0;
    const std::unique_ptr<WorldCommand> command =
        WorldCommandCodec::DecodeRecord(bytes.data(), bytes.size(), length);
    if (world != nullptr && command != nullptr)
    {
        world->NotifyCommandCancel(*command);
    }
}

// Stores the flag and tells the strategy. Update and Simulate do not read m_paused themselves.
void SimulationController::Pause(bool paused, uint64_t station)
{
    std::lock_guard lock(m_mutex);
    dbTracef("GAME -- SimulationController::Pause %u (was %u), peer %llu",
             static_cast<unsigned>(paused), static_cast<unsigned>(m_paused),
             static_cast<unsigned long long>(station));
    m_paused = paused;
    m_strategy->SetPaused(paused, station);
}

bool SimulationController::IsPaused() const
{
    std::lock_guard lock(m_mutex);
    return m_paused;
}

void SimulationController::OnNetworkEvent(const Net::Event& event)
{
    std::lock_guard lock(m_mutex);
    ForwardNetworkEventToStrategy(*m_strategy, event);
}

bool SimulationController::IsStationLagging(uint64_t station)
{
    std::lock_guard lock(m_mutex);
    return m_strategy->IsStationLagging(station);
}

float SimulationController::GetStepFraction()
{
    std::lock_guard lock(m_mutex);
    // A period that is not positive cannot be divided by and counts as a finished step.
    if (m_stepPeriod <= 0.0f)
    {
        return 1.0f;
    }
    const float fraction = m_stepClock / m_stepPeriod;
    // The clock runs against the period adjusted by the strategy, which may differ from
    // m_stepPeriod, hence the clamp: with a period of 0.1, a clock of 0.03 gives 0.3 and one of
    // 0.12 gives 1.
    return fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
}

float SimulationController::GetSimRate()
{
    std::lock_guard lock(m_mutex);
    return m_stepRate;
}

void SimulationController::SetSimRate(float rate)
{
    std::lock_guard lock(m_mutex);
    // A rate of 20 gives a period of 0.05 s. Time already on the step clock counts towards the new
    // period, and the send period stays as it was.
    m_stepPeriod = 1.0f / rate;
    m_stepRate = rate;
}

void SimulationController::SetFrameCap(int32_t value)
{
    std::lock_guard lock(m_mutex);
    m_frameCap = value != 0 ? value : 1;
}

void SimulationController::SetNextSendFrame(uint32_t frame)
{
    std::lock_guard lock(m_mutex);
    // The number has to match the world, because SimulateInternal stops fatally on a frame other
    // than tick + 1.
    m_nextSendFrame = frame;
}

uint32_t SimulationController::GetNextSendFrame()
{
    std::lock_guard lock(m_mutex);
    return m_nextSendFrame;
}

uint32_t SimulationController::GetExecutedCommands() const
{
    return m_executedCommands;
}

uint32_t SimulationController::GetSyncErrorCount() const
{
    return m_syncErrorCount;
}

uint32_t SimulationController::GetSentCommands()
{
    std::lock_guard lock(m_mutex);
    // Commands cancelled for lack of room are not in this total.
    return m_sentCommands;
}

size_t SimulationController::GetPendingCount()
{
    std::lock_guard lock(m_mutex);
    // After a failed send the count is unchanged, since the queue is emptied only on success.
    return m_pending.size();
}

int32_t SimulationController::GetFrameCap()
{
    std::lock_guard lock(m_mutex);
    return m_frameCap;
}
