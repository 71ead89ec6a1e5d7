/*
 * Builds one report at a time in m_building and moves it to the submitted list when it is
 * complete. The calls go in a fixed order: OpenSchema, tables and columns, FinishSchema, rows and
 * values, then Submit or Abandon. m_open and m_finished mark the stage reached, and m_openRows is
 * the stack of rows still open, which decides where a new row or value belongs. Ids handed out are
 * indices into the report's own vectors.
 */
#include "game/game/src/app/stats/statsservice.h"

#include <utility>

#include "engine/base/stringhelpers.h"
#include "engine/debug/trace.h"

// The pointer leads into the row's map, so it must not be used after the row is gone.
const StatsService::Value* StatsService::Row::Find(const std::string& field) const
{
    const auto value = values.find(field);
    return value != values.end() ? &value->second : nullptr;
}

const StatsService::Value* StatsService::Report::Find(const std::string& structure,
                                                      const std::string& field) const
{
    const std::vector<const Row*> rowsOf = RowsOf(structure);
    return rowsOf.empty() ? nullptr : rowsOf.front()->Find(field);
}

// The pointers lead into this report's rows; adding a row may move them and leave the pointers
// stale.
std::vector<const StatsService::Row*> StatsService::Report::RowsOf(
    const std::string& structure) const
{
    std::vector<const Row*> out;
    for (const Row& row : rows)
    {
        if (structures[static_cast<size_t>(row.structure)].name == structure)
        {
            out.push_back(&row);
        }
    }
    return out;
}

const char* StatsService::TypeName(FieldType type)
{
    switch (type)
    {
        case kInt:
            return "int";
        case kUnsignedInt:
            return "unsigned int";
        case kFloat:
            return "float";
        case kString:
            return "string";
        case kInt64:
            return "int64";
        case kUnsignedInt64:
            return "unsigned int64";
    }
    // Reached only by a number cast to FieldType that is none of the enumerators.
    return "unknown";
}

// Its constant false lets bool methods return the call directly; the methods that hand out ids
// ignore it and return -1.
bool StatsService::Refuse(std::string error)
{
    m_lastError = std::move(error);
    dbTracef("STATS -- %s", m_lastError.c_str());
    return false;
}

bool StatsService::OpenSchema(uint64_t id)
{
    if (m_open)
    {
        return Refuse("a report is open already");
    }
    // Everything from an earlier report is reset here, so ids handed out for that one must not be
    // used again.
    m_open = true;
    m_finished = false;
    m_openRows.clear();
    m_building = Report();
    m_building.id = id;
    return true;
}

// Belongs between OpenSchema, which replaces m_building and with it any earlier title, and
// FinishSchema, which takes the title into the checksum.
void StatsService::SetTitle(const std::string& title, uint32_t version)
{
    m_building.title = title;
    m_building.version = version;
}

int32_t StatsService::AddStructure(const std::string& name, int32_t parent)
{
    if (!m_open || m_finished)
    {
        Refuse("table \"" + name + "\" declared outside an open schema");
        return -1;
    }
    // A parent has to be declared before its children, so the tables cannot form a cycle. With two
    // tables declared, the valid parents are kRoot, 0 and 1.
    if (parent != kRoot &&
        (parent < 0 || parent >= static_cast<int32_t>(m_building.structures.size())))
    {
        Refuse("table \"" + name + "\" has an unknown parent " + std::to_string(parent));
        return -1;
    }
    for (const Structure& structure : m_building.structures)
    {
        if (structure.name == name)
        {
            Refuse("table \"" + name + "\" is declared twice");
            return -1;
        }
    }
    // The id is the position in the vector. Tables are only ever appended while a report is built,
    // so it stays valid until the report is submitted or dropped.
    m_building.structures.push_back({name, parent});
    return static_cast<int32_t>(m_building.structures.size()) - 1;
}

int32_t StatsService::AddField(int32_t structure, const std::string& name, FieldType type)
{
    if (!m_open || m_finished || structure < 0 ||
        structure >= static_cast<int32_t>(m_building.structures.size()))
    {
        Refuse("column \"" + name + "\" declared outside an open schema or an unknown table");
        return -1;
    }
    // An enum parameter can still carry any cast integer, so the range is checked before the type
    // is stored.
    if (type < kInt || type > kUnsignedInt64)
    {
        Refuse("column \"" + name + "\" has the unknown type " +
               std::to_string(static_cast<int32_t>(type)));
        return -1;
    }
    // Names must be unique within a table only, because a row keeps its values by column name.
    for (const Field& field : m_building.fields)
    {
        if (field.structure == structure && field.name == name)
        {
            Refuse("column \"" + name + "\" is declared twice");
            return -1;
        }
    }
    m_building.fields.push_back({name, type, structure});
    return static_cast<int32_t>(m_building.fields.size()) - 1;
}

bool StatsService::FinishSchema(uint32_t& checksum)
{
    if (!m_open || m_building.structures.empty())
    {
        return Refuse("no schema to finish");
    }
    // The hash is carried from one string to the next, so the order of the columns matters as well
    // as their names. Each column adds its table's name, its own name and its type; the version
    // and the parents do not take part.
    uint32_t hash = ast::HashStringFNV1a(m_building.title);
    for (const Field& field : m_building.fields)
    {
        hash = ast::HashStringFNV1a(
            m_building.structures[static_cast<size_t>(field.structure)].name, hash);
        hash = ast::HashStringFNV1a(field.name, hash) ^ static_cast<uint32_t>(field.type);
    }
    m_finished = true;
    checksum = hash;
    return true;
}

bool StatsService::BeginRow(int32_t structure)
{
    if (!m_finished || structure < 0 ||
        structure >= static_cast<int32_t>(m_building.structures.size()))
    {
        return Refuse("row of unknown table " + std::to_string(structure));
    }
    const Structure& table = m_building.structures[static_cast<size_t>(structure)];
    // With no open row this is kRoot, the same value a root table has as its parent, so one
    // comparison covers both cases. If "Player" has "Match" as its parent with id 0, beginning it
    // with no row open compares 0 with -2 and is refused.
    const int32_t openTable =
        m_openRows.empty() ? kRoot
                           : m_building.rows[static_cast<size_t>(m_openRows.back())].structure;
    if (table.parent != openTable)
    {
        return Refuse("a row of \"" + table.name + "\" may not begin inside " +
                      (openTable == kRoot
                           ? std::string("no row")
                           : "a row of \"" +
                                 m_building.structures[static_cast<size_t>(openTable)].name +
                                 "\""));
    }
    Row row;
    row.structure = structure;
    // Read before the new row goes onto the stack; afterwards back() would be the row itself.
    row.parent = m_openRows.empty() ? -1 : m_openRows.back();
    m_building.rows.push_back(std::move(row));
    // The stack holds indices and not pointers, because a later push_back may move the rows.
    m_openRows.push_back(static_cast<int32_t>(m_building.rows.size()) - 1);
    return true;
}

bool StatsService::SetValue(int32_t field, const Value& value)
{
    if (!m_finished || field < 0 || field >= static_cast<int32_t>(m_building.fields.size()))
    {
        return Refuse("value for unknown column " + std::to_string(field));
    }
    const Field& declared = m_building.fields[static_cast<size_t>(field)];
    // The types must match exactly, without widening: an int32_t for a kInt64 column is refused.
    if (declared.type != TypeOf(value))
    {
        return Refuse("column \"" + declared.name + "\" holds " + TypeName(declared.type) +
                      ", not " + TypeName(TypeOf(value)));
    }
    // A value belongs to the innermost open row, which must be of the column's table.
    if (m_openRows.empty() ||
        m_building.rows[static_cast<size_t>(m_openRows.back())].structure != declared.structure)
    {
        return Refuse("column \"" + declared.name + "\" set outside a row of its table");
    }
    // Setting the same column again in one row replaces the earlier value.
    m_building.rows[static_cast<size_t>(m_openRows.back())].values[declared.name] = value;
    return true;
}

bool StatsService::EndRow()
{
    if (m_openRows.empty())
    {
        return Refuse("no row to end");
    }
    // Only the stack entry goes; the row and its values stay in the report.
    m_openRows.pop_back();
    return true;
}

bool StatsService::Submit()
{
    if (!m_finished || m_building.rows.empty() || !m_openRows.empty())
    {
        return Refuse("the report is not complete");
    }
    // Decided before anything is moved, so the finished report is still whole and Submit can
    // simply be called again.
    if (m_failSubmissions)
    {
        ++m_failed;
        return Refuse("the service refused the report");
    }
    m_submitted.push_back(std::move(m_building));
    // Clears the stage flags and the moved-from report, so that OpenSchema accepts the next one.
    Abandon();
    return true;
}

// Submitted reports, the failure count and the last error are kept.
void StatsService::Abandon()
{
    m_open = false;
    m_finished = false;
    m_openRows.clear();
    m_building = Report();
}
