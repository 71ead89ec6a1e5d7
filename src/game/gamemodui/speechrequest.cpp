/*
 * Hands speech requests from the code that posts them to the reader that empties the queue in one
 * go. One mutex covers each access, and TakeAll returns copies, so the caller works on them
 * without the lock.
 */
#include "game/gamemodui/speechrequest.h"

#include <atomic>

namespace
{
std::atomic<uint32_t> g_nextSpeechRequestId{0};
}  // namespace

void InitSpeechRequest(SpeechRequest& request)
{
    request = SpeechRequest();
    request.id = g_nextSpeechRequestId.fetch_add(1, std::memory_order_relaxed);
}

SpeechRequestQueue& SpeechRequestQueue::Instance()
{
    static SpeechRequestQueue queue;
    return queue;
}

void SpeechRequestQueue::Post(const SpeechRequest& request, bool newRequest)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (newRequest)
    {
        m_requests.push_front(request);
    }
    else
    {
        m_requests.push_back(request);
    }
    // With 64 waiting, a new request at the front drops the last in line, while one posted at the
    // back is itself dropped.
    while (m_requests.size() > kMaxRequests)
    {
        m_requests.pop_back();
    }
}

std::vector<SpeechRequest> SpeechRequestQueue::TakeAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<SpeechRequest> requests(m_requests.begin(), m_requests.end());
    m_requests.clear();
    return requests;
}

size_t SpeechRequestQueue::GetSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}
