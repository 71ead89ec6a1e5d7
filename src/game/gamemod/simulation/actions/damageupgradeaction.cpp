/*
 * Runs the inherited damage action behind a target check and drops the action it returns, so the
 * result is null whether or not it ran.
 */
#include "game/gamemod/simulation/actions/damageupgradeaction.h"

std::unique_ptr<Action> DamageUpgradeAction::Execute(const ConstOwnerPointer& owner,
                                                     const Target& target,
                                                     const ActionExecuteContext&) const
{
    if (CheckTarget(owner, target))
    {
        DamageAction::Execute(owner, target, DefaultActionExecuteContext());
    }
    return nullptr;
}
