#pragma once

// The hit material of an object shots can hit (entity extension 38, on entities whose blueprint
// has "hit_object_ext"), taken from the blueprint when the extension is made, so that hits on
// it can be told apart by material. An action may give it another material (a gibbed body
// shows meat), so a material other than the blueprint's is saved (chunk "HTOX", by the
// material blueprint's name). Handles no events.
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
    // 1: saves from before the material was kept (nothing written).
    static constexpr uint32_t kSaveVersion = 2;

    explicit HitObjectExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);
    // The entity's extension, else null.
    static const HitObjectExt* Of(const Entity& entity);
    static HitObjectExt* Of(Entity& entity);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "HitObjectExt"; }
    void GetSyncToken(CRCBlock& block) const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    // Version 1 keeps the blueprint's material; a name no hit material has keeps it too.
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // The "hit_material_bag" blueprint the entity's impacts show; null when it names none.
    const PropertyBagGroup* GetHitMaterial() const { return m_hitMaterial; }
    void SetHitMaterial(const PropertyBagGroup* material) { m_hitMaterial = material; }

private:
    const PropertyBagGroup* m_hitMaterial = nullptr;
};
