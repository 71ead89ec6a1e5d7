#pragma once

// The data-condition-action variables of a model: the declarations a model file carries (its
// data blueprint, "DTBP" chunk) and the live set of one model instance. A variable set is a
// table of (key, float) pairs sorted by key; setting a variable clamps it into its declared
// range and, when the value changed, tells every condition collection registered with the set
// (which re-evaluate the conditions that read that variable). Presentation only, main thread.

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
class ConditionCollection;

struct VariableDeclaration
{
    Key name;
    float defaultValue = 0.0f;
    float minimum = 0.0f;
    float maximum = 100.0f;
    bool wraps = false;
    friend bool operator==(const VariableDeclaration&, const VariableDeclaration&) = default;
};

// The declared variables of a model, in declaration order; names are unique.
class DataBlueprint
{
public:
    // Appends a declaration with the defaults above; the existing position when declared.
    int32_t AddVariable(Key name);
    // -1 when absent.
    int32_t FindVariable(Key name) const;
    // 0 when absent.
    float GetVariableDefault(Key name) const;
    size_t GetVariableCount() const { return m_variables.size(); }
    const std::vector<VariableDeclaration>& GetVariables() const { return m_variables; }
    // An index outside the declarations is a fatal error.
    VariableDeclaration& GetVariable(size_t index);
    void Clear() { m_variables.clear(); }

    friend bool operator==(const DataBlueprint&, const DataBlueprint&) = default;

private:
    std::vector<VariableDeclaration> m_variables;
};

// 'DTBP' data chunk (layout in docs/formats/dca.md). The reader throws the chunk or stream
// exception on damaged input and leaves `out` unchanged then.
void ReadDataBlueprint(fs::Chunky& chunky, DataBlueprint& out);
void WriteDataBlueprint(fs::Chunky& chunky, const DataBlueprint& data);

class VariableSet
{
public:
    VariableSet() = default;
    // Every declared variable at its default.
    explicit VariableSet(const DataBlueprint& defaults);
    // The values and ranges; no registrations.
    VariableSet(const VariableSet& other);
    // Assign: the source's values, clamped and notified as SetVariable does; a set without
    // variables becomes a copy of the other's.
    VariableSet& operator=(const VariableSet& other);
    // Detaches the collections still registered.
    ~VariableSet();

    // For every variable of this set, the source's value of that name (0 when it has none)
    // is set as by SetVariable. Registrations stay as they are.
    void Assign(const VariableSet& source);

    // Null when the set has no such variable.
    const float* FindVariable(Key name) const;
    // 0 when absent.
    float GetVariable(Key name) const;
    bool HasVariable(Key name) const { return FindVariable(name) != nullptr; }
    size_t GetVariableCount() const { return m_entries.size(); }
    // The declarations the set was made from; null for a set made without.
    const DataBlueprint* GetBlueprint() const { return m_blueprint; }

    // Clamps the value into the variable's range; when it changed, stores it and notifies the
    // registered collections. False when the set has no such variable.
    bool SetVariable(Key name, float value);

    // Registers a collection so that variable changes reach it; its condition results start
    // as the conditions evaluated against the declared defaults. A collection is registered
    // with at most one set: registering it here first unregisters it from any other.
    void Register(ConditionCollection& collection);
    void Unregister(ConditionCollection& collection);
    size_t GetRegisteredCount() const;

private:
    struct Entry
    {
        Key name;
        float value;
        float minimum;
        float maximum;
    };
    Entry* FindEntry(Key name);
    const Entry* FindEntry(Key name) const;
    void Notify(Key name);

    std::vector<Entry> m_entries;  // sorted by name
    const DataBlueprint* m_blueprint = nullptr;
    // Registration order; an entry unregistered during a notification is nulled, then
    // compacted when the outermost notification ends.
    std::vector<ConditionCollection*> m_collections;
    int32_t m_notifyDepth = 0;
};
}  // namespace dca::legacy
