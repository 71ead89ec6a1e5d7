/*
 * Small helpers that read operands through the context's environment, passing its raw pointer on
 * even when it is null, and send run-time problems to the content log.
 */
#include "game/gamemod/simulation/actions/functional/functionalaction.h"

#include "engine/debug/content.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"

namespace FunctionalActions
{
Target ResolveTargetOperand(const ValuePtr& operand, const Target& given,
                            const ActionExecuteContext& context)
{
    Target resolved;
    // Success alone is not enough, since a lookup can succeed with an empty target.
    if (GetTargetValue(operand, context.GetEnvironment().get(), resolved) &&
        resolved.GetKind() != Target::TK_None)
    {
        return resolved;
    }
    return given;
}

bool ResolveNumber(const ValuePtr& operand, const ActionExecuteContext& context, float& out)
{
    return GetFloatValue(operand, context.GetEnvironment().get(), out);
}

void ReportActionProblem(const char* source, const char* text)
{
    // The text goes through "%s", so a percent sign in it is printed as it stands.
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source, "%s", text);
}
}  // namespace FunctionalActions
