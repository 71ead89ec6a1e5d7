#pragma once

// An entity's hit points (on every entity with "health_ext"): the maximum (the blueprint's
// "hitpoints" through entity modifier 0, never below 0.000001), damage through the chain of
// protections, regeneration, the last attacker, a short damage history and the squads that
// attacked, the destruction state, and death: the kill, unconsciousness with its deadline, the
// team-weapon crew, and the experience and resources a death grants. Saved in chunk "HLTX".
//
// A rebuilt entity (the blueprint's "rebuilt_entity", reached at full health) is only recorded
// while the step runs and carried out by RunPendingEntityRebuilds after the step's object walk,
// so nothing in the step touches an entity deleted under it. The actor hears its variables
// through the presentation hand-off (AnimatorDispatch); nothing here reads them back.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/smallvector.h"
#include "engine/corvane/controller/entityextension.h"
#include "engine/corvane/controller/modevent.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/extensions/damageresistances.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/propertybags/blueprintvaluecache.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"
#include "game/gamemod/simulation/queries/healthrecord.h"

class HealthExtInfo;
class LevelingExtInfo;
class Player;
class PropertyBagGroup;
class Squad;
class World;
struct LevelXPTableSet;

// One hit kept by the damage history: who hit (ids, 0 when none), how much and when.
struct DamageRecord
{
    uint32_t attackerEntityID = 0;
    uint32_t attackerSquadID = 0;
    float damageDone = 0.0f;
    float healthAfter = 0.0f;
    int32_t time = 0;
};

// Experience a death grants one squad.
struct ExperienceGrant
{
    uint32_t squadID = 0;
    float experience = 0.0f;
};

class HealthExt : public EntityExtension, public HealthRecord, public ModEventObserver
{
public:
    // The cached maximum before it was computed.
    static constexpr float kMaxHealthNotCached = -3.4028235e38f;
    static constexpr size_t kMaxDamageRecords = 12;
    static constexpr size_t kMaxAttackerSquads = 8;
    // The death kinds of Kill and ApplyDamage; other values are an ordinary death.
    enum DeathKind : int32_t
    {
        DK_Ragdoll = 2,
        DK_Explode = 3,
        DK_RagdollWhileMoving = 5,
    };
    enum DestructionState : int32_t
    {
        DS_Healthy = 0,
        DS_LightDamage = 1,
        DS_HeavyDamage = 2,
        DS_Wreck = 3,
    };

    explicit HealthExt(EntityController& controller);
    ~HealthExt() override;
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    // Extension
    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "HealthExt"; }
    void OnEvent(const SimEvent& event) override;
    void OnModEvent(const ModEvent& event) override;
    std::string GetDebugString() const override;
    // The base's entries, then "Type: HealthExt" with the basic set of values.
    void GetSyncToken(CRCBlock& block) const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    // Health and the under-construction mark wait for the game-loaded event.
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // HealthRecord
    bool IsUnconscious() const override { return m_isUnconscious; }
    int32_t GetBeAttackedTick() const override { return m_beAttackedTime; }
    int32_t GetDoAttackTick() const override { return m_doAttackTime; }
    float GetInvulnerability() const override { return m_invulnerableBelow; }

    // Hit points
    float GetHealth() const { return m_health; }
    // Clamped to 0 .. GetMaxHealth; reaching the maximum from below records a rebuild when the
    // blueprint names a "rebuilt_entity".
    void SetHealth(float health);
    void Heal(float amount);
    void Repair(float amount);
    // Computed once and kept until InvalidateCaches.
    float GetMaxHealth() const;
    float GetCachedMaxHealth() const { return m_cachedMaxHealth; }
    float GetRegeneration() const;
    void InvalidateCaches();
    int32_t GetDestructionState() const { return m_destructionState; }
    float GetCurrentMaxHealth() const { return m_currentMaxHealth; }

    // Damage
    // The chain: out of control, invulnerability floor, shared damage, garrison, limit break,
    // sync-kill protection, energy shield, history, attacker squads, death on reaching 0.
    void ApplyDamage(float damage, int32_t deathKind, Entity* attacker,
                     const PropertyBagGroup* attackInfo);
    bool WouldBeLethal(float damage) const;
    void SetLastAttacker(const Entity* attacker);
    uint32_t GetLastAttackerID() const { return m_lastAttackerID; }
    uint32_t GetLastAttackerPlayerID() const { return m_lastAttackerPlayerID; }
    // Totals that modifiers add per damage kind (a blueprint group) for the weapons to read.
    void AddDamageByKind(const PropertyBagGroup* kind, float value);
    float GetDamageByKind(const PropertyBagGroup* kind) const;
    // Damage below this share of the maximum cannot bring the hit points for `ticks` ticks.
    void SetInvulnerableBelow(float fraction, int32_t ticks);
    // The share damage cannot bring the hit points below: 1 for an invincible blueprint and,
    // in the survival games, for an owner that protects itself; else the share set above.
    float GetInvulnerableMinCap() const;
    bool HasDamageHistory() const { return m_hasDamageHistory; }
    const std::vector<DamageRecord>& GetDamageHistory() const { return m_damageHistory; }
    // Oldest first; the one that attacked last at the end.
    const std::vector<uint32_t>& GetAttackerSquads() const { return m_attackerSquads; }
    int32_t GetInCombatTime() const { return m_inCombatTime; }
    // An attack reached the entity now ("InCombatTime" and "BeAttackedTime"), also one that
    // heals or does no damage.
    void MarkAttackedNow();
    // The entity attacked now ("InCombatTime" and "DoAttackTime").
    void MarkAttackingNow();

    // Construction
    bool IsUnderConstruction() const { return m_underConstruction; }
    void BeginUnderConstruction();
    void EndUnderConstruction();

    // Death
    void Kill(int32_t deathKind, Entity* killer, const PropertyBagGroup* attackInfo, bool flag1,
              bool flag2);
    // Used at construction and when the entity is revived.
    void Reset();
    // Further death action lists, run after the blueprint's; each list once.
    void AddExtraDeathActions(const ActionList* actions);
    void RemoveExtraDeathActions(const ActionList* actions);
    // Controller event 2 to the entity's controllers.
    void FinalDeath(bool flag1, bool flag2);
    // Raises the death hold time (ticks) to at least `ticks` and hands the hold to the dead state.
    void ExtendDeathSeconds(int32_t ticks);
    int32_t GetDeathSeconds() const { return m_deathSeconds; }
    // The two sync-kill marks a melee attacker sets on its victim: the kill runs now (cleared
    // when it ends) and the entity was the victim of one (kept).
    void SetSyncKillRunning(bool running)
    {
        m_syncKillRunning = running;
        m_syncKillVictim = m_syncKillVictim || running;
    }
    bool IsSyncKillRunning() const { return m_syncKillRunning; }
    bool WasSyncKillVictim() const { return m_syncKillVictim; }
    bool IsKillInProgress() const { return m_killInProgress; }
    // The kinds of death it has died, one added when it differs from the last; the first two
    // are held inside, so a death takes no heap memory.
    using DeathKindList = ast::smallvector<int32_t, 2>;
    const DeathKindList& GetDeathKinds() const { return m_deathKinds; }
    int32_t GetDeathDeadline() const { return m_deathDeadline; }
    int32_t GetTicksUnconscious() const { return m_ticksUnconscious; }
    void SetNoDeathReward(bool none) { m_noDeathReward = none; }
    bool IsAboveReviveRatio() const;
    // Back from unconsciousness: the extension executes again, the unconscious flag is
    // cleared and the animator's health variables are renewed.
    void Revive();
    // A script's end of the unconscious state: an unconscious entity is revived as above and
    // its unconscious state ends at its next update; nothing for a conscious one.
    void ResetUnconscious();
    // Whether the entity falls unconscious instead of dying (the blueprint's
    // "unconscious_on_death" until a script sets it; saved and in the sync token).
    bool IsUnconsciousEnabled() const { return m_useUnconscious; }
    void SetUnconsciousEnabled(bool enabled) { m_useUnconscious = enabled; }
    ResourceAmount GetResurrectCost() const;
    int32_t GetDepreciationTime() const;
    float GetDepreciationProgress() const;

    // Rewards
    // The experience (by the active levelling tables' granting method), the resources and the
    // wargear drop the death grants: at once for an unconscious entity that never dies on its
    // own, else when the dead state takes the entity. Answers the experience grants made.
    ScratchVector<ExperienceGrant> GrantDeathRewards();
    // The entity went unconscious with no time until its death and was paid for then; the dead
    // state grants nothing more for it.
    bool WereDeathRewardsGranted() const;
    // The experience the death grants, by the granting method, added to each receiving squad's
    // levelling state; answers the grants made. The tables give the skirmish method its area
    // radius and fraction (without them it has no area group).
    ScratchVector<ExperienceGrant> AwardKillExperience(int32_t grantingMethod,
                                                       const LevelXPTableSet* tables = nullptr);
    // The experience the death is worth: the cost bag's "xp_points" through the experience
    // modifiers and the killed squad's level record (0 without a cost bag).
    float KillExperience() const;
    // The resources for the owner and for the credited attacker's player.
    void AwardKillResources();
    ResourceAmount KillResourceReward(uint32_t receiverID) const;
    // The player a wargear drop is for (the world's first player, in campaign-type games,
    // when it neither owns nor is allied with the entity), else null.
    const Player* GetWargearDropReceiver(bool worldAllowsDrops) const;
    // The drop for that player, chosen by the mod's death selector for the blueprint's
    // "wargear_drop_type" and the entity's level, at the entity; its id, 0 when nothing drops.
    uint32_t DropWargearOnDeath() const;

    // The resistance totals per weapon damage bag that hits are scaled by.
    DamageResistances& GetDamageResistances() { return m_damageResistances; }
    const DamageResistances& GetDamageResistances() const { return m_damageResistances; }

private:
    // 2007 adds the last attacker, the damage history and the attacker squads to the layout of
    // 2006; 2008 adds the death's marks: the reward switch, the ragdoll, the destruction state,
    // the death hold, the sync-kill marks, the death kinds and the damage totals per kind. Both
    // earlier layouts still load (with what they lack as the extension was made).
    static constexpr uint32_t kSaveVersion = 2008;
    static constexpr uint32_t kAttackersSaveVersion = 2007;
    static constexpr uint32_t kFirstSaveVersion = 2006;
    static constexpr uint32_t kMaxSavedDeathKinds = 65536;
    static constexpr uint32_t kMaxSavedDamageKinds = 4096;
    struct PendingLoad
    {
        bool underConstruction = false;
        float health = 0.0f;
        // The saved destruction state (-1: none saved, the health decides it).
        int32_t destructionState = -1;
    };

    // The blueprint's health bag; Info answers the defaults without one.
    const HealthExtInfo* FindInfo() const;
    const LevelingExtInfo* FindLevelingInfo() const;  // null for a blueprint without levelling
    const HealthExtInfo& Info() const;
    Squad* GetSquad() const;
    int32_t Now() const;
    void UpdateHealthVariables();
    void UpdateDestructionState();
    // Stores the state and tells the actor, the hold's slots and the collision proxy.
    void ChangeDestructionState(int32_t state);
    void RecordRebuild();
    void AddLimitBreakPoints(float damage);
    float AbsorbWithEnergy(float damage);
    static float EnergyShieldFactor(const Squad* squad);
    void RecordDamage(float before);
    void NoteAttackerSquad();
    void RunDeathActions();
    void SetDeathAnimatorState(int32_t kind, const Entity* killer);
    // The extreme death "explode_into_pieces" when the blueprint's extreme-death table enables it.
    void ExplodeIntoPieces(const Entity* killer);
    void GoUnconscious();
    // Out of the world's pathfinding maps, and no longer an obstacle.
    void RemoveFromPathfinding();
    // Shown in the fog of war of every game team still in the match for the fog-of-war
    // tuning's death reveal time (nothing when that is 0).
    void RevealToEveryTeam() const;
    // The experience groups, of squads that level only: the squads (each once, in query order)
    // of the live entities within the radius that are not the owner's or its allies'; every
    // squad, in id order, of the killer's game team that is not the owner's or its allies' and
    // has a member alive and spawned and none unconscious.
    void EnemySquadsWithin(float radius, std::vector<uint32_t>& squads) const;
    std::vector<uint32_t> KillersTeamSquads() const;
    // The player credited with the kill: the last attack's attributed player, else the last
    // attacker's owner; none without either.
    uint32_t GetCreditedPlayerID() const;
    // Each conscious hero of the killer or its allies, in id order, gives its levelling squad
    // the killer's or the allies' hero fraction of the experience.
    void AddHeroesShare(float experience, const LevelXPTableSet& tables,
                        std::vector<ExperienceGrant>& grants) const;
    void KillTeamWeapon(Entity* killer, const PropertyBagGroup* attackInfo);
    // The killing weapon's "on_kill_actions": on the killer, then on this entity.
    void RunWeaponKillActions(const Entity* killer, const PropertyBagGroup* attackInfo);
    // The killer's squad upgrades' "on_kill_actions".
    void RunSquadUpgradeKillActions(const Entity* killer);
    void Step();
    void EnableExecute();

    // Attack and combat times
    uint32_t m_lastAttackerID = 0;
    uint32_t m_lastAttackerPlayerID = 0;
    bool m_noDeathReward = false;
    bool m_hasDamageHistory = false;
    std::vector<DamageRecord> m_damageHistory;  // newest first
    int32_t m_inCombatTime = -1;
    int32_t m_beAttackedTime = -1;
    int32_t m_doAttackTime = -1;
    bool m_killInProgress = false;
    bool m_hasRagdolled = false;

    // Hit points
    // The blueprint's health and levelling bags, looked up once per blueprint; before
    // m_health, which reads them.
    BlueprintReadStamp m_infoStamp;
    mutable const HealthExtInfo* m_info = nullptr;
    mutable const LevelingExtInfo* m_levelingInfo = nullptr;
    mutable float m_cachedMaxHealth = kMaxHealthNotCached;
    mutable float m_cachedRegeneration = kMaxHealthNotCached;
    float m_health;
    float m_currentMaxHealth;
    int32_t m_destructionState = DS_Healthy;
    bool m_underConstruction = false;
    DamageResistances m_damageResistances;
    int32_t m_underRepairCount = 0;
    float m_invulnerableBelow = 0.0f;
    int32_t m_invulnerableResetCounter = 0;
    std::optional<PendingLoad> m_pendingLoad;

    // Death
    DeathKindList m_deathKinds;
    bool m_useUnconscious = false;
    bool m_isUnconscious = false;
    int32_t m_deathDeadline = 0;
    int32_t m_ticksUnconscious = 0;
    int32_t m_deathSeconds = -1;
    std::vector<uint32_t> m_attackerSquads;    // oldest first
    std::map<uint32_t, float> m_damageByKind;  // by the kind's group id; looked up, never walked
    std::vector<const ActionList*> m_extraDeathActions;
    bool m_syncKillRunning = false;
    bool m_syncKillVictim = false;
};

// The rebuilds recorded during the step, carried out in the order recorded: each old entity
// is deleted and its replacement created, spawned and finished; an old entity gone meanwhile
// is skipped. Called by the game world after the step's object walk.
// The entity's HealthExt, or null (null entity, no controller, no extension).
HealthExt* QueryEntityExt0(const Entity* entity);

void RunPendingEntityRebuilds(World& world);
size_t GetPendingEntityRebuildCount();
