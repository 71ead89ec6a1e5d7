/*
 * Reads the movement values of a flying entity and resolves its crash weapon to a blueprint group.
 * Load fills the fields, PostLoadValidate compares the entity with the wreck named in its
 * HealthExtInfo, and CollectDependencies reports the crash weapon that Load found.
 */
#include "game/gamemod/simulation/propertybags/flightextinfo.h"

#include <string>

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"

const PropertyBagKey FlightExtInfo::kKey{"flight_ext"};

namespace
{
constexpr size_t kMaxNameLength = 259;
}  // namespace

void FlightExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetFloatWithDefault(attributes, "speed", 1.0f, 1000.0f, 5.0f, speed);
    prop::GetFloatWithDefault(attributes, "turn_radius", 100.0f, 1000.0f, 120.0f, turnRadius);
    prop::GetFloatWithDefault(attributes, "height_target", 1.0f, 100.0f, 10.0f, targetHeight);
    // The target height is the lower limit here, so it must be read first: with height_target = 20
    // the range for the initial height is 20 to 100.
    prop::GetFloatWithDefault(attributes, "height_initial", targetHeight, 100.0f, 30.0f,
                              initialHeight);
    std::string name;
    prop::GetStringWithDefault(attributes, "crash_weapon_name", "", kMaxNameLength, name);
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    // The pointer stays null without a manager or a name, and CollectDependencies checks for that.
    crashWeapon = manager != nullptr && !name.empty() ? manager->GetGroup(name) : nullptr;
}

void FlightExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    // The wreck is known only by its name in the health bag, so it is looked up here. It stays
    // null when there is no health bag, manager or name, and a name that finds no group is
    // reported by HealthExtInfo instead.
    const HealthExtInfo* health = Query<HealthExtInfo>(group);
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* wreck =
        health != nullptr && manager != nullptr && !health->wreckEntity.empty()
            ? manager->GetGroup(health->wreckEntity)
            : nullptr;
    // A non-null wreck implies a non-null health, which is why the message can read
    // health->wreckEntity without another check.
    if (wreck != nullptr && wreck->GetType() == kGroupType &&
        Query<FlightExtInfo>(*wreck) == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(),
                              "The wreck entity %s, defined for %s, has no flight extension.",
                              health->wreckEntity.c_str(), group.GetFilename().c_str());
    }
}

void FlightExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    if (crashWeapon != nullptr)
    {
        collector.AddGroup(crashWeapon);
    }
}
