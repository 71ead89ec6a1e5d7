#pragma once

// The sink of the presentation hand-off when there is no visual side (headless runs, tests):
// it keeps what was handed over, so a test can read it. It keeps the most recent `capacity`
// requests and counts every one it received.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/gamemod/simulation/animator/actoranimator.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/requestanimator.h"

class AnimatorRecordingSink : public RequestAnimator
{
public:
    static constexpr uint32_t kDefaultCapacity = 4096;

    explicit AnimatorRecordingSink(uint32_t capacity = kDefaultCapacity);

    // What was kept, oldest first.
    const std::deque<AnimatorRequest>& GetRequests() const { return m_requests; }
    // Each kept request's AnimatorRequest::Describe text.
    std::vector<std::string> Describe() const;
    uint64_t GetReceivedCount() const { return m_received; }
    void Clear();

private:
    void Take(AnimatorRequest&& request) override;

    uint32_t m_capacity;
    std::deque<AnimatorRequest> m_requests;
    uint64_t m_received = 0;
};
