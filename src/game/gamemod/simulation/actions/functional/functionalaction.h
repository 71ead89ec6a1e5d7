#pragma once

// What the functional leaf actions share: the target operand (resolved from the environment,
// else the target given to Execute), numbers read from the environment, and the run-time
// content messages (message type 1, content type 2, a short label as source).

#include <string>

#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/functional/value.h"

namespace FunctionalActions
{
// The resolved operand, or `given` when it gives no target or an empty one (an operand left
// at its default, the empty target), or there is no environment.
Target ResolveTargetOperand(const ValuePtr& operand, const Target& given,
                            const ActionExecuteContext& context);
// The operand as a number; false without an environment or a number.
bool ResolveNumber(const ValuePtr& operand, const ActionExecuteContext& context, float& out);
void ReportActionProblem(const char* source, const char* text);
}  // namespace FunctionalActions
