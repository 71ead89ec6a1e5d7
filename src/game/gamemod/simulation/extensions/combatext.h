#pragma once

// What makes an entity fight (on every entity with "combat_ext"). Here it holds whether the
// entity's weapons are switched off and the weapons mounted now: the current weapon of every
// hardpoint, the melee and ranged choice among them and a forced weapon. The hardpoints and
// targets arrive with the weapons behind this interface and keep the mounted list. The switch
// and the list are not saved or checksummed yet: they join the hardpoints' own state when they
// arrive.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensionentry.h"

class Entity;
class Weapon;

class CombatExt : public EntityExtension
{
public:
    explicit CombatExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "CombatExt"; }

    // Switches every weapon off (true) or back on.
    void SetWeaponsDisabled(bool disabled) { m_weaponsDisabled = disabled; }
    bool AreWeaponsDisabled() const { return m_weaponsDisabled; }

    // Mounted weapons (not owned: their hardpoints own them)
    // The hardpoints' current weapons, in hardpoint order; the melee weapon becomes the first
    // enabled melee one, the ranged weapon the first enabled other one.
    void SetActiveWeapons(std::vector<Weapon*> weapons);
    const std::vector<Weapon*>& GetActiveWeapons() const { return m_activeWeapons; }
    Weapon* GetMeleeWeapon() const { return m_meleeWeapon; }
    Weapon* GetRangedWeapon() const { return m_rangedWeapon; }
    // While set, the current weapon whatever the fight (null: none).
    void SetForcedWeapon(Weapon* weapon) { m_forcedWeapon = weapon; }
    Weapon* GetForcedWeapon() const { return m_forcedWeapon; }

    // The entity's combat extension, else null.
    static CombatExt* Of(const Entity& entity);

private:
    bool m_weaponsDisabled = false;
    std::vector<Weapon*> m_activeWeapons;
    Weapon* m_meleeWeapon = nullptr;
    Weapon* m_rangedWeapon = nullptr;
    Weapon* m_forcedWeapon = nullptr;
};
