/*
 * A slot kind given to the item overrides its wargear's.
 */
#include "game/game/src/frontend/scaleformfrontend/inventoryitem.h"

#include "game/gamemod/campaign/wargearitementry.h"

int32_t InventoryItem::GetSlotKind() const
{
    return m_slotKind.has_value() ? *m_slotKind : GetWargearType(m_wargear);
}
