#pragma once

// The modifier tables of one squad (on every squad with "squad_modifier_ext"): its squad
// modifiers, and the entity, weapon and upgrade modifiers that hold for all its members. Only
// the modifier application changes them; the value functions read them. Saved in its own chunk
// "SMDX" (the four tables by the modifier manager's identities) and its simulation variables.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/extensions/modifiercontainer.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"

class SquadModifierExt : public SquadExtension
{
public:
    explicit SquadModifierExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadModifierExt"; }
    // The base's entries, then "Type: SquadModifierExt" with the sizes of the squad, entity and
    // weapon tables and the simulation variables.
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    void SaveExt(fs::Chunky& chunky) const override;
    // A save without the chunk leaves the tables as they are; a damaged one changes none.
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    ModifierContainer& GetSquadModifiers() { return m_squadModifiers; }
    const ModifierContainer& GetSquadModifiers() const { return m_squadModifiers; }
    ModifierContainer& GetEntityModifiers() { return m_entityModifiers; }
    const ModifierContainer& GetEntityModifiers() const { return m_entityModifiers; }
    ModifierContainer& GetWeaponModifiers() { return m_weaponModifiers; }
    const ModifierContainer& GetWeaponModifiers() const { return m_weaponModifiers; }
    ModifierContainer& GetUpgradeModifiers() { return m_upgradeModifiers; }
    const ModifierContainer& GetUpgradeModifiers() const { return m_upgradeModifiers; }
    // The squad's simulation variables (actions set them).
    SimVarCont& GetSimVars() { return m_simVars; }

private:
    ModifierContainer m_squadModifiers;
    ModifierContainer m_entityModifiers;
    ModifierContainer m_weaponModifiers;
    ModifierContainer m_upgradeModifiers;
    SimVarCont m_simVars;
};
