/*
 * Runs a list of sub-actions through a private updater: StartOn picks between the updater's owner
 * and no-owner entry points from the kind of the state's owner, and Update advances what was added
 * until the updater is empty.
 */
#include "game/gamemod/simulation/actions/subactionstate.h"

#include "game/gamemod/simulation/actions/targetvalidation.h"

SubActionState::SubActionState(const char* name, const Target& owner, const Target& target,
                               const ActionExecuteContext& context)
    : Action(owner, target), m_name(name), m_context(context)
{
}

SubActionState::~SubActionState()
{
    m_updater.Clear();
}

void SubActionState::Start(const ActionList& list, const ActionExecuteContext& context,
                           bool withoutOwner)
{
    StartOn(list, context, withoutOwner, GetTarget());
}

void SubActionState::StartOn(const ActionList& list, const ActionExecuteContext& context,
                             bool withoutOwner, const Target& target)
{
    const Target::Kind kind = GetOwner().GetKind();
    if (kind == Target::TK_None || kind == Target::TK_Invalid)
    {
        // TK_Invalid is handled like no owner at all, so the state holds a reset owner afterwards,
        // even when nothing is started.
        MutableOwner().Reset();
        if (withoutOwner)
        {
            m_updater.AddActionListNoOwner(list, target);
        }
        return;
    }
    const ConstOwnerPointer owner = TargetAsOwner(GetOwner());
    if (IsOwnerValid(owner))
    {
        m_updater.AddActionList(list, owner, target, context, 3);
    }
}

bool SubActionState::Update()
{
    // Emptiness is read after the update, so the state ends in the same update as its last
    // sub-action.
    m_updater.Update();
    return !m_updater.IsEmpty();
}

void SubActionState::AppendDebugDetails(std::string& text) const
{
    m_updater.GetDebugString(text);
}
