#pragma once

// The online service `afl2online`: a TCP listener on 127.0.0.1 and the connections of the
// program's Steam kit, served on one thread with poll() over non-blocking sockets. Each
// connection logs in as one user with Hello and from then on the service acts for that user
// alone. Users, friendships, clans, remote files, statistics, achievements and leaderboards
// live in SQLite (OnlineDatabase); presence
// and lobbies (LobbyManager) in memory. Time comes from the Clock it is given: a connection
// silent for 5 s on it is dropped and its user logged off.
//
// Beside it, on the same address, the HTTP side (ReportServer) takes the program's statistics
// reports on threads of its own; its port is announced in every Hello answer.
//
// Run it by calling RunOnce in a loop; main.cpp does so until SIGTERM, tests on a thread of
// their own with a virtual clock.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kits/steam/datagram/udpdatagramendpoint.h"
#include "kits/steam/protocol/badframecounter.h"
#include "kits/steam/protocol/calls.h"
#include "kits/steam/protocol/framereader.h"
#include "kits/steam/protocol/heartbeattracker.h"
#include "services/afl2online/clock.h"
#include "services/afl2online/lobbymanager.h"
#include "services/afl2online/onlinedatabase.h"
#include "services/afl2online/reportserver.h"
#include "services/afl2online/seedfile.h"

namespace Afl2Online
{
struct ServiceOptions
{
    std::string listen;      // "127.0.0.1:PORT"; port 0 takes a free one
    std::string dataFolder;  // the database and the "ports" file
    std::string seedFile;    // empty: none
    // The HTTP side's port on the listen address: 0 a free one; nothing, no HTTP side.
    std::optional<uint16_t> httpPort = 0;
};

// Reads "A.B.C.D:PORT"; false with `error` for anything else or an address outside
// 127.0.0.0/8.
bool ParseListenAddress(std::string_view text, uint32_t& address, uint16_t& port,
                        std::string& error);
// Reads a port, decimal digits of 0 to 65535.
bool ParsePort(std::string_view text, uint16_t& port);

// The boards of the chat ban list ("Chat_1", "Chat_2", ...): only moderators post to them.
inline bool IsChatBanBoard(std::string_view name)
{
    return name.substr(0, 5) == "Chat_";
}

// The Steam id of the user with account id `accountId`, and back (0 for an id not of a user).
uint64_t UserSteamId(uint32_t accountId);
uint32_t AccountIdOf(uint64_t steamId);

class OnlineService
{
public:
    explicit OnlineService(const Clock& clock);
    ~OnlineService();
    OnlineService(const OnlineService&) = delete;
    OnlineService& operator=(const OnlineService&) = delete;

    // Opens the database in the data folder, applies the seed, binds and writes the port to
    // DATA/ports. False with `error` when any of it fails (nothing is left listening).
    bool Start(const ServiceOptions& options, std::string& error);
    uint16_t GetPort() const { return m_port; }
    // The UDP port on 127.0.0.1 where clients send their datagram tokens.
    uint16_t GetUdpPort() const { return m_udp ? m_udp->GetBoundAddress().port : 0; }
    // The HTTP side's port on the listen address; 0 when there is none.
    uint16_t GetHttpPort() const { return m_reports.GetPort(); }
    // Datagrams at the UDP port that carried no outstanding token.
    uint64_t GetRefusedDatagramCount() const { return m_refusedDatagrams; }
    // Waits up to `timeoutMs` for sockets, serves what arrived and what is due on the clock.
    void RunOnce(int timeoutMs);
    // Closes every connection, the listener and the database.
    void Stop();

private:
    struct Upload
    {
        std::string bytes;
    };

    struct Connection
    {
        int fd = -1;
        uint64_t serial = 0;
        SteamKit::Protocol::FrameReader reader;
        std::vector<uint8_t> out;
        SteamKit::Protocol::HeartbeatTracker tracker{
            SteamKit::Protocol::HeartbeatTracker::Reconnect::Never};
        SteamKit::Protocol::BadFrameCounter badFrames;
        uint64_t userId = 0;   // 0 until Hello succeeded
        bool closing = false;  // send what is queued, read nothing more, then close
        bool dead = false;     // close now
        int64_t closingSinceMs = 0;
        std::map<std::string, Upload> uploads;  // by folded name
    };

    struct Presence
    {
        uint64_t connection = 0;  // serial
        uint32_t appId = 0;
        std::string personaName;
        std::string region;
        std::vector<SteamKit::Protocol::KeyValue> richPresence;
    };

    // Sockets
    void Accept();
    void ReadFrom(Connection& connection);
    void WriteTo(Connection& connection);
    void Tick(Connection& connection);
    void CloseFinished();
    void ReadDatagrams();

    // Frames
    void HandleFrame(Connection& connection, const SteamKit::Protocol::Frame& frame);
    void RefuseFrame(Connection& connection, uint32_t callId, SteamKit::Protocol::FrameError error);
    void HandleHello(Connection& connection, const SteamKit::Protocol::Frame& frame);
    // The answer body of a call of a logged-in connection; nothing when its body is refused.
    // The notices it causes go to `deliveries`, sent after the answer.
    std::optional<std::vector<uint8_t>> HandleCall(Connection& connection,
                                                   const SteamKit::Protocol::Frame& frame,
                                                   Deliveries& deliveries);
    std::optional<std::vector<uint8_t>> HandleLobbyCall(Connection& connection,
                                                        const SteamKit::Protocol::Frame& frame,
                                                        Deliveries& deliveries);
    std::optional<std::vector<uint8_t>> HandleDatagramCall(Connection& connection,
                                                           const SteamKit::Protocol::Frame& frame);
    std::optional<std::vector<uint8_t>> HandleFileCall(Connection& connection,
                                                       const SteamKit::Protocol::Frame& frame);
    // Statistics, achievements and leaderboards: writes only for the connection's user.
    std::optional<std::vector<uint8_t>> HandleStatsCall(Connection& connection,
                                                        const SteamKit::Protocol::Frame& frame);
    SteamKit::Protocol::UserStatsAnswer StatsOf(uint64_t userId, bool local);
    std::optional<std::vector<uint8_t>> HandleLeaderboardCall(
        Connection& connection, const SteamKit::Protocol::Frame& frame);
    void Send(Connection& connection, SteamKit::Protocol::FrameKind kind, uint32_t callId,
              const std::vector<uint8_t>& body);
    void Deliver(const Deliveries& deliveries);

    // Users
    void LogOff(Connection& connection);
    void NotifyPersona(uint64_t userId, uint32_t changeFlags);
    SteamKit::Protocol::GetFriendsAnswer FriendsOf(uint64_t userId);
    bool AreFriends(uint64_t user, uint64_t other);
    bool WithinDistance(uint64_t searcher, uint64_t owner,
                        SteamKit::Protocol::LobbyDistance distance) const;
    Connection* FindConnection(uint64_t serial);

    const Clock& m_clock;
    // The database is used by this class on the thread that runs RunOnce and by the HTTP side
    // on its own threads. One SQLite connection serves both, so each holds this mutex for the
    // whole of its use, transaction included: a request of either side then never runs inside
    // the other's transaction. RunOnce holds it for all it serves after each poll, never while
    // it waits; the HTTP side holds it only for its statements, not while it reads a body.
    std::mutex m_databaseMutex;
    OnlineDatabase m_database;        // guarded by m_databaseMutex
    Seed m_seed;                      // written by Start only, before the HTTP side runs
    std::set<uint32_t> m_moderators;  // account ids of the seed's moderators; set by Start
    LobbyManager m_lobbies;
    // The room of the largest list answer sent so far, taken again by the next list.
    std::vector<uint8_t> m_listRoom;
    int m_listenFd = -1;
    uint16_t m_port = 0;
    uint64_t m_nextSerial = 1;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::map<uint64_t, Presence> m_presence;  // by user Steam id
    // Datagram identity: one outstanding token per user, the source each token was seen from.
    std::unique_ptr<SteamKit::UdpDatagramEndpoint> m_udp;
    std::map<uint64_t, uint64_t> m_tokens;                              // token -> user Steam id
    std::map<uint64_t, SteamKit::DatagramAddress> m_datagramEndpoints;  // by user Steam id
    uint64_t m_refusedDatagrams = 0;
    // The HTTP side; stopped before the database closes.
    ReportServer m_reports{m_database, m_databaseMutex, m_seed, m_clock};
};
}  // namespace Afl2Online
