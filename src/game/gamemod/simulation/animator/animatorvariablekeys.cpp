/*
 * Resolves a fixed set of names to keys in one pass and keeps them in a single shared table, so
 * Intern has to run before readers use Get.
 */
#include "game/gamemod/simulation/animator/animatorvariablekeys.h"

#include <cstddef>

#include "game/gamemod/simulation/propertybags/wargear.h"

namespace
{
AnimatorVariableKeys g_keys;
}  // namespace

void AnimatorVariableKeys::Intern()
{
    AnimatorVariableKeys& k = g_keys;
    k.wargearQuality = dca::GetKey("wargear_quality");
    k.wargearQualityNone = dca::GetKey("none");
    k.qualities = {dca::GetKey("common"), dca::GetKey("rare"), dca::GetKey("epic"),
                   dca::GetKey("legendary")};
    k.consumableType = dca::GetKey("type_consumable");
    for (size_t i = 0; i < k.consumables.size(); ++i)
    {
        // The key array sets the loop's bound, so the name table needs at least as many entries.
        k.consumables[i] = dca::GetKey(kWargearConsumableNames[i]);
    }
    k.soldierRole = dca::GetKey("Soldier_Role");
    k.soldierRoles = {dca::GetKey("Soldier"), dca::GetKey("Sergeant")};
    k.colourChannelG = Dictionary::Instance().GetKey("G");
}

// Returns a reference to the shared table, so a later Intern shows through it.
const AnimatorVariableKeys& AnimatorVariableKeys::Get()
{
    return g_keys;
}
