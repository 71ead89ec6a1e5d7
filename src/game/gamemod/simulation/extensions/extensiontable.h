#pragma once

// The complete tables of the game's entity extensions (ids 0 to 41) and squad extensions
// (ids 0 to 18) in id order: what each is called, the flag set it carries and which blueprint
// bags make an object get one. A kind whose class is not built yet makes a placeholder with
// its id, name and flag set.

#include <span>

#include "game/gamemod/simulation/extensions/extensionentry.h"

class ExtensionTable
{
public:
    ExtensionTable() = delete;

    static std::span<const EntityExtensionEntry> GetEntityTable();
    static std::span<const SquadExtensionEntry> GetSquadTable();

    // A squad blueprint lacking a bag every squad needs ("squad_loadout_ext", "squad_ui_ext",
    // "squad_formation_ext"): the first missing key, else null.
    static const char* FindMissingRequiredSquadBag(const PropertyBagGroup* blueprint);
};
