/*
 * Steps a list through its entries with m_next as the cursor, while m_state sums up the list and
 * each entry's own state tells Unload and LoadProgress how far that entry got. A load is PreLoad
 * followed by Load until it stops returning Pending; LoadAll does the second part in one call.
 * Unload resets the cursor and the states, which reopens both registration and loading.
 */
#include "game/game/src/app/initlist/initlistmanager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/debug/trace.h"

namespace InitList
{
Manager::Manager(std::string name) : m_name(std::move(name)) {}

Manager::~Manager()
{
    if (m_state == kStateLoading || m_state == kStateLoaded)
    {
        dbTracef("INIT -- '%s' destroyed while loaded", m_name.c_str());
    }
}

bool Manager::Register(std::unique_ptr<Entry> entry, const std::string& name, float weight)
{
    // The entry is taken by value, so a refused one is destroyed with the call.
    if (entry == nullptr || !std::isfinite(weight) || weight < 0.0f || m_state != kStateUnloaded)
    {
        dbTracef("INIT -- '%s' refused the entry '%s'", m_name.c_str(), name.c_str());
        return false;
    }
    m_entries.push_back(Registered{std::move(entry), name, weight, EntryState::kUnloaded});
    return true;
}

void Manager::ClearRegister()
{
    // A failed list also passes through Unload here, so entries that loaded before the failure are
    // undone before they are destroyed.
    if (m_state != kStateUnloaded)
    {
        Unload();
    }
    m_entries.clear();
}

void Manager::PreLoad()
{
    for (Registered& registered : m_entries)
    {
        if (registered.state == EntryState::kUnloaded)
        {
            registered.entry->PreLoad();
        }
    }
}

LoadResult Manager::Load()
{
    if (m_state == kStateFailed)
    {
        return Failed;
    }
    // Holds for an empty list, whose first Load is already Done, and for further calls on a loaded
    // list.
    if (m_next >= m_entries.size())
    {
        m_state = kStateLoaded;
        return Done;
    }
    m_state = kStateLoading;
    Registered& registered = m_entries[m_next];
    if (registered.state == EntryState::kUnloaded)
    {
        dbTracef("INIT -- %s: %s", m_name.c_str(), registered.name.c_str());
    }
    switch (registered.entry->Load())
    {
        case Pending:
            registered.state = EntryState::kPending;
            return Pending;
        case Done:
            registered.state = EntryState::kLoaded;
            ++m_next;
            // The last entry's Done ends the list in the same call: three one-call entries give
            // Pending, Pending, Done.
            if (m_next < m_entries.size())
            {
                return Pending;
            }
            m_state = kStateLoaded;
            return Done;
        case Failed:
        default:
            registered.state = EntryState::kFailed;
            m_state = kStateFailed;
            dbTracef("INIT -- %s: '%s' failed", m_name.c_str(), registered.name.c_str());
            return Failed;
    }
}

bool Manager::LoadAll()
{
    LoadResult result = Load();
    while (result == Pending)
    {
        result = Load();
    }
    return result == Done;
}

void Manager::Unload()
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
    {
        if (it->state == EntryState::kLoaded || it->state == EntryState::kPending)
        {
            dbTracef("INIT -- %s: unload %s", m_name.c_str(), it->name.c_str());
            it->entry->Unload();
        }
        // Failed entries are reset too; otherwise GetFailedEntryName would still report them.
        it->state = EntryState::kUnloaded;
    }
    m_next = 0;
    m_state = kStateUnloaded;
}

float Manager::LoadProgress() const
{
    float total = 0.0f;
    float loaded = 0.0f;
    for (const Registered& registered : m_entries)
    {
        total += registered.weight;
        if (registered.state == EntryState::kLoaded)
        {
            loaded += registered.weight;
        }
        else if (registered.state == EntryState::kPending)
        {
            const float part = registered.entry->LoadProgress();
            // Weights 1, 1 and 2 with the first loaded and the second half done give 1.5 / 4 =
            // 0.375.
            loaded += registered.weight * (part >= 0.0f ? std::min(part, 1.0f) : 0.0f);  // NaN: 0
        }
    }
    // With no entries or only zero weights the division would be 0 / 0, so the list's state
    // decides.
    if (total <= 0.0f)
    {
        return m_state == kStateLoaded ? 1.0f : 0.0f;
    }
    return std::min(loaded / total, 1.0f);
}

const std::string& Manager::GetFailedEntryName() const
{
    static const std::string none;
    for (const Registered& registered : m_entries)
    {
        if (registered.state == EntryState::kFailed)
        {
            return registered.name;
        }
    }
    return none;
}
}  // namespace InitList
