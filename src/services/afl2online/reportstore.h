#pragma once

// The statistics reports posted to the service's HTTP side, kept in its SQLite database: the
// schemas as they came (unique by name, version and CRC), each report with its schema and the
// time it came, and its rows and values, so that SQL reads them without the schema:
//
//   report_schemas (id, name, version, crc, bytes)
//   reports        (id, schema, received)
//   report_rows    (report, row, parent_row, record)      record: the kind's name
//   report_values  (report, row, field, value)            field: the field's name; value as text
//
// docs/formats/afl2online.md, "Database", lists the columns. Every statement binds its values.
// The store does no locking of its own: its caller serialises the database's use.

#include <cstdint>
#include <optional>
#include <string>

#include "services/afl2online/onlinedatabase.h"
#include "services/afl2online/statsreportreader.h"

struct sqlite3;

namespace Afl2Online
{
// Makes the report tables that are missing; run by OnlineDatabase::Open inside its
// transaction. False when a statement fails.
bool CreateReportTables(sqlite3* db);

class ReportStore
{
public:
    explicit ReportStore(OnlineDatabase& database) : m_database(database) {}

    // The id of the schema of that name, version and CRC, 0 when none is stored; nothing when
    // the database fails.
    std::optional<uint32_t> FindSchema(const std::string& name, uint32_t version, uint32_t crc);
    // Stores a schema's bytes; its id (a schema stored before keeps its id). Nothing when the
    // database fails.
    std::optional<uint32_t> AddSchema(const std::string& name, uint32_t version, uint32_t crc,
                                      const std::string& bytes);
    // The bytes of schema `id` in `bytes`; false with `failed` false for an id not stored,
    // with `failed` true when the database fails.
    bool ReadSchema(uint32_t id, std::string& bytes, bool& failed);
    // Stores a report of schema `schemaId` (read with `schema`) with its rows and values, all
    // or nothing; its id, or nothing when the database fails.
    std::optional<int64_t> AddReport(uint32_t schemaId, const ReportSchema& schema,
                                     const ReportRecord& record, int64_t receivedSeconds);

private:
    OnlineDatabase& m_database;
};
}  // namespace Afl2Online
