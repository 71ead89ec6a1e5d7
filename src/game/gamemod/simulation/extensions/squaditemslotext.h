#pragma once

// The slot items a squad carries (squad extension 5, on squads whose blueprint has
// "squad_item_slot_ext"): the squad's SlotItemContainer.
//
// The container's per-step update, the members joining and leaving, save, load and the sync
// entries arrive with the slot-item issue behind this interface.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/extensionentry.h"
#include "game/gamemod/simulation/slotitemcontainer.h"

class SquadItemSlotExt : public SquadExtension
{
public:
    explicit SquadItemSlotExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadItemSlotExt"; }

    SlotItemContainer& GetSlotItems() { return m_slotItems; }
    const SlotItemContainer& GetSlotItems() const { return m_slotItems; }

private:
    SlotItemContainer m_slotItems;
};

// The squad's SquadItemSlotExt, or null (null squad, no controller, no extension).
const SquadItemSlotExt* GetSquadItemSlotExt(const Squad* squad);
