/*
 * Runs at most one top-level state for a controller and chooses what follows it. A command is
 * routed, offered to the running state and otherwise used to select a new one; Update ticks the
 * running state and, once it has ended, takes queued commands until one starts a state, falling
 * back to the default state. m_processingRequired carries the request to look for a successor from
 * one update to the next. Saving writes the running chain, the queue and the members kept by idle
 * states; loading reads all of it into locals before it touches the controller.
 */
#include "engine/corvane/state/stateprocessor.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/corvane/command/worldcommandsave.h"
#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/state/commandprioritizer.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"

namespace
{
// Load accepts exactly these numbers, older ones included in the refusal, so raising one makes
// existing saves of that chunk unreadable unless Load learns both forms.
constexpr uint32_t kProcessorFolderVersion = 1;
constexpr uint32_t kProcessorChunkVersion = 1;
constexpr uint32_t kStateFolderVersion = 1;
constexpr uint32_t kStateIdChunkVersion = 1;
constexpr uint32_t kKeptFolderVersion = 1;
constexpr uint32_t kKeptMembersChunkVersion = 1;
// The fewest bytes a saved command takes (no receivers, no custom data).
constexpr uint64_t kMinCommandBytes = 23;

bool KnownVersion(const fs::Chunky::ChunkHeader& header, uint32_t known)
{
    if (header.GetVersion() == known)
    {
        return true;
    }
    dbTracef("SIM -- StateProcessor::Load - chunk %s has version %u, known %u",
             header.GetId().ToString().c_str(), header.GetVersion(), known);
    return false;
}
}  // namespace

StateProcessor::StateProcessor(ControllerBase& controller) : m_controller(controller) {}

// m_current may still point to a state that has gone inactive by itself. Such a state counts as
// not running here, and Update clears the pointer.
BaseState* StateProcessor::GetCurrentState() const
{
    return m_current != nullptr && m_current->IsActive() ? m_current : nullptr;
}

void StateProcessor::AbortCurrentState()
{
    BaseState* running = GetCurrentState();
    if (running == nullptr)
    {
        return;
    }
    // The state exits while it is still the current one. The successor is not chosen here:
    // OnStateEnded raises the flag and the next Update looks for it.
    running->Exit();
    OnStateEnded();
}

bool StateProcessor::ProcessCommand(const WorldCommand& command)
{
    // Without a prioritizer the route is CR_States but no state can be selected below, so only the
    // running state can take the command.
    const CommandPrioritizer::CommandRoute route = m_prioritizer != nullptr
                                                       ? m_prioritizer->RouteCommand(command)
                                                       : CommandPrioritizer::CR_States;
    if (route == CommandPrioritizer::CR_NotForStates)
    {
        return false;
    }
    // Drops the waiting commands and leaves the running state and its current command alone.
    if (route == CommandPrioritizer::CR_FlushQueue)
    {
        m_controller.GetCommandQueue().Clear();
        return true;
    }
    // The running state is asked before the stop route is looked at, so a state that takes a stop
    // command itself prevents the general Stop.
    if (BaseState* running = GetCurrentState())
    {
        if (running->EverAcceptsCommands() && running->ProcessCommand(command))
        {
            return true;
        }
    }
    if (route == CommandPrioritizer::CR_Stop)
    {
        // The command counts as handled even when Stop declines to act because no new state may
        // start.
        Stop();
        return true;
    }
    BaseState* state =
        m_prioritizer != nullptr ? m_prioritizer->SelectState(m_controller, command) : nullptr;
    if (state == nullptr)
    {
        return false;
    }
    ChangeStateNow(state, &command);
    // Set after the change, because ChangeStateNow clears the current command. A state that ended
    // within its own Enter leaves none set, yet the command still counts as taken.
    if (state->IsActive())
    {
        m_controller.GetCommandQueue().SetCurrent(command);
    }
    return true;
}

// The change for a command: the old state exits before m_current moves on, and the old command is
// cleared before the new state enters.
void StateProcessor::ChangeStateNow(BaseState* state, const WorldCommand* command)
{
    if (BaseState* running = GetCurrentState())
    {
        running->Exit();
    }
    m_controller.GetCommandQueue().ClearCurrent();
    m_current = state;
    if (state != nullptr)
    {
        state->Enter(command);
        // The state may be over as soon as it is entered; the flag makes Update go on to what
        // comes next.
        if (!state->IsActive())
        {
            m_processingRequired = true;
        }
    }
}

// The change without a command: it neither clears the queue's current command nor raises the flag,
// so callers see to the command themselves. With beginEntry false the state becomes current
// without being entered.
void StateProcessor::InternalChangeStateNow(BaseState* state, bool beginEntry)
{
    if (BaseState* running = GetCurrentState())
    {
        running->Exit();
    }
    m_current = state;
    if (state != nullptr && beginEntry)
    {
        state->Enter(nullptr);
    }
}

bool StateProcessor::MayStartOwnState() const
{
    return m_prioritizer == nullptr || m_prioritizer->CanTakeNewState(m_controller);
}

void StateProcessor::StartDefaultState()
{
    if (!MayStartOwnState())
    {
        return;
    }
    BaseState* fallback = m_controller.GetDefaultState();
    // A default state that is already running goes on undisturbed instead of being entered again.
    if (fallback != nullptr && fallback != GetCurrentState())
    {
        InternalChangeStateNow(fallback, true);
    }
}

void StateProcessor::Stop()
{
    // Tested before anything is cleared: when a new state may not start, the queue and the running
    // state stay as they are.
    if (!MayStartOwnState())
    {
        return;
    }
    m_controller.GetCommandQueue().Clear();
    m_controller.GetCommandQueue().ClearCurrent();
    if (BaseState* running = GetCurrentState())
    {
        running->Exit();
    }
    // With no current state left, StartDefaultState enters the default state afresh even if that
    // was the one just stopped.
    m_current = nullptr;
    StartDefaultState();
}

void StateProcessor::OnStateEnded()
{
    m_current = nullptr;
    m_controller.GetCommandQueue().ClearCurrent();
    m_processingRequired = true;
}

void StateProcessor::Update()
{
    if (BaseState* running = GetCurrentState())
    {
        // True from the state's Update means it has ended. Until then the queue is not touched,
        // even if the flag is already raised.
        if (!running->Update())
        {
            return;
        }
        OnStateEnded();
    }
    else if (m_current != nullptr)
    {
        OnStateEnded();
    }
    if (!m_processingRequired)
    {
        return;
    }
    // Lowered before the loop, so that a request raised while the commands are handled lasts until
    // the next update.
    m_processingRequired = false;
    WorldCommandQueue& queue = m_controller.GetCommandQueue();
    // A command that starts no state is used up and the next one is tried. Of three queued
    // commands, if the first starts nothing and the second starts a state, the third stays queued.
    while (GetCurrentState() == nullptr)
    {
        std::optional<WorldCommand> next = queue.PopNext();
        if (!next)
        {
            break;
        }
        m_controller.AcceptCommand(*next);
    }
    // If the default state may not start now, the object stays without a state, and later updates
    // return early until the flag is raised again or a state is set.
    if (GetCurrentState() == nullptr)
    {
        StartDefaultState();
    }
}

void StateProcessor::Save(fs::Chunky& chunky) const
{
    const WorldCommandQueue& queue = m_controller.GetCommandQueue();
    BaseState* running = GetCurrentState();
    // The idle states whose last run others still read.
    std::vector<std::pair<const BaseState*, std::vector<uint8_t>>> kept;
    for (const BaseState* state : m_controller.GetStates())
    {
        if (state != nullptr && !state->IsActive() && state->KeepsMembersWhenIdle())
        {
            std::vector<uint8_t> members = state->SaveMembers();
            if (!members.empty())
            {
                kept.emplace_back(state, std::move(members));
            }
        }
    }
    // No folder is written for a processor with nothing to record, so its absence stands for an
    // idle one.
    if (running == nullptr && !m_processingRequired && queue.GetCurrentCommand() == nullptr &&
        queue.GetQueuedCount() == 0 && kept.empty())
    {
        return;
    }
    chunky.WriteFolderChunk("STPR", kProcessorFolderVersion);
    chunky.WriteDataChunk("SPRC", kProcessorChunkVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    // -1 stands for no running state, and Load takes any negative id that way, so a state needs an
    // id of 0 or more to be found again as the running one.
    out.WriteInt32(running != nullptr ? running->GetStateID() : -1);
    out.WriteBool(m_processingRequired);
    out.WriteBool(queue.GetCurrentCommand() != nullptr);
    if (queue.GetCurrentCommand() != nullptr)
    {
        WorldCommandSave::Write(out, *queue.GetCurrentCommand());
    }
    out.WriteUInt32(static_cast<uint32_t>(queue.GetQueuedCount()));
    for (const WorldCommand& command : queue.GetQueued())
    {
        WorldCommandSave::Write(out, command);
    }
    chunky.PopChunk();
    // The running state and the chain nested in it; each state once, however they nest.
    std::vector<const BaseState*> saved;
    for (const BaseState* state = running; state != nullptr; state = state->GetActiveSubstate())
    {
        // Ends the walk if the nesting leads back: A, B, A writes A and B once each. Load refuses
        // a state that appears twice.
        if (std::find(saved.begin(), saved.end(), state) != saved.end())
        {
            break;
        }
        saved.push_back(state);
        // Only this state is left out; the walk goes on below it. In a chain A, B, C where B is
        // not to be saved, A and C are written.
        if (!state->ShouldBeSaved())
        {
            continue;
        }
        chunky.WriteFolderChunk("STAT", kStateFolderVersion);
        // The id has its own chunk ahead of the state's data, because Load must find the state
        // object before that object can read the rest.
        chunky.WriteDataChunk("STID", kStateIdChunkVersion);
        chunky.GetAdapter().WriteInt32(state->GetStateID());
        chunky.PopChunk();
        state->Save(chunky);
        chunky.PopChunk();
    }
    for (const auto& [state, members] : kept)
    {
        chunky.WriteFolderChunk("SKEP", kKeptFolderVersion);
        chunky.WriteDataChunk("STID", kStateIdChunkVersion);
        chunky.GetAdapter().WriteInt32(state->GetStateID());
        chunky.PopChunk();
        chunky.WriteDataChunk("KMEM", kKeptMembersChunkVersion);
        chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(members.size()));
        chunky.GetAdapter().WriteBytes(members.data(), members.size());
        chunky.PopChunk();
        chunky.PopChunk();
    }
    chunky.PopChunk();
}

// On false the queue, the current state and the flag are as they were before, but the reader may
// be left inside open chunks.
bool StateProcessor::Load(fs::Chunky& chunky)
{
    if (!KnownVersion(chunky.ReadFolderChunk("STPR", kProcessorFolderVersion),
                      kProcessorFolderVersion) ||
        !KnownVersion(chunky.ReadDataChunk("SPRC", kProcessorChunkVersion), kProcessorChunkVersion))
    {
        return false;
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const int32_t runningID = in.ReadInt32();
    const bool processingRequired = in.ReadBool();
    std::unique_ptr<WorldCommand> current;
    const bool hasCurrent = in.ReadBool();
    if (hasCurrent && (current = WorldCommandSave::Read(chunky)) == nullptr)
    {
        return false;
    }
    const uint32_t queuedCount = chunky.ReadCount(kMinCommandBytes, "queued command");
    // Tested before any command is read, so a list longer than a queue can hold is refused at
    // once.
    if (queuedCount > WorldCommandQueue::kMaxQueued)
    {
        dbTracef("SIM -- StateProcessor::Load - %u queued commands, a queue holds %zu", queuedCount,
                 WorldCommandQueue::kMaxQueued);
        return false;
    }
    std::vector<WorldCommand> queued;
    for (uint32_t i = 0; i < queuedCount; ++i)
    {
        std::unique_ptr<WorldCommand> command = WorldCommandSave::Read(chunky);
        if (command == nullptr)
        {
            return false;
        }
        queued.push_back(std::move(*command));
    }
    chunky.PopChunk();

    std::vector<std::pair<BaseState*, BaseState::SavedState>> states;
    std::vector<std::pair<BaseState*, std::vector<uint8_t>>> kept;
    fs::Chunky::ChunkHeader header;
    // The chunks after SPRC are told apart by id, so their order does not matter here, and those
    // of another kind are skipped.
    while (chunky.PeekNextChunk(header))
    {
        if (header.GetId() == fs::ChunkId("SKEP") && header.IsFolder())
        {
            // An idle state's last run: a state this object lacks, or of a form not known, is
            // left as it is.
            if (!KnownVersion(chunky.ReadFolderChunk("SKEP", kKeptFolderVersion),
                              kKeptFolderVersion) ||
                !KnownVersion(chunky.ReadDataChunk("STID", kStateIdChunkVersion),
                              kStateIdChunkVersion))
            {
                return false;
            }
            const int32_t id = chunky.GetAdapter().ReadInt32();
            chunky.PopChunk();
            if (!KnownVersion(chunky.ReadDataChunk("KMEM", kKeptMembersChunkVersion),
                              kKeptMembersChunkVersion))
            {
                return false;
            }
            std::vector<uint8_t> members(chunky.ReadCount(1, "kept state members"));
            chunky.GetAdapter().ReadBytes(members.data(), members.size());
            chunky.PopChunk();
            chunky.PopChunk();
            // Asked only after the whole folder has been read, so the reader stands at the next
            // chunk whether or not the bytes are used.
            if (BaseState* state = m_controller.QIStateAny(id);
                state != nullptr && state->KeepsMembersWhenIdle())
            {
                kept.emplace_back(state, std::move(members));
            }
            continue;
        }
        if (header.GetId() != fs::ChunkId("STAT") || !header.IsFolder())
        {
            chunky.SkipNextChunk();
            continue;
        }
        if (!KnownVersion(chunky.ReadFolderChunk("STAT", kStateFolderVersion),
                          kStateFolderVersion) ||
            !KnownVersion(chunky.ReadDataChunk("STID", kStateIdChunkVersion), kStateIdChunkVersion))
        {
            return false;
        }
        const int32_t id = chunky.GetAdapter().ReadInt32();
        chunky.PopChunk();
        BaseState* state = m_controller.QIStateAny(id);
        if (state == nullptr)
        {
            dbTracef("SIM -- StateProcessor::Load - saved state %d is not on this object; skipped",
                     id);
            // Leaves the STAT folder with the state's own data unread. A state the object lacks
            // costs only itself, whereas a repeated or unreadable one refuses the whole load.
            chunky.PopChunk();
            continue;
        }
        const bool twice = std::any_of(states.begin(), states.end(),
                                       [state](const auto& each) { return each.first == state; });
        BaseState::SavedState saved;
        if (twice || !state->ReadSaved(chunky, saved))
        {
            dbTracef("SIM -- StateProcessor::Load - saved state %d (%s) refused", id,
                     state->GetName());
            return false;
        }
        states.emplace_back(state, std::move(saved));
        chunky.PopChunk();
    }
    chunky.PopChunk();

    // Everything read: now the controller changes.
    for (BaseState* state : m_controller.GetStates())
    {
        state->Deactivate();
    }
    // Done before the full restores, so a state found in both lists ends up with what Restore
    // gives it. A refusal here is only traced and does not fail the load.
    for (const auto& [state, members] : kept)
    {
        if (!state->IsActive() && !state->RestoreMembers(members))
        {
            dbTracef("SIM -- StateProcessor::Load - the kept members of state %d (%s) are refused",
                     state->GetStateID(), state->GetName());
        }
    }
    for (auto& [state, saved] : states)
    {
        state->Restore(std::move(saved));
    }
    m_current = runningID >= 0 ? m_controller.QIStateAny(runningID) : nullptr;
    // This happens when the running state was one that is not to be saved: its id is in SPRC but
    // no STAT folder restored it.
    if (m_current != nullptr && !m_current->IsActive())
    {
        dbTracef("SIM -- StateProcessor::Load - running state %d was not saved; none runs",
                 runningID);
        m_current = nullptr;
    }
    // If the save names state 12 as running and it could not be brought back, the flag is raised
    // whatever was saved, so the next Update takes a queued command or the default state. With -1
    // the saved flag alone decides.
    m_processingRequired = processingRequired || (runningID >= 0 && m_current == nullptr);
    WorldCommandQueue& queue = m_controller.GetCommandQueue();
    // What was queued before the load is dropped, then the saved commands go in in their saved
    // order.
    queue.Clear();
    for (const WorldCommand& command : queued)
    {
        queue.Push(command);
    }
    if (current != nullptr)
    {
        queue.SetCurrent(*current);
    }
    else
    {
        // Without a saved current command, one left from before the load must not remain.
        queue.ClearCurrent();
    }
    return true;
}
