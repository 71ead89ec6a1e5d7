/*
 * Turns an event name into a key at load and, on execution, gathers the target's animators and
 * sends that event to each. Load refuses an invalid key, so Execute uses it without another check.
 */
#include "game/gamemod/simulation/actions/animatorseteventactioninfo.h"

#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/animatorkeyreader.h"
#include "game/gamemod/simulation/actions/animatorsetstateactioninfo.h"
#include "game/gamemod/simulation/animator/gathertargetanimators.h"

bool AnimatorSetEventActionInfo::Load(AttributesInterface& attributes)
{
    event = ReadAnimatorKey(attributes, "event_name");
    if (event == dca::Key::INVALID)
    {
        prop::WarningText(attributes, "event_name", "no event named");
        return false;
    }
    return true;
}

bool AnimatorSetEventActionInfo::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return HasTargetAnimators(target);
}

// The result is null on every path, so a caller cannot tell a target without animators from an
// event that was sent.
std::unique_ptr<Action> AnimatorSetEventActionInfo::Execute(const ConstOwnerPointer& owner,
                                                            const Target& target,
                                                            const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    EntityAnimatorGroupTemp animators;
    GatherTargetAnimators(target, animators);
    for (EntityAnimator* animator : animators)
    {
        animator->SetEvent(event);
    }
    return nullptr;
}
