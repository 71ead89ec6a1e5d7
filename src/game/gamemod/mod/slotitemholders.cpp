/*
 * Resolves the container a slot item belongs in by giving the shared search a callback that
 * reaches a player's own container.
 */
#include "game/gamemod/mod/slotitemholders.h"

#include "engine/corvane/player.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/wargear/slotitemcontainerfinder.h"

SlotItemContainer* FindPlayerSlotItems(const Player* player)
{
    // A null player also casts to null, so it needs no check.
    auto* modPlayer = dynamic_cast<ModPlayer*>(const_cast<Player*>(player));
    return modPlayer != nullptr ? &modPlayer->GetSlotItems() : nullptr;
}

const SlotItemContainer* GetSlotItemContainer(const PropertyBagGroup* item,
                                              const ConstOwnerPointer& target)
{
    return FindSlotItemContainer(item, target, &FindPlayerSlotItems);
}
