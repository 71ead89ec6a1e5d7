#pragma once

// The base of entity and squad states: a small machine of internal states, each with a handler
// that hears the state's events and answers the internal state to go to, NO_TRANSITION or
// END_STATE. An internal state is plain, runs a nested state of the same controller until it
// ends, or waits a number of ticks. News (SEV_News): a nested internal state hears it after each
// update of the nested state, done false while it runs and true once when it has ended (at the
// first update when the nested state is missing or had no internal state to start in); a timed
// one hears it once, done true, at the update that runs the timer out (the first update for a
// value of 0 or 1).
//
// A transition delivers SEV_Exit (with the next internal state) to the state left, then
// SEV_Enter to the state entered, whose answer may lead on at once. END_STATE leaves the whole
// state: SEV_Exit carries END_STATE.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/util/recycledblocks.h"

class ControllerBase;
class CRCBlock;
class WorldCommand;
struct SimEvent;

namespace fs
{
class Chunky;
}

class BaseState
{
public:
    static constexpr int32_t NO_TRANSITION = -1;
    static constexpr int32_t END_STATE = -2;

    enum InternalKind : int32_t
    {
        IK_Plain = 0,
        IK_Nested = 1,  // value: the id of the nested state
        IK_Timed = 2,   // value: ticks
    };

    enum EventType : int32_t
    {
        SEV_Enter = 0,  // of a nested kind, after the nested state was entered
        SEV_Update = 1,
        SEV_Exit = 2,             // nextState: where the machine goes (END_STATE: leaves)
        SEV_ExitRequested = 3,    // once, at the first update after RequestExit
        SEV_PreUpdate = 4,        // before the nested state's own update
        SEV_News = 5,             // done: false while the nested state runs, true once
        SEV_ControllerEvent = 6,  // controllerEvent: the event the controller received
    };

    struct Event
    {
        EventType type = SEV_Update;
        int32_t nextState = NO_TRANSITION;
        bool done = false;
        const SimEvent* controllerEvent = nullptr;
    };
    using Handler = std::function<int32_t(const Event& event)>;

    BaseState(int32_t stateID, const char* name);
    virtual ~BaseState();
    // Made and destroyed every few frames: its blocks are recycled.
    AFL2_RECYCLED_ALLOCATION
    BaseState(const BaseState&) = delete;
    BaseState& operator=(const BaseState&) = delete;

    int32_t GetStateID() const { return m_stateID; }
    const char* GetName() const { return m_name; }

    // The first internal state added is where the state begins. Ids need not be contiguous or
    // ascending; adding an id again replaces that internal state in its place.
    void AddInternalState(int32_t id, int32_t value, InternalKind kind, Handler handler,
                          const char* name);

    // Driven by the state processor (or by a parent state for a nested one)
    // Starts at the internal state Begin answers; the command (may be null) is kept while the
    // state runs. A Begin answer of NO_TRANSITION, or an id not added, ends the state at once.
    virtual void Enter(const WorldCommand* command);
    // The internal state to start in for the command (may be null); the first added by default.
    virtual int32_t Begin(const WorldCommand* command);
    // One tick; true once the state has ended (also when it was not running).
    virtual bool Update();
    // Asks the state to leave; its handler hears SEV_ExitRequested at the next update.
    void RequestExit() { m_exitRequested = true; }
    // Leaves at once.
    void Exit();
    // A command for the running state: true when it takes it; none by default.
    virtual bool ProcessCommand(const WorldCommand& command);
    // False for a state that no command may reach while it runs; true by default.
    virtual bool EverAcceptsCommands() const { return true; }
    // Whether the state wants its update: while it runs.
    virtual bool NeedsUpdate() const { return m_active; }
    // The internal state a restored state resumes in: the current one.
    virtual int32_t GetRestoreStateID() const { return m_current; }
    // Whether a saved game keeps the state: while it runs.
    virtual bool ShouldBeSaved() const { return m_active; }
    // Moves the running state to an added internal state (as a handler's answer would); false
    // when the state does not run or has no internal state of that id.
    virtual bool ProcessTransition(int32_t internalID);
    // Appends "<name> (<internal state name>)" to a debug text.
    virtual void AppendDebugString(std::string& text) const;
    // The state's developer drawing (debug-render channels); the game's states draw their own,
    // the core's part draws nothing.
    virtual void DebugRender() const {}
    void OnControllerEvent(const SimEvent& event);

    // Queries
    bool IsActive() const { return m_active; }
    // The internal state, NO_TRANSITION when not running.
    int32_t GetCurrentState() const { return m_current; }
    bool IsExitRequested() const { return m_exitRequested; }
    // True while the final SEV_Exit is delivered and after.
    bool IsEnding() const { return m_ending; }
    bool IsBusy() const { return m_busy; }
    void SetBusy(bool busy) { m_busy = busy; }
    // The nested state while an internal state of kind IK_Nested runs, else null.
    BaseState* GetActiveSubstate() const;
    void RequestSubstateExit();
    // The command the state was entered with, null without one.
    const WorldCommand* GetCommand() const { return m_hasCommand ? m_command.get() : nullptr; }
    int32_t GetTimerLeft() const { return m_timer; }

    // The section "BaseState": "StateID", "Internal", "ExitRequested", "TimerLeft".
    virtual void GetSyncToken(CRCBlock& block) const;

    // Saving: the core's bookkeeping of a running state, and the bytes of the members a state
    // keeps of its own (SaveMembers), given back after the bookkeeping (RestoreMembers).
    struct SavedState
    {
        int32_t stateID = 0;
        int32_t internal = NO_TRANSITION;  // GetRestoreStateID
        int32_t timer = 0;
        bool exitRequested = false;
        bool exitDelivered = false;
        bool newsDelivered = false;
        bool busy = false;
        std::unique_ptr<WorldCommand> command;
        std::vector<uint8_t> members;
    };
    // Data chunk "BSTA" with the saved form's fields in that order (the command behind a bool),
    // then, when the state keeps members of its own, a data chunk "BMEM" (length, bytes).
    virtual void Save(fs::Chunky& chunky) const;
    // ReadSaved then Restore; false, the state unchanged, when the chunk is refused.
    virtual bool Load(fs::Chunky& chunky);
    // Reads "BSTA": false (traced) for a chunk version it does not know, another state's id, an
    // internal state not added, a timer that internal state cannot have or a refused command.
    // A truncated chunk throws fs::ByteStream::Exception.
    bool ReadSaved(fs::Chunky& chunky, SavedState& saved) const;
    // Runs the state from its saved form, in the saved internal state, without any handler
    // hearing of it (a loaded state goes on; it is not entered again).
    void Restore(SavedState saved);
    // Called at the end of Restore: a state whose own values a load does not bring back may
    // take them from its command again. Nothing by default.
    virtual void OnRestored() {}
    // A state's own members in a saved game (none by default), and taking them back during
    // Restore, before OnRestored; false refuses the bytes (traced; the state runs on as the
    // bookkeeping alone brings it back).
    virtual std::vector<uint8_t> SaveMembers() const { return {}; }
    virtual bool RestoreMembers(std::span<const uint8_t> bytes) { return bytes.empty(); }
    // The count a saved timer of the timed internal state `internal` may run from: the value
    // it was added with, unless the state keeps that count among its saved `members`.
    virtual int32_t SavedTimedValue(int32_t /*internal*/, int32_t added,
                                    std::span<const uint8_t> /*members*/) const
    {
        return added;
    }
    // Whether others read the state's members while it does not run (what its last run left):
    // a saved game then keeps them for the idle state too, through SaveMembers and
    // RestoreMembers, without running it. False by default.
    virtual bool KeepsMembersWhenIdle() const { return false; }
    // Stops the state without any handler hearing of it (loading drops what was running).
    void Deactivate();

    ControllerBase* GetController() const { return m_controller; }
    void SetController(ControllerBase* controller) { m_controller = controller; }

private:
    // Internal states live and die with the state: their storage is recycled. Names are
    // interned once per text (a state or internal state name is a name from the code), so
    // making a state copies none.
    struct InternalState
    {
        int32_t id;
        int32_t value;
        InternalKind kind;
        Handler handler;
        const char* name;
    };

    const InternalState* FindInternal(int32_t id) const;
    int32_t Deliver(const Event& event);
    // Follows the answers of the handlers until one answers NO_TRANSITION or the state ends.
    void Follow(int32_t answer);
    // Leaves the current internal state towards `next` (SEV_Exit, the nested state's exit).
    void LeaveCurrent(int32_t next);
    // Sets up the current internal state's nested state or timer; answers its SEV_Enter.
    int32_t EnterCurrent();
    // Copies the command into the kept record (also when it is that record).
    void KeepCommand(const WorldCommand& command);

    int32_t m_stateID;
    const char* m_name;  // interned
    std::vector<InternalState, RecyclingAllocator<InternalState>> m_internal;
    ControllerBase* m_controller = nullptr;
    // The command the state runs for. The record is made at the state's first command and
    // reused after, so that entering a state takes no heap memory once warm.
    std::unique_ptr<WorldCommand> m_command;
    bool m_hasCommand = false;
    int32_t m_current = NO_TRANSITION;
    int32_t m_timer = 0;
    bool m_active = false;
    bool m_exitRequested = false;
    bool m_exitDelivered = false;
    bool m_ending = false;
    bool m_busy = false;
    bool m_newsDelivered = false;
};
