#pragma once

// The hold side of garrisoning (entity extension 15, on entities with "hold_ext"): decides who
// may enter, runs the loading and unloading steps for the squad and entity states, hands a
// neutral hold to the squad that takes it and takes it back when the last squad leaves, and
// reacts to the hold's death (occupants killed, knocked out and evicted, or ejected). The
// bookkeeping is the Hold record it owns.
//
// Saved as one chunk "HDET": the ids of the held squads, then of the loading ones, then
// (version 2) each held squad's hold-until tick and the execution switch, then (version 3) where
// the combat hold's enemy scan stands and the enemies it last found, then (version 4) the members
// walking in and inside, then (version 5) the defender cache and the loading modifiers in
// force, then (version 6) the ordered target, the occupants on their way out and the seats
// (each slot's state, timer and occupants, and the slot manager's lists); a load resolves the
// ids through the world and loads the squads again at once when the game is loaded (event 21),
// keeping their saved hold-until ticks and seats, so that a resumed game seats them and lets
// them out as the saved one would.
//
// A shared hold (tunnel network) keeps its squads despawned in its owner's pool, saved with the
// owner, not in this chunk: a squad that enters one of the owner's shared holds may leave by any
// other, and when the last of them dies or goes the pool comes out there.
//
// Linked tunnel ends kill each other; the hold's own kill-in-progress mark stops a death from
// coming back to the end that started it.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "engine/corvane/target/groupobs.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/hold/combathold.h"

class AppliedModifierSet;
class Entity;
class Hold;
class HoldExtInfo;
class HoldSlot;
class Player;
class PlayerSharedHolds;
class Squad;

class HoldExt : public EntityExtension
{
public:
    // More squads than this in a saved chunk are refused.
    static constexpr uint32_t kMaxSavedSquads = 4096;
    static constexpr uint32_t kMaxSavedEntities = 65536;
    // How far past the outer side of an entrance's threshold a squad let out is sent.
    static constexpr float kSharedExitDistance = 6.0f;

    explicit HoldExt(EntityController& controller);
    ~HoldExt() override;
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    // Extension
    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "HoldExt"; }
    // Events 1 (removed: every squad out), 2 (killed), 4 (the step) and 21 (game loaded).
    void OnEvent(const SimEvent& event) override;
    // An attack order (CMD_Attack on one entity or squad) becomes the combat hold's target; an
    // attack on the ground is left to the others.
    bool PerformCommand(const WorldCommand& command) override;
    // CMD_Attack on an entity that the hold may attack while an occupant can shoot, else 0.
    uint32_t DefaultCommand(const Entity* entity, const Math::Vector3f& position) const override;
    // The base's entries, then "Type: HoldExt": "EntLoading", "EntLoaded" and the record's.
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // The record's bookkeeping (the hold queries ask these)
    virtual bool IsSquadHeld(const Squad& squad) const;
    virtual bool IsSquadLoading(const Squad& squad) const;
    virtual bool HasHeldSquad() const;
    // The ids of the squads it holds, in the order they entered.
    virtual std::vector<uint32_t> GetHeldSquadIDs() const;
    virtual bool HasSquadReadyToLeave() const;
    // Forgets a squad that left unloading.
    virtual void RemoveUnloadingSquad(const Squad& squad);
    // Held, and its minimum hold time has passed.
    bool IsSquadReadyToLeave(const Squad& squad) const;
    // Its squad is loading and it is on its way in, or its squad is held.
    bool IsEntityInsideOrArriving(const Entity& entity) const;
    Hold& GetHold() { return *m_hold; }
    const Hold& GetHold() const { return *m_hold; }

    // Entering
    virtual bool CanLoadSquad(const Squad& squad, bool ignoreCapacity, bool fullInformation) const;
    bool BeginLoading(Squad& squad);
    void MarkEntityArrived(Entity& entity, bool arrived);
    void LoadSquad(Squad& squad, bool applyMinimumHold, bool ignoreCapacity);
    virtual void LoadSquadImmediately(Squad& squad, bool applyMinimumHold, bool ignoreCapacity);
    void CancelLoading(Squad& squad);

    // Leaving
    // The hold lets a held squad out (a shared hold's pool back into the world at the far end of
    // the exit path) and orders it out at once (SCMD_Unload on ComputeUnloadPath): a
    // transport's or tunnel's squads at once, a building's through its door.
    void UnloadSquad(Squad& squad);
    // A held squad that its own player ordered out (SCMD_Unload): let out as UnloadSquad does,
    // without an order of its own, the order being the one that runs.
    void LetOutForUnloadOrder(Squad& squad);
    // The way out: from the inner side of an entrance's threshold (point A) to its outer side
    // (point B) and 6 beyond (the destination), at the entrance's height; from the hold's
    // position along +x without an entrance. The entrance is the one the squad came in by (the
    // first member's target slot, which it forgets), else (and always for a shared hold) the
    // first entrance.
    UnloadData ComputeUnloadPath(const Squad& squad, int32_t unloadTicks, float speed,
                                 bool instant) const;
    void IssueUnloadOrder(bool instant, int32_t unloadTicks, Squad& squad, float speed);
    // Every squad of the entities (once each) that is not walking out already runs out, one
    // tick apart at speed 2.5.
    void UnloadSquadsFast(const std::vector<uint32_t>& entities);
    // Loads every loading squad, then lets every held squad out at the position.
    void EjectAll(const Math::Vector3f& position);
    void UnloadEntity(Entity& entity);
    // An occupant put out of its slot (null: the hold's nearest slot, if any): unloaded, its
    // garrison reset, then thrown out of the slot or, once the hold's health is spent and the
    // "HXT3" roll keeps it, knocked down where it is.
    void EvictEntity(Entity& entity, const HoldSlot* slot = nullptr);
    // A destroyed occupant thrown out of its slot (null: none): it comes out at the slot's
    // position, else at the hold's, and leaves the hold.
    void EjectOccupant(Entity& entity, const HoldSlot* slot);
    // A despawned occupant leaves the hold's combat side without leaving its squad's record.
    void RemoveOccupant(Entity& entity);

    // Defenders: the occupants of combat slots that answer an attacker. An occupant may attack
    // from an enabled slot, through the building when the hold allows it, else along the
    // slot's line of fire. The defender found for an attacker is cached (at most one pair is
    // kept past every tenth tick, counted from the hold's id) while it can still attack it.
    bool CanOccupantAttack(const Entity& occupant, const Entity& target) const;
    // The cached defender while it can, else the nearest occupant that can (ties by id); null
    // when none can.
    Entity* GetDefenderFor(const Entity& attacker);
    // Every occupant that can attack the attacker, added once each; true when any was.
    bool CollectDefenders(const Entity& attacker, std::vector<uint32_t>& defenders) const;
    size_t GetDefenderCacheSize() const { return m_defenderCache.size(); }

    // The other end of a tunnel pair (0: none).
    void SetLinkedHold(uint32_t entityID) { m_linkedHoldID = entityID; }
    uint32_t GetLinkedHold() const { return m_linkedHoldID; }
    size_t GetLoadingEntityCount() const { return m_entitiesLoading.GetCount(); }
    size_t GetLoadedEntityCount() const { return m_entitiesLoaded.GetCount(); }

    void RefreshExecution();
    // Switches the hold's weapon hardpoints by the number of squads inside, after the
    // blueprint's "hardpoint_activation_list" (hardpoints it does not name are left alone).
    void UpdateHardpoints();

private:
    const HoldExtInfo* Info() const;
    // The owner takes the hold, or lets go of it (`newOwner` InvalidID).
    void ChangeOwner(uint32_t newOwner);
    // `walksOut`: an unload order follows, so their garrison states stay to carry them out.
    void ReleaseMembers(Squad& squad, bool walksOut);
    void LetOut(Squad& squad, bool issueOrder);
    // A squad's member whose blueprint is neither a posture unit nor a structure.
    bool IsTransport() const;
    const HoldSlot* FirstEntrance() const;
    void OnHoldKilled();
    // A squad loaded into a shared hold: despawned into the owner's pool, then let out at the
    // linked tunnel end or, for an automatic tunnel, the owner's first other hold of the
    // blueprint.
    void EnterSharedPool(Squad& squad, PlayerSharedHolds& pool);
    // The squads of a shared hold's pool walking into this hold.
    std::vector<uint32_t> SquadsWalkingIn() const;
    // The owner's other living shared holds, in the order they joined the owner's entity list.
    std::vector<Entity*> OwnersOtherSharedHolds() const;
    // Out along the slot's outward direction turned by up to 30 degrees ("HXT1"; the entity's
    // heading without a slot), 5 to 10 away ("HXT2") when it can be knocked back.
    void ThrowOut(Entity& entity, const HoldSlot* slot);
    // The blueprint's entity modifiers of "on_loading_modifiers" hold on the hold entity from
    // the first squad that starts loading until no squad loads any more.
    void ApplyLoadingModifiers();
    void TakeBackLoadingModifiersWhenDone();
    void KnockDownInPlace(Entity& entity);
    void Execute();
    // The occupants of the combat slots, in slot order.
    std::vector<Entity*> CombatSlotOccupants() const;
    void RefreshDefenderCache();
    // A load puts the saved loading squads back as they were: still walking in.
    void RestoreLoadingSquads();
    // The saved seats (version 6): the ordered target, the occupants on their way out, each
    // slot's state, timer and occupants, and the slot manager's lists.
    struct LoadedSeats;
    // Throws fs::Chunky::Exception for damaged seats.
    static std::unique_ptr<LoadedSeats> ReadSeats(fs::Chunky& chunky);
    void RestoreSeats(const LoadedSeats& loaded);

    std::unique_ptr<Hold> m_hold;
    EntityGroupObs m_entitiesLoading;
    EntityGroupObs m_entitiesLoaded;
    uint32_t m_linkedHoldID = 0;
    std::vector<std::pair<uint32_t, uint32_t>> m_defenderCache;  // (attacker, defender) by id
    std::unique_ptr<AppliedModifierSet> m_loadingModifiers;      // while squads load
    std::vector<uint32_t> m_squadsToRestore;
    std::vector<std::pair<uint32_t, int32_t>> m_restoreTicks;  // saved hold-until ticks
    std::vector<uint32_t> m_loadingToRestore;                  // saved squads still walking in
    // The saved members still walking in and those already inside (version 4); without them
    // every member of a loading squad walks in again.
    std::unique_ptr<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>> m_loadedEntities;
    bool m_loadedExecuting = false;                       // the saved execution switch
    std::unique_ptr<CombatHold::ScanState> m_loadedScan;  // the saved scan (version 3)
    std::unique_ptr<LoadedSeats> m_loadedSeats;           // the saved seats (version 6)
};

// The entity's HoldExt, or null (null entity, no controller, no extension).
HoldExt* GetEntityHoldExt(const Entity* entity);
