// Fuzz target: the online service's readers of statistics reports. The input is a u32 length
// (little-endian), that many bytes of schema, then the record's bytes. A schema that reads
// holds only ids its own entries give, and the record is read against it; a record that reads
// nests its rows as the schema's kinds do and fills only its rows' own fields, each once.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "fuzzcheck.h"
#include "services/afl2online/statsreportreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Afl2Online;
    using fuzzsupport::Check;
    const std::span<const uint8_t> input(data, size);
    uint32_t schemaLength = 0;
    if (size >= 4)
    {
        std::memcpy(&schemaLength, data, 4);
    }
    const size_t split = 4 + std::min<size_t>(schemaLength, size < 4 ? 0 : size - 4);
    const std::span<const uint8_t> schemaBytes = size < 4 ? input : input.subspan(4, split - 4);
    const std::span<const uint8_t> recordBytes =
        size < 4 ? std::span<const uint8_t>() : input.subspan(split);

    ReportSchema schema;
    schema.name = "untouched";
    if (!ReadReportSchema(schemaBytes, schema))
    {
        Check(schema.name == "untouched");
        return 0;
    }
    Check(schema.name.size() <= kMaxReportNameBytes);
    size_t listed = 0;
    for (size_t id = 0; id < schema.records.size(); ++id)
    {
        const ReportRecordDef& kind = schema.records[id];
        Check(kind.name.size() <= kMaxReportNameBytes);
        Check(kind.parent == kTopLevelRecord ||
              (kind.parent >= 0 && static_cast<size_t>(kind.parent) < id));
        for (const uint32_t field : kind.fields)
        {
            Check(field < schema.fields.size() && schema.fields[field].record == id);
        }
        listed += kind.fields.size();
    }
    Check(listed == schema.fields.size());
    for (const ReportFieldDef& field : schema.fields)
    {
        Check(static_cast<uint8_t>(field.type) <= 5 && field.name.size() <= kMaxReportNameBytes);
    }

    ReportRecord record;
    if (!ReadReportRecord(schema, recordBytes, record))
    {
        Check(record.rows.empty() && record.values.empty());
        return 0;
    }
    for (size_t row = 0; row < record.rows.size(); ++row)
    {
        const ReportRow& entry = record.rows[row];
        Check(entry.kind < schema.records.size());
        const int32_t parentKind = schema.records[entry.kind].parent;
        if (entry.parent < 0)
        {
            Check(entry.parent == -1 && parentKind == kTopLevelRecord);
        }
        else
        {
            Check(static_cast<size_t>(entry.parent) < row &&
                  static_cast<int64_t>(record.rows[static_cast<size_t>(entry.parent)].kind) ==
                      parentKind);
        }
    }
    std::set<std::pair<uint32_t, uint32_t>> given;
    for (const ReportValue& value : record.values)
    {
        Check(value.row < record.rows.size() && value.field < schema.fields.size());
        const ReportFieldDef& field = schema.fields[value.field];
        Check(field.record == record.rows[value.row].kind);
        Check(given.insert({value.row, value.field}).second);
        if (field.type == ReportFieldType::Float)
        {
            Check(!value.text.empty() &&
                  value.text.find_first_not_of("0123456789.e+-") == std::string::npos);
        }
    }
    return 0;
}
