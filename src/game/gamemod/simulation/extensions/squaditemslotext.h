#pragma once

// The slot items a squad carries (squad extension 5, on squads whose blueprint has
// "squad_item_slot_ext"): the squad's SlotItemContainer.
//
// Its slot count is the blueprint's "num_slots". Each step the container's on-add actions run
// and its recharges count down; a member that joins takes up the squad weapons waiting for a
// user, and the items of a member that leaves pass to another member where they can. Saved as the
// folder chunk "SISX" version 2001 around the container's own chunks.
//
// Sync token: the base's entries, then "Type: SquadItemSlotExt": "SlotsCount" (the records
// held); at checking level 1 also the container's entries.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"

class SquadItemSlotExt : public SquadExtension
{
public:
    static constexpr uint32_t kSaveVersion = 2001;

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
    // 4 the step: the container's update; 5 a member joined: AssignUsingEntity; 6 a member
    // left (unless the game is over): OnEntityRemoved; 21 loaded: the container resolves what
    // it loaded.
    void OnEvent(const SimEvent& event) override;
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    // A damaged chunk or an unknown version leave the container as it was (false or the
    // reader's exception).
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    SlotItemContainer& GetSlotItems() { return m_slotItems; }
    const SlotItemContainer& GetSlotItems() const { return m_slotItems; }

private:
    SlotItemContainer m_slotItems;
};

// The squad's SquadItemSlotExt, or null (null squad, no controller, no extension).
const SquadItemSlotExt* GetSquadItemSlotExt(const Squad* squad);
