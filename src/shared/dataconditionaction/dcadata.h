#pragma once

// The data that conditions test: events (momentary signals), states (a current value out of a
// fixed set of keys) and variables (floats within a range). A data blueprint declares them for
// a model with their defaults; a data instance holds the current values of one model instance
// and tells its registered callbacks about every change, which is how conditions re-evaluate.
// Every item has an item id: events 0..E-1, states E..E+S-1, variables E+S..E+S+V-1, in
// declaration order. Runtime tables are sorted by the keys' text in byte order (never by
// interning order). Presentation only; one thread per instance (its owner's).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/util/dcakey.h"

namespace fs
{
class Chunky;
}

namespace dca
{
class Context;
class ConditionCollection;
class Data;

// Key order of the library: the keys' text compared byte by byte.
bool KeyTextLess(Key a, Key b);

class DataBP
{
public:
    // Told about a change of one item of a data instance.
    class Callback
    {
    public:
        virtual ~Callback() = default;
        virtual void OnChanged(Context* context, Data& data, int32_t itemId) = 0;
    };

    struct State
    {
        Key name;
        Key defaultValue;
        std::vector<Key> values;  // allowed values, declaration order, unique
        friend bool operator==(const State&, const State&) = default;
    };
    struct Variable
    {
        Key name;
        float defaultValue = 0.0f;
        float minimum = 0.0f;
        float maximum = 100.0f;
        bool wraps = false;
        friend bool operator==(const Variable&, const Variable&) = default;
    };

    // The most variables one chunk may declare; a larger count is refused when read.
    static constexpr size_t kMaxVariables = 257;

    // Events. False when the name is invalid or already declared.
    bool AddEvent(Key name);
    // -1 when absent.
    int32_t FindEvent(Key name) const;
    const std::vector<Key>& GetEvents() const { return m_events; }

    // States. Adds the state when absent (the value becomes its only value and its default);
    // otherwise appends the value. False when the value was already there.
    bool AddStateValue(Key state, Key value);
    void RemoveState(Key state);
    // Position of the declaration, -1 when absent.
    int32_t FindState(Key state) const;
    // 0 outside.
    int32_t GetStateValueCount(int32_t position) const;
    // Key::INVALID outside.
    Key GetStateValue(int32_t position, int32_t index) const;
    bool IsStateValueAllowed(int32_t position, Key value) const;
    // Replaces the allowed values (the default stays when still allowed, else the first value).
    void SetStateValues(int32_t position, std::vector<Key> values);
    // Stores the default when the state exists.
    void SetStateDefault(Key state, Key value);
    const std::vector<State>& GetStates() const { return m_states; }

    // Variables. Appends a declaration with the defaults above; the existing position when
    // the name is declared already.
    int32_t AddVariable(Key name);
    // -1 when absent.
    int32_t FindVariable(Key name) const;
    // 0 when absent.
    float GetVariableDefault(Key name) const;
    size_t GetVariableCount() const { return m_variables.size(); }
    const std::vector<Variable>& GetVariables() const { return m_variables; }
    // An index outside the declarations is a fatal error.
    Variable& GetVariable(size_t index);

    // Events + states + variables.
    size_t GetItemCount() const { return m_events.size() + m_states.size() + m_variables.size(); }
    void Clear();

    // Builds the runtime tables from the declarations; instances made afterwards copy them.
    // Declarations changed later need a new build.
    void BuildRuntimeTables();

    friend bool operator==(const DataBP& a, const DataBP& b)
    {
        return a.m_events == b.m_events && a.m_states == b.m_states &&
               a.m_variables == b.m_variables;
    }

private:
    friend class Data;
    // Declares what a chunk holds through indexes of its own (a chunk may hold many names).
    friend void ReadDataBlueprint(fs::Chunky& chunky, DataBP& out);
    struct EventEntry
    {
        Key name;
        bool active = false;
        std::vector<Callback*> callbacks;
        int32_t itemId = 0;
    };
    struct StateEntry
    {
        Key name;
        int32_t position = 0;
        Key value;
        std::vector<Callback*> callbacks;
        int32_t itemId = 0;
    };
    struct VariableEntry
    {
        Key name;
        float value = 0.0f;
        float minimum = 0.0f;
        float maximum = 100.0f;
        std::vector<Callback*> callbacks;
        int32_t itemId = 0;
    };

    std::vector<Key> m_events;
    std::vector<State> m_states;
    std::vector<Variable> m_variables;
    std::vector<EventEntry> m_eventTable;  // by KeyTextLess
    std::vector<StateEntry> m_stateTable;
    std::vector<VariableEntry> m_variableTable;
    bool m_tablesBuilt = false;
};

// 'DTBP' data chunk (docs/formats/dca.md): version 3 written; versions 1 (our earlier
// variables-only layout) to 3 read. The reader checks every count against the bytes left and
// the limits above, refuses damaged input, and leaves `out` unchanged then: ReadDataBP
// answers false, ReadDataBlueprint throws the chunk or stream exception.
bool ReadDataBP(fs::Chunky& chunky, DataBP& out);
void ReadDataBlueprint(fs::Chunky& chunky, DataBP& out);
void WriteDataBP(fs::Chunky& chunky, const DataBP& data);
inline void WriteDataBlueprint(fs::Chunky& chunky, const DataBP& data)
{
    WriteDataBP(chunky, data);
}

class Data
{
public:
    Data() = default;
    // Copies the blueprint's runtime tables (the readers build them; a blueprint made in code
    // calls BuildRuntimeTables first); no callbacks.
    explicit Data(const DataBP& blueprint);
    // The blueprint pointer and the current values; no callbacks.
    Data(const Data& other);
    // CopyFrom with no context; a set without a blueprint becomes a copy of the other's.
    Data& operator=(const Data& other);
    // Detaches the collections still attached.
    ~Data();

    // Changes; the context is passed on to the callbacks (may be null).
    void TriggerEvent(Context* context, Key event);
    // Nothing when the state is absent, the value is current or not allowed.
    void SetState(Context* context, Key state, Key value);
    // Clamped to [minimum, maximum]; nothing when the variable is absent or unchanged.
    // False when the variable is absent.
    bool SetVariable(Context* context, Key name, float value);
    // States by name, then variables (clamped, notified as SetVariable); events are not copied.
    void CopyFrom(Context* context, const Data& source);

    // Queries
    // Key::INVALID when absent.
    Key GetState(Key state) const;
    // 0 when absent.
    float GetVariable(Key name) const;
    bool HasVariable(Key name) const { return FindVariable(name) != nullptr; }
    // Null when absent.
    const float* FindVariable(Key name) const;
    // True only while the event is being triggered.
    bool IsEventActive(Key event) const;
    bool HasEvent(Key event) const;
    size_t GetVariableCount() const { return m_variableTable.size(); }
    // Null for an instance made without one.
    const DataBP* GetBlueprint() const { return m_blueprint; }

    // Change callbacks: told about every change of any item, in registration order. The list
    // grows as needed (no fixed limit). A callback removed during a notification is not called
    // later in it; one added during it is not called by it.
    void AddChangeCallback(DataBP::Callback* callback);
    void RemoveChangeCallback(DataBP::Callback* callback);
    size_t GetChangeCallbackCount() const;

    // Kept forms of the earlier variable set (callers of the render-animation layer):
    // no context; a collection registered here is attached (ConditionCollection::AttachToData).
    bool SetVariable(Key name, float value) { return SetVariable(nullptr, name, value); }
    void Assign(const Data& source) { CopyFrom(nullptr, source); }
    void Register(ConditionCollection& collection);
    void Unregister(ConditionCollection& collection);
    size_t GetRegisteredCount() const { return GetChangeCallbackCount(); }

private:
    struct Notification;
    void NotifyCallbacks(const std::vector<DataBP::Callback*>& list, Context* context,
                         int32_t itemId);

    const DataBP* m_blueprint = nullptr;
    std::vector<DataBP::EventEntry> m_eventTable;
    std::vector<DataBP::StateEntry> m_stateTable;
    std::vector<DataBP::VariableEntry> m_variableTable;
    std::vector<DataBP::Callback*> m_changeCallbacks;  // not owned
    // Those of m_changeCallbacks that hear of this instance's destruction (the collections').
    std::vector<DataBP::Callback*> m_linkedCallbacks;
    Notification* m_notifying = nullptr;  // innermost running notification
};
}  // namespace dca
