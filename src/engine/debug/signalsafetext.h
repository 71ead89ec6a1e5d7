#pragma once

// A fixed text buffer that a signal handler may read while other threads change it: each
// char is an atomic, so a reader sees a possibly torn but never undefined text.

#include <atomic>
#include <cstddef>

namespace dbInternal
{
template <size_t N>
class SignalSafeText
{
public:
    constexpr SignalSafeText() = default;

    // Keeps at most N-1 chars.
    void Set(const char* text)
    {
        size_t i = 0;
        for (; text != nullptr && text[i] != '\0' && i + 1 < N; ++i)
        {
            m_chars[i].store(text[i], std::memory_order_relaxed);
        }
        m_chars[i].store('\0', std::memory_order_release);
    }

    // Copies into out (always terminated); returns the number of chars copied.
    size_t Get(char* out, size_t size) const
    {
        if (size == 0)
        {
            return 0;
        }
        size_t i = 0;
        for (; i + 1 < size && i + 1 < N; ++i)
        {
            const char c = m_chars[i].load(std::memory_order_acquire);
            if (c == '\0')
            {
                break;
            }
            out[i] = c;
        }
        out[i] = '\0';
        return i;
    }

    bool IsEmpty() const { return m_chars[0].load(std::memory_order_acquire) == '\0'; }

    static constexpr size_t Capacity() { return N; }

private:
    std::atomic<char> m_chars[N] = {};
};
}  // namespace dbInternal
