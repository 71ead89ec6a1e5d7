// A station of a peer-to-peer session for the multi-process tests: one process that hosts a
// session on the local network over the Steam transport's UDP sockets, joins one at a host's
// address, or seeks one through the shared broadcast port and joins the host that answers. Once
// the session has all its members, every member sends each other member `--count` reliable
// game-data messages, numbered from 1, and checks that those it receives arrive once each and in
// order. It pumps the transport and the session itself, as the session thread would, every
// millisecond.
//
// With --online (and --user, and for a joiner --lobby) it logs in to the online service, the host
// creates a match lobby and the joiners enter it, and the session runs in that lobby over the
// service's peer-to-peer networking between Steam ids; the station reports the lobby's owner
// whenever it changes.
//
//   afl2_session_station host|join|seek [--host ADDRESS] [--members M] [--count N]
//                        [--rate PER_SECOND] [--lan-port PORT] [--loss RATE[:SEED]]
//                        [--timeout SECONDS] [--online HOST:PORT --user NAME [--lobby ID]]
//                        [--trace stderr]
//
// Its standard output, one line each, flushed at once:
//   lobby <id>                (online) the lobby the station created or entered
//   owner <address>           (online) the lobby's owner, as a peer address, when it changes
//   address <text>            the station's own address, once hosting or joining
//   peer <id>                 the station's own peer id, once it has one
//   sent <n>                  every 50 messages sent
//   received all from <id>    every message of that member arrived
//   done <id>                 that member received every message of ours
//   migrated <old> <new>      the host changed
//   found <address>           (seek) the host that answered first
//   result ok=<0|1> role=<role> id=<id> host=<host id> sent=<n> received=<n> peers=<m>
//          duplicates=<n> out_of_order=<n> lost=<n> migrations=<n> reason=<word>
// The exit code is 0 when the result is ok, 1 when it is not, 2 on bad arguments.

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/debug/tracehandlers.h"
#include "engine/platform/recursivemutex.h"
#include "kits/steam/datagram/lossydatagramendpoint.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steammatchmaking.h"
#include "kits/steam/steamutils.h"
#include "shared/network/session/session.h"
#include "shared/network/steam/steamaddress.h"
#include "shared/network/steam/steamservice.h"
#include "shared/network/steam/steamsessionplatform.h"
#include "shared/network/steam/steamtransport.h"

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int32_t kDataChannel = 1;
constexpr int32_t kDoneChannel = 2;
// Messages sent per pass while sending without a rate; a pass is about a millisecond.
constexpr uint32_t kMessagesPerPass = 2;
// How long a station that is done keeps pumping, so that its last packets are acknowledged.
constexpr auto kLinger = std::chrono::milliseconds(1500);

struct Options
{
    std::string role;
    std::string host;
    uint32_t members = 2;
    uint32_t count = 1000;
    uint16_t lanPort = Net::SteamService::SocketInterface::DefaultBroadcastPort();
    uint32_t rate = 0;  // messages a second; 0: kMessagesPerPass each pass
    int timeoutSeconds = 30;
    // With the online service: its address, the user to log in as, and (join) the lobby.
    std::string serviceHost;
    uint16_t servicePort = 0;
    std::string user;
    uint64_t lobby = 0;
};

bool ParseNumber(const char* text, unsigned long limit, unsigned long& out)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value > limit)
    {
        return false;
    }
    out = value;
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    if (argc < 2)
    {
        return false;
    }
    options.role = argv[1];
    if (options.role != "host" && options.role != "join" && options.role != "seek")
    {
        return false;
    }
    for (int i = 2; i < argc; i += 2)
    {
        if (i + 1 >= argc)
        {
            return false;
        }
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        unsigned long number = 0;
        if (name == "--host")
        {
            options.host = value;
        }
        else if (name == "--members" && ParseNumber(value, 64, number) && number >= 1)
        {
            options.members = static_cast<uint32_t>(number);
        }
        else if (name == "--count" && ParseNumber(value, 1'000'000, number))
        {
            options.count = static_cast<uint32_t>(number);
        }
        else if (name == "--lan-port" && ParseNumber(value, 65535, number) && number != 0)
        {
            options.lanPort = static_cast<uint16_t>(number);
        }
        else if (name == "--loss" && SteamKit::ParseDatagramLoss(value))
        {
            // The kit's test switch, read when the sockets open.
            setenv(SteamKit::kDatagramLossVariable, value, 1);
        }
        else if (name == "--online" && std::strchr(value, ':') != nullptr &&
                 ParseNumber(std::strrchr(value, ':') + 1, 65535, number) && number != 0)
        {
            options.serviceHost.assign(value, std::strrchr(value, ':'));
            options.servicePort = static_cast<uint16_t>(number);
        }
        else if (name == "--user" && *value != '\0')
        {
            options.user = value;
        }
        else if (name == "--lobby" && ParseNumber(value, ULONG_MAX, number) && number != 0)
        {
            options.lobby = number;
        }
        else if (name == "--trace" && std::strcmp(value, "stderr") == 0)
        {
            dbTrace::SetEchoToStderr(true);
        }
        else if (name == "--rate" && ParseNumber(value, 100'000, number))
        {
            options.rate = static_cast<uint32_t>(number);
        }
        else if (name == "--timeout" && ParseNumber(value, 3600, number) && number != 0)
        {
            options.timeoutSeconds = static_cast<int>(number);
        }
        else
        {
            return false;
        }
    }
    const bool online = !options.serviceHost.empty();
    if (online && (options.user.empty() || options.role == "seek" ||
                   (options.role == "join" && options.lobby == 0)))
    {
        return false;
    }
    return options.role != "join" || !options.host.empty();
}

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Accepts every joiner.
class AcceptAll final : public Net::Session::ConnectionCallback
{
public:
    bool ValidateCustomData(const std::vector<uint8_t>&, uint64_t, uint32_t,
                            Net::SessionReason&) override
    {
        return true;
    }
};

// A message's bytes: its number (u32) and its sender's peer id (u16), little-endian, then
// filler up to 16 bytes.
std::vector<uint8_t> DataBytes(uint32_t number, uint16_t sender)
{
    std::vector<uint8_t> bytes(16, 0x5A);
    for (int i = 0; i < 4; ++i)
    {
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(number >> (8 * i));
    }
    bytes[4] = static_cast<uint8_t>(sender);
    bytes[5] = static_cast<uint8_t>(sender >> 8);
    return bytes;
}

// What the station saw of one other member.
struct Member
{
    uint32_t lastNumber = 0;  // the highest number received in order
    bool done = false;        // it received everything from us
    bool gone = false;
};

class Station
{
public:
    explicit Station(const Options& options) : m_options(options) {}

    int Run()
    {
        std::string own;
        if (!Open(own))
        {
            return Finish(false, m_failure ? m_failure : "open");
        }
        if (m_options.role == "host")
        {
            if (!m_session->Host(own, m_lobby, {'h'}))
            {
                return Finish(false, "host");
            }
            m_session->SetSessionData({'s', 't', 'a', 't', 'i', 'o', 'n'});
            m_session->SetVisible(true);
            Say("address %s", own.c_str());
        }
        else if (m_options.role == "join")
        {
            if (!m_session->Connect(m_options.host, m_lobby, {'j'}))
            {
                return Finish(false, "connect");
            }
            Say("address %s", own.c_str());
        }
        const auto deadline = Clock::now() + std::chrono::seconds(m_options.timeoutSeconds);
        while (Clock::now() < deadline)
        {
            Pump();
            if (m_failure)
            {
                return Finish(false, m_failure);
            }
            if (m_options.role == "seek" && !m_joining)
            {
                if (m_found.empty())
                {
                    continue;
                }
                if (!m_session->Connect(m_found, m_lobby, {'j'}))
                {
                    return Finish(false, "connect");
                }
                m_joining = true;
                Say("address %s", own.c_str());
            }
            Exchange();
            if (Complete())
            {
                m_complete = true;
                return Finish(m_duplicates == 0 && m_outOfOrder == 0, "complete");
            }
        }
        return Finish(false, "timeout");
    }

private:
    // The transport and the session; `own` gets the station's session address. On the local
    // network over sockets of the station's own; with the service, after logging in and
    // creating (host) or entering (join) the lobby, over the Steam service's peer-to-peer
    // networking.
    bool Open(std::string& own)
    {
        if (m_options.serviceHost.empty())
        {
            auto sockets = Net::SteamService::SocketInterface::OpenUdp(m_options.lanPort);
            if (!sockets->GetLocalAddress())
            {
                return false;
            }
            m_transport = std::make_unique<Net::SteamTransport>(nullptr, std::move(sockets));
        }
        else
        {
            if (!LogIn())
            {
                return false;
            }
            m_transport = std::make_unique<Net::SteamTransport>(nullptr);
            m_platform = std::make_unique<Net::SteamSessionPlatform>(m_transport.get());
        }
        m_transport->SetLock(&m_lock);
        m_session = std::make_unique<Net::Session>(
            Net::SessionContext{m_transport.get(), &m_lock, m_platform.get()});
        m_session->Reset(Net::SessionReason::Success());
        m_session->Initialize(&m_callback);
        if (!m_platform)
        {
            own = m_transport->GetLocalLanAddress()->ToString();
            return true;
        }
        own = Net::SteamAddress(Net::SteamService::GetLocalSteamID(),
                                Net::SteamAddress::kChannelMatch)
                  .ToString();
        return EnterLobby();
    }

    // Logs in to the service and starts the Steam service layer.
    bool LogIn()
    {
        // The service's local-network sockets take the broadcast port from the environment.
        setenv(Net::SteamService::SocketInterface::kBroadcastPortVariable,
               std::to_string(m_options.lanPort).c_str(), 1);
        SteamKit::SetOnlineService(m_options.serviceHost, m_options.servicePort, m_options.user);
        SteamAPI_Init();
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!SteamKit::IsOnline() && Clock::now() < deadline)
        {
            SteamAPI_RunCallbacks();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!SteamKit::IsOnline())
        {
            m_failure = "login";
            return false;
        }
        m_service.reset(Net::SteamService::CreateServiceSet());
        if (!m_service || !Net::SteamService::Get())
        {
            m_failure = "service";
            return false;
        }
        return true;
    }

    // The result of an asynchronous Steam call, pumping meanwhile; false after 10 s or when it
    // failed.
    template <class Record>
    bool Await(SteamAPICall_t call, Record& record)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline)
        {
            bool failed = false;
            if (SteamUtils()->GetAPICallResult(call, &record, sizeof(record), Record::k_iCallback,
                                               &failed))
            {
                return !failed;
            }
            SteamAPI_RunCallbacks();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // The host creates the match lobby, a joiner enters the one it was given; both then know it.
    bool EnterLobby()
    {
        ISteamMatchmaking* matchmaking = SteamMatchmaking();
        if (m_options.role == "host")
        {
            LobbyCreated_t created;
            if (!Await(matchmaking->CreateLobby(k_ELobbyTypePublic, 4), created) ||
                created.m_eResult != k_EResultOK)
            {
                m_failure = "lobby";
                return false;
            }
            m_lobby = created.m_ulSteamIDLobby;
        }
        else
        {
            LobbyEnter_t entered;
            if (!Await(matchmaking->JoinLobby(CSteamID(m_options.lobby)), entered) ||
                entered.m_EChatRoomEnterResponse != k_EChatRoomEnterResponseSuccess)
            {
                m_failure = "lobby";
                return false;
            }
            m_lobby = m_options.lobby;
        }
        Net::SteamService::Get()->AddKnownLobby(CSteamID(m_lobby),
                                                Net::SteamService::kKnownLobbyMatch);
        Say("lobby %llu", static_cast<unsigned long long>(m_lobby));
        return true;
    }

    // Prints the lobby's owner, as a peer address, whenever it changes.
    void ReportLobbyOwner()
    {
        CSteamID owner;
        if (!Net::SteamService::Get()->GetKnownLobbyOwner(CSteamID(m_lobby), owner) ||
            owner == m_lobbyOwner)
        {
            return;
        }
        m_lobbyOwner = owner;
        Say("owner %s",
            Net::SteamAddress(owner, Net::SteamAddress::kChannelMatch).ToString().c_str());
    }

    // One pass, as the session thread makes it, then the events.
    void Pump()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m_service)
        {
            SteamAPI_RunCallbacks();
            ReportLobbyOwner();
        }
        m_transport->Process();
        m_session->Update();
        m_transport->Update();
        while (Net::SessionEventPtr event = m_session->GetEvent())
        {
            Handle(*event);
        }
        const uint16_t id = m_session->GetLocalPeerId();
        if (id != 0 && id != m_reportedId)
        {
            m_reportedId = id;
            Say("peer %u", static_cast<unsigned>(id));
        }
    }

    void Handle(const Net::SessionEvent& event)
    {
        using Net::SessionEvent;
        switch (event.GetType())
        {
            case SessionEvent::kNewPeerAccepted:
            {
                const auto& accepted = static_cast<const Net::NewPeerAcceptedEventEx&>(event);
                if (!accepted.peer.isLocal)
                {
                    m_members.try_emplace(accepted.peer.id);
                }
                break;
            }
            case SessionEvent::kPeerDisconnection:
            {
                const auto& left = static_cast<const Net::PeerDisconnectionEvent&>(event);
                if (left.peer.isLocal)
                {
                    m_failure = "disconnected";
                }
                else if (auto found = m_members.find(left.peer.id); found != m_members.end())
                {
                    found->second.gone = true;
                    // Members leave when they are done too: only losses before that count.
                    m_lost += m_complete ? 0 : 1;
                }
                break;
            }
            case SessionEvent::kGameDataReceived:
                Receive(static_cast<const Net::GameDataReceivedEvent&>(event));
                break;
            case SessionEvent::kPeerHostMigration:
            {
                const auto& moved = static_cast<const Net::PeerHostMigrationEvent&>(event);
                ++m_migrations;
                Say("migrated %u %u", static_cast<unsigned>(moved.oldHost.id),
                    static_cast<unsigned>(moved.newHost.id));
                break;
            }
            case SessionEvent::kSessionFound:
            {
                const auto& found = static_cast<const Net::SessionFoundEvent&>(event);
                if (found.hostAddress && m_found.empty())
                {
                    m_found = found.hostAddress->ToString();
                    Say("found %s", m_found.c_str());
                }
                break;
            }
            case SessionEvent::kConnection:
            {
                const auto& connection = static_cast<const Net::ConnectionEvent&>(event);
                if (connection.reason.code != Net::SessionReason::kSuccess)
                {
                    m_failure = "connection";
                }
                break;
            }
            default:
                break;
        }
    }

    void Receive(const Net::GameDataReceivedEvent& event)
    {
        Member& member = m_members[event.source.id];
        if (event.channel == kDoneChannel)
        {
            member.done = true;
            Say("done %u", static_cast<unsigned>(event.source.id));
            return;
        }
        if (event.channel != kDataChannel || event.data.size() < 6)
        {
            return;
        }
        uint32_t number = 0;
        for (int i = 0; i < 4; ++i)
        {
            number |= static_cast<uint32_t>(event.data[static_cast<size_t>(i)]) << (8 * i);
        }
        const uint16_t sender = static_cast<uint16_t>(event.data[4] | (event.data[5] << 8));
        ++m_received;
        if (sender != event.source.id || number > member.lastNumber + 1)
        {
            ++m_outOfOrder;
        }
        else if (number <= member.lastNumber)
        {
            ++m_duplicates;
            return;
        }
        member.lastNumber = number;
        if (member.lastNumber == m_options.count)
        {
            Say("received all from %u", static_cast<unsigned>(event.source.id));
            m_session->SendData(event.source.id, kDoneChannel, Net::Session::kReliableSequenced,
                                {1});
        }
    }

    bool HasAllMembers() const
    {
        return m_session->GetState() == Net::Session::STATE_CONNECTED &&
               m_session->GetLocalPeerId() != 0 && m_members.size() + 1 >= m_options.members;
    }

    // Sends the next messages to every other member once all of them are there.
    void Exchange()
    {
        if (m_sent >= m_options.count || (m_sent == 0 && !HasAllMembers()))
        {
            return;
        }
        const uint16_t id = m_session->GetLocalPeerId();
        uint32_t due = m_sent + kMessagesPerPass;
        if (m_options.rate != 0)
        {
            if (m_sent == 0)
            {
                m_sendStart = Clock::now();
            }
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_sendStart);
            due = 1 + static_cast<uint32_t>(elapsed.count() * m_options.rate / 1000);
        }
        while (m_sent < due && m_sent < m_options.count)
        {
            if (!m_session->SendData(0, kDataChannel, Net::Session::kReliableSequenced,
                                     DataBytes(m_sent + 1, id)))
            {
                m_failure = "send";
                return;
            }
            ++m_sent;
            if (m_sent % 50 == 0)
            {
                Say("sent %u", m_sent);
            }
        }
    }

    // Everything sent, everything received from every member still there, and every member
    // still there received everything from us.
    bool Complete() const
    {
        if (m_sent < m_options.count || !HasAllMembers())
        {
            return false;
        }
        for (const auto& [id, member] : m_members)
        {
            if (!member.gone && (!member.done || member.lastNumber < m_options.count))
            {
                return false;
            }
        }
        return true;
    }

    // Prints the result line (the session as it was when the station finished), then leaves.
    int Finish(bool ok, const char* reason)
    {
        const unsigned id = m_session ? m_session->GetLocalPeerId() : 0;
        const unsigned host = m_session ? m_session->GetHostPeerId() : 0;
        Say("result ok=%d role=%s id=%u host=%u sent=%u received=%u peers=%zu duplicates=%u "
            "out_of_order=%u lost=%u migrations=%u reason=%s",
            ok ? 1 : 0, m_options.role.c_str(), id, host, m_sent, m_received, m_members.size(),
            m_duplicates, m_outOfOrder, m_lost, m_migrations, reason);
        if (m_session)
        {
            // What the others still need from us (acknowledgements, resends) goes out first.
            const auto lingerEnd = Clock::now() + (m_complete ? kLinger : Clock::duration{});
            while (Clock::now() < lingerEnd)
            {
                Pump();
            }
            m_session->Disconnect(Net::SessionReason::Success());
            for (int pass = 0; pass < 5; ++pass)
            {
                Pump();
            }
        }
        m_session.reset();
        m_platform.reset();
        m_transport.reset();
        if (m_service)
        {
            m_service.reset();
            SteamAPI_Shutdown();
        }
        return ok ? 0 : 1;
    }

    Options m_options;
    Plat::RecursiveMutex m_lock;
    AcceptAll m_callback;
    std::unique_ptr<Net::ServiceInterface> m_service;  // with the online service
    std::unique_ptr<Net::SteamTransport> m_transport;
    std::unique_ptr<Net::SteamSessionPlatform> m_platform;
    std::unique_ptr<Net::Session> m_session;
    uint64_t m_lobby = 0;
    CSteamID m_lobbyOwner;

    std::map<uint16_t, Member> m_members;
    uint16_t m_reportedId = 0;
    uint32_t m_sent = 0;
    Clock::time_point m_sendStart;
    uint32_t m_received = 0;
    uint32_t m_duplicates = 0;
    uint32_t m_outOfOrder = 0;
    uint32_t m_lost = 0;
    uint32_t m_migrations = 0;
    std::string m_found;
    bool m_complete = false;
    bool m_joining = false;  // a seeker that found its host
    const char* m_failure = nullptr;
};
}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fprintf(
            stderr,
            "usage: %s host|join|seek [--host ADDRESS] [--members M] [--count N] "
            "[--rate PER_SECOND] [--lan-port PORT] [--loss RATE[:SEED]] [--timeout SECONDS] "
            "[--online HOST:PORT --user NAME [--lobby ID]]\n",
            argv[0]);
        return 2;
    }
    Station station(options);
    return station.Run();
}
