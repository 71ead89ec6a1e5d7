#pragma once

// Conditions over a variable set and the collections that watch them. A condition is a list
// of sub-conditions: every ungrouped one (group 0) must hold, and of the grouped ones at least
// one must (when there are any); an empty condition holds. A condition collection keeps
// numbered conditions with an index from variable name to the conditions that read it; while
// registered with a variable set it is told of every variable change, re-evaluates only the
// dependent conditions and reports each one whose result changed. Presentation only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/util/dcakey.h"

namespace fs
{
class Chunky;
}

namespace dca::legacy
{
class DataBlueprint;
class VariableSet;

enum class SubConditionType : int32_t
{
    Never = 0,
    Event = 1,
    State = 2,
    VariableCompare = 3,
    VariableRange = 4,
    Chance = 5,
};

// Operators of VariableCompare; any other value makes the comparison true.
enum class CompareOp : int32_t
{
    Equal = 0,
    NotEqual = 1,
    Less = 2,
    Greater = 3,
    LessEqual = 4,
    GreaterEqual = 5,
    Always = 6,
};

struct SubCondition
{
    int32_t group = 0;  // 0: must hold; otherwise one of the set of which one must hold
    SubConditionType type = SubConditionType::Never;
    Key name;        // event, state or variable
    Key stateValue;  // State: the value the state must have
    bool negate = false;
    float value = 0.0f;    // VariableCompare: operand; VariableRange: minimum; Chance: 0..1
    float maximum = 0.0f;  // VariableRange
    int32_t op = static_cast<int32_t>(CompareOp::Always);
    friend bool operator==(const SubCondition&, const SubCondition&) = default;
};

// A condition (a condition set): its sub-conditions.
using ConditionBP = std::vector<SubCondition>;

// True when the condition holds for the set's current values. A variable the set lacks reads
// 0; no event is being triggered and no state is set in a variable set, so event tests are
// false and a state test holds only for the invalid value. Chance draws from the conditions'
// presentation generator.
bool EvaluateCondition(const VariableSet& variables, const ConditionBP& condition);
// The same against the declared defaults of a data blueprint.
bool EvaluateConditionDefaults(const DataBlueprint& data, const ConditionBP& condition);
// The condition set of an animation event: the same test as EvaluateCondition.
inline bool TestConditionSet(const VariableSet& variables, const ConditionBP& condition)
{
    return EvaluateCondition(variables, condition);
}
// Seeds the generator chance sub-conditions draw from (presentation, never the simulation).
void SetConditionRandomSeed(uint32_t seed);

// 'CNBP' data chunk (layout in docs/formats/dca.md). The reader throws the chunk or stream
// exception on damaged input (a bad count, an unknown sub-condition type, a name beyond its
// buffer) and leaves `out` unchanged then.
void ReadConditionBlueprint(fs::Chunky& chunky, ConditionBP& out);
void WriteConditionBlueprint(fs::Chunky& chunky, const ConditionBP& condition);

// Numbered conditions with their dependency index: what a model keeps for its mesh selectors
// and what every condition collection holds.
class ConditionTable
{
public:
    struct Entry
    {
        int32_t id;
        ConditionBP condition;
    };

    // Appends a copy; the index must be refreshed afterwards.
    void Add(int32_t id, const ConditionBP& condition);
    void Clear();
    size_t GetCount() const { return m_entries.size(); }
    const Entry& Get(size_t position) const { return m_entries[position]; }
    // The declarations the conditions read; names they lack stay out of the index.
    void SetBlueprint(const DataBlueprint* data) { m_blueprint = data; }
    const DataBlueprint* GetBlueprint() const { return m_blueprint; }

    // True when conditions were added since the last refresh or the blueprint's variable
    // count differs from the one the index was built for.
    bool NeedsRefresh() const;
    // The positions of the conditions that read this variable; null when none does.
    const std::vector<int32_t>* FindDependents(Key variable) const;

private:
    friend void ConditionIndexRefresh(ConditionTable& table);
    struct IndexEntry
    {
        Key name;
        std::vector<int32_t> positions;
    };

    std::vector<Entry> m_entries;
    std::vector<IndexEntry> m_index;  // sorted by name
    const DataBlueprint* m_blueprint = nullptr;
    size_t m_indexedCount = 0;  // the blueprint's variable count at the last build
    bool m_dirty = false;
};

// Rebuilds the table's index when NeedsRefresh says so; otherwise nothing.
void ConditionIndexRefresh(ConditionTable& table);

// Base of what watches conditions over a variable set (a motion-tree instance, a behaviour
// container). Detaches itself from its set when destroyed.
class ConditionCollection
{
public:
    ConditionCollection() = default;
    virtual ~ConditionCollection();
    ConditionCollection(const ConditionCollection&) = delete;
    ConditionCollection& operator=(const ConditionCollection&) = delete;

    // Adds condition `id` and marks the collection changed.
    void Register(int32_t id, const ConditionBP& condition);
    // Completes the registrations: builds the index and, when registered with a set, takes the
    // results evaluated against the set's declared defaults.
    void Finish();
    // Removes every condition and marks the collection changed.
    void EraseAll();
    // True when registrations changed since the last Finish.
    bool NeedsRebuild() const { return m_table.NeedsRefresh(); }

    size_t GetConditionCount() const { return m_table.GetCount(); }
    const ConditionTable& GetTable() const { return m_table; }
    // The last known result of the condition at this position; false outside.
    bool GetResult(size_t position) const;
    VariableSet* GetVariableSet() const { return m_variables; }

    // A condition's result changed (for the condition id given at Register).
    virtual void OnConditionChanged(int32_t id, bool value) = 0;
    // Once after a variable change that altered at least one result.
    virtual void OnConditionsUpdated() {}

private:
    friend class VariableSet;
    void TakeInitialResults();
    void OnVariableChanged(Key name);

    ConditionTable m_table;
    std::vector<bool> m_results;  // by position
    VariableSet* m_variables = nullptr;
};
}  // namespace dca::legacy
