/*
 * Fills the movement bag of an entity blueprint and turns what the file names into what the
 * simulation uses: a turn plan name into a blueprint pointer, pass type names into ids, degrees
 * into radians. Keys of the blueprint's own table are read first, then the "jumping" table and the
 * "jump_info" table inside it. A name that can't be resolved gives a note in the content log, and
 * loading goes on.
 */
#include "game/gamemod/simulation/propertybags/movingextinfo.h"

#include <string>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey MovingExtInfo::kKey{"moving_ext"};

namespace
{
constexpr int32_t kTurnPlans = 3;
constexpr size_t kMaxNameLength = 255;

// Serves both the normal and the jump pass type. A failed lookup is noted and null still goes on
// to PassTypeID, so the caller gets an id either way.
int32_t ReadPassTypeWithWarning(const AttributesInterface& attributes, const char* key)
{
    std::string name;
    const PropertyBagGroup* passType = ReadPassType(attributes, key, name);
    if (passType == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "WARNING: Invalid pass_type \"%s\"!", name.c_str());
    }
    return PassTypeID(passType);
}
}  // namespace

void MovingExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetFloatWithDefault(attributes, "speed_max", 0.0f, 300.0f, speedMax);
    // The default kNotSet lets a reader tell an absent key from a rate of 0.
    prop::GetFloatWithDefault(attributes, "acceleration", kNotSet, 1000.0f, acceleration);
    prop::GetFloatWithDefault(attributes, "deceleration", kNotSet, 1000.0f, deceleration);
    prop::GetFloatWithDefault(attributes, "skid_look_ahead_time", kNotSet, 1000.0f,
                              skidLookAheadTime);
    prop::GetBoolWithDefault(attributes, "orient_to_terrain", true, orientToTerrain);
    prop::GetBoolWithDefault(attributes, "disable_walker_sliding", false, disableWalkerSliding);
    prop::GetBoolWithDefault(attributes, "allow_forced_combat_reverse", true,
                             allowForcedCombatReverse);
    prop::GetBoolWithDefault(attributes, "combat_hack_avoid_facing_average_squad_pos", false,
                             combatHackAvoidFacingAverageSquadPos);
    prop::GetStringWithDefault(attributes, "turn_plan", "", kMaxNameLength, turnPlanName);
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* plan =
        manager != nullptr && !turnPlanName.empty() ? manager->GetGroup(turnPlanName) : nullptr;
    // The name may belong to a blueprint of another type, so the type is checked before the
    // pointer is kept. An absent "turn_plan" gives an empty name, skips the lookup and ends in the
    // note below too.
    turnPlan = plan != nullptr && plan->GetType() == kTurnPlans ? plan : nullptr;
    if (turnPlan == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(), "Invalid turn plan name '%s!",
                              turnPlanName.c_str());
    }
    passType = ReadPassTypeWithWarning(attributes, "pass_type");
    float degrees = 10000.0f;
    prop::GetFloatWithDefault(attributes, "rotation_rate", 0.0f, 10000.0f, 10000.0f, degrees);
    // A file value of 270 degrees per second is kept as about 4.71 radians per second.
    rotationRate = DegreesPerSecToRadiansPerSec()(degrees);

    attributes.EnterTable("jumping");
    prop::GetBoolWithDefault(attributes, "enable", false, jumpingEnabled);
    prop::GetBoolWithDefault(attributes, "burrow_mode", false, burrowMode);
    attributes.EnterTable("jump_info");
    // Reads from the current table, so "jump_info" is entered first; leaving it returns to
    // "jumping", where the remaining jump keys are.
    ReadJumpInfo(jumpInfo, attributes);
    attributes.LeaveTable();
    jumpPassType = ReadPassTypeWithWarning(attributes, "jump_pass_type");
    prop::GetFloatWithDefault(attributes, "look_ahead_time", 0.0f, 10.0f, 2.0f, lookAheadTime);
    prop::GetFloatWithDefault(attributes, "post_obstacle_time", 0.0f, 10.0f, 0.5f,
                              postObstacleTime);
    attributes.LeaveTable();
}
