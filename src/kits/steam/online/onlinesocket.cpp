#include "kits/steam/online/onlinesocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace SteamKit::Online
{
namespace
{
// A read takes at most this much at once; the frame reader keeps what it cannot use yet.
constexpr size_t kReadChunkBytes = size_t{64} * 1024;
constexpr size_t kFirstReadBytes = 4096;
}  // namespace

OnlineSocket::~OnlineSocket()
{
    Close();
}

bool OnlineSocket::Connect(const std::string& host, uint16_t port)
{
    Close();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    const std::string numeric = host == "localhost" ? "127.0.0.1" : host;
    if (port == 0 || inet_pton(AF_INET, numeric.c_str(), &address.sin_addr) != 1)
    {
        return false;
    }
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
    {
        return false;
    }
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    const int result =
        ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    if (result == 0)
    {
        m_state = State::Connected;
        return true;
    }
    if (errno == EINPROGRESS)
    {
        m_state = State::Connecting;
        return true;
    }
    Close();
    return true;  // refused at once: the caller sees Closed on its next Poll
}

void OnlineSocket::Close()
{
    if (m_fd >= 0)
    {
        ::close(m_fd);
    }
    m_fd = -1;
    m_state = State::Closed;
    m_output.clear();
    m_outputStart = 0;
}

OnlineSocket::State OnlineSocket::Poll()
{
    if (m_state != State::Connecting)
    {
        return m_state;
    }
    pollfd entry{m_fd, POLLOUT, 0};
    if (::poll(&entry, 1, 0) <= 0)
    {
        return m_state;
    }
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
    {
        Close();
        return m_state;
    }
    m_state = State::Connected;
    Flush();
    return m_state;
}

bool OnlineSocket::Send(std::span<const uint8_t> bytes)
{
    if (m_state == State::Closed)
    {
        return false;
    }
    m_output.insert(m_output.end(), bytes.begin(), bytes.end());
    return Flush();
}

bool OnlineSocket::Flush()
{
    if (m_state != State::Connected)
    {
        return m_state == State::Connecting;
    }
    while (m_outputStart < m_output.size())
    {
        const ssize_t sent = ::send(m_fd, m_output.data() + m_outputStart,
                                    m_output.size() - m_outputStart, MSG_NOSIGNAL);
        if (sent < 0)
        {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
            {
                break;
            }
            if (errno == EINTR)
            {
                continue;
            }
            Close();
            return false;
        }
        m_outputStart += static_cast<size_t>(sent);
    }
    if (m_outputStart == m_output.size())
    {
        m_output.clear();
        m_outputStart = 0;
    }
    return true;
}

bool OnlineSocket::Receive(std::vector<uint8_t>& out)
{
    if (m_state != State::Connected)
    {
        return m_state == State::Connecting;
    }
    // Straight into `out`: a small read first (mostly nothing has come), then all that the
    // socket says it holds at once, so a large answer takes a few reads and no copies.
    const size_t start = out.size();
    size_t taken = 0;
    size_t want = kFirstReadBytes;
    bool open = true;
    while (taken < kReadChunkBytes)
    {
        const size_t room = std::min(want, kReadChunkBytes - taken);
        out.resize(start + taken + room);
        const ssize_t got = ::recv(m_fd, out.data() + start + taken, room, 0);
        if (got > 0)
        {
            taken += static_cast<size_t>(got);
            int pending = 0;
            want = static_cast<size_t>(got) < room || ::ioctl(m_fd, FIONREAD, &pending) != 0
                       ? kFirstReadBytes
                       : std::max(kFirstReadBytes, static_cast<size_t>(std::max(pending, 0)));
            continue;
        }
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        open = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        break;
    }
    out.resize(start + taken);
    if (taken > 0 && open)
    {
        // Acknowledge at once: a peer that holds small frames back until its last one was
        // acknowledged (Nagle's rule) then sends the next without the delayed-ack wait.
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof(one));
    }
    if (!open)
    {
        Close();  // 0: the peer closed; else the connection broke
        return false;
    }
    return true;
}

void OnlineSocket::WaitReadable(int timeoutMs) const
{
    if (m_fd < 0)
    {
        return;
    }
    pollfd entry{m_fd, static_cast<short>(m_state == State::Connecting ? POLLOUT : POLLIN), 0};
    ::poll(&entry, 1, timeoutMs);
}
}  // namespace SteamKit::Online
