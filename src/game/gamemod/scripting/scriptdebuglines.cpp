/*
 * Queues coloured lines in one shared instance under a lock: Submit appends until the cap is
 * reached, and Take removes the whole batch and restarts the drop count.
 */
#include "game/gamemod/scripting/scriptdebuglines.h"

#include <cmath>
#include <mutex>

ScriptDebugLines& ScriptDebugLines::Instance()
{
    static ScriptDebugLines lines;
    return lines;
}

void ScriptDebugLines::Submit(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t colour,
                              const std::string& category)
{
    const std::lock_guard<Plat::RecursiveMutex> guard(m_lock);
    if (m_lines.size() >= kMaxLines)
    {
        ++m_dropped;
        return;
    }
    m_lines.push_back(Line{from, to, colour, category.substr(0, kMaxCategoryLength)});
}

std::vector<ScriptDebugLines::Line> ScriptDebugLines::Take()
{
    const std::lock_guard<Plat::RecursiveMutex> guard(m_lock);
    std::vector<Line> taken;
    // The swap hands over the batch without copying its lines. Read GetDroppedCount before Take,
    // which resets it.
    taken.swap(m_lines);
    m_dropped = 0;
    return taken;
}

size_t ScriptDebugLines::GetPendingCount() const
{
    const std::lock_guard<Plat::RecursiveMutex> guard(m_lock);
    return m_lines.size();
}

size_t ScriptDebugLines::GetDroppedCount() const
{
    const std::lock_guard<Plat::RecursiveMutex> guard(m_lock);
    return m_dropped;
}

uint32_t ScriptDebugLines::MakeColour(float red, float green, float blue)
{
    const auto channel = [](float value) -> uint32_t
    {
        // Written as a negated comparison because NaN fails every ordering test, and casting it to
        // an integer would be undefined.
        if (!(value > 0.0f))
        {
            return 0;  // negative and NaN
        }
        return value >= 255.0f ? 255u : static_cast<uint32_t>(value);
    };
    // The channels (300, 127.9, -5) become 255, 127 and 0, giving 0xFFFF7F00.
    return 0xFF000000u | (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}
