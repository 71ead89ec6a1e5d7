/*
 * Reads a material's cover type, priority, hit material and interface texts from its blueprint.
 * Names are resolved while loading, the cover to an index in its family and the hit material to a
 * blueprint pointer, so both managers are consulted here. A name that does not resolve never stops
 * the load.
 */
#include "game/gamemod/simulation/propertybags/materialbag.h"

#include <string>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

const PropertyBagKey MaterialBag::kKey{"material_bag"};

namespace
{
constexpr int32_t kHitMaterials = 15;
constexpr size_t kMaxNameLength = 255;
}  // namespace

void MaterialBag::Load(AttributesInterface& attributes, const PropertyBagGroup& group)
{
    // Stands in when there is no family manager, so the lookup below needs no null check of its
    // own.
    static const FamilyTable kNoFamily;
    const FamilyManager* families = FamilyManager::Instance();
    const FamilyTable& covers =
        families != nullptr ? families->GetFamily(FamilyManager::kTypeCover) : kNoFamily;
    std::string cover;
    prop::GetStringWithDefault(attributes, "cover_type", "", kMaxNameLength, cover);
    coverType = FindFamilyTypeIndex(covers, cover);
    if (coverType < 0)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(), "Invalid cover type requested: %s",
                              cover.c_str());
        // Keeps coverType from staying negative: the family's default index if it has one,
        // otherwise 0.
        coverType = covers.defaultIndex >= 0 ? covers.defaultIndex : 0;
    }
    prop::GetIntWithDefault(attributes, "priority", 0, kMaxPriority, 0, priority);
    std::string hitName;
    prop::GetStringWithDefault(attributes, "hit_material", kDefaultHitMaterial, kMaxNameLength,
                               hitName);
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* found = manager != nullptr ? manager->GetGroup(hitName) : nullptr;
    // A blueprint of another group type is treated as none. That case is logged below, while a
    // name with no blueprint at all gives null without a message.
    hitMaterial = found != nullptr && found->GetType() == kHitMaterials ? found : nullptr;
    if (found != nullptr && hitMaterial == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(),
                              "hit_material %s is no hit material blueprint", hitName.c_str());
    }
    ReadUIInfoTexts(uiInfo, attributes, "ui_info");
}
