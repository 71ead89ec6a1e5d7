/*
 * Keeps the declarations of events, states and variables, stores them in a versioned chunk, and
 * runs live instances that notify callbacks when a value changes. Declarations stay in the order
 * they were added; building the runtime tables numbers them in that order and then sorts copies by
 * name text for binary search. Changing a declaration marks the tables as out of date, and an
 * instance made in that condition builds its own. An instance holds its own values and
 * registrations but asks the blueprint which state values are allowed, so the blueprint must
 * outlive it. Setters store the new value first and then call the item's callbacks, followed by
 * the instance-wide ones, working on copies because a callback may register, remove or assign.
 */
#include "shared/dataconditionaction/dcadata.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/debug/content.h"
#include "engine/debug/fatal.h"
#include "engine/filesystem/chunky.h"
#include "shared/dataconditionaction/dcachunkread.h"
#include "shared/dataconditionaction/dcaconditionbp.h"

namespace dca
{
namespace
{
constexpr fs::ChunkId kDataChunk("DTBP");
// The version written; versions 1 to 3 are read. Version 1 holds variables with the wraps byte
// inline, version 2 holds events, states and variables without wraps, and version 3 adds the wraps
// bytes in a run after the last variable.
constexpr uint32_t kDataVersion = 3;
// The least each item takes in the chunk.
constexpr uint64_t kEventBytes = 4;                 // name length
// The smallest state has an empty name, no values and an empty default, which makes 12 bytes. Its
// values are counted separately with kStateValueBytes.
constexpr uint64_t kStateBytes = 4 + 4 + 4;         // name length, value count, default length
constexpr uint64_t kStateValueBytes = 4;            // name length
constexpr uint64_t kVariableBytes = 4 + 4 + 4 + 4;  // name length, default, minimum, maximum
constexpr uint64_t kWrapsBytes = 1;

// Binary search of a runtime table by the keys' text.
template <typename Entry>
const Entry* FindEntry(const std::vector<Entry>& table, Key name)
{
    if (!name.IsValid())
    {
        return nullptr;
    }
    const std::string_view text = GetString(name);
    // Needs the table in the order SortByText produces, the unsigned byte order of the names; with
    // any other order the search would miss entries that are present.
    const auto found = std::lower_bound(table.begin(), table.end(), text,
                                        [](const Entry& e, std::string_view t)
                                        { return std::string_view(GetString(e.name)) < t; });
    // lower_bound gives the first entry not less than the text, which may be another name. Looking
    // for "fuel" in a table of "armour" and "health" lands on "health", and the key comparison
    // turns that into null.
    return found != table.end() && found->name == name ? &*found : nullptr;
}

template <typename Entry>
Entry* FindEntry(std::vector<Entry>& table, Key name)
{
    // Casting const away is allowed because the caller's table is not const; the cast lets both
    // overloads share one search.
    return const_cast<Entry*>(FindEntry(static_cast<const std::vector<Entry>&>(table), name));
}

template <typename Entry>
void SortByText(std::vector<Entry>& table)
{
    // Sorting moves entries away from their declaration order, which is why the entries carry an
    // item id and state entries also a declaration position.
    std::stable_sort(table.begin(), table.end(),
                     [](const Entry& a, const Entry& b) { return KeyTextLess(a.name, b.name); });
}

// Gives a declaration position, found by a linear search, or -1. Positions are not permanent:
// removing a state moves the later ones down.
template <typename Declaration>
int32_t FindByName(const std::vector<Declaration>& declarations, Key name)
{
    for (size_t i = 0; i < declarations.size(); ++i)
    {
        if (declarations[i].name == name)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Reads the variable declarations of one chunk into `read`; `added[i]` is the declaration
// position of the chunk's variable i, -1 when it repeated an earlier name.
void ReadVariable(fs::ByteStreamAdapter& in, const std::string& source, DataBP& read,
                  std::vector<int32_t>& added)
{
    DataBP::Variable variable;
    variable.name = detail::ReadBoundedName(in, "data blueprint: variable");
    variable.defaultValue = in.ReadFloat();
    variable.minimum = in.ReadFloat();
    variable.maximum = in.ReadFloat();
    // A range that is empty or not a number cannot clamp anything: refused.
    if (!(variable.minimum <= variable.maximum))
    {
        throw fs::Chunky::Exception(std::string("data blueprint: variable ") +
                                    GetString(variable.name) + " has no valid range");
    }
    // Written as a negated test so that a default that is not a number is caught as well, since
    // comparisons with it are false.
    if (!(variable.defaultValue >= variable.minimum && variable.defaultValue <= variable.maximum))
    {
        dbContent::LogMessage(1, 1, source.c_str(), "Invalid default value for dca::variable [%s].",
                              GetString(variable.name));
        const float value = variable.defaultValue;
        // Only a value that is not a number differs from itself. Clamping could not repair it, so
        // it becomes the minimum; for the range 0 to 10 a default of 25 becomes 10 and a
        // not-a-number default becomes 0.
        variable.defaultValue = value != value
                                    ? variable.minimum
                                    : std::clamp(value, variable.minimum, variable.maximum);
    }
    // A range of a single value is accepted and merely logged; the variable then holds that one
    // value.
    if (variable.maximum == variable.minimum)
    {
        dbContent::LogMessage(1, 1, source.c_str(),
                              "Max and Max value [%f] is the same for dca::variable [%s].",
                              static_cast<double>(variable.minimum), GetString(variable.name));
    }
    // The first declaration of a name wins. The -1 is still recorded so that `added` has one entry
    // per variable in the chunk, which the version 3 wraps bytes are matched against.
    if (read.FindVariable(variable.name) >= 0)
    {
        added.push_back(-1);
        return;
    }
    const int32_t position = read.AddVariable(variable.name);
    // Replaces the whole declaration, so the defaults AddVariable filled in do not survive.
    read.GetVariable(static_cast<size_t>(position)) = variable;
    added.push_back(position);
}

uint32_t ReadVariableCount(fs::Chunky& chunky, uint64_t minBytes)
{
    const uint32_t count = chunky.ReadCount(minBytes, "data blueprint: variable");
    if (count > DataBP::kMaxVariables)
    {
        throw fs::Chunky::Exception("data blueprint: " + std::to_string(count) +
                                    " variables, more than " +
                                    std::to_string(DataBP::kMaxVariables));
    }
    return count;
}

void CheckWritable(Key name, const char* what)
{
    // The limit itself is excluded: a name of exactly kMaxNameBytes bytes is refused.
    if (std::strlen(GetString(name)) >= detail::kMaxNameBytes)
    {
        throw fs::Chunky::Exception(std::string("data blueprint: ") + what +
                                    " name of 256 bytes or more");
    }
}
}  // namespace

// Orders keys by their text and not by the key value, as the binary search over names requires.
// Equal keys answer false without fetching their text.
bool KeyTextLess(Key a, Key b)
{
    if (a == b)
    {
        return false;
    }
    // string_view compares bytes as unsigned characters.
    return std::string_view(GetString(a)) < std::string_view(GetString(b));
}

// ---------------------------------------------------------------------------------------------
// DataBP

bool DataBP::AddEvent(Key name)
{
    // Invalid and repeated names are refused, which keeps event names unique; the return value
    // tells whether the list changed.
    if (!name.IsValid() || FindEvent(name) >= 0)
    {
        return false;
    }
    m_events.push_back(name);
    m_tablesBuilt = false;
    return true;
}

int32_t DataBP::FindEvent(Key name) const
{
    const auto found = std::find(m_events.begin(), m_events.end(), name);
    return found == m_events.end() ? -1 : static_cast<int32_t>(found - m_events.begin());
}

// A state comes into being with its first value, which also becomes its default. Adding "idle" and
// then "run" gives the values idle and run with idle as the default. The result is false for an
// invalid key or a value already present.
bool DataBP::AddStateValue(Key state, Key value)
{
    if (!state.IsValid() || !value.IsValid())
    {
        return false;
    }
    m_tablesBuilt = false;
    const int32_t position = FindState(state);
    if (position < 0)
    {
        m_states.push_back({state, value, {value}});
        return true;
    }
    std::vector<Key>& values = m_states[static_cast<size_t>(position)].values;
    if (std::find(values.begin(), values.end(), value) != values.end())
    {
        return false;
    }
    values.push_back(value);
    return true;
}

void DataBP::RemoveState(Key state)
{
    const int32_t position = FindState(state);
    if (position >= 0)
    {
        // Later states move down by one, so positions obtained before this call no longer match.
        m_states.erase(m_states.begin() + position);
        m_tablesBuilt = false;
    }
}

int32_t DataBP::FindState(Key state) const
{
    return FindByName(m_states, state);
}

int32_t DataBP::GetStateValueCount(int32_t position) const
{
    if (position < 0 || static_cast<size_t>(position) >= m_states.size())
    {
        return 0;
    }
    return static_cast<int32_t>(m_states[static_cast<size_t>(position)].values.size());
}

Key DataBP::GetStateValue(int32_t position, int32_t index) const
{
    // The count is 0 for a position out of range, so this one test covers a bad position as well
    // as a bad index.
    if (index < 0 || index >= GetStateValueCount(position))
    {
        return Key::INVALID;
    }
    return m_states[static_cast<size_t>(position)].values[static_cast<size_t>(index)];
}

bool DataBP::IsStateValueAllowed(int32_t position, Key value) const
{
    if (position < 0 || static_cast<size_t>(position) >= m_states.size())
    {
        return false;
    }
    const std::vector<Key>& values = m_states[static_cast<size_t>(position)].values;
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The list is taken by value, so the caller may pass values that came from this very state:
// clearing the state does not touch the copy. Invalid and repeated entries are dropped while the
// given order is kept.
void DataBP::SetStateValues(int32_t position, std::vector<Key> values)
{
    if (position < 0 || static_cast<size_t>(position) >= m_states.size())
    {
        return;
    }
    State& state = m_states[static_cast<size_t>(position)];
    state.values.clear();
    for (const Key value : values)
    {
        if (value.IsValid() &&
            std::find(state.values.begin(), state.values.end(), value) == state.values.end())
        {
            state.values.push_back(value);
        }
    }
    // A default that is no longer listed is replaced by the first remaining value. With the
    // default "walk" and new values idle, run, the default becomes idle; with no values left it
    // becomes Key::INVALID.
    if (std::find(state.values.begin(), state.values.end(), state.defaultValue) ==
        state.values.end())
    {
        state.defaultValue = state.values.empty() ? Key::INVALID : state.values.front();
    }
    m_tablesBuilt = false;
}

// Does nothing for an undeclared state. The value is stored as given and need not be among the
// state's listed values.
void DataBP::SetStateDefault(Key state, Key value)
{
    const int32_t position = FindState(state);
    if (position >= 0)
    {
        m_states[static_cast<size_t>(position)].defaultValue = value;
        m_tablesBuilt = false;
    }
}

// Can be called repeatedly with the same name: an existing variable keeps its settings and its
// position is returned.
int32_t DataBP::AddVariable(Key name)
{
    const int32_t found = FindVariable(name);
    if (found >= 0)
    {
        return found;
    }
    Variable variable;
    variable.name = name;
    m_variables.push_back(variable);
    m_tablesBuilt = false;
    return static_cast<int32_t>(m_variables.size() - 1);
}

int32_t DataBP::FindVariable(Key name) const
{
    return FindByName(m_variables, name);
}

float DataBP::GetVariableDefault(Key name) const
{
    const int32_t found = FindVariable(name);
    return found >= 0 ? m_variables[static_cast<size_t>(found)].defaultValue : 0.0f;
}

// An index out of range is a fatal error. The reference is invalidated when adding a variable
// makes the vector grow, and it should not be kept across a table build: the flag is cleared when
// the reference is handed out, not when it is written through.
DataBP::Variable& DataBP::GetVariable(size_t index)
{
    if (index >= m_variables.size())
    {
        dbFatalf("Invalid index [%d] for range [%d].", static_cast<int>(index),
                 static_cast<int>(m_variables.size()));
    }
    // The caller may change the declaration: instances made later build their own tables.
    m_tablesBuilt = false;
    return m_variables[index];
}

void DataBP::Clear()
{
    m_events.clear();
    m_states.clear();
    m_variables.clear();
    m_eventTable.clear();
    m_stateTable.clear();
    m_variableTable.clear();
    m_tablesBuilt = false;
}

void DataBP::BuildRuntimeTables()
{
    m_eventTable.clear();
    m_stateTable.clear();
    m_variableTable.clear();
    // Item ids run on through events, states and variables in declaration order. Two events, one
    // state and two variables get 0 and 1, then 2, then 3 and 4. Assigning them before the sort
    // keeps them independent of the names' text.
    int32_t itemId = 0;
    for (const Key event : m_events)
    {
        m_eventTable.push_back({event, false, {}, itemId++});
    }
    for (size_t i = 0; i < m_states.size(); ++i)
    {
        // The declaration position is stored because SetState uses it to look up the allowed
        // values in m_states, whose order differs from the sorted table's.
        m_stateTable.push_back(
            {m_states[i].name, static_cast<int32_t>(i), m_states[i].defaultValue, {}, itemId++});
    }
    for (const Variable& variable : m_variables)
    {
        m_variableTable.push_back({variable.name,
                                   variable.defaultValue,
                                   variable.minimum,
                                   variable.maximum,
                                   {},
                                   itemId++});
    }
    SortByText(m_eventTable);
    SortByText(m_stateTable);
    SortByText(m_variableTable);
    // Set last; a later change to a declaration clears it again, and the Data constructor then
    // stops copying these tables.
    m_tablesBuilt = true;
}

// ---------------------------------------------------------------------------------------------
// 'DTBP' chunk

void ReadDataBlueprint(fs::Chunky& chunky, DataBP& out)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kDataChunk, kDataVersion);
    const uint32_t version = header.GetVersion();
    if (version < 1 || version > kDataVersion)
    {
        throw fs::Chunky::Exception("data blueprint of unknown version " + std::to_string(version));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // Reading starts from a copy of what `out` already declares, so the chunk adds to it and does
    // not replace it. Working on the copy also leaves `out` unchanged if something below throws.
    DataBP read = out;
    std::vector<int32_t> added;
    if (version == 1)
    {
        // Variables only, each with its wraps flag inline.
        const uint32_t count = ReadVariableCount(chunky, kVariableBytes + kWrapsBytes);
        for (uint32_t i = 0; i < count; ++i)
        {
            ReadVariable(in, header.GetName(), read, added);
            // The byte is read even for a repeated variable, whose flag is then dropped; skipping
            // the read would shift everything after it.
            const bool wraps = in.ReadUInt8() != 0;
            if (added.back() >= 0)
            {
                read.GetVariable(static_cast<size_t>(added.back())).wraps = wraps;
            }
        }
    }
    else
    {
        // As AddEvent, AddStateValue and SetStateDefault declare them, with the names found
        // through ordered indexes: a chunk of many names reads in n log n, not n squared.
        read.m_tablesBuilt = false;
        // Seeded with the events already declared, so an event repeated from an earlier read is
        // skipped just like one repeated within the chunk.
        std::set<Key> events(read.m_events.begin(), read.m_events.end());
        const uint32_t eventCount = chunky.ReadCount(kEventBytes, "data blueprint: event");
        for (uint32_t i = 0; i < eventCount; ++i)
        {
            const Key event = detail::ReadBoundedName(in, "data blueprint: event");
            if (event.IsValid() && events.insert(event).second)
            {
                read.m_events.push_back(event);
            }
        }
        // One index maps a state's name to its position in m_states, the other to the set of its
        // values. Both begin with the existing states and must be extended together with m_states.
        std::map<Key, size_t> states;
        std::map<Key, std::set<Key>> stateValues;
        for (size_t s = 0; s < read.m_states.size(); ++s)
        {
            const DataBP::State& state = read.m_states[s];
            states.emplace(state.name, s);
            stateValues.emplace(state.name,
                                std::set<Key>(state.values.begin(), state.values.end()));
        }
        const uint32_t stateCount = chunky.ReadCount(kStateBytes, "data blueprint: state");
        for (uint32_t i = 0; i < stateCount; ++i)
        {
            const Key state = detail::ReadBoundedName(in, "data blueprint: state");
            const uint32_t valueCount =
                chunky.ReadCount(kStateValueBytes, "data blueprint: state value");
            for (uint32_t v = 0; v < valueCount; ++v)
            {
                const Key value = detail::ReadBoundedName(in, "data blueprint: state value");
                // Tested after the name has been read, so a skipped value still consumes its
                // bytes.
                if (!state.IsValid() || !value.IsValid())
                {
                    continue;
                }
                // Here `added` is the flag from emplace and hides the vector of the same name. The
                // size taken as position is the index that the push_back below will fill.
                const auto [at, added] = states.emplace(state, read.m_states.size());
                if (added)
                {
                    read.m_states.push_back({state, value, {value}});
                    stateValues[state].insert(value);
                }
                else if (stateValues[state].insert(value).second)
                {
                    read.m_states[at->second].values.push_back(value);
                }
            }
            const Key defaultValue = detail::ReadBoundedName(in, "data blueprint: state default");
            // A new state without a single valid value was never entered in the index, so its
            // default is read and dropped. For a state that appears twice the values are merged
            // and the later default wins.
            if (const auto at = states.find(state); at != states.end())
            {
                read.m_states[at->second].defaultValue = defaultValue;
            }
        }
        // The wraps byte counts towards the minimum although it is stored after the variables: 17
        // bytes per variable in version 3, 16 in version 2.
        const uint64_t variableBytes = kVariableBytes + (version >= 3 ? kWrapsBytes : 0);
        const uint32_t count = ReadVariableCount(chunky, variableBytes);
        for (uint32_t i = 0; i < count; ++i)
        {
            ReadVariable(in, header.GetName(), read, added);
        }
        if (version >= 3)
        {
            // One byte per variable in chunk order, repeated ones included. If `added` is 0, -1,
            // 1, three bytes are read and the second is thrown away.
            for (const int32_t position : added)
            {
                const bool wraps = in.ReadUInt8() != 0;
                if (position >= 0)
                {
                    read.GetVariable(static_cast<size_t>(position)).wraps = wraps;
                }
            }
        }
    }
    chunky.PopChunk();
    // Has to follow the last GetVariable call, because that call marks the tables as out of date.
    // Instances made from the result can then copy ready tables.
    read.BuildRuntimeTables();
    out = std::move(read);
}

bool ReadDataBP(fs::Chunky& chunky, DataBP& out)
{
    return detail::ReadOrRefuse(chunky, [&]() { ReadDataBlueprint(chunky, out); });
}

// All checks come before the chunk is opened, so a refused blueprint leaves nothing half written.
void WriteDataBP(fs::Chunky& chunky, const DataBP& data)
{
    // What a reader would refuse is never written.
    if (data.GetVariableCount() > DataBP::kMaxVariables)
    {
        throw fs::Chunky::Exception("data blueprint: more than " +
                                    std::to_string(DataBP::kMaxVariables) + " variables");
    }
    for (const Key event : data.GetEvents())
    {
        CheckWritable(event, "event");
    }
    for (const DataBP::State& state : data.GetStates())
    {
        CheckWritable(state.name, "state");
        CheckWritable(state.defaultValue, "state default");
        for (const Key value : state.values)
        {
            CheckWritable(value, "state value");
        }
    }
    for (const DataBP::Variable& variable : data.GetVariables())
    {
        CheckWritable(variable.name, "variable");
    }

    // The order from here on must match the version 3 branch of ReadDataBlueprint: events, states
    // with their values before the default, variables, then the wraps bytes.
    chunky.WriteDataChunk(kDataChunk, kDataVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(data.GetEvents().size()));
    for (const Key event : data.GetEvents())
    {
        out.WriteString(GetString(event));
    }
    out.WriteUInt32(static_cast<uint32_t>(data.GetStates().size()));
    for (const DataBP::State& state : data.GetStates())
    {
        out.WriteString(GetString(state.name));
        out.WriteUInt32(static_cast<uint32_t>(state.values.size()));
        for (const Key value : state.values)
        {
            out.WriteString(GetString(value));
        }
        out.WriteString(GetString(state.defaultValue));
    }
    out.WriteUInt32(static_cast<uint32_t>(data.GetVariableCount()));
    for (const DataBP::Variable& variable : data.GetVariables())
    {
        out.WriteString(GetString(variable.name));
        out.WriteFloat(variable.defaultValue);
        out.WriteFloat(variable.minimum);
        out.WriteFloat(variable.maximum);
    }
    // A second pass, since the reader expects the flags together after the last variable and not
    // beside each one.
    for (const DataBP::Variable& variable : data.GetVariables())
    {
        out.WriteUInt8(variable.wraps ? 1 : 0);
    }
    chunky.PopChunk();
}

// ---------------------------------------------------------------------------------------------
// Data

// One running notification: the copy of the list it calls, linked to the one it interrupted.
// The copy keeps a few pointers in place and spills to the heap beyond them.
struct Data::Notification
{
    static constexpr size_t kInline = 16;

    Notification(const std::vector<DataBP::Callback*>& list, Notification* outer)
        : previous(outer), count(list.size())
    {
        // `callbacks` points into this object's own storage, the array for up to 16 entries or the
        // vector from 17 on. The object must therefore stay where it was built and not be copied.
        if (count <= kInline)
        {
            std::copy(list.begin(), list.end(), inlineCopy.begin());
            callbacks = inlineCopy.data();
        }
        else
        {
            spilled = list;
            callbacks = spilled.data();
        }
    }

    void Forget(DataBP::Callback* callback)
    {
        // Entries are blanked and not erased, so the index and count of the loop in
        // NotifyCallbacks stay right; the loop skips nulls.
        std::replace(callbacks, callbacks + count, callback,
                     static_cast<DataBP::Callback*>(nullptr));
    }

    Notification* previous;
    size_t count;
    DataBP::Callback** callbacks = nullptr;
    std::array<DataBP::Callback*, kInline> inlineCopy{};
    std::vector<DataBP::Callback*> spilled;
};

Data::Data(const DataBP& blueprint) : m_blueprint(&blueprint)
{
    if (blueprint.m_tablesBuilt)
    {
        // The instance gets its own copy of the tables, so values and callbacks set here do not
        // reach the blueprint or other instances.
        m_eventTable = blueprint.m_eventTable;
        m_stateTable = blueprint.m_stateTable;
        m_variableTable = blueprint.m_variableTable;
    }
    else
    {
        // Declarations changed since the last build (or never built): build from them.
        DataBP built = blueprint;
        built.BuildRuntimeTables();
        m_eventTable = std::move(built.m_eventTable);
        m_stateTable = std::move(built.m_stateTable);
        m_variableTable = std::move(built.m_variableTable);
    }
}

// Copies the current values but no registrations: callbacks belong to the instance they were added
// to. An event being triggered in the other instance is not active in the copy.
Data::Data(const Data& other)
    : m_blueprint(other.m_blueprint),
      m_eventTable(other.m_eventTable),
      m_stateTable(other.m_stateTable),
      m_variableTable(other.m_variableTable)
{
    for (DataBP::EventEntry& entry : m_eventTable)
    {
        entry.active = false;
        entry.callbacks.clear();
    }
    for (DataBP::StateEntry& entry : m_stateTable)
    {
        entry.callbacks.clear();
    }
    for (DataBP::VariableEntry& entry : m_variableTable)
    {
        entry.callbacks.clear();
    }
}

Data& Data::operator=(const Data& other)
{
    if (this == &other)
    {
        return *this;
    }
    if (m_blueprint == nullptr && m_eventTable.empty() && m_stateTable.empty() &&
        m_variableTable.empty())
    {
        // Nothing registered here can read items this set never had: take the other's.
        Data copy(other);
        m_blueprint = copy.m_blueprint;
        m_eventTable = std::move(copy.m_eventTable);
        m_stateTable = std::move(copy.m_stateTable);
        m_variableTable = std::move(copy.m_variableTable);
    }
    else
    {
        // This instance keeps its blueprint, tables and callbacks and takes over values by name.
        // Going through the setters means its callbacks hear of the changes, with a null context.
        CopyFrom(nullptr, other);
    }
    return *this;
}

Data::~Data()
{
    // Only the linked callbacks are touched (another registered one may be gone already); one
    // told here detaches itself: work on a copy.
    const std::vector<DataBP::Callback*> links = m_linkedCallbacks;
    for (DataBP::Callback* link : links)
    {
        // The downcast holds because AddChangeCallback puts a callback in this list only after a
        // dynamic_cast to the same type has succeeded.
        static_cast<detail::DataLinkCallback*>(link)->OnDataDestroyed(*this);
    }
}

// Calls the callbacks from a copy of the list, so one added meanwhile is not called in this round.
// The notification is linked into m_notifying for as long as it runs, so RemoveChangeCallback can
// blank a removed callback in it and in the ones it interrupted.
void Data::NotifyCallbacks(const std::vector<DataBP::Callback*>& list, Context* context,
                           int32_t itemId)
{
    if (list.empty())
    {
        return;
    }
    Notification notification(list, m_notifying);
    m_notifying = &notification;
    for (size_t i = 0; i < notification.count; ++i)
    {
        if (DataBP::Callback* callback = notification.callbacks[i])
        {
            callback->OnChanged(context, *this, itemId);
        }
    }
    // The notification lives on this stack frame, so it must be unlinked before the function
    // returns.
    m_notifying = notification.previous;
}

// An event has no lasting value: it is active just while its callbacks run, which is when
// IsEventActive can answer true. Unknown events are ignored.
void Data::TriggerEvent(Context* context, Key event)
{
    DataBP::EventEntry* entry = FindEntry(m_eventTable, event);
    if (entry == nullptr)
    {
        return;
    }
    // Position, item id and callbacks are taken out now because `entry` may dangle once a callback
    // has replaced the tables.
    const size_t position = static_cast<size_t>(entry - m_eventTable.data());
    const int32_t itemId = entry->itemId;
    // Restoring the earlier value instead of false matters for nesting: if a callback triggers the
    // same event again, the inner call leaves it active for the remaining callbacks of the outer
    // one.
    const bool wasActive = entry->active;
    entry->active = true;
    const std::vector<DataBP::Callback*> own = entry->callbacks;
    NotifyCallbacks(own, context, itemId);
    NotifyCallbacks(m_changeCallbacks, context, itemId);
    // A callback may have replaced the tables (assignment); find the entry again.
    if (position < m_eventTable.size() && m_eventTable[position].name == event)
    {
        m_eventTable[position].active = wasActive;
    }
}

void Data::SetState(Context* context, Key state, Key value)
{
    DataBP::StateEntry* entry = FindEntry(m_stateTable, state);
    // Unknown states, unchanged values and values the blueprint does not list are dropped without
    // telling anyone. The position refers to the blueprint's declarations, not to this sorted
    // table.
    if (entry == nullptr || entry->value == value || m_blueprint == nullptr ||
        !m_blueprint->IsStateValueAllowed(entry->position, value))
    {
        return;
    }
    // Stored before the callbacks run, so they read the new value. If one of them sets the state
    // again, that nested notification finishes first and the remaining callbacks see the latest
    // value.
    entry->value = value;
    const int32_t itemId = entry->itemId;
    const std::vector<DataBP::Callback*> own = entry->callbacks;
    NotifyCallbacks(own, context, itemId);
    NotifyCallbacks(m_changeCallbacks, context, itemId);
}

// The result tells whether the variable exists, not whether it changed.
bool Data::SetVariable(Context* context, Key name, float value)
{
    DataBP::VariableEntry* entry = FindEntry(m_variableTable, name);
    if (entry == nullptr)
    {
        return false;
    }
    // Not a number stays out: it would make every later comparison false.
    if (value != value)
    {
        return true;
    }
    // Compared after clamping, so pushing against a limit stays quiet: with a range of 0 to 100 a
    // first 120 stores 100 and notifies, and a following 130 clamps to 100 and does nothing.
    const float clamped = std::min(std::max(value, entry->minimum), entry->maximum);
    if (clamped == entry->value)
    {
        return true;
    }
    entry->value = clamped;
    const int32_t itemId = entry->itemId;
    const std::vector<DataBP::Callback*> own = entry->callbacks;
    NotifyCallbacks(own, context, itemId);
    NotifyCallbacks(m_changeCallbacks, context, itemId);
    return true;
}

// Goes through this instance's own names and setters, so items the source has in addition are
// ignored, the limits here still apply and callbacks run for real changes. Events are not copied.
void Data::CopyFrom(Context* context, const Data& source)
{
    if (this == &source)
    {
        return;
    }
    // Names first: a callback may change this instance while the copy goes on.
    std::vector<Key> names;
    names.reserve(m_stateTable.size());
    for (const DataBP::StateEntry& entry : m_stateTable)
    {
        names.push_back(entry.name);
    }
    for (const Key state : names)
    {
        // A state the source lacks reads as Key::INVALID, which is never an allowed value, so the
        // state here keeps its own.
        SetState(context, state, source.GetState(state));
    }
    names.clear();
    for (const DataBP::VariableEntry& entry : m_variableTable)
    {
        names.push_back(entry.name);
    }
    for (const Key variable : names)
    {
        SetVariable(context, variable, source.GetVariable(variable));
    }
}

Key Data::GetState(Key state) const
{
    const DataBP::StateEntry* entry = FindEntry(m_stateTable, state);
    return entry != nullptr ? entry->value : Key::INVALID;
}

float Data::GetVariable(Key name) const
{
    const float* value = FindVariable(name);
    return value != nullptr ? *value : 0.0f;
}

// The pointer leads into the variable table and is good only until the tables are replaced. Null
// separates a missing variable from one that holds 0, which GetVariable cannot do.
const float* Data::FindVariable(Key name) const
{
    const DataBP::VariableEntry* entry = FindEntry(m_variableTable, name);
    return entry != nullptr ? &entry->value : nullptr;
}

bool Data::IsEventActive(Key event) const
{
    const DataBP::EventEntry* entry = FindEntry(m_eventTable, event);
    return entry != nullptr && entry->active;
}

bool Data::HasEvent(Key event) const
{
    return FindEntry(m_eventTable, event) != nullptr;
}

void Data::AddChangeCallback(DataBP::Callback* callback)
{
    if (callback == nullptr)
    {
        return;
    }
    // Repeats are not filtered: a callback added twice is called twice per change and needs two
    // removals.
    m_changeCallbacks.push_back(callback);
    // Link callbacks are listed a second time because the destructor has to tell them that the
    // data is going away.
    if (dynamic_cast<detail::DataLinkCallback*>(callback) != nullptr)
    {
        m_linkedCallbacks.push_back(callback);
    }
}

void Data::RemoveChangeCallback(DataBP::Callback* callback)
{
    const auto found = std::find(m_changeCallbacks.begin(), m_changeCallbacks.end(), callback);
    if (found == m_changeCallbacks.end())
    {
        return;
    }
    // Notifications can be nested, each with its own copy of a list, so the whole chain is
    // searched. Without this a callback deleted right after its removal could still be called by a
    // loop already running.
    for (Notification* n = m_notifying; n != nullptr; n = n->previous)
    {
        n->Forget(callback);
    }
    // Erased in place: the others keep their registration order.
    m_changeCallbacks.erase(found);
    const auto link = std::find(m_linkedCallbacks.begin(), m_linkedCallbacks.end(), callback);
    if (link != m_linkedCallbacks.end())
    {
        m_linkedCallbacks.erase(link);
    }
}

size_t Data::GetChangeCallbackCount() const
{
    return m_changeCallbacks.size();
}

void Data::Register(ConditionCollection& collection)
{
    collection.AttachToData(*this);
}

void Data::Unregister(ConditionCollection& collection)
{
    // The check keeps a collection that is attached to another instance from being detached by
    // mistake.
    if (collection.GetData() == this)
    {
        collection.Detach();
    }
}
}  // namespace dca
