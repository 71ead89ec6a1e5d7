/*
 * Turns queue lengths into a simulation period. AdjustFrameTime first lets AdaptTarget move the
 * target queue length, then compares the shorter of the remote and local queues with it, and moves
 * the period part of the way from nominal towards the result.
 */
#include "game/game/src/gameobj/sync/networkqueuestate.h"

#include <algorithm>

namespace
{
constexpr int32_t kMaxTargetQueue = 5;
constexpr int32_t kMinSamplesBeforeRaise = 6;
}  // namespace

NetworkQueueState::NetworkQueueState()
    : m_targetQueueChannel(StatGraph::ChannelCreate("netTargetQueue")),
      m_remoteQueueChannel(StatGraph::ChannelCreate("netRemoteQueue")),
      m_localQueueChannel(StatGraph::ChannelCreate("netLocalQueue")),
      m_perfectPeriodChannel(StatGraph::ChannelCreate("netPerfectPeriod")),
      m_targetPeriodChannel(StatGraph::ChannelCreate("netTargetPeriod")),
      m_currentPeriodChannel(StatGraph::ChannelCreate("netCurrentPeriod")),
      m_simRateChannel(StatGraph::ChannelCreate("simRate"))
{
}

NetworkQueueState::~NetworkQueueState()
{
    for (const StatGraph::Handle handle :
         {m_targetQueueChannel, m_remoteQueueChannel, m_localQueueChannel, m_perfectPeriodChannel,
          m_targetPeriodChannel, m_currentPeriodChannel, m_simRateChannel})
    {
        StatGraph::ChannelDestroy(handle);
    }
}

void NetworkQueueState::AdaptTarget(uint32_t peerCount, int32_t minRemoteQueue)
{
    // A station alone has no remote queue to wait for, so its target is 1.
    if (peerCount <= 1)
    {
        m_targetQueue = 1;
        return;
    }
    // Samples above 0 fill a window of 50. At its end a lowest length of 2 or more takes one off
    // the target, but not below 2, and the current sample opens the next window.
    if (minRemoteQueue != 0)
    {
        ++m_samples;
        m_windowMin = std::min(m_windowMin, minRemoteQueue);
        if (m_samples >= m_windowLength)
        {
            if (m_windowMin >= m_minTargetQueue && m_targetQueue > m_minTargetQueue)
            {
                --m_targetQueue;
            }
            m_windowMin = minRemoteQueue;
            m_samples = 1;
        }
        return;
    }
    // After a raise the count is 1, so five more samples above 0 are needed before the next raise.
    if (m_samples < kMinSamplesBeforeRaise)
    {
        return;
    }
    if (m_targetQueue < kMaxTargetQueue)
    {
        ++m_targetQueue;
    }
    // A window minimum of 0 keeps the target from falling when this window ends.
    m_windowMin = 0;
    m_samples = 1;
}

float NetworkQueueState::AdjustFrameTime(float nominalPeriod, uint32_t peerCount,
                                         int32_t minRemoteQueue, int32_t localQueue)
{
    AdaptTarget(peerCount, minRemoteQueue);
    const int64_t target = m_targetQueue;
    // Queue lengths may be 2,147,483,647 ("none"): the arithmetic is done in 64 bits.
    const int64_t queue = std::max<int64_t>(0, std::min(minRemoteQueue, localQueue));

    float targetPeriod = kBasePeriod;
    if (queue < target)
    {
        targetPeriod = (static_cast<float>(target - queue) * m_slowDownStep + 1.0f) * nominalPeriod;
    }
    else if (queue > target)
    {
        targetPeriod =
            (static_cast<float>(target - queue - 1) * m_speedUpStep + 1.0f) * nominalPeriod;
    }

    // Goes a quarter of the way when slowing down, half when speeding up. With nominal 0.1 and
    // target 3, a queue of 1 aims at 0.106 and gives 0.1015; a queue of 5 aims at 0.085 and gives
    // 0.0925.
    float period = targetPeriod > nominalPeriod ? 0.25f * targetPeriod + 0.75f * nominalPeriod
                                                : 0.5f * (targetPeriod + nominalPeriod);
    // Two queues of "none" make the aimed period hugely negative; the limits turn it into 0.08.
    period = std::clamp(period, m_minPeriodFactor * kBasePeriod, m_maxPeriodFactor * kBasePeriod);

    StatGraph::ChannelSubmit(m_currentPeriodChannel, period * 1000.0f);
    StatGraph::ChannelSubmit(m_targetPeriodChannel, targetPeriod * 1000.0f);
    StatGraph::ChannelSubmit(m_perfectPeriodChannel, nominalPeriod * 1000.0f);
    StatGraph::ChannelSubmit(m_simRateChannel, 1.0f / period);
    StatGraph::ChannelSubmit(m_targetQueueChannel, static_cast<float>(m_targetQueue));
    StatGraph::ChannelSubmit(m_remoteQueueChannel, static_cast<float>(minRemoteQueue));
    StatGraph::ChannelSubmit(m_localQueueChannel, static_cast<float>(localQueue));
    m_currentPeriod = period;
    return period;
}
