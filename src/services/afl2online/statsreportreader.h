#pragma once

// The service's readers of the statistics reports the program posts to its HTTP side
// (docs/formats/statsreport.md): the schema, a self-describing table of record kinds and their
// typed fields, and a record, rows of those kinds filled with values. Both take their bytes
// from outside and trust nothing: every count and length is checked against the bytes left
// and its limit before anything is kept, ids against the schema, floats for being finite.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Afl2Online
{
// Names of a schema, its record kinds and fields.
inline constexpr size_t kMaxReportNameBytes = 128;
// A schema or a record posted in one body.
inline constexpr size_t kMaxReportBodyBytes = size_t{1024} * 1024;
// Entries of a schema (fields, record kinds, a kind's field ids) and a text value.
inline constexpr size_t kMaxReportCount = 65535;
// The parent of a top-level record kind.
inline constexpr int32_t kTopLevelRecord = -2;

enum class ReportFieldType : uint8_t
{
    Int = 0,            // signed 32-bit
    UnsignedInt = 1,    // unsigned 32-bit
    Float = 2,          // 32-bit float, finite
    String = 3,         // a text of at most kMaxReportCount bytes
    Int64 = 4,          // signed 64-bit
    UnsignedInt64 = 5,  // unsigned 64-bit
};

struct ReportFieldDef
{
    std::string name;
    ReportFieldType type = ReportFieldType::Int;
    uint32_t record = 0;  // the kind it belongs to
};

struct ReportRecordDef
{
    std::string name;
    int32_t parent = kTopLevelRecord;  // an earlier kind's id, or kTopLevelRecord
    std::vector<uint32_t> fields;      // its field ids, in their order
};

// Fields and record kinds are numbered by their position.
struct ReportSchema
{
    std::string name;
    uint32_t version = 0;
    std::vector<ReportFieldDef> fields;
    std::vector<ReportRecordDef> records;
};

// One row of a record: its kind and the row it is nested in. Rows are numbered in the order
// they lie in the bytes (a row before its children).
struct ReportRow
{
    uint32_t kind = 0;
    int64_t parent = -1;  // the enclosing row's number; -1 for a top-level row
};

// A value as text: integers in decimal, floats in their shortest exact decimal form, texts as
// they came.
struct ReportValue
{
    uint32_t row = 0;
    uint32_t field = 0;
    std::string text;
};

struct ReportRecord
{
    std::vector<ReportRow> rows;
    std::vector<ReportValue> values;  // by row, each row's in the order they came
};

// Reads a whole schema; false, `schema` unchanged, for bytes that are not one: a count or
// length past the bytes left or its limit, a name over 128 bytes, a type other than 0 to 5,
// an id other than its position, a field of a kind that does not exist or that its kind does
// not list exactly once, a parent not below the kind's own id, bytes left over.
bool ReadReportSchema(std::span<const uint8_t> bytes, ReportSchema& schema);

// Reads a whole record against `schema`; false, `record` unchanged, unless every row's kind
// exists and nests as the schema says (a top-level row of a top-level kind, a child row of a
// kind whose parent is the enclosing row's kind), every value's field is one of the row's kind
// and is given at most once in the row, every float is finite, and the bytes, at most 1 MiB,
// hold exactly the record.
bool ReadReportRecord(const ReportSchema& schema, std::span<const uint8_t> bytes,
                      ReportRecord& record);
}  // namespace Afl2Online
