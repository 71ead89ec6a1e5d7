#pragma once

// One prepared SQLite statement, finalized with its scope. Values are bound, never spliced
// into the text. A statement run once per item (rows of a report) is reset and bound again.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

namespace Afl2Online
{
// Runs SQL text of the service's own (no outside values in it), one or more statements.
inline bool SqliteExecute(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

class SqliteStatement
{
public:
    SqliteStatement(sqlite3* db, const char* sql)
    {
        if (db == nullptr || sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
        {
            m_statement = nullptr;
            m_lastCode = SQLITE_MISUSE;
        }
    }
    ~SqliteStatement() { sqlite3_finalize(m_statement); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& Bind(int64_t value)
    {
        if (m_statement != nullptr)
        {
            sqlite3_bind_int64(m_statement, ++m_bound, value);
        }
        return *this;
    }
    // NULL for nothing.
    SqliteStatement& Bind(std::optional<int64_t> value)
    {
        if (!value)
        {
            if (m_statement != nullptr)
            {
                sqlite3_bind_null(m_statement, ++m_bound);
            }
            return *this;
        }
        return Bind(*value);
    }
    SqliteStatement& BindReal(double value)
    {
        if (m_statement != nullptr)
        {
            sqlite3_bind_double(m_statement, ++m_bound, value);
        }
        return *this;
    }
    SqliteStatement& Bind(const std::string& text)
    {
        if (m_statement != nullptr)
        {
            sqlite3_bind_text(m_statement, ++m_bound, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
        }
        return *this;
    }
    SqliteStatement& BindBlob(const std::string& bytes)
    {
        if (m_statement != nullptr)
        {
            // A zero-length blob, not NULL, for no bytes.
            sqlite3_bind_blob(m_statement, ++m_bound, bytes.empty() ? "" : bytes.data(),
                              static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        }
        return *this;
    }
    // True while a row is there.
    bool Step() { return StepCode() == SQLITE_ROW; }
    // Runs a statement that gives no rows.
    bool Run() { return StepCode() == SQLITE_DONE; }
    // The statement could not be prepared, or its last step failed (rather than giving a row
    // or ending).
    bool Failed() const { return m_lastCode != SQLITE_ROW && m_lastCode != SQLITE_DONE; }
    // Ready to be bound and run again.
    void Reset()
    {
        if (m_statement != nullptr)
        {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
        }
        m_bound = 0;
        m_lastCode = SQLITE_DONE;
    }
    int64_t Int(int column) { return sqlite3_column_int64(m_statement, column); }
    double Real(int column) { return sqlite3_column_double(m_statement, column); }
    std::string Text(int column)
    {
        const auto* text = sqlite3_column_blob(m_statement, column);
        const int size = sqlite3_column_bytes(m_statement, column);
        return text == nullptr
                   ? std::string()
                   : std::string(static_cast<const char*>(text), static_cast<size_t>(size));
    }

private:
    int StepCode()
    {
        m_lastCode = m_statement != nullptr ? sqlite3_step(m_statement) : SQLITE_MISUSE;
        return m_lastCode;
    }

    sqlite3_stmt* m_statement = nullptr;
    int m_bound = 0;
    int m_lastCode = SQLITE_DONE;
};
}  // namespace Afl2Online
