#pragma once

// A runtime copy of the blueprint's armour type and unit-type list for fast type tests (on
// every entity with "type_ext"). Actions may change the armour type for good, so it is saved
// (chunk "TYPX"); the unit types come from the blueprint.

#include <cstdint>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class TypeExt : public EntityExtension
{
public:
    // 1: saves from before the armour type was kept (nothing written).
    static constexpr uint32_t kSaveVersion = 2;

    explicit TypeExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "TypeExt"; }
    void GetSyncToken(CRCBlock& block) const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    // Version 1 keeps the blueprint's type; an armour type beyond the loaded family is refused.
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    uint32_t GetArmorType() const { return m_armorType; }
    void SetArmorType(uint32_t type) { m_armorType = type; }
    const std::vector<int32_t>& GetUnitTypes() const { return m_unitTypes; }
    bool HasUnitTypeIndex(int32_t index) const;

private:
    uint32_t m_armorType;
    std::vector<int32_t> m_unitTypes;
};
