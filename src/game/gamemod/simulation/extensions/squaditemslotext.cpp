#include "game/gamemod/simulation/extensions/squaditemslotext.h"

#include <algorithm>

#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/blueprintaccess.h"
#include "game/gamemod/simulation/extensionids.h"

SquadItemSlotExt::SquadItemSlotExt(SquadController& controller)
    : SquadExtension(controller, EXTF_None), m_slotItems(ConstOwnerPointer(&GetSquad()))
{
    const float slots = BlueprintAccess::Instance().GetValue(
        GetSquad().GetBlueprint(), "squad_item_slot_ext", "num_slots", 0.0f);
    m_slotItems.SetNumSlotsTotal(std::max(0, static_cast<int32_t>(slots)));
}

std::unique_ptr<Extension> SquadItemSlotExt::Make(SquadController& controller,
                                                  const SquadExtensionEntry&)
{
    return std::make_unique<SquadItemSlotExt>(controller);
}

int32_t SquadItemSlotExt::GetExtensionID() const
{
    return SEXTID_ItemSlot;
}

const SquadItemSlotExt* GetSquadItemSlotExt(const Squad* squad)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr
               ? dynamic_cast<const SquadItemSlotExt*>(controller->QI(SEXTID_ItemSlot))
               : nullptr;
}
