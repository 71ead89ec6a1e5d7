#pragma once

// The online service's lasting state in SQLite: users, friendships, clans and their members,
// each user's remote files, the catalog of statistics and achievements, each user's statistics
// and achievements, and the leaderboards with their entries. The schema's version is SQLite's
// `user_version`; every statement binds its values; the service runs each request inside one
// transaction (Transaction below). docs/formats/afl2online.md, "Database", lists the tables.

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
    uint32_t rank = 0;  // the member's rank (ClansOf's user); 0 when none was given
};

struct LeaderboardRecord
{
    uint64_t id = 0;  // the row id, never 0
    std::string name;
    uint32_t sortMethod = 0;  // 1 ascending (the lowest score first), 2 descending
    uint32_t displayType = 0;
    uint32_t entryCount = 0;
};

// The outcome of an upload (UploadScoreAnswer without the board).
struct UploadOutcome
{
    int32_t score = 0;
    bool changed = false;
    int32_t rankNew = 0;
    int32_t rankPrevious = 0;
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

    // The catalog and each user's statistics and achievements. Reads answer every statistic and
    // achievement of the catalog, by name, with the user's values or the catalog's defaults.
    std::vector<SteamKit::Protocol::StatEntry> UserStats(uint32_t user);
    std::vector<SteamKit::Protocol::AchievementEntry> UserAchievements(uint32_t user);
    // Whether the user stored any statistic or achievement.
    bool HasStoredStats(uint32_t user);
    std::optional<SteamKit::Protocol::StatType> CatalogStatType(const std::string& name);
    bool IsCatalogAchievement(const std::string& name);
    // Writes the statistic's value of its type (the caller checked it against the catalog).
    bool WriteStat(uint32_t user, const SteamKit::Protocol::StatEntry& stat);
    // Achieved at `time` (an achievement already achieved keeps its first time) or cleared.
    bool WriteAchievement(uint32_t user, const std::string& name, bool achieved, int64_t time);

    // Leaderboards. Entries are ranked by score (by the board's sort method), then by the time
    // the score was set (the earlier first), then by user id; a rank is one plus the number of
    // entries ahead, counted on the index, and pages are read in index order from there. The
    // entries' `userId` holds the account id (the service makes it a Steam id).
    std::optional<LeaderboardRecord> FindLeaderboard(const std::string& name);
    std::optional<LeaderboardRecord> FindLeaderboard(uint64_t id);
    std::optional<LeaderboardRecord> CreateLeaderboard(const std::string& name, uint32_t sortMethod,
                                                       uint32_t displayType);
    // Ranks `first` to `last` (1 is the best).
    std::vector<SteamKit::Protocol::LeaderboardEntry> GlobalEntries(uint64_t board, int32_t first,
                                                                    int32_t last);
    // Offsets `first` to `last` from the user's rank; none when the user has no entry. Fewer at
    // the top and the bottom of the board.
    std::vector<SteamKit::Protocol::LeaderboardEntry> EntriesAroundUser(uint64_t board,
                                                                        uint32_t user,
                                                                        int32_t first,
                                                                        int32_t last);
    // The entries of the user and the user's friends, in rank order.
    std::vector<SteamKit::Protocol::LeaderboardEntry> FriendEntries(uint64_t board, uint32_t user);
    // The user's rank on the board; 0 without an entry.
    int32_t RankOf(uint64_t board, uint32_t user);
    // Enters the user's score at `time`: with `keepBest` only a better score than the entry's.
    std::optional<UploadOutcome> UploadScore(const LeaderboardRecord& board, uint32_t user,
                                             bool keepBest, int32_t score,
                                             const std::vector<int32_t>& details, int64_t time);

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
    bool ApplyCatalog(const Seed& seed, std::string& error);

    sqlite3* m_db = nullptr;
};
}  // namespace Afl2Online
