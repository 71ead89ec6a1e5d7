#pragma once

// The modifier tables of one entity (on every entity with "modifier_ext"): its entity-modifier
// table and the table of modifiers of its weapons. Only the modifier application changes them;
// the value functions read them. Not saved: the owners of applied modifiers apply them again.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensionentry.h"
#include "game/gamemod/simulation/modifiers/modifiercontainer.h"

class ModifierExt : public EntityExtension
{
public:
    explicit ModifierExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "ModifierExt"; }
    // "ModifierExt" with the sizes of both tables (not the base's entries, not the values).
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;

    ModifierContainer& GetEntityModifiers() { return m_entityModifiers; }
    const ModifierContainer& GetEntityModifiers() const { return m_entityModifiers; }
    ModifierContainer& GetWeaponModifiers() { return m_weaponModifiers; }
    const ModifierContainer& GetWeaponModifiers() const { return m_weaponModifiers; }

private:
    ModifierContainer m_entityModifiers;
    ModifierContainer m_weaponModifiers;
};
