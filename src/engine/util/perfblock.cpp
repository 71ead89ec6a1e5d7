/*
 * Measures intervals as integer microseconds and converts them only on reading or submitting.
 * Start and Stop read the clock and pass the time to StartAt and StopAt, which hold the state
 * changes; the getters add the running interval without ending it.
 */
#include "engine/util/perfblock.h"

#include "engine/platform/time.h"

namespace
{
double ToSeconds(int64_t microseconds)
{
    return static_cast<double>(microseconds) / 1.0e6;
}
}  // namespace

PerfBlock::PerfBlock(const char* name) : m_name(name ? name : "")
{
    if (!m_name.empty())
    {
        // Without a name the handle stays as default-built, and the IsValid checks in StopAt and
        // the destructor then decide whether the graph is touched.
        m_channel = StatGraph::ChannelCreate(m_name.c_str());
    }
}

PerfBlock::~PerfBlock()
{
    if (m_channel.IsValid())
    {
        StatGraph::ChannelDestroy(m_channel);
    }
}

void PerfBlock::Start()
{
    if (!m_running)
    {
        StartAt(Now());
    }
}

void PerfBlock::Stop()
{
    if (m_running)
    {
        StopAt(Now());
    }
}

void PerfBlock::StartAt(int64_t nowMicroseconds)
{
    if (m_running)
    {
        return;
    }
    m_running = true;
    m_startMicroseconds = nowMicroseconds;
}

void PerfBlock::StopAt(int64_t nowMicroseconds)
{
    if (!m_running)
    {
        return;
    }
    m_running = false;
    m_lastMicroseconds = RunningMicroseconds(nowMicroseconds);
    m_totalMicroseconds += m_lastMicroseconds;
    ++m_count;
    if (m_channel.IsValid())
    {
        // The channel takes milliseconds: 2500 microseconds are submitted as 2.5.
        StatGraph::ChannelSubmit(m_channel, static_cast<float>(m_lastMicroseconds) / 1000.0f);
    }
}

int64_t PerfBlock::Now()
{
    return Plat::Time::GetClock().NowMicroseconds();
}

int64_t PerfBlock::RunningMicroseconds(int64_t nowMicroseconds) const
{
    // A stop time before the start, possible with caller-supplied times, counts as 0, so the total
    // never shrinks.
    const int64_t elapsed = nowMicroseconds - m_startMicroseconds;
    return elapsed > 0 ? elapsed : 0;
}

double PerfBlock::GetSeconds() const
{
    return ToSeconds(m_running ? RunningMicroseconds(Now()) : m_lastMicroseconds);
}

double PerfBlock::GetTotalSeconds() const
{
    return ToSeconds(m_totalMicroseconds + (m_running ? RunningMicroseconds(Now()) : 0));
}

void PerfBlock::Reset()
{
    // A running interval is dropped uncounted; the channel stays.
    m_running = false;
    m_lastMicroseconds = 0;
    m_totalMicroseconds = 0;
    m_count = 0;
}
