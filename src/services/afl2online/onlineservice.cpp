/*
 * Runs the online service on one poll loop: RunOnce accepts connections, reads their frames,
 * answers them, and sends heartbeats and notices. A frame goes from ReadFrom through HandleFrame
 * to HandleCall and the handler of its group, which gives back the body of the answer and may fill
 * a list of notices for other users. Sending means appending to a connection's `out` buffer, which
 * WriteTo empties later in the turn, and ending a connection means marking it `dead` or `closing`
 * until CloseFinished removes it. m_presence ties a logged-in user to the serial of one
 * connection; lobbies, persona notices and datagram endpoints rest on it. Start must succeed
 * before RunOnce does anything, and m_databaseMutex is held for the whole turn except the wait in
 * poll.
 */
#include "services/afl2online/onlineservice.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kits/steam/steamid.h"
#include "services/afl2online/namefolding.h"

namespace Afl2Online
{
namespace
{
using namespace SteamKit::Protocol;

// A connection asked to close is given this long to take what was queued for it.
constexpr int64_t kClosingGraceMs = 2000;
// Uploads of files not finished that one connection may hold at once.
constexpr size_t kMaxUploads = 4;
// Connections served at once; one more is closed as soon as it is accepted.
constexpr size_t kMaxConnections = 256;
// A peer that lets this much pile up unread is dropped.
constexpr size_t kMaxQueuedBytes = size_t{32} * 1024 * 1024;

// Gives the body alone; the kind and the call id are added when Send hands these bytes to
// WriteFrame.
template <typename Body>
std::vector<uint8_t> Encode(const Body& body)
{
    std::vector<uint8_t> bytes;
    WriteBody(bytes, body);
    return bytes;
}

// F_SETFL replaces the whole set of status flags, so the present ones are read first and
// O_NONBLOCK is added to them.
bool SetNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// The folded name of a file for every storage call; nothing for a name over 260 bytes, an
// empty one or one that is not UTF-8.
std::optional<std::string> FileKey(const std::string& name)
{
    if (name.empty() || name.size() > kMaxFileNameBytes)
    {
        return std::nullopt;
    }
    std::optional<std::string> folded = FoldName(name);
    // Folding may change the length of a name, so the limit is tested again on the folded form,
    // which is the one used as the key.
    if (folded && folded->size() > kMaxFileNameBytes)
    {
        return std::nullopt;
    }
    return folded;
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}
}  // namespace

// Takes an IPv4 address and a port and refuses any address that is not loopback. `port` is written
// on success alone, but `address` is already set when the loopback test refuses it, so use neither
// unless the answer is true.
bool ParseListenAddress(std::string_view text, uint32_t& address, uint16_t& port,
                        std::string& error)
{
    const size_t colon = text.rfind(':');
    in_addr parsed{};
    const std::string host(text.substr(0, colon == std::string_view::npos ? 0 : colon));
    const std::string_view portText =
        colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    uint16_t parsedPort = 0;
    if (colon == std::string_view::npos || inet_pton(AF_INET, host.c_str(), &parsed) != 1 ||
        !ParsePort(portText, parsedPort))
    {
        error = "the listen address \"" + std::string(text) + "\" is not A.B.C.D:PORT";
        return false;
    }
    address = ntohl(parsed.s_addr);
    if ((address >> 24) != 127)
    {
        error = "the listen address " + host + " is outside 127.0.0.0/8: the service listens " +
                "on this machine only";
        return false;
    }
    port = parsedPort;
    return true;
}

// Accepts decimal digits and nothing else: from_chars skips no white space and takes no sign for
// an unsigned value, and `stop` must reach the end. "65535" passes, while "65536", "80x", "+80"
// and an empty text fail and leave `port` untouched. "0" passes too; Start then listens on a port
// the system picks.
bool ParsePort(std::string_view text, uint16_t& port)
{
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, problem] = std::from_chars(text.data(), end, value);
    if (text.empty() || problem != std::errc() || stop != end || value > 65535)
    {
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

// The reverse of AccountIdOf. The database keeps the 32-bit account id, while the wire, m_presence
// and the lobbies use the 64-bit id built here.
uint64_t UserSteamId(uint32_t accountId)
{
    return CSteamID(accountId, CSteamID::kDefaultUserInstance, CSteamID::kAccountTypeIndividual,
                    CSteamID::kUniversePublic)
        .ToUint64();
}

// Answers 0 for an id of another type, universe or instance, such as the clan ids FriendsOf
// builds. Callers take 0 to mean that no user is named, so an id of the wrong sort is not mistaken
// for the user who has the same low 32 bits.
uint32_t AccountIdOf(uint64_t steamId)
{
    const CSteamID id(steamId);
    return id.GetAccountType() == CSteamID::kAccountTypeIndividual &&
                   id.GetUniverse() == CSteamID::kUniversePublic &&
                   id.GetAccountInstance() == CSteamID::kDefaultUserInstance
               ? id.GetAccountID()
               : 0;
}

// The lobbies decide friendship and distance through these two callbacks. Both lambdas hold
// `this`, so the service must stay at its address as long as m_lobbies may call them.
OnlineService::OnlineService(const Clock& clock)
    : m_clock(clock),
      m_lobbies([this](uint64_t user, uint64_t other) { return AreFriends(user, other); },
                [this](uint64_t searcher, uint64_t owner, LobbyDistance distance)
                { return WithinDistance(searcher, owner, distance); })
{
}

// Stop may already have run, by a caller or by a failed Start. A second run finds the lists empty
// and m_listenFd at -1, so no descriptor is closed twice.
OnlineService::~OnlineService()
{
    Stop();
}

// Goes from what can fail without a trace to what must be undone: the address and the seed are
// parsed before anything is opened, a database failure closes the database, and later failures go
// through Stop. `error` holds the reason whenever the answer is false.
bool OnlineService::Start(const ServiceOptions& options, std::string& error)
{
    uint32_t address = 0;
    uint16_t port = 0;
    if (!ParseListenAddress(options.listen, address, port, error))
    {
        return false;
    }
    if (!options.seedFile.empty())
    {
        std::ifstream in(options.seedFile, std::ios::binary);
        if (!in)
        {
            error = "cannot read the seed file " + options.seedFile;
            return false;
        }
        std::ostringstream whole;
        whole << in.rdbuf();
        const std::string text = whole.str();
        std::string problem;
        if (!ParseSeed(text, m_seed, problem))
        {
            error = options.seedFile + ": " + problem;
            return false;
        }
    }
    // The error is dropped on purpose: if the folder could not be made, opening the database
    // inside it fails next and reports the problem.
    std::error_code ignored;
    std::filesystem::create_directories(options.dataFolder, ignored);
    if (!m_database.Open(options.dataFolder + "/afl2online.db", error) ||
        !m_database.ApplySeed(m_seed, error))
    {
        m_database.Close();
        return false;
    }
    // The names are looked up after ApplySeed, so that users whom the seed has just added are
    // found. A name without a user is skipped. The set holds account ids, which
    // HandleLeaderboardCall compares with the uploader's.
    m_moderators.clear();
    for (const std::string& name : m_seed.moderators)
    {
        if (const std::optional<UserRecord> user = m_database.FindUserByName(name))
        {
            m_moderators.insert(user->id);
        }
    }

    // SOCK_CLOEXEC keeps the listener from leaking into a program started by this process, where
    // it would hold the port open.
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(address);
    bound.sin_port = htons(port);
    // getsockname reads this as the room in `bound` and writes back the length of the address.
    socklen_t size = sizeof(bound);
    // Reusing the address lets a service started again take its port back at once.
    if (m_listenFd < 0 ||
        setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse)) != 0 ||
        bind(m_listenFd, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)) != 0 ||
        listen(m_listenFd, 64) != 0 || !SetNonBlocking(m_listenFd) ||
        getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&bound), &size) != 0)
    {
        // The message is built before Stop, because the calls Stop makes could change errno.
        error = "cannot listen on " + options.listen + ": " + std::strerror(errno);
        Stop();
        return false;
    }
    // getsockname has overwritten `bound`, so this is the real port even when the options asked
    // for port 0.
    m_port = ntohs(bound.sin_port);
    std::string udpError;
    // Port 0 lets the system choose the UDP port. Clients need not know it beforehand: it is
    // handed to them together with their datagram token.
    m_udp = SteamKit::UdpDatagramEndpoint::Open({address, 0}, &udpError);
    if (!m_udp)
    {
        error = "cannot open the UDP endpoint: " + udpError;
        Stop();
        return false;
    }
    // The news feed is the file news.xml beside the seed file.
    m_reports.SetNewsFeedFile(
        options.seedFile.empty()
            ? std::string()
            : (std::filesystem::path(options.seedFile).parent_path() / "news.xml").string());
    if (!options.seedFile.empty())
    {
        // The files of "/files/" lie in the folder "files" beside the seed file.
        m_reports.ServeFiles(
            (std::filesystem::path(options.seedFile).parent_path() / "files").string(),
            options.cutAfterBytes);
    }
    // The HTTP side is optional. Without a port in the options it is not started, and Start still
    // succeeds.
    if (options.httpPort && !m_reports.Start(address, *options.httpPort, error))
    {
        Stop();
        return false;
    }
    // Written last, when the listener, the UDP endpoint and the HTTP side, if wanted, are open, so
    // whoever reads the new file can connect at once. The number is the port really bound, which
    // matters when the system chose it.
    std::ofstream ports(options.dataFolder + "/ports", std::ios::trunc);
    ports << m_port << "\n";
    // Flushing brings a failed open or write to light here rather than in the destructor, where it
    // would go unnoticed.
    if (!ports.flush())
    {
        error = "cannot write " + options.dataFolder + "/ports";
        Stop();
        return false;
    }
    return true;
}

// Ends everything without farewells: the sockets are closed directly and not through LogOff, so no
// persona or lobby notices go out and bytes still queued are dropped. The database is closed last,
// after what works with it is gone.
void OnlineService::Stop()
{
    // No request of the HTTP side runs from here on; it must not wait for the mutex held here.
    m_reports.Stop();
    std::lock_guard<std::mutex> lock(m_databaseMutex);
    for (auto& connection : m_connections)
    {
        close(connection->fd);
    }
    m_connections.clear();
    m_presence.clear();
    m_udp.reset();
    m_tokens.clear();
    m_datagramEndpoints.clear();
    if (m_listenFd >= 0)
    {
        close(m_listenFd);
        m_listenFd = -1;
    }
    m_database.Close();
}

// One turn of the loop: wait, accept, read, tick, write, then remove. `timeoutMs` bounds the wait,
// and so also how late heartbeats and the closing grace can be noticed on a quiet service. Without
// a listener it returns at once.
void OnlineService::RunOnce(int timeoutMs)
{
    if (m_listenFd < 0)
    {
        return;
    }
    std::vector<pollfd> fds;
    fds.push_back({m_listenFd, POLLIN, 0});
    fds.push_back({m_udp->GetDescriptor(), POLLIN, 0});
    for (const auto& connection : m_connections)
    {
        // A closing connection is no longer read. Its queued bytes still ask for POLLOUT, and poll
        // reports POLLHUP and POLLERR whether asked or not.
        short events = connection->closing ? 0 : POLLIN;
        if (!connection->out.empty())
        {
            events |= POLLOUT;
        }
        fds.push_back({connection->fd, events, 0});
    }
    // The listener and the UDP endpoint take the first two places, so fds[2] belongs to
    // m_connections[0], fds[3] to m_connections[1], and so on. This holds as long as nothing is
    // removed from m_connections before the loop below has ended: Accept appends at the end, and
    // CloseFinished removes after it.
    constexpr size_t kFirstConnection = 2;
    const int ready = poll(fds.data(), fds.size(), timeoutMs);
    // Taken after poll, so that whoever else needs the mutex is not kept out while the loop waits
    // for traffic.
    std::lock_guard<std::mutex> lock(m_databaseMutex);
    // After a timeout or a failed poll every `revents` is still 0, so nothing is read, yet the
    // ticks, writes and removals below run all the same. Silent connections are noticed that way.
    if (ready > 0)
    {
        if ((fds[0].revents & POLLIN) != 0)
        {
            Accept();
        }
        if ((fds[1].revents & POLLIN) != 0)
        {
            ReadDatagrams();
        }
    }
    // New connections are past the end of `fds`; they are read on the next turn.
    for (size_t i = kFirstConnection; i < fds.size(); ++i)
    {
        Connection& connection = *m_connections[i - kFirstConnection];
        // A hang-up or an error is also sent through ReadFrom, where recv returns 0 or fails and
        // the connection is marked dead in the one place that does so for reads.
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !connection.closing)
        {
            ReadFrom(connection);
        }
    }
    for (const auto& connection : m_connections)
    {
        Tick(*connection);
    }
    // Writing starts after every read and tick, so a notice that one connection caused for another
    // leaves in the same turn, whatever their order in the list. It also comes before
    // CloseFinished, which can then remove a closing connection whose last bytes have just gone.
    for (const auto& connection : m_connections)
    {
        WriteTo(*connection);
    }
    CloseFinished();
}

// Learns where a user's datagrams come from. HandleDatagramCall gave the user a token over the
// logged-in connection; a datagram holding exactly that token proves who sent it, and its source
// address is kept for RequestPeerEndpoint. The loop drains the endpoint until it would block or
// reports an error.
void OnlineService::ReadDatagrams()
{
    std::array<uint8_t, 64> buffer{};
    for (;;)
    {
        size_t size = 0;
        SteamKit::DatagramAddress from;
        const SteamKit::DatagramResult result = m_udp->Receive(buffer, &size, &from);
        if (result == SteamKit::DatagramResult::WouldBlock ||
            result == SteamKit::DatagramResult::Error)
        {
            return;
        }
        // Stays 0 unless the datagram was received well and has the exact size of a token.
        // HandleDatagramCall does not issue 0, so it can stand for "no token" below.
        uint64_t token = 0;
        if (result == SteamKit::DatagramResult::Ok && size == kDatagramTokenBytes)
        {
            std::memcpy(&token, buffer.data(), sizeof(token));
        }
        const auto found = m_tokens.find(token);
        if (token == 0 || found == m_tokens.end())
        {
            // An unknown token is counted and gets no reply, so a source learns nothing by trying
            // numbers.
            ++m_refusedDatagrams;
            continue;
        }
        // The token is used up: the source it came from is the user's endpoint.
        const uint64_t user = found->second;
        // A later token from the same user overwrites the endpoint, as when the user's address has
        // changed.
        m_datagramEndpoints[user] = from;
        m_tokens.erase(found);
        std::fprintf(stderr, "ONLINE -- user %llu sends datagrams from %s\n",
                     static_cast<unsigned long long>(user), from.ToString().c_str());
        // The same bytes go back from the service's UDP port, which shows the sender that the
        // datagram arrived. A repeat of it is refused above, because the token has been erased.
        m_udp->Send(from, std::span<const uint8_t>(buffer.data(), size));
    }
}

// Takes what is waiting until accept4 fails, normally because the queue is empty, which the
// non-blocking listener reports instead of waiting. Connections not taken now make poll return
// again.
void OnlineService::Accept()
{
    for (;;)
    {
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
        {
            return;
        }
        // One too many is accepted and then closed. Left in the queue, it would keep the listener
        // readable and make every poll return at once.
        if (m_connections.size() >= kMaxConnections)
        {
            close(fd);
            continue;
        }
        // Answers and notices are small frames that must not wait for more bytes to join them.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        // m_presence refers to a connection by this number and not by pointer. Numbers are not
        // reused, so an entry that has outlived its connection finds nothing instead of a
        // stranger.
        connection->serial = m_nextSerial++;
        connection->tracker.OnConnected(m_clock.NowMs());
        m_connections.push_back(std::move(connection));
    }
}

// Reads until the socket has no more or the connection is ending, and handles each whole frame as
// soon as it is there. A frame cut by the end of a read stays in the reader until the rest
// arrives.
void OnlineService::ReadFrom(Connection& connection)
{
    uint8_t buffer[16384];
    for (;;)
    {
        const ssize_t count = recv(connection.fd, buffer, sizeof(buffer), 0);
        // A count of 0 means that the peer has closed its side. EAGAIN, EWOULDBLOCK and EINTR are
        // no failure: the read stops here and poll reports the socket again if bytes remain.
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        {
            // Only a mark: the caller still holds a reference to this connection, so closing and
            // removing wait for CloseFinished.
            connection.dead = true;
            break;
        }
        if (count < 0)
        {
            break;
        }
        // Any bytes count as a sign of life, not just a finished frame, so a peer sending one
        // large frame slowly is not taken for silent.
        connection.tracker.OnHeard(m_clock.NowMs());
        connection.reader.Append({buffer, static_cast<size_t>(count)});
        Frame frame;
        FrameStatus status = FrameStatus::NeedMore;
        // One read may bring several frames. The two marks are tested before each of them because
        // handling a frame can end this very connection, and whatever follows in the reader must
        // then be left alone.
        while (!connection.closing && !connection.dead &&
               (status = connection.reader.Next(frame)) != FrameStatus::NeedMore)
        {
            if (status == FrameStatus::Frame)
            {
                HandleFrame(connection, frame);
            }
            else
            {
                // A bad frame does not end the loop by itself: the frames after it are still read
                // unless RefuseFrame has set `closing`.
                RefuseFrame(connection, connection.reader.GetRefusedCallId(),
                            connection.reader.GetError());
            }
        }
        if (connection.closing || connection.dead)
        {
            break;
        }
    }
}

// Sends as much as the socket takes. What is left stays in `out`, and RunOnce asks for POLLOUT as
// long as it is not empty. Closing connections are written too, since their last answer or notice
// is often the reason they are still open.
void OnlineService::WriteTo(Connection& connection)
{
    while (!connection.out.empty() && !connection.dead)
    {
        // MSG_NOSIGNAL makes a write to a peer that is gone fail with EPIPE; without it SIGPIPE
        // would by default end the whole process.
        const ssize_t sent =
            send(connection.fd, connection.out.data(), connection.out.size(), MSG_NOSIGNAL);
        if (sent < 0)
        {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            {
                connection.dead = true;
            }
            return;
        }
        // send may take just a part: of 10000 bytes queued and 4000 sent, 6000 move to the front
        // and the loop tries again.
        connection.out.erase(connection.out.begin(), connection.out.begin() + sent);
    }
}

// Asks the connection's tracker what its silence calls for. It runs after the reads of the turn,
// so bytes that have just arrived are counted before a connection is judged silent.
void OnlineService::Tick(Connection& connection)
{
    if (connection.dead || connection.closing)
    {
        return;
    }
    switch (connection.tracker.Tick(m_clock.NowMs()))
    {
        case LinkAction::SendHeartbeat:
            Send(connection, FrameKind::Heartbeat, 0, {});
            break;
        case LinkAction::Drop:
            std::fprintf(stderr, "ONLINE -- connection %llu silent for 5 s: dropped\n",
                         static_cast<unsigned long long>(connection.serial));
            connection.dead = true;
            // Logged off at once, so friends and lobby members get their notices in this turn's
            // writes. CloseFinished calls LogOff again, which then finds userId at 0 and does
            // nothing.
            LogOff(connection);
            break;
        case LinkAction::None:
        case LinkAction::Reconnect:
            break;
    }
}

// The one place where a running service removes connections. A dead one goes at once. A closing
// one goes when its queue is empty or its grace is over: closed at 10000 ms with bytes still
// queued, it stays at 11999 and goes at 12000.
void OnlineService::CloseFinished()
{
    const int64_t now = m_clock.NowMs();
    // The pointers stay good through the loop below, because the connections are held by
    // unique_ptr and the erase comes after it.
    std::vector<Connection*> finished;
    for (const auto& connection : m_connections)
    {
        if (connection->dead ||
            (connection->closing &&
             (connection->out.empty() || now - connection->closingSinceMs >= kClosingGraceMs)))
        {
            finished.push_back(connection.get());
        }
    }
    // Logging off tells others, which may find another connection dead: it goes next turn.
    for (Connection* connection : finished)
    {
        LogOff(*connection);
        close(connection->fd);
        // A descriptor of -1 marks the connection for the erase below, which goes by this mark and
        // not by `dead`, since LogOff may have marked others dead in the meantime.
        connection->fd = -1;
    }
    m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(),
                                       [](const std::unique_ptr<Connection>& connection)
                                       { return connection->fd < 0; }),
                        m_connections.end());
}

// Queues a frame and writes nothing to the socket, so it can be called from inside loops over
// connections or presences without any of them vanishing. For a dead connection it does nothing.
void OnlineService::Send(Connection& connection, FrameKind kind, uint32_t callId,
                         const std::vector<uint8_t>& body)
{
    if (!connection.dead && !WriteFrame(connection.out, kind, callId, body))
    {
        // Bodies are kept within a frame by their makers; one that is not is a fault here.
        std::fprintf(stderr, "ONLINE -- a frame of kind 0x%04x did not fit: not sent\n",
                     static_cast<unsigned>(kind));
        // The error frame carries the same call id, so the caller who waits for this answer gets
        // an end to the call.
        WriteErrorFrame(connection.out, callId, FrameError::BadBody);
    }
    // Measured after the frame was added, so the queue may pass the limit by that last frame.
    // LogOff is not called here because it sends notices itself and would come back into Send
    // while Deliver or NotifyPersona is still in its loop.
    if (connection.out.size() > kMaxQueuedBytes && !connection.dead)
    {
        std::fprintf(stderr, "ONLINE -- connection %llu reads too slowly: dropped\n",
                     static_cast<unsigned long long>(connection.serial));
        connection.dead = true;  // logged off by CloseFinished
    }
}

// Hands the notices the lobbies produced to the users they name, in the order of the list. A user
// who has no presence or whose connection is closing is passed over, and nothing is kept for
// later.
void OnlineService::Deliver(const Deliveries& deliveries)
{
    for (const Delivery& delivery : deliveries)
    {
        auto found = m_presence.find(delivery.userId);
        Connection* connection =
            found == m_presence.end() ? nullptr : FindConnection(found->second.connection);
        if (connection != nullptr && !connection->closing)
        {
            Send(*connection, FrameKind::Notice, 0, delivery.body);
        }
    }
}

// A plain search, which is enough for at most kMaxConnections entries. Null means that the
// connection with this serial has been removed, and callers must test for it.
OnlineService::Connection* OnlineService::FindConnection(uint64_t serial)
{
    for (const auto& connection : m_connections)
    {
        if (connection->serial == serial)
        {
            return connection.get();
        }
    }
    return nullptr;
}

// Answers a bad frame with an error and lets badFrames decide whether the connection has had its
// last chance. When it has, the user is logged off at once, while the socket stays open for the
// grace time so that the error frame can still reach the peer.
void OnlineService::RefuseFrame(Connection& connection, uint32_t callId, FrameError error)
{
    WriteErrorFrame(connection.out, callId, error);
    if (connection.badFrames.Record(error) == BadFrameAction::AnswerErrorAndClose)
    {
        std::fprintf(stderr, "ONLINE -- connection %llu closed after bad frames\n",
                     static_cast<unsigned long long>(connection.serial));
        connection.closing = true;
        connection.closingSinceMs = m_clock.NowMs();
        LogOff(connection);
    }
}

// Sorts frames into those that need no login and calls, which do. Answers and notices go from the
// service to clients alone, so receiving one is refused.
void OnlineService::HandleFrame(Connection& connection, const Frame& frame)
{
    switch (frame.kind)
    {
        // A heartbeat has done its work by arriving, since ReadFrom has already told the tracker.
        // An error frame gets no reply, or two sides could go on answering each other's errors.
        case FrameKind::Heartbeat:
        case FrameKind::Error:
            return;
        case FrameKind::Answer:
        case FrameKind::Notice:
            return RefuseFrame(connection, frame.callId, FrameError::UnexpectedKind);
        case FrameKind::Hello:
            return HandleHello(connection, frame);
        default:
            break;
    }
    // Everything below may take userId for a real user, and the handlers do so without testing it
    // again.
    if (connection.userId == 0)
    {
        return RefuseFrame(connection, frame.callId, FrameError::NotLoggedIn);
    }
    // One transaction a request; the answer goes before the notices the call caused.
    OnlineDatabase::Transaction transaction(m_database);
    Deliveries deliveries;
    std::optional<std::vector<uint8_t>> answer = HandleCall(connection, frame, deliveries);
    transaction.Commit();
    // There is no answer when the body could not be read or when no handler knows the kind, so an
    // unknown kind is refused as BadBody as well. The handlers read the body before they change
    // anything, so a refused call leaves no trace.
    if (!answer)
    {
        return RefuseFrame(connection, frame.callId, FrameError::BadBody);
    }
    Send(connection, FrameKind::Answer, frame.callId, *answer);
    if (frame.kind == FrameKind::RequestLobbyList)
    {
        // Send has copied the bytes into `out`, so the buffer can go back to m_listRoom, where the
        // next lobby list reuses its memory.
        m_listRoom = std::move(*answer);
    }
    Deliver(deliveries);
}

// Logs a connection in by user name. The order matters: an older login of the same user is ended
// first, then the presence is entered, then the answer is queued, and last the others are told
// that the user is online.
void OnlineService::HandleHello(Connection& connection, const Frame& frame)
{
    HelloRequest hello;
    // A connection keeps the user it logged in as; a second Hello on it is refused instead of
    // changing the user.
    if (connection.userId != 0)
    {
        return RefuseFrame(connection, frame.callId, FrameError::UnexpectedKind);
    }
    if (!ReadBody(frame.body, hello))
    {
        return RefuseFrame(connection, frame.callId, FrameError::BadBody);
    }
    std::optional<UserRecord> user;
    {
        OnlineDatabase::Transaction transaction(m_database);
        user = m_database.FindUserByName(hello.userName);
        transaction.Commit();
    }
    if (!user)
    {
        // An unknown name is a proper answer and no bad frame. The connection stays open without a
        // user and may send another Hello.
        HelloAnswer refused;
        refused.result = CallResult::AccountNotFound;
        return Send(connection, FrameKind::Answer, frame.callId, Encode(refused));
    }
    const uint64_t userId = UserSteamId(user->id);
    auto previous = m_presence.find(userId);
    if (previous != m_presence.end())
    {
        // The newest login wins: the older connection is told and closed.
        Connection* older = FindConnection(previous->second.connection);
        if (older != nullptr)
        {
            // Queued before the connection is closed, so the older client learns why. WriteTo
            // still sends it, since a closing connection is written until it is removed.
            Send(*older, FrameKind::Notice, 0, Encode(LoggedInElsewhereNotice{}));
            older->closing = true;
            older->closingSinceMs = m_clock.NowMs();
            LogOff(*older);
        }
        // Erased by key and not through `previous`: LogOff has usually removed the entry already,
        // which makes that iterator invalid. The erase still matters when the older connection was
        // not found.
        m_presence.erase(userId);
    }
    connection.userId = userId;
    m_presence[userId] = {connection.serial, hello.appId, user->personaName, user->region, {}};
    std::fprintf(stderr, "ONLINE -- connection %llu logged in as account %u\n",
                 static_cast<unsigned long long>(connection.serial), user->id);
    // The time is sent unsigned, so a clock set before 1970 is reported as 0 instead of wrapping
    // to a huge number.
    const HelloAnswer answer{
        CallResult::OK,    userId,
        user->personaName, user->country,
        user->region,      static_cast<uint64_t>(std::max<int64_t>(m_clock.NowSeconds(), 0)),
        GetHttpPort()};
    Send(connection, FrameKind::Answer, frame.callId, Encode(answer));
    // Must follow the entry in m_presence, from which NotifyPersona takes the online state and the
    // game.
    NotifyPersona(userId, kPersonaChangeComeOnline | kPersonaChangeStatus |
                              (hello.appId != 0 ? kPersonaChangeGamePlayed : 0));
}

// Takes the user out of everything tied to the login: unfinished uploads, presence, datagram
// endpoint, token and lobbies, and then tells the others. The socket is left open, so closing it
// stays with CloseFinished. It may be called more than once for a connection.
void OnlineService::LogOff(Connection& connection)
{
    if (connection.userId == 0)
    {
        return;
    }
    const uint64_t userId = connection.userId;
    // Cleared before any notice is sent, so another call for this connection returns above.
    connection.userId = 0;
    connection.uploads.clear();
    auto presence = m_presence.find(userId);
    // The presence may belong to another connection of the same user. Then that login is left
    // alone, with its lobbies and endpoint, and nobody is told that the user went offline.
    if (presence == m_presence.end() || presence->second.connection != connection.serial)
    {
        return;
    }
    const bool wasPlaying = presence->second.appId != 0;
    // Goes before the notices: NotifyPersona reads the state from m_presence and would otherwise
    // report the user as online, and Deliver would send the user notices about leaving. The game
    // is remembered above for the change flags.
    m_presence.erase(presence);
    m_datagramEndpoints.erase(userId);
    std::erase_if(m_tokens, [userId](const auto& entry) { return entry.second == userId; });
    Deliveries deliveries;
    m_lobbies.LeaveAll(userId, deliveries);
    Deliver(deliveries);
    NotifyPersona(userId, kPersonaChangeGoneOffline | kPersonaChangeStatus |
                              (wasPlaying ? kPersonaChangeGamePlayed : 0));
}

// Tells the users who have this one in their lists and are online. State and game come from
// m_presence and not from `changeFlags`, so callers must bring m_presence up to date first.
void OnlineService::NotifyPersona(uint64_t userId, uint32_t changeFlags)
{
    const uint32_t account = AccountIdOf(userId);
    const std::optional<UserRecord> user = m_database.FindUser(account);
    if (!user)
    {
        return;
    }
    auto presence = m_presence.find(userId);
    const bool online = presence != m_presence.end();
    for (const RelationshipRecord& record : m_database.ListedBy(account))
    {
        auto other = m_presence.find(UserSteamId(record.other));
        Connection* connection =
            other == m_presence.end() ? nullptr : FindConnection(other->second.connection);
        // Everybody with a relationship other than None is told, not friends alone. The notice
        // carries the relationship as the receiver's own list has it.
        if (connection == nullptr || connection->closing ||
            record.relationship == Relationship::None)
        {
            continue;
        }
        const PersonaChangedNotice notice{userId,
                                          changeFlags,
                                          user->personaName,
                                          online ? kPersonaOnline : kPersonaOffline,
                                          online ? presence->second.appId : 0,
                                          record.relationship};
        Send(*connection, FrameKind::Notice, 0, Encode(notice));
    }
}

// Looks in the list of `user` alone for `other` as a Friend; what the list of `other` says is not
// asked, so swapping the arguments can change the answer.
bool OnlineService::AreFriends(uint64_t user, uint64_t other)
{
    return m_database.RelationshipOf(AccountIdOf(user), AccountIdOf(other)) == Relationship::Friend;
}

// Judges by the searcher's region. If region A names B as close and C as far, a searcher in A
// reaches A with Close, A and B with the distance between Close and Far, and A, B and C with Far.
// The lists belong to the searcher's region, so A may reach B while B does not reach A.
bool OnlineService::WithinDistance(uint64_t searcher, uint64_t owner, LobbyDistance distance) const
{
    if (distance == LobbyDistance::Worldwide)
    {
        return true;
    }
    auto mine = m_presence.find(searcher);
    auto theirs = m_presence.find(owner);
    // Without a presence there is no region to compare. Worldwide is answered before this, since
    // it needs none.
    if (mine == m_presence.end() || theirs == m_presence.end())
    {
        return false;
    }
    const std::string& region = mine->second.region;
    const std::string& ownerRegion = theirs->second.region;
    if (region == ownerRegion)
    {
        return true;
    }
    auto declared = m_seed.regions.find(region);
    // A region the seed does not declare has no neighbours, so it reaches itself and nothing else
    // short of Worldwide.
    if (declared == m_seed.regions.end() || distance == LobbyDistance::Close)
    {
        return false;
    }
    return Contains(declared->second.close, ownerRegion) ||
           (distance == LobbyDistance::Far && Contains(declared->second.far, ownerRegion));
}

// Builds the friends and clans of a user, with online state and game taken from m_presence.
// Entries beyond kMaxFriends and kMaxClans are left out, which keeps the answer bounded.
GetFriendsAnswer OnlineService::FriendsOf(uint64_t userId)
{
    GetFriendsAnswer answer;
    const uint32_t account = AccountIdOf(userId);
    for (const RelationshipRecord& record : m_database.Relationships(account))
    {
        if (record.relationship == Relationship::None || answer.friends.size() == kMaxFriends)
        {
            continue;
        }
        const std::optional<UserRecord> other = m_database.FindUser(record.other);
        const uint64_t otherId = UserSteamId(record.other);
        auto presence = m_presence.find(otherId);
        const bool online = presence != m_presence.end();
        // A listed user whose record is not found still appears, with an empty name, so the
        // relationship is not hidden.
        answer.friends.push_back(
            {otherId, record.relationship, online ? kPersonaOnline : kPersonaOffline,
             online ? presence->second.appId : 0, other ? other->personaName : std::string()});
    }
    for (const ClanRecord& clan : m_database.ClansOf(account))
    {
        if (answer.clans.size() < kMaxClans)
        {
            answer.clans.push_back(
                {CSteamID(clan.id, 0, CSteamID::kAccountTypeClan, CSteamID::kUniversePublic)
                     .ToUint64(),
                 clan.name, clan.tag, clan.rank});
        }
    }
    return answer;
}

// Answers the calls about users and presence itself and passes the others on by group. No value
// means that the frame is refused, while a call that was understood but failed still has a body
// with its result. `deliveries` collects notices that HandleFrame sends after the answer.
std::optional<std::vector<uint8_t>> OnlineService::HandleCall(Connection& connection,
                                                              const Frame& frame,
                                                              Deliveries& deliveries)
{
    const uint64_t user = connection.userId;
    switch (frame.kind)
    {
        case FrameKind::GetFriends:
        {
            GetFriendsRequest request;
            if (!ReadBody(frame.body, request))
            {
                return std::nullopt;
            }
            return Encode(FriendsOf(user));
        }
        case FrameKind::RequestUserInformation:
        {
            RequestUserInformationRequest request;
            if (!ReadBody(frame.body, request))
            {
                return std::nullopt;
            }
            const uint32_t account = AccountIdOf(request.userId);
            // Account 0 stands for an id that names no user, so the database is not asked. The
            // answer repeats the requested id with `found` false and an empty name.
            const std::optional<UserRecord> found =
                account == 0 ? std::nullopt : m_database.FindUser(account);
            return Encode(RequestUserInformationAnswer{found.has_value(), request.userId,
                                                       found ? found->personaName : ""});
        }
        case FrameKind::SetPresence:
        {
            SetPresenceRequest request;
            if (!ReadBody(frame.body, request))
            {
                return std::nullopt;
            }
            // The changes are made on a copy, so a request that goes over the limit leaves the
            // stored keys as they were.
            std::vector<KeyValue> rich = m_presence[user].richPresence;
            for (const KeyValue& entry : request.entries)
            {
                auto found = std::find_if(rich.begin(), rich.end(),
                                          [&](const KeyValue& e) { return e.key == entry.key; });
                if (found != rich.end())
                {
                    rich.erase(found);
                }
                // An empty value deletes the key. Any other value is added at the end after the
                // old entry was erased, so a key is held once and a changed key moves to the back.
                if (!entry.value.empty())
                {
                    rich.push_back(entry);
                }
            }
            // Counted after all the changes, so with the maximum number of keys stored, a request
            // that deletes one and adds another still passes.
            if (rich.size() > kMaxPresenceKeys)
            {
                return Encode(ResultAnswer{CallResult::LimitExceeded});
            }
            m_presence[user].richPresence = std::move(rich);
            return Encode(ResultAnswer{CallResult::OK});
        }
        case FrameKind::GetNumberOfCurrentPlayers:
        {
            NumberOfCurrentPlayersRequest request;
            if (!ReadBody(frame.body, request))
            {
                return std::nullopt;
            }
            // One presence per logged-in user: a second login replaces the first.
            return Encode(NumberOfCurrentPlayersAnswer{static_cast<uint32_t>(m_presence.size())});
        }
        case FrameKind::RequestDatagramToken:
        case FrameKind::RequestPeerEndpoint:
            return HandleDatagramCall(connection, frame);
        case FrameKind::FileWrite:
        case FrameKind::FileRead:
        case FrameKind::FileDelete:
        case FrameKind::FileStat:
        case FrameKind::FileList:
        case FrameKind::GetQuota:
            return HandleFileCall(connection, frame);
        case FrameKind::RequestCurrentStats:
        case FrameKind::RequestUserStats:
        case FrameKind::StoreStats:
            return HandleStatsCall(connection, frame);
        case FrameKind::FindLeaderboard:
        case FrameKind::DownloadLeaderboardEntries:
        case FrameKind::UploadLeaderboardScore:
            return HandleLeaderboardCall(connection, frame);
        // Kinds unknown to HandleLobbyCall as well come back from there without an answer.
        default:
            return HandleLobbyCall(connection, frame, deliveries);
    }
}

// Reads the body of a lobby call and lets m_lobbies decide. Where no case sets `answer`, because
// the body was unreadable or the kind is unknown, it stays empty and the frame is refused.
std::optional<std::vector<uint8_t>> OnlineService::HandleLobbyCall(Connection& connection,
                                                                   const Frame& frame,
                                                                   Deliveries& deliveries)
{
    const uint64_t user = connection.userId;
    std::optional<std::vector<uint8_t>> answer;
    const auto result = [&](CallResult value) { answer = Encode(ResultAnswer{value}); };
    switch (frame.kind)
    {
        case FrameKind::RequestLobbyList:
        {
            RequestLobbyListRequest request;
            if (ReadBody(frame.body, request))
            {
                // Written from the lobbies' own bytes, without copying them into an answer.
                answer.emplace(std::move(m_listRoom));
                // Drops the bytes of the last list but keeps the memory, so lists of a similar
                // size need no new allocation.
                answer->clear();
                m_lobbies.List(user, request, *answer);
            }
            break;
        }
        case FrameKind::CreateLobby:
        {
            CreateLobbyRequest request;
            if (ReadBody(frame.body, request))
            {
                answer = Encode(m_lobbies.Create(user, request));
            }
            break;
        }
        case FrameKind::JoinLobby:
        case FrameKind::LeaveLobby:
        case FrameKind::RequestLobbyData:
        {
            LobbyRequest request;
            if (!ReadBody(frame.body, request))
            {
                break;
            }
            if (frame.kind == FrameKind::JoinLobby)
            {
                answer = Encode(m_lobbies.Join(user, request.lobbyId, deliveries));
            }
            else if (frame.kind == FrameKind::LeaveLobby)
            {
                result(m_lobbies.Leave(user, request.lobbyId, deliveries));
            }
            else
            {
                answer = Encode(m_lobbies.Data(user, request.lobbyId));
            }
            break;
        }
        case FrameKind::SetLobbyData:
        case FrameKind::SetLobbyMemberData:
        {
            SetLobbyDataRequest request;
            if (ReadBody(frame.body, request))
            {
                result(frame.kind == FrameKind::SetLobbyData
                           ? m_lobbies.SetData(user, request, deliveries)
                           : m_lobbies.SetMemberData(user, request, deliveries));
            }
            break;
        }
        case FrameKind::SetLobbyOwner:
        case FrameKind::InviteUserToLobby:
        {
            LobbyUserRequest request;
            if (!ReadBody(frame.body, request))
            {
                break;
            }
            if (frame.kind == FrameKind::SetLobbyOwner)
            {
                result(m_lobbies.SetOwner(user, request.lobbyId, request.userId, deliveries));
            }
            else
            {
                // Only a user who is online now hears of an invitation, and only then is he
                // let into a private lobby by it.
                const uint32_t account = AccountIdOf(request.userId);
                // An id that names no known user is the caller's mistake and gets InvalidParam; a
                // known user who is offline gets Fail.
                if (account == 0 || !m_database.FindUser(account))
                {
                    result(CallResult::InvalidParam);
                }
                else if (m_presence.find(request.userId) == m_presence.end())
                {
                    result(CallResult::Fail);
                }
                else
                {
                    result(m_lobbies.Invite(user, request.lobbyId, request.userId, deliveries));
                }
            }
            break;
        }
        case FrameKind::SetLobbyMemberLimit:
        {
            SetLobbyMemberLimitRequest request;
            if (ReadBody(frame.body, request))
            {
                result(m_lobbies.SetMemberLimit(user, request.lobbyId, request.memberLimit,
                                                deliveries));
            }
            break;
        }
        case FrameKind::SetLobbyType:
        {
            SetLobbyTypeRequest request;
            if (ReadBody(frame.body, request))
            {
                result(m_lobbies.SetType(user, request.lobbyId, request.type, deliveries));
            }
            break;
        }
        case FrameKind::SetLobbyJoinable:
        {
            SetLobbyJoinableRequest request;
            if (ReadBody(frame.body, request))
            {
                result(m_lobbies.SetJoinable(user, request.lobbyId, request.joinable, deliveries));
            }
            break;
        }
        case FrameKind::SendLobbyChatMessage:
        {
            SendLobbyChatMessageRequest request;
            if (ReadBody(frame.body, request))
            {
                result(m_lobbies.SendChat(user, request.lobbyId, request.message, deliveries));
            }
            break;
        }
        default:
            break;
    }
    return answer;
}

// Handles both ends of the datagram exchange: a user first gets a token, ReadDatagrams records the
// address it comes back from, and then users of the same lobby may ask for that address.
std::optional<std::vector<uint8_t>> OnlineService::HandleDatagramCall(Connection& connection,
                                                                      const Frame& frame)
{
    const uint64_t user = connection.userId;
    if (frame.kind == FrameKind::RequestDatagramToken)
    {
        RequestDatagramTokenRequest request;
        if (!ReadBody(frame.body, request))
        {
            return std::nullopt;
        }
        // A new token replaces the user's outstanding one.
        std::erase_if(m_tokens, [user](const auto& entry) { return entry.second == user; });
        uint64_t token = 0;
        // Draws until the token is neither 0, which ReadDatagrams takes for no token, nor one
        // still outstanding for another user. A failed or short read from getrandom sets it back
        // to 0 and so draws again.
        while (token == 0 || m_tokens.contains(token))
        {
            if (getrandom(&token, sizeof(token), 0) != static_cast<ssize_t>(sizeof(token)))
            {
                token = 0;
            }
        }
        m_tokens[token] = user;
        return Encode(RequestDatagramTokenAnswer{token, GetUdpPort()});
    }
    RequestPeerEndpointRequest request;
    if (!ReadBody(frame.body, request))
    {
        return std::nullopt;
    }
    RequestPeerEndpointAnswer answer;
    // An address is told just to a user who shares a lobby with its owner. Asking for one's own is
    // refused as well.
    if (request.userId == user || !m_lobbies.ShareLobby(user, request.userId))
    {
        answer.result = CallResult::AccessDenied;
        return Encode(answer);
    }
    const auto found = m_datagramEndpoints.find(request.userId);
    // The peer has no recorded endpoint, for instance because its token has not arrived yet. Fail
    // differs from AccessDenied here, since the same question may succeed later.
    if (found == m_datagramEndpoints.end())
    {
        answer.result = CallResult::Fail;
        return Encode(answer);
    }
    answer.ip = found->second.ip;
    answer.port = found->second.port;
    return Encode(answer);
}

// Serves the files of the logged-in user; the owner comes from the connection and not from the
// request, so one user cannot name another's files. Names go through FileKey first, so spellings
// that fold alike reach the same file.
std::optional<std::vector<uint8_t>> OnlineService::HandleFileCall(Connection& connection,
                                                                  const Frame& frame)
{
    const uint32_t owner = AccountIdOf(connection.userId);
    const uint64_t quota = m_seed.quotaBytes;
    switch (frame.kind)
    {
        case FrameKind::FileWrite:
        {
            FileWriteRequest request;
            if (!ReadBody(frame.body, request))
            {
                return std::nullopt;
            }
            const std::optional<std::string> key = FileKey(request.name);
            if (!key)
            {
                return Encode(FileAnswer{FileResult::Refused});
            }
            auto upload = connection.uploads.find(*key);
            // Offset 0 starts an upload and throws away an unfinished one of the same name.
            // Beginning again is therefore allowed with four uploads open, while a fifth name is
            // refused.
            if (request.offset == 0)
            {
                if (upload == connection.uploads.end() && connection.uploads.size() >= kMaxUploads)
                {
                    return Encode(FileAnswer{FileResult::Refused});
                }
                upload = connection.uploads.insert_or_assign(*key, Upload{}).first;
            }
            // Parts must follow each other without gap or overlap: after 1000 bytes the next
            // offset has to be 1000. A part that does not fit ends the upload, and the client has
            // to begin again at 0. The first test guards the second, which needs a valid iterator.
            if (upload == connection.uploads.end() ||
                upload->second.bytes.size() != request.offset ||
                request.offset + request.bytes.size() > kMaxFileBytes)
            {
                if (upload != connection.uploads.end())
                {
                    connection.uploads.erase(upload);
                }
                return Encode(FileAnswer{FileResult::Refused});
            }
            upload->second.bytes += request.bytes;
            if (!request.last)
            {
                return Encode(FileAnswer{FileResult::OK});
            }
            // The bytes are moved out before the entry is erased, which would destroy them. From
            // here on the upload is gone whatever the result is, so a refused file does not hold
            // one of the places.
            const std::string bytes = std::move(upload->second.bytes);
            connection.uploads.erase(upload);
            const std::optional<FileRecord> existing = m_database.ReadFile(owner, *key);
            // The file being replaced does not count against its successor. With 900 bytes used,
            // 300 of them by the old file, a new one of 350 gives 600 + 350 = 950 and fits a quota
            // of 1000.
            const uint64_t used =
                m_database.UsedBytes(owner) - (existing ? existing->bytes.size() : 0);
            // The number of files matters for a new name alone, so with kMaxFiles stored an
            // existing file can still be overwritten.
            const bool room = used + bytes.size() <= quota &&
                              (existing || m_database.ListFiles(owner).size() < kMaxFiles);
            if (!room)
            {
                return Encode(FileAnswer{FileResult::QuotaExceeded});
            }
            return Encode(FileAnswer{m_database.WriteFile(owner, *key, bytes, m_clock.NowSeconds())
                                         ? FileResult::OK
                                         : FileResult::Refused});
        }
        case FrameKind::FileRead:
        {
            FileReadRequest request;
            if (!ReadBody(frame.body, request))
            {
                return std::nullopt;
            }
            const std::optional<std::string> key = FileKey(request.name);
            if (!key)
            {
                return Encode(FileReadAnswer{FileResult::Refused, 0, ""});
            }
            const std::optional<FileRecord> file = m_database.ReadFile(owner, *key);
            if (!file)
            {
                return Encode(FileReadAnswer{FileResult::Missing, 0, ""});
            }
            const auto size = static_cast<uint32_t>(file->bytes.size());
            // An offset equal to the size is allowed and gives no bytes with OK, which suits a
            // reader who has reached the end. One beyond it must be stopped here, because substr
            // would throw.
            if (request.offset > size)
            {
                return Encode(FileReadAnswer{FileResult::Refused, size, ""});
            }
            // substr cuts the length at the end of the file: from 100 bytes, offset 80 and length
            // 50 give 20. The full size goes along, so the client can tell whether more is to
            // come.
            return Encode(FileReadAnswer{FileResult::OK, size,
                                         file->bytes.substr(request.offset, request.length)});
        }
        case FrameKind::FileDelete:
        case FrameKind::FileStat:
        {
            FileNameRequest request;
            if (!ReadBody(frame.body, request))
            {
                return std::nullopt;
            }
            const std::optional<std::string> key = FileKey(request.name);
            if (frame.kind == FrameKind::FileDelete)
            {
                return Encode(FileAnswer{!key ? FileResult::Refused
                                         : m_database.DeleteFile(owner, *key)
                                             ? FileResult::OK
                                             : FileResult::Missing});
            }
            const std::optional<FileRecord> file =
                key ? m_database.ReadFile(owner, *key) : std::nullopt;
            if (!file)
            {
                // Tells a name that cannot be a key (Refused) from a good name without a file
                // (Missing).
                return Encode(
                    FileStatAnswer{key ? FileResult::Missing : FileResult::Refused, 0, 0});
            }
            return Encode(FileStatAnswer{FileResult::OK, static_cast<uint32_t>(file->bytes.size()),
                                         file->time});
        }
        case FrameKind::FileList:
        {
            FileListRequest request;
            if (!ReadBody(frame.body, request))
            {
                return std::nullopt;
            }
            return Encode(FileListAnswer{m_database.ListFiles(owner)});
        }
        case FrameKind::GetQuota:
        {
            GetQuotaRequest request;
            if (!ReadBody(frame.body, request))
            {
                return std::nullopt;
            }
            const uint64_t used = m_database.UsedBytes(owner);
            // The use may exceed the quota, as when the seed has been given a smaller one. The
            // rest is then 0, since the unsigned subtraction would wrap to a huge number.
            return Encode(GetQuotaAnswer{quota, used >= quota ? 0 : quota - used});
        }
        default:
            return std::nullopt;
    }
}

// Collects a user's statistics and achievements. `local` says that the user asks about himself. A
// failed answer still carries the user id, so the caller can tell whose request failed.
UserStatsAnswer OnlineService::StatsOf(uint64_t userId, bool local)
{
    UserStatsAnswer answer;
    answer.userId = userId;
    const uint32_t account = AccountIdOf(userId);
    // The local user always has the catalog's values; another one only once it stored some.
    if (account == 0 || !m_database.FindUser(account) ||
        (!local && !m_database.HasStoredStats(account)))
    {
        answer.result = CallResult::Fail;
        return answer;
    }
    answer.stats = m_database.UserStats(account);
    answer.achievements = m_database.UserAchievements(account);
    return answer;
}

std::optional<std::vector<uint8_t>> OnlineService::HandleStatsCall(Connection& connection,
                                                                   const Frame& frame)
{
    const uint32_t owner = AccountIdOf(connection.userId);
    switch (frame.kind)
    {
        case FrameKind::RequestCurrentStats:
        {
            RequestCurrentStatsRequest request;
            if (!ReadBody(frame.body, request))
            {
                return std::nullopt;
            }
            return Encode(StatsOf(connection.userId, true));
        }
        case FrameKind::RequestUserStats:
        {
            RequestUserStatsRequest request;
            if (!ReadBody(frame.body, request))
            {
                return std::nullopt;
            }
            // Asking for one's own id this way counts as local, so it gets the same values as
            // RequestCurrentStats.
            return Encode(StatsOf(request.userId, request.userId == connection.userId));
        }
        case FrameKind::StoreStats:
        {
            StoreStatsRequest request;
            if (!ReadBody(frame.body, request))
            {
                return std::nullopt;
            }
            // Everything is checked before anything is written: a store is taken whole or not.
            for (const StatEntry& stat : request.stats)
            {
                // CatalogStatType answers an optional, and an empty one is unequal to any type. A
                // name missing from the catalog and a statistic sent with the wrong type are thus
                // refused by the same test.
                if (m_database.CatalogStatType(stat.name) != stat.type)
                {
                    return Encode(ResultAnswer{CallResult::InvalidParam});
                }
            }
            for (const AchievementChange& change : request.achievements)
            {
                if (!m_database.IsCatalogAchievement(change.name))
                {
                    return Encode(ResultAnswer{CallResult::InvalidParam});
                }
            }
            bool stored = true;
            for (const StatEntry& stat : request.stats)
            {
                stored = stored && m_database.WriteStat(owner, stat);
            }
            for (const AchievementChange& change : request.achievements)
            {
                stored = stored && m_database.WriteAchievement(owner, change.name, change.achieved,
                                                               m_clock.NowSeconds());
            }
            return Encode(ResultAnswer{stored ? CallResult::OK : CallResult::Fail});
        }
        default:
            return std::nullopt;
    }
}

// Finds or creates boards, reads their entries and enters scores. Scores are entered for the user
// of the connection; the request has no say in whose entry it is.
std::optional<std::vector<uint8_t>> OnlineService::HandleLeaderboardCall(Connection& connection,
                                                                         const Frame& frame)
{
    const uint32_t owner = AccountIdOf(connection.userId);
    // Entries name users by account id in the database and by Steam id on the wire.
    const auto toWire = [](std::vector<LeaderboardEntry> entries)
    {
        for (LeaderboardEntry& entry : entries)
        {
            // The database fills `userId` with a 32-bit account id, so narrowing it loses nothing.
            // It must be done once per entry: a Steam id put through it again would be cut down
            // first.
            entry.userId = UserSteamId(static_cast<uint32_t>(entry.userId));
        }
        return entries;
    };
    switch (frame.kind)
    {
        case FrameKind::FindLeaderboard:
        {
            FindLeaderboardRequest request;
            if (!ReadBody(frame.body, request))
            {
                return std::nullopt;
            }
            std::optional<LeaderboardRecord> board = m_database.FindLeaderboard(request.name);
            // An existing board keeps its own sort method and display type, and the answer reports
            // those. The ones in the request take effect just when the board is created.
            if (!board && request.create)
            {
                board = m_database.CreateLeaderboard(request.name, request.sortMethod,
                                                     request.displayType);
            }
            if (!board)
            {
                return Encode(FindLeaderboardAnswer{});
            }
            return Encode(FindLeaderboardAnswer{true, board->id, board->sortMethod,
                                                board->displayType, board->entryCount});
        }
        case FrameKind::DownloadLeaderboardEntries:
        {
            DownloadEntriesRequest request;
            if (!ReadBody(frame.body, request))
            {
                return std::nullopt;
            }
            DownloadEntriesAnswer answer;
            answer.board = request.board;
            // Tested first, so an unknown board gives Fail, while a known board without entries
            // gives an empty list.
            if (!m_database.FindLeaderboard(request.board))
            {
                answer.result = CallResult::Fail;
                return Encode(answer);
            }
            switch (request.request)
            {
                case LeaderboardRequest::Global:
                    answer.entries = toWire(
                        m_database.GlobalEntries(request.board, request.first, request.last));
                    break;
                case LeaderboardRequest::AroundUser:
                    // Here `first` and `last` are offsets from the user's rank and not ranks as
                    // for Global: for a user ranked 10, -4 and 5 ask for ranks 6 to 15.
                    answer.entries = toWire(m_database.EntriesAroundUser(
                        request.board, owner, request.first, request.last));
                    break;
                case LeaderboardRequest::Friends:
                    // The range in the request is not used here; the user and the user's friends
                    // are returned in rank order.
                    answer.entries = toWire(m_database.FriendEntries(request.board, owner));
                    break;
            }
            return Encode(answer);
        }
        case FrameKind::UploadLeaderboardScore:
        {
            UploadScoreRequest request;
            if (!ReadBody(frame.body, request))
            {
                return std::nullopt;
            }
            const std::optional<LeaderboardRecord> board =
                m_database.FindLeaderboard(request.board);
            // On boards IsChatBanBoard picks out, scores are taken from moderators alone. Anyone
            // else gets the default answer, the same one an unknown board or a failed upload
            // gives.
            if (board && IsChatBanBoard(board->name) && m_moderators.count(owner) == 0)
            {
                return Encode(UploadScoreAnswer{});
            }
            // Any method but KeepBest lets the new score replace the old one even when it is
            // worse.
            const std::optional<UploadOutcome> outcome =
                board ? m_database.UploadScore(*board, owner,
                                               request.method == UploadMethod::KeepBest,
                                               request.score, request.details, m_clock.NowSeconds())
                      : std::nullopt;
            if (!outcome)
            {
                return Encode(UploadScoreAnswer{});
            }
            return Encode(UploadScoreAnswer{true, board->id, outcome->score, outcome->changed,
                                            outcome->rankNew, outcome->rankPrevious});
        }
        default:
            return std::nullopt;
    }
}
}  // namespace Afl2Online
