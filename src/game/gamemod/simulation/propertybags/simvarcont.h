#pragma once

// The named simulation variables that scripts and actions set on a player, a squad record or a
// modifier extension: float values and targets, each under the index of its name in the
// "sim_variable" family, in the order they were added. The owners write the container into
// their sync token, their debug text and their saves.

#include <cstdint>
#include <string>
#include <utility>

#include "engine/base/smallvector.h"
#include "engine/corvane/target/target.h"

class CRCBlock;

namespace fs
{
class Chunky;
}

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
    // The values (index, value) and the targets (index, packed target) in their present order,
    // written into the current data chunk, so that a table saved again after loading gives the
    // same bytes.
    void SaveValues(fs::Chunky& chunky) const;
    // Reads what SaveValues wrote from the current data chunk. A count the chunk cannot hold or
    // a damaged target throws fs::Chunky::Exception and leaves the table unchanged. The values
    // read count as appended: the next lookup normalises them.
    void LoadValues(fs::Chunky& chunky);
    // The values in a data chunk "SIMV" of their own (a holder with no chunk to add them to).
    void Save(fs::Chunky& chunky) const;
    // Reads "SIMV" when it is the next chunk (false and nothing read otherwise: a save from
    // before the tables were kept); an unknown version throws as a damaged table does.
    bool Load(fs::Chunky& chunky);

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
