/*
 * Fills KnockbackSettings, either from code defaults or from the current blueprint node, turning
 * blueprint units into the stored ones: seconds to ticks, degrees to radians, percent to a
 * fraction. Names are resolved on the way, the crush type to a blueprint id and the knock-back
 * type to its enum value. While loading, an unknown name warns and leaves -1 or KT_Invalid rather
 * than ending the load.
 */
#include "game/gamemod/simulation/actions/core/knockbacksettings.h"

#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

namespace
{
constexpr const char* kDefaultCrushType = "passability\\land_only";
constexpr size_t kMaxCrushTypeLength = 512;
constexpr size_t kMaxTypeNameLength = 64;
constexpr float kMaxValue = 10000.0f;
constexpr float kMinLoft = 0.0001f;
constexpr float kShortLoft = 0.1f;
// The index is the Type value, so the order must follow the enum, and there must be KT_Invalid
// entries, the bound of the search loop.
constexpr const char* kTypeNames[] = {"ability_knockback", "weapon_knockback", "domino_knockback",
                                      "light_weapon_knockback", "medium_weapon_knockback"};

int32_t PassTypeID(const std::string& name)
{
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group = manager != nullptr ? manager->GetGroup(name) : nullptr;
    // -1 stands for a missing manager as well as for an unknown name.
    return group != nullptr ? static_cast<int32_t>(group->GetID()) : -1;
}

float Read(const AttributesInterface& attributes, const char* name, float maximum)
{
    float value = 0.0f;
    // The default is 0 whatever the field held before, so a key left out replaces the struct's own
    // default: without "flight_distance" the 2.0 becomes 0.
    prop::GetFloatWithDefault(attributes, name, 0.0f, maximum, 0.0f, value);
    return value;
}
}  // namespace

KnockbackSettings MakeDefaultKnockbackSettings()
{
    KnockbackSettings settings;
    settings.crushPassType = PassTypeID(kDefaultCrushType);
    return settings;
}

int32_t KnockbackTypeFromName(const char* name, const AttributesInterface& attributes)
{
    for (int32_t i = 0; i < KnockbackSettings::KT_Invalid; ++i)
    {
        if (base::EqualsNoCase(name, kTypeNames[i]))
        {
            return i;
        }
    }
    prop::Warning(attributes, "Loading error knockback type, bad type name %s", name);
    return KnockbackSettings::KT_Invalid;
}

void LoadKnockbackSettings(AttributesInterface& attributes, KnockbackSettings& settings)
{
    std::string crush;
    prop::GetStringWithDefault(attributes, "crush_type", kDefaultCrushType, kMaxCrushTypeLength,
                               crush);
    settings.crushPassType = PassTypeID(crush);
    if (settings.crushPassType < 0)
    {
        prop::Warning(attributes, "WARNING: Invalid pass_type \"%s\"!", crush.c_str());
    }
    // The levitate table and the node around it each have a "scatter_angle", so the table must be
    // left again before the outer one is read.
    attributes.EnterTable("levitate");
    settings.levitateTicks = SecondsToTicks()(Read(attributes, "duration", kMaxValue));
    settings.levitateScatter = DegreesToRadians()(Read(attributes, "scatter_angle", 360.0f));
    attributes.LeaveTable();
    settings.flightDistance = Read(attributes, "flight_distance", kMaxValue);
    settings.flightLoft = Read(attributes, "flight_loft", kMaxValue);
    settings.dominoStrength = Read(attributes, "domino_strength", 100.0f);
    // Needs both values read first: a distance of 3 without a loft has loft 0, which is below
    // 0.0001 and becomes 0.1, while a distance of 0 keeps its loft.
    if (settings.flightDistance > 0.0f && settings.flightLoft < kMinLoft)
    {
        settings.flightLoft = kShortLoft;
    }
    // A blueprint value of 20 percent is stored as 0.2.
    settings.scatterFlight = Read(attributes, "scatter_flight", 100.0f) * 0.01f;
    settings.scatterAngle = DegreesToRadians()(Read(attributes, "scatter_angle", 360.0f));
    std::string type;
    prop::GetStringWithDefault(attributes, "knockback_type", kTypeNames[0], kMaxTypeNameLength,
                               type);
    settings.type = KnockbackTypeFromName(type.c_str(), attributes);
    attributes.EnterTable("specials");
    prop::GetBoolWithDefault(attributes, "ignore_pathfinding", false, settings.ignorePathfinding);
    prop::GetBoolWithDefault(attributes, "knock_towards_executer", false,
                             settings.knockTowardsExecuter);
    attributes.LeaveTable();
}
