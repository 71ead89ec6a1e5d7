#pragma once

// The animator keys that the wargear drops, the elements and cover write into their entities'
// animators, made once at start-up (with the state creators, before the first simulation step)
// from their texts and never changed afterwards. The value keys of a numbered table stand in the
// table's order, so that a number indexes its name. The keys of "cover" and its "on" and "off"
// are the states' (StateAnimatorKeys), made at the same start-up.

#include <array>

#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"

struct AnimatorVariableKeys
{
    // Wargear drops.
    dca::Key wargearQuality;              // "wargear_quality"
    dca::Key wargearQualityNone;          // "none"
    std::array<dca::Key, 4> qualities;    // "common", "rare", "epic", "legendary"
    dca::Key consumableType;              // "type_consumable"
    std::array<dca::Key, 7> consumables;  // "none", "ammo" ... "scout_supplies"
    // Elements.
    dca::Key soldierRole;                  // "Soldier_Role"
    std::array<dca::Key, 2> soldierRoles;  // "Soldier", "Sergeant"
    // "G" of the process-wide string dictionary, not an animator key: the cinematic colour
    // controller hands it, beside the "R" and "B" the cinematics make, to its second channel.
    Dictionary::Key colourChannelG;

    // Makes every key; again, the same keys.
    static void Intern();
    // Invalid keys until Intern ran.
    static const AnimatorVariableKeys& Get();
};
