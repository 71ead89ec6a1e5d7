/*
 * Computes an entity's collision attribute mask in two layers. What the blueprint decides is read
 * through GetBlueprintBits and cached for the last blueprint asked about. GetAttributes then
 * combines those bits with what can change during play: owner, squad, alive flag, extensions and
 * unfinished construction. The mask is built anew on each call, so a change shows only when the
 * attributes are asked for again.
 */
#include "game/gamemod/simulation/controllers/modgathercollisionattributes.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/controllers/simentity.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"

namespace
{
// An entity that has no controller yet counts as having no extensions.
bool HasExtension(const Entity& entity, int32_t id)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr && controller->QI(id) != nullptr;
}

bool IsSet(const BlueprintAccess& access, const PropertyBagGroup* blueprint, const char* bag,
           const char* field)
{
    return access.GetValue(blueprint, bag, field, 0.0f) != 0.0f;
}

// The crush bits of an entity with a HealthExt, from its blueprint. `pendingMask` is what an
// entity whose impassability is not final adds: medium and heavy crushers pass it for now.
void GetPassability(const BlueprintAccess& access, const PropertyBagGroup* blueprint,
                    uint32_t& passability, uint32_t& pendingMask)
{
    using Attr = ModGatherCollisionAttributes;
    passability = 0;
    pendingMask = 0;
    // An "impass_ext" decides alone, even beside a "crushee_ext". Its flags are inverted: a set
    // flag withholds the pass bit. With only "medium_crush" set, passability is 0x400 | 0x1000 =
    // 0x1400, and the pending mask is 0x800 | 0x1000 = 0x1800.
    if (access.HasBag(blueprint, "impass_ext"))
    {
        passability |=
            IsSet(access, blueprint, "impass_ext", "light_crush") ? 0 : Attr::CA_PassLightCrush;
        passability |=
            IsSet(access, blueprint, "impass_ext", "medium_crush") ? 0 : Attr::CA_PassMediumCrush;
        passability |=
            IsSet(access, blueprint, "impass_ext", "heavy_crush") ? 0 : Attr::CA_PassHeavyCrush;
        pendingMask = Attr::CA_PassMediumCrush | Attr::CA_PassHeavyCrush;
        return;
    }
    if (access.HasBag(blueprint, "crushee_ext") && !access.HasBag(blueprint, "posture_ext"))
    {
        passability = Attr::CA_PassLightCrush | Attr::CA_PassMediumCrush | Attr::CA_PassHeavyCrush;
    }
}
}  // namespace

const ModGatherCollisionAttributes::BlueprintBits& ModGatherCollisionAttributes::GetBlueprintBits(
    const PropertyBagGroup* blueprint) const
{
    const uint32_t checksum = blueprint != nullptr ? blueprint->GetContentChecksum() : 0u;
    // The pointer alone is not enough, as a reload in place keeps it and changes the checksum.
    // m_hasCache tells an empty cache from a cached null blueprint, since both have a null pointer
    // and checksum 0.
    if (m_hasCache && m_cachedBlueprint == blueprint && m_cachedChecksum == checksum)
    {
        return m_bits;
    }
    const BlueprintAccess& access = BlueprintAccess::Instance();
    BlueprintBits bits;
    bits.structure = access.HasBag(blueprint, "structure_ext");
    bits.objCover = IsSet(access, blueprint, "obj_cover_ext", "is_obj_cover");
    bits.objCoverDirectional = IsSet(access, blueprint, "obj_cover_ext", "is_cover_directional");
    bits.hazard = IsSet(access, blueprint, "projectile_ext", "delay_detonate_time") ||
                  access.HasBag(blueprint, "hazard_ext");
    GetPassability(access, blueprint, bits.passability, bits.passabilityPending);
    bits.hitObject = access.HasBag(blueprint, "hit_object_ext");
    bits.hitObjectPassThrough = IsSet(access, blueprint, "hit_object_ext", "pass_through");
    bits.attentionGen = access.HasBag(blueprint, "attention_gen_ext");
    bits.always |= access.HasBag(blueprint, "camouflage_ext") ? CA_Camouflage : 0;
    bits.always |= access.HasBag(blueprint, "mine_ext") ? CA_Mine : 0;
    bits.always |= access.HasBag(blueprint, "ooc_target_ext") ? CA_OOCTarget : 0;
    // The result refers to this member, so a later call for another blueprint overwrites what an
    // earlier caller still holds.
    m_bits = bits;
    m_cachedBlueprint = blueprint;
    m_cachedChecksum = checksum;
    m_hasCache = true;
    return m_bits;
}

uint32_t ModGatherCollisionAttributes::GetAttributes(const Entity& entity) const
{
    const BlueprintBits& bits = GetBlueprintBits(entity.GetBlueprint());
    const bool owned = Player::IsValidID(entity.GetOwnerID());
    const bool inSquad = entity.GetSquadID() != Squad::InvalidID;

    uint32_t mask = CA_Always | bits.always;
    if (bits.structure)
    {
        mask |= CA_Structure;
    }
    // The blueprint only permits the cover; the extension and the alive flag are tested on every
    // call, so the bit goes when the entity dies. The directional bit never appears without it.
    if (bits.objCover && HasExtension(entity, EXTID_ObjCover) &&
        entity.HasEntityFlag(Entity::EF_Alive))
    {
        mask |= CA_ObjCover;
        if (bits.objCoverDirectional)
        {
            mask |= CA_ObjCoverDirectional;
        }
    }
    if (bits.hazard)
    {
        mask |= CA_Hazard;
    }
    // An entity of another class simply does not get the sight bit.
    const auto* simEntity = dynamic_cast<const SimEntity*>(&entity);
    if (simEntity != nullptr && simEntity->BlocksLineOfSight())
    {
        mask |= CA_BlocksSight;
    }
    // Pass bits count only together with health. For the "medium_crush" example the mask gains
    // 0x2000 | 0x1400 = 0x3400, and 0x3c00 while the impassability is pending, when medium
    // crushers pass too.
    if (HasExtension(entity, EXTID_Health))
    {
        mask |= CA_Health | bits.passability;
        if (bits.passabilityPending != 0 && IsEntityImpassPending(entity))
        {
            mask |= bits.passabilityPending;
        }
    }
    // An owned entity gets this bit only through "pass_through"; an unowned one needs just the
    // bag.
    if (bits.hitObject && (!owned || bits.hitObjectPassThrough))
    {
        mask |= CA_HitObject;
    }
    if (!inSquad && bits.attentionGen)
    {
        mask |= CA_AttentionGen;
    }
    if (inSquad)
    {
        mask |= CA_InSquad;
    }
    // Either the player bit or CA_Unowned is set, never both. The owner was validated above, so
    // GetPlayerBit is not asked about an invalid id.
    mask |= owned ? GetPlayerBit(entity.GetOwnerID()) : CA_Unowned;
    return mask;
}
