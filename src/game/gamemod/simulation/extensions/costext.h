#pragma once

// What an entity cost when it was made (entity extension 29, on entities whose blueprint has
// "cost_ext"): the blueprint's cost through the entity's cost modifiers at that moment, kept
// for the sync check and for the code that refunds or values the entity. It never changes
// afterwards and is not saved (it is made again with the entity).

#include <memory>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class CostExt : public EntityExtension
{
public:
    explicit CostExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "CostExt"; }
    // The base's, then "Type: CostExt" with the four amounts, each as "m_resources".
    void GetSyncToken(CRCBlock& block) const override;

    const ResourceAmount& GetCost() const { return m_resources; }

private:
    ResourceAmount m_resources;
};
