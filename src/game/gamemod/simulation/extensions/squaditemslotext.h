#pragma once

// The slot items a squad carries (squad extension 5, on squads whose blueprint has
// "squad_item_slot_ext"): the squad's SlotItemContainer.
//
// Its slot count is the blueprint's "num_slots". The container's per-step update, the members
// joining and leaving, save, load and the sync entries are still to come behind this interface.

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
    // SCMD_SlotItemRemove from the squad's own player: with flag data, the slot of the item
    // whose slot-item blueprint id it holds goes (an id no slot item has, or an item the squad
    // does not hold, does nothing); without data every item goes. From any other player the
    // command is refused with a trace and changes nothing (false).
    bool PerformCommand(const WorldCommand& command) override;

    SlotItemContainer& GetSlotItems() { return m_slotItems; }
    const SlotItemContainer& GetSlotItems() const { return m_slotItems; }

private:
    SlotItemContainer m_slotItems;
};

// The squad's SquadItemSlotExt, or null (null squad, no controller, no extension).
const SquadItemSlotExt* GetSquadItemSlotExt(const Squad* squad);
