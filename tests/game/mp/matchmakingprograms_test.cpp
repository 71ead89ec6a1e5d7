// Three program instances and the online service (bin/afl2online) on 127.0.0.1: alice hosts
// the program's party and invites bob, who accepts; the party searches a ranked quick match of
// the sample's three-player type ("Free for all teams", type 6) against carol, who searches
// alone (data/scripts/quick_leader.lua, quick_member.lua, quick_solo.lua). All three land in the
// match alice's search hosts and play it to its end, alice and bob on one team, carol on the
// other. Then each starts again in its user folder, driven by a UI script
// (data/scripts/quick_history.lua): its game history's statistics show the one game of that
// mode with the player's result, and the leaderboard tab's global ranking lists alice and bob
// with their ranks (the sample's one-against-one board); then its back button returns to the
// main menu, whose quit question ends the program. The service's database holds each player's
// result of the type.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/prismel/pngfile.h"
#include "support/onlineservice.h"
#include "support/programinstance.h"
#include "support/servicedatabase.h"
#include "support/stagepicture.h"
#include "support/tempfolder.h"

namespace
{
struct Player
{
    std::string name;
    std::string user;    // its user folder
    std::string output;  // what the current run printed
    pid_t pid = 0;
    int exitCode = -2;  // -1: ended by a signal; -2: still running at the bound
};

std::string TraceOf(const Player& player)
{
    return testsupport::ReadFile(player.user + "/AFL2/Logfiles/trace.txt");
}

// Waits for every player's run; those still running at the bound are killed.
void WaitAll(std::vector<Player>& players, std::chrono::seconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (Player& player : players)
    {
        testsupport::AwaitProgram(player.pid, player.exitCode, deadline);
    }
}

std::string Report(const std::vector<Player>& players,
                   const testsupport::OnlineServiceProcess& service)
{
    std::string report = "service:\n" + service.Output();
    for (const Player& player : players)
    {
        const std::string trace = TraceOf(player);
        report += "\n" + player.name + " printed:\n" + testsupport::ReadFile(player.output) +
                  player.name + " trace (quick match, UI, front end):\n" +
                  testsupport::LinesWith(trace, "Quick match") +
                  testsupport::LinesWith(trace, "UI --") + testsupport::LinesWith(trace, "FE --") +
                  testsupport::LinesWith(trace, "Game over") +
                  testsupport::LinesWith(trace, "GameHistory") +
                  testsupport::LinesWith(trace, "LastUpdatedTime") +
                  testsupport::LinesWith(trace, "Message box");
    }
    return report;
}

// The set-up script of a player's search (the data's), then the match it finds is played: the
// player's army and team, the host starting once both others are in.
std::string PlayingScript(const std::string& search, const std::string& name,
                          const std::string& race, int team)
{
    return testsupport::ReadFile(std::string(AFL2_DATA_DIR) + "/scripts/" + search) +
           "\nfunction SCRIPT_Before()\n    SetGameQuickMatch()\n"
           "    UpdateLocalPlayerAndReadyUp(\"" +
           name + "\", \"" + race + "\", " + std::to_string(team) +
           ")\nend\n"
           "local started = false\n"
           "function SCRIPT_NetUpdate()\n"
           "    if IsHost() and not started and GetClientCount() >= 2 then\n"
           "        StartMultiplayer()\n"
           "        started = true\n"
           "    end\n"
           "    return AllPlayersReady()\n"
           "end\n";
}

TEST(MatchmakingProgramsTest, APartyAndASoloPlayerQuickMatchPlayItAndSeeItInTheirHistory)
{
    // The sample seed (alice, bob and carol) with the ranked one-against-one board the
    // leaderboard tab opens on.
    testsupport::TempFolder folder;
    const std::string samples = AFL2_DATA_DIR;
    const std::string seed =
        folder.Write("seed.txt", testsupport::ReadFile(samples + "/online/seed.txt") +
                                     testsupport::ReadFile(samples + "/online/lobby_scores.txt"));
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, folder.File("online"), seed);
    ASSERT_TRUE(service.Start()) << service.Output();
    const std::string address = "127.0.0.1:" + std::to_string(service.Port());

    std::vector<Player> players(3);
    const char* const names[] = {"alice", "bob", "carol"};
    const char* const searches[] = {"quick_leader.lua", "quick_member.lua", "quick_solo.lua"};
    const char* const races[] = {"vendrake", "ordovar", "vendrake"};
    const int teams[] = {0, 0, 1};
    for (size_t i = 0; i < players.size(); ++i)
    {
        Player& player = players[i];
        player.name = names[i];
        player.user = folder.File(player.name);
        player.output = folder.File(player.name + "_match.log");
        // Paced frames: the scripts count them.
        folder.Write(player.name + "/AFL2/Settings/configuration.lua",
                     "-- Game settings, written by the game.\nSettings =\n{\n\tvsync = 1,\n}\n");
        const std::string script =
            folder.Write(player.name + "_match.lua",
                         PlayingScript(searches[i], player.name, races[i], teams[i]));
        ASSERT_TRUE(testsupport::SpawnProgram(
            AFL2_PROGRAM,
            {"-onlineservice", address, "-onlineuser", player.name, "-Init", script, "-exec",
             "scripts/end_match.lua", "-matchseconds", "60", "-frontendframes", "0"},
            samples, player.user, player.output, player.pid));
    }
    WaitAll(players, std::chrono::seconds(120));
    const std::string matchReport = Report(players, service);

    // All three played the match found to its game over, and saw the same winners.
    std::vector<bool> won;
    for (const Player& player : players)
    {
        const std::string trace = TraceOf(player);
        ASSERT_EQ(player.exitCode, 0) << player.name << "\n" << matchReport;
        EXPECT_NE(trace.find("SFE -- Quick match: playing the match found"), std::string::npos)
            << player.name;
        const bool win = trace.find("Game over: the local player won") != std::string::npos;
        ASSERT_TRUE(win ||
                    trace.find("Game over: the local player did not win") != std::string::npos)
            << player.name << "\n"
            << matchReport;
        won.push_back(win);
    }
    EXPECT_NE(TraceOf(players[1]).find("SFE -- Party: joining alice's party"), std::string::npos);
    EXPECT_EQ(won[0], won[1]);
    EXPECT_NE(won[0], won[2]);

    // Each opens its game history: the mode's one game with its result, and the leaderboard's
    // places, the first with its relation to the player (alice and bob are friends, carol is
    // neither's friend). Bob is no friend of carol's: her machine knows no name for him and
    // shows his account number.
    const std::vector<std::string> bobAccount =
        testsupport::ServiceDatabase(service.DataFolder())
            .Rows("SELECT id FROM users WHERE name = 'bob'");
    ASSERT_EQ(bobAccount.size(), 1u);
    const char* const relations[] = {"0", "1", "2"};  // alice's place to each player
    for (size_t i = 0; i < players.size(); ++i)
    {
        Player& player = players[i];
        const bool win = i == 2 ? won[2] : won[0];
        const std::string second = i == 2 ? bobAccount[0] : "Bob";
        const std::string script = folder.Write(
            player.name + "_history.lua",
            std::string("wins = \"") + (win ? "1" : "0") + "\"\nlosses = \"" + (win ? "0" : "1") +
                "\"\nsecond = \"" + second + "\"\nrelation = \"" + relations[i] + "\"\n" +
                testsupport::ReadFile(samples + "/scripts/quick_history.lua"));
        player.output = folder.File(player.name + "_history.log");
        player.exitCode = -2;
        ASSERT_TRUE(testsupport::SpawnProgram(
            AFL2_PROGRAM,
            {"-dev", "-uiscript", script, "-render", "gl", "-onlineservice", address, "-onlineuser",
             player.name, "-frontendframes", "0"},
            samples, player.user, player.output, player.pid));
    }
    // Each script ends its program through the main menu's quit question.
    WaitAll(players, std::chrono::seconds(180));
    const std::string historyReport = Report(players, service);
    for (const Player& player : players)
    {
        EXPECT_EQ(player.exitCode, 0) << player.name << "\n" << historyReport;
        EXPECT_NE(testsupport::LinesWith(TraceOf(player), "_history.lua: ").find(" steps run"),
                  std::string::npos)
            << player.name << "\n"
            << historyReport;
    }

    // Carol's leaderboard page: the first two rows show their place, name and rating (the
    // rows' white text), the third nothing.
    const std::optional<pm::PNGImage> board =
        testsupport::ReadStagePicture(players[2].user, "quick_leaderboard");
    ASSERT_TRUE(board.has_value()) << historyReport;
    constexpr uint32_t kText = 0xF2F2F2;
    for (int row = 0; row < 3; ++row)
    {
        const float top = 234.0f + 44.0f * static_cast<float>(row);
        EXPECT_EQ(testsupport::CountStageColour(*board, {48, top, 800, top + 20}, kText) > 60,
                  row < 2)
            << row;
    }

    // The service holds each player's result of the type.
    ASSERT_EQ(service.Stop(), 0) << service.Output();
    const testsupport::ServiceDatabase db(service.DataFolder());
    ASSERT_TRUE(db.IsOpen());
    const std::vector<std::string> results = db.Rows(
        "SELECT u.name, s.name, s.int_value FROM user_stats s JOIN users u ON u.id = s.user "
        "WHERE s.name IN ('FFA_Team_Games_Played', 'FFA_Team_Wins', 'FFA_Team_Losses') "
        "ORDER BY u.name, s.name");
    std::vector<std::string> expected;
    for (size_t i = 0; i < players.size(); ++i)
    {
        const bool win = i == 2 ? won[2] : won[0];
        expected.push_back(players[i].name + "|FFA_Team_Games_Played|1");
        expected.push_back(players[i].name + "|FFA_Team_Losses|" + (win ? "0" : "1"));
        expected.push_back(players[i].name + "|FFA_Team_Wins|" + (win ? "1" : "0"));
    }
    EXPECT_EQ(results, expected);
}
}  // namespace
