/*
 * Starts an animator action on an entity or on the members of a squad. Load reads the key and the
 * mode, and CheckTarget requires at least one actor. Execute then either returns an
 * AnimatorSetActionCommand that goes on running, or starts the action directly and returns null.
 * RestoreRunning rebuilds the command from saved data with the keys of this description.
 */
#include "game/gamemod/simulation/actions/animatorsetactionactioninfo.h"

#include "engine/corvane/entity/entity.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/animatorkeyreader.h"
#include "game/gamemod/simulation/actions/animatorsetactioncommand.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
bool HasActor(const Entity* entity)
{
    return entity != nullptr && ModActor::Of(*entity) != nullptr;
}
}  // namespace

bool AnimatorSetActionActionInfo::Load(AttributesInterface& attributes)
{
    allyAction = ReadAnimatorKey(attributes, "action_name");
    // One blueprint key fills both fields, so the two start out equal.
    enemyAction = allyAction;
    prop::GetBoolWithDefault(attributes, "fire_and_forget", false, fireAndForget);
    prop::GetFloatWithDefault(attributes, "delay", 0.0f, delaySeconds);
    return true;
}

bool AnimatorSetActionActionInfo::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    switch (target.GetKind())
    {
        case Target::TK_Entity:
            return HasActor(target.GetEntity());
        case Target::TK_Squad:
            // One member with an actor is enough; an empty squad is refused.
            for (const Entity* member : GetSquadMembers(target.GetSquad(), false))
            {
                if (HasActor(member))
                {
                    return true;
                }
            }
            return false;
        default:
            return false;
    }
}

std::unique_ptr<Action> AnimatorSetActionActionInfo::Execute(const ConstOwnerPointer& owner,
                                                             const Target& target,
                                                             const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    if (!fireAndForget)
    {
        auto command = std::make_unique<AnimatorSetActionCommand>(OwnerAsTarget(owner), target,
                                                                  allyAction, enemyAction);
        // Records this description as the command's source; its RestoreRunning is the counterpart
        // that recreates the command.
        command->SetSavedSource(this);
        return command;
    }
    if (target.GetKind() == Target::TK_Entity)
    {
        // The entity and its actor can be dereferenced without a test because CheckTarget has just
        // found both.
        ModActor::Of(*target.GetEntity())->TryStartAction(allyAction, enemyAction, delaySeconds);
        return nullptr;
    }
    // Only a squad can get here, since CheckTarget refuses other kinds and the entity case has
    // returned.
    for (const Entity* member : GetSquadMembers(target.GetSquad(), false))
    {
        // CheckTarget proved an actor for one member only, so each is tested again and those
        // without one are skipped.
        if (ModActor* actor = HasActor(member) ? ModActor::Of(*member) : nullptr)
        {
            actor->StartAction(allyAction, enemyAction, 0, delaySeconds);
        }
    }
    return nullptr;
}

std::unique_ptr<Action> AnimatorSetActionActionInfo::RestoreRunning(const Target& owner,
                                                                    const Target& target,
                                                                    fs::Chunky& chunky) const
{
    return AnimatorSetActionCommand::Restore(owner, target, allyAction, enemyAction, chunky);
}
