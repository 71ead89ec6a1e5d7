#pragma once

// The adaptive simulation period of a peer-to-peer match: a target for the number of buffered
// frames, raised at once when a remote queue runs dry and lowered after a window of samples in
// which every remote queue held enough, and a period stretched or shrunk around the nominal one
// so that the shortest queue stays near the target, within 0.08 to 0.125 seconds. Submits its
// values to seven statistics channels.

#include <cstdint>

#include "engine/util/statgraph.h"

class NetworkQueueState
{
public:
    static constexpr float kBasePeriod = 0.1f;

    NetworkQueueState();
    ~NetworkQueueState();
    NetworkQueueState(const NetworkQueueState&) = delete;
    NetworkQueueState& operator=(const NetworkQueueState&) = delete;

    // The period to use now (seconds) from the nominal one, the number of stations, the
    // shortest remote queue and the local queue (2,147,483,647 for "none").
    float AdjustFrameTime(float nominalPeriod, uint32_t peerCount, int32_t minRemoteQueue,
                          int32_t localQueue);

    int32_t GetTargetQueue() const { return m_targetQueue; }
    int32_t GetSamples() const { return m_samples; }
    int32_t GetWindowMin() const { return m_windowMin; }
    float GetCurrentPeriod() const { return m_currentPeriod; }

private:
    void AdaptTarget(uint32_t peerCount, int32_t minRemoteQueue);

    int32_t m_targetQueue = 3;
    int32_t m_samples = 0;
    int32_t m_windowMin = 2147483647;
    float m_currentPeriod = 0.0f;
    StatGraph::Handle m_targetQueueChannel;
    StatGraph::Handle m_remoteQueueChannel;
    StatGraph::Handle m_localQueueChannel;
    StatGraph::Handle m_perfectPeriodChannel;
    StatGraph::Handle m_targetPeriodChannel;
    StatGraph::Handle m_currentPeriodChannel;
    StatGraph::Handle m_simRateChannel;
    int32_t m_windowLength = 50;
    int32_t m_minTargetQueue = 2;
    float m_maxPeriodFactor = 1.25f;
    float m_minPeriodFactor = 0.8f;
    float m_slowDownStep = 0.03f;
    float m_speedUpStep = 0.05f;
};
