// Hosting from the front end over ENet on 127.0.0.1: this process hosts through
// FEHelper::HostGame, as the main menu's host button does, and a program instance joins it from
// a set-up script of its own; the host's player list then holds both players with the race
// and team each gets. The joiner runs in a copy of the sample data with its own user folder
// and is stopped once it has been listed.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper.h"
#include "game/gamemod/mod/modsetup.h"
#include "shared/network/session/directmatch.h"
#include "support/programinstance.h"
#include "support/tempfolder.h"

namespace
{
namespace stdfs = std::filesystem;

std::string JoinScript(uint16_t port)
{
    return "function SCRIPT_Before()\n"
           "    SetGameJoin(\"menu match\", 60)\n"
           "    SetGameJoinIP(\"127.0.0.1:" +
           std::to_string(port) +
           "\")\n"
           "    UpdateLocalPlayerAndReadyUp(\"joiner\", \"vendrake\", 1)\n"
           "end\n"
           "function SCRIPT_NetUpdate()\n"
           "    return AllPlayersReady()\n"
           "end\n";
}

// The joining program; stopped by the test (its pid is its own child's).
class Joiner
{
public:
    ~Joiner() { Stop(); }

    bool Start(const stdfs::path& data, const stdfs::path& script, const stdfs::path& user,
               const stdfs::path& output)
    {
        return testsupport::SpawnProgram(AFL2_PROGRAM,
                                         {"-Init", script.string(), "-frontendframes", "100000000"},
                                         data, user, output, m_pid);
    }

    // False once the program has ended.
    bool IsRunning()
    {
        int status = 0;
        if (m_pid != 0 && waitpid(m_pid, &status, WNOHANG) == m_pid)
        {
            m_pid = 0;
        }
        return m_pid != 0;
    }

    void Stop()
    {
        if (m_pid != 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = 0;
        }
    }

private:
    pid_t m_pid = 0;
};

ScenarioInfo Scenario(const std::string& path, int32_t maxPlayers)
{
    ScenarioInfo scenario;
    scenario.SetPath(path);
    scenario.SetMaxPlayers(maxPlayers);
    scenario.SetName(u"Ember Crossing");
    return scenario;
}

TEST(HostGameFromTheMenu, AProgramOnThisMachineJoinsAndIsListedWithRaceAndTeam)
{
    testsupport::TempFolder temp;
    const stdfs::path root = temp.Path();
    const stdfs::path data = root / "data";
    std::error_code copyError;
    stdfs::copy(AFL2_DATA_DIR, data, stdfs::copy_options::recursive, copyError);
    ASSERT_FALSE(copyError) << copyError.message();

    // The host's mod has the sample races; the joiner's program loads its own.
    ModSetup mod;
    mod.AddRace({3, "ordovar", "", {}});
    mod.AddRace({7, "vendrake", "", {}});
    ModSetup::SetInstance(&mod);
    GameInfo info;
    FEHelper::HostSources sources;
    sources.gameInfo = &info;
    sources.scenarios = {Scenario("Data:Maps/PvP/ember_crossing", 2)};
    sources.haveProfile = true;
    sources.profileName = u"Captain";
    sources.port = testsupport::FreeUdpPort();
    ASSERT_NE(sources.port, 0);
    ASSERT_TRUE(FEHelper::HostGame(FEHelper::Host_Public, sources));
    Net::DirectMatch* match = Net::DirectMatch::Instance();
    ASSERT_NE(match, nullptr);

    Joiner joiner;
    const stdfs::path output = root / "joiner.txt";
    ASSERT_TRUE(joiner.Start(data, temp.Write("join.lua", JoinScript(sources.port)), root / "user",
                             output));
    // Pumped as the network manager pumps it, until the joiner has introduced itself (a bound
    // for a machine that never answers, not a measure of speed).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (match->GetClientCount() < 1 && joiner.IsRunning() &&
           std::chrono::steady_clock::now() < deadline)
    {
        match->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(match->GetClientCount(), 1u) << testsupport::ReadFile(output.string());

    std::vector<FEHelper::HostedPlayer> players;
    std::string error;
    ASSERT_TRUE(FEHelper::GetHostedPlayers(*match, info, players, &error)) << error;
    joiner.Stop();
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].name, u"Captain");
    EXPECT_TRUE(players[0].local);
    EXPECT_EQ(players[0].raceName, "ordovar");  // the mod's first race until the lobby changes it
    EXPECT_EQ(players[0].team, 0);
    EXPECT_EQ(players[1].name, u"joiner");
    EXPECT_FALSE(players[1].local);
    EXPECT_EQ(players[1].raceId, 7);
    EXPECT_EQ(players[1].raceName, "vendrake");
    EXPECT_EQ(players[1].team, 1);
    EXPECT_EQ(info.GetSessionName().empty(), false);

    Net::DirectMatch::Remove();
    ModSetup::SetInstance(nullptr);
}
}  // namespace
