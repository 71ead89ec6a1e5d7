#include "services/afl2online/statsreportreader.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/base/bytereader.h"

namespace Afl2Online
{
namespace
{
// The smallest encodings, for the checks of counts against the bytes left.
constexpr size_t kMinFieldBytes = 4 + 4 + 1 + 4;   // id, empty name, type, record
constexpr size_t kMinRecordBytes = 4 + 4 + 4 + 4;  // id, empty name, parent, no fields
constexpr size_t kMinRowBytes = 4 + 4 + 4;         // kind, no values, no children
constexpr size_t kMinValueBytes = 4 + 4;           // field id, the smallest value
constexpr uint32_t kTopLevelWire = 0xFFFFFFFEu;    // kTopLevelRecord as it is written
constexpr uint8_t kLastFieldType = 5;

std::string FloatText(float value)
{
    char buffer[32];
    const auto [end, problem] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return problem == std::errc() ? std::string(buffer, end) : std::string();
}

// A fixed-width integer as decimal text.
template <typename T, typename Read>
bool ReadDecimal(base::ByteReader& reader, Read read, std::string& text)
{
    T value = 0;
    if (!(reader.*read)(value))
    {
        return false;
    }
    text = std::to_string(value);
    return true;
}

// One value of `type` as text; false when the bytes do not hold it or a float is not finite.
bool ReadValue(base::ByteReader& reader, ReportFieldType type, std::string& text)
{
    using base::ByteReader;
    switch (type)
    {
        case ReportFieldType::Int:
            return ReadDecimal<int32_t>(reader, &ByteReader::ReadI32, text);
        case ReportFieldType::UnsignedInt:
            return ReadDecimal<uint32_t>(reader, &ByteReader::ReadU32, text);
        case ReportFieldType::Float:
        {
            float value = 0.0f;
            if (!reader.ReadF32(value) || !std::isfinite(value))
            {
                return false;
            }
            text = FloatText(value);
            return true;
        }
        case ReportFieldType::String:
            return reader.ReadByteArray(text, kMaxReportCount);
        case ReportFieldType::Int64:
            return ReadDecimal<int64_t>(reader, &ByteReader::ReadI64, text);
        case ReportFieldType::UnsignedInt64:
            return ReadDecimal<uint64_t>(reader, &ByteReader::ReadU64, text);
    }
    return false;
}

// Where a run of sibling rows is read: the row and kind they are nested in, and how many of
// them are still to come.
struct OpenRows
{
    int64_t parentRow = -1;
    int32_t parentKind = kTopLevelRecord;
    uint32_t remaining = 0;
};
}  // namespace

bool ReadReportSchema(std::span<const uint8_t> bytes, ReportSchema& schema)
{
    if (bytes.size() > kMaxReportBodyBytes)
    {
        return false;
    }
    base::ByteReader reader(bytes);
    ReportSchema read;
    uint32_t fieldCount = 0;
    if (!reader.ReadByteArray(read.name, kMaxReportNameBytes) || !reader.ReadU32(read.version) ||
        !reader.ReadCount(fieldCount, kMaxReportCount, kMinFieldBytes))
    {
        return false;
    }
    read.fields.resize(fieldCount);
    for (uint32_t i = 0; i < fieldCount; ++i)
    {
        ReportFieldDef& field = read.fields[i];
        uint32_t id = 0;
        uint8_t type = 0;
        if (!reader.ReadU32(id) || id != i ||
            !reader.ReadByteArray(field.name, kMaxReportNameBytes) || !reader.ReadU8(type) ||
            type > kLastFieldType || !reader.ReadU32(field.record))
        {
            return false;
        }
        field.type = static_cast<ReportFieldType>(type);
    }
    uint32_t recordCount = 0;
    if (!reader.ReadCount(recordCount, kMaxReportCount, kMinRecordBytes))
    {
        return false;
    }
    read.records.resize(recordCount);
    // Each field is listed once, by the kind it names.
    std::vector<bool> listed(fieldCount, false);
    for (uint32_t i = 0; i < recordCount; ++i)
    {
        ReportRecordDef& record = read.records[i];
        uint32_t id = 0;
        uint32_t parent = 0;
        uint32_t count = 0;
        if (!reader.ReadU32(id) || id != i ||
            !reader.ReadByteArray(record.name, kMaxReportNameBytes) || !reader.ReadU32(parent) ||
            (parent != kTopLevelWire && parent >= i) ||
            !reader.ReadCount(count, kMaxReportCount, 4))
        {
            return false;
        }
        record.parent = parent == kTopLevelWire ? kTopLevelRecord : static_cast<int32_t>(parent);
        record.fields.resize(count);
        for (uint32_t& fieldId : record.fields)
        {
            if (!reader.ReadU32(fieldId) || fieldId >= fieldCount ||
                read.fields[fieldId].record != i || listed[fieldId])
            {
                return false;
            }
            listed[fieldId] = true;
        }
    }
    for (const bool fieldListed : listed)
    {
        if (!fieldListed)
        {
            return false;  // its kind does not exist, or does not list it
        }
    }
    if (!reader.IsAtEnd())
    {
        return false;
    }
    schema = std::move(read);
    return true;
}

bool ReadReportRecord(const ReportSchema& schema, std::span<const uint8_t> bytes,
                      ReportRecord& record)
{
    if (bytes.size() > kMaxReportBodyBytes)
    {
        return false;
    }
    base::ByteReader reader(bytes);
    ReportRecord read;
    // The row that last gave each field, so that a field given twice in a row is found.
    std::vector<int64_t> lastRowOf(schema.fields.size(), -1);
    // Rows are read depth first with a stack of their own, not by recursion: a schema may nest
    // kinds as deep as it has kinds.
    std::vector<OpenRows> open(1);
    if (!reader.ReadCount(open.back().remaining, std::numeric_limits<uint32_t>::max(),
                          kMinRowBytes))
    {
        return false;
    }
    while (!open.empty())
    {
        if (open.back().remaining == 0)
        {
            open.pop_back();
            continue;
        }
        --open.back().remaining;
        const OpenRows where = open.back();
        uint32_t kind = 0;
        if (!reader.ReadU32(kind) || kind >= schema.records.size() ||
            schema.records[kind].parent != where.parentKind)
        {
            return false;
        }
        const ReportRecordDef& kindDef = schema.records[kind];
        const auto row = static_cast<int64_t>(read.rows.size());
        read.rows.push_back({kind, where.parentRow});
        uint32_t valueCount = 0;
        if (!reader.ReadCount(valueCount, kindDef.fields.size(), kMinValueBytes))
        {
            return false;
        }
        for (uint32_t i = 0; i < valueCount; ++i)
        {
            uint32_t field = 0;
            if (!reader.ReadU32(field) || field >= schema.fields.size() ||
                schema.fields[field].record != kind || lastRowOf[field] == row)
            {
                return false;
            }
            lastRowOf[field] = row;
            ReportValue value{static_cast<uint32_t>(row), field, {}};
            if (!ReadValue(reader, schema.fields[field].type, value.text))
            {
                return false;
            }
            read.values.push_back(std::move(value));
        }
        uint32_t childCount = 0;
        if (!reader.ReadCount(childCount, std::numeric_limits<uint32_t>::max(), kMinRowBytes))
        {
            return false;
        }
        if (childCount > 0)
        {
            open.push_back({row, static_cast<int32_t>(kind), childCount});
        }
    }
    if (!reader.IsAtEnd())
    {
        return false;
    }
    record = std::move(read);
    return true;
}
}  // namespace Afl2Online
