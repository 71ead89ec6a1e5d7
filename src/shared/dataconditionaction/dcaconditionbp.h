#pragma once

// Conditions over the events, states and variables of a data instance, and the collections
// that watch them. A condition is a list of sub-conditions: every ungrouped one (group 0) must
// hold and, when there are grouped ones, at least one of them; an empty condition holds. A
// condition collection blueprint keeps numbered conditions over one data blueprint with an
// index from data item id to the conditions that read the item; a collection attached to a
// data instance is told of every change, re-evaluates only the dependent conditions and
// reports each one whose result changed (an event reports its dependents true every time it
// is triggered). Presentation only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/util/dcakey.h"
#include "shared/dataconditionaction/dcadata.h"

class Random;

namespace fs
{
class Chunky;
}

namespace dca
{
class Context;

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

using ConditionBP = std::vector<SubCondition>;

// Against a live data instance. Chance (GetUnitInclusive() <= value) draws from `random`, the
// owning visual's presentation generator seeded from its handle id; null draws from the
// library's own (SetConditionRandomSeed). Never rand(), never the synchronised stream.
bool EvaluateCondition(const Data& data, const ConditionBP& condition, Random* random = nullptr);
// Against the blueprint's defaults (events false).
bool EvaluateConditionDefaults(const DataBP& data, const ConditionBP& condition,
                               Random* random = nullptr);
// True when the condition has an event sub-condition.
bool IsEventDriven(const ConditionBP& condition);
// Seeds the library's own presentation generator.
void SetConditionRandomSeed(uint32_t seed);

// 'CNBP' data chunk (docs/formats/dca.md): version 3 written; versions 1 (our earlier layout)
// to 3 read. Refused (false, `out` unchanged): a count beyond the bytes left, an unknown
// sub-condition type, a name of 256 bytes or more or holding a zero byte, an unknown version.
bool ReadConditionBP(fs::Chunky& chunky, ConditionBP& out);
// The same, throwing the chunk or stream exception instead of answering false.
void ReadConditionBlueprint(fs::Chunky& chunky, ConditionBP& out);
void WriteConditionBP(fs::Chunky& chunky, const ConditionBP& condition);
inline void WriteConditionBlueprint(fs::Chunky& chunky, const ConditionBP& condition)
{
    WriteConditionBP(chunky, condition);
}

class ConditionCollectionBP
{
public:
    struct Entry
    {
        int32_t id;
        ConditionBP condition;
    };
    struct IndexEntry
    {
        Key name;  // invalid: no condition reads the item
        int32_t kind = 0;
        std::vector<int32_t> positions;
    };

    // Appends a copy and marks the index dirty.
    void AddCondition(int32_t id, const ConditionBP& condition);
    void Clear();
    size_t GetCount() const { return m_conditions.size(); }
    const Entry& Get(size_t position) const { return m_conditions[position]; }
    const std::vector<Entry>& GetConditions() const { return m_conditions; }

    // The data blueprint the conditions refer to (not owned); names it lacks stay out of the
    // index.
    void SetDataBP(const DataBP* data) { m_dataBP = data; }
    const DataBP* GetDataBP() const { return m_dataBP; }

    // Dirty, or the index size differs from the blueprint's item count.
    bool NeedsIndex() const;
    void BuildIndex();
    // By item id; null when the id is beyond the index.
    const IndexEntry* FindIndexEntry(int32_t itemId) const;
    // The positions of the conditions that read the variable; null when none does.
    const std::vector<int32_t>* FindDependents(Key variable) const;
    // Each condition against the blueprint's defaults (valid after BuildIndex).
    bool GetInitialResult(size_t position) const;

    // Kept forms of the earlier condition table.
    void Add(int32_t id, const ConditionBP& condition) { AddCondition(id, condition); }
    void SetBlueprint(const DataBP* data) { SetDataBP(data); }
    const DataBP* GetBlueprint() const { return m_dataBP; }
    bool NeedsRefresh() const { return NeedsIndex(); }

private:
    std::vector<Entry> m_conditions;
    const DataBP* m_dataBP = nullptr;
    bool m_indexDirty = false;
    std::vector<IndexEntry> m_index;  // by item id
    std::vector<bool> m_initialResults;
};
using ConditionTable = ConditionCollectionBP;
// Builds the index when it is needed; otherwise nothing.
inline void ConditionIndexRefresh(ConditionCollectionBP& table)
{
    if (table.NeedsIndex())
    {
        table.BuildIndex();
    }
}

// Base of what watches conditions over a data instance (behaviour containers, motion-tree
// instances). The blueprint is either given (not owned) or the collection's own, filled with
// Register and completed with Finish.
class ConditionCollection
{
public:
    // Uses its own blueprint.
    ConditionCollection();
    // Uses `bp`, which must outlive the collection.
    explicit ConditionCollection(const ConditionCollectionBP& bp);
    // Detaches from the data instance.
    virtual ~ConditionCollection();
    ConditionCollection(const ConditionCollection&) = delete;
    ConditionCollection& operator=(const ConditionCollection&) = delete;

    // Detaches from the previous instance, takes the blueprint's initial results and
    // registers for changes of `data`.
    void AttachToData(Data& data);
    void Detach();
    Data* GetData() const { return m_data; }

    // Own blueprint only: adds condition `id`; Finish builds the index (against the attached
    // data's blueprint when none was set) and takes the initial results; EraseAll empties it.
    void Register(int32_t id, const ConditionBP& condition);
    void Finish();
    void EraseAll();
    bool NeedsRebuild() const { return m_bp->NeedsIndex(); }

    const ConditionCollectionBP& GetBP() const { return *m_bp; }
    const ConditionCollectionBP& GetTable() const { return *m_bp; }
    size_t GetConditionCount() const { return m_bp->GetCount(); }
    // The last known result of the condition at this position; false outside.
    bool GetResult(size_t position) const;

    // The generator chance sub-conditions draw from (the owning visual's); null: the library's.
    void SetRandom(Random* random) { m_random = random; }
    Random* GetRandom() const { return m_random; }

    // A condition's result changed (the condition's id).
    virtual void OnConditionChanged(Context* context, Data& data, int32_t id, bool result) = 0;
    // Once after a change that altered at least one result.
    virtual void OnConditionsChanged(Context* /*context*/, Data& /*data*/) {}

private:
    class Callback;
    void OnItemChanged(int32_t itemId, Context* context, Data& data);

    ConditionCollectionBP m_ownBP;
    const ConditionCollectionBP* m_bp;
    Data* m_data = nullptr;
    Callback* m_callback = nullptr;  // owned; registered on m_data
    std::vector<bool> m_results;     // by position
    Random* m_random = nullptr;
};
}  // namespace dca
