#pragma once

// The named simulation variables that scripts and actions set on a player, a squad record or a
// modifier extension: float values and targets, each under the index of its name in the
// "sim_variable" family, in the order they were added. The owners write the container into
// their sync token and their debug text.

#include <cstdint>
#include <string>
#include <utility>

#include "engine/base/smallvector.h"
#include "engine/corvane/target/target.h"

class CRCBlock;

class SimVarCont
{
public:
    using ValueList = ast::smallvector<std::pair<uint32_t, float>, 4>;
    using TargetList = ast::smallvector<std::pair<uint32_t, Target>, 4>;

    // "SimVarCont" with a "key" and a "val" per value, then "SimVarContTargets" with a "key"
    // and the target's own section per target.
    void AddToSyncToken(CRCBlock& block) const;
    // "SimVarCont:\n", then a tab, the variable's name, " : " and the value or target per line.
    void AppendDebugString(std::string& text) const;

    ValueList values;
    TargetList targets;
};
