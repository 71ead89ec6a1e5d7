#pragma once

// Feeds the lines of a file descriptor (standard input when the program runs headless with
// "dev") to the console: a reader thread collects complete lines, and the main thread's
// Pump runs each through the console's input line and writes what the console printed
// meanwhile to the output stream. The reader ends at end of input, on a read error (a
// background process reading its terminal gets one instead of being stopped) or when the
// bridge is destroyed.

#include <atomic>
#include <cstddef>
#include <deque>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>

class Console;

class ConsoleStdinBridge
{
public:
    // Lines longer than this are cut (the console's input limit).
    static constexpr size_t kMaxLineLength = 512;

    // `fd` is read, never closed.
    explicit ConsoleStdinBridge(int fd);
    ~ConsoleStdinBridge();
    ConsoleStdinBridge(const ConsoleStdinBridge&) = delete;
    ConsoleStdinBridge& operator=(const ConsoleStdinBridge&) = delete;

    // Main thread: runs the lines read so far; the number run.
    size_t Pump(Console& console, std::ostream& out);
    // True once the input has ended and every line read has been pumped.
    bool IsDone() const;

private:
    void Read();
    void AddLine(std::string line);

    int m_fd;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
    mutable std::mutex m_mutex;  // guards m_lines
    std::deque<std::string> m_lines;
    std::thread m_thread;  // last: it starts once the fields above exist
};
