#pragma once

// The state machine under every computer-player task and sub-machine: a table of named states,
// each with its operations, the current state and the last step's result. A state's Update
// names the next state: one of the table (entered, also when it is the current one) or one of
// the special ids. One step answers 0 keep running, 1 keep running and step again this tick,
// 2 ended keeping the squad's movement, 3 ended. The machine never calls a state's Exit: an
// owner that leaves a state by other means calls ExitCurrentState first.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"

class AISquad;

class AITaskState
{
public:
    // Special state ids, never in a table.
    static constexpr int32_t STATE_START = 0x7FFFFFFF;
    static constexpr int32_t STATE_STAY = 0x7FFFFFFE;
    static constexpr int32_t STATE_REPEAT = 0x7FFFFFFD;
    static constexpr int32_t STATE_DONE_KEEP_INERTIA = 0x7FFFFFFC;
    static constexpr int32_t STATE_DONE = 0x7FFFFFFB;
    // Step results.
    enum StepResult : int32_t
    {
        SR_Running = 0,
        SR_Repeat = 1,
        SR_DoneKeepInertia = 2,
        SR_Done = 3,
    };
    // The tactic class a state runs in (AITacticClass); 6 none.
    static constexpr int32_t kNoTacticClass = 6;
    static constexpr size_t kMaxNameLength = 47;

    // One state of the table; an operation left empty does the default.
    struct Record
    {
        int32_t id = 0;
        std::function<void(AITaskState&)> enter;
        std::function<int32_t(AITaskState&)> update;  // empty: STATE_STAY
        std::function<bool(AITaskState&, const AISquad*, Math::Vector3f&)> getTargetPosition;
        std::function<int32_t(AITaskState&)> getTacticClass;
        std::function<bool(AITaskState&)> canShuffle;
        std::function<void(AITaskState&)> exit;
        std::function<void(AITaskState&)> debugRender;
        std::function<void(AITaskState&, std::string&)> appendDebugText;
        std::array<char, kMaxNameLength + 1> name{};
    };

    AITaskState() = default;
    virtual ~AITaskState() = default;
    AITaskState(const AITaskState&) = delete;
    AITaskState& operator=(const AITaskState&) = delete;

    // The id of the machine's first state.
    virtual int32_t GetInitialState() const = 0;
    virtual void AppendDebugHeader(std::string&) const {}
    virtual void AppendDebugSummary(std::string&) const {}
    virtual void AppendDebugDetails(std::string&) const {}

    // 0x7FFFFFFB to 0x7FFFFFFF.
    static bool IsSpecialStateID(int32_t id) { return id >= STATE_DONE && id <= STATE_START; }

    // Appends a state (a name longer than 47 characters is cut there); a special id is refused.
    void AddState(int32_t id, std::string_view name);
    void AddState(Record record);
    const Record* FindState(int32_t id) const;
    // The record of the current state, null while it is special or missing from the table.
    const Record* GetCurrentRecord() const;
    // Special ids and ids missing from the table fail; otherwise Enter runs and the id becomes
    // current.
    bool EnterState(int32_t id);
    // Enters GetInitialState; false when that is special or missing from the table.
    bool BeginMachine();
    // One step of the current state (see the class comment); 3 for a special or unknown current
    // state.
    int32_t Step();
    // Calls the current state's Exit; nothing while the current state is special.
    void ExitCurrentState();
    // Puts the machine back to STATE_START or STATE_DONE, calling no operation of a state.
    void SetCurrentState(int32_t id) { m_currentState = id; }
    void SetLastResult(int32_t result) { m_lastResult = result; }
    // Header, the current state's name and a space, summary, a line feed, details, then the
    // current state's own text.
    void AppendDebugText(std::string& text);
    // The current state's debug drawing; nothing while it is special.
    void DebugRender();
    // "STATE_START", "STATE_DONE", "STATE_DONE_KEEP_INERTIA" for those ids, else the state's
    // name, else an empty text.
    std::string GetStateName(int32_t id) const;
    // What a parent state returns for a sub-machine's step result.
    static int32_t StepResultToState(int32_t result);
    // "tactic_Combat" ... "tactic_SniperStealthy" for 0 to 5, else "invalid".
    static const char* GetTacticClassName(int32_t tacticClass);

    int32_t GetCurrentState() const { return m_currentState; }
    int32_t GetLastResult() const { return m_lastResult; }
    const std::vector<Record>& GetStates() const { return m_states; }

private:
    int32_t m_currentState = STATE_START;
    int32_t m_lastResult = SR_Running;
    std::vector<Record> m_states;
};
