#pragma once

// The occupant's side of a hold (entity extension 30, on units with "posture_ext" and
// "moving_ext" and no "structure_ext"): which hold slot it stands in, since when and with what
// rating, whether it is being thrown out or must stay where it is, and the placement-request
// state of the slot assignment (0 none, 1 requested, 2 in place). It moves the unit into and out
// of its slot by entity commands made inside the step (CMD_MoveToSlot, CMD_MoveAwayFromSlot,
// CMD_InstantLoad), switches its weapons off inside the hold and on again outside, and reacts
// when the unit is spawned into, despawned from or destroyed in a held squad.
//
// Inside the hold the unit takes no part in pathfinding: entering takes it out of the world's
// maps (and it is no obstacle meanwhile, which a saved game keeps); a living unit with ground or
// flight dynamics comes back when it leaves, or as soon as its garrison state carries it out of
// the hold, so that it walks from the door to its spot while its squad is still let out.
//
// The slot is kept as its hold's entity id and the slot id and looked up through the world at
// each use, so a hold that is gone leaves no dangling slot behind.
//
// Saved as one chunk "HBLX": the slot and the previous one (hold entity id and slot id each),
// the placed tick, the rating, the thrown and stay-in-place marks, the placement state and the
// target slot (the entrance its squad came in by). The
// slot's side (its occupant list and the slot manager's bookkeeping) is saved with the hold, so
// a load only puts the values back and orders nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class Entity;
class HoldSlot;

class HoldableExt : public EntityExtension
{
public:
    enum PlacementState : int32_t
    {
        PS_None = 0,
        PS_Requested = 1,
        PS_InPlace = 2,
    };

    explicit HoldableExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    // Extension
    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "HoldableExt"; }
    // Version 1 (saved before the seat was kept) reads nothing; version 2 has no target slot.
    static constexpr uint32_t kSaveVersion = 3;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;
    // Events 0 (spawned into a held squad: straight into the hold), 1 (despawned: the slot
    // goes without a move-away), 2 and 3 (destroyed: thrown out).
    void OnEvent(const SimEvent& event) override;
    // "HoldableExt": "slotID" (0xFFFFFFFF for none), "Placed", "Priority", "m_bIsBeingThrown",
    // "m_bStayInPlace".
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;

    // The slot
    // Null when it stands in none (or its hold is gone).
    HoldSlot* GetSlot() const;
    HoldSlot* GetPreviousSlot() const;
    int32_t GetPlacedTick() const { return m_placed; }
    // Ticks since the last slot change.
    int32_t GetTicksSincePlaced() const;
    float GetPriority() const { return m_priority; }
    bool IsBeingThrown() const { return m_beingThrown; }
    bool IsStayInPlace() const { return m_stayInPlace; }
    int32_t GetPlacementState() const { return m_placementState; }
    void SetPlacementState(int32_t state) { m_placementState = state; }

    // Changes (by the hold and its slot assignment)
    // Out of pathfinding, weapons off, neither thrown nor told to stay. `fromSave`: a saved
    // game's occupant comes back, and all of these come back with its saved state.
    void OnEnterHold(bool fromSave = false);
    void OnLeaveHold();
    // Back in pathfinding after the hold (a living unit with ground or flight dynamics that is
    // out of it); nothing otherwise.
    void ReturnToPathfinding();
    // Takes the slot (null: none) with the rating; the same slot again with `request` set turns
    // a requested placement into one in place.
    void SetSlot(HoldSlot* slot, float priority, bool request);
    void ClearSlot();
    // Joins its hold's fighters: a slot it still holds is released and forgotten, its placed
    // tick is now and no placement is waiting.
    void OnJoinCombat();
    // The slot let the unit go by itself (an ejection): the unit moves away from it, and the
    // slot is forgotten without being released.
    void OnSlotEjected(const HoldSlot& slot);
    void IssueMoveToSlot(const HoldSlot& slot, bool flag);
    void IssueMoveAwayFromSlot(const HoldSlot& slot);
    void EjectFromHold();
    // The entrance the unit's squad came in by (null: none), which its way out takes again.
    void SetTargetSlot(const HoldSlot* slot) { m_targetSlot = RefOf(slot); }
    bool HasTargetSlot() const { return m_targetSlot.holdID != 0; }
    // The target slot (null when none or its hold is gone), forgotten as it is taken.
    HoldSlot* TakeTargetSlot();

private:
    struct SlotRef
    {
        uint32_t holdID = 0;  // 0: none
        int32_t slotID = -1;
    };
    static SlotRef RefOf(const HoldSlot* slot);
    static HoldSlot* Resolve(const SlotRef& ref);
    void Release(const SlotRef& ref);
    void Forget();
    // A slot the unit walks to (a combat slot), and neither thrown nor told to stay.
    bool MayIssueFor(const HoldSlot& slot) const;
    void SetWeaponsActive(bool active);
    // Its squad names a holder entity and is neither loading nor unloading; the holder, else null.
    Entity* HeldSquadHolder() const;

    SlotRef m_slot;
    SlotRef m_previousSlot;
    SlotRef m_targetSlot;
    int32_t m_placed = 0;
    float m_priority = 0.0f;
    bool m_beingThrown = false;
    bool m_stayInPlace = false;
    int32_t m_placementState = PS_None;
};

// The entity's HoldableExt, or null (null entity, no controller, no extension).
HoldableExt* GetHoldableExt(const Entity* entity);
