/*
 * Starts the action on the executer's animator once per target entity, a squad giving one start
 * for each member. Every start is recorded against the executer, so the inherited stop has to look
 * for it there and not on the target.
 */
#include "game/gamemod/simulation/actions/triggerdcaactiononexecuter.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

void TriggerDcaActionOnExecuter::Trigger()
{
    const Target& target = GetTarget();
    if (target.GetKind() == Target::TK_Entity)
    {
        PlayOn(*target.GetEntity());
    }
    else if (target.GetKind() == Target::TK_Squad)
    {
        for (const Entity* member : GetSquadMembers(target.GetSquad(), false))
        {
            PlayOn(*member);
        }
    }
}

void TriggerDcaActionOnExecuter::PlayOn(const Entity& target)
{
    const Entity* executer =
        GetOwner().GetKind() == Target::TK_Entity ? GetOwner().GetEntity() : nullptr;
    ModActor* executerActor = executer != nullptr ? ModActor::Of(*executer) : nullptr;
    const ModActor* targetActor = ModActor::Of(target);
    if (executerActor == nullptr)
    {
        return;
    }
    if (targetActor != nullptr)
    {
        // Bound before the start, so the action begins with this target in place. Each squad
        // member rebinds the same "target" name. A target without a ModActor skips the binding,
        // but the action still starts.
        executerActor->SetTargetVisual("target", *targetActor);
    }
    AddRecord(executer, executerActor->StartAction(GetKey(), 1, 0.0f));
}
