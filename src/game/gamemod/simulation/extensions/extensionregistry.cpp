/*
 * Keeps two process-wide lists of pointers into the static extension tables, and a counter of
 * registrations. Register fills the lists when the counter leaves zero and Unregister empties them
 * when it returns there, so nested start-ups share one set of entries. The lists do not own the
 * rows, and the free functions at the end forward to the class.
 */
#include "game/gamemod/simulation/extensions/extensionregistry.h"

#include <algorithm>

#include "game/gamemod/simulation/extensions/extensiontable.h"

namespace
{
int s_registrations = 0;

std::vector<const EntityExtensionEntry*>& EntityEntries()
{
    // A function-local static is built on first use, so the list is constructed whenever it is
    // asked for.
    static std::vector<const EntityExtensionEntry*> s_entries;
    return s_entries;
}

std::vector<const SquadExtensionEntry*>& SquadEntries()
{
    static std::vector<const SquadExtensionEntry*> s_entries;
    return s_entries;
}

template <typename Entry>
void RemoveFirst(std::vector<const Entry*>& entries, const Entry* entry)
{
    auto at = std::find(entries.begin(), entries.end(), entry);
    if (at != entries.end())
    {
        entries.erase(at);
    }
}
}  // namespace

void ExtensionRegistry::Register()
{
    if (s_registrations++ > 0)
    {
        return;
    }
    for (const EntityExtensionEntry& entry : ExtensionTable::GetEntityTable())
    {
        EntityEntries().push_back(&entry);
    }
    for (const SquadExtensionEntry& entry : ExtensionTable::GetSquadTable())
    {
        SquadEntries().push_back(&entry);
    }
}

void ExtensionRegistry::Unregister()
{
    // With no registration outstanding the call is ignored, which keeps the counter from going
    // below zero.
    if (s_registrations == 0 || --s_registrations > 0)
    {
        return;
    }
    for (const EntityExtensionEntry& entry : ExtensionTable::GetEntityTable())
    {
        RemoveFirst(EntityEntries(), &entry);
    }
    for (const SquadExtensionEntry& entry : ExtensionTable::GetSquadTable())
    {
        RemoveFirst(SquadEntries(), &entry);
    }
}

int ExtensionRegistry::GetRegistrationCount()
{
    return s_registrations;
}

const std::vector<const EntityExtensionEntry*>& ExtensionRegistry::GetEntityEntries()
{
    return EntityEntries();
}

const std::vector<const SquadExtensionEntry*>& ExtensionRegistry::GetSquadEntries()
{
    return SquadEntries();
}

void RegisterExtensionCreators()
{
    ExtensionRegistry::Register();
}

void UnregisterExtensionCreators()
{
    ExtensionRegistry::Unregister();
}
