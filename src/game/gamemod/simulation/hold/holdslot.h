#pragma once

// One place of a hold where occupants stand, made from a slot marker of the hold entity's art:
// a combat slot (a firing position for one entity, with a facing and a firing cone) or an
// entrance (as many entities as the hold has room for). It keeps its occupants, whether it is
// enabled, and tells its observers when occupants come and go.
//
// A slot is disabled by a timer (DisableFor; a negative time disables it for good) or by the
// hold's destruction level reaching the marker's level; disabling ejects every occupant and
// starts the hold's "disable_slot_effect" on the presentation queue. The simulation owns the
// slot; the hold makes its slots again from its blueprint and saves their state, timers and
// occupants with its own ("HDET").

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/observable.h"
#include "engine/corvane/target/groupobs.h"
#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/hold/iholdslotobserver.h"

class CRCBlock;
class Entity;
class HoldExtInfo;
struct SlotMarker;

class HoldSlot : public ast::Observable<IHoldSlotObserver>
{
public:
    enum SlotType : int32_t
    {
        ST_Entrance = 0,
        ST_Combat = 1,
    };
    enum SlotState : int32_t
    {
        SS_Enabled = 0,
        SS_Disabled = 1,
    };
    // Reasons of CanAccept.
    static constexpr uint32_t kRefusedFull = 2;
    static constexpr uint32_t kRefusedNotHoldable = 4;
    static constexpr uint32_t kRefusedAlreadyIn = 8;
    static constexpr size_t kOccupantCapacity = 24;
    // A cone this narrow or narrower means no field of fire: the hold's angle of fire applies.
    static constexpr float kNoFieldOfFireCosine = 0.99999f;

    // `holdCapacity` is an entrance's room (the hold's "num_slots").
    HoldSlot(Entity& hold, const SlotMarker& marker, uint32_t holdCapacity);
    ~HoldSlot();
    HoldSlot(const HoldSlot&) = delete;
    HoldSlot& operator=(const HoldSlot&) = delete;

    // What it is
    int32_t GetSlotID() const { return m_slotID; }
    int32_t GetCombatSlotIndex() const { return m_combatSlotIndex; }
    SlotType GetType() const { return m_type; }
    bool IsCombatSlot() const { return m_type == ST_Combat; }
    SlotState GetState() const { return m_state; }
    bool IsEnabled() const { return m_state == SS_Enabled; }
    bool IsPositionValid() const { return m_positionValid; }
    float GetConeCosine() const { return m_coneCosine; }
    uint32_t GetCapacity() const { return m_capacity; }
    Entity& GetHoldEntity() const { return m_hold; }
    int32_t GetDisableTimer() const { return m_disableTimer; }
    static const char* StateText(int32_t state);
    static const char* TypeText(int32_t type);

    // Where it is
    // The world position for the occupant (null: none), pushed out along the facing by `offset`
    // plus the occupant's "slot_offset".
    Math::Vector3f GetPosition(const Entity* occupant = nullptr, float offset = 0.0f) const;
    // The marker's forward axis in the world; false without the marker.
    bool GetMarkerDirection(Math::Vector3f& direction) const;
    // The marker direction on the ground, normalised; (1, 0) when it stands upright (a combat
    // slot traces a warning). Always true.
    bool GetFacing(Math::Vector2f& facing) const;
    // The marker direction, (0, 0, 1) without the marker.
    Math::Vector3f GetDirection() const;
    Math::Vector3f GetMarkerUpAxis() const;
    // The marker's field of fire in degrees (0: none given); false without the marker.
    bool GetMarkerFieldOfFire(int32_t& degrees) const;
    // Whether the point is inside the slot's firing cone; the hold's cosine applies to a slot
    // without a field of fire. A point at the slot position is never inside.
    bool IsPointInCone(const Math::Vector3f& point, float holdConeCosine) const;

    // Occupants
    bool CanAccept(uint32_t& reasons, const Entity* entity, bool keepOccupants) const;
    void AddEntity(Entity& entity);
    void RemoveEntity(Entity& entity);
    bool HasOccupant(uint32_t entityID) const { return m_occupants.Has(entityID); }
    const std::vector<uint32_t>& GetOccupants() const { return m_occupants.GetIDs(); }
    size_t GetOccupantCount() const { return m_occupants.GetCount(); }
    bool IsEmpty() const { return m_occupants.IsEmpty(); }
    // The first occupant still in the world, else null.
    Entity* GetFirstOccupant() const;
    bool SharesEntityWith(const std::vector<uint32_t>& group) const;
    // Moves every occupant of a combat slot to its position, facing along the slot.
    void PlaceOccupants() const;
    void EjectAll();

    // Disabling
    void SetState(SlotState state);
    void OnDestructionLevelChanged(int32_t level);
    void DisableFor(int32_t ticks);
    // Once per tick: counts a disabled combat slot's timer down and enables it at 0.
    void TickDisableTimer();
    // A saved game: the state, the timer and the occupants put back as they were, without
    // ejecting anyone or telling the observers (the slot manager's lists come back whole).
    void RestoreSaved(SlotState state, int32_t disableTimer, const std::vector<Entity*>& occupants);

    // A section named by the slot id: "Type", "State", "CombatON", "Disabled On", "PosX",
    // "PosZ", "PosY", "UnitMax", "Ents", "Ticks Disabled".
    void GetSyncToken(CRCBlock& block) const;
    // "SlotId(%d) State(%s) Type(%s) ECount(%d / %d)".
    std::string GetDebugText() const;
    // Into the debug-render channel: the debug text at the slot (yellow while enabled and
    // empty, red while occupied, black while disabled); a circle and a line along the facing,
    // 0.1 above it (white for a combat slot, red for an entrance); a combat slot's firing arc.
    // `scale` sizes the marks: a circle of 0.1 and lines of 10 at 1.
    void DebugRender(std::string_view renderName, float scale) const;

private:
    const SlotMarker* Marker() const;
    const HoldExtInfo* HoldInfo() const;
    void Disable();
    void StartDisabledEffect();
    void StopDisabledEffect();

    int32_t m_slotID;
    int32_t m_combatSlotIndex;
    SlotType m_type;
    SlotState m_state = SS_Enabled;
    bool m_positionValid = true;
    int32_t m_disabledOn;
    float m_coneCosine;
    Math::Vector3f m_localPosition;
    uint32_t m_capacity;
    EntityGroupObs m_occupants;
    Entity& m_hold;
    int32_t m_disableTimer = 0;
    uint32_t m_effectHandle = 0;
    bool m_clearing = false;
};
