#pragma once

// The base of the game's runtime weapons: one weapon on one hardpoint of an entity, with its
// blueprint, its targets, its state flags, its 31 modifier entries and its animation state.
// The firing behaviour lives in the derived weapons: they run their cycle in Update, keep the
// weapon state (0 is idle: a hardpoint switches only an idle weapon) and tell their hardpoint
// when they fire. The base weapon has no cycle: it stays idle.

#include <cstdint>

#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/modifiers/modifiercontainer.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"
#include "game/gamemod/simulation/weaponanimstate.h"
#include "game/gamemod/simulation/weaponrecord.h"

class CRCBlock;
class EntityController;
class PropertyBagGroup;
class WeaponBag;
class WeaponHardPoint;

class Weapon : public WeaponRecord
{
public:
    static constexpr size_t kModifierCount = 31;

    Weapon(EntityController& controller, const CombatExtInfo::WeaponEntry& entry,
           const CombatExtInfo::HardpointInfo& hardpoint);
    ~Weapon() override = default;
    Weapon(const Weapon&) = delete;
    Weapon& operator=(const Weapon&) = delete;

    // The section "Weapon": "Paused", "Active", "State", "AnimState" and the target.
    virtual void GetSyncToken(CRCBlock& block) const;

    // Blueprint and mount
    EntityController& GetController() const { return m_controller; }
    const PropertyBagGroup* GetWeaponGroup() const { return m_entry.weapon; }
    const WeaponBag* GetWeaponBag() const { return m_weaponBag; }  // null without a group
    const CombatExtInfo::WeaponEntry& GetEntry() const { return m_entry; }
    int32_t GetHardpointIndex() const { return m_hardpointIndex; }
    // The hardpoint that owns it; null for a weapon made outside one.
    WeaponHardPoint* GetHardPoint() const { return m_hardPoint; }
    void SetHardPoint(WeaponHardPoint* hardPoint) { m_hardPoint = hardPoint; }
    // Its entry's type is "default".
    bool IsDefaultWeapon() const { return m_entry.type == CombatExtInfo::kTypeDefault; }
    // Blueprint values; false and 0 without a blueprint.
    bool IsMelee() const override;
    // A set-up or tear-down time above 0.
    bool IsSetupWeapon() const;
    bool CanAttackGround() const;
    float GetMaxRange() const;
    float GetMinRange() const;

    // State
    bool IsDisabled() const { return m_disabled; }
    bool IsEnabled() const override { return !m_disabled; }
    // The "Paused" flag; nothing when it already has the value.
    void SetDisabled(bool disabled) { m_disabled = disabled; }
    bool IsActive() const { return m_active; }
    // Tells the hardpoint (enabled-state notice) when the value changes.
    void SetActive(bool active);
    int32_t GetWeaponState() const override { return m_state; }
    bool IsIdle() const { return m_state == 0; }
    // The stance mark: the weapon the squad's stance fights with.
    bool IsStanceWeapon() const { return m_stanceWeapon; }
    void SetStanceWeapon(bool marked) { m_stanceWeapon = marked; }

    // Targets
    // The ordered target with its lock (a weapon action's) and forced (attack anything) flags.
    void SetTarget(const Target& target, bool locked, bool forced);
    const Target& GetTarget() const { return m_target; }
    bool IsTargetLocked() const { return m_targetLocked; }
    bool IsTargetForced() const { return m_targetForced; }
    // The targets' objects are looked up again, so they remember where those were last seen.
    void RefreshTargets();
    // What it engages now (the derived weapons choose it); kind none when nothing.
    const Target& GetActualTarget() const { return m_actualTarget; }
    // A weapon replacing `previous` on the hardpoint takes its target and aim.
    virtual void TakeOverFrom(const Weapon& previous);

    // The cycle, run by the hardpoint each tick while it is active.
    virtual void Update(bool switchPending);
    // Set-up weapons: begin or end the set-up and tear-down, or mark them done at once.
    virtual void BeginSetUp() {}
    virtual void BeginTearDown() {}
    virtual void MarkSetUp() {}
    virtual void MarkTornDown() {}
    // The stance mark changed while the weapon waited (state 4 or 11).
    virtual void RefreshStanceState() {}
    // Whether it can fire at the position without the entity turning; true without an arc.
    virtual bool CanFireFromFacing(const Math::Vector3f& position) const;
    // WeaponRecord: what the combat helpers read. The set-up rotation rate and melee against
    // buildings come with the weapons' own blueprint values (0 and false until then); any
    // target is accepted until the weapons bring their target filters.
    int32_t GetSetupDuration() const override;
    int32_t GetTeardownDuration() const override;
    float GetSetupRotationRate() const override { return 0.0f; }
    bool CanMeleeBuildings() const override { return false; }
    float GetDamageHp() const override;
    // Its family does not check the target's relationship.
    bool IgnoresRelationship() const override;
    const ModifierContainer* GetModifierTable() const override { return &m_modifiers; }
    // Out of range (ground-plane distance outside the range), outside the arc, else can attack;
    // a target that is not a live position, entity or squad is invalid.
    int32_t TestAttack(const Target& target) const override;
    bool IsPositionInArc(const Math::Vector3f& position) const override
    {
        return CanFireFromFacing(position);
    }
    bool AcceptsTarget(const Entity& /*target*/) const override { return true; }

    const ModifierContainer& GetModifiers() const { return m_modifiers; }
    ModifierContainer& GetModifiers() { return m_modifiers; }  // modifiers apply here
    WeaponAnimState& GetAnimState() { return m_animState; }
    const WeaponAnimState& GetAnimState() const { return m_animState; }

protected:
    void SetWeaponState(int32_t state) { m_state = state; }
    void SetActualTarget(const Target& target) { m_actualTarget = target; }

private:
    EntityController& m_controller;
    CombatExtInfo::WeaponEntry m_entry;
    int32_t m_hardpointIndex;
    const WeaponBag* m_weaponBag;
    WeaponHardPoint* m_hardPoint = nullptr;
    Target m_target;
    Target m_actualTarget;
    int32_t m_state = 0;
    bool m_disabled = false;
    bool m_active = false;
    bool m_targetLocked = false;
    bool m_targetForced = false;
    bool m_stanceWeapon = false;
    ModifierContainer m_modifiers;
    WeaponAnimState m_animState;
};
