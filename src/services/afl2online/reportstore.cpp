/*
 * Files schemas and parsed reports in SQLite and reads schemas back. A schema's row id doubles as
 * the number that later reports quote, with 0 reserved for a schema that is not stored. AddReport
 * takes the parsed schema beside the record, because the record holds indices into it and the
 * tables hold the names. Both writers return nothing before Commit when a statement fails.
 */
#include "services/afl2online/reportstore.h"

#include <sqlite3.h>

#include "services/afl2online/sqlitestatement.h"

namespace Afl2Online
{
namespace
{
// IF NOT EXISTS lets this run again on a database that has the tables. The UNIQUE clause is what
// lets AddSchema ignore a repeated schema. report_values has no key of its own, so a row may hold
// the same field more than once.
constexpr const char* kReportTables = R"sql(
CREATE TABLE IF NOT EXISTS report_schemas (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    version INTEGER NOT NULL,
    crc INTEGER NOT NULL,
    bytes BLOB NOT NULL,
    UNIQUE (name, version, crc));
CREATE TABLE IF NOT EXISTS reports (
    id INTEGER PRIMARY KEY,
    schema INTEGER NOT NULL REFERENCES report_schemas(id),
    received INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS report_rows (
    report INTEGER NOT NULL REFERENCES reports(id),
    row INTEGER NOT NULL,
    parent_row INTEGER,
    record TEXT NOT NULL,
    PRIMARY KEY (report, row));
CREATE TABLE IF NOT EXISTS report_values (
    report INTEGER NOT NULL,
    row INTEGER NOT NULL,
    field TEXT NOT NULL,
    value TEXT NOT NULL,
    FOREIGN KEY (report, row) REFERENCES report_rows(report, row));
CREATE INDEX IF NOT EXISTS report_values_by_row ON report_values (report, row);
)sql";

// A row id as a schema id: ids past 32 bits cannot be announced.
std::optional<uint32_t> SchemaIdOf(int64_t rowId)
{
    // 4294967295 still passes; 4294967296 would be cut to 0 by the cast, and FindSchema uses 0 for
    // a schema not stored.
    if (rowId <= 0 || rowId > static_cast<int64_t>(UINT32_MAX))
    {
        return std::nullopt;
    }
    return static_cast<uint32_t>(rowId);
}
}  // namespace

bool CreateReportTables(sqlite3* db)
{
    return SqliteExecute(db, kReportTables);
}

std::optional<uint32_t> ReportStore::FindSchema(const std::string& name, uint32_t version,
                                                uint32_t crc)
{
    SqliteStatement select(m_database.Handle(),
                           "SELECT id FROM report_schemas WHERE name = ? AND version = ? AND "
                           "crc = ?");
    // Step is false both for no row and for an error, so Failed tells the two apart.
    if (!select.Bind(name).Bind(version).Bind(crc).Step())
    {
        return select.Failed() ? std::nullopt : std::optional<uint32_t>(0);
    }
    return SchemaIdOf(select.Int(0));
}

std::optional<uint32_t> ReportStore::AddSchema(const std::string& name, uint32_t version,
                                               uint32_t crc, const std::string& bytes)
{
    OnlineDatabase::Transaction transaction(m_database);
    SqliteStatement insert(m_database.Handle(),
                           "INSERT OR IGNORE INTO report_schemas (name, version, crc, bytes) "
                           "VALUES (?, ?, ?, ?)");
    if (!insert.Bind(name).Bind(version).Bind(crc).BindBlob(bytes).Run())
    {
        return std::nullopt;
    }
    // An ignored insert succeeds too but makes no new row id, so the id is looked up by its key.
    // That gives a repeated schema its first id.
    const std::optional<uint32_t> id = FindSchema(name, version, crc);
    if (!id || *id == 0 || !transaction.Commit())
    {
        return std::nullopt;
    }
    return id;
}

bool ReportStore::ReadSchema(uint32_t id, std::string& bytes, bool& failed)
{
    SqliteStatement select(m_database.Handle(), "SELECT bytes FROM report_schemas WHERE id = ?");
    failed = false;
    if (select.Bind(id).Step())
    {
        bytes = select.Text(0);
        return true;
    }
    // `bytes` is left as it was on this path.
    failed = select.Failed();
    return false;
}

std::optional<int64_t> ReportStore::AddReport(uint32_t schemaId, const ReportSchema& schema,
                                              const ReportRecord& record, int64_t receivedSeconds)
{
    sqlite3* db = m_database.Handle();
    OnlineDatabase::Transaction transaction(m_database);
    SqliteStatement insert(db, "INSERT INTO reports (schema, received) VALUES (?, ?)");
    if (!insert.Bind(schemaId).Bind(receivedSeconds).Run())
    {
        return std::nullopt;
    }
    // Taken before the rows go in: their inserts would change the last row id of the connection.
    const int64_t report = sqlite3_last_insert_rowid(db);
    // One statement each for every row and every value.
    SqliteStatement addRow(
        db, "INSERT INTO report_rows (report, row, parent_row, record) VALUES (?, ?, ?, ?)");
    // A row's number is its index in the record, which is what `parent` refers to; a negative
    // parent is stored as NULL. `kind` indexes the schema unchecked here, so the record must have
    // been read with this same schema.
    for (size_t row = 0; row < record.rows.size(); ++row)
    {
        const ReportRow& entry = record.rows[row];
        addRow.Reset();
        if (!addRow.Bind(report)
                 .Bind(static_cast<int64_t>(row))
                 .Bind(entry.parent < 0 ? std::nullopt : std::optional<int64_t>(entry.parent))
                 .Bind(schema.records[entry.kind].name)
                 .Run())
        {
            return std::nullopt;
        }
    }
    SqliteStatement addValue(
        db, "INSERT INTO report_values (report, row, field, value) VALUES (?, ?, ?, ?)");
    // Values follow the rows because their foreign key names a row of the report.
    for (const ReportValue& value : record.values)
    {
        addValue.Reset();
        if (!addValue.Bind(report)
                 .Bind(value.row)
                 .Bind(schema.fields[value.field].name)
                 .Bind(value.text)
                 .Run())
        {
            return std::nullopt;
        }
    }
    if (!transaction.Commit())
    {
        return std::nullopt;
    }
    return report;
}
}  // namespace Afl2Online
