#pragma once

// The base of the game's runtime weapons: one weapon on one hardpoint of an entity, with its
// blueprint, its targets, its state flags, its 31 modifier entries and its animation state.
// The firing behaviour lives in the derived weapons.

#include <cstdint>

#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/modifiers/modifiercontainer.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"
#include "game/gamemod/simulation/weaponanimstate.h"

class CRCBlock;
class EntityController;
class PropertyBagGroup;
class WeaponBag;

class Weapon
{
public:
    static constexpr size_t kModifierCount = 31;

    Weapon(EntityController& controller, const CombatExtInfo::WeaponEntry& entry,
           const CombatExtInfo::HardpointInfo& hardpoint);
    virtual ~Weapon() = default;
    Weapon(const Weapon&) = delete;
    Weapon& operator=(const Weapon&) = delete;

    // The section "Weapon": "Paused", "Active", "State", "AnimState" and the target.
    virtual void GetSyncToken(CRCBlock& block) const;

    // Blueprint and mount
    EntityController& GetController() const { return m_controller; }
    const PropertyBagGroup* GetWeaponGroup() const { return m_entry.weapon; }
    const WeaponBag* GetWeaponBag() const { return m_weaponBag; }  // null without a group
    int32_t GetHardpointIndex() const { return m_hardpointIndex; }

    // State
    bool IsDisabled() const { return m_disabled; }
    bool IsEnabled() const { return !m_disabled; }
    // The "Paused" flag; nothing when it already has the value.
    void SetDisabled(bool disabled) { m_disabled = disabled; }
    bool IsActive() const { return m_active; }
    int32_t GetWeaponState() const { return m_state; }
    const Target& GetTarget() const { return m_target; }
    const ModifierContainer& GetModifiers() const { return m_modifiers; }
    ModifierContainer& GetModifiers() { return m_modifiers; }  // modifiers apply here
    WeaponAnimState& GetAnimState() { return m_animState; }
    const WeaponAnimState& GetAnimState() const { return m_animState; }

private:
    EntityController& m_controller;
    CombatExtInfo::WeaponEntry m_entry;
    int32_t m_hardpointIndex;
    const WeaponBag* m_weaponBag;
    Target m_target;
    Target m_previousTarget;
    int32_t m_state = 0;
    bool m_disabled = false;
    bool m_active = false;
    ModifierContainer m_modifiers;
    WeaponAnimState m_animState;
};
