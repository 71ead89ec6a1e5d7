#pragma once

// Squad parallel sub-state for the members that fight: it claims every member whose combat
// extension has a target (neither nothing nor lost), and, while its owner hands it a target of
// its own, every member with a combat extension. The fire switch off claims nobody.
//
// Each tick:
// - the members that have just come to it get one CMD_Stop (they fight from where they stand);
//   when the owner handed a target, they are then ordered to attack it (CMD_AttackForced with
//   the forced-target switch, else CMD_Attack);
// - a member whose target lies outside its weapon's firing arc (or outside its set-up weapon's
//   arc while that weapon is packed) is turned towards it with a gradual face order; a member
//   whose moving blueprint sets "combat_hack_avoid_facing_average_squad_pos" is turned only
//   towards squad targets;
// - set-up weapons: a packed one keeps its set-up (any tear-down request is cancelled) unless
//   the target lies outside its arc; a deployed one tears down when the target leaves its arc
//   while the tear-down-outside-arc switch is on;
// - the firing crouch: a member new to the state draws, with the tag 'CSTA', whether its
//   current weapon's "firing_crouch_chance" makes it crouch, and then its countdown, 0.5 to 1.5
//   times "firing_crouch_delay"; once the countdown is 0 the animator state machine "cover" goes
//   "on" on a tick its weapon cools down, unless its squad sits in a hold. A member that leaves
//   gets "off" the next tick; on Exit every member of the last tick does. The animator hears it
//   through the presentation hand-off only.
//
// Sync token: section "CombatState": the base's, then "StopRadSqr".

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/state/squadparallelstate.h"
#include "engine/corvane/target/target.h"

class CombatState : public SquadParallelState
{
public:
    // The tag of the firing-crouch draws.
    static constexpr uint32_t kCrouchTag = 0x43535441;

    CombatState();
    // Gives the crouch countdowns' lists to the thread's spare vectors (scratchvector.h).
    ~CombatState() override;

    void SetFire(bool fire) { m_fire = fire; }
    bool GetFire() const { return m_fire; }
    void SetForcedTarget(bool forced) { m_forcedTarget = forced; }
    bool GetForcedTarget() const { return m_forcedTarget; }
    // The owner's target: newcomers are ordered to attack it; an empty one orders nothing.
    void SetTarget(const Target& target) { m_target = target; }
    const Target& GetTarget() const { return m_target; }
    // The facing test asks the first enabled ranged weapon instead of the current one.
    void SetUseFirstRangedWeapon(bool use) { m_useFirstRangedWeapon = use; }
    bool GetUseFirstRangedWeapon() const { return m_useFirstRangedWeapon; }
    void SetTearDownOutsideArc(bool tearDown) { m_tearDownOutsideArc = tearDown; }
    bool GetTearDownOutsideArc() const { return m_tearDownOutsideArc; }
    // The member's crouch countdown (-1 never), or nullopt when it has none.
    std::optional<int32_t> GetCrouchCountdown(uint32_t entityID) const;

    // The target the member fights: its combat extension's, or the entity its current weapon
    // aims at when that target is nothing, lost or the aimed entity's squad.
    static Target GetCombatTarget(const Entity& member);

    bool HasWorkFor(const Entity& member) const override;
    void Update(const std::vector<Entity*>& members) override;
    void Exit() override;
    void GetSyncToken(CRCBlock& block) const override;
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

private:
    void OrderFacing(const std::vector<uint32_t>& members) const;
    void ManageWeaponSetup(const std::vector<uint32_t>& members) const;
    void UpdateFiringCrouch();

    bool m_fire = true;
    bool m_forcedTarget = false;
    Target m_target;
    float m_stopRadSqr = 0.0f;
    bool m_useFirstRangedWeapon = false;
    bool m_tearDownOutsideArc = false;
    // Per member of the last update, ascending id: ticks before the crouch may start.
    std::vector<savedmembers::IdTicks> m_crouchCountdowns;
    // The next update's countdowns are built here and swapped in, so updates reuse the memory.
    std::vector<savedmembers::IdTicks> m_nextCrouchCountdowns;
};
