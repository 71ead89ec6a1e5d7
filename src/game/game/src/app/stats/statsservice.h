#pragma once

// The statistics service as the application reports to it: a self-describing report, first a
// schema of named tables (each under a parent table, or at the root) with typed columns, then
// rows of values, a child table's rows belonging to the open row of its parent, then a
// submission. This in-memory service keeps every submitted report on this machine (nothing
// leaves it); a submission can be made to fail, and a failed one may be submitted again.
// A refused call answers false and leaves a clear error (GetLastError, also traced).
//
// Main thread.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

class StatsService
{
public:
    // The column types; a value's index in Value is its type code.
    enum FieldType : int32_t
    {
        kInt = 0,
        kUnsignedInt = 1,
        kFloat = 2,
        kString = 3,
        kInt64 = 4,
        kUnsignedInt64 = 5,
    };
    static constexpr int32_t kRoot = -2;
    using Value = std::variant<int32_t, uint32_t, float, std::string, int64_t, uint64_t>;

    struct Field
    {
        std::string name;
        FieldType type = kInt;
        int32_t structure = 0;
    };
    struct Structure
    {
        std::string name;
        int32_t parent = kRoot;
    };
    // One row of a table; `parent` is the index of the row it belongs to, -1 at the root.
    struct Row
    {
        int32_t structure = 0;
        int32_t parent = -1;
        std::map<std::string, Value> values;

        // The value of a column, null when it was not set.
        const Value* Find(const std::string& field) const;
    };
    // A submitted report: its schema and its rows in the order they began.
    struct Report
    {
        uint64_t id = 0;
        std::string title;
        uint32_t version = 0;
        std::vector<Structure> structures;
        std::vector<Field> fields;
        std::vector<Row> rows;

        // The value of a column in the table's first row, null when it was not set.
        const Value* Find(const std::string& structure, const std::string& field) const;
        // The rows of a table, in order.
        std::vector<const Row*> RowsOf(const std::string& structure) const;
    };

    static FieldType TypeOf(const Value& value) { return static_cast<FieldType>(value.index()); }
    static const char* TypeName(FieldType type);

    int32_t GetLevel() const { return m_level; }
    void SetLevel(int32_t level) { m_level = level; }

    // Schema: false when one is open already.
    bool OpenSchema(uint64_t id);
    void SetTitle(const std::string& title, uint32_t version);
    // -1 when no schema is open, the schema is finished, the parent is unknown or the name is
    // taken.
    int32_t AddStructure(const std::string& name, int32_t parent);
    // -1 as above, and for an unknown type or a column name the table has already.
    int32_t AddField(int32_t structure, const std::string& name, FieldType type);
    // A checksum of the schema; false without an open schema.
    bool FinishSchema(uint32_t& checksum);

    // Rows: a root table's row begins when no row is open; a child table's row while the row
    // of its parent is the innermost open one.
    bool BeginRow(int32_t structure);
    // False for an unknown column, one of another table than the open row's, or a value of
    // another type than the column's.
    bool SetValue(int32_t field, const Value& value);
    bool EndRow();
    // False, the report kept for another try, when the service refuses it; false for a report
    // without rows or with a row still open.
    bool Submit();
    // Drops the report being built.
    void Abandon();

    const std::string& GetLastError() const { return m_lastError; }
    void SetFailSubmissions(bool fail) { m_failSubmissions = fail; }
    const std::vector<Report>& GetSubmitted() const { return m_submitted; }
    int32_t GetFailedSubmissions() const { return m_failed; }

private:
    bool Refuse(std::string error);

    int32_t m_level = 1;
    bool m_open = false;
    bool m_finished = false;
    std::vector<int32_t> m_openRows;  // indices into m_building.rows, outermost first
    Report m_building;
    std::string m_lastError;
    bool m_failSubmissions = false;
    int32_t m_failed = 0;
    std::vector<Report> m_submitted;
};
