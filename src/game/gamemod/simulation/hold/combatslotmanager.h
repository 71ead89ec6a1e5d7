#pragma once

// Which occupant of a hold sits in which combat slot. Every held entity is rated once per armour
// type by the damage its best weapon does to that type, the ratings kept sorted; each update
// the hold's nearby enemies are bucketed by armour type and, from the best rating down,
// entities go to combat slots from which they can fire at targets they are good against,
// taking a slot from a weaker occupant when no free one serves. Placement requests (a squad
// ordered to fire from the hold) are served first; entities still without a slot go into a
// free one chosen from a random start ("CTHD"). Entrances take no part.
//
// Held entities are kept by id; an entity that is gone is dropped from the ratings and its
// requests at the next update, before anything is decided, and the sync token never writes it.
// A weapon whose family has no damage type rates with multiplier 1. While an entity is held the
// manager hears its weapon changes (ModEvent_EntityWeaponChange) and rates it again.
//
// A saved game keeps the seats: the hold saves the order of the free and occupied slots, the
// entities waiting for a slot, the ratings in their order and the requests, and puts them back
// over what its restored occupants made, so a resumed game seats them as the saved one would.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/corvane/controller/modevent.h"
#include "engine/corvane/target/groupobs.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/hold/combathold.h"
#include "game/gamemod/simulation/hold/iholdslotobserver.h"

class CRCBlock;
class Entity;
class HoldSlot;
class HoldSlotManager;
class Squad;

class CombatHold::CombatSlotManager : public IHoldSlotObserver, public ModEventObserver
{
public:
    static constexpr size_t kInlineSlots = 12;
    static constexpr float kLowestRating = -3.4028235e38f;
    // A request older than this (ticks) takes any enabled slot.
    static constexpr uint32_t kRelaxedRequestAge = 20;

    struct RatingEntry
    {
        uint32_t entityID = 0;
        int32_t armourType = 0;
        float rating = kLowestRating;
    };
    struct PlacementRequest
    {
        int32_t assignedSlot = -1;
        uint32_t entityID = 0;
        Target target;
        uint32_t requestTime = 0;
    };

    // `held` and `unloading` are the hold's groups; both outlive the manager.
    CombatSlotManager(Entity& hold, const EntityGroupObs& unloading, HoldSlotManager& slots,
                      const EntityGroupObs& held);
    ~CombatSlotManager() override;
    CombatSlotManager(const CombatSlotManager&) = delete;
    CombatSlotManager& operator=(const CombatSlotManager&) = delete;

    // The placement pass: requests, the ordered target's armour type, every type, then the
    // unplaced entities. Returns at once while an update runs.
    void Update(Entity* targetEntity, const std::vector<uint32_t>& targets);
    void AddHeldEntity(Entity* entity);
    void RemoveHeldEntity(Entity& entity);
    // Rates the entity again after a weapon change and sorts the ratings.
    void OnEntityWeaponChange(const Entity& entity);
    void SetDeferAssignment(bool defer) { m_deferAssignment = defer; }
    void AssignUnplacedEntities();

    // Requests
    void AddPlacementRequest(const Target& target, Entity& entity);
    void RemoveSquadRequests(const Squad& squad);
    const std::vector<PlacementRequest>& GetPlacementRequests() const { return m_requests; }

    // State
    const std::vector<HoldSlot*>& GetFreeSlots() const { return m_free; }
    const std::vector<HoldSlot*>& GetOccupiedSlots() const { return m_occupied; }
    const std::vector<uint32_t>& GetUnplaced() const { return m_unplaced.GetIDs(); }
    const std::vector<RatingEntry>& GetRatings() const { return m_ratings; }
    // How many times the ratings were sorted.
    uint32_t GetSortCount() const { return m_sorts; }
    bool HadTargetsLastScan() const { return m_hadTargets; }
    // A saved game's flag: the next scan clears what the saved one found.
    void SetHadTargetsLastScan(bool had) { m_hadTargets = had; }
    // The rating of the entity's best weapon against the armour type.
    static float RateEntity(const Entity& entity, int32_t armourType);

    // A saved game: the slots by id, entities by id.
    struct SavedSeats
    {
        std::vector<int32_t> freeSlots;
        std::vector<int32_t> occupiedSlots;
        std::vector<uint32_t> unplaced;
        std::vector<RatingEntry> ratings;
        std::vector<PlacementRequest> requests;
    };
    SavedSeats GetSavedSeats() const;
    // Replaces the lists; slots the hold does not have and entities it does not hold are
    // dropped, and combat slots the saved lists do not name go to the end of the list for
    // their occupancy.
    void RestoreSeats(const SavedSeats& seats);

    // IHoldSlotObserver
    void OnEntityAdded(HoldSlot& slot, Entity* entity, bool full) override;
    void OnEntityRemoved(HoldSlot& slot, Entity* entity, bool wasFull) override;
    void OnSlotCleared(HoldSlot& slot) override;

    // ModEventObserver: a held entity's weapon changed.
    void OnModEvent(const ModEvent& event) override;

    // "CombatSlotManager": the summary ("m_pEntityHold", "NUM CombatSlots Free", "NUM
    // CombatSlots Occupied", "NUM Entities Held", "Had Targets Last Scan") and, at detail
    // level 1, the held entities and the requests.
    void GetSyncToken(CRCBlock& block, int32_t detail = 0) const;
    // Developer drawing: a yellow circle on the ground around each unplaced entity
    // ("TerrainLine"), and into the named channel a blue triangle on each free combat slot,
    // its tip one unit along the marker's forward axis, its base across it.
    void DebugRender(std::string_view renderName) const;

private:
    struct TargetTypeInfo
    {
        int32_t armourType = 0;
        std::vector<uint32_t> targets;
        std::vector<int32_t> verdicts;  // per slot: 0 unknown, 1 yes, 2 no
        std::vector<std::unique_ptr<std::vector<uint32_t>>> slotTargets;  // per slot
        bool used = false;
    };

    void ScanTargets(const std::vector<uint32_t>& targets);
    void ProcessPlacementRequests();
    void ReassignForTargets(Entity* targetEntity);
    void DropGoneEntities();
    void SortRatings();
    bool HasTargetsInArc(TargetTypeInfo& info, HoldSlot& slot);
    bool HasReachableTarget(const TargetTypeInfo& info, const Entity& entity,
                            const HoldSlot& slot) const;
    bool IsSlotGoodFor(const RatingEntry& entry, Entity* targetEntity, HoldSlot* slot);
    bool CanReassign(const Entity& entity) const;
    HoldSlot* FindBetterSlot(const RatingEntry& entry, Entity* targetEntity,
                             const std::vector<HoldSlot*>& slots);
    HoldSlot* FindRequestSlot(const Entity& entity, const Target& target,
                              const std::vector<HoldSlot*>& slots, bool relaxed) const;
    void MoveToSlot(Entity& entity, float rating, HoldSlot& slot, bool request);
    TargetTypeInfo* InfoFor(int32_t armourType);
    // Hearing the entity's weapon changes, once per entity; the entity may be gone by then.
    void Observe(Entity& entity);
    void StopObserving(uint32_t entityID);

    bool m_busy = false;
    bool m_deferAssignment = false;
    Entity& m_hold;
    const EntityGroupObs& m_unloading;
    HoldSlotManager& m_slots;
    std::vector<HoldSlot*> m_free;
    std::vector<HoldSlot*> m_occupied;
    EntityGroupObs m_unplaced;
    const EntityGroupObs& m_held;
    std::vector<TargetTypeInfo> m_infos;
    bool m_hadTargets = false;
    std::vector<RatingEntry> m_ratings;
    std::vector<PlacementRequest> m_requests;
    std::vector<uint32_t> m_observed;  // entity ids whose mod events the manager hears
    uint32_t m_sorts = 0;
};

// Slot geometry, on the ground plane, from the slot's position without occupant.
// The target is inside the slot's cone (the hold's "angle_of_fire" for a slot without one).
bool IsInSlotCone(const HoldSlot& slot, const Entity& hold, const Entity& target);
bool AnyInSlotCone(const HoldSlot& slot, const Entity& hold, const std::vector<uint32_t>& group);
void FilterToSlotCone(const HoldSlot& slot, const Entity& hold, std::vector<uint32_t>& group);
void FilterLineOfFire(const HoldSlot& slot, const Entity& hold, std::vector<uint32_t>& group);
// Between the minimum and maximum range of the entity's current weapon, from the slot position
// for it as occupant.
bool IsInWeaponRangeBand(const Entity& entity, const HoldSlot& slot, const Entity& target);
bool HasLineOfFireFromSlot(const Entity& target, const Entity& hold, const HoldSlot& slot);
bool HasFiringSolution(const Entity& entity, const Entity& target, const Entity& hold,
                       const HoldSlot& slot);
// The target is in the cone of the slot the entity sits in; false outside a slot.
bool IsTargetInSlotCone(const Entity& entity, const Entity& hold, const Entity& target);
