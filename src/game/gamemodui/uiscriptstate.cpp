/*
 * Keeps the per-match record that scripts fill and the interface reads, and publishes it through
 * one shared pointer. Create swaps in a fresh record and Release withdraws it, while whoever got
 * the old one from GetShared keeps it alive. Two locks are used: the file's mutex guards only the
 * published pointer, and each record's own mutex guards its contents.
 */
#include "game/gamemodui/uiscriptstate.h"

#include <algorithm>
#include <mutex>

namespace
{
std::mutex g_sharedMutex;  // guards g_shared
std::shared_ptr<UIScriptState> g_shared;
}  // namespace

std::shared_ptr<UIScriptState> UIScriptState::GetShared()
{
    // The pointer is copied under the lock, so a Release on another thread can't free the record
    // while the caller uses it.
    std::lock_guard lock(g_sharedMutex);
    return g_shared;
}

std::shared_ptr<UIScriptState> UIScriptState::Create()
{
    auto state = std::make_shared<UIScriptState>();
    std::lock_guard lock(g_sharedMutex);
    g_shared = state;
    return state;
}

void UIScriptState::Release()
{
    // Declared outside the locked block so that, if this was the last owner, the record is
    // destroyed after the mutex is released.
    std::shared_ptr<UIScriptState> old;
    {
        std::lock_guard lock(g_sharedMutex);
        old = std::move(g_shared);
        g_shared.reset();
    }
}

void UIScriptState::SetCallback(Callback which, std::string name)
{
    if (which < 0 || which >= CB_Count)
    {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_callbacks[which] = std::move(name);
}

std::string UIScriptState::GetCallback(Callback which) const
{
    // Returned as a copy, because a reference into the array would outlive the lock. An index
    // outside 0 to 2 gives the empty name, the same answer as for a callback not set.
    if (which < 0 || which >= CB_Count)
    {
        return {};
    }
    std::lock_guard lock(m_mutex);
    return m_callbacks[which];
}

void UIScriptState::SetPlacementMarker(int32_t markerID)
{
    std::lock_guard lock(m_mutex);
    m_placementMarker = markerID;
}

int32_t UIScriptState::GetPlacementMarker() const
{
    std::lock_guard lock(m_mutex);
    return m_placementMarker;
}

void UIScriptState::SetFlag(Flag which, bool on)
{
    if (which < 0 || which >= FL_Count)
    {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_flags[which] = on ? 1 : 0;
}

bool UIScriptState::GetFlag(Flag which) const
{
    // An unknown switch reads as off, although the real ones start on.
    if (which < 0 || which >= FL_Count)
    {
        return false;
    }
    std::lock_guard lock(m_mutex);
    return m_flags[which] != 0;
}

void UIScriptState::SetValue(int32_t value)
{
    std::lock_guard lock(m_mutex);
    m_value = value;
}

int32_t UIScriptState::GetValue() const
{
    std::lock_guard lock(m_mutex);
    return m_value;
}

void UIScriptState::SetID(int32_t id)
{
    std::lock_guard lock(m_mutex);
    m_id = id;
}

int32_t UIScriptState::GetID() const
{
    std::lock_guard lock(m_mutex);
    return m_id;
}

void UIScriptState::SetAlliedBandBoxSelection(int32_t on)
{
    std::lock_guard lock(m_mutex);
    m_alliedBandBox = on;
}

int32_t UIScriptState::GetAlliedBandBoxSelection() const
{
    std::lock_guard lock(m_mutex);
    return m_alliedBandBox;
}

void UIScriptState::SetOptionOverride(Dictionary::Key key, int32_t value)
{
    // Held over both steps so that no reader finds the key missing between them;
    // ClearOptionOverride locks again, which the recursive mutex allows. With A=1, B=2 stored,
    // setting A to 5 leaves B=2, A=5.
    std::lock_guard lock(m_mutex);
    ClearOptionOverride(key);
    m_overrides.emplace_back(key, value);
}

bool UIScriptState::FindOptionOverride(Dictionary::Key key, int32_t& value) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_overrides)
    {
        if (entry.first == key)
        {
            value = entry.second;
            return true;
        }
    }
    // The caller's value is left untouched when the key has no override.
    return false;
}

bool UIScriptState::ClearOptionOverride(Dictionary::Key key)
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_overrides.begin(), m_overrides.end(),
                                    [key](const auto& entry) { return entry.first == key; });
    if (found == m_overrides.end())
    {
        return false;
    }
    m_overrides.erase(found);
    return true;
}

std::vector<std::pair<Dictionary::Key, int32_t>> UIScriptState::GetOptionOverrides() const
{
    std::lock_guard lock(m_mutex);
    return m_overrides;
}
