#pragma once

// The modifier tables of one entity (on every entity with "modifier_ext"): its entity-modifier
// table and the table of modifiers of its weapons. Only the modifier application changes them;
// the value functions read them. Saved in its own chunk "MODX" (both tables by the modifier
// manager's identities), so that what was applied before a saved game still holds after it; the
// simulation variables travel in the same chunk.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/extensions/modifiercontainer.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"

class ModifierExt : public EntityExtension
{
public:
    explicit ModifierExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "ModifierExt"; }
    // "ModifierExt" with the sizes of both tables (not the base's entries, not the values)
    // and the simulation variables.
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    void SaveExt(fs::Chunky& chunky) const override;
    // A save without the chunk leaves the tables as they are; a damaged one changes neither.
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    ModifierContainer& GetEntityModifiers() { return m_entityModifiers; }
    const ModifierContainer& GetEntityModifiers() const { return m_entityModifiers; }
    ModifierContainer& GetWeaponModifiers() { return m_weaponModifiers; }
    const ModifierContainer& GetWeaponModifiers() const { return m_weaponModifiers; }
    // The entity's simulation variables (actions set them).
    SimVarCont& GetSimVars() { return m_simVars; }

private:
    ModifierContainer m_entityModifiers;
    ModifierContainer m_weaponModifiers;
    SimVarCont m_simVars;
};
