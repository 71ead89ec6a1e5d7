#pragma once

// The game's collision attributes of an entity, computed whenever the core asks, from its
// blueprint's bags, its extensions, its owner and its squad:
//   0x8        always
//   0x10       a "structure_ext" bag
//   0x20       an ObjCoverExt while the entity is alive and its "obj_cover_ext" sets
//              "is_obj_cover"; 0x40 with it when the bag also sets "is_cover_directional"
//   0x80       a "projectile_ext" with a non-zero "delay_detonate_time", or a "hazard_ext"
//   0x100      the entity blocks line of sight
//   0x400, 0x800, 0x1000  (with a HealthExt only) passable for light, medium, heavy crushers:
//              from the "impass_ext" crush flags ("light_crush"... clear), else all three
//              for a "crushee_ext" without "posture_ext"
//   0x2000     a HealthExt
//   0x4000     a "hit_object_ext" and no owner or the bag's "pass_through"
//   0x8000     an "attention_gen_ext" and no squad
//   0x10000, 0x20000, 0x40000  "camouflage_ext", "mine_ext", "ooc_target_ext"
//   0x80000    in a squad; 0x800000 without owner
//   the owner's player bit (GetPlayerBit).

#include <cstdint>

#include "engine/corvane/collision/gathercollisionattributes.h"
#include "game/gamemod/simulation/queries/playerbits.h"

class PropertyBagGroup;

class ModGatherCollisionAttributes : public GatherCollisionAttributes
{
public:
    // The bits
    static constexpr uint32_t CA_Always = 0x8;
    static constexpr uint32_t CA_Structure = 0x10;
    static constexpr uint32_t CA_ObjCover = 0x20;
    static constexpr uint32_t CA_ObjCoverDirectional = 0x40;
    static constexpr uint32_t CA_Hazard = 0x80;
    static constexpr uint32_t CA_BlocksSight = 0x100;
    static constexpr uint32_t CA_PassLightCrush = 0x400;
    static constexpr uint32_t CA_PassMediumCrush = 0x800;
    static constexpr uint32_t CA_PassHeavyCrush = 0x1000;
    static constexpr uint32_t CA_Health = 0x2000;
    static constexpr uint32_t CA_HitObject = 0x4000;
    static constexpr uint32_t CA_AttentionGen = 0x8000;
    static constexpr uint32_t CA_Camouflage = 0x10000;
    static constexpr uint32_t CA_Mine = 0x20000;
    static constexpr uint32_t CA_OOCTarget = 0x40000;
    static constexpr uint32_t CA_InSquad = 0x80000;
    static constexpr uint32_t CA_Unowned = 0x800000;

    uint32_t GetAttributes(const Entity& entity) const override;

private:
    // What the blueprint alone decides, read once per blueprint and content (a reload in place
    // changes the content checksum): the proxy asks on every move.
    struct BlueprintBits
    {
        bool structure = false;
        bool objCover = false;
        bool objCoverDirectional = false;
        bool hazard = false;
        uint32_t passability = 0;
        uint32_t passabilityPending = 0;  // added while a construction's impassability is open
        bool hitObject = false;
        bool hitObjectPassThrough = false;
        bool attentionGen = false;
        uint32_t always = 0;  // camouflage, mine and out-of-control target bits
    };
    const BlueprintBits& GetBlueprintBits(const PropertyBagGroup* blueprint) const;

    mutable const PropertyBagGroup* m_cachedBlueprint = nullptr;
    mutable uint32_t m_cachedChecksum = 0;
    mutable bool m_hasCache = false;
    mutable BlueprintBits m_bits;
};
