/*
 * Fills an entity blueprint's engineer data from its attribute tables, checks it and reports the
 * blueprints it refers to. Load clears and refills the lists, turns construction menu names into
 * family indices and prepares the build radius together with its square. PostLoadValidate works on
 * the fields Load has filled and drops an unusable range indicator. After it, maxRangeIndicator is
 * either null or a group holding a circle bag, which is what CollectDependencies passes on.
 */
#include "game/gamemod/simulation/propertybags/engineerextinfo.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/areaoutlinecirclebag.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

const PropertyBagKey EngineerExtInfo::kKey{"engineer_ext"};

namespace
{
constexpr size_t kMaxNameLength = 255;
}  // namespace

void EngineerExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // Without a family manager the names are looked up in this empty table, so the loop below
    // needs no separate null case.
    static const FamilyTable kNoFamily;
    const FamilyManager* families = FamilyManager::Instance();
    const FamilyTable& menus =
        families != nullptr ? families->GetFamily(FamilyManager::kTypeConstructionMenu) : kNoFamily;
    constructionMenus.clear();
    attributes.EnterTable("construction_menus");
    const size_t count = attributes.GetChildCount();
    constructionMenus.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        std::string type;
        prop::GetStringWithDefault(attributes, "construction_type", "", kMaxNameLength, type);
        // An entry without a construction_type is dropped, so count is only an upper bound for the
        // list. LeaveTable stays outside this test because every EnterChild needs its match.
        if (!type.empty())
        {
            ConstructionMenuEntry menu;
            menu.menuType = FindFamilyTypeIndex(menus, type);
            // An unknown type is only noted: the entry is still stored with -1 and keeps its
            // priority and texts.
            if (menu.menuType == -1)
            {
                dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                                      attributes.GetRelativeName().c_str(),
                                      "%s is not in the construction menu family, please add "
                                      "it in the Attribute Editor.",
                                      type.c_str());
            }
            prop::GetIntWithDefault(attributes, "priority", 0, menu.priority);
            ReadUIInfoTexts(menu.uiInfo, attributes, "ui_info");
            constructionMenus.push_back(std::move(menu));
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
    prop::GetFloatWithDefault(attributes, "construction_rate_multiplier", 0.001f, 1000.0f, 1.0f,
                              constructionRateMultiplier);
    attributes.EnterTable("in_construction_actions");
    LoadActionList(inConstructionActions, attributes, ActionInfoRegistry::Global(), false);
    attributes.LeaveTable();
    structures.clear();
    prop::LoadPropertyBagGroupList(attributes, "structures", BGT_Entity, structures);
    prop::GetIntWithDefault(attributes, "build_menu_start_index", 0, buildMenuStartIndex);
    prop::GetBoolWithDefault(attributes, "team_builder", false, teamBuilder);
    prop::GetFloatWithDefault(attributes, "max_build_radius", -1.0f, maxBuildRadius);
    // A limit of 40 is stored as 40 and 1600. The default of -1, or 0, becomes a radius of 0 with
    // the largest float as its square, so a comparison of squared distances passes without a
    // special case.
    if (maxBuildRadius > 0.0f)
    {
        maxBuildRadiusSquared = maxBuildRadius * maxBuildRadius;
    }
    else
    {
        maxBuildRadius = 0.0f;
        maxBuildRadiusSquared = std::numeric_limits<float>::max();
    }
    attributes.EnterTable("user_interface");
    // A group of another type is reported by the reader and taken as none.
    maxRangeIndicator = prop::GetPropertyBagGroup(attributes, "max_range_indicator",
                                                  AreaOutlineCircleBag::kGroupType);
    attributes.LeaveTable();
}

void EngineerExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, inConstructionActions);
    // The null test must come first because the query dereferences the pointer. Load restricted
    // the group's type; this checks that the group really holds the bag. A blueprint that names no
    // indicator also ends up here and logs the error.
    if (maxRangeIndicator == nullptr || Query<AreaOutlineCircleBag>(*maxRangeIndicator) == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(),
                              "Invalid user_interface\\max_range_indicator");
        maxRangeIndicator = nullptr;
    }
}

void EngineerExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    collector.AddActionList(&inConstructionActions);
    for (const PropertyBagGroup* structure : structures)
    {
        collector.AddGroup(structure);
    }
    if (maxRangeIndicator != nullptr)
    {
        collector.AddGroup(maxRangeIndicator);
    }
}

// Compares family indices, not names; with no menus loaded the answer is false.
bool EngineerExtInfo::HasConstructionMenu(int32_t menuType) const
{
    return std::any_of(constructionMenus.begin(), constructionMenus.end(),
                       [menuType](const ConstructionMenuEntry& menu)
                       { return menu.menuType == menuType; });
}
