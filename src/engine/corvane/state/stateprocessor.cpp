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
    const CommandPrioritizer::CommandRoute route = m_prioritizer != nullptr
                                                       ? m_prioritizer->RouteCommand(command)
                                                       : CommandPrioritizer::CR_States;
    if (route == CommandPrioritizer::CR_NotForStates)
    {
        return false;
    }
    if (route == CommandPrioritizer::CR_FlushQueue)
    {
        m_controller.GetCommandQueue().Clear();
        return true;
    }
    if (BaseState* running = GetCurrentState())
    {
        if (running->EverAcceptsCommands() && running->ProcessCommand(command))
        {
            return true;
        }
    }
    if (route == CommandPrioritizer::CR_Stop)
    {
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
    if (state->IsActive())
    {
        m_controller.GetCommandQueue().SetCurrent(command);
    }
    return true;
}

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
    if (fallback != nullptr && fallback != GetCurrentState())
    {
        InternalChangeStateNow(fallback, true);
    }
}

void StateProcessor::Stop()
{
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
        StartDefaultState();
    }
}
