/*
 * Counts effect spawns per type and per frame behind one recursive lock. RecordSpawn resolves an
 * object to a type key, then raises that key's map entry together with the frame's spawn counter.
 * BeginFrame clears the per-frame figures and keeps the running totals. Each member function holds
 * the lock for its whole body and returns copies, so no reference into the map outlives the lock.
 */
#include "shared/fx/fxspawnlog.h"

#include <mutex>

#include "shared/fx/fxbase.h"

void FXSpawnLog::RecordSpawn(const FXObject* object)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    if (!m_enabled || object == nullptr)
        return;
    // Creates a zeroed entry at a key's first spawn; objects with no named type up their parent
    // chain share the invalid key's entry.
    Entry& entry = m_entries[GetFXTypeKey(object).GetValue()];
    ++entry.total;
    ++entry.totalLogged;
    ++entry.frame;
    ++m_frame[kSpawnCounter];
}

void FXSpawnLog::BeginFrame()
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // Entries are zeroed, not erased, so GetEntryCount still counts types from earlier frames.
    for (auto& [key, entry] : m_entries) entry.frame = 0;
    m_frame.fill(0);
}

void FXSpawnLog::SetEnabled(bool enabled)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_enabled = enabled;
}

bool FXSpawnLog::IsEnabled() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_enabled;
}

void FXSpawnLog::SetRenderFlag(bool render)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_render = render;
}

bool FXSpawnLog::GetRenderFlag() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_render;
}

uint32_t FXSpawnLog::GetFrameCounter(size_t index) const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return index < m_frame.size() ? m_frame[index] : 0;
}

FXSpawnLog::Entry FXSpawnLog::GetEntry(Dictionary::Key key) const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    const auto found = m_entries.find(key.GetValue());
    return found != m_entries.end() ? found->second : Entry{};
}

size_t FXSpawnLog::GetEntryCount() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_entries.size();
}

Dictionary::Key GetFXTypeKey(const FXObject* object)
{
    for (const FXObject* at = object; at != nullptr; at = at->m_parent)
    {
        if (at->m_type && at->m_type->GetNameKey().IsValid())
            return at->m_type->GetNameKey();
    }
    return Dictionary::Key();
}
