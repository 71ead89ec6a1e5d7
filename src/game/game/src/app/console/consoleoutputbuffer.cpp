#include "game/game/src/app/console/consoleoutputbuffer.h"

#include <algorithm>

ConsoleOutputBuffer::ConsoleOutputBuffer() : m_ring(kRingSize, u'\0') {}

void ConsoleOutputBuffer::Append(std::u16string_view line)
{
    line = line.substr(0, kRingSize - 1);
    const size_t length = line.size() + 1;  // with its NUL
    size_t start = m_write;
    if (start + length > kRingSize)
    {
        // The wrap abandons the ring's tail: the lines there are older than every line from
        // the ring's start on, and must leave the front of the list before those can.
        while (!m_starts.empty() && m_starts.front() >= m_write)
        {
            m_starts.pop_front();
        }
        start = 0;
    }
    while (!m_starts.empty() && m_starts.front() >= start && m_starts.front() < start + length)
    {
        m_starts.pop_front();
    }
    std::copy(line.begin(), line.end(), m_ring.begin() + static_cast<std::ptrdiff_t>(start));
    m_ring[start + line.size()] = u'\0';
    m_starts.push_back(static_cast<uint32_t>(start));
    m_write = start + length;
}

std::u16string_view ConsoleOutputBuffer::GetLine(size_t index) const
{
    if (index >= m_starts.size())
    {
        return {};
    }
    return std::u16string_view(m_ring.data() + m_starts[index]);
}
