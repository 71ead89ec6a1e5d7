#include "game/gamemod/mod/slotitemholders.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensions/squaditemslotext.h"
#include "game/gamemod/simulation/movementqueries.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

namespace
{
const Squad* TargetSquad(const ConstOwnerPointer& target)
{
    if (const Entity* entity = target.GetEntity())
    {
        return GetEntitySquad(*entity);
    }
    return target.GetSquad();
}

const SlotItemContainer* SquadContainer(const ConstOwnerPointer& target)
{
    const SquadItemSlotExt* ext = GetSquadItemSlotExt(TargetSquad(target));
    return ext != nullptr ? &ext->GetSlotItems() : nullptr;
}

const SlotItemContainer* PlayerContainer(const ConstOwnerPointer& target)
{
    const auto* player = dynamic_cast<const ModPlayer*>(target.GetOwningPlayer());
    return player != nullptr ? &player->GetSlotItems() : nullptr;
}
}  // namespace

const SlotItemContainer* GetSlotItemContainer(const PropertyBagGroup* item,
                                              const ConstOwnerPointer& target)
{
    if (item == nullptr)
    {
        const SlotItemContainer* own = SquadContainer(target);
        return own != nullptr || target.GetKind() != OwnerPointer::OP_Player
                   ? own
                   : PlayerContainer(target);
    }
    const SlotItemBag* bag =
        item->GetType() == SlotItemBag::kGroupType ? Query<SlotItemBag>(*item) : nullptr;
    if (bag == nullptr)
    {
        return nullptr;
    }
    switch (bag->ownerType)
    {
        case SlotItemBag::OT_Squad:
            return SquadContainer(target);
        case SlotItemBag::OT_Player:
            return PlayerContainer(target);
        default:
            return nullptr;
    }
}
