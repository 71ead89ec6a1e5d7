/*
 * Keeps the online service's users, friendships, clans, files, statistics, achievements and
 * leaderboards in one SQLite database. Open must succeed before the other methods are of use: it
 * connects, checks the schema version and makes the tables, while ApplySeed then fills them from a
 * Seed, leaving rows that already exist as they are. The methods share the connection m_db, and
 * they prepare their statements on it and turn rows into records. Leaderboards rest on one total
 * order, (rank_key, time, user), which the index, the page queries and the rank counting must
 * spell alike. Ranks are not stored but counted from that order when asked for.
 */
#include "services/afl2online/onlinedatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "services/afl2online/namefolding.h"
#include "services/afl2online/reportstore.h"
#include "services/afl2online/sqlitestatement.h"

namespace Afl2Online
{
namespace
{
using SteamKit::Protocol::Relationship;

// The board a seeded score makes: descending, numeric.
constexpr uint32_t kSeedSortDescending = 2;
constexpr uint32_t kSeedDisplayNumeric = 1;

// Run at each Open, so each statement has to bear repetition; IF NOT EXISTS leaves a table already
// in the file untouched, which means that editing a column here does not alter existing databases.
// A friendship is one row per direction, owner's view of other. The size of a file stands beside
// its bytes so that listing and summing need not read the blobs. The last index carries the whole
// leaderboard order, so pages and rank counts can walk it instead of sorting.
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
CREATE TABLE IF NOT EXISTS clan_ranks (
    clan INTEGER NOT NULL REFERENCES clans(id),
    user INTEGER NOT NULL REFERENCES users(id),
    rank INTEGER NOT NULL,
    PRIMARY KEY (clan, user));
CREATE TABLE IF NOT EXISTS files (
    owner INTEGER NOT NULL REFERENCES users(id),
    name TEXT NOT NULL,
    bytes BLOB NOT NULL,
    size INTEGER NOT NULL,
    time INTEGER NOT NULL,
    PRIMARY KEY (owner, name));
CREATE TABLE IF NOT EXISTS stat_catalog (
    name TEXT PRIMARY KEY,
    type INTEGER NOT NULL,
    default_int INTEGER NOT NULL,
    default_float REAL NOT NULL);
CREATE TABLE IF NOT EXISTS achievement_catalog (
    name TEXT PRIMARY KEY,
    display_name TEXT NOT NULL,
    description TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS user_stats (
    user INTEGER NOT NULL REFERENCES users(id),
    name TEXT NOT NULL REFERENCES stat_catalog(name),
    int_value INTEGER NOT NULL DEFAULT 0,
    float_value REAL NOT NULL DEFAULT 0,
    count REAL NOT NULL DEFAULT 0,
    length REAL NOT NULL DEFAULT 0,
    PRIMARY KEY (user, name));
CREATE TABLE IF NOT EXISTS user_achievements (
    user INTEGER NOT NULL REFERENCES users(id),
    name TEXT NOT NULL REFERENCES achievement_catalog(name),
    achieved INTEGER NOT NULL,
    unlock_time INTEGER NOT NULL,
    PRIMARY KEY (user, name));
CREATE TABLE IF NOT EXISTS leaderboards (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    sort_method INTEGER NOT NULL,
    display_type INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS leaderboard_entries (
    board INTEGER NOT NULL REFERENCES leaderboards(id),
    user INTEGER NOT NULL REFERENCES users(id),
    score INTEGER NOT NULL,
    rank_key INTEGER NOT NULL,
    time INTEGER NOT NULL,
    details BLOB NOT NULL,
    PRIMARY KEY (board, user));
CREATE INDEX IF NOT EXISTS leaderboard_entries_rank
    ON leaderboard_entries (board, rank_key, time, user);
)sql";

using SteamKit::Protocol::LeaderboardEntry;
using SteamKit::Protocol::StatType;

// Details as stored: the 32-bit values little-endian, one after another.
std::string PackDetails(const std::vector<int32_t>& details)
{
    // Each value takes exactly four bytes, so three details make a 12-byte string; UnpackDetails
    // relies on that width to find the count again.
    std::vector<uint8_t> bytes;
    bytes.reserve(details.size() * 4);
    base::ByteWriter writer(bytes);
    for (const int32_t value : details)
    {
        writer.WriteI32(value);
    }
    return std::string(bytes.begin(), bytes.end());
}

// Reads back what PackDetails wrote. The count comes from the length alone: 12 bytes give 3
// values, 10 bytes give 2 with the odd tail dropped, and an empty string gives none. More than
// kMaxLeaderboardDetails values are cut off at that limit.
std::vector<int32_t> UnpackDetails(const std::string& bytes)
{
    std::vector<int32_t> details;
    base::ByteReader reader(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    const size_t count = std::min(bytes.size() / 4, SteamKit::Protocol::kMaxLeaderboardDetails);
    int32_t value = 0;
    while (details.size() < count && reader.ReadI32(value))
    {
        details.push_back(value);
    }
    return details;
}

// The key entries are ordered by, lower first: the score itself on an ascending board, its
// negation on a descending one (64-bit, so that the lowest 32-bit score negates too).
int64_t RankKey(uint32_t sortMethod, int32_t score)
{
    // Only 1 means ascending; every other sort method, kSeedSortDescending among them, takes the
    // negated key. On a descending board scores 100 and 50 get the keys -100 and -50, so 100 sorts
    // first. The key is stored with the entry, so a board's sort method cannot change without
    // rewriting its entries.
    return sortMethod == 1 ? int64_t{score} : -int64_t{score};
}

// The columns every page reads, in this order.
constexpr const char* kEntryColumns = "user, score, rank_key, time, details";

// One leaderboard_entries row without its board. rankKey, time and user together are the entry's
// place: equal scores are parted by the earlier time, then by the lower user id. As a user has one
// entry per board, no two entries share a place or a rank.
struct EntryRow
{
    uint32_t user = 0;
    int32_t score = 0;
    int64_t rankKey = 0;
    int64_t time = 0;
    std::string details;
};

// Binds an entry's place in its board's order, the next three values: (rank_key, time, user).
SqliteStatement& BindPlace(SqliteStatement& statement, const EntryRow& row)
{
    return statement.Bind(row.rankKey).Bind(row.time).Bind(row.user);
}

// Reads by column position, so a query must select exactly the order of kEntryColumns;
// FriendEntries spells the same five columns with its own table prefix.
EntryRow ReadEntryRow(SqliteStatement& statement)
{
    return {static_cast<uint32_t>(statement.Int(0)), static_cast<int32_t>(statement.Int(1)),
            statement.Int(2), statement.Int(3), statement.Text(4)};
}

// Defined in the second unnamed namespace below, which within one source file is the same
// namespace as this one.
LeaderboardEntry ToEntry(const EntryRow& row, int64_t rank);

// Both user queries must select id, name, persona, region, country in this order, because the
// fields are filled by position.
UserRecord ReadUser(SqliteStatement& statement)
{
    return {static_cast<uint32_t>(statement.Int(0)), statement.Text(1), statement.Text(2),
            statement.Text(3), statement.Text(4)};
}
}  // namespace

// Close does nothing without a connection, so a database that was never opened, or was already
// closed, can be destroyed too.
OnlineDatabase::~OnlineDatabase()
{
    Close();
}

bool OnlineDatabase::Execute(const char* sql)
{
    return SqliteExecute(m_db, sql);
}

// On failure `error` is filled and the connection is closed again, leaving m_db null. The message
// has to be built before Close, since sqlite3_errmsg reads it from the connection.
bool OnlineDatabase::Open(const std::string& path, std::string& error)
{
    // Opening again replaces the former connection instead of leaking it.
    Close();
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
    {
        // SQLite usually hands out a connection even when opening fails, holding the reason; it is
        // null only when memory for it ran out. That is also why a failed open still needs Close.
        error = "cannot open the database " + path + ": " +
                (m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory");
        Close();
        return false;
    }
    // A table locked by another connection is waited for, up to 2000 ms, before a statement fails
    // as busy.
    sqlite3_busy_timeout(m_db, 2000);
    int version = -1;
    {
        // The inner block ends this statement before a Close below can run: sqlite3_close refuses
        // a connection that still has unfinalized statements.
        SqliteStatement statement(m_db, "PRAGMA user_version");
        if (statement.Step())
        {
            version = static_cast<int>(statement.Int(0));
        }
    }
    // A file written with a newer schema is turned away before anything in it is changed.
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

// Statements made on the connection must be gone by now, as sqlite3_close fails while one is left.
// Setting m_db to null makes a second call do nothing and lets Transaction see that there is no
// database.
void OnlineDatabase::Close()
{
    if (m_db != nullptr)
    {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

// The order matters: relationships, clans and scores look their users up by name, so users go in
// first. The inserts ignore rows that already exist, so a seed can be applied at every start
// without undoing later changes. Each early return leaves the transaction uncommitted, and its
// destructor rolls it back.
bool OnlineDatabase::ApplySeed(const Seed& seed, std::string& error)
{
    Transaction transaction(*this);
    for (const SeedUser& user : seed.users)
    {
        // The unique name_key decides what counts as the same user: a name that differs from a
        // stored one only in case is skipped, and the stored spelling, persona, region and country
        // stay.
        SqliteStatement insert(
            m_db,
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
    // Gives 0 for an unknown name. SQLite numbers the users from 1 here, since the insert above
    // names no id, so 0 never stands for one of them.
    const auto idOf = [this](const std::string& name)
    { return FindUserByName(name).value_or(UserRecord{}).id; };
    // Writes one direction only, how `owner` sees `other`. A pair that already has a state keeps
    // it.
    const auto relate = [this](uint32_t owner, uint32_t other, Relationship relationship)
    {
        SqliteStatement insert(
            m_db, "INSERT OR IGNORE INTO friendships (owner, other, state) VALUES (?, ?, ?)");
        return insert.Bind(owner).Bind(other).Bind(static_cast<int64_t>(relationship)).Run();
    };
    for (const SeedRelationship& pair : seed.relationships)
    {
        const uint32_t first = idOf(pair.first);
        const uint32_t second = idOf(pair.second);
        // Checked before the switch, so an unknown name fails the seed without a row being tried.
        bool ok = first != 0 && second != 0;
        switch (pair.relation)
        {
            case SeedRelation::Friends:
                ok = ok && relate(first, second, Relationship::Friend) &&
                     relate(second, first, Relationship::Friend);
                break;
            // The two sides differ: for a request from A to B, A's row says RequestInitiator and
            // B's row says RequestRecipient.
            case SeedRelation::Request:
                ok = ok && relate(first, second, Relationship::RequestInitiator) &&
                     relate(second, first, Relationship::RequestRecipient);
                break;
            // Only the blocking side gets a row; seen from the other side, the relationship stays
            // whatever it was, None if there is no row.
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
        SqliteStatement insert(m_db,
                               "INSERT OR IGNORE INTO clans (id, name, tag) VALUES (?, ?, ?)");
        bool ok = insert.Bind(clan.id).Bind(clan.name).Bind(clan.tag).Run();
        // An unknown member is bound as user 0. OR IGNORE does not cover foreign keys, so that
        // insert fails on the reference to users and the whole seed is refused.
        for (const std::string& member : clan.members)
        {
            SqliteStatement join(m_db,
                                 "INSERT OR IGNORE INTO clan_members (clan, user) VALUES (?, ?)");
            ok = ok && join.Bind(clan.id).Bind(idOf(member)).Run();
        }
        // Ranks are kept apart from membership. A rank given to someone who is not a member is
        // stored, but ClansOf does not show it, because it starts from clan_members.
        for (const auto& [member, rank] : clan.ranks)
        {
            SqliteStatement ranked(
                m_db, "INSERT OR IGNORE INTO clan_ranks (clan, user, rank) VALUES (?, ?, ?)");
            ok = ok && ranked.Bind(clan.id).Bind(idOf(member)).Bind(rank).Run();
        }
        if (!ok)
        {
            error = "cannot add clan " + clan.name + ": " + sqlite3_errmsg(m_db);
            return false;
        }
    }
    if (!ApplyCatalog(seed, error))
    {
        return false;
    }
    // A seeded entry stands at time 0 (before any played score of the same value); a user's
    // entry already on the board is kept.
    for (const SeedScore& entry : seed.scores)
    {
        // A board that already exists is used with its own sort method; only a missing one is made
        // with the seed defaults.
        std::optional<LeaderboardRecord> board = FindLeaderboard(entry.board);
        if (!board)
        {
            board = CreateLeaderboard(entry.board, kSeedSortDescending, kSeedDisplayNumeric);
        }
        const uint32_t user = idOf(entry.user);
        // Rank 0 means that the user has no entry on the board yet, and only then is the score
        // written. A score played since the last seeding is thus not overwritten, even if the
        // seeded one is better.
        if (!board || user == 0 ||
            (RankOf(board->id, user) == 0 &&
             !UploadScore(*board, user, false, entry.score, entry.details, 0)))
        {
            error = "cannot enter the score of " + entry.user + " on " + entry.board;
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

// Looks up by the folded key, so `Alice` and `ALICE` find the same user, while the record returned
// carries the name as it was stored. A name that is not valid UTF-8 finds nobody.
std::optional<UserRecord> OnlineDatabase::FindUserByName(const std::string& name)
{
    const std::optional<std::string> key = FoldName(name);
    if (!key)
    {
        return std::nullopt;
    }
    SqliteStatement select(
        m_db, "SELECT id, name, persona, region, country FROM users WHERE name_key = ?");
    if (!select.Bind(*key).Step())
    {
        return std::nullopt;
    }
    return ReadUser(select);
}

std::optional<UserRecord> OnlineDatabase::FindUser(uint32_t id)
{
    SqliteStatement select(m_db,
                           "SELECT id, name, persona, region, country FROM users WHERE id = ?");
    if (!select.Bind(id).Step())
    {
        return std::nullopt;
    }
    return ReadUser(select);
}

size_t OnlineDatabase::CountUsers()
{
    SqliteStatement select(m_db, "SELECT COUNT(*) FROM users");
    return select.Step() ? static_cast<size_t>(select.Int(0)) : 0;
}

// The owner's own view of others, in order of their ids; ListedBy is the opposite direction.
std::vector<RelationshipRecord> OnlineDatabase::Relationships(uint32_t owner)
{
    std::vector<RelationshipRecord> records;
    SqliteStatement select(m_db,
                           "SELECT other, state FROM friendships WHERE owner = ? ORDER BY other");
    select.Bind(owner);
    while (select.Step())
    {
        records.push_back(
            {static_cast<uint32_t>(select.Int(0)), static_cast<Relationship>(select.Int(1))});
    }
    return records;
}

// Who has a row about this user, and in what state. The record's id is the owner's here, and the
// state is that owner's view, not the user's.
std::vector<RelationshipRecord> OnlineDatabase::ListedBy(uint32_t user)
{
    std::vector<RelationshipRecord> records;
    SqliteStatement select(m_db,
                           "SELECT owner, state FROM friendships WHERE other = ? ORDER BY owner");
    select.Bind(user);
    while (select.Step())
    {
        records.push_back(
            {static_cast<uint32_t>(select.Int(0)), static_cast<Relationship>(select.Int(1))});
    }
    return records;
}

// None stands for a missing row. The answer holds for one direction only: after a seeded block of
// B by A, asking for (A, B) gives Blocked and asking for (B, A) may give None.
Relationship OnlineDatabase::RelationshipOf(uint32_t owner, uint32_t other)
{
    SqliteStatement select(m_db, "SELECT state FROM friendships WHERE owner = ? AND other = ?");
    if (!select.Bind(owner).Bind(other).Step())
    {
        return Relationship::None;
    }
    return static_cast<Relationship>(select.Int(0));
}

std::vector<ClanRecord> OnlineDatabase::ClansOf(uint32_t user)
{
    std::vector<ClanRecord> clans;
    // The LEFT JOIN keeps clans in which the member has no clan_ranks row and IFNULL reports those
    // as rank 0; a plain join would drop them from the list.
    SqliteStatement select(
        m_db,
        "SELECT clans.id, clans.name, clans.tag, IFNULL(clan_ranks.rank, 0) FROM clans "
        "JOIN clan_members ON clan_members.clan = clans.id LEFT JOIN clan_ranks ON "
        "clan_ranks.clan = clans.id AND clan_ranks.user = clan_members.user "
        "WHERE clan_members.user = ? ORDER BY clans.id");
    select.Bind(user);
    while (select.Step())
    {
        clans.push_back({static_cast<uint32_t>(select.Int(0)), select.Text(1), select.Text(2),
                         static_cast<uint32_t>(select.Int(3))});
    }
    return clans;
}

// The name is matched as given, with no call to FoldName as in FindUserByName, so callers must use
// one form of the name for writing, reading and deleting.
std::optional<FileRecord> OnlineDatabase::ReadFile(uint32_t owner, const std::string& name)
{
    SqliteStatement select(m_db, "SELECT bytes, time FROM files WHERE owner = ? AND name = ?");
    if (!select.Bind(owner).Bind(name).Step())
    {
        return std::nullopt;
    }
    return FileRecord{name, select.Text(0), select.Int(1)};
}

// Replaces a file of the same owner and name as a whole, time included. ListFiles and UsedBytes
// trust the size column, so it must be written together with the bytes. The foreign key refuses an
// owner who is not in users.
bool OnlineDatabase::WriteFile(uint32_t owner, const std::string& name, const std::string& bytes,
                               int64_t time)
{
    SqliteStatement insert(m_db,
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
    SqliteStatement remove(m_db, "DELETE FROM files WHERE owner = ? AND name = ?");
    // Deleting nothing is no error to SQLite, so the row count tells whether the file was there.
    // It has to be asked right after Run, as it speaks of the latest change on the connection.
    return remove.Bind(owner).Bind(name).Run() && sqlite3_changes(m_db) > 0;
}

std::vector<SteamKit::Protocol::FileListEntry> OnlineDatabase::ListFiles(uint32_t owner)
{
    std::vector<SteamKit::Protocol::FileListEntry> files;
    SqliteStatement select(m_db,
                           "SELECT name, size, time FROM files WHERE owner = ? ORDER BY name");
    select.Bind(owner);
    while (select.Step())
    {
        files.push_back({select.Text(0), static_cast<uint32_t>(select.Int(1)), select.Int(2)});
    }
    return files;
}

uint64_t OnlineDatabase::UsedBytes(uint32_t owner)
{
    // SUM over no rows is NULL, which COALESCE turns into 0 for an owner without files.
    SqliteStatement select(m_db, "SELECT COALESCE(SUM(size), 0) FROM files WHERE owner = ?");
    return select.Bind(owner).Step() ? static_cast<uint64_t>(select.Int(0)) : 0;
}

// Opens no transaction of its own and works within that of ApplySeed. An entry already in the
// catalogue keeps its type, defaults and texts, even when the seed now says otherwise.
bool OnlineDatabase::ApplyCatalog(const Seed& seed, std::string& error)
{
    // One statement each, reset for every entry.
    SqliteStatement addStat(m_db,
                            "INSERT OR IGNORE INTO stat_catalog (name, type, default_int, "
                            "default_float) VALUES (?, ?, ?, ?)");
    for (const SeedStat& stat : seed.stats)
    {
        // SQLite takes no new bindings on a statement that has been stepped until it is reset, so
        // this comes before the first Bind of each round.
        addStat.Reset();
        if (!addStat.Bind(stat.name)
                 .Bind(static_cast<int64_t>(stat.type))
                 .Bind(stat.defaultInt)
                 .BindReal(static_cast<double>(stat.defaultFloat))
                 .Run())
        {
            error = "cannot add statistic " + stat.name + ": " + sqlite3_errmsg(m_db);
            return false;
        }
    }
    SqliteStatement addAchievement(m_db,
                                   "INSERT OR IGNORE INTO achievement_catalog (name, "
                                   "display_name, description) VALUES (?, ?, ?)");
    for (const SeedAchievement& achievement : seed.achievements)
    {
        addAchievement.Reset();
        if (!addAchievement.Bind(achievement.name)
                 .Bind(achievement.displayName)
                 .Bind(achievement.description)
                 .Run())
        {
            error = "cannot add achievement " + achievement.name + ": " + sqlite3_errmsg(m_db);
            return false;
        }
    }
    return true;
}

std::vector<SteamKit::Protocol::StatEntry> OnlineDatabase::UserStats(uint32_t user)
{
    std::vector<SteamKit::Protocol::StatEntry> stats;
    // The catalogue decides which statistics are listed; the user's row only supplies values. With
    // a default of 5, a user without a row gets 5, while a stored 0 stays 0 because COALESCE
    // replaces only NULL. The user condition belongs in ON: in WHERE it would drop every statistic
    // the user has not written.
    SqliteStatement select(m_db,
                           "SELECT c.name, c.type, COALESCE(s.int_value, c.default_int), "
                           "COALESCE(s.float_value, c.default_float), COALESCE(s.count, 0), "
                           "COALESCE(s.length, 0) FROM stat_catalog c LEFT JOIN user_stats s ON "
                           "s.name = c.name AND s.user = ? ORDER BY c.name LIMIT ?");
    select.Bind(user).Bind(static_cast<int64_t>(SteamKit::Protocol::kMaxStats));
    while (select.Step())
    {
        SteamKit::Protocol::StatEntry stat;
        stat.name = select.Text(0);
        stat.type = static_cast<StatType>(select.Int(1));
        stat.intValue = static_cast<int32_t>(select.Int(2));
        stat.floatValue = static_cast<float>(select.Real(3));
        stat.count = select.Real(4);
        stat.length = select.Real(5);
        stats.push_back(std::move(stat));
    }
    return stats;
}

std::vector<SteamKit::Protocol::AchievementEntry> OnlineDatabase::UserAchievements(uint32_t user)
{
    std::vector<SteamKit::Protocol::AchievementEntry> achievements;
    // Lists the whole catalogue up to the limit; an achievement without a row for the user counts
    // as not achieved. As in UserStats, the user condition sits in ON to keep those rows.
    SqliteStatement select(m_db,
                           "SELECT c.name, COALESCE(a.achieved, 0), COALESCE(a.unlock_time, 0), "
                           "c.display_name, c.description FROM achievement_catalog c LEFT JOIN "
                           "user_achievements a ON a.name = c.name AND a.user = ? ORDER BY c.name "
                           "LIMIT ?");
    select.Bind(user).Bind(static_cast<int64_t>(SteamKit::Protocol::kMaxAchievements));
    while (select.Step())
    {
        const bool achieved = select.Int(1) != 0;
        // The unlock time is passed on only for an achieved entry and is 0 otherwise, whatever the
        // row holds.
        achievements.push_back({select.Text(0), achieved,
                                achieved ? static_cast<uint32_t>(select.Int(2)) : 0, select.Text(3),
                                select.Text(4)});
    }
    return achievements;
}

// True as soon as either table has a row for the user, even one holding zeros or an achievement
// not achieved. The query has two placeholders, hence the user is bound twice.
bool OnlineDatabase::HasStoredStats(uint32_t user)
{
    SqliteStatement select(m_db,
                           "SELECT EXISTS (SELECT 1 FROM user_stats WHERE user = ?) OR EXISTS "
                           "(SELECT 1 FROM user_achievements WHERE user = ?)");
    return select.Bind(user).Bind(user).Step() && select.Int(0) != 0;
}

// Nothing for a name outside the catalogue. WriteStat would fail for such a name, since user_stats
// refers to stat_catalog.
std::optional<StatType> OnlineDatabase::CatalogStatType(const std::string& name)
{
    SqliteStatement select(m_db, "SELECT type FROM stat_catalog WHERE name = ?");
    if (!select.Bind(name).Step())
    {
        return std::nullopt;
    }
    return static_cast<StatType>(select.Int(0));
}

bool OnlineDatabase::IsCatalogAchievement(const std::string& name)
{
    SqliteStatement select(m_db, "SELECT 1 FROM achievement_catalog WHERE name = ?");
    return select.Bind(name).Step();
}

// Only the fields that belong to the type are kept and the rest are stored as 0: a Float statistic
// with floatValue 2.5 and a leftover intValue of 7 is stored as 0, 2.5, 0, 0. stat.type is taken
// as given, not compared with the catalogue, so the caller has to pass the right one.
bool OnlineDatabase::WriteStat(uint32_t user, const SteamKit::Protocol::StatEntry& stat)
{
    SqliteStatement insert(m_db,
                           "INSERT OR REPLACE INTO user_stats (user, name, int_value, float_value, "
                           "count, length) VALUES (?, ?, ?, ?, ?, ?)");
    return insert.Bind(user)
        .Bind(stat.name)
        .Bind(stat.type == StatType::Int ? stat.intValue : 0)
        .BindReal(stat.type == StatType::Float ? static_cast<double>(stat.floatValue) : 0.0)
        .BindReal(stat.type == StatType::AverageRate ? stat.count : 0.0)
        .BindReal(stat.type == StatType::AverageRate ? stat.length : 0.0)
        .Run();
}

// The CASE reads the row as it was before the update, so it can still see the old `achieved`.
// Achieved at 100 and again at 200, the time stays 100; cleared, it becomes 0; achieved once more
// at 300, it becomes 300.
bool OnlineDatabase::WriteAchievement(uint32_t user, const std::string& name, bool achieved,
                                      int64_t time)
{
    // An achievement achieved again keeps the time it was first achieved.
    SqliteStatement insert(
        m_db,
        "INSERT INTO user_achievements (user, name, achieved, unlock_time) VALUES "
        "(?, ?, ?, ?) ON CONFLICT (user, name) DO UPDATE SET unlock_time = CASE "
        "WHEN excluded.achieved = 0 THEN 0 WHEN achieved = 1 THEN unlock_time ELSE "
        "excluded.unlock_time END, achieved = excluded.achieved");
    // These values become the row as they stand when there is none yet, so a first write that is
    // not achieved stores time 0.
    return insert.Bind(user).Bind(name).Bind(achieved ? 1 : 0).Bind(achieved ? time : 0).Run();
}

namespace
{
// A board with its entry count, in the columns ReadBoard reads; a condition follows.
constexpr const char* kSelectBoardWhere =
    "SELECT id, name, sort_method, display_type, (SELECT COUNT(*) FROM leaderboard_entries WHERE "
    "board = leaderboards.id) FROM leaderboards WHERE ";

// Filled by position from kSelectBoardWhere; the last column is the entry count, taken when the
// board is read and not updated by later uploads.
LeaderboardRecord ReadBoard(SqliteStatement& statement)
{
    return {static_cast<uint64_t>(statement.Int(0)), statement.Text(1),
            static_cast<uint32_t>(statement.Int(2)), static_cast<uint32_t>(statement.Int(3)),
            static_cast<uint32_t>(statement.Int(4))};
}

// The rank is held to INT32_MAX, as the entry carries it in 32 bits while the callers count in 64.
LeaderboardEntry ToEntry(const EntryRow& row, int64_t rank)
{
    return {row.user, static_cast<int32_t>(std::min<int64_t>(rank, INT32_MAX)), row.score,
            UnpackDetails(row.details)};
}

// Entries ahead of (rank_key, time, user), and between two such positions: counted on the
// index (board, rank_key, time, user).
int64_t CountAhead(sqlite3* db, uint64_t board, const EntryRow& at)
{
    // The row comparison goes field by field: rank_key first, then time, then user. With the place
    // (-100, 5, 7), an entry at (-100, 5, 3) is ahead and one at (-100, 6, 1) is not. The
    // comparison is strict, so an entry does not count itself and its rank is this count plus 1.
    SqliteStatement count(db,
                          "SELECT COUNT(*) FROM leaderboard_entries WHERE board = ? AND "
                          "(rank_key, time, user) < (?, ?, ?)");
    BindPlace(count.Bind(static_cast<int64_t>(board)), at);
    return count.Step() ? count.Int(0) : 0;
}

// The entries between two places; prepared once for a whole run of ranks (CountBetween).
constexpr const char* kCountBetween =
    "SELECT COUNT(*) FROM leaderboard_entries WHERE board = ? AND "
    "(rank_key, time, user) > (?, ?, ?) AND (rank_key, time, user) < (?, ?, ?)";

// Leaves out both ends, so neighbours give 0. The statement must come from kCountBetween, whose
// placeholders are bound in this order: board, the place nearer the top, the place further down.
int64_t CountBetween(SqliteStatement& count, uint64_t board, const EntryRow& from,
                     const EntryRow& to)
{
    count.Reset();
    count.Bind(static_cast<int64_t>(board));
    BindPlace(count, from);
    BindPlace(count, to);
    return count.Step() ? count.Int(0) : 0;
}

// The rank of an entry at this place, held to what a page can say.
int32_t RankAt(sqlite3* db, uint64_t board, const EntryRow& at)
{
    return static_cast<int32_t>(std::min<int64_t>(1 + CountAhead(db, board, at), INT32_MAX));
}

// Board and user form the primary key, so at most one row can match.
std::optional<EntryRow> FindEntry(sqlite3* db, uint64_t board, uint32_t user)
{
    SqliteStatement select(db, (std::string("SELECT ") + kEntryColumns +
                                " FROM leaderboard_entries WHERE board = ? AND user = ?")
                                   .c_str());
    if (!select.Bind(static_cast<int64_t>(board)).Bind(user).Step())
    {
        return std::nullopt;
    }
    return ReadEntryRow(select);
}
}  // namespace

std::optional<LeaderboardRecord> OnlineDatabase::FindLeaderboard(const std::string& name)
{
    SqliteStatement select(m_db, (std::string(kSelectBoardWhere) + "name = ?").c_str());
    if (!select.Bind(name).Step())
    {
        return std::nullopt;
    }
    return ReadBoard(select);
}

std::optional<LeaderboardRecord> OnlineDatabase::FindLeaderboard(uint64_t id)
{
    SqliteStatement select(m_db, (std::string(kSelectBoardWhere) + "id = ?").c_str());
    // SQLite integers are signed 64-bit. A larger id would turn negative in the cast, so it is
    // rejected first and never bound.
    if (id > INT64_MAX || !select.Bind(static_cast<int64_t>(id)).Step())
    {
        return std::nullopt;
    }
    return ReadBoard(select);
}

// A name already taken is no failure: the insert is ignored and the existing board comes back with
// its own sort method and display type, which may differ from those asked for.
std::optional<LeaderboardRecord> OnlineDatabase::CreateLeaderboard(const std::string& name,
                                                                   uint32_t sortMethod,
                                                                   uint32_t displayType)
{
    SqliteStatement insert(m_db,
                           "INSERT OR IGNORE INTO leaderboards (name, sort_method, display_type) "
                           "VALUES (?, ?, ?)");
    if (!insert.Bind(name).Bind(sortMethod).Bind(displayType).Run())
    {
        return std::nullopt;
    }
    return FindLeaderboard(name);
}

// Ranks `first` to `last` are 1-based and both included. Ranks 11 to 20 become LIMIT 10 OFFSET 10.
// A range starting below 1 or running backwards gives an empty page, and one reaching past the end
// gives the entries there are.
std::vector<LeaderboardEntry> OnlineDatabase::GlobalEntries(uint64_t board, int32_t first,
                                                            int32_t last)
{
    std::vector<LeaderboardEntry> entries;
    if (first < 1 || last < first)
    {
        return entries;
    }
    SqliteStatement select(m_db,
                           (std::string("SELECT ") + kEntryColumns +
                            " FROM leaderboard_entries WHERE board = ? ORDER BY rank_key, time, "
                            "user LIMIT ? OFFSET ?")
                               .c_str());
    select.Bind(static_cast<int64_t>(board))
        .Bind(int64_t{last} - first + 1)
        .Bind(int64_t{first} - 1);
    // The rows arrive in board order, so the ranks simply count up from the first one asked for,
    // with no counting query per row.
    int64_t rank = first;
    while (select.Step())
    {
        entries.push_back(ToEntry(ReadEntryRow(select), rank++));
    }
    return entries;
}

// `first` and `last` are offsets from the user's own entry: 0 is the user, negative is ahead,
// positive is behind. For a user at rank 10, -2 to 2 gives ranks 8 to 12. Without an entry on the
// board there is no centre and the page is empty.
std::vector<LeaderboardEntry> OnlineDatabase::EntriesAroundUser(uint64_t board, uint32_t user,
                                                                int32_t first, int32_t last)
{
    std::vector<LeaderboardEntry> entries;
    const std::optional<EntryRow> self = FindEntry(m_db, board, user);
    if (!self || last < first)
    {
        return entries;
    }
    const int64_t rank = 1 + CountAhead(m_db, board, *self);
    if (first < 0)
    {
        // The entries ahead, read backwards from the user's place in the index.
        SqliteStatement before(m_db,
                               (std::string("SELECT ") + kEntryColumns +
                                " FROM leaderboard_entries WHERE board = ? AND (rank_key, time, "
                                "user) < (?, ?, ?) ORDER BY rank_key DESC, time DESC, user DESC "
                                "LIMIT ?")
                                   .c_str());
        // Widened before negating, since the lowest 32-bit value has no 32-bit opposite. Near the
        // top fewer rows come back than asked for, and the page is just shorter.
        BindPlace(before.Bind(static_cast<int64_t>(board)), *self).Bind(-int64_t{first});
        int64_t offset = -1;
        while (before.Step())
        {
            // Skips the rows between the user and a window that ends ahead of them. At rank 10
            // with offsets -5 to -3, the rows at ranks 9 and 8 are read and passed over, then 7, 6
            // and 5 are kept.
            if (offset <= last)
            {
                entries.push_back(ToEntry(ReadEntryRow(before), rank + offset));
            }
            --offset;
        }
        // The rows were gathered from the user upwards; turned round, they run from best to worst,
        // and the entries from the user on can follow directly.
        std::reverse(entries.begin(), entries.end());
    }
    if (last >= 0)
    {
        // A window starting ahead of the user goes on here from the user's own entry; one starting
        // behind jumps over the rows before it. Offsets 2 to 4 give a skip of 2 and a limit of 3.
        const int64_t skip = std::max<int64_t>(first, 0);
        SqliteStatement after(m_db,
                              (std::string("SELECT ") + kEntryColumns +
                               " FROM leaderboard_entries WHERE board = ? AND (rank_key, time, "
                               "user) >= (?, ?, ?) ORDER BY rank_key, time, user LIMIT ? OFFSET ?")
                                  .c_str());
        // The query uses >= so that offset 0 is the user's own row. The limit is worked out in 64
        // bits because `last` at INT32_MAX plus 1 would overflow 32.
        BindPlace(after.Bind(static_cast<int64_t>(board)), *self)
            .Bind(int64_t{last} - skip + 1)
            .Bind(skip);
        int64_t at = rank + skip;
        while (after.Step())
        {
            entries.push_back(ToEntry(ReadEntryRow(after), at++));
        }
    }
    return entries;
}

// Holds the user and those the user lists as Friend, each with the rank on the whole board rather
// than among friends. Pending requests and blocks are left out by the state, and friends without
// an entry do not appear.
std::vector<LeaderboardEntry> OnlineDatabase::FriendEntries(uint64_t board, uint32_t user)
{
    std::vector<EntryRow> rows;
    // From the friends to their entries (a key look-up each), never a scan of the board.
    SqliteStatement select(
        m_db,
        "SELECT e.user, e.score, e.rank_key, e.time, e.details FROM (SELECT ? AS id "
        "UNION SELECT other FROM friendships WHERE owner = ? AND state = ?) AS f "
        "CROSS JOIN leaderboard_entries e ON e.board = ? AND e.user = f.id ORDER BY "
        "e.rank_key, e.time, e.user LIMIT ?");
    select.Bind(user)
        .Bind(user)
        .Bind(static_cast<int64_t>(Relationship::Friend))
        .Bind(static_cast<int64_t>(board))
        .Bind(static_cast<int64_t>(SteamKit::Protocol::kMaxLeaderboardEntries));
    while (select.Step())
    {
        rows.push_back(ReadEntryRow(select));
    }
    // Each rank from the one before: the index is counted once up to the last row.
    std::vector<LeaderboardEntry> entries;
    SqliteStatement between(m_db, kCountBetween);
    int64_t rank = 0;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        // Friends at ranks 4 and 9: the first has 3 entries ahead, giving 1 + 3 = 4; between the
        // two lie 4 more, giving 4 + 1 + 4 = 9. This needs the rows in board order, as the query
        // delivers them.
        rank = i == 0 ? 1 + CountAhead(m_db, board, rows[0])
                      : rank + 1 + CountBetween(between, board, rows[i - 1], rows[i]);
        entries.push_back(ToEntry(rows[i], rank));
    }
    return entries;
}

// 0 means no entry, as ranks start at 1; ApplySeed relies on this to tell whether a score may be
// written.
int32_t OnlineDatabase::RankOf(uint64_t board, uint32_t user)
{
    const std::optional<EntryRow> self = FindEntry(m_db, board, user);
    return self ? RankAt(m_db, board, *self) : 0;
}

// Returns nothing only when the write fails. A score that is turned down because the old one is at
// least as good still gives an outcome, with the old score and an unchanged rank.
std::optional<UploadOutcome> OnlineDatabase::UploadScore(const LeaderboardRecord& board,
                                                         uint32_t user, bool keepBest,
                                                         int32_t score,
                                                         const std::vector<int32_t>& details,
                                                         int64_t time)
{
    UploadOutcome outcome;
    // The old entry and its rank have to be read before the insert, which replaces the row and
    // moves the places of others.
    const std::optional<EntryRow> previous = FindEntry(m_db, board.id, user);
    outcome.rankPrevious = previous ? RankAt(m_db, board.id, *previous) : 0;
    const int64_t key = RankKey(board.sortMethod, score);
    // A lower key is better on both kinds of board, so one comparison serves both. On a descending
    // board with 100 stored, 90 has the key -90 and is turned down, 120 has -120 and goes on. An
    // equal score is turned down too, so the entry keeps its earlier time and with it its place
    // among ties. Without keepBest, even a worse score replaces the old one.
    if (previous && keepBest && key >= previous->rankKey)
    {
        outcome.score = previous->score;
        outcome.rankNew = outcome.rankPrevious;
        return outcome;
    }
    SqliteStatement insert(
        m_db,
        "INSERT OR REPLACE INTO leaderboard_entries (board, user, score, rank_key, "
        "time, details) VALUES (?, ?, ?, ?, ?, ?)");
    if (!insert.Bind(static_cast<int64_t>(board.id))
             .Bind(user)
             .Bind(score)
             .Bind(key)
             .Bind(time)
             .BindBlob(PackDetails(details))
             .Run())
    {
        return std::nullopt;
    }
    outcome.score = score;
    outcome.changed = true;
    // The entry is where it was just written: no need to read it back.
    outcome.rankNew = RankAt(m_db, board.id, EntryRow{user, score, key, time, {}});
    return outcome;
}

// Holds a reference, so the database must outlive the transaction. SQLite does not nest BEGIN: a
// second Transaction made while one is open fails to begin, leaves m_open false and so cannot roll
// back the outer one's work.
OnlineDatabase::Transaction::Transaction(OnlineDatabase& database) : m_database(database)
{
    m_open = m_database.m_db != nullptr && m_database.Execute("BEGIN");
}

// Leaving the scope without Commit undoes the work, which is how the early returns in ApplySeed
// drop what they had inserted.
OnlineDatabase::Transaction::~Transaction()
{
    if (m_open)
    {
        m_database.Execute("ROLLBACK");
    }
}

bool OnlineDatabase::Transaction::Commit()
{
    // Also refuses a second Commit and one whose BEGIN had failed.
    if (!m_open)
    {
        return false;
    }
    m_open = false;
    return m_database.Execute("COMMIT");
}
}  // namespace Afl2Online
