#pragma once

// Entity state 13: one entity fighting hand to hand. It keeps the entity's melee weapons on and
// the others off, turns it towards its opponent and plays what its melee weapon starts when a
// swing begins: a special attack (an entry of the weapon's "special_attacks", for its duration)
// or a synchronised kill (a SyncKillInfo: attacker and victim play one joined timeline, the
// victim dies at its start, is placed on the attacker's markers and may be thrown).
//
// Internal states: 0 "STATE_ATTACK", 1 "STATE_SYNCKILL", 2 "STATE_SPECIAL", 3
// "STATE_NOTARGET". The squad melee state orders it with CMD_MeleeAttack and a kind-1 payload
// naming the opponent.
//
// A stop (CMD_Stop) is absorbed: the state asks for its end and ends once every melee weapon
// has finished its swing; any other way out ends it at once. Leaving it by any path restores
// the weapons (melee flag cleared, combat resumed) and drops a pending kill or special attack;
// a sync-kill victim is held by id, so one destroyed during the kill only loses its steps.
//
// Sync token "StateMelee" (no core part): the target, "m_myTargetEntitySquad", while the sync
// kill runs "SyncKillEntity", "KillID", "KillInterpolateTime", "KillReleaseTime",
// "KillEndTime", then "Timer" and "GotStop". The state is not saved.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/stateids.h"

class CombatExt;
class Entity;
class EntityController;
class PropertyBagGroup;
class WeaponBag;
struct SyncKillInfo;

class StateMelee : public ModEntityState
{
public:
    static constexpr int32_t kStateID = ESID_Melee;
    enum InternalState : int32_t
    {
        STATE_ATTACK = 0,
        STATE_SYNCKILL = 1,
        STATE_SPECIAL = 2,
        STATE_NOTARGET = 3,
    };
    // Facing tolerances: standing, and moving along a path.
    static constexpr float kFacingTolerance = 0.08726646f;
    static constexpr float kMovingFacingTolerance = 0.04363323f;
    // The interpolation time of the resync at the release, in seconds.
    static constexpr float kResyncSeconds = 0.4f;

    explicit StateMelee(EntityController& controller);
    static std::unique_ptr<BaseState> Create(EntityController& controller);
    // The entity's melee state while it runs, else null.
    static StateMelee* OfRunning(const Entity& entity);

    // ModState slots
    // Not queued: records a stop; a stop is absorbed (the state ends after the swing), a melee
    // order on the current opponent too; another order is not.
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    // CMD_MeleeAttack with kind-1 data naming an entity, for an entity with combat and melee.
    bool AcceptsCommand(const WorldCommand* command) const override;
    int32_t Begin(const WorldCommand* command) override;
    void GetSyncToken(CRCBlock& block) const override;
    // The opponent, the timers, the sync kill and the special attack under way. The sync kill's
    // description and the special attack's weapon are found again among the owner's weapons
    // (by sync-kill id, by weapon); one no longer there is dropped.
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;
    void AppendDebugString(std::string& text) const override;

    // The melee weapon's requests when a swing begins, taken up at the next update
    // A pending request is replaced (traced). The combat extension is suspended.
    void RequestSyncKill(Entity& victim, const SyncKillInfo& kind);
    void RequestSpecialAttack(const WeaponBag& source, int32_t index);
    // The weapon's calls: the attacker's running melee state takes the request; false without
    // one (or for an index outside the weapon's list).
    static bool DoSyncKill(Entity& attacker, Entity& victim, const SyncKillInfo& kind);
    static bool StartSpecialAttack(Entity& attacker, int32_t index,
                                   const PropertyBagGroup* weaponBlueprint);

    // Queries
    Entity* GetTargetEntity() const { return m_target.GetEntity(); }
    Entity* GetSyncKillVictim() const;
    const SyncKillInfo* GetSyncKillType() const { return m_syncKillType; }
    int32_t GetSyncKillStart() const { return m_syncKillStart; }
    int32_t GetSpecialIndex() const { return m_specialIndex; }
    bool GotStop() const { return m_gotStop; }
    // Sync kills and special attacks begun in this process (for the match summary).
    static uint32_t GetSyncKillCount();
    static uint32_t GetSpecialAttackCount();

private:
    int32_t OnAttack(const Event& event);
    int32_t OnSyncKill(const Event& event);
    int32_t OnSpecial(const Event& event);
    int32_t OnNoTarget(const Event& event);

    // The opponent a melee order names when the state accepts it (AcceptsCommand), else null
    // (a refused order of another player, or one naming no entity, is traced).
    Entity* AcceptedOpponent(const WorldCommand* command) const;
    int32_t UpdateAttack();
    void KeepFacing(const Entity& opponent) const;
    // The sync kill's start, its timeline step and its end.
    void StartSyncKill();
    int32_t StepSyncKill();
    void EndSyncKill();
    // The victim placed on the attacker's marker (unlisted: left where it is); the transform
    // placed, null when the victim was not moved.
    bool AlignToMarker(Entity& victim, dca::Key marker, Math::Vector3f* axisY) const;
    void ThrowVictim(Entity& victim);
    // What leaving the whole state restores, on every path.
    void ReleaseOnEnd();
    const WeaponBag* SpecialSource() const { return m_specialSource; }

    CombatExt* Combat() const;
    void SuspendCombat() const;
    void ResumeCombat() const;
    void FaceTowards(const Entity& other) const;
    static int32_t Now();

    Target m_target;
    uint32_t m_targetSquadID = 0;
    uint32_t m_timer = 0;
    uint32_t m_syncKillEntityID = 0;
    int32_t m_syncKillStart = 0;
    const SyncKillInfo* m_syncKillType = nullptr;
    int32_t m_specialStart = 0;
    const WeaponBag* m_specialSource = nullptr;
    int32_t m_specialIndex = -1;
    bool m_gotStop = false;
    int32_t m_requestTick = 0;
};
