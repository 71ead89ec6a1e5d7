// Leaderboard pages of the online service's database (OnlineDatabase over SQLite, in a
// temporary file) on one descending board of 100,000 entries, each beside the reference of
// the same run: all of the board's rows loaded and sorted with std::sort, then the same page
// taken from the sorted rows.
//
//   global top    ranks 1 to 50
//   around user   ten either side of the median user (rank 50,000)
//   friends       the median user and 50 friends
//
// Goal (printed, never asserted): the around-user page at least 5 times faster than the
// reference (a ratio of 0.2 or less).

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ratioreporter.h"
#include "services/afl2online/onlinedatabase.h"

namespace
{
namespace Protocol = SteamKit::Protocol;

// Fills a database file with a repeatable board and times three kinds of page query against
// sorting everything in memory. Board opens the file twice: through OnlineDatabase, whose queries
// are measured, and through a raw SQLite connection, which inserts the rows and reads them back
// for the reference. Make has to succeed before anything is timed, and it ends by comparing the
// service's pages with the sorted rows. The benchmark functions then reach the board through
// g_board, which main sets before the run and clears afterwards.
constexpr uint32_t kEntries = 100'000;
constexpr uint32_t kFriends = 50;
constexpr uint32_t kMedianRank = kEntries / 2;

struct Row
{
    uint32_t user = 0;
    int32_t score = 0;
    int64_t time = 0;
    std::string details;
};

// The service's order on a descending board: the highest score, the earliest time, the lowest
// user id first.
bool Ahead(const Row& a, const Row& b)
{
    // User ids are unique on the board, so no two rows compare equal and std::sort can give only
    // one order. With equal scores and times, user 3 comes before user 7. Ranks taken from the
    // sorted rows are therefore exact.
    if (a.score != b.score)
    {
        return a.score > b.score;
    }
    return a.time != b.time ? a.time < b.time : a.user < b.user;
}

// Owns the temporary folder and both connections to the database inside it. Later calls rely on
// Make having returned true.
class Board
{
public:
    ~Board()
    {
        // Both connections are closed before the folder is removed. The explicit Close is needed
        // because m_database, as a member, would otherwise be destroyed only after this body. The
        // error_code overload keeps a failed removal from throwing out of the destructor.
        m_database.Close();
        sqlite3_close(m_raw);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Makes the board with the service's own tables, then fills it in one transaction.
    bool Make(std::string& error)
    {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // chose.
        char folder[] = "/tmp/afl2-bench-leaderboard-XXXXXX";
        if (::mkdtemp(folder) == nullptr)
        {
            error = "no temporary folder";
            return false;
        }
        m_folder = folder;
        const std::string path = m_folder + "/afl2online.db";
        if (!m_database.Open(path, error))
        {
            return false;
        }
        const std::optional<Afl2Online::LeaderboardRecord> board =
            m_database.CreateLeaderboard("Bench_Highest_Score", 2, 1);
        // The second connection opens the same file only after the service has created its tables
        // and the board in it.
        if (!board || sqlite3_open(path.c_str(), &m_raw) != SQLITE_OK)
        {
            error = "cannot make the board";
            return false;
        }
        m_board = board->id;
        // Scores and times from a fixed generator; ties occur on purpose.
        uint64_t state = 0x2545F4914F6CDD1DULL;
        // An xorshift step: the state must never be zero, or it would stay zero. The fixed start
        // value gives the same board in every run, so times from different runs refer to the same
        // data.
        const auto next = [&state]
        {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return state;
        };
        std::vector<Row> rows;
        for (uint32_t user = 1; user <= kEntries; ++user)
        {
            // Values inside braces are evaluated from left to right, so the score always takes the
            // first draw and the time the second. With 100,000 users on 200,000 possible scores,
            // many scores are shared and the time decides.
            rows.push_back({user, static_cast<int32_t>(next() % 200'000),
                            1'800'000'000 + static_cast<int64_t>(next() % 86'400),
                            std::string(12, '\0')});
        }
        // Outside a transaction SQLite commits every insert on its own, which would make 100,000
        // separate commits.
        sqlite3_exec(m_raw, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(m_raw,
                           "INSERT INTO leaderboard_entries (board, user, score, rank_key, time, "
                           "details) VALUES (?, ?, ?, ?, ?, ?)",
                           -1, &insert, nullptr);
        bool ok = insert != nullptr;
        for (const Row& row : rows)
        {
            sqlite3_bind_int64(insert, 1, static_cast<int64_t>(m_board));
            sqlite3_bind_int64(insert, 2, row.user);
            sqlite3_bind_int64(insert, 3, row.score);
            // Negating makes an ascending key run from the highest score down: 150 becomes -150
            // and sorts before -149. The score is widened to 64 bits first, so that no int32_t
            // value can overflow.
            sqlite3_bind_int64(insert, 4, -int64_t{row.score});  // a descending board's key
            sqlite3_bind_int64(insert, 5, row.time);
            sqlite3_bind_blob(insert, 6, row.details.data(), static_cast<int>(row.details.size()),
                              SQLITE_TRANSIENT);
            // After one failure ok stays false and no further row is inserted; the error is
            // reported once, after the commit step.
            ok = ok && sqlite3_step(insert) == SQLITE_DONE;
            // A statement that has been stepped must be reset before it accepts new bindings.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        // Sorted only after the inserts, so the table is filled in order of user id and not in
        // rank order.
        std::sort(rows.begin(), rows.end(), Ahead);
        // Ranks count from 1 and indexes from 0, so rank 50,000 is at index 49,999.
        m_median = rows[kMedianRank - 1].user;
        // The median user's friends, spread over the board.
        sqlite3_stmt* befriend = nullptr;
        sqlite3_prepare_v2(m_raw, "INSERT INTO friendships (owner, other, state) VALUES (?, ?, 3)",
                           -1, &befriend, nullptr);
        ok = ok && befriend != nullptr;
        for (uint32_t i = 0; i < kFriends; ++i)
        {
            // Steps through the sorted rows: index 13, then 2,010, up to 97,866 for the last of
            // the 50. The indexes are all different and none is the median's 49,999, which Check
            // needs when it expects exactly kFriends + 1 entries.
            const uint32_t other = rows[(i * 1997 + 13) % kEntries].user;
            m_friends.push_back(other);
            sqlite3_bind_int64(befriend, 1, m_median);
            sqlite3_bind_int64(befriend, 2, other);
            ok = ok && sqlite3_step(befriend) == SQLITE_DONE;
            sqlite3_reset(befriend);
        }
        sqlite3_finalize(befriend);
        // The commit must come before Check, because the service reads through its own connection
        // and sees only committed rows.
        ok = ok && sqlite3_exec(m_raw, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok)
        {
            error = std::string("cannot fill the board: ") + sqlite3_errmsg(m_raw);
            return false;
        }
        return Check(error);
    }

    Afl2Online::OnlineDatabase& Database() { return m_database; }
    uint64_t Id() const { return m_board; }
    uint32_t Median() const { return m_median; }

    // The reference: every row of the board read, then sorted.
    std::vector<Row> LoadSorted()
    {
        std::vector<Row> rows;
        rows.reserve(kEntries);
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(m_raw,
                           "SELECT user, score, time, details FROM leaderboard_entries WHERE "
                           "board = ?",
                           -1, &select, nullptr);
        sqlite3_bind_int64(select, 1, static_cast<int64_t>(m_board));
        while (sqlite3_step(select) == SQLITE_ROW)
        {
            // The blob's memory is valid only until the next step, so it is copied into the row.
            // Its length is taken from the column, since the bytes may contain zeros, and SQLite
            // returns a null pointer for an empty blob.
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select, 3));
            rows.push_back({static_cast<uint32_t>(sqlite3_column_int64(select, 0)),
                            static_cast<int32_t>(sqlite3_column_int64(select, 1)),
                            sqlite3_column_int64(select, 2),
                            std::string(bytes != nullptr ? bytes : "",
                                        static_cast<size_t>(sqlite3_column_bytes(select, 3)))});
        }
        sqlite3_finalize(select);
        std::sort(rows.begin(), rows.end(), Ahead);
        return rows;
    }
    // A linear search of up to 51 comparisons for each row. Over the whole board that is at most
    // about 5.1 million, and it counts towards the reference's time.
    bool IsFriendOrSelf(uint32_t user) const
    {
        return user == m_median ||
               std::find(m_friends.begin(), m_friends.end(), user) != m_friends.end();
    }

private:
    // The service's pages agree with the reference.
    bool Check(std::string& error)
    {
        const std::vector<Row> sorted = LoadSorted();
        const auto around = m_database.EntriesAroundUser(m_board, m_median, -10, 10);
        const auto top = m_database.GlobalEntries(m_board, 1, 50);
        const auto friends = m_database.FriendEntries(m_board, m_median);
        // The sizes are checked first, and every loop below stops once same is false, so a page
        // that is too short is never indexed past its end.
        bool same = around.size() == 21 && top.size() == 50 && friends.size() == kFriends + 1;
        for (size_t i = 0; same && i < around.size(); ++i)
        {
            // For i = 0 this is index 49,989, which holds rank 49,990; for i = 10 it is the median
            // user at rank 50,000.
            const Row& row = sorted[kMedianRank - 11 + i];
            same = around[i].userId == row.user &&
                   around[i].rank == static_cast<int32_t>(kMedianRank - 10 + i);
        }
        for (size_t i = 0; same && i < top.size(); ++i)
        {
            same = top[i].userId == sorted[i].user;
        }
        size_t found = 0;
        for (size_t i = 0; same && i < sorted.size(); ++i)
        {
            if (IsFriendOrSelf(sorted[i].user))
            {
                // Friends must come in board order and carry their rank on the whole board, not
                // their place among the friends.
                same = friends[found].userId == sorted[i].user &&
                       friends[found].rank == static_cast<int32_t>(i + 1);
                ++found;
            }
        }
        if (!same)
        {
            error = "the service's pages differ from the sorted rows";
        }
        return same;
    }

    std::string m_folder;
    Afl2Online::OnlineDatabase m_database;
    sqlite3* m_raw = nullptr;
    uint64_t m_board = 0;
    uint32_t m_median = 0;
    std::vector<uint32_t> m_friends;
};

// Benchmark functions receive only their State, so the board reaches them through this pointer. It
// does not own the board, which lives in main.
Board* g_board = nullptr;

void BM_GlobalTop50(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto page = g_board->Database().GlobalEntries(g_board->Id(), 1, 50);
        benchmark::DoNotOptimize(page);
    }
}
// Wall-clock time also counts waiting for the file, which CPU time would leave out. It adds
// /real_time to the benchmark's name, and main looks the results up under that name.
BENCHMARK(BM_GlobalTop50)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_AroundUser(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The range is relative to the user and includes both ends, so -10 to 10 gives 21 rows.
        auto page =
            g_board->Database().EntriesAroundUser(g_board->Id(), g_board->Median(), -10, 10);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_AroundUser)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Friends(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto page = g_board->Database().FriendEntries(g_board->Id(), g_board->Median());
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_Friends)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The reference: all rows loaded and sorted, and the three pages taken from them.
void BM_LoadAllAndSort(benchmark::State& state)
{
    for (auto _ : state)
    {
        const std::vector<Row> sorted = g_board->LoadSorted();
        std::vector<Row> top(sorted.begin(), sorted.begin() + 50);
        const auto self =
            std::find_if(sorted.begin(), sorted.end(),
                         [](const Row& row) { return row.user == g_board->Median(); });
        // The end is exclusive, so self + 11 completes the 21 rows. Both ends stay inside the
        // vector because the median user sits at index 49,999 of 100,000.
        std::vector<Row> around(self - 10, self + 11);
        std::vector<Row> friends;
        std::copy_if(sorted.begin(), sorted.end(), std::back_inserter(friends),
                     [](const Row& row) { return g_board->IsFriendOrSelf(row.user); });
        // All three pages are kept alive, so the compiler cannot drop the work of building them.
        benchmark::DoNotOptimize(top);
        benchmark::DoNotOptimize(around);
        benchmark::DoNotOptimize(friends);
    }
}
BENCHMARK(BM_LoadAllAndSort)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Board board;
    std::string error;
    // A board that cannot be built, or whose pages differ from the sorted rows, ends the program
    // with status 1 before anything is timed.
    if (!board.Make(error))
    {
        std::fprintf(stderr, "bench_leaderboard: %s\n", error.c_str());
        return 1;
    }
    g_board = &board;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The number is written out in the text, so it has to be changed together with kEntries.
    const char* reference = "loading all 100,000 rows and std::sort";
    reporter.PrintRatio("leaderboard global", "the top 50", "BM_GlobalTop50/real_time", reference,
                        "BM_LoadAllAndSort/real_time");
    // Only this comparison passes a goal. All three use the same reference time, which covers one
    // load, one sort and all three pages.
    reporter.PrintRatio("leaderboard around user", "ten either side of the median user",
                        "BM_AroundUser/real_time", reference, "BM_LoadAllAndSort/real_time", 0.2);
    reporter.PrintRatio("leaderboard friends", "the user and 50 friends", "BM_Friends/real_time",
                        reference, "BM_LoadAllAndSort/real_time");
    g_board = nullptr;
    return 0;
}
