#include "services/afl2online/onlinedatabase.h"

#include <sqlite3.h>

#include "services/afl2online/namefolding.h"
#include "services/afl2online/reportstore.h"

namespace Afl2Online
{
namespace
{
using SteamKit::Protocol::Relationship;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    name_key TEXT NOT NULL UNIQUE,
    persona TEXT NOT NULL,
    region TEXT NOT NULL,
    country TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS friendships (
    owner INTEGER NOT NULL REFERENCES users(id),
    other INTEGER NOT NULL REFERENCES users(id),
    state INTEGER NOT NULL,
    PRIMARY KEY (owner, other));
CREATE TABLE IF NOT EXISTS clans (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    tag TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS clan_members (
    clan INTEGER NOT NULL REFERENCES clans(id),
    user INTEGER NOT NULL REFERENCES users(id),
    PRIMARY KEY (clan, user));
CREATE TABLE IF NOT EXISTS files (
    owner INTEGER NOT NULL REFERENCES users(id),
    name TEXT NOT NULL,
    bytes BLOB NOT NULL,
    size INTEGER NOT NULL,
    time INTEGER NOT NULL,
    PRIMARY KEY (owner, name));
)sql";

// One prepared statement, finalized with its scope. Values are bound, never spliced into the
// text.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (db == nullptr || sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
        {
            m_statement = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int64_t value)
    {
        if (m_statement != nullptr)
        {
            sqlite3_bind_int64(m_statement, ++m_bound, value);
        }
        return *this;
    }
    Statement& Bind(const std::string& text)
    {
        if (m_statement != nullptr)
        {
            sqlite3_bind_text(m_statement, ++m_bound, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
        }
        return *this;
    }
    Statement& BindBlob(const std::string& bytes)
    {
        if (m_statement != nullptr)
        {
            // A zero-length blob, not NULL, for an empty file.
            sqlite3_bind_blob(m_statement, ++m_bound, bytes.empty() ? "" : bytes.data(),
                              static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        }
        return *this;
    }
    // True while a row is there.
    bool Step() { return m_statement != nullptr && sqlite3_step(m_statement) == SQLITE_ROW; }
    // Runs a statement that gives no rows.
    bool Run() { return m_statement != nullptr && sqlite3_step(m_statement) == SQLITE_DONE; }
    int64_t Int(int column) { return sqlite3_column_int64(m_statement, column); }
    std::string Text(int column)
    {
        const auto* text = sqlite3_column_blob(m_statement, column);
        const int size = sqlite3_column_bytes(m_statement, column);
        return text == nullptr
                   ? std::string()
                   : std::string(static_cast<const char*>(text), static_cast<size_t>(size));
    }

private:
    sqlite3_stmt* m_statement = nullptr;
    int m_bound = 0;
};

UserRecord ReadUser(Statement& statement)
{
    return {static_cast<uint32_t>(statement.Int(0)), statement.Text(1), statement.Text(2),
            statement.Text(3), statement.Text(4)};
}
}  // namespace

OnlineDatabase::~OnlineDatabase()
{
    Close();
}

bool OnlineDatabase::Execute(const char* sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool OnlineDatabase::Open(const std::string& path, std::string& error)
{
    Close();
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
    {
        error = "cannot open the database " + path + ": " +
                (m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory");
        Close();
        return false;
    }
    sqlite3_busy_timeout(m_db, 2000);
    int version = -1;
    {
        Statement statement(m_db, "PRAGMA user_version");
        if (statement.Step())
        {
            version = static_cast<int>(statement.Int(0));
        }
    }
    if (version < 0 || version > kSchemaVersion)
    {
        error = version < 0
                    ? "cannot read the database " + path + ": " + sqlite3_errmsg(m_db)
                    : "the database " + path + " has schema version " + std::to_string(version) +
                          ", this service knows up to " + std::to_string(kSchemaVersion);
        Close();
        return false;
    }
    if (!Execute("PRAGMA foreign_keys = ON") || !Execute("BEGIN") || !Execute(kSchema) ||
        !CreateReportTables(m_db) || !Execute("PRAGMA user_version = 1") || !Execute("COMMIT"))
    {
        error = "cannot make the tables of " + path + ": " + sqlite3_errmsg(m_db);
        Close();
        return false;
    }
    return true;
}

void OnlineDatabase::Close()
{
    if (m_db != nullptr)
    {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

bool OnlineDatabase::ApplySeed(const Seed& seed, std::string& error)
{
    Transaction transaction(*this);
    for (const SeedUser& user : seed.users)
    {
        Statement insert(m_db,
                         "INSERT OR IGNORE INTO users (name, name_key, persona, region, country) "
                         "VALUES (?, ?, ?, ?, ?)");
        if (!insert.Bind(user.name)
                 .Bind(FoldName(user.name).value_or(user.name))
                 .Bind(user.personaName)
                 .Bind(user.region)
                 .Bind(user.country)
                 .Run())
        {
            error = "cannot add user " + user.name + ": " + sqlite3_errmsg(m_db);
            return false;
        }
    }
    const auto idOf = [this](const std::string& name)
    { return FindUserByName(name).value_or(UserRecord{}).id; };
    const auto relate = [this](uint32_t owner, uint32_t other, Relationship relationship)
    {
        Statement insert(
            m_db, "INSERT OR IGNORE INTO friendships (owner, other, state) VALUES (?, ?, ?)");
        return insert.Bind(owner).Bind(other).Bind(static_cast<int64_t>(relationship)).Run();
    };
    for (const SeedRelationship& pair : seed.relationships)
    {
        const uint32_t first = idOf(pair.first);
        const uint32_t second = idOf(pair.second);
        bool ok = first != 0 && second != 0;
        switch (pair.relation)
        {
            case SeedRelation::Friends:
                ok = ok && relate(first, second, Relationship::Friend) &&
                     relate(second, first, Relationship::Friend);
                break;
            case SeedRelation::Request:
                ok = ok && relate(first, second, Relationship::RequestInitiator) &&
                     relate(second, first, Relationship::RequestRecipient);
                break;
            case SeedRelation::Block:
                ok = ok && relate(first, second, Relationship::Blocked);
                break;
        }
        if (!ok)
        {
            error = "cannot relate " + pair.first + " and " + pair.second;
            return false;
        }
    }
    for (const SeedClan& clan : seed.clans)
    {
        Statement insert(m_db, "INSERT OR IGNORE INTO clans (id, name, tag) VALUES (?, ?, ?)");
        bool ok = insert.Bind(clan.id).Bind(clan.name).Bind(clan.tag).Run();
        for (const std::string& member : clan.members)
        {
            Statement join(m_db, "INSERT OR IGNORE INTO clan_members (clan, user) VALUES (?, ?)");
            ok = ok && join.Bind(clan.id).Bind(idOf(member)).Run();
        }
        if (!ok)
        {
            error = "cannot add clan " + clan.name + ": " + sqlite3_errmsg(m_db);
            return false;
        }
    }
    if (!transaction.Commit())
    {
        error = std::string("cannot store the seed: ") + sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

std::optional<UserRecord> OnlineDatabase::FindUserByName(const std::string& name)
{
    const std::optional<std::string> key = FoldName(name);
    if (!key)
    {
        return std::nullopt;
    }
    Statement select(m_db,
                     "SELECT id, name, persona, region, country FROM users WHERE name_key = ?");
    if (!select.Bind(*key).Step())
    {
        return std::nullopt;
    }
    return ReadUser(select);
}

std::optional<UserRecord> OnlineDatabase::FindUser(uint32_t id)
{
    Statement select(m_db, "SELECT id, name, persona, region, country FROM users WHERE id = ?");
    if (!select.Bind(id).Step())
    {
        return std::nullopt;
    }
    return ReadUser(select);
}

size_t OnlineDatabase::CountUsers()
{
    Statement select(m_db, "SELECT COUNT(*) FROM users");
    return select.Step() ? static_cast<size_t>(select.Int(0)) : 0;
}

std::vector<RelationshipRecord> OnlineDatabase::Relationships(uint32_t owner)
{
    std::vector<RelationshipRecord> records;
    Statement select(m_db, "SELECT other, state FROM friendships WHERE owner = ? ORDER BY other");
    select.Bind(owner);
    while (select.Step())
    {
        records.push_back(
            {static_cast<uint32_t>(select.Int(0)), static_cast<Relationship>(select.Int(1))});
    }
    return records;
}

std::vector<RelationshipRecord> OnlineDatabase::ListedBy(uint32_t user)
{
    std::vector<RelationshipRecord> records;
    Statement select(m_db, "SELECT owner, state FROM friendships WHERE other = ? ORDER BY owner");
    select.Bind(user);
    while (select.Step())
    {
        records.push_back(
            {static_cast<uint32_t>(select.Int(0)), static_cast<Relationship>(select.Int(1))});
    }
    return records;
}

Relationship OnlineDatabase::RelationshipOf(uint32_t owner, uint32_t other)
{
    Statement select(m_db, "SELECT state FROM friendships WHERE owner = ? AND other = ?");
    if (!select.Bind(owner).Bind(other).Step())
    {
        return Relationship::None;
    }
    return static_cast<Relationship>(select.Int(0));
}

std::vector<ClanRecord> OnlineDatabase::ClansOf(uint32_t user)
{
    std::vector<ClanRecord> clans;
    Statement select(m_db,
                     "SELECT clans.id, clans.name, clans.tag FROM clans JOIN clan_members ON "
                     "clan_members.clan = clans.id WHERE clan_members.user = ? ORDER BY clans.id");
    select.Bind(user);
    while (select.Step())
    {
        clans.push_back({static_cast<uint32_t>(select.Int(0)), select.Text(1), select.Text(2)});
    }
    return clans;
}

std::optional<FileRecord> OnlineDatabase::ReadFile(uint32_t owner, const std::string& name)
{
    Statement select(m_db, "SELECT bytes, time FROM files WHERE owner = ? AND name = ?");
    if (!select.Bind(owner).Bind(name).Step())
    {
        return std::nullopt;
    }
    return FileRecord{name, select.Text(0), select.Int(1)};
}

bool OnlineDatabase::WriteFile(uint32_t owner, const std::string& name, const std::string& bytes,
                               int64_t time)
{
    Statement insert(m_db,
                     "INSERT OR REPLACE INTO files (owner, name, bytes, size, time) "
                     "VALUES (?, ?, ?, ?, ?)");
    return insert.Bind(owner)
        .Bind(name)
        .BindBlob(bytes)
        .Bind(static_cast<int64_t>(bytes.size()))
        .Bind(time)
        .Run();
}

bool OnlineDatabase::DeleteFile(uint32_t owner, const std::string& name)
{
    Statement remove(m_db, "DELETE FROM files WHERE owner = ? AND name = ?");
    return remove.Bind(owner).Bind(name).Run() && sqlite3_changes(m_db) > 0;
}

std::vector<SteamKit::Protocol::FileListEntry> OnlineDatabase::ListFiles(uint32_t owner)
{
    std::vector<SteamKit::Protocol::FileListEntry> files;
    Statement select(m_db, "SELECT name, size, time FROM files WHERE owner = ? ORDER BY name");
    select.Bind(owner);
    while (select.Step())
    {
        files.push_back({select.Text(0), static_cast<uint32_t>(select.Int(1)), select.Int(2)});
    }
    return files;
}

uint64_t OnlineDatabase::UsedBytes(uint32_t owner)
{
    Statement select(m_db, "SELECT COALESCE(SUM(size), 0) FROM files WHERE owner = ?");
    return select.Bind(owner).Step() ? static_cast<uint64_t>(select.Int(0)) : 0;
}

OnlineDatabase::Transaction::Transaction(OnlineDatabase& database) : m_database(database)
{
    m_open = m_database.m_db != nullptr && m_database.Execute("BEGIN");
}

OnlineDatabase::Transaction::~Transaction()
{
    if (m_open)
    {
        m_database.Execute("ROLLBACK");
    }
}

bool OnlineDatabase::Transaction::Commit()
{
    if (!m_open)
    {
        return false;
    }
    m_open = false;
    return m_database.Execute("COMMIT");
}
}  // namespace Afl2Online
