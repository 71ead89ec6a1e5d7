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

    // The stored value of the variable; 0 when it has no entry.
    float GetSimVar(uint32_t variable);
    // The entry's value; a missing entry is inserted at its sorted place with the value 0.
    float& GetOrInsert(uint32_t variable);
    // Bulk append (restoring a saved table): the values stay unsorted until the next lookup.
    void AppendUnsorted(uint32_t variable, float value);
    // Sorts a dirty table by index (unsigned). Of entries with the same index the one appended
    // last survives.
    void Normalise();

    // Kept sorted by index once normalised; code that appends directly calls AppendUnsorted.
    ValueList values;
    TargetList targets;

private:
    bool m_dirty = false;
};
