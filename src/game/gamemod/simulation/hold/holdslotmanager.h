#pragma once

// The slots of one hold entity, made from the slot markers of its art in marker order (so a
// slot id indexes the list), with the number of entrances among them. The hold's record owns
// it; the slots live as long as it does.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector.h"

class CRCBlock;
class Entity;
class HoldSlot;
class Target;

class HoldSlotManager
{
public:
    // How far FindNearestFreeHoldSlot pushes each slot position out along its facing.
    static constexpr float kApproachPush = 5.0f;

    // The slots of the hold's "marker_ext"; none without markers.
    explicit HoldSlotManager(Entity& hold);
    ~HoldSlotManager();
    HoldSlotManager(const HoldSlotManager&) = delete;
    HoldSlotManager& operator=(const HoldSlotManager&) = delete;

    // The slots
    const std::vector<std::shared_ptr<HoldSlot>>& GetSlots() const { return m_slots; }
    size_t GetSlotCount() const { return m_slots.size(); }
    size_t GetEntranceCount() const { return m_entrances; }
    size_t GetCombatSlotCount() const { return m_slots.size() - m_entrances; }
    bool HasCombatSlots() const { return m_slots.size() != m_entrances; }
    // Combat slots with at least one occupant.
    size_t CountCombatSlotsInUse() const;
    // The slot of that id, else null.
    HoldSlot* FindSlot(int32_t slotID) const;
    // The slot at that place in marker order, else null.
    HoldSlot* GetSlotAt(size_t index) const;
    // The occupants of the enabled combat slots, at most the hold's "num_slots" (12 without a
    // "hold_ext").
    uint32_t GetCapacityInUse() const;
    // The first enabled slot with room, else null.
    HoldSlot* FindFirstFreeSlot() const;
    // The slot the entity occupies, else null.
    HoldSlot* FindSlotOf(const Entity& entity) const;
    // The slot whose position (no occupant) is nearest the point on the ground, the first of
    // equals; null without slots.
    HoldSlot* FindNearestSlot(const Math::Vector3f& position) const;
    // The same over the entrances only (combat slots are passed over); null without one.
    HoldSlot* FindNearestEntrance(const Math::Vector3f& position) const;
    // The slot nearest the entity (squared 3-D distance from the slot position, the first of
    // equals) to which the can-shoot line from the entity is clear, the entity, the hold and
    // the slot's occupants ignored; without a can-shoot map every line is clear. Null when none.
    HoldSlot* FindNearestSlotWithClearLine(const Entity& entity) const;
    // A slot drawn from the simulation's random stream (tag CHO1): the index is
    // trunc(GetRandRange(0, slot count)), so the draw may reach the count, which gives null (as
    // an empty list does, after its draw). Simulation code only: it moves the stream every
    // station shares; the AI and the UI take the nearest or the first free slot.
    HoldSlot* DrawRandomSlot() const;
    // Some enabled slot accepts the entity (HoldSlot::CanAccept), or some slot holds it.
    bool AcceptsEntity(const Entity& entity) const;
    // Some occupant of an enabled combat slot has a firing solution on the target from there
    // (range band, cone and line of fire).
    bool CanOccupiedSlotHit(const Entity& target) const;

    // Every tick: the disabled combat slots count their timers down.
    void TickDisableTimers();
    void OnDestructionLevelChanged(int32_t level);

    // The random slot's draw tag.
    static constexpr uint32_t kRandomSlotTag = 0x43484F31;  // "CHO1"

    // Each slot's section, in slot order.
    void GetSyncToken(CRCBlock& block) const;

private:
    // An entrance's room without a "hold_ext".
    static constexpr uint32_t kDefaultRoom = 12;
    // The hold's "num_slots", kDefaultRoom without a "hold_ext".
    static uint32_t RoomOf(const Entity& hold);

    Entity& m_hold;
    std::vector<std::shared_ptr<HoldSlot>> m_slots;
    size_t m_entrances = 0;
};

// Over the enabled slots with room, the one whose position pushed out kApproachPush along its
// facing is nearest the point (squared 3-D distance; the first of equals); that pushed position
// goes to `approach`. False when no slot qualifies.
bool FindNearestFreeHoldSlot(const HoldSlotManager& slots, const Math::Vector3f& position,
                             HoldSlot*& slot, Math::Vector3f& approach);
// Over the enabled slots with room, the one whose position is nearest the point on the ground
// (squared x and z distance; the first of equals); null when every slot is taken.
HoldSlot* FindFreeHoldSlot(const HoldSlotManager& slots, const Math::Vector3f& position);
// Whether at least `casterCount` enabled combat slots have a clear line of fire from their
// firing position to the target (the can-shoot line, the hold and the target entity ignored);
// without a can-shoot map every line is clear. False for an empty target.
bool CountHoldSlotsWithLineOfFire(const Target& target, size_t casterCount,
                                  const HoldSlotManager& slots);
// The one slot of that count: an enabled combat slot with a clear line to a set target.
bool HasClearLineOfFireFromSlot(const HoldSlot& slot, const Target& target);
