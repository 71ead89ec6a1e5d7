/*
 * Judges the window as it would stand with the new line added, and stores the line only when both
 * limits hold.
 */
#include "game/gamemodui/panels/chatfloodguard.h"

#include <algorithm>

#include "engine/platform/time.h"

bool ChatFloodGuard::IsFlooding(uint32_t now, uint32_t length)
{
    // Unsigned ages: a record stamped after `now` (the calendar was set back) ages out too.
    m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                   [now](const ChatFloodRecord& record)
                                   { return now - record.sendTime > kWindowSeconds; }),
                    m_records.end());
    // Counts the new line too, so the division below never sees zero; 20 kept records make 21 and
    // a refusal.
    const size_t count = m_records.size() + 1;
    uint64_t total = length;
    for (const ChatFloodRecord& record : m_records)
    {
        total += record.length;
    }
    // A lone line of 300 characters averages 300 and is refused.
    if (static_cast<float>(total) / static_cast<float>(count) > kMaxAverageLength)
    {
        return true;
    }
    if (count > kMaxMessages)
    {
        return true;
    }
    m_records.push_back({now, length});
    return false;
}

bool IsChatFlooding(std::u16string_view message)
{
    static ChatFloodGuard guard;
    const auto now = static_cast<uint32_t>(Plat::Time::GetClock().CalendarSeconds());
    // Clamped so that the narrowing cast cannot wrap a huge length to a small one.
    const size_t length = std::min<size_t>(message.size(), UINT32_MAX);
    return guard.IsFlooding(now, static_cast<uint32_t>(length));
}
