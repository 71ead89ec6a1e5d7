#pragma once

// Runs the states of one controller: hands commands to the running state or, through the
// prioritiser, to the state that takes them; updates the running state each step; when it
// ends, completes the receiver's current command and offers the next queued command, else
// starts the controller's default state.
//
// The prioritiser routes a command first: a stop command the running state declines drops the
// queued commands, leaves the running state and starts the default state; a flush command only
// drops the queued commands; some commands never reach a state. The processor starts a state of
// its own accord (the default state) only when the prioritiser's CanTakeNewState allows it.
//
// It runs in a step when a state runs, and otherwise only when processing was marked required
// (a state ended, RefreshStateProcessingRequired, a command queued).

class BaseState;
class CommandPrioritizer;
class ControllerBase;
class WorldCommand;

namespace fs
{
class Chunky;
}

class StateProcessor
{
public:
    explicit StateProcessor(ControllerBase& controller);
    StateProcessor(const StateProcessor&) = delete;
    StateProcessor& operator=(const StateProcessor&) = delete;

    // Not owned; null: no state takes a command.
    void SetPrioritizer(CommandPrioritizer* prioritizer) { m_prioritizer = prioritizer; }
    CommandPrioritizer* GetPrioritizer() const { return m_prioritizer; }

    // The running state takes the command, else the prioritiser's state starts with it (and it
    // becomes the receiver's current command). True when a state took it.
    bool ProcessCommand(const WorldCommand& command);
    // Leaves the running state and enters `state` with the command (may be null).
    void ChangeStateNow(BaseState* state, const WorldCommand* command);
    // The same without a command; `beginEntry` false only switches, without entering.
    void InternalChangeStateNow(BaseState* state, bool beginEntry);
    BaseState* GetCurrentState() const;
    // Leaves the running state at once as a failed run: its command is dropped and the next
    // queued command (else the default state) is taken in the next step. Nothing when none runs.
    void AbortCurrentState();

    // The step.
    void Update();
    void SetProcessingRequired() { m_processingRequired = true; }
    bool IsProcessingRequired() const { return m_processingRequired; }

    // Saving: a folder "STPR" with the running state's id, the processing mark and the command
    // queue, then the running state and the states nested in it that ShouldBeSaved, each its id
    // and its BaseState::Save. Nothing is written while there is nothing to keep.
    void Save(fs::Chunky& chunky) const;
    // Reads the "STPR" folder that comes next. Every chunk is checked before anything changes;
    // then the states running before are stopped without a word, the saved ones go on where
    // they were and the queue is the saved one. False (traced) on a version it does not know, a
    // state refusing its chunk, a state saved twice or more queued commands than a queue holds;
    // a saved state the controller lacks is skipped (traced). Truncated chunks throw
    // fs::ByteStream::Exception.
    bool Load(fs::Chunky& chunky);

private:
    void OnStateEnded();
    bool MayStartOwnState() const;
    // The controller's default state unless it runs already or the prioritiser forbids it.
    void StartDefaultState();
    void Stop();

    ControllerBase& m_controller;
    CommandPrioritizer* m_prioritizer = nullptr;
    BaseState* m_current = nullptr;
    bool m_processingRequired = false;
};

// The names the game uses for the processors of its entities and squads: one class serves both.
using EntityStateProcessor = StateProcessor;
using SquadStateProcessor = StateProcessor;
