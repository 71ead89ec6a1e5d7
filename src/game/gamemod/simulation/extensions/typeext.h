#pragma once

// A runtime copy of the blueprint's armour type and unit-type list for fast type tests (on
// every entity with "type_ext"). Not saved: both come from the blueprint.

#include <cstdint>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensionentry.h"

class TypeExt : public EntityExtension
{
public:
    explicit TypeExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "TypeExt"; }
    void GetSyncToken(CRCBlock& block) const override;

    uint32_t GetArmorType() const { return m_armorType; }
    const std::vector<int32_t>& GetUnitTypes() const { return m_unitTypes; }
    bool HasUnitTypeIndex(int32_t index) const;

private:
    uint32_t m_armorType;
    std::vector<int32_t> m_unitTypes;
};
