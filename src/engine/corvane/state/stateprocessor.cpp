#include "engine/corvane/state/stateprocessor.h"

#include <memory>

#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/state/commandprioritizer.h"
#include "engine/corvane/worldcommand.h"

StateProcessor::StateProcessor(ControllerBase& controller) : m_controller(controller) {}

BaseState* StateProcessor::GetCurrentState() const
{
    return m_current != nullptr && m_current->IsActive() ? m_current : nullptr;
}

bool StateProcessor::ProcessCommand(const WorldCommand& command)
{
    if (BaseState* running = GetCurrentState())
    {
        if (running->ProcessCommand(command))
        {
            return true;
        }
    }
    BaseState* state =
        m_prioritizer != nullptr ? m_prioritizer->SelectState(m_controller, command) : nullptr;
    if (state == nullptr)
    {
        return false;
    }
    ChangeStateNow(state, &command);
    if (state->IsActive())
    {
        m_controller.GetCommandQueue().SetInflight(command);
    }
    return true;
}

void StateProcessor::ChangeStateNow(BaseState* state, const WorldCommand* command)
{
    if (BaseState* running = GetCurrentState())
    {
        running->Exit();
    }
    m_controller.GetCommandQueue().ClearInflight();
    m_current = state;
    if (state != nullptr)
    {
        state->Enter(command);
        if (!state->IsActive())
        {
            m_processingRequired = true;
        }
    }
}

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

void StateProcessor::OnStateEnded()
{
    m_current = nullptr;
    m_controller.GetCommandQueue().ClearInflight();
    m_processingRequired = true;
}

void StateProcessor::Update()
{
    if (BaseState* running = GetCurrentState())
    {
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
    m_processingRequired = false;
    WorldCommandQueue& queue = m_controller.GetCommandQueue();
    while (GetCurrentState() == nullptr)
    {
        std::unique_ptr<WorldCommand> next = queue.PopNext();
        if (next == nullptr)
        {
            break;
        }
        m_controller.AcceptCommand(*next);
    }
    if (GetCurrentState() == nullptr)
    {
        if (BaseState* fallback = m_controller.GetDefaultState())
        {
            InternalChangeStateNow(fallback, true);
        }
    }
}
