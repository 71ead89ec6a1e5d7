/*
 * Turns each call of the ActorAnimator interface into one AnimatorRequest value and keeps it in
 * memory instead of driving an actor. The overrides all end in Keep, which counts the request and
 * then stores it within the capacity. Readers get the kept requests back through Describe or
 * GetRequests.
 */
#include "game/gamemod/simulation/animatorrecordingsink.h"

#include <utility>

AnimatorRecordingSink::AnimatorRecordingSink(uint32_t capacity) : m_capacity(capacity) {}

void AnimatorRecordingSink::SetVariable(uint32_t entityID, std::string_view name, float value)
{
    Keep(AnimatorRequest::Variable(entityID, name, value));
}

void AnimatorRecordingSink::SetTextVariable(uint32_t entityID, std::string_view name,
                                            std::string_view value)
{
    Keep(AnimatorRequest::TextVariable(entityID, name, value));
}

void AnimatorRecordingSink::FireEvent(uint32_t entityID, std::string_view name)
{
    Keep(AnimatorRequest::Event(entityID, name));
}

void AnimatorRecordingSink::SetState(uint32_t entityID, dca::Key stateMachine, dca::Key state,
                                     float blendSeconds)
{
    Keep(AnimatorRequest::State(entityID, stateMachine, state, blendSeconds));
}

void AnimatorRecordingSink::SetActorVariable(uint32_t entityID, std::string_view name,
                                             uint32_t actorEntityID)
{
    Keep(AnimatorRequest::ActorVariable(entityID, name, actorEntityID));
}

void AnimatorRecordingSink::SetTransformVariable(uint32_t entityID, std::string_view name,
                                                 const Math::Matrix43f& transform)
{
    Keep(AnimatorRequest::TransformVariable(entityID, name, transform));
}

void AnimatorRecordingSink::StartActionAt(uint32_t entityID, dca::Key action,
                                          const Math::Matrix43f& transform, float delaySeconds,
                                          int32_t flag)
{
    Keep(AnimatorRequest::Action(entityID, action, transform, delaySeconds, flag));
}

std::vector<std::string> AnimatorRecordingSink::Describe() const
{
    std::vector<std::string> out;
    out.reserve(m_requests.size());
    for (const AnimatorRequest& request : m_requests)
    {
        out.push_back(request.Describe());
    }
    return out;
}

// Resets the received count together with the kept requests, so a count read afterwards covers
// what arrived since this call. The capacity stays.
void AnimatorRecordingSink::Clear()
{
    m_requests.clear();
    m_received = 0;
}

// Counts before looking at the capacity, so dropped requests are counted too. With capacity 2 and
// three requests, the second and third are kept and the count is 3.
void AnimatorRecordingSink::Keep(AnimatorRequest&& request)
{
    ++m_received;
    // Without this return a capacity of 0 would pass the size test below and pop from an empty
    // deque.
    if (m_capacity == 0)
    {
        return;
    }
    if (m_requests.size() >= m_capacity)
    {
        m_requests.pop_front();
    }
    m_requests.push_back(std::move(request));
}
