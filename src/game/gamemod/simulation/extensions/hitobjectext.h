#pragma once

// The hit material of an object shots can hit (entity extension 38, on entities whose blueprint
// has "hit_object_ext"), taken from the blueprint when the extension is made, so that hits on
// it can be told apart by material. Saves nothing and handles no events.
//
// Sync token: section "Type: HitObjectExt": the base's entries, then "HitMaterial" (the
// material blueprint's id) when it has a material.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/entityextension.h"

class Entity;
class PropertyBagGroup;
struct EntityExtensionEntry;

class HitObjectExt : public EntityExtension
{
public:
    explicit HitObjectExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);
    // The entity's extension, else null.
    static const HitObjectExt* Of(const Entity& entity);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "HitObjectExt"; }
    void GetSyncToken(CRCBlock& block) const override;

    // The "hit_material_bag" blueprint the entity's impacts show; null when it names none.
    const PropertyBagGroup* GetHitMaterial() const { return m_hitMaterial; }

private:
    const PropertyBagGroup* m_hitMaterial = nullptr;
};
