#pragma once

// A named timer block. Start and Stop bracket the timed work, any number of times; each
// interval adds to the total. A block with a name feeds a statistics channel of the same
// name (StatGraph) with every interval in milliseconds, so the graph can show it; a block
// with an empty name only measures. Time comes from the platform clock (Plat::Time), so
// tests can drive it with a virtual clock. Not thread-safe: one owner.

#include <cstdint>
#include <string>

#include "engine/util/statgraph.h"

class PerfBlock
{
public:
    explicit PerfBlock(const char* name);
    ~PerfBlock();
    PerfBlock(const PerfBlock&) = delete;
    PerfBlock& operator=(const PerfBlock&) = delete;

    // Start while running and Stop while stopped do nothing.
    void Start();
    void Stop();
    // Start and Stop at a time the caller read (Now), so blocks timed one after the other
    // share one clock read at each change.
    void StartAt(int64_t nowMicroseconds);
    void StopAt(int64_t nowMicroseconds);
    static int64_t Now();
    bool IsRunning() const { return m_running; }

    // The last finished interval (while running: the running one so far).
    double GetSeconds() const;
    // All intervals since construction or Reset, the running one included.
    double GetTotalSeconds() const;
    uint32_t GetCount() const { return m_count; }  // finished intervals
    void Reset();

    const std::string& GetName() const { return m_name; }
    StatGraph::Handle GetChannel() const { return m_channel; }

private:
    int64_t RunningMicroseconds(int64_t nowMicroseconds) const;

    std::string m_name;
    StatGraph::Handle m_channel;
    bool m_running = false;
    int64_t m_startMicroseconds = 0;
    int64_t m_lastMicroseconds = 0;
    int64_t m_totalMicroseconds = 0;
    uint32_t m_count = 0;
};
