#include "game/gamemod/simulation/extensions/squaditemslotext.h"

#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/extensionids.h"

SquadItemSlotExt::SquadItemSlotExt(SquadController& controller)
    : SquadExtension(controller, EXTF_None), m_slotItems(ConstOwnerPointer(&GetSquad()))
{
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
