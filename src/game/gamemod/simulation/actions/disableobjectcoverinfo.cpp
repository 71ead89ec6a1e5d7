/*
 * Takes one from the enable count of each cover object in a target while an action runs, and gives
 * it back on Stop. Execute and Stop share ChangeEnableCount, with -1 and 1, so the two cancel out.
 */
#include "game/gamemod/simulation/actions/disableobjectcoverinfo.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/actions/targetentities.h"
#include "game/gamemod/simulation/cover/objcoverext.h"

void DisableObjectCoverInfo::ChangeEnableCount(const Target& target, int32_t delta)
{
    for (Entity* entity : GetTargetEntities(target))
    {
        // Entities without object cover are passed over.
        if (ObjCoverExt* cover = ObjCoverExt::Of(*entity))
        {
            cover->ChangeEnableCount(delta);
        }
    }
}

std::unique_ptr<Action> DisableObjectCoverInfo::Execute(const ConstOwnerPointer& owner,
                                                        const Target& target,
                                                        const ActionExecuteContext&) const
{
    auto state = std::make_unique<DisableObjectCoverState>(OwnerAsTarget(owner), target);
    ChangeEnableCount(target, -1);
    state->SetSavedSource(this);
    return state;
}

std::unique_ptr<Action> DisableObjectCoverInfo::RestoreRunning(const Target& owner,
                                                               const Target& target,
                                                               fs::Chunky&) const
{
    // Does not call ChangeEnableCount, unlike Execute; the state's Stop still gives back the one
    // taken before saving.
    return std::make_unique<DisableObjectCoverState>(owner, target);
}

void DisableObjectCoverState::Stop()
{
    // A target that is no longer set has no objects to give the count back to.
    if (GetTarget().IsSet())
    {
        DisableObjectCoverInfo::ChangeEnableCount(GetTarget(), 1);
    }
}
