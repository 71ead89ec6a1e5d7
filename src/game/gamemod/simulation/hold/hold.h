#pragma once

// The bookkeeping of a hold entity (a building, bunker, transport or tunnel that squads enter):
// which squads are loading into it, which it holds (with the tick each may leave from and the
// group of its on-loaded actions), which left it unloading, and the garrison action groups that
// run for the number of squads inside. The HoldExt that owns the record takes the decisions;
// the record only keeps the lists and carries out each step on the squads and members.
//
// Squads are kept by id in observed groups, so a squad that dies or is deleted drops out of
// every list at once; its record and its on-loaded actions go at the record's next Update.
//
// A shared hold (its "hold_ext" sets "shared_hold") keeps no squads of its own: its held and
// loading lists are its owner's shared-hold pool (PlayerSharedHolds), which every shared hold of
// that player answers with. Without an owner (or one that keeps no pool) the lists it answers
// are constant empty views that no caller can fill.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/target/groupobs.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"

class CombatHold;
class CRCBlock;
class Entity;
class HoldExtInfo;
class HoldSlotManager;
class Player;
class PlayerSharedHolds;
class Squad;

class Hold
{
public:
    // Modifier indices the record reads.
    static constexpr uint32_t kHoldableEnableModifier = 34;  // entity: "holdable_enable_modifier"

    struct HoldSquadRecord
    {
        uint32_t squadID = 0;
        int32_t holdUntilTick = 0;
        int32_t onLoadedHandle = -1;  // -1 when nothing kept running
    };
    struct GarrisonActionRecord
    {
        int32_t squadCount = 0;
        int32_t handle = -1;
    };

    explicit Hold(Entity& entity);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // Queries
    // The held and loading squad ids, in the order they came (a shared hold: its owner's pool).
    const std::vector<uint32_t>& GetSquadsHeld() const;
    const std::vector<uint32_t>& GetSquadsLoading() const;
    const std::vector<uint32_t>& GetSquadsUnloading() const { return m_unloading.GetIDs(); }
    bool HasSquadsHeld() const { return !GetSquadsHeld().empty(); }
    bool HasSquadsLoading() const { return !GetSquadsLoading().empty(); }
    bool IsSquadHeld(const Squad* squad) const;
    bool IsSquadLoading(const Squad* squad) const;
    bool HasSquadOfPlayer(uint32_t playerID) const;
    // Held plus loading, the given squad (may be null) not counted against itself.
    size_t CountSquads(const Squad* squad) const;
    // Members of held squads whose unit types name "infantry".
    size_t CountHeldInfantry() const;
    // Whether an occupant shows: false for a shared hold and for a hold the player (when given)
    // does not see; else true once a held member is gone or is not camouflaged (state 0 or 1).
    bool HasVisibleOccupant(const Player* player) const;
    bool HasSquadReadyToLeave() const;
    // The squad's record, else null.
    const HoldSquadRecord* FindRecord(uint32_t squadID) const;
    // A saved game's hold-until tick for a held squad; false when it has no record.
    bool SetHoldUntilTick(uint32_t squadID, int32_t tick);
    bool CanAcceptSquad(const Squad* squad, bool ignoreCapacity) const;
    const std::vector<GarrisonActionRecord>& GetGarrisonActions() const { return m_garrisons; }
    ActionUpdater& GetActionUpdater() { return m_actions; }
    // The hold's slots, from its art's slot markers.
    HoldSlotManager& GetSlots() { return *m_slots; }
    const HoldSlotManager& GetSlots() const { return *m_slots; }
    CombatHold& GetCombatHold() { return *m_combatHold; }
    const CombatHold& GetCombatHold() const { return *m_combatHold; }
    bool IsShared() const;
    // The owner's pool of a shared hold; null for other holds and without an owner keeping one.
    PlayerSharedHolds* GetSharedPool() const;
    Entity& GetEntity() const { return m_entity; }

    // Changes (by the HoldExt)
    void AddLoadingSquad(Squad& squad);
    void RemoveLoadingSquad(const Squad& squad);
    // False when refused (null squad or CanAcceptSquad fails).
    bool AddHeldSquadIfAccepted(bool ignoreCapacity, Squad* squad, bool applyMinimumHold);
    void AddHeldSquad(Squad& squad, int32_t holdUntilTick);
    void RemoveSquad(Squad& squad, bool unloading);
    // False when the squad is not held or has no spawned member left; else it leaves unloading.
    bool BeginUnloadSquad(Squad& squad);
    void RemoveUnloadingSquad(uint32_t squadID) { m_unloading.Remove(squadID); }
    void OnEntityEntered(Entity& entity);
    // `walksOut`: an unload order follows and its garrison state carries it out; otherwise (an
    // ejection, a release) the garrison lets it go where it stands.
    void OnEntityLeft(Entity& entity, bool walksOut = false);
    void StartCombatForEntity(Entity& entity);
    // While a saved game's squads come back: members keep the garrison state they were saved in.
    void SetRestoring(bool restoring) { m_restoring = restoring; }
    bool IsRestoring() const { return m_restoring; }
    // Once per tick while the HoldExt executes: drops the records of squads gone meanwhile.
    void Update();

    // "SquadsHeld", "SquadsLoading", "NCombatSlots", without a section of its own, then the
    // combat hold's entries.
    void GetSyncToken(CRCBlock& block) const;
    void AppendDebugString(std::string& text) const;

private:
    const HoldExtInfo* Info() const;
    // The member's garrison state takes it inside at once (CMD_InstantLoad) unless it is there.
    void EnterGarrison(Entity& entity);
    // A held squad left the list: its on-loaded group stops and its record goes.
    void OnSquadRemoved(uint32_t squadID);
    void StopGroup(int32_t handle);

    Entity& m_entity;
    std::unique_ptr<HoldSlotManager> m_slots;
    SquadGroupObs m_held;
    std::vector<HoldSquadRecord> m_records;
    SquadGroupObs m_loading;
    SquadGroupObs m_unloading;
    std::unique_ptr<CombatHold> m_combatHold;
    ActionUpdater m_actions;
    std::vector<GarrisonActionRecord> m_garrisons;
    bool m_restoring = false;
};

// The entity's instant-load order into the hold (CMD_InstantLoad with the hold as target and no
// slot), from the entity's owner, carried out at once; false when it could not be made.
bool IssueInstantLoad(Entity& entity, const Entity& hold);
