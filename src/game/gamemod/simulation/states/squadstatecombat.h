#pragma once

// Squad state 3: the squad fights one target. It orders every member to attack, keeps the
// members in range and in line of fire, packs heavy weapons up and sets them down, re-targets
// on its own when its target was not forced, and gives up when the target stops being worth
// fighting. It is the main state of SCMD_Attack, SCMD_DefaultAction on an enemy and
// SCMD_StationaryAttack, and the nested fight of the idle and attack-move states
// (StartAttack).
//
// Internal states: 0 "STATE_COMBAT" (the parallel chain: line-of-sight movement, range
// movement, fire), 1 "STATE_PLANCOMBAT" (nested 18), 2 "STATE_MELEE" (nested 14), 3
// "STATE_WEAPONTRANSITION" (nested 11), 4 "STATE_MOVETOTARGET" (nested 1), 5 "STATE_BAIL".
// The squad turns to melee (2) when it is under melee attack, or when it may fight the target
// hand to hand (leashes, holds and reachability allow it) and it is in melee stance or a member
// charges. A fight that turns into melee without being under melee attack stops the members'
// shooting but keeps its target for the melee state.
//
// Keeping on fighting (the transition check, once the target is valid, the leash holds, no
// retreat, no melee and no move is due), in plain words:
//   in range  = some member is within its weapon's range and a member's weapon was set up
//               and engaged with the target within the last 3 refreshed ticks
//               (IsWeaponTargetting);
//   retaliate = the fight was started by the idle state and the squad was hit within 20 ticks;
//   firing    = some member's weapon is winding up or firing at a live target within 1.5 times
//               its range;
//   visible   = the target is not a squad hidden from the squad's owner.
// The squad fights on when (in range or retaliate) and (firing or visible):
//   in range  retaliate  firing  visible  ->  fight on
//   no        no         any     any          stop
//   yes       any        yes     any          fight on
//   yes       any        no      yes          fight on
//   yes       any        no      no           stop
//   no        yes        (as the yes rows above)
// Fighting on, a target that was not forced is searched again once the scan time has come.
//
// Stopping sends CMD_AttackStop to the members, and so does leaving the state for another
// order while the fight is still on (a stop order stops the shooting). The state is not saved
// with the game.
//
// Sync token: the section "SquadStateCombat": the core part, the target, "command",
// "isForcedTarget", "isIdle", "isStationary", "isMeleeTargetReachable",
// "meleeReachableTestTime", "targetScanTime", "endMovementTimer",
// "isAnyoneTargettingCache_Tick", "isAnyoneTargettingCache_Target",
// "isAnyoneTargettingCache_NoTargetTicks", "isAnyoneTargettingCache_HeavyWeapons".

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/states/combatmovetolosstate.h"
#include "game/gamemod/simulation/states/combatstate.h"
#include "game/gamemod/simulation/states/destinationformationstate.h"
#include "game/gamemod/simulation/states/modsquadparallelstateprocessor.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

class SquadStateCombat : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_Combat;
    enum InternalState : int32_t
    {
        STATE_COMBAT = 0,
        STATE_PLANCOMBAT = 1,
        STATE_MELEE = 2,
        STATE_WEAPONTRANSITION = 3,
        STATE_MOVETOTARGET = 4,
        STATE_BAIL = 5,
    };
    static constexpr int32_t kTargetScanPeriod = 10;
    static constexpr int32_t kRetaliationWindow = 20;
    static constexpr int32_t kNoTargetTicksLimit = 3;
    static constexpr int32_t kEndMovementUpdates = 4;
    static constexpr uint32_t kTicksToConAtts = 40;
    static constexpr float kFiringRangeFactor = 1.5f;
    static constexpr int32_t kMeleeReachableTestPeriod = 15;
    // An idle fight takes no retaliation plan this many ticks after the squad jumped.
    static constexpr int32_t kJumpPlanWindow = 30;

    explicit SquadStateCombat(SquadController& controller);
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    // ModSquadState
    std::unique_ptr<WorldCommand> ReissueCommand() const override;
    // Absorbs an unqueued order of the same id (0, 48 or 68) on the same target.
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    uint32_t DefaultCommand(const Entity* target, const Math::Vector3f& position) const override;
    bool AcceptsCommand(const WorldCommand* command) const override;
    int32_t Begin(const WorldCommand* command) override;
    void GetSyncToken(CRCBlock& block) const override;
    // The fight, its movement and fire sub-states and the target caches. A fight restored from
    // a save without them takes its target from the saved order again (a nested fight has none
    // and ends at its first check).
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;
    void OnRestored() override;
    // The next fight starts from what the last one left (the virtual leaders of its movements
    // among them), so a saved game keeps the members of a fight that is not running too.
    bool KeepsMembersWhenIdle() const override { return true; }

    // Starts a fight on the target and answers its first internal state (used by Begin and the
    // idle and attack-move states, which then run the state nested).
    int32_t StartAttack(const Target& target, uint32_t command, bool forced, bool idle);
    // Empties the target and sends the members CMD_AttackStop.
    void StopAttack();
    // CMD_AttackStop to the members; the fight's target stays.
    void StopMembersAttacking();

    // Queries
    const Target& GetTarget() const { return m_target; }
    uint32_t GetCommandID() const { return m_command; }
    bool IsForcedTarget() const { return m_isForcedTarget; }
    bool IsIdleFight() const { return m_isIdle; }
    bool IsStationary() const { return m_isStationary; }
    int32_t GetNoTargetTicks() const { return m_cacheNoTargetTicks; }
    int32_t GetCacheTick() const { return m_cacheTick; }
    // The entities a forced attack may engage, as the last refresh gathered them.
    const std::vector<uint32_t>& GetCacheEnemyIDs() const { return m_cacheEnemies; }
    int32_t GetTargetScanTime() const { return m_targetScanTime; }
    bool IsTargetValid() const;
    // The fight goes on by the truth table above (inputs given, for the table's test).
    static bool ShouldKeepFighting(bool inRange, bool retaliate, bool firing, bool visible);
    // The targetting cache refresh, at most once per tick.
    void UpdateTargettingCache();
    // Whether a member's current weapon counts as aiming at or firing on its target in the
    // cache: it must have an actual target and be set up, anywhere in its firing cycle (idle,
    // post-idle delay, wind-up, firing, wind-down, reload, cool-down, holding fire); a torn-down
    // weapon counts too while no member's set-up weapon is fixed (set-up rotation rate 0), as it
    // can set up facing the target. Disabled, setting up and tearing down never count. (Counting
    // the idle state alone would end every fight whose weapons go from cool-down straight to
    // the next wind-up for more than 3 ticks.)
    static bool IsWeaponTargetting(int32_t weaponState, bool hasTarget, bool fixedSetupInSquad);
    bool ShouldMoveToTarget(bool initial);
    // The automatic re-targeting of a fight on a target that was not forced: nothing while the
    // squad holds its fire (cease-fire); else the next scan in kTargetScanPeriod ticks and the
    // best squad target, which the members are ordered to attack when it is another.
    void RescanTarget();
    const CombatState& GetFireState() const { return m_fire; }
    const CombatMoveToLOSState& GetLOSMovement() const { return m_losMovement; }
    const DestinationFormationState& GetRangeMovement() const { return m_rangeMovement; }

    // The target of a squad order: kind-1 data, or kind-2 data with its flag (true for kind 1).
    static bool ReadCommandTarget(const WorldCommand& command, Target& target, bool& flag);

private:
    // Handlers
    int32_t OnCombat(const Event& event);
    int32_t OnPlanCombat(const Event& event);
    int32_t OnMelee(const Event& event);
    int32_t OnWeaponTransition(const Event& event);
    int32_t OnMoveToTarget(const Event& event);
    int32_t OnBail(const Event& event);

    // Stores the fight and orders the members; answers the first internal state.
    int32_t Prepare(const Target& target, uint32_t command, bool forced, bool idle);

    // Rules
    bool AcceptsAttackTarget(const Target& target, bool flag) const;
    bool ShouldMelee();
    // Refreshed at most every kMeleeReachableTestPeriod ticks once the squad is close.
    bool IsMeleeTargetReachable();
    // STATE_MELEE with the melee state set up on the target (END_STATE without one).
    int32_t ChooseMelee();
    int32_t GetCombatPlan() const;
    bool NeedsWeaponTransition() const;
    bool HasStrayedFromLeash() const;
    bool IsSquadFiringInRange() const;
    bool IsTargetHiddenSquad() const;
    bool IsAnyMemberInRange() const;
    int32_t CheckTransitions();
    int32_t ContinueAfterSubstate(bool initial);
    // STATE_PLANCOMBAT with the plan state set up on the combat plan, else `otherwise`.
    int32_t ChoosePlanOr(int32_t otherwise);
    void ConfigureMovement();
    void IssueAttackToMembers();
    void ClearSquadLeash();
    // StopAttack, traced when the target is no longer valid (its object gone, ...).
    void AbandonTarget();
    // Leaving the whole state: the leash cleared, and an attack still under way stopped.
    void EndFight();
    // On the move to the target: members whose blueprint refuses reversing in forced fights
    // may reverse only when the target was not forced; leaving the move permits it again.
    void LimitMemberReversing() const;
    void PermitMemberReversing() const;
    void ResetCacheForNewTarget();
    // The saved record, field by field in one order: the plain fields (Self const to write),
    // then the sub-states and the processor.
    template <typename Self, typename Stream>
    static void TransferFields(Self& self, Stream& stream);
    void WriteMembers(WorldCommandWriteStream& stream) const;
    void ReadMembers(WorldCommandReadStream& stream);

    int32_t m_pendingStart = NO_TRANSITION;
    uint32_t m_command = 0;
    Target m_target;
    Target m_movementTarget;
    bool m_isForcedTarget = false;
    bool m_wasUnderMeleeAttack = false;
    bool m_isIdle = false;
    bool m_isStationary = false;
    bool m_isMeleeTargetReachable = false;
    int32_t m_meleeReachableTestTime = 0;
    int32_t m_targetScanTime = 0;
    int32_t m_endMovementTimer = -1;
    CombatMoveToLOSState m_losMovement;
    DestinationFormationState m_rangeMovement;
    CombatState m_fire;
    ModSquadParallelStateProcessor m_processor;
    int32_t m_cacheTick = 0;
    // Scratch lists of the targetting cache, kept so that refreshing it allocates nothing; room
    // for this many members (of the squad, of the target's squad) is taken up front.
    static constexpr size_t kCacheRoom = 16;
    std::vector<uint32_t> m_cacheEnemies;
    std::vector<Entity*> m_cacheMembers;
    bool m_cacheTarget = false;
    int32_t m_cacheNoTargetTicks = 0;
    bool m_cacheHeavyWeapons = false;
    bool m_membersRestored = false;
};
