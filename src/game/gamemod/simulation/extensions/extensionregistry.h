#pragma once

// The two ordered registries of extension creators, one for entities and one for squads. The
// mod start-up fills them with RegisterExtensionCreators and empties them with
// UnregisterExtensionCreators; registrations are counted, so a second registration adds
// nothing and the entries stay until the last unregistration. Outside a loaded mod they are
// empty and objects get no extensions. A controller walks its registry in order, which is
// the id order.

#include <cstddef>
#include <vector>

#include "game/gamemod/simulation/extensions/extensionentry.h"

class ExtensionRegistry
{
public:
    ExtensionRegistry() = delete;

    // The first registration appends the 42 entity entries in id order, then the 19 squad
    // entries; later ones only count.
    static void Register();
    // The last unregistration removes each entry, in the same order, from its registry.
    static void Unregister();
    static int GetRegistrationCount();

    static const std::vector<const EntityExtensionEntry*>& GetEntityEntries();
    static const std::vector<const SquadExtensionEntry*>& GetSquadEntries();
};

// The mod start-up's calls.
void RegisterExtensionCreators();
void UnregisterExtensionCreators();
