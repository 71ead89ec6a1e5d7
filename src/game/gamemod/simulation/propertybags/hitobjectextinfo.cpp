/*
 * Reads how an object meets shots, then reconciles those settings with its hit material. Load
 * turns the per-type table into a bit mask numbered by the order of the family manager's
 * projectile types, so the families have to be loaded first for any type to be blocked.
 * PostLoadValidate works on that result and overrides it when no material was resolved. Queries go
 * through BlocksProjectileType, which tests one bit of the mask.
 */
#include "game/gamemod/simulation/propertybags/hitobjectextinfo.h"

#include <algorithm>
#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

const PropertyBagKey HitObjectExtInfo::kKey{"hit_object_ext"};

namespace
{

// The projectile collision types of the loaded families; none without them.
const std::vector<std::string>& ProjectileTypeNames()
{
    // Static, since the function returns a reference that must outlive the call.
    static const std::vector<std::string> kNone;
    const FamilyManager* families = FamilyManager::Instance();
    return families != nullptr
               ? families->GetFamily(FamilyManager::kTypeCollisionProjectile).typeNames
               : kNone;
}
}  // namespace

void HitObjectExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    hitMaterial = prop::GetPropertyBagGroup(attributes, "hit_material", BGT_HitMaterial);
    prop::GetFloatWithDefault(attributes, "hit_percentage", 0.0f, 1.0f, 1.0f, hitPercentage);
    prop::GetBoolWithDefault(attributes, "pass_through", false, passThrough);
    prop::GetBoolWithDefault(attributes, "hit_non_neutral", false, hitNonNeutral);
    blocksProjectileType = 0;
    const std::vector<std::string>& types = ProjectileTypeNames();
    // The mask has 32 bits, so later types get none and the shift below stays under 32.
    const size_t count = std::min(types.size(), static_cast<size_t>(kMaxProjectileTypes));
    attributes.EnterTable("blocks_projectile_type");
    for (size_t i = 0; i < count; ++i)
    {
        // A type the table leaves out counts as blocked: with types shell and rocket and only
        // rocket = false, the mask becomes 0x1.
        bool blocks = true;
        prop::GetBoolWithDefault(attributes, types[i], true, blocks);
        if (blocks)
        {
            blocksProjectileType |= 1u << i;
        }
    }
    attributes.LeaveTable();
}

void HitObjectExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    if (hitMaterial != nullptr)
    {
        return;
    }
    const char* file = group.GetFilename().c_str();
    if (hitPercentage > 0.0f)
    {
        dbContent::LogMessage(
            dbContent::MT_Note, dbContent::CT_Blueprint, file,
            "'hit_percentage' should be set to 0.0 as 'hit_material' is not set!");
    }
    hitPercentage = 0.0f;
    passThrough = true;
    const std::vector<std::string>& types = ProjectileTypeNames();
    for (int32_t i = 0; i < kMaxProjectileTypes; ++i)
    {
        if (!BlocksProjectileType(i))
        {
            continue;
        }
        // Load sets bits only for named types, so the fallback serves just a family list that has
        // become shorter since.
        const char* name = static_cast<size_t>(i) < types.size()
                               ? types[static_cast<size_t>(i)].c_str()
                               : "undefined_family_id";
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint, file,
                              " 'blocks_projectile_type' should not be set to 'True' for '%s' as "
                              "'hit_material' is not set!",
                              name);
    }
    // Cleared only after the loop, which still reads the mask through BlocksProjectileType.
    blocksProjectileType = 0;
}

void HitObjectExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    collector.AddGroup(hitMaterial);
}

bool HitObjectExtInfo::BlocksProjectileType(int32_t type) const
{
    // The range test comes first because shifting by a negative count or by 32 and more is
    // undefined.
    return type >= 0 && type < kMaxProjectileTypes && (blocksProjectileType & (1u << type)) != 0;
}
