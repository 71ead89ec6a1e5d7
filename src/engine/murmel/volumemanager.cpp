#include "engine/murmel/volumemanager.h"

#include <algorithm>
#include <cmath>

namespace murmel
{
bool VolumeManager::set(const char* owner, const char* group, float level, float fade, bool final)
{
    if (owner == nullptr || owner[0] == '\0' || group == nullptr || group[0] == '\0' ||
        std::isnan(level))
    {
        return false;
    }
    const float clamped = std::clamp(level, 0.0f, 1.0f);
    const float fadeTime = std::isfinite(fade) ? std::max(fade, 0.0f) : 0.0f;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_levels[{owner, group}] = clamped;
    m_changes.push_back({owner, group, clamped, fadeTime, final});
    return true;
}

float VolumeManager::get(const char* owner, const char* group) const
{
    if (owner == nullptr || group == nullptr)
    {
        return 1.0f;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_levels.find({owner, group});
    return found != m_levels.end() ? found->second : 1.0f;
}

bool VolumeManager::setAll(const char* owner, float level, float fade)
{
    if (owner == nullptr || owner[0] == '\0' || std::isnan(level))
    {
        return false;
    }
    const float clamped = std::clamp(level, 0.0f, 1.0f);
    const float fadeTime = std::isfinite(fade) ? std::max(fade, 0.0f) : 0.0f;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [key, value] : m_levels)
    {
        if (key.first == owner)
        {
            value = clamped;
            m_changes.push_back({key.first, key.second, clamped, fadeTime, false});
        }
    }
    return true;
}

float VolumeManager::ProductLocked(const std::string& group) const
{
    float product = 1.0f;
    for (const auto& [key, value] : m_levels)
    {
        if (key.second == group)
        {
            product *= value;
        }
    }
    return product;
}

float VolumeManager::effectiveLevel(const char* group) const
{
    if (group == nullptr || group[0] == '\0')
    {
        return 1.0f;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string name(group);
    const float own = ProductLocked(name);
    return name == kMaster ? own : own * ProductLocked(kMaster);
}

std::vector<VolumeManager::Change> VolumeManager::changes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_changes;
}

void VolumeManager::clearChanges()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changes.clear();
}
}  // namespace murmel
