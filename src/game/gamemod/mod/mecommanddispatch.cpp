#include "game/gamemod/mod/mecommanddispatch.h"

#include <utility>

#include "game/gameengine/dcainterface.h"
#include "shared/assist/taskinterface.h"

namespace MECommand
{
namespace
{
DispatchExecutor* g_executor = nullptr;

class DispatchTask : public TaskInterface::Task
{
public:
    explicit DispatchTask(const DispatchRecord& record) : m_record(record) {}
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override
    {
        if (DispatchExecutor* executor = DispatchExecutor::Instance())
        {
            executor->Execute(m_record);
        }
    }

private:
    DispatchRecord m_record;
};
}  // namespace

void DispatchExecutor::Execute(const DispatchRecord& record)
{
    switch (record.kind)
    {
        case DispatchRecord::DR_QuietBegin:
        case DispatchRecord::DR_QuietEnd:
        {
            const bool begin = record.kind == DispatchRecord::DR_QuietBegin;
            if (m_dca != nullptr)
            {
                for (const char* name : kQuietFunctions)
                {
                    m_dca->SetCommandFunctionOption(name, begin ? 1 : 0);
                }
            }
            if (m_physics == nullptr)
            {
                break;
            }
            if (begin && m_physics->IsEnabled())
            {
                m_physics->SetEnabled(false);
                m_physicsDisabledByQuiet = true;
            }
            else if (!begin && m_physicsDisabledByQuiet)
            {
                m_physics->SetEnabled(true);
                m_physicsDisabledByQuiet = false;
            }
            break;
        }
        case DispatchRecord::DR_SphereImpulse:
            if (m_physics != nullptr)
            {
                m_physics->ApplySphereImpulse(record.point, record.radius, record.centreStrength,
                                              record.outerStrength);
            }
            break;
    }
}

void DispatchExecutor::SetInstance(DispatchExecutor* executor)
{
    g_executor = executor;
}

DispatchExecutor* DispatchExecutor::Instance()
{
    return g_executor;
}

void DispatchQueue::Post(const DispatchRecord& record)
{
    if (m_tasks != nullptr)
    {
        m_tasks->AddTask(std::make_unique<DispatchTask>(record));
        return;
    }
    m_pending.push_back(record);
}

std::vector<DispatchRecord> DispatchQueue::TakePending()
{
    return std::exchange(m_pending, {});
}
}  // namespace MECommand
