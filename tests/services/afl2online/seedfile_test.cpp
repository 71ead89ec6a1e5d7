/*
 * Checks the parser of the seed text on plain strings, then the service that starts from such a
 * text. The parser tests need no service: one text uses the statements in valid forms, and a table
 * pairs bad texts with the exact message each must give. The service tests run Start, Stop and
 * Start again on one InProcessService, whose data folder outlives the stop, so they show what a
 * second reading of the same seed does to stored data. Clients connect anew after a restart, and
 * the database file is opened directly only once the service has stopped.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "services/afl2online/inprocessservice.h"
#include "services/afl2online/onlinedatabase.h"
#include "services/afl2online/rawclient.h"
#include "services/afl2online/seedfile.h"

namespace
{
using Afl2Online::ParseSeed;
using Afl2Online::Seed;

// The statements share one text because later ones refer to earlier ones: a relationship, clan,
// rank, moderator or score names users that must already be declared. The text also mixes in what
// the line reader has to pass over: a whole-line comment, a trailing comment, an empty line and a
// line ending in CR LF.
TEST(OnlineSeedFileTest, StatementsAreRead)
{
    Seed seed;
    std::string error;
    ASSERT_TRUE(
        ParseSeed("# users\n"
                  "quota 2048\r\n"
                  "region eu close=na,me far=asia\n"
                  "user alice \"Alice \\\"A\\\" Smith\" region=eu country=DE # comment\n"
                  "user bob Bob\n"
                  "\n"
                  "friends alice BOB\n"
                  "request bob alice\n"
                  "block alice bob\n"
                  "clan 7 \"Ash Wardens\" AW alice bob\n"
                  "rank 7 BOB 5\n"
                  "stat Wins int\n"
                  "stat Rating float default=1500.5\n"
                  "stat Rate avgrate\n"
                  "achievement FirstWin \"First Win\" \"Win a match.\"\n"
                  "statslevel AFL2 1\n"
                  "moderator Bob\n"
                  "score 1v1_Wins alice -3 1 2147483647\n",
                  seed, error))
        << error;
    ASSERT_EQ(seed.stats.size(), 3u);
    EXPECT_EQ(seed.stats[1].type, Afl2Online::SeedStatType::Float);
    // 1500.5 has an exact binary form, so plain equality is enough here and no tolerance is
    // needed.
    EXPECT_EQ(seed.stats[1].defaultFloat, 1500.5f);
    EXPECT_EQ(seed.stats[2].type, Afl2Online::SeedStatType::AverageRate);
    ASSERT_EQ(seed.achievements.size(), 1u);
    EXPECT_EQ(seed.achievements[0].description, "Win a match.");
    EXPECT_EQ(seed.quotaBytes, 2048u);
    ASSERT_EQ(seed.users.size(), 2u);
    EXPECT_EQ(seed.users[0].personaName, "Alice \"A\" Smith");
    EXPECT_EQ(seed.users[0].region, "eu");
    EXPECT_EQ(seed.users[0].country, "DE");
    EXPECT_EQ(seed.users[1].personaName, "Bob");
    // The friends, request and block statements fill one shared list in text order, which puts the
    // request at index 1.
    ASSERT_EQ(seed.relationships.size(), 3u);
    EXPECT_EQ(seed.relationships[1].relation, Afl2Online::SeedRelation::Request);
    ASSERT_EQ(seed.clans.size(), 1u);
    EXPECT_EQ(seed.clans[0].tag, "AW");
    EXPECT_EQ(seed.clans[0].members.size(), 2u);
    // The spelling of the rank statement is kept. The member was declared as bob and is matched
    // without regard to case, yet the pair holds BOB, so code that looks up a rank by name has to
    // ignore case as well.
    EXPECT_EQ(seed.clans[0].ranks, (std::vector<std::pair<std::string, uint32_t>>{{"BOB", 5}}));
    ASSERT_EQ(seed.regions.count("eu"), 1u);
    EXPECT_EQ(seed.regions["eu"].close, (std::vector<std::string>{"na", "me"}));
    EXPECT_EQ(seed.regions["eu"].far, (std::vector<std::string>{"asia"}));
    EXPECT_EQ(seed.statsLevels, (std::map<std::string, uint32_t>{{"AFL2", 1}}));
    EXPECT_EQ(seed.moderators, (std::vector<std::string>{"Bob"}));
    ASSERT_EQ(seed.scores.size(), 1u);
    EXPECT_EQ(seed.scores[0].board, "1v1_Wins");
    EXPECT_EQ(seed.scores[0].user, "alice");
    EXPECT_EQ(seed.scores[0].score, -3);
    // 2147483647 is the largest signed 32-bit number, so this detail proves that the top of the
    // range is accepted; the table of bad lines has a score one above it.
    EXPECT_EQ(seed.scores[0].details, (std::vector<int32_t>{1, 2147483647}));

    Seed none;
    // A text without statements is valid, and parsing it still sets the quota to its default.
    ASSERT_TRUE(ParseSeed("", none, error));
    EXPECT_EQ(none.quotaBytes, Afl2Online::kDefaultQuotaBytes);
}

// Parsing is all or nothing: on failure the caller's Seed stays exactly as it was, and the error
// gives the line number, counted from 1, with the reason.
TEST(OnlineSeedFileTest, ABadLineIsNamedAndNothingIsTaken)
{
    struct Case
    {
        // An owned string, since one case builds its text at run time around a name of 129
        // characters.
        std::string text;
        const char* error;
    };
    const std::string head = "user alice Alice\nuser bob Bob\n";
    const Case cases[] = {
        {"frobnicate\n", "line 3: unknown statement \"frobnicate\""},
        {"user carol\n", "line 3: user takes a name and a persona name"},
        {"user ALICE Again\n", "line 3: user \"ALICE\" declared twice"},
        {"user carol \"Carol\n", "line 3: a quote not closed"},
        {"user carol \"C\\arol\"\n", "line 3: a backslash not before \" or \\"},
        {"user carol C\"arol\n", "line 3: a quote inside a word"},
        {"user carol Carol shoe=9\n", "line 3: unknown user option \"shoe=9\""},
        {"user carol \"\"\n", "line 3: a persona name is 1 to 255 bytes of UTF-8"},
        {"user car\xFFol Carol\n", "line 3: a user name is 1 to 255 bytes of UTF-8 without spaces"},
        {"user carol Carol country=GERMANY99\n", "line 3: a country is 1 to 8 bytes"},
        {"\n\nfriends alice mallory\n", "line 5: no user \"mallory\" declared before"},
        {"friends alice Alice\n", "line 3: friends names the same user twice"},
        {"request alice\n", "line 3: request takes two user names"},
        {"clan 0 \"C\" T\n", "line 3: clan takes an id (1 to 4294967295), a name and a tag"},
        {"clan 4294967296 \"C\" T\n",
         "line 3: clan takes an id (1 to 4294967295), a name and a tag"},
        {"clan 1 \"C\" T\nclan 1 \"D\" U\n", "line 4: clan 1 declared twice"},
        {"clan 1 \"C\" T carol\n", "line 3: no user \"carol\" declared before"},
        {"clan 1 \"C\" T alice\nrank 1 alice\n",
         "line 4: rank takes a clan id, a member's name and a rank (0 to 4294967295)"},
        {"clan 1 \"C\" T alice\nrank 1 alice 4294967296\n",
         "line 4: rank takes a clan id, a member's name and a rank (0 to 4294967295)"},
        {"rank 1 alice 5\n", "line 3: no clan 1 declared before"},
        {"clan 1 \"C\" T alice\nrank 1 mallory 5\n", "line 4: no user \"mallory\" declared before"},
        {"clan 1 \"C\" T alice\nrank 1 bob 5\n", "line 4: \"bob\" is no member of clan 1"},
        {"clan 1 \"C\" T alice\nrank 1 alice 5\nrank 1 ALICE 4\n",
         "line 5: the rank of \"ALICE\" in clan 1 given twice"},
        {"quota 0\n", "line 3: quota takes one number of bytes above 0"},
        {"quota 1\nquota 2\n", "line 4: a second quota"},
        {"region eu close=na,,me\n", "line 3: an empty or bad region name in \"close=na,,me\""},
        {"region eu\nregion eu\n", "line 4: region \"eu\" declared twice"},
        {"region eu near=na\n", "line 3: unknown region option \"near=na\""},
        {"stat Wins long\n", "line 3: unknown statistic type \"long\""},
        {"stat Wins int\nstat Wins float\n", "line 4: statistic \"Wins\" declared twice"},
        {"stat Wins int default=1.5\n",
         "line 3: a statistic's default is default=NUMBER of its type (none for avgrate)"},
        {"stat Rate avgrate default=1\n",
         "line 3: a statistic's default is default=NUMBER of its type (none for avgrate)"},
        {"stat Rating float default=inf\n",
         "line 3: a statistic's default is default=NUMBER of its type (none for avgrate)"},
        {"stat " + std::string(129, 'w') + " int\n",
         "line 3: a statistic name is 1 to 128 bytes of UTF-8 without spaces"},
        {"achievement Win \"Win\"\n",
         "line 3: achievement takes a name, a display name and a description"},
        {"achievement Win \"\" \"d\"\n",
         "line 3: an achievement's display name is 1 to 128 bytes, its description 1 to 256"},
        {"achievement Win W D\nachievement Win W D\n",
         "line 4: achievement \"Win\" declared twice"},
        {"statslevel AFL2\n",
         "line 3: statslevel takes a product name of 1 to 128 bytes and a "
         "level (0 to 4294967295)"},
        {"statslevel AFL2 4294967296\n",
         "line 3: statslevel takes a product name of 1 to 128 "
         "bytes and a level (0 to 4294967295)"},
        {"statslevel AFL2 1\nstatslevel AFL2 2\n", "line 4: statslevel of \"AFL2\" given twice"},
        {"moderator\n", "line 3: moderator takes one user name"},
        {"moderator alice bob\n", "line 3: moderator takes one user name"},
        {"moderator mallory\n", "line 3: no user \"mallory\" declared before"},
        {"moderator alice\nmoderator ALICE\n", "line 4: moderator \"ALICE\" given twice"},
        {"score Wins alice\n",
         "line 3: score takes a board name of 1 to 128 bytes, a user name, "
         "a score and up to 64 details (32-bit numbers)"},
        {"score Wins alice 2147483648\n",
         "line 3: score takes a board name of 1 to 128 bytes, a user name, a score and up to 64 "
         "details (32-bit numbers)"},
        {"score Wins mallory 5\n", "line 3: no user \"mallory\" declared before"},
        {"score Wins alice 5 1 x\n", "line 3: a score's detail \"x\" is no 32-bit number"},
        {"score Wins alice 5\nscore Wins ALICE 6\n",
         "line 4: a second score of \"ALICE\" on \"Wins\""},
    };
    for (const Case& c : cases)
    {
        Seed seed;
        // A marker that no case writes as its quota. If the parser filled the caller's Seed as it
        // went, or reset it first, the 77 would be gone after the failure.
        seed.quotaBytes = 77;
        std::string error;
        // The case text is added to each message because one loop runs the whole table, and a
        // failure would otherwise not tell which row broke.
        EXPECT_FALSE(ParseSeed(head + c.text, seed, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(seed.quotaBytes, 77u) << c.text;
        EXPECT_TRUE(seed.users.empty()) << c.text;
    }
}

// The first run creates the database and lets alice store a file. The second run reads the same
// seed over that database, so ids, friendships and clans must come out as before, neither
// renumbered nor doubled, and the file must still be there.
TEST(OnlineSeedFileTest, ASecondStartKeepsTheDatabaseAndAddsNothingTwice)
{
    onlinetest::InProcessService service;
    std::string error;
    // The inner block ends the first client's life before the service stops; a new client is made
    // for the second run.
    ASSERT_TRUE(service.Start(error)) << error;
    {
        onlinetest::RawClient alice;
        ASSERT_TRUE(alice.Connect(service.Port()));
        ASSERT_EQ(alice.Login("alice")->result, onlinetest::CallResult::OK);
        const auto written = alice.Call<onlinetest::FileAnswer>(
            onlinetest::FrameKind::FileWrite,
            onlinetest::FileWriteRequest{"keep.txt", 0, true, "kept"});
        ASSERT_TRUE(written && written->result == onlinetest::FileResult::OK);
    }
    service.Stop();
    ASSERT_TRUE(service.Start(error)) << error;
    onlinetest::RawClient alice;
    ASSERT_TRUE(alice.Connect(service.Port()));
    const auto hello = alice.Login("alice");
    ASSERT_TRUE(hello.has_value());
    // The low 32 bits of the id hold the account number. It has to stay 1 after the restart,
    // because stored data belongs to the user by id.
    EXPECT_EQ(hello->steamId & 0xFFFFFFFF, 1u);
    const auto friends = alice.Call<onlinetest::GetFriendsAnswer>(onlinetest::FrameKind::GetFriends,
                                                                  onlinetest::GetFriendsRequest{});
    ASSERT_TRUE(friends.has_value());
    EXPECT_EQ(friends->friends.size(), 3u);
    EXPECT_EQ(friends->clans.size(), 1u);
    // The file was written as keep.txt, so this read also shows that file names are matched
    // without regard to case. Asking for up to 100 bytes of a 4-byte file returns just those 4.
    const auto read = alice.Call<onlinetest::FileReadAnswer>(
        onlinetest::FrameKind::FileRead, onlinetest::FileReadRequest{"KEEP.txt", 0, 100});
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->bytes, "kept");
    // The service lets go of the database here, before the test opens the same file itself.
    service.Stop();

    const std::string path = service.DataFolder() + "/afl2online.db";
    Afl2Online::OnlineDatabase database;
    ASSERT_TRUE(database.Open(path, error)) << error;
    // Counted in the file itself, so users doubled by the second start would show even if logins
    // still worked.
    EXPECT_EQ(database.CountUsers(), 5u);
    database.Close();

    // A database of a later schema is not touched.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // SQLite keeps user_version in the file header and gives it no meaning of its own, so the
    // application can use it as its schema number. A raw handle is used because the number must be
    // changed without going through OnlineDatabase.
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA user_version = 2", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    EXPECT_FALSE(database.Open(path, error));
    EXPECT_NE(error.find("schema version 2"), std::string::npos) << error;
    // The service works on the same file, so the refusal by OnlineDatabase has to stop the whole
    // start.
    EXPECT_FALSE(service.Start(error));
}

// Seeded scores make their board (descending) and rank the users; a second start keeps an entry
// the user changed since.
TEST(OnlineSeedFileTest, SeededScoresAreRankedAndKept)
{
    // Bob's score comes first in the text but is the lower one, so alice in first place proves
    // that rank follows the score and not the order of the lines.
    onlinetest::InProcessService service(
        "user alice Alice\nuser bob Bob\nscore Board bob 1200 1 7\nscore Board alice 1500 1 9\n");
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;
    // Each call logs in with a fresh client and asks for the port at that moment, so the lambda
    // works both before and after the restart. It uses EXPECT rather than ASSERT because a fatal
    // assertion returns without a value, which a function returning a vector can't do.
    const auto entries = [&service](const std::string& user)
    {
        onlinetest::RawClient client;
        EXPECT_TRUE(client.Connect(service.Port()));
        EXPECT_TRUE(client.Login(user).has_value());
        // Only looks the board up, without leave to create it, so finding it shows that the seed
        // made it.
        const auto board = client.Call<onlinetest::FindLeaderboardAnswer>(
            onlinetest::FrameKind::FindLeaderboard,
            onlinetest::FindLeaderboardRequest{"Board", false, 0, 0});
        EXPECT_TRUE(board && board->found);
        const auto down = client.Call<onlinetest::DownloadEntriesAnswer>(
            onlinetest::FrameKind::DownloadLeaderboardEntries,
            onlinetest::DownloadEntriesRequest{board ? board->board : 0,
                                               onlinetest::LeaderboardRequest::Global, 1, 10});
        return down ? down->entries : std::vector<onlinetest::LeaderboardEntry>{};
    };
    std::vector<onlinetest::LeaderboardEntry> ranked = entries("alice");
    ASSERT_EQ(ranked.size(), 2u);
    EXPECT_EQ(ranked[0].rank, 1);
    EXPECT_EQ(ranked[0].score, 1500);
    EXPECT_EQ(ranked[0].details, (std::vector<int32_t>{1, 9}));
    EXPECT_EQ(ranked[1].rank, 2);
    EXPECT_EQ(ranked[1].score, 1200);
    {
        onlinetest::RawClient bob;
        ASSERT_TRUE(bob.Connect(service.Port()));
        ASSERT_TRUE(bob.Login("bob").has_value());
        const auto board = bob.Call<onlinetest::FindLeaderboardAnswer>(
            onlinetest::FrameKind::FindLeaderboard,
            onlinetest::FindLeaderboardRequest{"Board", false, 0, 0});
        ASSERT_TRUE(board && board->found);
        // The new score moves bob from 1200 to 1800, past alice's 1500, and changes his details
        // from 1, 7 to 1, 8. After the restart either value tells the user's entry from the seeded
        // one.
        const auto up = bob.Call<onlinetest::UploadScoreAnswer>(
            onlinetest::FrameKind::UploadLeaderboardScore,
            onlinetest::UploadScoreRequest{
                board->board, onlinetest::UploadMethod::ForceUpdate, 1800, {1, 8}});
        ASSERT_TRUE(up && up->success);
    }
    service.Stop();
    ASSERT_TRUE(service.Start(error)) << error;
    // The seed text still says 1200 for bob. Seeing 1800 in first place means the second start
    // left the existing entry alone instead of writing the seeded score over it.
    ranked = entries("bob");
    ASSERT_EQ(ranked.size(), 2u);
    EXPECT_EQ(ranked[0].score, 1800);
    EXPECT_EQ(ranked[0].details, (std::vector<int32_t>{1, 8}));
    EXPECT_EQ(ranked[1].score, 1500);
}

TEST(OnlineSeedFileTest, AServiceWithABadSeedDoesNotStart)
{
    onlinetest::InProcessService service("user alice Alice\nfriends alice nobody\n");
    std::string error;
    EXPECT_FALSE(service.Start(error));
    EXPECT_NE(error.find("line 2: no user \"nobody\" declared before"), std::string::npos) << error;
}
}  // namespace
