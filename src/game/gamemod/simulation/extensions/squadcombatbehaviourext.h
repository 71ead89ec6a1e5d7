#pragma once

// How a squad holds its nerve in a fight (on every squad with "squad_combat_behaviour_ext"):
// courage, which suppressive fire drains and time restores, and the suppressed state with its
// modifier and actions; hunkering while a member lies unconscious; a ring of recent melee
// attackers; memories of the entities that attacked it and its close allies; the ticks of its
// last fighting, attacks taken and made and jumps; the reaction and exclusive targets; the
// leash and call-for-help overrides (-1: the blueprint's distance); the retreat permission and
// the accuracy wind-up after entering combat. Saved in its own chunk "SCBE", so a loaded game
// carries on where it was saved; the running suppression and hunker actions are not saved and
// do not restart: a running action has no saved form, and starting the lists again would apply
// their first effects a second time over state their targets saved themselves.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/controller/squadextension.h"
#include "engine/corvane/entity/entitymemory.h"
#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/modifiers/appliedmodifierset.h"
#include "game/gamemod/simulation/queries/combatrecord.h"

class Entity;
class SquadCombatBehaviourExtInfo;
namespace ModTuning
{
class CombatInfo;
}

class SquadCombatBehaviourExt : public SquadExtension,
                                public CombatRecord,
                                public GameEventSys::Listener
{
public:
    enum SuppressionState : int32_t
    {
        SS_Normal = 0,
        SS_Suppressed = 1,
    };
    static constexpr size_t kMeleeRingSize = 12;
    static constexpr int32_t kNoMeleeTick = -10000;
    static constexpr int32_t kAttackMemoryWindow = 600;  // ticks before an attacker is news again
    static constexpr int32_t kWindupCombatWindow = 25;   // ticks
    static constexpr int32_t kJumpMeleeQuietTicks = 10;
    static constexpr float kUseBlueprintDistance = -1.0f;

    struct MeleeAttackerRecord
    {
        uint32_t entityID = 0;
        int32_t tick = kNoMeleeTick;
    };

    explicit SquadCombatBehaviourExt(SquadController& controller);
    ~SquadCombatBehaviourExt() override;
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    // Extension
    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadCombatBehaviourExt"; }
    // Execution (4), creation finished (10), game loaded (21).
    void OnEvent(const SimEvent& event) override;
    // SCMD_Surprise only.
    bool PerformCommand(const WorldCommand& command) override;
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;
    // Game event 19 for this squad entering or leaving a shared hold.
    void OnGameEvent(const GameEventSys::Event& event) override;

    // Courage and suppression
    // Nothing unless the blueprint sets can_be_suppressed; a negative amount raises courage.
    void ApplyCourageDamage(float amount);
    void UpdateSuppression();
    float GetCourage() const { return m_courage; }
    void SetCourage(float courage) { m_courage = courage; }
    int32_t GetSuppressionState() const { return m_suppressionState; }
    bool IsSuppressed() const override { return m_suppressionState == SS_Suppressed; }
    size_t GetSuppressionModifierCount() const;
    const ActionUpdater& GetSuppressionActions() const { return m_suppressionActions; }
    const ActionUpdater& GetHunkerActions() const { return m_hunkerActions; }
    bool WasHunkered() const { return m_bWasHunkered; }

    // Attacks and memories
    void OnAttackedBy(const Entity* attacker);
    void RememberAllyAttacker(const Entity* attacker);
    const EntityMemory& GetAttackMemory() const { return m_attackMemory; }
    const EntityMemory& GetAllyAttackMemory() const { return m_allyAttackMemory; }
    // The hit stamps: the victim's squad was hit, the attacker's squad hit something.
    void StampBeAttacked();
    void StampDoAttack();
    bool WasInCombatWithin(int32_t ticks) const;
    bool WasAttackedWithin(int32_t ticks) const;
    bool JumpedWithin(int32_t ticks) const;
    int32_t GetLastInCombatTime() const { return m_lastInCombatTime; }
    // CombatRecord: what movement and posture read.
    bool GetLastInCombatTick(uint32_t& tick) const override;
    int32_t GetBeAttackedTick() const override { return m_LastBeAttackedTime; }
    int32_t GetDoAttackTick() const override { return m_LastDoAttackTime; }
    int32_t GetLastBeAttackedTime() const { return m_LastBeAttackedTime; }
    int32_t GetLastDoAttackTime() const { return m_LastDoAttackTime; }

    // Melee ring and jumps
    void RecordMeleeAttacker(const Entity* attacker);
    bool IsRecentMeleeAttacker(const std::vector<Entity*>& group, int32_t window) const;
    void RecordJump();
    int32_t GetLastJumpTime() const { return m_LastJumpTime; }
    // Set by the idle state when it engages.
    int32_t GetLastIdleRetaliation() const { return m_lastIdleRetaliation; }
    void SetLastIdleRetaliation(int32_t tick) { m_lastIdleRetaliation = tick; }

    // Targets
    bool IsExcludedByExclusiveTarget(const Target& target) const;
    void SetExclusiveTarget(const Target& target) { m_exclusiveTarget = target; }
    const Target& GetReactionTarget() const { return m_ReactionTarget; }
    int32_t GetForceReactionCounter() const { return m_ForceReactionCounter; }
    void SetForceReactionCounter(int32_t counter) { m_ForceReactionCounter = counter; }
    bool UsesPinnedReactionPlan() const { return m_usePinnedReactionPlan; }
    void SetUsePinnedReactionPlan(bool use) { m_usePinnedReactionPlan = use; }

    // Accuracy wind-up
    float GetAccuracyWindupMultiplier() const;
    int32_t GetAccuracyWindupTicks() const { return m_accuracyWindupTicks; }

    // Distances: the override when it is not -1, else the blueprint's.
    float GetMeleeLeashDistance() const;
    float GetMeleeIdleLeashDistance() const;
    float GetIdleLeashDistance() const;
    float GetCallForHelpDistance() const;
    void SetMeleeLeashDistance(float distance) { m_meleeLeashDistance = distance; }
    void SetMeleeIdleLeashDistance(float distance) { m_meleeIdleLeashDistance = distance; }
    void SetIdleLeashDistance(float distance) { m_idleLeashDistance = distance; }
    void SetCallForHelpDistance(float distance) { m_callForHelpDistance = distance; }

    // The leash: the anchor the squad's idle and combat states keep it near, whether it is
    // set (the squad is leashed), and the radius it may stray (0: no limit).
    const Math::Vector3f& GetLeashAnchor() const { return m_leashAnchor; }
    bool IsLeashed() const { return m_hasLeashAnchor; }
    void SetLeashAnchor(const Math::Vector3f& anchor);
    void ClearLeashAnchor() { m_hasLeashAnchor = false; }
    float GetLeashRadius() const { return m_leashRadius; }
    void SetLeashRadius(float radius) { m_leashRadius = radius; }

    // Script and action switches
    bool IsBerserk() const { return m_bBeserk; }
    void SetBerserk(bool berserk) { m_bBeserk = berserk; }
    bool IsSurpriseEnabled() const { return m_bIsSurpriseEnabled; }
    void SetSurpriseEnabled(bool enabled) { m_bIsSurpriseEnabled = enabled; }
    int32_t GetMoodMode() const { return m_MoodMode; }
    void SetMoodMode(int32_t mode) { m_MoodMode = mode; }
    bool CanRetreat() const { return m_canRetreat; }
    void SetCanRetreat(bool can) { m_canRetreat = can; }
    void RefreshCanRetreat();

private:
    // 3 adds the current leash radius to the layout of 2, which still loads (radius 0).
    static constexpr uint32_t kSaveVersion = 3;
    static constexpr uint32_t kFirstSaveVersion = 2;

    // The blueprint's bag; Info answers the defaults without one.
    const SquadCombatBehaviourExtInfo& Info() const;
    int32_t Now() const;
    float BlueprintDistance(const char* field) const;
    void ResetCourage();
    void EnterSuppression();
    void LeaveSuppression();
    void UpdateHunkering();
    void SendSuppressionChanged(int32_t oldState, int32_t newState) const;
    // The hold entity of the attacker's squad while that squad sits in a hold, else 0.
    static uint32_t AttackerHoldID(const Entity* attacker);

    // Melee
    std::array<MeleeAttackerRecord, kMeleeRingSize> m_meleeAttackers{};
    int32_t m_meleeAttackerIndex = 0;
    int32_t m_lastMeleeHitTime = kNoMeleeTick;
    int32_t m_meleeHistoryDisabledTicks = 0;

    // Courage and suppression
    float m_courage = 0.0f;
    int32_t m_suppressionState = SS_Normal;
    ActionUpdater m_suppressionActions;
    ActionUpdater m_hunkerActions;
    std::unique_ptr<AppliedModifierSet> m_appliedModifiers;

    // Reactions
    int32_t m_lastTimeSurprised = -1;
    Target m_ReactionTarget;
    int32_t m_ForceReactionCounter = 0;
    bool m_usePinnedReactionPlan = false;

    // Times
    int32_t m_lastInCombatTime = -1;
    int32_t m_LastBeAttackedTime = -1;
    int32_t m_LastDoAttackTime = -1;
    int32_t m_LastJumpTime = -1;
    int32_t m_lastBeSuppressedTime = -1;
    int32_t m_lastIdleRetaliation = -1;

    // Switches
    bool m_bIsSurpriseEnabled = true;
    bool m_bWasHunkered = false;
    int32_t m_MoodMode = 0;
    bool m_bBeserk = false;
    bool m_canRetreat = true;

    // Distances and anchor
    float m_meleeLeashDistance = kUseBlueprintDistance;
    float m_meleeIdleLeashDistance = kUseBlueprintDistance;
    float m_idleLeashDistance = kUseBlueprintDistance;
    float m_callForHelpDistance = kUseBlueprintDistance;
    Math::Vector3f m_leashAnchor;
    bool m_hasLeashAnchor = false;
    float m_leashRadius = 0.0f;

    // Memories, targets, wind-up
    EntityMemory m_attackMemory;
    EntityMemory m_allyAttackMemory;
    Target m_exclusiveTarget;
    int32_t m_accuracyWindupTicks = 0;

    GameEventSys* m_eventSys = nullptr;  // where the listener was added
    bool m_loadedFromSave = false;       // the game-loaded event keeps the loaded values
};

// What a hit tells the squads' combat behaviour: the victim's squad was attacked (its times,
// its courage by `suppression`, its memory of the attacker), the attacker's squad attacked.
// The weapons' hit code calls it; an entity without squad or behaviour is passed over.
void RecordSquadCombatHit(const Entity* attacker, const Entity& victim, float suppression);

// The combat tuning's on-suppression list for the match's game-type bits: the campaign list in
// single-player and multiplayer campaigns (bits 2 and 8), the player-versus-player list else.
const ActionList& SelectSuppressionActions(const ModTuning::CombatInfo& combat, uint32_t gameType);

// The squad's SquadCombatBehaviourExt, or null (null squad, no controller, no extension);
// GetSquadCombatBehaviourExt is the same lookup.
SquadCombatBehaviourExt* QuerySquadExt6(const Squad* squad);
SquadCombatBehaviourExt* GetSquadCombatBehaviourExt(const Squad* squad);
