/*
 * Picks the player that acts for an owner, and compares and counts fixed arrays of five targets.
 */
#include "game/gamemod/simulation/abilities/ownerwithplayer.h"

#include "game/gamemod/simulation/controllers/spawnhelpers.h"

OwnerWithPlayer MakeOwnerWithPlayer(const ConstOwnerPointer& owner, const Player* fallback)
{
    OwnerWithPlayer made{owner, owner.GetOwningPlayer()};
    // An owning player takes precedence over the fallback, even with the extension present; a
    // squad never receives the fallback.
    if (made.player == nullptr && owner.GetKind() == OwnerPointer::OP_Entity &&
        GetEntityControlOverrideExtInfo(owner.GetEntity()) != nullptr)
    {
        made.player = fallback;
    }
    return made;
}

bool AreTargetListsEqual(const AbilityTargets& a, const AbilityTargets& b)
{
    for (size_t i = 0; i < kAbilityTargetCount; ++i)
    {
        if (!(a[i] == b[i]))
        {
            return false;
        }
    }
    return true;
}

size_t CountLeadingTargets(const AbilityTargets& targets)
{
    // A gap ends the count: slots 0 and 2 set with slot 1 unset give 1.
    size_t count = 0;
    while (count < kAbilityTargetCount && targets[count].IsSet())
    {
        ++count;
    }
    return count;
}
