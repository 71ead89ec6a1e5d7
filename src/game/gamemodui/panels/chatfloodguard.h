#pragma once

// The chat flood guard: one record per chat line the local player sent in the last 30
// seconds, shared by every chat sender of the process (front-end channels, lobby chat, the
// match chat). A line is refused when it would make more than 20 lines within that window,
// or when the window's lines would average more than 255 characters. A refused line leaves
// no record, so refusals do not prolong themselves. Main (UI) thread only; no lock.

#include <cstdint>
#include <string_view>
#include <vector>

class ChatFloodGuard
{
public:
    static constexpr uint32_t kWindowSeconds = 30;  // a record older than this has aged out
    static constexpr size_t kMaxMessages = 20;
    static constexpr float kMaxAverageLength = 255.0f;

    // Whether a line of `length` 16-bit characters sent at `now` (calendar seconds, low 32
    // bits) must be refused; an accepted line is recorded.
    bool IsFlooding(uint32_t now, uint32_t length);
    size_t GetRecordCount() const { return m_records.size(); }

private:
    struct ChatFloodRecord
    {
        uint32_t sendTime = 0;  // calendar seconds, low 32 bits
        uint32_t length = 0;    // 16-bit characters
    };

    std::vector<ChatFloodRecord> m_records;  // oldest first
};

// The process-wide guard, asked by every chat sender before a line goes out: true when the
// line must not be sent. Time is the platform clock's calendar time (Plat::Time::SetClock
// installs a test clock).
bool IsChatFlooding(std::u16string_view message);

// The text a sender shows when the guard refuses a line (localised string id).
inline constexpr uint32_t kChatFloodRefusedTextID = 556005;
