/*
 * Describes the trigger that plays on its owner, so it narrows the inherited target test to entity
 * owners with an entity or squad target. Execute and RestoreRunning are overridden as well, to
 * create the on-executer form.
 */
#include "game/gamemod/simulation/actions/triggerdcaactiononexecuterinfo.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/actions/triggerdcaactiononexecuter.h"

bool TriggerDcaActionOnExecuterInfo::CheckTarget(const ConstOwnerPointer& owner,
                                                 const Target& target) const
{
    // The owner must be an entity that still exists, because its animator is the one that plays.
    const Entity* executer = owner.GetEntity();
    if (owner.GetKind() != OwnerPointer::OP_Entity || executer == nullptr)
    {
        return false;
    }
    switch (target.GetKind())
    {
        case Target::TK_Entity:
            return target.GetEntity() != executer;
        case Target::TK_Squad:
            // A squad is accepted without looking at its members, so an empty one passes too and
            // then starts nothing.
            return true;
        default:
            return false;
    }
}

std::unique_ptr<Action> TriggerDcaActionOnExecuterInfo::Execute(
    const ConstOwnerPointer& owner, const Target& target, const ActionExecuteContext& context) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    return std::make_unique<TriggerDcaActionOnExecuter>(OwnerAsTarget(owner), target, *this,
                                                        context);
}

std::unique_ptr<Action> TriggerDcaActionOnExecuterInfo::RestoreRunning(const Target& owner,
                                                                       const Target& target,
                                                                       fs::Chunky& chunky) const
{
    // The last argument selects the on-executer form and has to agree with the true that
    // TriggerDcaActionOnExecuter passes to its base constructor.
    return TriggerDcaAction::Restore(owner, target, *this, chunky, true);
}
