/*
 * Applies the loaded crush box offset at once in Execute and returns a running state whose Stop
 * undoes it. CheckTarget and Execute both collect through WithCrush, so they agree on which
 * entities count.
 */
#include "game/gamemod/simulation/actions/modifycrushobbactioninfo.h"

#include "game/gamemod/simulation/actions/modifycrushobbactionstate.h"

bool ModifyCrushOBBActionInfo::Load(AttributesInterface& attributes)
{
    offset.Load(attributes);
    return true;
}

bool ModifyCrushOBBActionInfo::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return !CrushBoxOffset::WithCrush(target).empty();
}

std::unique_ptr<Action> ModifyCrushOBBActionInfo::Execute(const ConstOwnerPointer& owner,
                                                          const Target& target,
                                                          const ActionExecuteContext&) const
{
    const std::vector<Entity*> entities = CrushBoxOffset::WithCrush(target);
    if (entities.empty())
    {
        return nullptr;
    }
    // The state receives the target, not this list, and collects again when stopped.
    offset.Apply(entities);
    return std::make_unique<ModifyCrushOBBActionState>(OwnerAsTarget(owner), target);
}
