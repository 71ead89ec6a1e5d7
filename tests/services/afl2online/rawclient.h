#pragma once

// A small client of the online service for tests: one blocking TCP socket with a receive
// time-out, raw frames out, frames in. Heartbeats are skipped; notices that arrive while an
// answer is awaited are kept, in order, for NextNotice.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "kits/steam/protocol/calls.h"
#include "kits/steam/protocol/frame.h"
#include "kits/steam/protocol/framereader.h"

namespace onlinetest
{
using namespace SteamKit::Protocol;

class RawClient
{
public:
    RawClient() = default;
    ~RawClient() { Close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connect(uint16_t port, int timeoutMs = 5000)
    {
        Close();
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        return m_fd >= 0 &&
               setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) == 0 &&
               connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    void Close()
    {
        if (m_fd >= 0)
        {
            close(m_fd);
            m_fd = -1;
        }
    }

    bool SendRaw(const std::vector<uint8_t>& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size())
        {
            const ssize_t count =
                send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
            {
                return false;
            }
            sent += static_cast<size_t>(count);
        }
        return true;
    }
    // Sends a call frame with a body already encoded; its call id.
    uint32_t SendCall(FrameKind kind, const std::vector<uint8_t>& body)
    {
        std::vector<uint8_t> bytes;
        const uint32_t callId = m_nextCallId++;
        WriteFrame(bytes, kind, callId, body);
        SendRaw(bytes);
        return callId;
    }
    template <typename Request>
    uint32_t Send(FrameKind kind, const Request& request)
    {
        std::vector<uint8_t> body;
        WriteBody(body, request);
        return SendCall(kind, body);
    }
    void Heartbeat()
    {
        std::vector<uint8_t> bytes;
        WriteFrame(bytes, FrameKind::Heartbeat, 0, {});
        SendRaw(bytes);
    }

    // The Answer or Error frame of `callId`; nothing on time-out or a closed connection.
    std::optional<Frame> Reply(uint32_t callId)
    {
        for (;;)
        {
            std::optional<Frame> frame = NextFrame();
            if (!frame)
            {
                return std::nullopt;
            }
            if (frame->kind == FrameKind::Notice)
            {
                m_notices.push_back(std::move(*frame));
                continue;
            }
            if ((frame->kind == FrameKind::Answer || frame->kind == FrameKind::Error) &&
                frame->callId == callId)
            {
                return frame;
            }
        }
    }
    // Sends a call and reads its answer as `Answer`; nothing when it did not come or did not
    // read.
    template <typename Answer, typename Request>
    std::optional<Answer> Call(FrameKind kind, const Request& request)
    {
        const std::optional<Frame> frame = Reply(Send(kind, request));
        Answer answer{};
        if (!frame || frame->kind != FrameKind::Answer || !ReadBody(frame->body, answer))
        {
            return std::nullopt;
        }
        return answer;
    }
    // The code of the Error frame answering `callId`; FrameError::None when the answer was
    // no error.
    FrameError ErrorOf(uint32_t callId)
    {
        const std::optional<Frame> frame = Reply(callId);
        uint16_t code = 0;
        if (!frame || frame->kind != FrameKind::Error || frame->body.size() != 2)
        {
            return FrameError::None;
        }
        code = static_cast<uint16_t>(frame->body[0] | (frame->body[1] << 8));
        return static_cast<FrameError>(code);
    }

    std::optional<HelloAnswer> Login(const std::string& name, uint32_t appId = 4040)
    {
        return Call<HelloAnswer>(FrameKind::Hello, HelloRequest{name, appId});
    }
    // A round trip: every notice queued for this client before it is then held.
    bool Sync() { return Call<GetQuotaAnswer>(FrameKind::GetQuota, GetQuotaRequest{}).has_value(); }

    // The next notice, read as `Notice`; nothing when the next one is of another type or none
    // comes.
    template <typename Notice>
    std::optional<Notice> NextNotice()
    {
        while (m_notices.empty())
        {
            std::optional<Frame> frame = NextFrame();
            if (!frame)
            {
                return std::nullopt;
            }
            if (frame->kind == FrameKind::Notice)
            {
                m_notices.push_back(std::move(*frame));
            }
        }
        Notice notice{};
        const bool read = ReadBody(m_notices.front().body, notice);
        m_notices.pop_front();
        return read ? std::optional<Notice>(notice) : std::nullopt;
    }
    size_t HeldNotices() const { return m_notices.size(); }
    void DropNotices() { m_notices.clear(); }

    // Whether the service closed the connection (reading until it does, or the time-out).
    bool WaitClosed()
    {
        while (NextFrame())
        {
        }
        return m_closed;
    }

private:
    std::optional<Frame> NextFrame()
    {
        for (;;)
        {
            Frame frame;
            const FrameStatus status = m_reader.Next(frame);
            if (status == FrameStatus::Frame)
            {
                if (frame.kind == FrameKind::Heartbeat)
                {
                    continue;
                }
                return frame;
            }
            if (status == FrameStatus::Refused || m_fd < 0)
            {
                return std::nullopt;
            }
            uint8_t buffer[65536];
            const ssize_t count = recv(m_fd, buffer, sizeof(buffer), 0);
            if (count <= 0)
            {
                m_closed = count == 0;
                return std::nullopt;
            }
            m_reader.Append({buffer, static_cast<size_t>(count)});
        }
    }

    int m_fd = -1;
    uint32_t m_nextCallId = 1;
    FrameReader m_reader;
    std::deque<Frame> m_notices;
    bool m_closed = false;
};
}  // namespace onlinetest
