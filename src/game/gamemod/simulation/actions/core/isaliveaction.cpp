/*
 * Drives an owned action, and no longer calls its Update once its target is unset.
 */
#include "game/gamemod/simulation/actions/core/isaliveaction.h"

// The base is built before the move into m_wrapped, so `wrapped` still holds the action when its
// owner and target are read; it must not be null.
IsAliveAction::IsAliveAction(std::unique_ptr<Action> wrapped)
    : Action(wrapped->GetOwner(), wrapped->GetTarget()), m_wrapped(std::move(wrapped))
{
}

bool IsAliveAction::Update()
{
    return m_wrapped->GetTarget().IsSet() && m_wrapped->Update();
}

void IsAliveAction::AppendDebugDetails(std::string& text) const
{
    text += "Child:";
    m_wrapped->GetDebugString(text);
}
