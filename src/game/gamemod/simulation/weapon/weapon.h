#pragma once

// The runtime weapon: one weapon on one hardpoint of an entity, tying its blueprint to the
// entity and keeping what changes while it is used: its firing state, the primary target it was
// told to attack and the current target it engages, the enable and pause flags, manual fire, its
// 31 modifier entries, its observers and its animation record. The kinds (the melee weapon, the
// shooting weapons) run their cycle in Update; the hardpoint switches only a Disabled weapon.
//
// The base runs the per-tick target selection every kind shares (UpdateTargets), manual fire,
// the range and leash tests, and writes its sync token and debug text. Every random draw and
// control point goes through the world's synchronised stream. Simulation thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/observable.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/extensions/modifiercontainer.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/weapon/weaponanimstate.h"
#include "game/gamemod/simulation/weapon/weaponrecord.h"

class CRCBlock;
namespace fs
{
class ByteStreamAdapter;
}
class EntityController;
class PropertyBagGroup;
class Weapon;
class WeaponHardPoint;

// Something that follows a weapon (the direct-fire extension, tests).
class IWeaponObserver
{
public:
    virtual ~IWeaponObserver() = default;
    virtual void OnManualFireExited(Weapon& weapon) = 0;
    virtual void OnWeaponDestroyed(Weapon& weapon) = 0;
};

class Weapon : public WeaponRecord
{
public:
    static constexpr size_t kModifierCount = 31;
    // Weapon modifier indices the base reads.
    static constexpr uint32_t kEnableModifier = 0;
    static constexpr uint32_t kRangeModifier = 1;
    static constexpr uint32_t kCooldownModifier = 3;
    static constexpr uint32_t kEnableMeleeModifier = 12;
    static constexpr uint32_t kEnableRangedModifier = 13;
    static constexpr uint32_t kRangeMaximumModifier = 23;
    static constexpr uint32_t kDisableMovingFiringModifier = 28;
    static constexpr uint32_t kTeardownModifier = 30;

    Weapon(EntityController& controller, const CombatExtInfo::WeaponEntry& entry,
           const CombatExtInfo::HardpointInfo& hardpoint);
    // Observers hear OnWeaponDestroyed (and may detach themselves there).
    ~Weapon() override;
    Weapon(const Weapon&) = delete;
    Weapon& operator=(const Weapon&) = delete;

    // The 27 operations of every weapon kind
    // Outside a notification attach appends (once) and detach removes; during one both wait
    // until it ends (a detach cancels a waiting attach of the same observer and the other way).
    virtual void AttachObserver(IWeaponObserver* observer);
    virtual void DetachObserver(IWeaponObserver* observer);
    virtual int32_t GetWeaponKind() const = 0;  // WK_Melee 0, WK_Ranged 1, WK_Projectile 2
    // Nothing when unchanged; pausing returns the animation to rest, resuming a weapon that
    // winds up or fires asks for the fire animation again.
    virtual void SetPaused(bool paused);
    // The Enabled flag and the enable counts of indices 0 and 12 (melee) or 13 are not below 0.
    bool IsEnabled() const override;
    // "range" "min" and "max" through the range modifiers.
    virtual float GetMinRange() const;
    virtual float GetMaxRange() const;
    // The firing-solution code (AttackTest) from the owner's position or from `position`.
    virtual int32_t CheckTarget(const Target& target) const = 0;
    virtual int32_t CheckTargetFrom(const Math::Vector3f& position, const Target& target,
                                    bool skipAttackable, bool skipVisibility) const = 0;
    virtual bool IsInFiringArc(const Math::Vector3f& position) const = 0;
    // Winding up or firing at a target whose 3D distance is below 1.5 times the maximum range.
    virtual bool IsEngagedWithinLeash() const;
    // A weapon replacing `previous` on the hardpoint takes its primary target.
    virtual void SetTarget(const Weapon& previous);
    // Set-up weapons: ask for set-up or tear-down, or make either happen at once.
    virtual void RequestSetup() {}
    virtual void RequestTeardown() {}
    virtual void ForceTornDown() {}
    virtual void ForceSetUp() {}
    virtual float GetSetupProgress() const { return 1.0f; }
    virtual float GetTeardownProgress() const { return 1.0f; }
    virtual float GetReloadProgress() const { return 1.0f; }
    // May draw from the synchronised stream (the shooting weapons): simulation only.
    virtual float GetAmmoFraction() { return 1.0f; }
    // The blueprint's name and file, the entity id and hardpoint index, the state and targets.
    virtual void GetDebugString(std::string& text) const;
    virtual void GetSyncToken(CRCBlock& block) const;
    virtual void Update() = 0;
    // Ground position x/z of the owner as if it stood there; the hold of a garrisoned target
    // counts, and a minimum range above 0 keeps close targets out.
    virtual bool IsTargetInRange(const Math::Vector3f& position, const Target& target) const;
    virtual bool IgnoresRangeChecks() const { return m_ignoreRangeChecks; }
    virtual void AppendStateDebug(std::string& text) const;

    // Persistence of the runtime state, in the sync token's field order, inside the hardpoint's
    // "WPST" chunk; a kind writes after its base. Load throws the chunk reader's exception for
    // damaged data (the hardpoint checks the bytes on a scratch weapon first).
    virtual void SaveState(fs::ByteStreamAdapter& out) const;
    virtual void LoadState(fs::ByteStreamAdapter& in);

    // The tick the hardpoint runs for its current weapon: the cycle unless paused (a paused
    // weapon with a switch pending becomes Disabled), then any deferred animation change.
    void Tick(bool switchPending);
    // Nothing when unchanged; the blueprint's equip state machine hears it, then the
    // hardpoint's enabled notice.
    void SetEnabled(bool enabled);
    bool GetEnabledFlag() const { return m_enabled; }
    bool IsPaused() const { return m_paused; }
    // The per-tick target choice (kept, re-aimed, taken from the primary, or scanned for).
    void UpdateTargets(bool allowSearch);
    // An order: `forced` engages without a firing solution and scans for nothing else;
    // `ignoreCeaseFire` fires through the squad's cease-fire.
    void AttackTarget(const Target& target, bool forced, bool ignoreCeaseFire);
    void FireRounds(uint32_t count);
    bool IsHoldingFire() const { return m_manualFire && m_roundsToFire == 0; }
    bool IsManualFire() const { return m_manualFire; }
    uint32_t GetRoundsToFire() const { return m_roundsToFire; }
    void ExitManualFire();
    void NotifyShotFired();
    // Requests the idle animation: 0 unless current, 6 in direct fire or tracking on the move,
    // else 3.
    void ReturnToRest();
    void RequestAnimState(int32_t state);
    // Set up enough to fire; `strict` counts the set-up and tear-down transitions as not set up.
    bool IsSetUp(bool strict) const;
    // The entity the current target aims at (its hold's chosen occupant for families that
    // attack occupants); null unless the blueprint aims at moving targets.
    Entity* GetAttackTargetEntity() const;
    // The cooldown through its modifier, spread by a 'COOL' draw within the tuning's limits.
    int32_t GetCooldownTicks() const;
    float GetTeardownTicks() const;
    bool CannotFireWhileMoving() const;
    void SetIgnoreRangeChecks(bool ignore) { m_ignoreRangeChecks = ignore; }

    // Blueprint and mount
    EntityController& GetController() const { return m_controller; }
    const PropertyBagGroup* GetWeaponGroup() const { return m_entry.weapon; }
    const WeaponBag* GetWeaponBag() const { return m_weaponBag; }  // null without a group
    // The effects its shots and hits show: an action's override while one is set, else the
    // blueprint's "fx" (empty keys without a blueprint). Presentation only: never saved.
    const WeaponBag::Fx& GetFx() const;
    void SetFxOverride(const WeaponBag::Fx& fx) { m_fxOverride = fx; }
    void ClearFxOverride() { m_fxOverride.reset(); }
    bool HasFxOverride() const { return m_fxOverride.has_value(); }
    const CombatExtInfo::WeaponEntry& GetEntry() const { return m_entry; }
    int32_t GetHardpointIndex() const { return m_hardpointIndex; }
    // The hardpoint that owns it; null for a weapon made outside one.
    WeaponHardPoint* GetHardPoint() const { return m_hardPoint; }
    void SetHardPoint(WeaponHardPoint* hardPoint) { m_hardPoint = hardPoint; }
    // Its entry's type is "default".
    bool IsDefaultWeapon() const { return m_entry.type == CombatExtInfo::kTypeDefault; }
    bool IsMelee() const override;
    bool IsSetupWeapon() const;  // a set-up or tear-down time above 0
    // Its blueprint allows a position target ("attack_ground"), or the match's cheat switch
    // lets every weapon take one (ModMatchRules::DoAllWeaponsAttackGround).
    bool CanAttackGround() const;
    // The combat extension's current weapon.
    bool IsCurrentWeapon() const { return m_currentWeapon; }
    void SetCurrentWeapon(bool current) { m_currentWeapon = current; }
    // The stance mark: the weapon the squad's stance fights with.
    bool IsStanceWeapon() const { return m_stanceWeapon; }
    void SetStanceWeapon(bool marked) { m_stanceWeapon = marked; }
    // The stance mark changed while the weapon waited.
    virtual void RefreshStanceState() {}

    // State and targets
    int32_t GetWeaponState() const override { return m_state; }
    bool IsIdle() const { return m_state == WS_Disabled; }  // a hardpoint may switch it
    const Target& GetTarget() const { return m_target; }    // the primary target
    bool IsTargetForced() const { return m_targetForced; }
    bool IgnoresCeaseFire() const { return m_ignoreCeaseFire; }
    bool IsRetargetPending() const { return m_retargetPending; }
    // What it engages now; kind none when nothing.
    const Target& GetActualTarget() const { return m_actualTarget; }
    int32_t GetPreviousFiringSolution() const { return m_previousFiringSolution; }
    bool IsModificationLocked() const { return m_modificationLock; }
    // The targets' objects are looked up again, so they remember where those were last seen.
    void RefreshTargets();

    // WeaponRecord: what the combat helpers read.
    int32_t GetSetupDuration() const override;
    int32_t GetTeardownDuration() const override;
    float GetSetupRotationRate() const override;
    bool CanMeleeBuildings() const override;
    float GetDamageHp() const override;
    bool IgnoresRelationship() const override;  // its family does not check it
    bool IsAlwaysSetup() const override;
    bool AllowsAutomaticSetup() const override;
    const ModifierContainer* GetModifierTable() const override { return &m_modifiers; }
    int32_t TestAttack(const Target& target) const override { return CheckTarget(target); }
    bool IsPositionInArc(const Math::Vector3f& position) const override
    {
        return IsInFiringArc(position);
    }
    bool AcceptsTarget(const Entity& /*target*/) const override { return true; }

    const ModifierContainer& GetModifiers() const { return m_modifiers; }
    ModifierContainer& GetModifiers() { return m_modifiers; }  // modifiers apply here
    WeaponAnimState& GetAnimState() { return m_animState; }
    const WeaponAnimState& GetAnimState() const { return m_animState; }

protected:
    void SetWeaponState(int32_t state) { m_state = state; }
    // The world's tick, as the cycles count it.
    int32_t Now() const;
    // The WS_HoldingFire step of both cycles: back to WS_Idle once manual fire is over or rounds
    // are asked for.
    void StepHoldingFire();
    void SetActualTarget(const Target& target) { m_actualTarget = target; }
    // The value through weapon modifier `index` of this weapon's kind.
    float ModifyValue(float value, uint32_t index) const;
    // The enable counts of `index` over the weapon's, the owner's and its squad's tables.
    float SumEnableCount(uint32_t index) const;

private:
    // Engages the target: itself when the blueprint aims at moving targets, else its position.
    void EngageTarget(const Target& target);
    // Notifies the hardpoint under the modification lock.
    void NotifyHardPoint(int32_t kind);
    // The request of animation state 0 as the weapon is destroyed, from what was kept at
    // construction (the blueprint and the owner may be gone).
    void ReturnToOffAtDestruction();

    EntityController& m_controller;
    CombatExtInfo::WeaponEntry m_entry;
    int32_t m_hardpointIndex;
    const WeaponBag* m_weaponBag;
    WeaponHardPoint* m_hardPoint = nullptr;
    int32_t m_state = WS_Disabled;
    Target m_target;
    Target m_actualTarget;
    bool m_retargetPending = false;
    bool m_targetForced = false;
    bool m_ignoreCeaseFire = false;
    bool m_paused = false;
    bool m_enabled = false;
    bool m_ignoreRangeChecks = false;
    bool m_manualFire = false;
    uint32_t m_roundsToFire = 0;
    WeaponAnimState m_animState;
    bool m_modificationLock = false;
    bool m_currentWeapon = false;
    bool m_stanceWeapon = false;
    bool m_setupWeapon = false;  // the blueprint's set-up or tear-down time is above 0
    int32_t m_previousFiringSolution = 0;
    ModifierContainer m_modifiers;
    std::optional<WeaponBag::Fx> m_fxOverride;
    uint32_t m_ownerID = 0;
    dca::Key m_animStateName = dca::Key::INVALID;

    ast::Observable<IWeaponObserver> m_observers;
};
