#pragma once

// What makes an entity fight (on every entity with "combat_ext"). Here it holds whether the
// entity's weapons are switched off; the hardpoints, targets and weapon choice arrive with the
// weapons behind this interface. The switch is not saved or checksummed yet: it joins the
// hardpoints' own state when they arrive.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensionentry.h"

class Entity;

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

    // The entity's combat extension, else null.
    static CombatExt* Of(const Entity& entity);

private:
    bool m_weaponsDisabled = false;
};
