/*
 * Turns an action target into animators through one template that serves both public overloads.
 * The group is not emptied first, so several targets can be gathered into it.
 */
#include "game/gamemod/simulation/animator/gathertargetanimators.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
template <class Group>
void Gather(const Target& target, Group& group)
{
    switch (target.GetKind())
    {
        case Target::TK_Entity:
            // GetEntityAnimator may answer null; the group refuses null, so an entity or squad
            // member without an animator is skipped here unchecked.
            group.push_back_no_duplicates(GetEntityAnimator(target.GetEntity()));
            break;
        case Target::TK_Squad:
            for (const Entity* member : GetSquadMembers(target.GetSquad(), false))
            {
                group.push_back_no_duplicates(GetEntityAnimator(member));
            }
            break;
        default:
            break;
    }
}
}  // namespace

EntityAnimator* GetEntityAnimator(const Entity* entity)
{
    // The controller is tested before the actor is looked up, so an entity without one counts as
    // having no animator.
    ModActor* actor =
        entity != nullptr && entity->GetController() != nullptr ? ModActor::Of(*entity) : nullptr;
    return actor != nullptr ? actor->GetAnimator() : nullptr;
}

void GatherTargetAnimators(const Target& target, EntityAnimatorGroupTemp& group)
{
    Gather(target, group);
}

void GatherTargetAnimators(const Target& target, ConstEntityAnimatorGroupTemp& group)
{
    Gather(target, group);
}
