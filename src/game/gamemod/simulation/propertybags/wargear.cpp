#include "game/gamemod/simulation/propertybags/wargear.h"

#include <string>

#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

const PropertyBagKey Wargear::kKey{"wargear", true};

namespace
{
constexpr int32_t kRaceBlueprints = 4;
constexpr size_t kMaxNameLength = 255;
}  // namespace

void Wargear::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetBoolWithDefault(attributes, "unique", false, unique);
    prop::GetIntWithDefault(attributes, "level", 1, level);
    race = prop::GetPropertyBagGroup(attributes, "race", kRaceBlueprints);
    prop::GetBoolWithDefault(attributes, "ignore_level_requirement_when_dropping", false,
                             ignoreLevelRequirementWhenDropping);

    // Drop types name entries of their family; a name it does not hold is reported and left
    // out, so that no drop table is indexed with -1.
    droppedBy.clear();
    const FamilyManager* families = FamilyManager::Instance();
    attributes.EnterTable("dropped_by");
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        std::string name;
        prop::GetStringAtIndexWithDefault(attributes, i, "", kMaxNameLength, name);
        const int32_t index =
            families != nullptr
                ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kUnitWargearDropType),
                                      name)
                : -1;
        if (index >= 0)
        {
            droppedBy.push_back(index);
        }
        else
        {
            prop::Warning(attributes, "dropped_by: '%s' is no unit_wargear_drop_type",
                          name.c_str());
        }
    }
    attributes.LeaveTable();

    validCampaigns.clear();
    attributes.EnterTable("valid_campaigns");
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        std::string name;
        prop::GetStringAtIndexWithDefault(attributes, i, "", kMaxNameLength, name);
        if (!name.empty())
        {
            validCampaigns.push_back(Dictionary::Instance().GetKey(name));
        }
    }
    attributes.LeaveTable();

    requirements.clear();
    if (attributes.HasTable("requirements"))
    {
        LoadPrerequisites(attributes, "requirements", requirements);
    }
}
