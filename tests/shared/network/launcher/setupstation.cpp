// One machine of a network match's set-up over UDP on 127.0.0.1, run as its own process by the
// launcher test: the whole match stack (stationstack.h: the session manager over the UDP
// sockets, message object, job driver, advertisement and match objects, an account of its own
// user) and the program's set-up on top. Station 0 hosts on the local network; every other station
// finds it by name through the local-network list and joins. Each player asks for its team and race
// and is ready; once every player shows its choice the host starts the match, and every station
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
// With "--online PORT --invite" (two stations) the host invites station 1 into its lobby's match
// once the lobby carries the match; station 1 accepts the invitation and joins by it.
//
// With "--online PORT --migrate" the last station only watches and the others set up a match
// without starting it: once every joiner is seated ("seated.<index>"), the host prints
// "<joiners> seated" for the launcher to kill it. The joiners then follow the new host and,
// once the lobby names its address, write what they hold ("held.<index>": the host, the
// address, the change number, the stations and slots). The new host writes its user
// ("host.<index>") once the lobby is its own and names its address, and every joiner has
// acknowledged its description. The watcher then looks at the service's lobby list once and
// writes every lobby of the match's name ("lobbies": "lobby <id> owner <user> url <address>");
// the joiners end with 0 once each of them has seen it ("done.<index>"), and write what they
// heard of the departures and the migration ("heard.<index>").
//
// Every online station writes its user ("user.<index>") once logged in.
//
//   afl2_setup_station <folder> <index> <count> <frames (unused)> [--online PORT
//                      [--connect-lobby | --invite | --migrate]]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/debug/trace.h"
#include "engine/debug/tracehandlers.h"
#include "engine/platform/options.h"
#include "game/game/src/app/networkmatchsetup.h"
#include "game/game/src/app/onlineservicesetup.h"
#include "kits/steam/steammatchmaking.h"
#include "kits/steam/steamuser.h"
#include "kits/steam/steamutils.h"
#include "shared/network/core/invitationevents.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/launcher/stationstack.h"
#include "shared/network/session/session.h"
#include "shared/network/steam/lobbydata.h"

namespace
{
constexpr auto kPatience = std::chrono::seconds(60);
constexpr const char16_t* kMatchName = u"udp skirmish";
constexpr uint32_t kSeed = 20261219;

// What an online station does beside the plain set-up (the word after "--online PORT").
enum class Role
{
    kSetup,
    kConnectLobby,  // a joiner started as with "+connect_lobby"
    kInvite,        // the host invites station 1, which joins by the invitation
    kMigrate,       // the host is killed during the set-up; the last station watches the list
};

// Writes `text` to `name` in `folder` at once: a reader sees the whole file or none.
void WriteWhole(const std::filesystem::path& folder, const std::string& name,
                const std::string& text)
{
    const std::filesystem::path part = folder / (name + ".part");
    {
        std::ofstream out(part, std::ios::binary);
        out << text;
    }
    std::filesystem::rename(part, folder / name);
}

// "<prefix><index>" exists for every index from `first` to `end - 1`.
bool AllWritten(const std::filesystem::path& folder, const std::string& prefix, int first, int end)
{
    for (int index = first; index < end; ++index)
    {
        if (!std::filesystem::exists(folder / (prefix + std::to_string(index))))
        {
            return false;
        }
    }
    return true;
}

uint8_t TeamOf(int index)
{
    return static_cast<uint8_t>(index % 2);
}
uint8_t RaceOf(int index)
{
    return static_cast<uint8_t>(index + 1);
}

// One line per slot of the description, in order; `withStatus` adds the slot's status.
std::string SlotLines(const Net::MatchInfo* info, bool withStatus)
{
    std::string out;
    char line[160];
    for (size_t i = 0; info != nullptr && i < info->slots.size(); ++i)
    {
        const Net::MatchSlotInfo& slot = info->slots[i];
        std::snprintf(line, sizeof(line), "slot %d user %llu team %u race %u ready %d",
                      static_cast<int>(slot.slotIndex),
                      static_cast<unsigned long long>(slot.userID),
                      static_cast<unsigned>(slot.teamID), static_cast<unsigned>(slot.raceID),
                      slot.isReady ? 1 : 0);
        out += line;
        out +=
            withStatus ? " status " + std::to_string(static_cast<int>(slot.status)) + "\n" : "\n";
    }
    return out;
}

// What this station holds once started: the record and every slot in order.
std::string Holding(const NetworkMatchSetup& setup, const Net::MatchInfo& info)
{
    char line[64];
    std::snprintf(line, sizeof(line), "start %u %d\n", setup.GetRecord()->randomSeed,
                  static_cast<int>(setup.GetRecord()->changeNumber));
    return line + SlotLines(&info, false);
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

// What a station got to, for the launcher's report.
void ReportSlots(const Net::MatchInfo* info)
{
    std::fputs(SlotLines(info, true).c_str(), stderr);
}

// What a station holds of a description after the host's loss: the host, the address, the
// change number, the stations and every slot (nothing that differs between the machines).
std::string Held(const Net::MatchInfo& info)
{
    std::string out;
    char line[200];
    std::snprintf(line, sizeof(line), "host user %llu url %s change %d\n",
                  static_cast<unsigned long long>(info.hostUserID), info.url.c_str(),
                  static_cast<int>(info.changeNumber));
    out += line;
    for (const Net::StationInfo& station : info.stations)
    {
        std::snprintf(line, sizeof(line), "station %llu host %d players %zu\n",
                      static_cast<unsigned long long>(station.stationID), station.isHost ? 1 : 0,
                      station.players.size());
        out += line;
    }
    return out + SlotLines(&info, true);
}

// The description has moved to a new host: the session names another host, whose station
// the description marks; the old host's station is gone, and the host's user and the address
// are the new host's.
bool Migrated(const Net::MatchInfo& info, uint16_t hostPeer, int stations, uint16_t oldHost,
              uint64_t oldHostUser, const std::string& oldUrl)
{
    if (hostPeer == 0 || hostPeer == oldHost ||
        info.stations.size() != static_cast<size_t>(stations) || info.hostUserID == 0 ||
        info.hostUserID == oldHostUser || info.url.empty() || info.url == oldUrl)
    {
        return false;
    }
    bool hostMarked = false;
    for (const Net::StationInfo& station : info.stations)
    {
        if (station.stationID == oldHost)
        {
            return false;
        }
        hostMarked = hostMarked || (station.isHost && station.stationID == hostPeer);
    }
    return hostMarked;
}

// Host: every station acknowledged the description as it is now.
bool EveryStationHolds(const Net::MatchInfo& info)
{
    for (const Net::StationInfo& station : info.stations)
    {
        if (station.ackedChangeNumber < info.changeNumber)
        {
            return false;
        }
    }
    return true;
}

// The match's lobby, as this machine knows it, names the description's address. On a joiner the
// lobby's data come from the service's notices: the service took the new host's write.
bool LobbyNamesAddress(const Net::MatchInfo& info)
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    return matchmaking != nullptr &&
           std::string(matchmaking->GetLobbyData(CSteamID(info.matchID),
                                                 Net::LobbyData::kKeyUrl)) == info.url;
}

// The local user owns the match's lobby on the service, and the lobby names the description's
// address.
bool OwnsLobbyAt(const Net::MatchInfo& info)
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    ISteamUser* user = SteamUser();
    return matchmaking != nullptr && user != nullptr &&
           matchmaking->GetLobbyOwner(CSteamID(info.matchID)) == user->GetSteamID() &&
           LobbyNamesAddress(info);
}

// The set-up itself over either stack: host or join, choose, start, write what is held.
// `join` (when set) is how a joiner gets into the match instead of looking for its name;
// `eachPass` (when set) runs after every pass.
int PlaySetup(const std::filesystem::path& folder, int index, int count,
              launchertest::StationStack& stack, const std::function<bool(std::string&)>& join = {},
              const std::function<void()>& eachPass = {})
{
    NetworkMatchSetup& setup = stack.Setup();
    const Net::MatchInternal* match = &stack.Match();
    const bool online = stack.IsOnline();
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
        stack.Pump();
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
        if (eachPass)
        {
            eachPass();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (setup.HasFailed())
    {
        std::fprintf(stderr, "%s\n", setup.GetFailure().c_str());
    }
    if (!wrote)
    {
        ReportSlots(match->GetMatchInfo());
    }
    return wrote ? 0 : result;
}

// What a joiner hears of the host's loss, in order: each player that left ("departed <user>
// reason <kind>") and the move to the new host ("migrated <old station> to <new station>").
class MigrationWitness : public Net::MatchListener
{
public:
    const std::string& GetHeard() const { return m_heard; }

    void OnMatchEvent(const Net::MatchEvent& event) override
    {
        if (const auto* removed = dynamic_cast<const Net::RemovePlayerEvent*>(&event))
        {
            m_heard += "departed " + std::to_string(removed->departure.userID) + " reason " +
                       std::to_string(removed->departure.reasonKind) + "\n";
        }
        else if (const auto* moved = dynamic_cast<const Net::HostMigrationEvent*>(&event))
        {
            m_heard += "migrated " + std::to_string(moved->oldHostStationID) + " to " +
                       std::to_string(moved->newHostStationID) + "\n";
        }
    }

private:
    std::string m_heard;
};

// The host's loss during the set-up, for one of `players` stations: the host waits to be
// killed once every joiner is seated; a joiner follows the new host and writes what it holds
// until the watcher has looked at the lobby list.
int PlayMigration(const std::filesystem::path& folder, int index, int players,
                  launchertest::StationStack& stack)
{
    NetworkMatchSetup& setup = stack.Setup();
    const Net::MatchInternal& match = stack.Match();
    std::string error;
    const bool started = index == 0 ? setup.Host(true, kMatchName, u"ember_crossing",
                                                 static_cast<uint32_t>(2 * players), error)
                                    : setup.JoinByName(kMatchName, true, error);
    if (!started)
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 4;
    }
    const std::string me = std::to_string(index);
    MigrationWitness witness;
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    bool chose = false;
    bool seated = false;
    bool announced = false;
    bool wroteHost = false;
    bool done = false;
    // The match as it was before the host went.
    uint16_t oldHost = 0;
    uint64_t oldHostUser = 0;
    std::string oldUrl;
    std::string held;
    while (std::chrono::steady_clock::now() < deadline && !setup.HasFailed())
    {
        stack.Pump();
        setup.Update();
        const Net::MatchInfo* info = match.GetMatchInfo();
        Net::Session* session = match.GetSession();
        if (!chose && setup.IsSeated())
        {
            setup.SetLocalPlayer(TeamOf(index), RaceOf(index));
            chose = true;
        }
        if (!seated && info != nullptr && session != nullptr &&
            info->stations.size() == static_cast<size_t>(players) && AllChosen(info, players))
        {
            seated = true;
            oldHost = session->GetHostPeerId();
            oldHostUser = info->hostUserID;
            oldUrl = info->url;
            if (index != 0)
            {
                WriteWhole(folder, "seated." + me, "");
            }
            // The migration has time of its own.
            deadline = std::chrono::steady_clock::now() + kPatience;
        }
        if (index == 0)
        {
            // The launcher kills the host on this line.
            if (seated && !announced && AllWritten(folder, "seated.", 1, players))
            {
                std::printf("%d seated\n", players - 1);
                std::fflush(stdout);
                announced = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // What a joiner holds counts once the lobby names the new address (the watcher then
        // finds it so).
        if (seated && !done && info != nullptr && session != nullptr &&
            Migrated(*info, session->GetHostPeerId(), players - 1, oldHost, oldHostUser, oldUrl) &&
            LobbyNamesAddress(*info))
        {
            if (std::string text = Held(*info); text != held)
            {
                WriteWhole(folder, "held." + me, text);
                held = std::move(text);
            }
            // The new host tells once its lobby is its own and every joiner holds its
            // description (then nothing changes any more).
            if (!wroteHost && match.IsHost() && OwnsLobbyAt(*info) && EveryStationHolds(*info))
            {
                WriteWhole(folder, "host." + me, std::to_string(info->hostUserID));
                wroteHost = true;
            }
            if (std::filesystem::exists(folder / "lobbies"))
            {
                WriteWhole(folder, "heard." + me, witness.GetHeard());
                WriteWhole(folder, "done." + me, "");
                done = true;
            }
        }
        if (done && AllWritten(folder, "done.", 1, players))
        {
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (setup.HasFailed())
    {
        std::fprintf(stderr, "%s\n", setup.GetFailure().c_str());
    }
    std::fprintf(stderr, "the migration got nowhere: seated %d, held '%s'\n", seated ? 1 : 0,
                 held.c_str());
    ReportSlots(match.GetMatchInfo());
    return 2;
}

// The stack of a machine without the service: its own objects and a test account.
int RunLocal(const std::filesystem::path& folder, int index, int count)
{
    std::unique_ptr<launchertest::LocalStack> stack =
        launchertest::LocalStack::Create(100 + static_cast<uint64_t>(index));
    if (stack == nullptr)
    {
        return 3;
    }
    const int result = PlaySetup(folder, index, count, *stack);
    stack->Leave();
    return result;
}

// The watcher of the host's loss: once the new host owns the lobby and every joiner holds the
// migrated description, one look at the service's lobby list, the way the client asks for it
// (worldwide, unfiltered); every lobby of the match's name is written to "lobbies".
int WatchTheList(const std::filesystem::path& folder, int players,
                 launchertest::StationStack& stack)
{
    const auto migrated = [&]
    {
        bool hosted = false;
        for (int index = 1; index < players; ++index)
        {
            hosted = hosted || std::filesystem::exists(folder / ("host." + std::to_string(index)));
        }
        return hosted && AllWritten(folder, "held.", 1, players);
    };
    // The set-up and the migration each have their time.
    const auto deadline = std::chrono::steady_clock::now() + 2 * kPatience;
    while (!migrated() && std::chrono::steady_clock::now() < deadline)
    {
        stack.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    ISteamUtils* utils = SteamUtils();
    if (!migrated() || matchmaking == nullptr || utils == nullptr)
    {
        std::fprintf(stderr, "the migration was never reported\n");
        return 2;
    }
    matchmaking->AddRequestLobbyListDistanceFilter(k_ELobbyDistanceFilterWorldwide);
    const SteamAPICall_t call = matchmaking->RequestLobbyList();
    LobbyMatchList_t result{};
    bool failed = true;
    while (call != k_uAPICallInvalid && std::chrono::steady_clock::now() < deadline &&
           !utils->GetAPICallResult(call, &result, sizeof(result), LobbyMatchList_t::k_iCallback,
                                    &failed))
    {
        stack.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (call == k_uAPICallInvalid || failed)
    {
        std::fprintf(stderr, "the lobby list did not come\n");
        return 2;
    }
    std::string out;
    for (uint32_t index = 0; index < result.m_nLobbiesMatching; ++index)
    {
        const CSteamID lobby = matchmaking->GetLobbyByIndex(static_cast<int>(index));
        std::u16string name;
        if (!Net::LobbyData::ReadWide(lobby, Net::LobbyData::kKeySessionName, name) ||
            name != kMatchName)
        {
            continue;
        }
        out += "lobby " + std::to_string(lobby.ToUint64()) + " owner " +
               std::to_string(matchmaking->GetLobbyOwner(lobby).ToUint64()) + " url " +
               matchmaking->GetLobbyData(lobby, Net::LobbyData::kKeyUrl) + "\n";
    }
    WriteWhole(folder, "lobbies", out);
    return 0;
}

// Station 1 of the invitation: accepts the first match invitation that arrives, and the
// invitation service then joins its match.
class InvitationTaker : public Net::InvitationListener
{
public:
    // A taker that is not `active` leaves every invitation alone.
    InvitationTaker(Net::NetworkManager* network, bool active)
        : m_network(network), m_active(active)
    {
    }
    bool HasAccepted() const { return m_accepted; }

    void OnInvitationEvent(const Net::InvitationEvent& event) override
    {
        const auto* received = dynamic_cast<const Net::ExtendInvitationReceivedEvent*>(&event);
        if (!m_active || m_accepted || received == nullptr || received->failed ||
            received->details.type != Net::InvitationDetails::kTypeMatch)
        {
            return;
        }
        dbTracef("STATION -- accepting the invitation of user %llu into %llu",
                 static_cast<unsigned long long>(received->details.sender),
                 static_cast<unsigned long long>(received->details.group));
        m_accepted = true;
        m_network->GetInvitationInterface()->ReplyToInvitation(
            received->details.type, received->details.group, Net::kInvitationAccept);
    }

private:
    Net::NetworkManager* m_network;
    bool m_active;
    bool m_accepted = false;
};

// The host of the invitation: hears whether its invitation went out.
class InvitationSender : public Net::InvitationListener
{
public:
    bool HasFailed() const { return m_failed; }

    void OnInvitationEvent(const Net::InvitationEvent& event) override
    {
        if (dynamic_cast<const Net::ExtendInvitationEvent*>(&event) != nullptr)
        {
            m_failed = event.succeeded == 0;
            dbTracef("STATION -- the invitation %s", m_failed ? "failed" : "went out");
        }
    }

private:
    bool m_failed = false;
};

// The program's network manager over the Steam service set, logged in to the online service.
// With kConnectLobby a joiner waits for the host's lobby id and is started as with
// "+connect_lobby <id>": the program's start-up check joins that lobby's match.
int RunOnline(const std::filesystem::path& folder, int index, int count, uint16_t port, Role role)
{
    // Null when the login did not come (the reason is on stderr).
    std::unique_ptr<launchertest::OnlineStack> stack = launchertest::OnlineStack::Create(
        port, "station" + std::to_string(index), kPatience, u"setup station");
    if (stack == nullptr)
    {
        return 3;
    }
    Net::NetworkManager* network = &stack->Network();
    NetworkMatchSetup& setup = stack->Setup();
    // Listeners from the start: an invitation may come as soon as the user is online.
    InvitationTaker taker(network, role == Role::kInvite && index != 0);
    InvitationSender sender;
    StartupInvitation startup;
    const auto pumpOnce = [&]
    {
        stack->Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    // A joiner that is in the match by other means than its name.
    const auto adopt = [&](std::string& error, std::chrono::steady_clock::time_point until)
    {
        bool adopted = false;
        while (!(adopted = setup.Adopt(error)) && std::chrono::steady_clock::now() < until)
        {
            pumpOnce();
        }
        return adopted;
    };
    const auto byCommandLine = [&](std::string& error)
    {
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (!std::filesystem::exists(folder / "lobby") &&
               std::chrono::steady_clock::now() < until)
        {
            pumpOnce();
        }
        std::string lobby;
        std::ifstream(folder / "lobby") >> lobby;
        const char* words[] = {"afl2_setup_station", "+connect_lobby", lobby.c_str()};
        Plat::Options::SetCommandLine(3, words);
        while (!startup.Poll(network, true) && std::chrono::steady_clock::now() < until)
        {
            stack->Pump();
        }
        return adopt(error, until);
    };
    const auto byInvitation = [&](std::string& error)
    {
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (!taker.HasAccepted() && std::chrono::steady_clock::now() < until)
        {
            pumpOnce();
        }
        if (!taker.HasAccepted())
        {
            error = "no invitation came";
            return false;
        }
        return adopt(error, until);
    };
    // The host invites station 1 once its lobby carries the match and station 1 is online.
    bool invited = false;
    const auto invite = [&]
    {
        const Net::MatchInfo* info = stack->Match().GetMatchInfo();
        if (invited || !setup.IsSeated() || info == nullptr ||
            std::string(SteamMatchmaking()->GetLobbyData(CSteamID(info->matchID),
                                                         Net::LobbyData::kKeyVersion)) != "17" ||
            !std::filesystem::exists(folder / "user.1"))
        {
            return;
        }
        uint64_t recipient = 0;
        std::ifstream(folder / "user.1") >> recipient;
        dbTracef("STATION -- inviting user %llu", static_cast<unsigned long long>(recipient));
        network->GetInvitationInterface()->ExtendInvitation(Net::InvitationDetails::kTypeMatch,
                                                            info->matchID, recipient, u"");
        invited = true;
    };
    WriteWhole(folder, "user." + std::to_string(index), std::to_string(stack->GetUser()));
    using Join = std::function<bool(std::string&)>;
    int result = 5;
    switch (role)
    {
        case Role::kMigrate:
            result = index == count - 1 ? WatchTheList(folder, count - 1, *stack)
                                        : PlayMigration(folder, index, count - 1, *stack);
            break;
        case Role::kInvite:
            result =
                PlaySetup(folder, index, count, *stack, index == 0 ? Join() : Join(byInvitation),
                          index == 0 ? std::function<void()>(invite) : nullptr);
            break;
        case Role::kConnectLobby:
            result =
                PlaySetup(folder, index, count, *stack, index == 0 ? Join() : Join(byCommandLine));
            break;
        case Role::kSetup:
            result = PlaySetup(folder, index, count, *stack);
            break;
    }
    if (sender.HasFailed())
    {
        std::fprintf(stderr, "the invitation did not go out\n");
    }
    stack->Leave();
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
        const std::string word = argc >= 8 ? argv[7] : "";
        const Role role = word == "--connect-lobby" ? Role::kConnectLobby
                          : word == "--invite"      ? Role::kInvite
                          : word == "--migrate"     ? Role::kMigrate
                                                    : Role::kSetup;
        if (!word.empty() && role == Role::kSetup)
        {
            std::fprintf(stderr, "unknown word %s\n", word.c_str());
            return 1;
        }
        return RunOnline(folder, index, count, static_cast<uint16_t>(std::atoi(argv[6])), role);
    }
    return RunLocal(folder, index, count);
}
