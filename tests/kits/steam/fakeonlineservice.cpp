/*
 * Plays the server side of the online protocol over a real TCP socket on loopback, without a
 * thread of its own: nothing is accepted, read or answered until the test calls Pump. Pump
 * collects bytes into each connection's frame reader and hands whole frames to Answer, which logs
 * users in by their Hello and passes other calls to the handlers set by the test. Write puts the
 * results on the socket. A connection counts as logged in once its user name is set, and the
 * frames sent to all go only to those.
 */
#include "fakeonlineservice.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "kits/steam/protocol/calls.h"
#include "kits/steam/steamid.h"

namespace SteamKitTest
{
using SteamKit::Protocol::Frame;
using SteamKit::Protocol::FrameKind;

FakeOnlineService::FakeOnlineService()
{
    Listen();
}

FakeOnlineService::~FakeOnlineService()
{
    GoAway();
}

// The first time m_port is 0 and the system picks a free port, which getsockname reads back into
// m_port. Later calls bind that same number, so a client can reconnect to the address it knows.
// Call it again only after GoAway, since it overwrites m_listener.
void FakeOnlineService::Listen()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // SO_REUSEADDR lets the port be bound again while connections closed by GoAway still linger in
    // TCP's TIME_WAIT state.
    const int one = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listener, 8) != 0)
    {
        ADD_FAILURE() << "the fake service cannot listen on port " << m_port;
    }
    socklen_t length = sizeof(address);
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
}

// Keeps m_port, users, handlers and the received frames, so only the network side disappears.
// Clearing the list and setting the listener to -1 means a second call, such as the destructor's,
// closes nothing twice.
void FakeOnlineService::GoAway()
{
    for (Connection& connection : m_connections)
    {
        ::close(connection.fd);
    }
    m_connections.clear();
    if (m_listener >= 0)
    {
        ::close(m_listener);
    }
    m_listener = -1;
}

void FakeOnlineService::Pump()
{
    // Silence comes before accepting, so new clients still connect at the TCP level through the
    // listen backlog but get no reply until silence ends.
    if (m_silent)
    {
        return;
    }
    while (m_listener >= 0)
    {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
        {
            break;
        }
        // Without Nagle's delay a frame reaches the client within the send on loopback.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        Connection connection;
        connection.fd = fd;
        m_connections.push_back(std::move(connection));
    }
    // The index moves on only when the connection is kept; after an erase the next connection has
    // slid into the same slot.
    for (size_t index = 0; index < m_connections.size();)
    {
        Connection& connection = m_connections[index];
        bool open = true;
        uint8_t chunk[65536];
        // When deaf, the loop is skipped and `open` stays true, so a client that has closed its
        // end is not noticed until reading resumes.
        while (!m_deaf)
        {
            const ssize_t got = ::recv(connection.fd, chunk, sizeof(chunk), 0);
            if (got > 0)
            {
                connection.reader.Append(std::span<const uint8_t>(chunk, static_cast<size_t>(got)));
                continue;
            }
            // A result of 0 means the peer closed, and a negative one is a real error unless it
            // only says that no data is waiting.
            open = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            break;
        }
        Frame frame;
        // Runs before the connection is dropped, so frames sent just before the client closed are
        // still recorded.
        while (connection.reader.Next(frame) == SteamKit::Protocol::FrameStatus::Frame)
        {
            Answer(connection, frame);
        }
        if (!open)
        {
            ::close(connection.fd);
            m_connections.erase(m_connections.begin() + static_cast<ptrdiff_t>(index));
            continue;
        }
        std::vector<uint8_t> heartbeat;
        SteamKit::Protocol::WriteFrame(heartbeat, FrameKind::Heartbeat, 0, {});
        Write(connection, heartbeat);
        ++index;
    }
}

void FakeOnlineService::Answer(Connection& connection, const Frame& frame)
{
    if (frame.kind == FrameKind::Heartbeat)
    {
        return;
    }
    m_received.push_back(frame);
    if (frame.kind != FrameKind::Hello)
    {
        auto handler = m_handlers.find(frame.kind);
        std::vector<uint8_t> body;
        // With no handler, or one that returns false, the call is recorded but left unanswered,
        // which lets a test play a server that ignores a call. An answer carries the call's own id
        // so the client can match the two.
        if (handler != m_handlers.end() && handler->second(frame, body))
        {
            std::vector<uint8_t> out;
            SteamKit::Protocol::WriteFrame(out, FrameKind::Answer, frame.callId, body);
            Write(connection, out);
        }
        return;
    }
    // Counts attempts, including those by unknown users.
    ++m_hellos;
    SteamKit::Protocol::HelloRequest hello;
    SteamKit::Protocol::ReadBody(frame.body, hello);
    SteamKit::Protocol::HelloAnswer answer;
    auto user = m_users.find(hello.userName);
    if (user == m_users.end())
    {
        // The user name stays empty here, so a refused connection remains open and gets heartbeats
        // but is passed over by SendRawToAll.
        answer.result = SteamKit::Protocol::CallResult::AccountNotFound;
    }
    else
    {
        connection.user = hello.userName;
        answer.steamId = CSteamID(user->second, 1, CSteamID::kAccountTypeIndividual, 1).ToUint64();
        answer.personaName = hello.userName;
        answer.country = "DE";
        answer.region = "eu-west";
        answer.serverTime = 1'700'000'000;
        answer.httpPort = m_httpPort;
    }
    std::vector<uint8_t> body;
    SteamKit::Protocol::WriteBody(body, answer);
    std::vector<uint8_t> out;
    SteamKit::Protocol::WriteFrame(out, FrameKind::Answer, frame.callId, body);
    Write(connection, out);
}

size_t FakeOnlineService::CountReceived(FrameKind kind) const
{
    size_t count = 0;
    for (const Frame& frame : m_received)
    {
        count += frame.kind == kind ? 1 : 0;
    }
    return count;
}

void FakeOnlineService::SendToAll(FrameKind kind, uint32_t callID, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> out;
    SteamKit::Protocol::WriteFrame(out, kind, callID, body);
    SendRawToAll(out);
}

// Sends the bytes as they are, with no framing added, so a test can also send damaged or partial
// frames.
void FakeOnlineService::SendRawToAll(const std::vector<uint8_t>& bytes)
{
    for (Connection& connection : m_connections)
    {
        if (!connection.user.empty())
        {
            Write(connection, bytes);
        }
    }
}

void FakeOnlineService::Write(Connection& connection, const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        // A send may take only part of the bytes, so the loop continues from `sent`. MSG_NOSIGNAL
        // turns a write to a closed connection into an error result instead of a SIGPIPE, which
        // would end the test process.
        const ssize_t wrote =
            ::send(connection.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0)
        {
            return;
        }
        sent += static_cast<size_t>(wrote);
    }
}
}  // namespace SteamKitTest
