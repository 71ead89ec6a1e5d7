#pragma once

// How the occupants of a hold fight from inside it: the occupants, a periodic scan for enemies
// close to the hold, and the target the hold's owner ordered. Each Hold record owns one.
//
// The scan runs every "target_search_delay_time" ticks of the combat tuning (a delay below 1
// counts as 1) from a start that spreads holds over the delay by their id; an unowned hold or
// one without occupants never scans. Enemies are kept nearest first, ties by entity id. A
// target that dies or despawns is forgotten, and the re-scan that follows waits for the hold's
// next tick rather than running inside the death's notification.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/target/groupobs.h"
#include "engine/corvane/target/target.h"

class CRCBlock;
class Entity;
class HoldSlotManager;
class Squad;
class WeaponBag;

class CombatHold
{
public:
    class CombatSlotManager;

    // `scanDelay` in ticks (GetTuningScanDelay in a match); below 1 counts as 1. The slots are
    // the hold's and outlive it.
    CombatHold(Entity& hold, int32_t scanDelay, HoldSlotManager& slots);
    ~CombatHold();
    CombatHold(const CombatHold&) = delete;
    CombatHold& operator=(const CombatHold&) = delete;

    // Occupants
    // Nothing for an occupant or an entity without a HoldableExt. The holdable extension lets go
    // of a slot it still holds and starts its placed tick now, unless `fromSave`: a saved game's
    // occupant keeps the seat and tick its extension saved.
    void AddEntity(Entity& entity, bool fromSave = false);
    void RemoveEntity(const Entity& entity);
    bool IsOccupant(uint32_t entityID) const { return m_occupants.Has(entityID); }
    const std::vector<uint32_t>& GetOccupants() const { return m_occupants.GetIDs(); }
    float GetMaxRange() const { return m_maxRange; }
    // The squads' spawned members are on their way out: they leave their slots and the slot
    // manager seats them no more.
    void MarkSquadsLeaving(const std::vector<const Squad*>& squads);
    bool IsEntityLeaving(uint32_t entityID) const { return m_leaving.Has(entityID); }
    // Every spawned member of the squad is on its way out.
    bool AreAllMembersLeaving(const Squad& squad) const;

    // Scanning (once per hold tick): true when a scan may have changed the close enemies.
    bool Tick();
    // After the scan: the slot manager seats the occupants at the combat slots.
    void AssignSlots();
    // Each tick, for every occupant of a slot that waits for no placement: an attack on the
    // hold's target when it differs from the occupant's own and the slot has a firing solution
    // on it (weapon range band, field of fire, line of fire); else an occupant whose own target
    // is an entity the slot has no firing solution on is told to stop attacking.
    void UpdateOccupantOrders();
    // Turns an occupant whose weapon cannot turn far enough to a target inside its slot's field
    // of fire: the occupant faces along its slot's direction turned towards the target, as far
    // as the field of fire (the marker's, else the hold's angle of fire) allows past the
    // weapon's turning limits (its tracking limits widened by its fire cone). Only a shooting
    // weapon that reports the target in range but outside its arc turns it; true when it did.
    bool AimOccupant(Entity& entity, const Target& target) const;
    // True when enemies were found; they are kept in GetCloseEnemies.
    bool ScanCloseEnemies();
    const std::vector<uint32_t>& GetCloseEnemies() const { return m_closeEnemies.GetIDs(); }
    uint32_t GetTicksUntilScan() const { return m_ticksUntilScan; }
    uint32_t GetScanDelay() const { return m_scanDelay; }
    // The hold's sight or its occupants' reach, whichever is longer, plus the hold's size; 0
    // when neither reaches.
    float GetScanRange() const;
    // The combat tuning's "target_search_delay_time" (ticks); 1 without the tuning.
    static int32_t GetTuningScanDelay();

    // The ordered target: a squad's nearest spawned member, an entity, or none.
    void SetTarget(const Target& target);
    // Null for no target; for a squad its first spawned conscious member (none: the target is
    // dropped).
    Entity* GetTargetEntity();
    // Every held squad none of whose members waits for a placement is ordered to attack the
    // ordered target (SCMD_Attack from the hold's owner, carried out at once); nothing without
    // a target.
    void OrderHeldSquadsToAttack(const std::vector<uint32_t>& heldSquads);

    // Which occupant sits in which combat slot.
    CombatSlotManager& GetSlotManager() { return *m_slotManager; }
    const CombatSlotManager& GetSlotManager() const { return *m_slotManager; }

    // A saved game: where the periodic scan stands, what it last found, the ordered target and
    // the occupants on their way out.
    struct ScanState
    {
        uint32_t ticksUntilScan = 0;
        bool rescanPending = false;
        bool hadTargets = false;
        std::vector<uint32_t> closeEnemies;
        Target target;
        uint32_t targetEntityID = 0;
        std::vector<uint32_t> leaving;
    };
    ScanState GetScanState() const;
    // Enemies and occupants the world no longer knows are dropped.
    void SetScanState(const ScanState& state);

    // "CombatHold": "NEntities", "NCloseEnemies", "TicksUntilScan".
    void GetSyncToken(CRCBlock& block) const;
    // That section, the ordered target's entries, the slot manager's in detail, then a section
    // "CombatSlots" with each slot's.
    void GetFullSyncToken(CRCBlock& block) const;

private:
    void ClearTarget();
    void RecomputeMaxRange();

    Entity& m_hold;
    uint32_t m_scanDelay;
    EntityGroupObs m_leaving;
    EntityGroupObs m_occupants;
    EntityGroupObs m_closeEnemies;
    uint32_t m_ticksUntilScan = 0;
    Target m_target;
    uint32_t m_targetEntityID = 0;  // the observed target entity (0: none)
    bool m_rescanPending = false;
    float m_maxRange = 0.0f;
    HoldSlotManager& m_slots;
    std::unique_ptr<CombatSlotManager> m_slotManager;
};

// How much a weapon is worth against the target's type: its family's damage multiplier at the
// target's armour type ("armour_damage_multipliers"), 1 beyond the list or when the family names
// no damage type (as the slot ratings count it), 0 for a target without a type or no weapon.
float GetWeaponTargetTypeFactor(const WeaponBag* weapon, const Entity& target);
// The factors of the occupants' current weapons against the target, summed.
float SumOccupantTargetFactors(const std::vector<uint32_t>& occupants, const Entity& target);

// Sorts the entities by squared distance to the point, nearest first; equal distances by
// ascending id, so that every machine gets the same order.
void SortByDistanceStable(std::vector<Entity*>& entities, float x, float z);
