/*
 * Queues the partner's notice texts first in, first out, and keeps the busy flag and the waiting
 * count, with m_lock taken anew in each call.
 */
#include "game/gamemod/campaign/campaignnetwork.h"

#include <utility>

void CampaignNetwork::PushNotice(std::u16string text)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_notices.push_back(std::move(text));
}

bool CampaignNetwork::HasPendingNotice() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return !m_notices.empty();
}

std::u16string CampaignNetwork::PopNotice()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Tested again under this lock, because a text seen by HasPendingNotice may have been popped
    // since; front() on an empty deque is undefined.
    if (m_notices.empty())
    {
        return {};
    }
    // Moved out first, since pop_front destroys the element.
    std::u16string text = std::move(m_notices.front());
    m_notices.pop_front();
    return text;
}

bool CampaignNetwork::IsBusy() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_busy;
}

void CampaignNetwork::SetBusy(bool busy)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_busy = busy;
}

void CampaignNetwork::SendWaitingNotice()
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_waitingNoticeRequests;
}

int32_t CampaignNetwork::GetWaitingNoticeRequests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_waitingNoticeRequests;
}
