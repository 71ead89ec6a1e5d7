/*
 * Passes the loaded offset to whatever CrushBoxOffset::WithCrush finds for the target; CheckTarget
 * asks only whether that result is empty.
 */
#include "game/gamemod/simulation/actions/setcrushobbactioninfo.h"

bool SetCrushOBBActionInfo::Load(AttributesInterface& attributes)
{
    offset.Load(attributes);
    return true;
}

bool SetCrushOBBActionInfo::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return !CrushBoxOffset::WithCrush(target).empty();
}

std::unique_ptr<Action> SetCrushOBBActionInfo::Execute(const ConstOwnerPointer&,
                                                       const Target& target,
                                                       const ActionExecuteContext&) const
{
    offset.Apply(CrushBoxOffset::WithCrush(target));
    // Null is the normal result here, as no running action is kept.
    return nullptr;
}
