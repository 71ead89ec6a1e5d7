#include "game/gamemod/ai/aitaskstate.h"

#include <algorithm>
#include <utility>

namespace
{
bool IsSpecial(int32_t id)
{
    return id >= AITaskState::STATE_DONE && id <= AITaskState::STATE_START;
}
}  // namespace

void AITaskState::AddState(int32_t id, std::string_view name)
{
    Record record;
    record.id = id;
    const size_t length = std::min(name.size(), kMaxNameLength);
    std::copy_n(name.begin(), length, record.name.begin());
    AddState(std::move(record));
}

void AITaskState::AddState(Record record)
{
    record.name[kMaxNameLength] = '\0';
    m_states.push_back(std::move(record));
}

const AITaskState::Record* AITaskState::FindState(int32_t id) const
{
    const auto at = std::find_if(m_states.begin(), m_states.end(),
                                 [id](const Record& record) { return record.id == id; });
    return at != m_states.end() ? &*at : nullptr;
}

bool AITaskState::EnterState(int32_t id)
{
    const Record* record = IsSpecial(id) ? nullptr : FindState(id);
    if (record == nullptr)
    {
        return false;
    }
    m_currentState = id;
    if (record->enter)
    {
        record->enter(*this);
    }
    return true;
}

int32_t AITaskState::Step()
{
    const Record* record = IsSpecial(m_currentState) ? nullptr : FindState(m_currentState);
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
                result = EnterState(next) ? SR_Running : SR_Done;
                break;
        }
    }
    m_lastResult = result;
    return result;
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
    static constexpr int32_t kStates[] = {STATE_STAY, STATE_REPEAT, STATE_DONE_KEEP_INERTIA,
                                          STATE_DONE};
    return result >= 0 && result <= 3 ? kStates[result] : STATE_DONE;
}
