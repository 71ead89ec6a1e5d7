/*
 * Evaluates conditions, reads and writes them as chunks, and tracks which of them a variable
 * affects. A collection gathers conditions with Register; Finish then indexes them by variable
 * name and takes the first results. From there OnVariableChanged evaluates just the conditions
 * that read the changed variable and reports those whose result differs from the stored one.
 * Conditions added after Finish make the index stale, and changes are ignored until it is rebuilt.
 */
#include "shared/dataconditionaction/legacydcacondition.h"

#include <algorithm>
#include <string>

#include "engine/debug/fatal.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/random.h"
#include "shared/dataconditionaction/legacyvariableset.h"

namespace dca::legacy
{
namespace
{
constexpr fs::ChunkId kConditionChunk("CNBP");
constexpr uint32_t kConditionVersion = 1;
// The least one sub-condition takes: group, type and negate.
constexpr uint64_t kSubConditionBytes = 4 + 4 + 1;
constexpr size_t kNameBuffer = 256;

// One generator serves all conditions, so each draw shifts the sequence for the next. The fixed
// seed makes the sequence repeat from run to run unless SetConditionRandomSeed is called.
Random& ConditionRandom()
{
    static Random random(0x5EED1u);
    return random;
}

// Equality is exact, with no tolerance. A NaN on either side makes NotEqual true and the other
// five operators false.
bool Compare(float x, float value, int32_t op)
{
    switch (static_cast<CompareOp>(op))
    {
        case CompareOp::Equal:
            return x == value;
        case CompareOp::NotEqual:
            return x != value;
        case CompareOp::Less:
            return x < value;
        case CompareOp::Greater:
            return x > value;
        case CompareOp::LessEqual:
            return x <= value;
        case CompareOp::GreaterEqual:
            return x >= value;
        default:
            // The reader stores the operator unchecked, so a number outside the enum can arrive
            // here and counts as a comparison that holds.
            return true;
    }
}

// One combination rule for both evaluations; `read` gives a variable's value.
template <typename ReadVariable>
bool Evaluate(const ConditionBP& condition, ReadVariable read)
{
    // Sub-conditions in group 0 must all hold. Those in other groups form a single pool, whatever
    // their number, of which one must hold: group 0 true, group 1 false and group 2 true gives
    // true. An empty condition passes the loop untouched and is true.
    bool anyGrouped = false;
    bool anyGroupedTrue = false;
    for (const SubCondition& sub : condition)
    {
        bool r = false;
        switch (sub.type)
        {
            case SubConditionType::Never:
            case SubConditionType::Event:
                // Neither type can hold when evaluated, so only a set negate flag makes it count
                // as true.
                r = false;
                break;
            case SubConditionType::State:
                // The state's name is not looked up: the test holds just for an invalid state
                // value.
                r = sub.stateValue == Key::INVALID;
                break;
            case SubConditionType::VariableCompare:
                r = Compare(read(sub.name), sub.value, sub.op);
                break;
            case SubConditionType::VariableRange:
            {
                const float x = read(sub.name);
                // Both ends are included: 1 to 3 accepts 1 and 3. A minimum above the maximum
                // accepts nothing.
                r = sub.value <= x && x <= sub.maximum;
                break;
            }
            case SubConditionType::Chance:
                // Each evaluation draws anew, so the same condition may change its result with no
                // variable changed.
                r = ConditionRandom().GetUnitInclusive() <= sub.value;
                break;
            default:
                dbFatalf("Illegal SubCondition type [%d] for condition.",
                         static_cast<int>(sub.type));
        }
        // Inequality of two bools flips the result when negate is set; this happens before the
        // group rule sees it.
        r = r != sub.negate;
        if (sub.group == 0)
        {
            if (!r)
            {
                // Leaving early also skips the Chance draws of later sub-conditions, so their
                // order affects the random sequence.
                return false;
            }
        }
        else
        {
            anyGrouped = true;
            anyGroupedTrue = anyGroupedTrue || r;
        }
    }
    return !anyGrouped || anyGroupedTrue;
}

// Decides what gets indexed. A condition made only of other types, such as Chance, is therefore
// not evaluated again when a variable changes.
bool ReadsVariable(const SubCondition& sub)
{
    return sub.type == SubConditionType::VariableCompare ||
           sub.type == SubConditionType::VariableRange;
}

Key ReadName(fs::ByteStreamAdapter& in)
{
    std::string text;
    in.ReadString(text, kNameBuffer);
    if (text.size() >= kNameBuffer)
    {
        throw fs::Chunky::Exception("condition: a name longer than its buffer");
    }
    return GetKey(text);
}
}  // namespace

bool EvaluateCondition(const VariableSet& variables, const ConditionBP& condition)
{
    return Evaluate(condition, [&](Key name) { return variables.GetVariable(name); });
}

// Works from the declared defaults alone, so it needs no variable set.
bool EvaluateConditionDefaults(const DataBlueprint& data, const ConditionBP& condition)
{
    return Evaluate(condition, [&](Key name) { return data.GetVariableDefault(name); });
}

void SetConditionRandomSeed(uint32_t seed)
{
    ConditionRandom().SetSeed(seed);
}

// Replaces the content of `out` rather than appending, and only once the whole chunk has been
// read, so an exception leaves it as it was.
void ReadConditionBlueprint(fs::Chunky& chunky, ConditionBP& out)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kConditionChunk, kConditionVersion);
    if (header.GetVersion() != kConditionVersion)
    {
        throw fs::Chunky::Exception("condition of unknown version " +
                                    std::to_string(header.GetVersion()));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t count = chunky.ReadCount(kSubConditionBytes, "sub-condition");
    ConditionBP read;
    read.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        SubCondition sub;
        sub.group = in.ReadInt32();
        const int32_t type = in.ReadInt32();
        sub.negate = in.ReadUInt8() != 0;
        // Checked before the cast because Evaluate treats an unknown type as a fatal error. Chance
        // is the upper bound, so an enumerator added after it must move this test.
        if (type < 0 || type > static_cast<int32_t>(SubConditionType::Chance))
        {
            throw fs::Chunky::Exception("condition: unknown sub-condition type " +
                                        std::to_string(type));
        }
        sub.type = static_cast<SubConditionType>(type);
        // The fields of each type and their order must match the switch in
        // WriteConditionBlueprint, since nothing in the stream marks where an entry ends.
        switch (sub.type)
        {
            case SubConditionType::Event:
                sub.name = ReadName(in);
                break;
            case SubConditionType::State:
                sub.name = ReadName(in);
                sub.stateValue = ReadName(in);
                break;
            case SubConditionType::VariableCompare:
                sub.name = ReadName(in);
                sub.value = in.ReadFloat();
                sub.op = in.ReadInt32();
                break;
            case SubConditionType::VariableRange:
                sub.name = ReadName(in);
                sub.value = in.ReadFloat();
                sub.maximum = in.ReadFloat();
                break;
            case SubConditionType::Chance:
                sub.value = in.ReadFloat();
                break;
            case SubConditionType::Never:
                // Has no further fields: its entry is just the 9 bytes of kSubConditionBytes.
                break;
        }
        read.push_back(sub);
    }
    chunky.PopChunk();
    out = std::move(read);
}

void WriteConditionBlueprint(fs::Chunky& chunky, const ConditionBP& condition)
{
    chunky.WriteDataChunk(kConditionChunk, kConditionVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(condition.size()));
    for (const SubCondition& sub : condition)
    {
        out.WriteInt32(sub.group);
        out.WriteInt32(static_cast<int32_t>(sub.type));
        out.WriteUInt8(sub.negate ? 1 : 0);
        switch (sub.type)
        {
            case SubConditionType::Event:
                out.WriteString(GetString(sub.name));
                break;
            case SubConditionType::State:
                out.WriteString(GetString(sub.name));
                out.WriteString(GetString(sub.stateValue));
                break;
            case SubConditionType::VariableCompare:
                out.WriteString(GetString(sub.name));
                out.WriteFloat(sub.value);
                out.WriteInt32(sub.op);
                break;
            case SubConditionType::VariableRange:
                out.WriteString(GetString(sub.name));
                out.WriteFloat(sub.value);
                out.WriteFloat(sub.maximum);
                break;
            case SubConditionType::Chance:
                out.WriteFloat(sub.value);
                break;
            default:
                break;
        }
    }
    chunky.PopChunk();
}

// Only marks the index as stale; ConditionIndexRefresh does the rebuilding.
void ConditionTable::Add(int32_t id, const ConditionBP& condition)
{
    m_entries.push_back({id, condition});
    m_dirty = true;
}

void ConditionTable::Clear()
{
    m_entries.clear();
    m_index.clear();
    m_dirty = true;
}

bool ConditionTable::NeedsRefresh() const
{
    const size_t count = m_blueprint != nullptr ? m_blueprint->GetVariableCount() : 0;
    // A changed declaration count also calls for a rebuild, as a name left out earlier may now be
    // declared: indexed at 5 variables, stale at 6.
    return m_dirty || count != m_indexedCount;
}

// The binary search relies on the name order that ConditionIndexRefresh keeps. The result points
// into the index, so it must not be held across a refresh or Clear.
const std::vector<int32_t>* ConditionTable::FindDependents(Key variable) const
{
    const auto found = std::lower_bound(m_index.begin(), m_index.end(), variable,
                                        [](const IndexEntry& e, Key k) { return e.name < k; });
    return found != m_index.end() && found->name == variable ? &found->positions : nullptr;
}

void ConditionIndexRefresh(ConditionTable& table)
{
    if (!table.NeedsRefresh())
    {
        return;
    }
    table.m_dirty = false;
    table.m_indexedCount = table.m_blueprint != nullptr ? table.m_blueprint->GetVariableCount() : 0;
    table.m_index.clear();
    for (size_t p = 0; p < table.m_entries.size(); ++p)
    {
        for (const SubCondition& sub : table.m_entries[p].condition)
        {
            // Names the declarations lack stay out (every name, when there are none).
            if (!ReadsVariable(sub) || table.m_blueprint == nullptr ||
                table.m_blueprint->FindVariable(sub.name) < 0)
            {
                continue;
            }
            // Finds either the name's entry or the place where inserting it keeps the index
            // sorted.
            auto found = std::lower_bound(table.m_index.begin(), table.m_index.end(), sub.name,
                                          [](const ConditionTable::IndexEntry& e, Key k)
                                          { return e.name < k; });
            if (found == table.m_index.end() || found->name != sub.name)
            {
                found = table.m_index.insert(found, {sub.name, {}});
            }
            const int32_t position = static_cast<int32_t>(p);
            // Positions are visited in rising order, so a repeat can only be the last one. A
            // condition at position 4 that reads the same variable twice is listed once.
            if (found->positions.empty() || found->positions.back() != position)
            {
                found->positions.push_back(position);
            }
        }
    }
}

ConditionCollection::~ConditionCollection()
{
    if (m_variables != nullptr)
    {
        m_variables->Unregister(*this);
    }
}

// Results are not extended here, so Finish must follow before the new condition has one.
void ConditionCollection::Register(int32_t id, const ConditionBP& condition)
{
    m_table.Add(id, condition);
}

void ConditionCollection::Finish()
{
    TakeInitialResults();
}

void ConditionCollection::EraseAll()
{
    m_table.Clear();
    m_results.clear();
}

// Takes the table position, not the id given to Register; a position without a result gives false.
bool ConditionCollection::GetResult(size_t position) const
{
    return position < m_results.size() && m_results[position];
}

void ConditionCollection::TakeInitialResults()
{
    const DataBlueprint* data = m_variables != nullptr ? m_variables->GetBlueprint() : nullptr;
    if (m_variables != nullptr)
    {
        m_table.SetBlueprint(data);
    }
    ConditionIndexRefresh(m_table);
    m_results.assign(m_table.GetCount(), false);
    for (size_t p = 0; p < m_table.GetCount(); ++p)
    {
        const ConditionBP& condition = m_table.Get(p).condition;
        // Defaults win over live values when there is a blueprint. If x defaults to 0 but is now
        // 5, "x > 3" starts as false, and the next change notice for x reports it as true. No
        // callback is made here.
        m_results[p] = data != nullptr          ? EvaluateConditionDefaults(*data, condition)
                       : m_variables != nullptr ? EvaluateCondition(*m_variables, condition)
                                                : false;
    }
}

void ConditionCollection::OnVariableChanged(Key name)
{
    // A stale index may list wrong positions or miss conditions, so the change is dropped rather
    // than looked up in it.
    if (m_table.NeedsRefresh() || m_variables == nullptr)
    {
        return;
    }
    const std::vector<int32_t>* dependents = m_table.FindDependents(name);
    if (dependents == nullptr)
    {
        return;
    }
    // A copy: a callback may register or erase conditions.
    const std::vector<int32_t> positions = *dependents;
    bool changed = false;
    for (const int32_t p : positions)
    {
        const size_t position = static_cast<size_t>(p);
        // Positions in the copy can lie past the end once a callback has erased conditions.
        if (position >= m_table.GetCount() || position >= m_results.size())
        {
            continue;
        }
        const bool r = EvaluateCondition(*m_variables, m_table.Get(position).condition);
        if (r != m_results[position])
        {
            // Stored before the callback, so that a nested change of the same variable compares
            // with the new result and does not report it twice.
            m_results[position] = r;
            changed = true;
            OnConditionChanged(m_table.Get(position).id, r);
            // The callback may have detached the collection or erased its conditions.
            if (m_variables == nullptr)
            {
                return;
            }
        }
    }
    if (changed)
    {
        // Called once per variable change, after the individual callbacks, however many results
        // changed.
        OnConditionsUpdated();
    }
}
}  // namespace dca::legacy
