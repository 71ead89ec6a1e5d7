// One machine of a network match's set-up over UDP on 127.0.0.1, run as its own process by the
// launcher test: the whole match stack (the session manager over the UDP sockets, message
// object, job driver, advertisement and match objects, an account of its own user) and the
// program's set-up on top. Station 0 hosts on the local network; every other station finds it
// by name through the local-network list and joins. Each player asks for its team and race and
// is ready; once every player shows its choice the host starts the match, and every station
// writes what it holds ("setup.<index>": the start record and every slot) and ends with 0
// once all of them hold the start record. A station that gets nowhere in 60 s ends with 2.
//
// With "--online PORT" the station is a program's network manager logged in to the online
// service on 127.0.0.1:PORT as "station<index>": the host makes a lobby and the others find it by
// name in the online list.
//
// With "--online PORT --connect-lobby" a joiner is started as with "+connect_lobby" and the
// host's lobby id (which the host writes to "lobby").
//
//   afl2_setup_station <folder> <index> <count> <frames (unused)> [--online PORT
//                      [--connect-lobby]]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/debug/tracehandlers.h"
#include "engine/platform/options.h"
#include "game/game/src/app/networkmatchsetup.h"
#include "game/game/src/app/onlineservicesetup.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steammatchmaking.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/fileaccessor.h"
#include "shared/network/core/matchfactory.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/interfaces/advertisementaccount.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/session/messageinternal.h"
#include "shared/network/session/sessionmanagerimpl.h"
#include "shared/network/steam/steamservice.h"
#include "shared/network/steam/steamsessionplatform.h"
#include "shared/network/steam/steamtransport.h"
#include "shared/network/transport/transportfactory.h"

namespace
{
constexpr auto kPatience = std::chrono::seconds(60);
constexpr const char16_t* kMatchName = u"udp skirmish";
constexpr uint32_t kSeed = 20261219;

uint8_t TeamOf(int index)
{
    return static_cast<uint8_t>(index % 2);
}
uint8_t RaceOf(int index)
{
    return static_cast<uint8_t>(index + 1);
}

// What this station holds once started: the record and every slot in order.
std::string Holding(const NetworkMatchSetup& setup, const Net::MatchInfo& info)
{
    std::string out;
    char line[160];
    std::snprintf(line, sizeof(line), "start %u %d\n", setup.GetRecord()->randomSeed,
                  static_cast<int>(setup.GetRecord()->changeNumber));
    out += line;
    for (const Net::MatchSlotInfo& slot : info.slots)
    {
        std::snprintf(line, sizeof(line), "slot %d user %llu team %u race %u ready %d\n",
                      static_cast<int>(slot.slotIndex),
                      static_cast<unsigned long long>(slot.userID),
                      static_cast<unsigned>(slot.teamID), static_cast<unsigned>(slot.raceID),
                      slot.isReady ? 1 : 0);
        out += line;
    }
    return out;
}

// Every one of `count` players shows its choice in the description (the race names the
// station: index + 1).
bool AllChosen(const Net::MatchInfo* info, int count)
{
    int chosen = 0;
    for (size_t i = 0; info != nullptr && i < info->slots.size(); ++i)
    {
        const Net::MatchSlotInfo& slot = info->slots[i];
        const int index = static_cast<int>(slot.raceID) - 1;
        if (slot.userID != 0 && index >= 0 && index < count && slot.teamID == TeamOf(index) &&
            slot.isReady)
        {
            ++chosen;
        }
    }
    return chosen == count;
}

// The set-up itself over any stack: host or join, choose, start, write what is held. `pump`
// runs one pass of the network side.
// `join` (when set) is how a joiner gets into the match instead of looking for its name.
template <class Pump>
int PlaySetup(const std::filesystem::path& folder, int index, int count, bool online,
              NetworkMatchSetup& setup, const Net::MatchInternal& matchCore, Pump pump,
              const std::function<bool(std::string&)>& join = {})
{
    const Net::MatchInternal* match = &matchCore;
    std::string error;
    // Twice the slots of the players, so that every team keeps a free slot to move to.
    const bool started = index == 0 ? setup.Host(online, kMatchName, u"ember_crossing",
                                                 static_cast<uint32_t>(2 * count), error)
                         : join     ? join(error)
                                    : setup.JoinByName(kMatchName, online, error);
    if (!started)
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 4;
    }
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    auto lingerUntil = deadline;
    bool chose = false;
    bool wrote = false;
    int result = 2;
    bool toldLobby = false;
    while (std::chrono::steady_clock::now() < deadline && !setup.HasFailed())
    {
        pump();
        setup.Update();
        // The host tells the others its lobby ("lobby": the id in decimal) once the lobby
        // carries the match's advertisement.
        if (index == 0 && online && !toldLobby && setup.IsSeated() &&
            std::string(SteamMatchmaking()->GetLobbyData(CSteamID(match->GetMatchInfo()->matchID),
                                                         "version")) == "17")
        {
            const std::filesystem::path part = folder / "lobby.part";
            std::ofstream(part) << match->GetMatchInfo()->matchID;
            std::filesystem::rename(part, folder / "lobby");
            toldLobby = true;
        }
        if (!chose && setup.IsSeated())
        {
            setup.SetLocalPlayer(TeamOf(index), RaceOf(index));
            chose = true;
        }
        if (index == 0 && !setup.IsStarted() &&
            setup.GetClientCount() == static_cast<size_t>(count - 1) &&
            AllChosen(match->GetMatchInfo(), count))
        {
            setup.Start(kSeed);
        }
        const bool justReady = !wrote && setup.IsReady();
        if (justReady)
        {
            std::ofstream out(folder / ("setup." + std::to_string(index)), std::ios::binary);
            out << Holding(setup, *match->GetMatchInfo());
            wrote = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
        // The host ends once every station holds the start; a joiner stays a while, so that
        // its answer reaches the host.
        if (wrote && (index == 0 || std::chrono::steady_clock::now() > lingerUntil))
        {
            result = 0;
            break;
        }
        if (justReady)
        {
            lingerUntil = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (setup.HasFailed())
    {
        std::fprintf(stderr, "%s\n", setup.GetFailure().c_str());
    }
    if (!wrote && match->GetMatchInfo() != nullptr)
    {
        // What it got to, for the launcher's report.
        for (const Net::MatchSlotInfo& slot : match->GetMatchInfo()->slots)
        {
            std::fprintf(stderr, "slot %d user %llu team %u race %u ready %d status %d\n",
                         static_cast<int>(slot.slotIndex),
                         static_cast<unsigned long long>(slot.userID),
                         static_cast<unsigned>(slot.teamID), static_cast<unsigned>(slot.raceID),
                         slot.isReady ? 1 : 0, static_cast<int>(slot.status));
        }
    }
    return wrote ? 0 : result;
}

// The stack of a machine without the service: its own objects and a test account.
int RunLocal(const std::filesystem::path& folder, int index, int count)
{
    Net::SetTransportFactory(
        [](Net::Transport::EventHandler* handler, const std::string&, Plat::RecursiveMutex* lock)
        { return Net::CreateSteamTransport(handler, 0, lock); });
    std::unique_ptr<Net::SessionManager> sessions(Net::SessionManagerImpl::Create(""));
    if (sessions == nullptr)
    {
        return 3;
    }
    Net::MessageInternal messages;
    Net::AsyncJobDriver jobs;
    advertisementtest::TestAccount account(100 + static_cast<uint64_t>(index));
    Net::AdvertisementInternal ads(nullptr);
    Net::MatchServices services;
    services.sessions = sessions.get();
    services.messages = &messages;
    services.jobs = &jobs;
    services.advertisement = &ads;
    auto match = std::make_unique<Net::MatchInternal>(services);
    ads.SetJobDriver(&jobs);
    ads.SetAccount(&account);
    ads.SetMessages(&messages);
    ads.SetMatch(match.get());
    NetworkMatchSetup setup({&ads, match.get(), &messages, &account, {}, {}});
    ads.SetEventSink([&](const Net::Event& event) { setup.OnAdvertisement(event); });

    const int result = PlaySetup(folder, index, count, false, setup, *match,
                                 [&]
                                 {
                                     jobs.Step(false);
                                     ads.Process();
                                     match->Process();
                                 });
    match->DisconnectAsync();
    for (int pass = 0; pass < 50 && !match->IsIdle(); ++pass)
    {
        jobs.Step(false);
        ads.Process();
        match->Process();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    jobs.WaitForOwnedJobs();
    match.reset();
    sessions.reset();
    Net::SetTransportFactory(nullptr);
    return result;
}

// The program's network manager over the Steam service set, logged in to the online service.
// With `connectLobby` a joiner waits for the host's lobby id and is started as with
// "+connect_lobby <id>": the program's start-up check joins that lobby's match.
int RunOnline(const std::filesystem::path& folder, int index, int count, uint16_t port,
              bool connectLobby)
{
    SteamKit::SetOnlineService("127.0.0.1", port, "station" + std::to_string(index));
    SteamAPI_Init();
    Net::SetPlatformServiceSetFactory(&Net::SteamService::CreateServiceSet);
    Net::SetTransportFactory(
        [](Net::Transport::EventHandler* handler, const std::string&, Plat::RecursiveMutex* lock)
        { return Net::CreateSteamTransport(handler, 0, lock); });
    Net::SetSessionManagerFactory(&Net::SessionManagerImpl::Create);
    Net::MatchInternal::Install();
    Net::NetworkManager* network =
        Net::NetworkManager::Create("AFL2", u"setup station", 0, std::u16string(),
                                    std::make_unique<Net::StandardFileAccessor>(), 0, nullptr);
    Net::NetworkManagerInternal* internal = Net::NetworkManagerInternal::Get();
    auto* sessions = internal != nullptr
                         ? dynamic_cast<Net::SessionManagerImpl*>(internal->GetSessionManager())
                         : nullptr;
    auto* transport = sessions != nullptr
                          ? dynamic_cast<Net::SteamTransport*>(sessions->GetTransport())
                          : nullptr;
    if (network == nullptr || transport == nullptr || internal->GetMatch() == nullptr)
    {
        return 3;
    }
    Net::SteamSessionPlatform platform(transport);
    sessions->SetSessionPlatform(&platform);
    // Logged in with a profile first: the profile picked before the service's answer has no
    // user yet.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    uint64_t user = 0;
    const auto loggedIn = [&]
    {
        Net::AccountInterface* account = network->GetAccountInterface();
        return account->IsLoggedIn(0) && account->GetLocalUserID(0, user) && user != 0;
    };
    while (std::chrono::steady_clock::now() < deadline && !loggedIn())
    {
        network->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    int result = 5;
    {
        NetworkMatchSetup setup(NetworkMatchSetup::ProgramStack());
        if (user != 0 && setup.GetLocalUser() == user)
        {
            const auto pump = [&] { network->Update(); };
            StartupInvitation startup;
            const auto byCommandLine = [&](std::string& error)
            {
                const auto until = std::chrono::steady_clock::now() + kPatience;
                while (!std::filesystem::exists(folder / "lobby") &&
                       std::chrono::steady_clock::now() < until)
                {
                    pump();
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                std::string lobby;
                std::ifstream(folder / "lobby") >> lobby;
                const char* words[] = {"afl2_setup_station", "+connect_lobby", lobby.c_str()};
                Plat::Options::SetCommandLine(3, words);
                while (!startup.Poll(network, true) && std::chrono::steady_clock::now() < until)
                {
                    pump();
                }
                bool adopted = false;
                while (!(adopted = setup.Adopt(error)) && std::chrono::steady_clock::now() < until)
                {
                    pump();
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                return adopted;
            };
            result = PlaySetup(folder, index, count, true, setup, *internal->GetMatch(), pump,
                               connectLobby ? std::function<bool(std::string&)>(byCommandLine)
                                            : std::function<bool(std::string&)>());
        }
        if (result == 5)
        {
            std::fprintf(stderr, "not logged in: user %llu, the set-up's %llu\n",
                         static_cast<unsigned long long>(user),
                         static_cast<unsigned long long>(setup.GetLocalUser()));
        }
        internal->GetMatch()->DisconnectAsync();
        for (int pass = 0; pass < 100 && !internal->GetMatch()->IsIdle(); ++pass)
        {
            network->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    sessions->SetSessionPlatform(nullptr);
    Net::NetworkManager::Destroy();
    Net::SetPlatformServiceSetFactory(nullptr);
    Net::SetSessionManagerFactory(nullptr);
    Net::SetMatchFactory(nullptr);
    Net::SetTransportFactory(nullptr);
    SteamAPI_Shutdown();
    return result;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
    {
        std::fprintf(stderr, "usage: %s <folder> <index> <count> <frames> [--online PORT]\n",
                     argv[0]);
        return 1;
    }
    const std::filesystem::path folder = argv[1];
    const int index = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    dbTrace::OpenTraceFile((folder / ("trace." + std::to_string(index))).string());
    if (argc >= 7 && std::string(argv[5]) == "--online")
    {
        const bool connectLobby = argc >= 8 && std::string(argv[7]) == "--connect-lobby";
        return RunOnline(folder, index, count, static_cast<uint16_t>(std::atoi(argv[6])),
                         connectLobby);
    }
    return RunLocal(folder, index, count);
}
