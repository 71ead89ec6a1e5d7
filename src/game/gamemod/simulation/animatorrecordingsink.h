#pragma once

// The sink of the presentation hand-off when there is no visual side (headless runs, tests):
// it keeps what was handed over, so a test can read it. It keeps the most recent `capacity`
// requests and counts every one it received.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/gamemod/simulation/actoranimator.h"
#include "game/gamemod/simulation/animatordispatch.h"

class AnimatorRecordingSink : public ActorAnimator
{
public:
    static constexpr uint32_t kDefaultCapacity = 4096;

    explicit AnimatorRecordingSink(uint32_t capacity = kDefaultCapacity);

    void SetVariable(uint32_t entityID, std::string_view name, float value) override;
    void SetTextVariable(uint32_t entityID, std::string_view name, std::string_view value) override;
    void FireEvent(uint32_t entityID, std::string_view name) override;
    void SetState(uint32_t entityID, dca::Key stateMachine, dca::Key state,
                  float blendSeconds) override;
    void SetActorVariable(uint32_t entityID, std::string_view name,
                          uint32_t actorEntityID) override;
    void SetTransformVariable(uint32_t entityID, std::string_view name,
                              const Math::Matrix43f& transform) override;
    void StartActionAt(uint32_t entityID, dca::Key action, const Math::Matrix43f& transform,
                       float delaySeconds, int32_t flag) override;

    // What was kept, oldest first.
    const std::deque<AnimatorRequest>& GetRequests() const { return m_requests; }
    // Each kept request's AnimatorRequest::Describe text.
    std::vector<std::string> Describe() const;
    uint64_t GetReceivedCount() const { return m_received; }
    void Clear();

private:
    void Keep(AnimatorRequest&& request);

    uint32_t m_capacity;
    std::deque<AnimatorRequest> m_requests;
    uint64_t m_received = 0;
};
