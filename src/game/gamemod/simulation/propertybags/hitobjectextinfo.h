#pragma once

// An object that shots can hit ("hit_object_ext", group type 0, not required): the chance a
// shot passing it hits it, whether shots pass through it, whether it is hit by non-neutral
// shots, which projectile collision types it stops, and the hit material its impacts show.
//
//   hit_object_ext = {
//       hit_material = "hit_materials/stone",   -- a "hit_material_bag" blueprint
//       hit_percentage = 0.5,                   -- 0..1, default 1
//       pass_through = false, hit_non_neutral = false,
//       blocks_projectile_type = { shell = true, rocket = false },  -- "type_collision_projectile"
//   }
//
// Without a hit material the object can be hit by nothing: PostLoadValidate sets the chance to
// 0, lets shots pass and clears every blocked projectile type, with one message for each
// setting it had to clear.

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class PropertyBagGroup;

class HitObjectExtInfo final : public PropertyBagTemplate<HitObjectExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    // Collision types past this many stay unblocked.
    static constexpr int32_t kMaxProjectileTypes = 32;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // The projectile collision type (its index in "type_collision_projectile") is stopped.
    bool BlocksProjectileType(int32_t type) const;

    float hitPercentage = 1.0f;
    bool passThrough = false;
    bool hitNonNeutral = false;
    uint32_t blocksProjectileType = 0;  // bit i: collision type i
    const PropertyBagGroup* hitMaterial = nullptr;
};
