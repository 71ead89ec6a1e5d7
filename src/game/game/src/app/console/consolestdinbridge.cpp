/*
 * Moves lines from a file descriptor to the console across two threads. Read gathers bytes into
 * lines on its own thread and AddLine queues them under m_mutex. Pump takes them off one at a time
 * and submits them, and IsDone reports when the reader has finished and the queue is empty.
 */
#include "game/game/src/app/console/consolestdinbridge.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ostream>

#include "engine/platform/thread.h"
#include "game/game/src/app/console/console.h"

namespace
{
// Bounds how long an idle reader takes to notice m_stop, and so how long the destructor waits in
// join.
constexpr int kPollMilliseconds = 50;
}  // namespace

ConsoleStdinBridge::ConsoleStdinBridge(int fd) : m_fd(fd), m_thread([this] { Read(); }) {}

ConsoleStdinBridge::~ConsoleStdinBridge()
{
    m_stop = true;
    m_thread.join();
}

void ConsoleStdinBridge::AddLine(std::string line)
{
    // The carriage return of a "\r\n" ending goes before the cut, so it does not count towards the
    // limit.
    if (!line.empty() && line.back() == '\r')
    {
        line.pop_back();
    }
    if (line.size() > kMaxLineLength)
    {
        line.resize(kMaxLineLength);
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(std::move(line));
}

void ConsoleStdinBridge::Read()
{
    Plat::SetThreadName("ConsoleInput");
    std::string pending;
    char buffer[1024];
    while (!m_stop)
    {
        pollfd wait{m_fd, POLLIN, 0};
        const int ready = poll(&wait, 1, kPollMilliseconds);
        if (ready < 0 && errno == EINTR)
        {
            continue;
        }
        // A timeout only leads back to the m_stop test.
        if (ready == 0)
        {
            continue;
        }
        const ssize_t got = ready < 0 ? -1 : read(m_fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got <= 0)
        {
            break;
        }
        for (ssize_t i = 0; i < got; ++i)
        {
            if (buffer[i] == '\n')
            {
                AddLine(std::move(pending));
                // A moved-from string has unspecified content, so it is emptied explicitly.
                pending.clear();
            }
            else if (pending.size() <= kMaxLineLength)
            {
                pending.push_back(buffer[i]);
            }
        }
    }
    // Input may end without a final newline; what was gathered still counts as a line.
    if (!pending.empty())
    {
        AddLine(std::move(pending));
    }
    // Set after the last AddLine, so whoever sees it true also finds every line already queued.
    m_ended = true;
}

size_t ConsoleStdinBridge::Pump(Console& console, std::ostream& out)
{
    size_t run = 0;
    for (;;)
    {
        std::string line;
        {
            // Held only while taking a line, so the reader can go on queueing while the console
            // runs a command.
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_lines.empty())
            {
                break;
            }
            line = std::move(m_lines.front());
            m_lines.pop_front();
        }
        uint64_t mark = 0;
        // The result is discarded; the call is made for `mark`, so that the later call yields what
        // the submitted line printed.
        console.GetLinesSince(mark);
        console.SetInputText(line);
        console.SubmitInput();
        for (const std::string& printed : console.GetLinesSince(mark))
        {
            out << printed << '\n';
        }
        out.flush();
        ++run;
    }
    return run;
}

bool ConsoleStdinBridge::IsDone() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_ended && m_lines.empty();
}
