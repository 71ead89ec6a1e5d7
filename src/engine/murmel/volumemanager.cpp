/*
 * Setting a level stores its target and a speed of change, and each update moves the heard level
 * towards that target. Queries for an owner's level return the target, while the effective level
 * multiplies the heard values, so the two differ during a fade. One mutex covers levels and change
 * records. The helpers ending in Locked expect the caller to hold it; the mutex is not recursive,
 * so they must not call the public methods.
 */
#include "engine/murmel/volumemanager.h"

#include <algorithm>
#include <cmath>

namespace murmel
{
namespace
{
// The changes kept: past this many the older half goes (a cinematic sets its layer on every
// step).
constexpr size_t kMaxChanges = 4096;

// NaN would pass through the clamp, so callers reject it first; infinities end at 0 or 1.
float Clamped(float level)
{
    return std::clamp(level, 0.0f, 1.0f);
}

float FadeTime(float fade)
{
    // An infinite fade would give a rate of 0 and the level would never move, so it counts as no
    // fade, as NaN does.
    return std::isfinite(fade) ? std::max(fade, 0.0f) : 0.0f;
}
}  // namespace

void VolumeManager::SetLocked(Level& level, float target, float fade)
{
    level.target = target;
    if (fade <= 0.0f)
    {
        level.heard = target;
        level.rate = 0.0f;
    }
    else
    {
        // The rate is measured from the level heard now, so a set in the middle of a fade goes on
        // from there without a jump. From 1 to 0.25 over 3 s gives 0.25 per second.
        level.rate = std::abs(target - level.heard) / fade;
    }
}

void VolumeManager::RecordLocked(Change change)
{
    if (m_changes.size() >= kMaxChanges)
    {
        // Dropping 2048 entries at once keeps the costly shift of the rest rare; otherwise every
        // record past the limit would cause one.
        m_changes.erase(m_changes.begin(),
                        m_changes.begin() + static_cast<ptrdiff_t>(kMaxChanges / 2));
    }
    m_changes.push_back(std::move(change));
}

bool VolumeManager::set(const char* owner, const char* group, float level, float fade, bool final)
{
    if (owner == nullptr || owner[0] == '\0' || group == nullptr || group[0] == '\0' ||
        std::isnan(level))
    {
        return false;
    }
    const float clamped = Clamped(level);
    const float fadeTime = FadeTime(fade);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A pair not seen before is created here with a heard level of 1, so its first fade starts
    // from full volume.
    SetLocked(m_levels[{owner, group}], clamped, fadeTime);
    RecordLocked({owner, group, clamped, fadeTime, final});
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
    return found != m_levels.end() ? found->second.target : 1.0f;
}

bool VolumeManager::setAll(const char* owner, float level, float fade)
{
    if (owner == nullptr || owner[0] == '\0' || std::isnan(level))
    {
        return false;
    }
    const float clamped = Clamped(level);
    const float fadeTime = FadeTime(fade);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Changes values but adds no keys, so the walk stays valid. An owner without levels still
    // returns true, with nothing recorded.
    for (auto& [key, value] : m_levels)
    {
        if (key.first == owner)
        {
            SetLocked(value, clamped, fadeTime);
            RecordLocked({key.first, key.second, clamped, fadeTime, false});
        }
    }
    return true;
}

void VolumeManager::advance(float dt)
{
    if (!std::isfinite(dt) || dt <= 0.0f)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [key, level] : m_levels)
    {
        const float step = level.rate * dt;
        // Lands exactly on the target when the step would reach or pass it: at 0.1 with target 0,
        // a step of 0.125 gives 0. A finished level has no distance left and stays put.
        if (std::abs(level.target - level.heard) <= step)
        {
            level.heard = level.target;
        }
        else
        {
            level.heard += level.target > level.heard ? step : -step;
        }
    }
}

float VolumeManager::ProductLocked(const std::string& group) const
{
    float product = 1.0f;
    // The map is sorted by owner first, so a group's levels are scattered and all entries are
    // visited. With no match the product stays 1.
    for (const auto& [key, level] : m_levels)
    {
        if (key.second == group)
        {
            product *= level.heard;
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
    // The master product is not applied to itself. With SFX at 0.5 and 0.5 under two owners and
    // Master at 0.8, SFX gives 0.2.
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
