#pragma once

// The game-mod layer's process-wide registrations, made by one explicit call from the mod's
// start-up (static initialisers would be dropped from the static archives): the blueprint bag
// kinds (the blueprint database's registration table, which registers each kind once for the
// program), the data-condition-action keys the layer hands to animator actors, the entity
// and squad state creators (with the animator keys of the states and of the extensions), in
// that order, and an empty media paths record. Repeated calls change nothing else. Main thread.

#include "engine/util/dcakey.h"

namespace GameModStatics
{
// The data-condition-action keys, interned by Register.
struct DcaKeys
{
    // Team colours of animator actors.
    dca::Key setTeamColour, primaryColour, primarySpecularGloss, secondaryColour,
        secondarySpecularGloss, tintColour, tintSpecularGloss, extraColour, extraSpecularGloss,
        badge, pattern, team;
    // Weapon hit effects.
    dca::Key dirt, triggerWeaponHit, targetMaterial, weaponMunition, attacker;
    // Revealed entities of the fog of war.
    dca::Key fowReveal;
};

// False when a bag kind could not be registered.
bool RegisterGameModStatics();
// Invalid keys before the first registration.
const DcaKeys& GetDcaKeys();
}  // namespace GameModStatics
