#pragma once

// The console's scroll-back: a fixed ring of kRingSize wide characters holding NUL-terminated
// lines, and the list of their starts, oldest first. A line goes where the last one ended, or
// at the ring's start when it would not end before the ring's end; the oldest lines it
// overwrites leave the list (only ever from its front), and so do the older lines beyond the
// place a wrap abandons. Lines are never moved. Not thread-safe: the console guards it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

class ConsoleOutputBuffer
{
public:
    static constexpr size_t kRingSize = 0x3000;  // 12,288 characters

    ConsoleOutputBuffer();

    // Stores the line (cut to kRingSize - 1 characters).
    void Append(std::u16string_view line);
    size_t GetLineCount() const { return m_starts.size(); }
    // The index-th stored line, 0 the oldest.
    std::u16string_view GetLine(size_t index) const;
    // Forgets every line; the ring's text and the write position stay ("cls").
    void ClearLines() { m_starts.clear(); }
    size_t GetWritePosition() const { return m_write; }

private:
    std::vector<char16_t> m_ring;
    size_t m_write = 0;
    std::deque<uint32_t> m_starts;
};
