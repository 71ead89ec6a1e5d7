/*
 * Keeps both operands as stored values at load, so a derived action has to resolve them in its own
 * environment when run.
 */
#include "game/gamemod/simulation/actions/functional/strengthaction.h"

#include "game/gamemod/simulation/actions/functional/contextmap.h"

namespace FunctionalActions
{
bool StrengthAction::Load(AttributesInterface& attributes)
{
    target = ReadKeyOrExpression("target", attributes, GetReservedKeys().it);
    amount = ReadFloatValue("amount", attributes);
    return true;
}
}  // namespace FunctionalActions
