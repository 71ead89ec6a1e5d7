#pragma once

// The online service's lasting state in SQLite: users, friendships, clans and their members,
// and each user's remote files. The schema's version is SQLite's `user_version`; every
// statement binds its values; the service runs each request inside one transaction
// (Transaction below). docs/formats/afl2online.md, "Database", lists the tables.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kits/steam/protocol/calls.h"
#include "services/afl2online/seedfile.h"

struct sqlite3;

namespace Afl2Online
{
inline constexpr int kSchemaVersion = 1;

struct UserRecord
{
    uint32_t id = 0;  // the row id: the account id of the user's Steam id
    std::string name;
    std::string personaName;
    std::string region;
    std::string country;
};

struct RelationshipRecord
{
    uint32_t other = 0;
    SteamKit::Protocol::Relationship relationship = SteamKit::Protocol::Relationship::None;
};

struct ClanRecord
{
    uint32_t id = 0;
    std::string name;
    std::string tag;
};

struct FileRecord
{
    std::string name;  // the folded name
    std::string bytes;
    int64_t time = 0;
};

class OnlineDatabase
{
public:
    OnlineDatabase() = default;
    ~OnlineDatabase();
    OnlineDatabase(const OnlineDatabase&) = delete;
    OnlineDatabase& operator=(const OnlineDatabase&) = delete;

    // Opens (or makes) the database at `path`; false with `error` when it cannot be opened or
    // its schema is of a version this service does not know.
    bool Open(const std::string& path, std::string& error);
    void Close();
    // The open database for the stores of other files (ReportStore); null while closed.
    sqlite3* Handle() const { return m_db; }
    // Adds what the seed has and the database lacks; what exists is kept as it is.
    bool ApplySeed(const Seed& seed, std::string& error);

    // Users and relationships
    std::optional<UserRecord> FindUserByName(const std::string& name);
    std::optional<UserRecord> FindUser(uint32_t id);
    std::vector<RelationshipRecord> Relationships(uint32_t owner);
    // The users who have `user` in their lists, with what it is to each of them.
    std::vector<RelationshipRecord> ListedBy(uint32_t user);
    SteamKit::Protocol::Relationship RelationshipOf(uint32_t owner, uint32_t other);
    std::vector<ClanRecord> ClansOf(uint32_t user);
    size_t CountUsers();

    // Remote files of one owner, by folded name
    std::optional<FileRecord> ReadFile(uint32_t owner, const std::string& name);
    bool WriteFile(uint32_t owner, const std::string& name, const std::string& bytes, int64_t time);
    bool DeleteFile(uint32_t owner, const std::string& name);
    // Names, sizes and times, by name.
    std::vector<SteamKit::Protocol::FileListEntry> ListFiles(uint32_t owner);
    uint64_t UsedBytes(uint32_t owner);

    // One transaction around the statements of a request; rolled back unless committed.
    class Transaction
    {
    public:
        explicit Transaction(OnlineDatabase& database);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        bool Commit();

    private:
        OnlineDatabase& m_database;
        bool m_open = false;
    };

private:
    bool Execute(const char* sql);

    sqlite3* m_db = nullptr;
};
}  // namespace Afl2Online
