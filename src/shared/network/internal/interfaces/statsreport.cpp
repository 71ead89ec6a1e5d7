/*
 * Holds a statistics report as a schema of record kinds and typed fields, with a tree of rows that
 * carry values, and moves the schema and the rows over the wire as two separate forms. Ids are
 * positions in the schema's vectors, so lookups are plain indexing after a range check. The row
 * form carries field ids but no types, so ReadRecord needs the matching schema in the report
 * first. The readers check counts, ids and nesting as they go, and on failure they drop what they
 * had filled in.
 */
#include "shared/network/internal/interfaces/statsreport.h"

#include <cmath>
#include <sstream>
#include <type_traits>
#include <utility>

#include "shared/assist/messagebuffer.h"

namespace Net
{
// The branch is picked at compile time from T, with uint64_t falling to the last one. The type
// itself is not on the wire; the caller has already chosen the class through NewValue.
template <typename T, int32_t kType>
bool StatsReport::FieldValueOf<T, kType>::Read(MessageBuffer& in)
{
    if constexpr (std::is_same_v<T, int32_t>)
    {
        return in.ReadInt32(value);
    }
    else if constexpr (std::is_same_v<T, uint32_t>)
    {
        return in.ReadUInt32(value);
    }
    else if constexpr (std::is_same_v<T, float>)
    {
        return in.ReadFloat(value);
    }
    else if constexpr (std::is_same_v<T, std::string>)
    {
        return in.ReadNarrowString(value);
    }
    else if constexpr (std::is_same_v<T, int64_t>)
    {
        // Undoes the unsigned cast in Write: -1 travels as 18446744073709551615 and becomes -1
        // again here.
        uint64_t bits = 0;
        if (!in.ReadUInt64(bits))
        {
            return false;
        }
        value = static_cast<int64_t>(bits);
        return true;
    }
    else
    {
        return in.ReadUInt64(value);
    }
}

// Must mirror Read branch for branch. Both 64-bit types share the last branch, since the cast
// keeps the bits of a signed value.
template <typename T, int32_t kType>
bool StatsReport::FieldValueOf<T, kType>::Write(MessageBuffer& out) const
{
    if constexpr (std::is_same_v<T, int32_t>)
    {
        return out.WriteInt32(value);
    }
    else if constexpr (std::is_same_v<T, uint32_t>)
    {
        return out.WriteUInt32(value);
    }
    else if constexpr (std::is_same_v<T, float>)
    {
        return out.WriteFloat(value);
    }
    else if constexpr (std::is_same_v<T, std::string>)
    {
        return out.WriteNarrowString(value);
    }
    else
    {
        return out.WriteUInt64(static_cast<uint64_t>(value));
    }
}

template <typename T, int32_t kType>
std::string StatsReport::FieldValueOf<T, kType>::ToString() const
{
    if constexpr (std::is_same_v<T, std::string>)
    {
        return value;
    }
    else
    {
        std::ostringstream text;
        // Keeps the text independent of the global locale, which could otherwise group digits or
        // change the decimal point: 1234567 stays 1234567.
        text.imbue(std::locale::classic());
        // Floats get the stream's default six significant digits, so 1234567.0f comes out as
        // 1.23457e+06.
        text << value;
        return text.str();
    }
}

// The member templates are defined in this source file, so other sources can link only to the
// instantiations listed here. A new value type needs a line here, a case in NewValue and a fitting
// branch in Read and Write.
template class StatsReport::FieldValueOf<int32_t, StatsReport::kTypeInt>;
template class StatsReport::FieldValueOf<uint32_t, StatsReport::kTypeUnsignedInt>;
template class StatsReport::FieldValueOf<float, StatsReport::kTypeFloat>;
template class StatsReport::FieldValueOf<std::string, StatsReport::kTypeString>;
template class StatsReport::FieldValueOf<int64_t, StatsReport::kTypeInt64>;
template class StatsReport::FieldValueOf<uint64_t, StatsReport::kTypeUnsignedInt64>;

// The type must lead to the class whose kType matches it, because ReadNode later casts the result
// by the schema's type alone. A type without a class gives null, which ReadNode treats as a failed
// read.
std::unique_ptr<StatsReport::FieldValue> StatsReport::NewValue(int32_t type, int32_t field)
{
    switch (type)
    {
        case kTypeInt:
            return std::make_unique<FieldValueInt>(field);
        case kTypeUnsignedInt:
            return std::make_unique<FieldValueUnsignedInt>(field);
        case kTypeFloat:
            return std::make_unique<FieldValueFloat>(field);
        case kTypeString:
            return std::make_unique<FieldValueString>(field);
        case kTypeInt64:
            return std::make_unique<FieldValueInt64>(field);
        case kTypeUnsignedInt64:
            return std::make_unique<FieldValueUnsignedInt64>(field);
        default:
            return nullptr;
    }
}

void StatsReport::Reset()
{
    name.clear();
    version = 0;
    fields.clear();
    records.clear();
}

int32_t StatsReport::AddRecord(int32_t parent, const std::string& recordName)
{
    if (parent != kTopLevel && (parent < 0 || parent >= GetRecordCount()))
    {
        return 0;
    }
    StatsRecordDef entry;
    // Taken before the push, so the id is the index the entry is about to get: with two kinds
    // present the new one is 2, and its parent can only be kTopLevel, 0 or 1. ReadSchemaParts
    // demands the same order.
    entry.id = GetRecordCount();
    entry.name = recordName;
    entry.parent = parent;
    records.push_back(std::move(entry));
    return records.back().id;
}

int32_t StatsReport::AddField(int32_t record, const std::string& fieldName, int32_t type)
{
    if (record < 0 || record >= GetRecordCount())
    {
        return -1;
    }
    StatsFieldDef entry;
    entry.id = GetFieldCount();
    entry.record = record;
    entry.name = fieldName;
    entry.type = type;
    fields.push_back(std::move(entry));
    // The field is recorded twice, by its own record number and in its kind's list. The two must
    // agree, since ReadSchemaParts refuses a field that its kind does not list exactly once.
    records[static_cast<size_t>(record)].fieldIds.push_back(fields.back().id);
    return fields.back().id;
}

bool StatsReport::GetRecord(StatsRecordDef& out, int32_t id) const
{
    // Cleared first, so a failed lookup leaves a default entry and not the caller's old one.
    out = StatsRecordDef();
    if (id < 0 || id >= GetRecordCount())
    {
        return false;
    }
    out = records[static_cast<size_t>(id)];
    return true;
}

bool StatsReport::GetField(int32_t id, StatsFieldDef& out) const
{
    out = StatsFieldDef();
    if (id < 0 || id >= GetFieldCount())
    {
        return false;
    }
    out = fields[static_cast<size_t>(id)];
    return true;
}

// A null parent makes the row a root. The list owns the row through a unique_ptr, so the returned
// pointer stays valid while the list grows, and ends when the row is deleted.
StatsRecordNode* StatsReport::NewNode(int32_t record, StatsRecordNode* parent)
{
    auto node = std::make_unique<StatsRecordNode>();
    node->record = record;
    node->parent = parent;
    NodeList& list = parent != nullptr ? parent->children : roots;
    list.push_back(std::move(node));
    return list.back().get();
}

// Works with DeleteNodes to empty the whole subtree, depth first. The row itself stays in its
// owner's list, with kind -1, which matches no record id.
void StatsReport::ClearNode(StatsRecordNode& node)
{
    node.record = -1;
    node.parent = nullptr;
    node.values.clear();
    DeleteNodes(node.children);
}

// The returned value still belongs to the row; null means the row has no value for that field.
StatsReport::FieldValue* StatsReport::FindValue(const StatsRecordNode& node, int32_t field)
{
    for (const std::unique_ptr<FieldValue>& value : node.values)
    {
        if (value->fieldId == field)
        {
            return value.get();
        }
    }
    return nullptr;
}

void StatsReport::DeleteNodes(NodeList& list)
{
    for (OwnedNode& node : list)
    {
        ClearNode(*node);
    }
    list.clear();
}

namespace
{
// A count of the forms: over the limit, a 0 in its place and false.
bool WriteCount(MessageBuffer& out, size_t count)
{
    // Compared before the narrowing to 32 bits, so a huge count cannot wrap into a small valid
    // one.
    if (count > StatsReport::kMaxCount)
    {
        out.WriteUInt32(0);
        return false;
    }
    return out.WriteUInt32(static_cast<uint32_t>(count));
}

// `end`: the buffer size the record form may not pass.
bool WriteNode(MessageBuffer& out, const StatsRecordNode& node, size_t end)
{
    // A row is its kind, a value count, the values each led by a field id, a child count and then
    // the children in the same form. An empty leaf row thus takes 4 + 4 + 4 = 12 bytes, which is
    // kMinRowBytes.
    if (!out.WriteInt32(node.record) || !WriteCount(out, node.values.size()))
    {
        return false;
    }
    for (const std::unique_ptr<StatsReport::FieldValue>& value : node.values)
    {
        if (!out.WriteInt32(value->fieldId) || !value->Write(out))
        {
            return false;
        }
    }
    if (!WriteCount(out, node.children.size()))
    {
        return false;
    }
    for (const StatsReport::OwnedNode& child : node.children)
    {
        // The same end is handed to every level, so the limit covers the whole form and not each
        // row. The size is tested after a child is written, so on failure the partial output
        // remains in the buffer.
        if (!WriteNode(out, *child, end) || out.GetBytes().size() > end)
        {
            return false;
        }
    }
    return true;
}

// The smallest wire size of a schema field (id, empty name, type, record) and record kind
// (id, empty name, parent, empty field list), of a row (kind, no values, no children) and of
// a value (field id and the smallest value).
constexpr size_t kMinFieldBytes = 13;
// These minimums bound the counts in ReadCount. One set above the true smallest size would make
// valid input fail, so they must follow any change to the wire layout.
constexpr size_t kMinRecordBytes = 16;
constexpr size_t kMinRowBytes = 12;
constexpr size_t kMinValueBytes = 8;

// Bounds a count by what the remaining bytes could hold, before anything is sized by it: with 100
// bytes left and 13 per item, 7 passes and 8 fails.
bool ReadCount(MessageBuffer& in, uint32_t& count, size_t minItemBytes)
{
    return in.ReadUInt32(count) && count <= StatsReport::kMaxCount &&
           static_cast<size_t>(count) <= in.GetRemaining() / minItemBytes;
}

// May leave the report half filled on failure; ReadSchema resets it then.
bool ReadSchemaParts(MessageBuffer& in, StatsReport& report)
{
    uint32_t count = 0;
    if (!in.ReadNarrowString(report.name) || report.name.size() > StatsReport::kMaxCount ||
        !in.ReadUInt32(report.version) || !ReadCount(in, count, kMinFieldBytes))
    {
        return false;
    }
    report.fields.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The id on the wire must equal the place in the list, because the rest of the code
        // indexes by id. The field's record number cannot be checked yet, as the kinds follow
        // later; the listing checks below cover it.
        StatsFieldDef& field = report.fields[i];
        int32_t type = 0;
        if (!in.ReadInt32(field.id) || field.id != static_cast<int32_t>(i) ||
            !in.ReadNarrowString(field.name) || field.name.size() > StatsReport::kMaxCount ||
            !in.ReadUInt8AsInt(type) || type >= StatsReport::kTypeReset ||
            !in.ReadInt32(field.record))
        {
            return false;
        }
        field.type = type;
    }
    if (!ReadCount(in, count, kMinRecordBytes))
    {
        return false;
    }
    report.records.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        StatsRecordDef& record = report.records[i];
        uint32_t fieldCount = 0;
        // A parent comes before its kind, so nesting has no cycle.
        if (!in.ReadInt32(record.id) || record.id != static_cast<int32_t>(i) ||
            !in.ReadNarrowString(record.name) || record.name.size() > StatsReport::kMaxCount ||
            !in.ReadInt32(record.parent) ||
            (record.parent != StatsReport::kTopLevel &&
             (record.parent < 0 || record.parent >= record.id)) ||
            !ReadCount(in, fieldCount, 4))
        {
            return false;
        }
        record.fieldIds.resize(fieldCount);
        for (int32_t& fieldId : record.fieldIds)
        {
            // The range test has to come before the indexing. The field must also name this kind
            // as its own, so two kinds cannot both list it.
            if (!in.ReadInt32(fieldId) || fieldId < 0 || fieldId >= report.GetFieldCount() ||
                report.fields[static_cast<size_t>(fieldId)].record != record.id)
            {
                return false;
            }
        }
    }
    // Every field belongs to a kind that lists it once.
    std::vector<int32_t> listed(report.fields.size(), 0);
    for (const StatsRecordDef& record : report.records)
    {
        for (int32_t fieldId : record.fieldIds)
        {
            ++listed[static_cast<size_t>(fieldId)];
        }
    }
    for (int32_t times : listed)
    {
        // 0 means no kind lists the field, which is also how a field with a record number out of
        // range is caught; 2 means its kind lists it twice.
        if (times != 1)
        {
            return false;
        }
    }
    // Leftover bytes are a failure, so the schema must be the last thing in the buffer.
    return in.GetRemaining() == 0;
}

// Reads one row and, by recursion, its children. The depth starts at 1 for a root, and its limit
// bounds the recursion whatever the input says.
bool ReadNode(MessageBuffer& in, StatsReport& report, StatsRecordNode* parent, int32_t depth)
{
    int32_t kind = 0;
    uint32_t count = 0;
    // A row may only sit under a row of its kind's parent, and a root only if its kind is top
    // level.
    const int32_t parentKind = parent != nullptr ? parent->record : StatsReport::kTopLevel;
    if (depth > StatsReport::kMaxDepth || !in.ReadInt32(kind) || kind < 0 ||
        kind >= report.GetRecordCount() ||
        report.records[static_cast<size_t>(kind)].parent != parentKind ||
        !ReadCount(in, count, kMinValueBytes))
    {
        return false;
    }
    // The row joins the tree before its values are read, so a failure leaves it there half filled
    // until ReadRecord deletes the rows.
    StatsRecordNode* node = report.NewNode(kind, parent);
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t fieldId = 0;
        if (!in.ReadInt32(fieldId) || fieldId < 0 || fieldId >= report.GetFieldCount())
        {
            return false;
        }
        const StatsFieldDef& field = report.fields[static_cast<size_t>(fieldId)];
        std::unique_ptr<StatsReport::FieldValue> value = StatsReport::NewValue(field.type, fieldId);
        // A value is accepted only for a field of this row's kind, and once per row. The null test
        // must stay ahead of the Read call.
        if (field.record != kind || StatsReport::FindValue(*node, fieldId) != nullptr ||
            value == nullptr || !value->Read(in))
        {
            return false;
        }
        // The casts hold because NewValue built the object from this same field type. NaN,
        // infinities and overlong strings fail the whole read.
        if ((field.type == StatsReport::kTypeFloat &&
             !std::isfinite(static_cast<const StatsReport::FieldValueFloat&>(*value).value)) ||
            (field.type == StatsReport::kTypeString &&
             static_cast<const StatsReport::FieldValueString&>(*value).value.size() >
                 StatsReport::kMaxCount))
        {
            return false;
        }
        node->values.push_back(std::move(value));
    }
    // The counter is reused, now for the children.
    if (!ReadCount(in, count, kMinRowBytes))
    {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!ReadNode(in, report, node, depth + 1))
        {
            return false;
        }
    }
    return true;
}
}  // namespace

bool WriteSchema(MessageBuffer& out, const StatsReport& report)
{
    if (!out.WriteNarrowString(report.name) || !out.WriteUInt32(report.version) ||
        !WriteCount(out, report.fields.size()))
    {
        return false;
    }
    // Fields go out ahead of the kinds because the reader checks each kind's field list against
    // fields it already has.
    for (const StatsFieldDef& field : report.fields)
    {
        if (!out.WriteInt32(field.id) || !out.WriteNarrowString(field.name) ||
            !out.WriteUInt8AsInt(field.type) || !out.WriteInt32(field.record))
        {
            return false;
        }
    }
    if (!WriteCount(out, report.records.size()))
    {
        return false;
    }
    for (const StatsRecordDef& record : report.records)
    {
        if (!out.WriteInt32(record.id) || !out.WriteNarrowString(record.name) ||
            !out.WriteInt32(record.parent) || !WriteCount(out, record.fieldIds.size()))
        {
            return false;
        }
        for (int32_t fieldId : record.fieldIds)
        {
            if (!out.WriteInt32(fieldId))
            {
                return false;
            }
        }
    }
    return true;
}

bool WriteRecord(MessageBuffer& out, const StatsReport& report)
{
    // Measured from the current size, so bytes already in the buffer do not count against the
    // limit: with 100 there, end is 100 + kMaxRecordBytes.
    const size_t end = out.GetBytes().size() + StatsReport::kMaxRecordBytes;
    if (!WriteCount(out, report.roots.size()))
    {
        return false;
    }
    for (const StatsReport::OwnedNode& root : report.roots)
    {
        if (!WriteNode(out, *root, end) || out.GetBytes().size() > end)
        {
            return false;
        }
    }
    return true;
}

bool ReadSchema(MessageBuffer& in, StatsReport& report)
{
    report.Reset();
    if (!ReadSchemaParts(in, report))
    {
        report.Reset();
        return false;
    }
    return true;
}

bool ReadRecord(MessageBuffer& in, StatsReport& report)
{
    // The old rows go first, so they are lost even when the new ones fail to read. The schema is
    // left as it is.
    StatsReport::DeleteNodes(report.roots);
    uint32_t count = 0;
    bool ok =
        in.GetRemaining() <= StatsReport::kMaxRecordBytes && ReadCount(in, count, kMinRowBytes);
    // The loop does not start after a bad count and stops at the first bad row.
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        ok = ReadNode(in, report, nullptr, 1);
    }
    // Bytes left after the last root also fail the read, and rows already built are then removed,
    // so the caller gets the whole tree or none.
    if (!ok || in.GetRemaining() != 0)
    {
        StatsReport::DeleteNodes(report.roots);
        return false;
    }
    return true;
}
}  // namespace Net
