#pragma once

// Keys other parts of the program read as constants, interned once when the blueprint kinds
// are registered (RegisterGameBagKinds): the dictionary and dca keys of effects, visuals and
// extensions, and the sync-kill ids with their lookup.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"

struct BlueprintKeys
{
    static constexpr size_t kSyncKillIdCount = 31;  // the empty id and "sk_id_01".."sk_id_30"

    Dictionary::Key effectTypes;  // "fxtypes", the effect type registry
    Dictionary::Key visualOff;    // "off"
    Dictionary::Key visualCube;   // "cube"
    dca::Key off;                 // switches an animator state variable off
    // Effects, explosions, projectiles and actions
    Dictionary::Key effectFx;          // "fx", effect property access
    Dictionary::Key effectProperties;  // "properties"
    dca::Key detonate;                 // "Detonate", explosions
    dca::Key projectileProgress;       // "projectile_progress", projectile flight
    dca::Key projectile;               // "projectile", the projectile entity state
    dca::Key idle;                     // "idle"
    dca::Key flying;                   // "flying"
    dca::Key meleeAttackValue;         // the number 0.4 the melee attack state hands the animator
    dca::Key flinchDirection;          // "Flinch_Direction", the bullet-hit action's angle
    dca::Key hit;                      // "Hit", triggered by the bullet-hit action
    dca::Key target;                   // "target", the executer's actor for a triggered action
    // The empty key, "sk_id_01" to "sk_id_30", then the invalid key that ends the array.
    std::array<dca::Key, kSyncKillIdCount + 1> syncKillIds{};
};

// One degree short of a full turn, in radians: the limit of turning paths.
inline constexpr float kFullTurnLimit = 6.2831855f - 0.017453292f;

// Interned on the first call.
const BlueprintKeys& GetBlueprintKeys();

// The index (0 to 30) of a sync-kill id text; any other text gives 0 with the content message
// "Invalid sync kill ID: %s" naming `source` (no message for a null source).
int32_t GetSyncKillIndex(std::string_view text, const char* source);
