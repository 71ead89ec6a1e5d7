/*
 * Reads the cover and edge settings of an entity that can be walked on, then loads the model that
 * belongs to its art. The art name comes from the EntityExtInfo bag of the same group, so that bag
 * has to be loaded earlier. Failures are logged and loading goes on: an unknown cover name becomes
 * index 0, and a file that does not read leaves an empty model with modelLoaded false.
 */
#include "game/gamemod/simulation/propertybags/walkablesurfaceextinfo.h"

#include <string>

#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/datafilepath.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

const PropertyBagKey WalkableSurfaceExtInfo::kKey{"walkable_surface_ext"};

namespace
{
constexpr size_t kMaxNameLength = 255;
}  // namespace

void WalkableSurfaceExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup& group)
{
    // Gives covers a table to refer to when there is no family manager.
    static const FamilyTable kNoFamily;
    const FamilyManager* families = FamilyManager::Instance();
    const FamilyTable& covers =
        families != nullptr ? families->GetFamily(FamilyManager::kTypeCover) : kNoFamily;
    std::string cover;
    prop::GetStringWithDefault(attributes, "cover_type", "tp_open", kMaxNameLength, cover);
    coverType = FindFamilyTypeIndex(covers, cover);
    if (coverType < 0)
    {
        dbContent::LogMessage(
            dbContent::MT_Note, dbContent::CT_Blueprint, attributes.GetRelativeName().c_str(),
            "WARNING: Invalid cover_type in walkable_surface_ext (%s)", cover.c_str());
        coverType = 0;
    }
    prop::GetBoolWithDefault(attributes, "impassable_edges", true, impassableEdges);
    prop::GetBoolWithDefault(attributes, "impassable_short_edge_override", true,
                             impassableShortEdgeOverride);

    // The walkable model of the entity's art (its core bag loads before this one).
    model.clear();
    const EntityExtInfo* entity = FindLoadedBag<EntityExtInfo>(group);
    std::string error;
    // A failed read does not touch the model, so the clear above is what keeps parts of an earlier
    // load from surviving. Without an entity bag the art name passed is empty.
    modelLoaded = LoadWalkableSurfaceFile(entity != nullptr ? entity->artName : std::string(),
                                          attributes, model, error);
    if (!modelLoaded)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "Error loading the .walkablesurface file! (%s)", error.c_str());
    }
}

bool ReadCoverBox(AttributesInterface& attributes, float scale[2], float offset[2])
{
    if (!attributes.HasTable("coverbox"))
    {
        return false;
    }
    // The inner tables are entered without a test, as an absent one yields the defaults: offset 0,
    // 0 and scale 0.01, 0.01. Each EnterTable needs its LeaveTable, or the caller would go on
    // reading inside the cover box.
    attributes.EnterTable("coverbox");
    attributes.EnterTable("offset");
    prop::GetFloatWithDefault(attributes, "x", -1000.0f, 1000.0f, 0.0f, offset[0]);
    prop::GetFloatWithDefault(attributes, "z", -1000.0f, 1000.0f, 0.0f, offset[1]);
    attributes.LeaveTable();
    attributes.EnterTable("scale");
    prop::GetFloatWithDefault(attributes, "x", 0.01f, 64.0f, 0.01f, scale[0]);
    prop::GetFloatWithDefault(attributes, "z", 0.01f, 64.0f, 0.01f, scale[1]);
    attributes.LeaveTable();
    attributes.LeaveTable();
    return true;
}
