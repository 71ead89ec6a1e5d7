#pragma once

// The online service's database (DATA/afl2online.db, docs/formats/afl2online.md) as a test
// reads it: opened read-only, after the service stopped or beside it while it runs. Rows gives
// the rows of a query one line each, the columns joined by '|' (NULL reads "null"). The test
// executable links SQLite (pkg-config sqlite3).
//
//   testsupport::ServiceDatabase db(service.DataFolder());
//   ASSERT_TRUE(db.IsOpen());
//   EXPECT_EQ(db.Rows("SELECT id, schema FROM reports"), std::vector<std::string>{"1|1"});

#include <sqlite3.h>

#include <string>
#include <vector>

namespace testsupport
{
class ServiceDatabase
{
public:
    explicit ServiceDatabase(const std::string& dataFolder)
    {
        if (sqlite3_open_v2((dataFolder + "/afl2online.db").c_str(), &m_db, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK)
        {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~ServiceDatabase() { sqlite3_close(m_db); }
    ServiceDatabase(const ServiceDatabase&) = delete;
    ServiceDatabase& operator=(const ServiceDatabase&) = delete;

    bool IsOpen() const { return m_db != nullptr; }

    // The rows of `sql`; a statement that does not prepare gives the single line "error: ...".
    std::vector<std::string> Rows(const std::string& sql) const
    {
        std::vector<std::string> lines;
        sqlite3_stmt* statement = nullptr;
        if (m_db == nullptr ||
            sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        {
            lines.push_back(std::string("error: ") +
                            (m_db != nullptr ? sqlite3_errmsg(m_db) : "no database"));
            return lines;
        }
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            std::string line;
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
            {
                const auto* text = sqlite3_column_text(statement, i);
                line += (i > 0 ? "|" : "") +
                        std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "null");
            }
            lines.push_back(line);
        }
        sqlite3_finalize(statement);
        return lines;
    }

private:
    sqlite3* m_db = nullptr;
};
}  // namespace testsupport
