#pragma once

// Sub-conditions and conditions built in code, for the condition, data and behaviour tests.

#include <cstdint>

#include "engine/util/dcakey.h"
#include "shared/dataconditionaction/dcaconditionbp.h"

namespace dcatest
{
// The variable compared with the value by the operator.
inline dca::SubCondition Compare(const char* variable, dca::CompareOp op, float value,
                                 int32_t group = 0, bool negate = false)
{
    dca::SubCondition sub;
    sub.type = dca::SubConditionType::VariableCompare;
    sub.name = dca::GetKey(variable);
    sub.op = static_cast<int32_t>(op);
    sub.value = value;
    sub.group = group;
    sub.negate = negate;
    return sub;
}

// The condition that the variable is above the value.
inline dca::ConditionBP Above(const char* variable, float value)
{
    return {Compare(variable, dca::CompareOp::Greater, value)};
}
}  // namespace dcatest
