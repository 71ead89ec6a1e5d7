/*
 * While active, routes order presses to Cancel and select presses to Pick, both of which answer
 * through callbacks shared with the targeting binding.
 */
#include "game/gamemodui/bindings/targetpicksm.h"

#include "game/gamemodui/bindings/worldviewactionmap.h"
#include "game/gamemodui/bindings/worldviewcontext.h"

TargetPickSM::TargetPickSM(const WorldViewContext& context, TargetingCallbacks& callbacks)
    : m_context(context), m_callbacks(callbacks)
{
}

bool TargetPickSM::OnInput(const Plat::InputEvent& event)
{
    const WorldViewActionMap* actions = m_context.actions;
    if (!m_active || actions == nullptr ||
        (event.type != Plat::InputEvent_KeyPress && event.type != Plat::InputEvent_DoubleClick))
    {
        return false;
    }
    // The order action is tested first, so an event bound to both actions cancels.
    if (actions->IsActionEvent(WorldViewActionMap::kOrder, event))
    {
        Cancel();
        return true;
    }
    if (actions->IsActionEvent(WorldViewActionMap::kSelect, event))
    {
        // The press is consumed whatever the pick callback answers.
        Pick();
        return true;
    }
    return false;
}

bool TargetPickSM::Pick()
{
    if (!m_callbacks.pick)
    {
        return true;
    }
    NewSelectionCL* selection =
        m_callbacks.selection != nullptr ? m_callbacks.selection : m_context.selection;
    Math::Vector3f position;
    // A miss still reaches the callback, with a zero position and false as the flag.
    const bool hit = WorldView::PickWorldPoint(selection, position);
    UIEntity* entity = WorldView::GetHoveredUIEntity(selection);
    // The callback may end the targeting and so replace the stored callbacks.
    const auto pick = m_callbacks.pick;
    return pick(position, entity, hit);
}

void TargetPickSM::Cancel()
{
    if (!m_callbacks.cancel)
    {
        return;
    }
    // The copy keeps the running function alive if the callback reassigns the stored one.
    const auto cancel = m_callbacks.cancel;
    cancel();
    m_callbacks.cancel = nullptr;
    m_callbacks.pick = nullptr;
}
