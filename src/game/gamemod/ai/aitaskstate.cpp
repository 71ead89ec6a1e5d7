/*
 * Keeps a table of states built from callbacks and moves between them by id. Each step runs the
 * current record's update and reads its answer: a special id becomes a step result, any other id
 * is entered at once, within the same step. Entry, stepping and debug output find their record by
 * id, so the table has to be filled before BeginMachine can succeed.
 */
#include "game/gamemod/ai/aitaskstate.h"

#include <algorithm>
#include <utility>

void AITaskState::AddState(int32_t id, std::string_view name)
{
    Record record;
    record.id = id;
    // The record's name starts zero-filled, so copying at most kMaxNameLength characters leaves a
    // terminator behind them.
    const size_t length = std::min(name.size(), kMaxNameLength);
    std::copy_n(name.begin(), length, record.name.begin());
    AddState(std::move(record));
}

void AITaskState::AddState(Record record)
{
    if (IsSpecialStateID(record.id))
    {
        return;
    }
    // A caller may hand in a record with all 48 bytes used. GetStateName reads up to the first
    // zero, so the last byte is forced to zero.
    record.name[kMaxNameLength] = '\0';
    m_states.push_back(std::move(record));
}

const AITaskState::Record* AITaskState::FindState(int32_t id) const
{
    // With a duplicate id the record added first wins, and the later one is never found.
    const auto at = std::find_if(m_states.begin(), m_states.end(),
                                 [id](const Record& record) { return record.id == id; });
    return at != m_states.end() ? &*at : nullptr;
}

const AITaskState::Record* AITaskState::GetCurrentRecord() const
{
    return IsSpecialStateID(m_currentState) ? nullptr : FindState(m_currentState);
}

bool AITaskState::EnterState(int32_t id)
{
    const Record* record = IsSpecialStateID(id) ? nullptr : FindState(id);
    if (record == nullptr)
    {
        return false;
    }
    // Set before the enter callback runs, so the callback sees its own state as current. The
    // callback must not add states: record points into m_states, which may reallocate.
    m_currentState = id;
    if (record->enter)
    {
        record->enter(*this);
    }
    return true;
}

bool AITaskState::BeginMachine()
{
    return EnterState(GetInitialState());
}

int32_t AITaskState::Step()
{
    const Record* record = GetCurrentRecord();
    int32_t result = SR_Done;
    if (record != nullptr)
    {
        const int32_t next = record->update ? record->update(*this) : STATE_STAY;
        switch (next)
        {
            case STATE_DONE:
                result = SR_Done;
                break;
            case STATE_DONE_KEEP_INERTIA:
                result = SR_DoneKeepInertia;
                break;
            case STATE_REPEAT:
                result = SR_Repeat;
                break;
            case STATE_STAY:
                result = SR_Running;
                break;
            default:
                // An id missing from the table ends the machine with SR_Done while m_currentState
                // stays at the state that answered. The special answers above leave it unchanged
                // too.
                result = EnterState(next) ? SR_Running : SR_Done;
                break;
        }
    }
    m_lastResult = result;
    return result;
}

void AITaskState::ExitCurrentState()
{
    const Record* record = GetCurrentRecord();
    if (record != nullptr && record->exit)
    {
        record->exit(*this);
    }
}

void AITaskState::AppendDebugText(std::string& text)
{
    AppendDebugHeader(text);
    text += GetStateName(m_currentState);
    text += ' ';
    AppendDebugSummary(text);
    text += '\n';
    AppendDebugDetails(text);
    const Record* record = GetCurrentRecord();
    if (record != nullptr && record->appendDebugText)
    {
        record->appendDebugText(*this, text);
    }
}

void AITaskState::DebugRender()
{
    const Record* record = GetCurrentRecord();
    if (record != nullptr && record->debugRender)
    {
        record->debugRender(*this);
    }
}

std::string AITaskState::GetStateName(int32_t id) const
{
    switch (id)
    {
        case STATE_START:
            return "STATE_START";
        case STATE_DONE:
            return "STATE_DONE";
        case STATE_DONE_KEEP_INERTIA:
            return "STATE_DONE_KEEP_INERTIA";
        default:
            break;
    }
    const Record* record = FindState(id);
    return record != nullptr ? std::string(record->name.data()) : std::string();
}

int32_t AITaskState::StepResultToState(int32_t result)
{
    // Indexed by StepResult, so the order must follow that enum: result 2, for example, gives
    // STATE_DONE_KEEP_INERTIA.
    static constexpr int32_t kStates[] = {STATE_STAY, STATE_REPEAT, STATE_DONE_KEEP_INERTIA,
                                          STATE_DONE};
    return result >= 0 && result <= 3 ? kStates[result] : STATE_DONE;
}

const char* AITaskState::GetTacticClassName(int32_t tacticClass)
{
    static constexpr const char* kNames[] = {"tactic_Combat",     "tactic_OnTask",
                                             "tactic_Moving",     "tactic_CombatAtTarget",
                                             "tactic_SniperFast", "tactic_SniperStealthy"};
    return tacticClass >= 0 && tacticClass < kNoTacticClass ? kNames[tacticClass] : "invalid";
}
