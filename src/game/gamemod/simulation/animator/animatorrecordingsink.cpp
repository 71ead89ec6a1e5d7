/*
 * Stores each request it is sent in a bounded deque instead of acting on it, and can list the
 * stored ones as text.
 */
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"

#include <utility>

AnimatorRecordingSink::AnimatorRecordingSink(uint32_t capacity) : m_capacity(capacity) {}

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

void AnimatorRecordingSink::Clear()
{
    m_requests.clear();
    m_received = 0;
}

void AnimatorRecordingSink::Take(AnimatorRequest&& request)
{
    ++m_received;
    if (m_capacity == 0)
    {
        return;
    }
    // With a capacity of 3, a fourth request pushes out the first, while m_received goes on to 4.
    if (m_requests.size() >= m_capacity)
    {
        m_requests.pop_front();
    }
    m_requests.push_back(std::move(request));
}
