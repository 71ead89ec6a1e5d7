#pragma once

// Squad state 0: what a squad does without an order. Every entry makes the squad's position
// its home (the leash point of its combat behaviour) and restarts the idle clock.
//
// Internal states: 0 "STATE_IDLE" (the idle decision each update), 1 "STATE_TAKECOVER" (back to
// the cover target after a fight), 2 "STATE_IDLECOMBAT" (members shoot from where they stand,
// auto-attack), 3 "STATE_WEAPONTRANSITION" (nested squad state 11: sets up a heavy weapon), 4
// "STATE_COMBAT" (nested squad state 3: the fight on the idle target). The idle decision, the
// first rule that applies:
//   1. exit requested: end;
//   2. the idle report: when (now - start) mod 512 is 511, the squad has an owner and was
//      neither attacked nor attacking in the last 511 ticks, game event 52 (then go on);
//   3. every member despawned: stay idle;
//   4. the squad's set-up weapons are all packed, and the squad sits in a hold, or a member's
//      weapon is "always_setup", or "allow_automatic_setup" after more than 100 idle ticks:
//      set them up (3);
//   5. not holding fire, and in the melee stance: a melee target within the target leash
//      (none until the melee states exist);
//   6. not holding fire, within the leash and with a ranged weapon: an enemy near the squad,
//      else retaliation (below): fight (4);
//   7. otherwise stay.
// Retaliation, in plain words: the most recent attacker the squad remembers is answered when
// it attacked no more than 20 ticks ago and the squad has not jumped since (or never); the
// fight goes to the attacker's squad (the attacker without one), never to the squad itself:
//   attacked 19 ticks ago -> fight; 20 ticks ago -> fight; 21 ticks ago -> no fight;
//   jumped after the attack -> no fight; the attacker is of this squad -> no fight.
// Auto-attack (in "STATE_IDLECOMBAT", at most every 10 ticks, not while holding fire): the
// members are ordered to attack an enemy near the squad.
// The leash: within it means the squad leash radius (the combat behaviour's idle leash
// distance) is 0 or less, or the squad stands closer than it to the leash point; a target is
// within the target leash when the squad leash radius is 0 or less, or it stands closer than
// the melee leash distance to the leash point. Each entry makes the squad's position the leash
// point. The cover search needs the cover queries: after a fight the squad goes back to the
// leash point.
//
// Sync token: the section "SquadStateIdle": the core part, the processor's token, "Tick
// Start", "Last Cover Search", the cover target, "Cover Facing" x/y/z, the idle target.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/states/combatstate.h"
#include "game/gamemod/simulation/states/destinationformationstate.h"
#include "game/gamemod/simulation/states/modsquadparallelstateprocessor.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

class SquadStateIdle : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_Idle;
    enum InternalState : int32_t
    {
        STATE_IDLE = 0,
        STATE_TAKECOVER = 1,
        STATE_IDLECOMBAT = 2,
        STATE_WEAPONTRANSITION = 3,
        STATE_COMBAT = 4,
    };
    static constexpr uint32_t kIdleReportPeriod = 512;
    static constexpr uint32_t kAutomaticSetupTicks = 100;
    static constexpr int32_t kRetaliationWindow = 20;
    static constexpr uint32_t kAutoAttackPeriod = 10;
    // The cover search after a fight: at most once in this many ticks, not this soon after a
    // jump, facing the enemies within this distance (else this far ahead of the leader).
    static constexpr uint32_t kCoverSearchPeriod = 50;
    static constexpr int32_t kCoverAfterJumpTicks = 30;
    static constexpr float kCoverFacingEnemyDistance = 40.0f;
    static constexpr float kCoverFacingAhead = 20.0f;

    explicit SquadStateIdle(SquadController& controller);
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    // Any command and none: it is the last idle candidate.
    bool AcceptsCommand(const WorldCommand* command) const override;
    // Passes the command to the nested state that runs; false when none does.
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    int32_t Begin(const WorldCommand* command) override;
    void GetSyncToken(CRCBlock& block) const override;
    // The idle clock, cover and idle targets, the auto-attack tick and the sub-states.
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;
    // Its next run starts from what the last one left (the members its sub-states hold among
    // them), so a saved game keeps them while another state runs too.
    bool KeepsMembersWhenIdle() const override { return true; }

    uint32_t GetTickStart() const { return m_tickStart; }
    const Target& GetIdleTarget() const { return m_idleTarget; }
    // The combat state empties it when a fight turns into melee.
    void ClearIdleTarget() { m_idleTarget.Reset(); }
    // The most recent attacker answered by retaliation at `now`; empty when none qualifies.
    Target FindRetaliationTarget(int32_t now) const;
    bool IsWithinLeash() const;
    bool IsWithinTargetLeash(const Math::Vector3f& position) const;
    // Looks for cover around the leash point facing the enemies near the squad: 1 (take
    // cover) when it found a new cover spot, or when it found none and the squad is outside
    // its leash (the cover target is then the leash point); else NO_TRANSITION.
    int32_t SearchCover();
    const Target& GetCoverTarget() const { return m_coverTarget; }
    const Math::Vector3f& GetCoverFacing() const { return m_coverFacing; }

private:
    int32_t OnIdle(const Event& event);
    int32_t OnWeaponTransition(const Event& event);
    int32_t OnIdleCombat(const Event& event);
    int32_t OnCombat(const Event& event);
    int32_t OnTakeCover(const Event& event);
    // The saved record, field by field in one order.
    void WriteMembers(WorldCommandWriteStream& stream) const;
    void ReadMembers(WorldCommandReadStream& stream);
    // Leaves the fight or cover sub-states run by the parallel processor.
    void ExitSubStates();
    void AutoAttack();
    int32_t DecideFight();
    bool IsHoldingFire() const;
    int32_t IdleDecide(bool coverFlag);
    void SendIdleReport() const;
    bool ShouldSetUpWeapons() const;

    uint32_t m_tickStart = 0;
    Target m_coverTarget;
    Math::Vector3f m_coverFacing{0.0f, 0.0f, 0.0f};
    Target m_idleTarget;
    uint32_t m_lastCoverSearch = 0;
    uint32_t m_nextAutoAttack = 0;
    CombatState m_combat;
    DestinationFormationState m_destinationFormation;
    ModSquadParallelStateProcessor m_processor;
};
