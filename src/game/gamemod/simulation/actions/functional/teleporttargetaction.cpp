/*
 * Resolves two operands at run time and hands the results to the shared TeleportTarget helper. The
 * operands have separate fallbacks, so who moves and where to are settled independently. The move
 * is requested within Execute, and no further Action is returned.
 */
#include "game/gamemod/simulation/actions/functional/teleporttargetaction.h"

#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/functional/functionalaction.h"
#include "game/gamemod/simulation/actions/teleportaction.h"

namespace FunctionalActions
{
bool TeleportTargetAction::Load(AttributesInterface& attributes)
{
    target = ReadKeyOrExpression("target", attributes, GetReservedKeys().executer);
    position = ReadKeyOrExpression("position", attributes, GetReservedKeys().it);
    return true;
}

std::unique_ptr<Action> TeleportTargetAction::Execute(const ConstOwnerPointer& owner,
                                                      const Target& given,
                                                      const ActionExecuteContext& context) const
{
    // The owner is the fallback here, not the given target, which serves as the fallback for the
    // destination below.
    const Target what = ResolveTargetOperand(target, OwnerAsTarget(owner), context);
    const Target where = ResolveTargetOperand(position, given, context);
    TeleportTarget(what, where);  // its answer is not needed
    return nullptr;
}
}  // namespace FunctionalActions
