/*
 * Takes a player owner's queue from its ModPlayer, or null for another player class, and leaves
 * the remaining owner kinds to the base lookup.
 */
#include "game/gamemod/mod/modproductionqueuelookup.h"

#include "game/gamemod/mod/modplayer.h"

const ProductionQueue* ModProductionQueueLookup::GetOwnerProductionQueue(
    const ConstOwnerPointer& owner) const
{
    if (owner.GetKind() != OwnerPointer::OP_Player)
    {
        return ProductionQueueLookup::GetOwnerProductionQueue(owner);
    }
    const auto* player = dynamic_cast<const ModPlayer*>(owner.GetPlayer());
    return player != nullptr ? player->GetProductionQueue() : nullptr;
}
