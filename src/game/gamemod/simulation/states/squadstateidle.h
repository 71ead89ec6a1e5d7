#pragma once

// Squad state 0: what a squad does without an order. Every entry makes the squad's position
// its home (the leash point of its combat behaviour) and restarts the idle clock.
//
// Internal states: 0 "STATE_IDLE" (the idle decision each update), 3
// "STATE_WEAPONTRANSITION" (nested squad state 11: sets up a heavy weapon). The idle decision,
// the first rule that applies:
//   1. exit requested: end;
//   2. the idle report: when (now - start) mod 512 is 511, the squad has an owner and was
//      neither attacked nor attacking in the last 511 ticks, game event 52 (then go on);
//   3. every member despawned: stay idle;
//   4. the squad's set-up weapons are all packed, and the squad sits in a hold, or a member's
//      weapon is "always_setup", or "allow_automatic_setup" after more than 100 idle ticks:
//      set them up (3);
//   5. otherwise stay.
// The fights of an idle squad (engaging enemies within its leash, retaliation, auto-attack,
// taking cover) need the squad combat state and the cover queries; until they exist the
// decision skips those rules and the combat sub-states stay off.
//
// Sync token: the section "SquadStateIdle": the core part, the processor's token, "Tick
// Start", "Last Cover Search", the cover target, "Cover Facing" x/y/z, the idle target.

#include <cstdint>
#include <memory>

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

    explicit SquadStateIdle(SquadController& controller);
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    // Any command and none: it is the last idle candidate.
    bool AcceptsCommand(const WorldCommand* command) const override;
    // Passes the command to the nested state that runs; false when none does.
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    int32_t Begin(const WorldCommand* command) override;
    void GetSyncToken(CRCBlock& block) const override;

    uint32_t GetTickStart() const { return m_tickStart; }

private:
    int32_t OnIdle(const Event& event);
    int32_t OnWeaponTransition(const Event& event);
    int32_t IdleDecide(bool coverFlag);
    void SendIdleReport() const;
    bool ShouldSetUpWeapons() const;

    uint32_t m_tickStart = 0;
    Target m_coverTarget;
    Math::Vector3f m_coverFacing{0.0f, 0.0f, 0.0f};
    Target m_idleTarget;
    uint32_t m_lastCoverSearch = 0;
    CombatState m_combat;
    DestinationFormationState m_destinationFormation;
    ModSquadParallelStateProcessor m_processor;
};
