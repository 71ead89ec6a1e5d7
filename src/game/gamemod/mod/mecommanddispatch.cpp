/*
 * Carries the visual half of the commands from the simulation to the main thread. Post gives the
 * animator dispatch queue a call that holds its own copy of the record; when the call runs, it
 * passes that copy to whichever executor is installed at that moment. Execute then switches the
 * quiet functions and the visual physics, or applies an impulse.
 */
#include "game/gamemod/mod/mecommanddispatch.h"

#include "game/gameengine/dcainterface.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"

namespace MECommand
{
namespace
{
// Main thread only (the executor is installed and used there).
DispatchExecutor* g_executor = nullptr;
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
            // The flag remembers that a quiet begin itself turned the physics off, so an end never
            // enables physics that was already disabled before. Begins are not counted: after two
            // in a row, the first end enables it again.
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
    // Counts the post, even if no executor is installed when the call runs.
    ++m_posted;
    AnimatorDispatch::Instance().IssueCall(
        [record]
        {
            if (DispatchExecutor* executor = DispatchExecutor::Instance())
            {
                executor->Execute(record);
            }
        });
}
}  // namespace MECommand
