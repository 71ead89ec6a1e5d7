/*
 * Holds variable declarations, reads and writes them as a data chunk, and keeps the live values of
 * a set built from them. A VariableSet copies the declarations into entries sorted by key, finds
 * them by binary search and clamps writes to the declared range. A write that alters a value goes
 * through Notify to the registered condition collections. Set and collection point at each other,
 * so Register, Unregister and the destructor update both sides, and the notification depth decides
 * whether a collection's slot is erased at once or only emptied.
 */
#include "shared/dataconditionaction/legacyvariableset.h"

#include <algorithm>
#include <string>

#include "engine/debug/content.h"
#include "engine/debug/fatal.h"
#include "engine/filesystem/chunky.h"
#include "shared/dataconditionaction/legacydcacondition.h"

namespace dca::legacy
{
namespace
{
constexpr fs::ChunkId kDataChunk("DTBP");
constexpr uint32_t kDataVersion = 1;
// The least one variable takes: name length, default, minimum, maximum, wraps.
constexpr uint64_t kVariableBytes = 4 + 4 + 4 + 4 + 1;
// Names are read into buffers of this many characters; a longer one is a read error.
constexpr size_t kNameBuffer = 256;

Key ReadName(fs::ByteStreamAdapter& in, const char* what)
{
    std::string text;
    in.ReadString(text, kNameBuffer);
    // The longest name accepted has 255 characters; 256 is already refused.
    if (text.size() >= kNameBuffer)
    {
        throw fs::Chunky::Exception(std::string("variable declarations: ") + what +
                                    " longer than its buffer");
    }
    return GetKey(text);
}
}  // namespace

int32_t DataBlueprint::AddVariable(Key name)
{
    // Keeps names unique: a known name returns its index and its declaration stays as it was.
    const int32_t found = FindVariable(name);
    if (found >= 0)
    {
        return found;
    }
    VariableDeclaration declaration;
    declaration.name = name;
    m_variables.push_back(declaration);
    return static_cast<int32_t>(m_variables.size() - 1);
}

int32_t DataBlueprint::FindVariable(Key name) const
{
    for (size_t i = 0; i < m_variables.size(); ++i)
    {
        if (m_variables[i].name == name)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

float DataBlueprint::GetVariableDefault(Key name) const
{
    const int32_t found = FindVariable(name);
    // An undeclared name reads 0, as it does in VariableSet::GetVariable.
    return found >= 0 ? m_variables[static_cast<size_t>(found)].defaultValue : 0.0f;
}

VariableDeclaration& DataBlueprint::GetVariable(size_t index)
{
    if (index >= m_variables.size())
    {
        // The casts match the %d of the message, since size_t can be wider than int.
        dbFatalf("Invalid index [%d] for range [%d].", static_cast<int>(index),
                 static_cast<int>(m_variables.size()));
    }
    return m_variables[index];
}

void ReadDataBlueprint(fs::Chunky& chunky, DataBlueprint& out)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kDataChunk, kDataVersion);
    if (header.GetVersion() != kDataVersion)
    {
        throw fs::Chunky::Exception("variable declarations of unknown version " +
                                    std::to_string(header.GetVersion()));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // Works on a copy, so an exception anywhere below leaves the caller's blueprint unchanged.
    // Declarations it already holds are kept and the chunk's are merged in.
    DataBlueprint read = out;
    const uint32_t count = chunky.ReadCount(kVariableBytes, "variable");
    for (uint32_t i = 0; i < count; ++i)
    {
        VariableDeclaration declaration;
        declaration.name = ReadName(in, "variable name");
        declaration.defaultValue = in.ReadFloat();
        declaration.minimum = in.ReadFloat();
        declaration.maximum = in.ReadFloat();
        declaration.wraps = in.ReadUInt8() != 0;
        // A range that is empty or not a number cannot clamp anything: refused.
        if (!(declaration.minimum <= declaration.maximum))
        {
            throw fs::Chunky::Exception(std::string("variable declarations: variable ") +
                                        GetString(declaration.name) + " has no valid range");
        }
        // Written as a negated test so that a default that is not a number fails it too. Such a
        // default is repaired and logged rather than refused.
        if (!(declaration.defaultValue >= declaration.minimum &&
              declaration.defaultValue <= declaration.maximum))
        {
            dbContent::LogMessage(1, 1, header.GetName().c_str(),
                                  "Invalid default value for dca::variable [%s].",
                                  GetString(declaration.name));
            const float value = declaration.defaultValue;
            // A value that differs from itself is not a number, and std::clamp would hand it back
            // unchanged. With the range 0 to 1, a default of 3 becomes 1 and a NaN becomes 0.
            declaration.defaultValue =
                value != value ? declaration.minimum
                               : std::clamp(value, declaration.minimum, declaration.maximum);
        }
        // Logged but accepted: the variable can then hold just this one value.
        if (declaration.maximum == declaration.minimum)
        {
            dbContent::LogMessage(1, 1, header.GetName().c_str(),
                                  "Max and Max value [%f] is the same for dca::variable [%s].",
                                  static_cast<double>(declaration.minimum),
                                  GetString(declaration.name));
        }
        // The first declaration of a name wins, whether it came from this chunk or was in the
        // blueprint before.
        if (read.FindVariable(declaration.name) < 0)
        {
            read.AddVariable(declaration.name);
            // AddVariable has just appended a blank declaration, so the last index is the new one.
            read.GetVariable(read.GetVariableCount() - 1) = declaration;
        }
    }
    chunky.PopChunk();
    out = std::move(read);
}

void WriteDataBlueprint(fs::Chunky& chunky, const DataBlueprint& data)
{
    chunky.WriteDataChunk(kDataChunk, kDataVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(data.GetVariableCount()));
    for (const VariableDeclaration& declaration : data.GetVariables())
    {
        // Names go out as text because the reader builds the key from text; the fields follow in
        // the order ReadDataBlueprint takes them.
        out.WriteString(GetString(declaration.name));
        out.WriteFloat(declaration.defaultValue);
        out.WriteFloat(declaration.minimum);
        out.WriteFloat(declaration.maximum);
        out.WriteUInt8(declaration.wraps ? 1 : 0);
    }
    chunky.PopChunk();
}

// Entries copy name, default and range, but the blueprint itself is kept by address and must
// outlive its use through this set.
VariableSet::VariableSet(const DataBlueprint& defaults) : m_blueprint(&defaults)
{
    m_entries.reserve(defaults.GetVariableCount());
    for (const VariableDeclaration& declaration : defaults.GetVariables())
    {
        m_entries.push_back(
            {declaration.name, declaration.defaultValue, declaration.minimum, declaration.maximum});
    }
    // FindEntry's binary search needs this order; the blueprint keeps its variables in the order
    // they were added.
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

// Registrations are not copied: a collection points back at a single set and stays with the
// original.
VariableSet::VariableSet(const VariableSet& other)
    : m_entries(other.m_entries), m_blueprint(other.m_blueprint)
{
}

VariableSet& VariableSet::operator=(const VariableSet& other)
{
    if (this == &other)
    {
        return *this;
    }
    if (m_entries.empty())
    {
        // A set without variables takes the other's; nothing registered can read them yet.
        m_entries = other.m_entries;
        m_blueprint = other.m_blueprint;
    }
    else
    {
        // A set with variables keeps its own names and ranges and takes only values, through
        // SetVariable, so its collections hear of the changes.
        Assign(other);
    }
    return *this;
}

VariableSet::~VariableSet()
{
    for (ConditionCollection* collection : m_collections)
    {
        // Slots emptied during a notification may still be here. Clearing the back pointer keeps a
        // collection that outlives the set from reaching into it.
        if (collection != nullptr)
        {
            collection->m_variables = nullptr;
        }
    }
}

void VariableSet::Assign(const VariableSet& source)
{
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        // A variable the source lacks reads 0 and is then clamped: with a range of 2 to 5 it
        // becomes 2. Variables found only in the source are ignored.
        SetVariable(m_entries[i].name, source.GetVariable(m_entries[i].name));
    }
}

VariableSet::Entry* VariableSet::FindEntry(Key name)
{
    return const_cast<Entry*>(static_cast<const VariableSet*>(this)->FindEntry(name));
}

const VariableSet::Entry* VariableSet::FindEntry(Key name) const
{
    const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), name,
                                        [](const Entry& e, Key k) { return e.name < k; });
    // lower_bound gives the first key not less than the name, which for an absent name is a
    // different entry or the end.
    return found != m_entries.end() && found->name == name ? &*found : nullptr;
}

const float* VariableSet::FindVariable(Key name) const
{
    const Entry* entry = FindEntry(name);
    return entry != nullptr ? &entry->value : nullptr;
}

float VariableSet::GetVariable(Key name) const
{
    const float* value = FindVariable(name);
    return value != nullptr ? *value : 0.0f;
}

// The result says whether the variable exists, not whether its value changed.
bool VariableSet::SetVariable(Key name, float value)
{
    Entry* entry = FindEntry(name);
    if (entry == nullptr)
    {
        return false;
    }
    // Not a number stays out: it would make every later comparison false.
    if (value != value)
    {
        return true;
    }
    const float clamped = std::min(std::max(value, entry->minimum), entry->maximum);
    // Compares the clamped value: with a range of 0 to 10 and a current value of 10, writing 15
    // notifies nobody.
    if (clamped != entry->value)
    {
        // Stored before Notify, so that collections re-evaluating their conditions see the new
        // value.
        entry->value = clamped;
        Notify(name);
    }
    return true;
}

void VariableSet::Notify(Key name)
{
    // A depth rather than a flag, because a collection may set another variable in its callback
    // and so notify again from within.
    ++m_notifyDepth;
    // Collections registered during the notification are not told by it.
    const size_t count = m_collections.size();
    // By index, since a registration made by a callback can reallocate the vector.
    for (size_t i = 0; i < count; ++i)
    {
        if (m_collections[i] != nullptr)
        {
            m_collections[i]->OnVariableChanged(name);
        }
    }
    // Only the outermost notification compacts the list; doing it in an inner one would shift
    // slots under the outer loop. If B of A, B, C unregisters meanwhile, the list stays A, null, C
    // until then.
    if (--m_notifyDepth == 0)
    {
        m_collections.erase(std::remove(m_collections.begin(), m_collections.end(), nullptr),
                            m_collections.end());
    }
}

void VariableSet::Register(ConditionCollection& collection)
{
    // A second slot for the same collection would tell it of each change twice.
    if (collection.m_variables == this)
    {
        return;
    }
    if (collection.m_variables != nullptr)
    {
        collection.m_variables->Unregister(collection);
    }
    m_collections.push_back(&collection);
    collection.m_variables = this;
    // Last, so that the collection already points at this set when it takes its results.
    collection.TakeInitialResults();
}

void VariableSet::Unregister(ConditionCollection& collection)
{
    const auto found = std::find(m_collections.begin(), m_collections.end(), &collection);
    // A collection that is not registered here keeps its pointer, which may belong to another set.
    if (found == m_collections.end())
    {
        return;
    }
    if (m_notifyDepth > 0)
    {
        *found = nullptr;
    }
    else
    {
        m_collections.erase(found);
    }
    collection.m_variables = nullptr;
}

size_t VariableSet::GetRegisteredCount() const
{
    // Emptied slots are left out, so the count is right during a notification too.
    return static_cast<size_t>(std::count_if(m_collections.begin(), m_collections.end(),
                                             [](const ConditionCollection* c)
                                             { return c != nullptr; }));
}
}  // namespace dca::legacy
