/*
 * Loads the cover settings of an entity blueprint in two steps. Load reads the keys, the two
 * requirement lists and the cover box file, which it finds through the art name in the entity's
 * core bag. PostLoadValidate then turns object cover off for an entity outside the spatial bucket
 * and works out deepCover, which needs the box from Load and the search radius from the tuning
 * blueprint. Bad data is logged and replaced by a fallback, so loading goes on.
 */
#include "game/gamemod/simulation/propertybags/objcoverextinfo.h"

#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/coverinfo.h"
#include "game/gamemod/simulation/propertybags/datafilepath.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

const PropertyBagKey ObjCoverExtInfo::kKey{"obj_cover_ext"};

namespace
{
constexpr size_t kMaxNameLength = 255;
constexpr float kDefaultSearchRadius = 5.0f;

// The list is cleared first, so an absent table means no requirements, even when the bag is loaded
// a second time.
void LoadRequirements(AttributesInterface& attributes, const char* table, PrerequisiteList& out)
{
    out.clear();
    if (attributes.HasTable(table))
    {
        LoadPrerequisites(attributes, table, out);
    }
}
}  // namespace

void ObjCoverExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup& group)
{
    m_values.Read(attributes);
    std::string cover;
    prop::GetStringWithDefault(attributes, "cover_type", "tp_open", kMaxNameLength, cover);
    coverType = FindFamilyTypeIndex(FamilyManager::kTypeCover, cover);
    // A negative index means the name isn't in the cover family; index 0 takes its place, so
    // coverType can't stay negative.
    if (coverType < 0)
    {
        prop::Warning(attributes, "Invalid 'obj_cover_ext' 'cover_type'!");
        coverType = 0;
    }
    attributes.EnterTable("animation");
    prop::LoadDCAKeyFromAnyString(attributes, "cover_disabled_state", coverDisabledState);
    prop::LoadDCAKeyFromAnyString(attributes, "cover_enabled_state", coverEnabledState);
    prop::LoadDCAKey(attributes, "state_machine_name", stateMachineName);
    attributes.LeaveTable();
    ReadUIInfoTexts(uiInfo, attributes, "ui_info");
    LoadRequirements(attributes, "cover_disable_requirements", coverDisableRequirements);
    LoadRequirements(attributes, "cover_enable_requirements", coverEnableRequirements);
    prop::GetBoolWithDefault(attributes, "is_obj_cover", false, isObjectCover);
    prop::GetBoolWithDefault(attributes, "lengthwise_spots", false, lengthwiseSpots);
    prop::GetBoolWithDefault(attributes, "is_cover_directional", false, isCoverDirectional);
    prop::GetBoolWithDefault(attributes, "use_simbox_range", false, useSimboxRange);
    prop::GetBoolWithDefault(attributes, "use_simbox_range_plus_spots", false,
                             useSimboxRangePlusSpots);
    prop::GetBoolWithDefault(attributes, "cant_shoot_from_cover", false, cantShootFromCover);
    // One filled list isn't enough: with disable requirements but no enable requirements this
    // stays false.
    hasRequirements = !coverDisableRequirements.empty() && !coverEnableRequirements.empty();
    // Only a default here; PostLoadValidate sets the real value, and leaves this one when the
    // object gives no cover.
    deepCover = false;

    // The cover box of the entity's art (its core bag loads before this one).
    coverBox = CoverBox{};
    const EntityExtInfo* entity = FindLoadedBag<EntityExtInfo>(group);
    std::string error;
    // Without a core bag the art name is empty, and the outcome is whatever the loader makes of
    // that; a failure is logged but doesn't stop the load.
    if (!LoadCoverBoxFile(entity != nullptr ? entity->artName : std::string(), attributes, coverBox,
                          error))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "Error loading the .coverbox file!.  Please ensure this file exists! "
                              "(%s)",
                              error.c_str());
    }
}

void ObjCoverExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    if (!isObjectCover)
    {
        return;
    }
    const EntityExtInfo* entity =
        group.GetType() == BGT_Entity ? Query<EntityExtInfo>(group) : nullptr;
    // An entity that can't be found counts as one outside the spatial bucket. The method doesn't
    // return here, so deepCover is still worked out below.
    if (entity == nullptr || !entity->spatialBucket)
    {
        isObjectCover = false;
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(),
                              "Entity has object cover turned on but it is not in the spatial "
                              "system.  Please turn on 'is_in_spatial_bucket' in "
                              "'entity_blueprint_ext'!");
    }
    // The tuning may be missing or still loading in a partial database: the default radius.
    const PropertyBagGroup* tuningGroup = GetTuningGroup();
    const ModTuning::CoverInfo* tuning = tuningGroup != nullptr && tuningGroup->IsLoadComplete()
                                             ? Query<ModTuning::CoverInfo>(*tuningGroup)
                                             : nullptr;
    const float radius = tuning != nullptr ? tuning->coverSearchRadius : kDefaultSearchRadius;
    const float simBoxZ = entity != nullptr ? entity->simBoxZ : 0.0f;
    // With a radius of 5 and a simulation box half extent of 2, a cover box of 12.5 is deep, since
    // 10.5 exceeds 10, while one of exactly 12 is not.
    deepCover = coverBox.scale[1] - simBoxZ > 2.0f * radius;
}
