// Hosting from the front end on the local network (127.0.0.1, no online service, no login):
// this process builds the program's network manager and hosts through FEHelper::HostGame, as
// the main menu's host button does, and a program instance joins it from a set-up script of
// its own; the host's player list then holds both players with the race and team each gets. The
// joiner runs in a copy of the sample data with its own user folder and is stopped once it has been
// listed.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/networkmatchsetup.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper.h"
#include "game/gamemod/mod/modsetup.h"
#include "shared/network/core/matchfactory.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/network/internal/interfaces/stringtriple.h"
#include "shared/network/session/sessionmanagerimpl.h"
#include "shared/network/steam/steamtransport.h"
#include "shared/network/transport/transportfactory.h"
#include "support/programinstance.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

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

// The program's network manager as the application builds it without an online service: the
// session library's manager over the Steam transport's local-network sockets.
class ProgramNetwork
{
public:
    ProgramNetwork()
    {
        Net::SetTransportFactory([](Net::Transport::EventHandler* handler, const std::string&,
                                    Plat::RecursiveMutex* lock)
                                 { return Net::CreateSteamTransport(handler, 0, lock); });
        Net::SetSessionManagerFactory(&Net::SessionManagerImpl::Create);
        Net::MatchInternal::Install();
        manager = Net::NetworkManager::Create("AFL2", u"", 19, u"", nullptr, 0, nullptr);
    }
    ~ProgramNetwork()
    {
        NetworkMatchSetup::Remove();
        Net::NetworkManager::Destroy();
        Net::SetSessionManagerFactory(nullptr);
        Net::SetMatchFactory(nullptr);
        Net::SetTransportFactory(nullptr);
    }
    ProgramNetwork(const ProgramNetwork&) = delete;
    ProgramNetwork& operator=(const ProgramNetwork&) = delete;

    Net::NetworkManager* manager = nullptr;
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

    testsupport::TraceCapture trace;  // the host's, for a failure
    ProgramNetwork network;
    ASSERT_NE(network.manager, nullptr);
    // The multiplayer build record, as the program's multiplayer screens set it before the
    // host button: the host checks the joiner's against it.
    network.manager->GetAdvertisementInterface()->SetCompatibilityInfo(
        GameApp::MakeVersionRecord(1));
    // The host's mod has the sample races with the ids the joiner's program gives them (a
    // slot carries its race by id).
    ModSetup mod;
    mod.AddRace({1, "ordovar", "", {}});
    mod.AddRace({0, "vendrake", "", {}});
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
    ASSERT_NE(NetworkMatchSetup::Instance(), nullptr);
    EXPECT_EQ(info.GetPlayer(0).name, u"Captain");

    Joiner joiner;
    const stdfs::path output = root / "joiner.txt";
    ASSERT_TRUE(joiner.Start(data, temp.Write("join.lua", JoinScript(sources.port)), root / "user",
                             output));
    // Pumped as the program pumps them, until the joiner holds its slot with its team and race
    // (a bound for a machine that never answers, not a measure of speed).
    std::vector<FEHelper::HostedPlayer> players;
    std::string error;
    const auto joined = [&]
    {
        return FEHelper::GetHostedPlayers(players, &error) && players.size() == 2 &&
               players[1].raceName == "vendrake" && players[1].team == 1 && players[0].team == 0;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!joined() && joiner.IsRunning() && std::chrono::steady_clock::now() < deadline)
    {
        network.manager->Update();
        NetworkMatchSetup::Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    joiner.Stop();
    std::string hostTrace;
    for (const std::string& line : trace.Lines())
    {
        hostTrace += line + "\n";
    }
    ASSERT_TRUE(joined()) << error << "\n... host:\n"
                          << hostTrace << "\n... joiner:\n"
                          << testsupport::ReadFile(output.string());
    EXPECT_EQ(NetworkMatchSetup::Instance()->GetClientCount(), 1u);
    // Each player goes by its persona (without a login, its player profile's name).
    EXPECT_FALSE(players[0].name.empty());
    EXPECT_TRUE(players[0].local);
    EXPECT_EQ(players[0].raceName, "ordovar");  // the mod's first race until the lobby changes it
    EXPECT_FALSE(players[1].name.empty());
    EXPECT_FALSE(players[1].local);
    EXPECT_EQ(players[1].raceName, "vendrake");
    EXPECT_EQ(info.GetSessionName().empty(), false);

    ModSetup::SetInstance(nullptr);
}
}  // namespace
