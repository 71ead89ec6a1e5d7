/*
 * Evaluates conditions against live data or blueprint defaults, reads and writes them as chunks,
 * and turns data changes into per-condition callbacks. A collection blueprint maps each data item
 * to the positions of the conditions that read it and holds their results at the defaults. An
 * attached collection starts from those results; when the data instance reports an item, it looks
 * up that item's positions, evaluates those conditions again and reports through virtual calls.
 * Conditions must be added and the index built before changes have any effect, because a stale
 * index makes the collection ignore them. Evaluations given no generator share one library
 * generator behind a mutex.
 */
#include "shared/dataconditionaction/dcaconditionbp.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/debug/fatal.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/random.h"
#include "shared/dataconditionaction/dcachunkread.h"

namespace dca
{
namespace
{
constexpr fs::ChunkId kConditionChunk("CNBP");
constexpr uint32_t kConditionVersion = 3;
// The least one sub-condition takes: type and negate, and from version 3 its group; version 1
// keeps group, type and negate together.
constexpr uint64_t kTypeNegateBytes = 4 + 1;
// Versions 1 and 3 thus need at least 4 + 1 + 4 = 9 bytes per sub-condition, version 2 only 5.
// ReadConditionBlueprint passes this to ReadCount to bound the count by the bytes left.
constexpr uint64_t kGroupBytes = 4;

// The library's own presentation generator, for draws without an owner; model loaders may
// evaluate initial results on their threads, so every use holds LibraryRandomLock.
Random& LibraryRandom()
{
    static Random random(0x5EED1u);
    return random;
}

std::mutex& LibraryRandomLock()
{
    static std::mutex lock;
    return lock;
}

// The lock covers the shared generator only. A generator passed in is used without locking, so its
// owner must keep it to one thread at a time.
float DrawUnit(Random* random)
{
    if (random != nullptr)
    {
        return random->GetUnitInclusive();
    }
    const std::lock_guard<std::mutex> guard(LibraryRandomLock());
    return LibraryRandom().GetUnitInclusive();
}

// Equality is exact, with no tolerance. The default case covers Always as well as values outside
// the enum, which ReadFields takes from the chunk without checking.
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
            return true;
    }
}

// Relies on the enum values being contiguous from Never to Chance; a type added after Chance must
// move the upper bound, or both reader and writer will refuse it.
bool IsKnownType(int32_t type)
{
    return type >= static_cast<int32_t>(SubConditionType::Never) &&
           type <= static_cast<int32_t>(SubConditionType::Chance);
}

// The values a condition reads, live or the blueprint's defaults.
struct LiveSource
{
    const Data& data;
    bool Event(Key name) const { return data.IsEventActive(name); }
    Key State(Key name) const { return data.GetState(name); }
    float Variable(Key name) const { return data.GetVariable(name); }
};

struct DefaultSource
{
    const DataBP& data;
    // No event is active at the defaults, so an event sub-condition is false here and a negated
    // one is true.
    bool Event(Key) const { return false; }
    Key State(Key name) const
    {
        // A state the blueprint lacks reads as Key::INVALID, which no ordinary state value
        // matches.
        const int32_t position = data.FindState(name);
        return position >= 0 ? data.GetStates()[static_cast<size_t>(position)].defaultValue
                             : Key::INVALID;
    }
    float Variable(Key name) const { return data.GetVariableDefault(name); }
};

// One combination rule for both evaluations. A sub-condition of a type no reader accepts
// (made in code) makes the condition false.
template <typename Source>
bool Evaluate(const Source& source, const ConditionBP& condition, Random* random)
{
    // Non-zero group numbers are not told apart: all grouped sub-conditions form one set. With
    // group 0 true, group 1 false and group 2 true, the condition holds; with groups 1 and 2 both
    // false it does not.
    bool anyGrouped = false;
    bool anyGroupedTrue = false;
    for (const SubCondition& sub : condition)
    {
        bool r = false;
        switch (sub.type)
        {
            case SubConditionType::Never:
                r = false;
                break;
            case SubConditionType::Event:
                r = source.Event(sub.name);
                break;
            case SubConditionType::State:
                r = source.State(sub.name) == sub.stateValue;
                break;
            case SubConditionType::VariableCompare:
                r = Compare(source.Variable(sub.name), sub.value, sub.op);
                break;
            case SubConditionType::VariableRange:
            {
                const float x = source.Variable(sub.name);
                // Both ends are inclusive. With a minimum above the maximum nothing lies in the
                // range, so only a negated sub-condition can hold.
                r = sub.value <= x && x <= sub.maximum;
                break;
            }
            case SubConditionType::Chance:
                // Each evaluation makes a new draw, so the same condition may give different
                // results on unchanged data. A value of 0.25 holds for draws up to and including
                // 0.25.
                r = DrawUnit(random) <= sub.value;
                break;
            default:
                // Leaves before negation is applied, so negating an unknown type does not make it
                // true.
                return false;
        }
        // Flips the result when negate is set; a negated Never is therefore a sub-condition that
        // holds every time.
        r = r != sub.negate;
        if (sub.group == 0)
        {
            if (!r)
            {
                // One failed ungrouped sub-condition settles the answer. Later ones are not
                // evaluated, so chance entries behind it draw nothing and the generator's sequence
                // depends on their order.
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

// The field order must match the switch in WriteConditionBP. The group is not read here because
// its place depends on the chunk version.
void ReadFields(fs::ByteStreamAdapter& in, SubCondition& sub)
{
    const char* what = "condition";
    switch (sub.type)
    {
        case SubConditionType::Event:
            sub.name = detail::ReadBoundedName(in, what);
            break;
        case SubConditionType::State:
            sub.name = detail::ReadBoundedName(in, what);
            sub.stateValue = detail::ReadBoundedName(in, what);
            break;
        case SubConditionType::VariableCompare:
            sub.name = detail::ReadBoundedName(in, what);
            sub.value = in.ReadFloat();
            sub.op = in.ReadInt32();
            break;
        case SubConditionType::VariableRange:
            sub.name = detail::ReadBoundedName(in, what);
            sub.value = in.ReadFloat();
            sub.maximum = in.ReadFloat();
            break;
        case SubConditionType::Chance:
            sub.value = in.ReadFloat();
            break;
        case SubConditionType::Never:
            break;
    }
}

SubConditionType ReadType(fs::ByteStreamAdapter& in)
{
    const int32_t type = in.ReadInt32();
    // Checked before the cast, so ReadFields meets only enumerators it handles and cannot skip the
    // fields of an unknown type, which would misread everything after it.
    if (!IsKnownType(type))
    {
        throw fs::Chunky::Exception("condition: unknown sub-condition type " +
                                    std::to_string(type));
    }
    return static_cast<SubConditionType>(type);
}

// The data item a sub-condition reads (-1: none, or the blueprint lacks it).
int32_t FindItem(const DataBP& data, const SubCondition& sub)
{
    const int32_t events = static_cast<int32_t>(data.GetEvents().size());
    const int32_t states = static_cast<int32_t>(data.GetStates().size());
    int32_t position = -1;
    switch (sub.type)
    {
        case SubConditionType::Event:
            position = data.FindEvent(sub.name);
            return position >= 0 ? position : -1;
        case SubConditionType::State:
            position = data.FindState(sub.name);
            return position >= 0 ? events + position : -1;
        case SubConditionType::VariableCompare:
        case SubConditionType::VariableRange:
            position = data.FindVariable(sub.name);
            return position >= 0 ? events + states + position : -1;
        default:
            return -1;
    }
}
// Indexes a collection's own blueprint against the blueprint of the data it watches, whose
// item ids the data instance reports (a different blueprint numbers its items differently).
void IndexAgainst(ConditionCollectionBP& bp, const DataBP* data)
{
    // Replacing only the pointer would not mark the index dirty: two blueprints with 5 items each
    // would look alike to NeedsIndex, and the old item ids would stay in use. Adding the
    // conditions again to a new collection keeps their ids and order and forces a build.
    if (data != nullptr && bp.GetDataBP() != data)
    {
        ConditionCollectionBP rebuilt;
        rebuilt.SetDataBP(data);
        for (const ConditionCollectionBP::Entry& entry : bp.GetConditions())
        {
            rebuilt.AddCondition(entry.id, entry.condition);
        }
        bp = std::move(rebuilt);
    }
    bp.BuildIndex();
}
}  // namespace

bool EvaluateCondition(const Data& data, const ConditionBP& condition, Random* random)
{
    return Evaluate(LiveSource{data}, condition, random);
}

bool EvaluateConditionDefaults(const DataBP& data, const ConditionBP& condition, Random* random)
{
    return Evaluate(DefaultSource{data}, condition, random);
}

bool IsEventDriven(const ConditionBP& condition)
{
    return std::any_of(condition.begin(), condition.end(),
                       [](const SubCondition& sub) { return sub.type == SubConditionType::Event; });
}

void SetConditionRandomSeed(uint32_t seed)
{
    const std::lock_guard<std::mutex> guard(LibraryRandomLock());
    LibraryRandom().SetSeed(seed);
}

// ---------------------------------------------------------------------------------------------
// 'CNBP' chunk

void ReadConditionBlueprint(fs::Chunky& chunky, ConditionBP& out)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kConditionChunk, kConditionVersion);
    const uint32_t version = header.GetVersion();
    if (version < 1 || version > kConditionVersion)
    {
        throw fs::Chunky::Exception("condition of unknown version " + std::to_string(version));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // Version 2 stores no groups, so its sub-conditions keep group 0 and every one of them must
    // hold.
    const uint64_t minBytes = kTypeNegateBytes + (version != 2 ? kGroupBytes : 0);
    const uint32_t count = chunky.ReadCount(minBytes, "condition: sub-condition");
    ConditionBP read;
    read.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        SubCondition sub;
        if (version == 1)
        {
            sub.group = in.ReadInt32();
        }
        sub.type = ReadType(in);
        sub.negate = in.ReadUInt8() != 0;
        ReadFields(in, sub);
        read.push_back(sub);
    }
    // Version 3 stores the groups as a block after all sub-conditions, so they need a second pass
    // in the same order.
    if (version >= 3)
    {
        for (SubCondition& sub : read)
        {
            sub.group = in.ReadInt32();
        }
    }
    // The result is moved out only once the chunk has been closed, so an exception at any earlier
    // step leaves the caller's condition as it was.
    chunky.PopChunk();
    out = std::move(read);
}

bool ReadConditionBP(fs::Chunky& chunky, ConditionBP& out)
{
    return detail::ReadOrRefuse(chunky, [&]() { ReadConditionBlueprint(chunky, out); });
}

void WriteConditionBP(fs::Chunky& chunky, const ConditionBP& condition)
{
    // What a reader would refuse is never written.
    for (const SubCondition& sub : condition)
    {
        if (!IsKnownType(static_cast<int32_t>(sub.type)))
        {
            throw fs::Chunky::Exception("condition: unknown sub-condition type " +
                                        std::to_string(static_cast<int32_t>(sub.type)));
        }
        for (const Key name : {sub.name, sub.stateValue})
        {
            if (std::string_view(GetString(name)).size() >= detail::kMaxNameBytes)
            {
                throw fs::Chunky::Exception("condition: a name of 256 bytes or more");
            }
        }
    }
    chunky.WriteDataChunk(kConditionChunk, kConditionVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(condition.size()));
    for (const SubCondition& sub : condition)
    {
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
            case SubConditionType::Never:
                break;
        }
    }
    // Groups follow as their own block, one for each sub-condition, which is where the version 3
    // reader expects them.
    for (const SubCondition& sub : condition)
    {
        out.WriteInt32(sub.group);
    }
    chunky.PopChunk();
}

// ---------------------------------------------------------------------------------------------
// ConditionCollectionBP

void ConditionCollectionBP::AddCondition(int32_t id, const ConditionBP& condition)
{
    m_conditions.push_back({id, condition});
    m_indexDirty = true;
}

// Keeps the data blueprint pointer, so conditions added afterwards are indexed against the same
// data.
void ConditionCollectionBP::Clear()
{
    m_conditions.clear();
    m_index.clear();
    m_initialResults.clear();
    m_indexDirty = true;
}

// The size comparison also catches a data blueprint that gained or lost items after the index was
// built, which the dirty flag does not see.
bool ConditionCollectionBP::NeedsIndex() const
{
    const size_t items = m_dataBP != nullptr ? m_dataBP->GetItemCount() : 0;
    return m_indexDirty || m_index.size() != items;
}

void ConditionCollectionBP::BuildIndex()
{
    if (!NeedsIndex())
    {
        return;
    }
    // Without a data blueprint no name can be found, yet initial results are still computed, so an
    // empty condition starts out true.
    static const DataBP kNoData;
    const DataBP& data = m_dataBP != nullptr ? *m_dataBP : kNoData;
    m_indexDirty = false;
    m_index.assign(data.GetItemCount(), IndexEntry{});
    for (size_t p = 0; p < m_conditions.size(); ++p)
    {
        const int32_t position = static_cast<int32_t>(p);
        for (const SubCondition& sub : m_conditions[p].condition)
        {
            const int32_t item = FindItem(data, sub);
            if (item < 0)
            {
                continue;
            }
            IndexEntry& entry = m_index[static_cast<size_t>(item)];
            entry.name = sub.name;
            // Compare and range sub-conditions on one variable overwrite each other's kind. That
            // does not matter, since OnItemChanged only asks whether the kind is Event and event
            // items are filled by event sub-conditions alone.
            entry.kind = static_cast<int32_t>(sub.type);
            // Positions are visited in ascending order, so looking at the last one is enough to
            // avoid duplicates. A condition testing one variable against two limits is listed once
            // and evaluated once per change.
            if (entry.positions.empty() || entry.positions.back() != position)
            {
                entry.positions.push_back(position);
            }
        }
    }
    m_initialResults.assign(m_conditions.size(), false);
    for (size_t p = 0; p < m_conditions.size(); ++p)
    {
        // Chance draws come from the library generator and happen once per build, so every
        // collection attached to this blueprint starts from the same outcome. A condition made
        // only of chance entries is in no index entry and keeps this result until the next build.
        m_initialResults[p] = EvaluateConditionDefaults(data, m_conditions[p].condition);
    }
}

const ConditionCollectionBP::IndexEntry* ConditionCollectionBP::FindIndexEntry(int32_t itemId) const
{
    if (itemId < 0 || static_cast<size_t>(itemId) >= m_index.size())
    {
        return nullptr;
    }
    return &m_index[static_cast<size_t>(itemId)];
}

const std::vector<int32_t>* ConditionCollectionBP::FindDependents(Key variable) const
{
    if (m_dataBP == nullptr)
    {
        return nullptr;
    }
    const int32_t position = m_dataBP->FindVariable(variable);
    if (position < 0)
    {
        return nullptr;
    }
    const IndexEntry* entry = FindIndexEntry(static_cast<int32_t>(m_dataBP->GetEvents().size() +
                                                                  m_dataBP->GetStates().size() +
                                                                  static_cast<size_t>(position)));
    // A valid name marks an item that some condition reads; entries left as BuildIndex created
    // them have none.
    return entry != nullptr && entry->name.IsValid() && !entry->positions.empty()
               ? &entry->positions
               : nullptr;
}

bool ConditionCollectionBP::GetInitialResult(size_t position) const
{
    return position < m_initialResults.size() && m_initialResults[position];
}

// ---------------------------------------------------------------------------------------------
// ConditionCollection

// Registered on the attached data instance; hands every change to its collection.
class ConditionCollection::Callback : public detail::DataLinkCallback
{
public:
    explicit Callback(ConditionCollection& owner) : m_owner(owner) {}

    void OnChanged(Context* context, Data& data, int32_t itemId) override
    {
        // The owner may detach (and so delete this) inside: nothing here after the call.
        m_owner.OnItemChanged(itemId, context, data);
    }

    void OnDataDestroyed(Data& data) override
    {
        if (m_owner.m_data == &data)
        {
            // The owner's pointers are cleared before the callback deletes itself, so a later
            // Detach finds nothing attached and touches neither the destroyed data nor this
            // object.
            m_owner.m_data = nullptr;
            m_owner.m_callback = nullptr;
            delete this;
        }
    }

private:
    ConditionCollection& m_owner;
};

// m_bp pointing at m_ownBP is how the other methods recognise a collection that may change its
// blueprint; with a given blueprint they only read it.
ConditionCollection::ConditionCollection() : m_bp(&m_ownBP) {}

ConditionCollection::ConditionCollection(const ConditionCollectionBP& bp) : m_bp(&bp) {}

ConditionCollection::~ConditionCollection()
{
    Detach();
}

// Results start from the blueprint's defaults, not the data's current values, and no callback is
// made. If a state already differs from its default, its conditions are reported only when an item
// they read next changes. A given blueprint must have its index built beforehand: without one the
// initial results read as false and changes are ignored.
void ConditionCollection::AttachToData(Data& data)
{
    Detach();
    if (m_bp == &m_ownBP)
    {
        IndexAgainst(m_ownBP, data.GetBlueprint());
    }
    m_results.assign(m_bp->GetCount(), false);
    for (size_t p = 0; p < m_results.size(); ++p)
    {
        m_results[p] = m_bp->GetInitialResult(p);
    }
    m_callback = new Callback(*this);
    data.AddChangeCallback(m_callback);
    m_data = &data;
}

void ConditionCollection::Detach()
{
    if (m_data == nullptr)
    {
        return;
    }
    // Unregistered before it is deleted, so the data instance is not left holding a dangling
    // pointer.
    m_data->RemoveChangeCallback(m_callback);
    delete m_callback;
    m_callback = nullptr;
    m_data = nullptr;
}

// The new condition has no result until Finish. The index is dirty in between, so changes arriving
// then are dropped for the whole collection.
void ConditionCollection::Register(int32_t id, const ConditionBP& condition)
{
    if (m_bp != &m_ownBP)
    {
        dbFatalf("Condition [%d] registered on a shared condition blueprint.", id);
    }
    m_ownBP.AddCondition(id, condition);
}

void ConditionCollection::Finish()
{
    if (m_bp == &m_ownBP)
    {
        // While detached, the blueprint set earlier is kept. While attached, the results fall back
        // to the defaults, so a condition that was true may be reported as true again.
        IndexAgainst(m_ownBP, m_data != nullptr ? m_data->GetBlueprint() : nullptr);
    }
    m_results.assign(m_bp->GetCount(), false);
    for (size_t p = 0; p < m_results.size(); ++p)
    {
        m_results[p] = m_bp->GetInitialResult(p);
    }
}

void ConditionCollection::EraseAll()
{
    if (m_bp == &m_ownBP)
    {
        m_ownBP.Clear();
    }
    // With no results left, GetResult answers false, and OnItemChanged skips every position even
    // when the given blueprint still has its conditions.
    m_results.clear();
}

bool ConditionCollection::GetResult(size_t position) const
{
    return position < m_results.size() && m_results[position];
}

void ConditionCollection::OnItemChanged(int32_t itemId, Context* context, Data& data)
{
    // Positions and item ids of a stale index may point at the wrong conditions, so the change is
    // dropped, not queued.
    if (m_bp->NeedsIndex())
    {
        return;
    }
    const ConditionCollectionBP::IndexEntry* entry = m_bp->FindIndexEntry(itemId);
    if (entry == nullptr || !entry->name.IsValid())
    {
        return;
    }
    // Copies: a callback may register or erase conditions.
    const bool isEvent = entry->kind == static_cast<int32_t>(SubConditionType::Event);
    const std::vector<int32_t> positions = entry->positions;
    bool changed = false;
    for (const int32_t p : positions)
    {
        const size_t position = static_cast<size_t>(p);
        // An earlier callback in this loop may have called EraseAll, so copied positions are
        // checked again against both lists.
        if (position >= m_bp->GetCount() || position >= m_results.size())
        {
            continue;
        }
        const ConditionCollectionBP::Entry& condition = m_bp->Get(position);
        const bool r = EvaluateCondition(data, condition.condition, m_random);
        // Events report each true evaluation, even when the stored result is already true, since a
        // trigger is momentary; a false one is not reported. For states and variables only a
        // difference counts: a health check going from false to true is reported once, then stays
        // quiet while it remains true.
        if (isEvent ? r : r != m_results[position])
        {
            // Stored before the callback, so GetResult called from inside it already gives the new
            // value and a nested change compares against it.
            m_results[position] = r;
            changed = true;
            OnConditionChanged(context, data, condition.id, r);
            // The callback may have detached the collection.
            if (m_data != &data)
            {
                return;
            }
        }
    }
    if (changed)
    {
        OnConditionsChanged(context, data);
    }
}
}  // namespace dca
