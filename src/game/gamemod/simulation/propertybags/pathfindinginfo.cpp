/*
 * Fills the pathfinding tuning from one attribute table in a single pass of Load. Plain numbers
 * and flags go straight into their members, times pass through ReadTicks, and blueprint paths pass
 * through ReadGroupID, which asks the shared blueprint manager for an id. The manager therefore
 * has to exist and know the named blueprints when Load runs, or the ids come out as -1. The
 * attributes object carries a current table, so the order of reads matters around the nested move
 * type table.
 */
#include "game/gamemod/simulation/propertybags/pathfindinginfo.h"

#include <limits>
#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey ModTuning::PathfindingInfo::kKey{"pathfinding"};

namespace
{
constexpr size_t kMaxPathLength = 255;

// The by-value parameter seconds is both the fallback and the output of the read, so a caller
// hands in its fallback in seconds, not ticks. The range 0 to maximum is in seconds as well; the
// conversion comes last.
int32_t ReadTicks(const AttributesInterface& attributes, const char* name, float maximum,
                  float seconds)
{
    prop::GetFloatWithDefault(attributes, name, 0.0f, maximum, seconds, seconds);
    return SecondsToTicks()(seconds);
}

// The id of the blueprint of that group type the path names; -1 when none.
int32_t ReadGroupID(const AttributesInterface& attributes, const char* name, const char* fallback,
                    int32_t groupType)
{
    std::string path;
    prop::GetStringWithDefault(attributes, name, fallback, kMaxPathLength, path);
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group = manager != nullptr ? manager->GetGroup(path) : nullptr;
    // The type check keeps a path to a blueprint of another kind from being stored as a move or
    // pass type: it gives -1, just as an unknown path or an absent manager does.
    return group != nullptr && group->GetType() == groupType ? static_cast<int32_t>(group->GetID())
                                                             : -1;
}
}  // namespace

void ModTuning::PathfindingInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // Has to run while the bag's own table is the current one, so not between the enter and leave
    // of the move type table below.
    m_values.Read(attributes);
    // Lets the fallbacks below be written in ticks: seconds(8) turns 8 ticks into seconds, and
    // ReadTicks turns them back when the key is absent.
    const TicksToSeconds seconds;
    prop::GetBoolWithDefault(attributes, "is_attack_move_default", false, isAttackMoveDefault);
    prop::GetBoolWithDefault(attributes, "assign_destination_spots_on_priority", true,
                             assignDestinationSpotsOnPriority);
    prop::GetFloatWithDefault(attributes, "land_unit_max_water_depth", 0.0f, 1000.0f, 0.5f,
                              landUnitMaxWaterDepth);
    float slopeDegrees = 34.0f;
    prop::GetFloatWithDefault(attributes, "max_slope_for_non_climbers", 0.0f, 89.0f, 34.0f,
                              slopeDegrees);
    // Stored as rise over run: 34 degrees becomes about 0.67. The upper limit of 89 degrees keeps
    // the result finite, as the tangent grows without bound toward 90.
    maxSlopeForNonClimbers = DegreesToSlope()(slopeDegrees);
    prop::GetFloatWithDefault(attributes, "water_unit_min_water_depth", 0.0f, 1000.0f, 0.4f,
                              waterUnitMinWaterDepth);
    prop::GetFloatWithDefault(attributes, "building_max_water_depth", 0.0f, 1000.0f, 0.0f,
                              buildingMaxWaterDepth);
    prop::GetFloatWithDefault(attributes, "path_weighting_multiplier", 0.0f, 1.0f, 1.0f,
                              pathWeightingMultiplier);
    prop::GetFloatWithDefault(attributes, "group_move_mult_scale", 0.01f, 10.0f, 0.3f,
                              groupMoveMultScale);
    prop::GetFloatWithDefault(attributes, "follower_impassable_clearance", 0.05f, 0.5f, 0.5f,
                              followerImpassableClearance);
    prop::GetFloatWithDefault(attributes, "default_max_squad_radius", 0.0f, 10000.0f, 8.0f,
                              defaultMaxSquadRadius);
    prop::GetFloatWithDefault(attributes, "chance_to_fidget_on_cooldown", 0.0f, 1.0f, 0.1f,
                              chanceToFidgetOnCooldown);
    // The lower limit is -1 so that the default itself lies within the range; 0 is a different,
    // permitted value.
    prop::GetFloatWithDefault(attributes, "locomotion_move_suggestion_duration", -1.0f, 1000.0f,
                              -1.0f, locomotionMoveSuggestionDuration);
    minTimeBetweenFormationChanges =
        ReadTicks(attributes, "min_time_between_formation_changes", 10.0f, 0.0f);
    minTimeBeforeFormationChanges =
        ReadTicks(attributes, "min_time_before_formation_changes", 10.0f, 0.0f);
    // These five delays share a limit of 2 seconds. The first four fall back to no delay, the
    // evacuate delay to 8 ticks.
    delayAfterMoveStart = ReadTicks(attributes, "time_to_delay_after_move_start", 2.0f, seconds(0));
    delayAfterMoveStop = ReadTicks(attributes, "time_to_delay_after_move_stop", 2.0f, seconds(0));
    delayAfterPivot = ReadTicks(attributes, "time_to_delay_after_pivot", 2.0f, seconds(0));
    delayAfterFidget = ReadTicks(attributes, "time_to_delay_after_fidget", 2.0f, seconds(0));
    delayAfterEvacuate = ReadTicks(attributes, "time_to_delay_after_evacuate", 2.0f, seconds(8));
    prop::GetFloatWithDefault(attributes, "right_of_way_lookahead_seconds", 0.0f, 5.0f, 2.0f,
                              rightOfWayLookaheadSeconds);
    prop::GetFloatWithDefault(attributes, "right_of_way_slowdown_multiplier", 0.05f, 1.0f, 0.5f,
                              rightOfWaySlowdownMultiplier);
    prop::GetBoolWithDefault(attributes, "right_of_way_slowdown_for_crushers", false,
                             rightOfWaySlowdownForCrushers);
    prop::GetBoolWithDefault(attributes, "assign_destination_spots_optimal", true,
                             assignDestinationSpotsOptimal);
    prop::GetFloatWithDefault(attributes, "max_squad_separation_distance", 1.0f, 10000.0f, 75.0f,
                              maxSquadSeparationDistance);
    staggerBetweenSquadsInAGroup =
        ReadTicks(attributes, "time_to_stagger_between_squads_in_a_group", 2.0f, seconds(15));
    float stagger = 20.0f;
    prop::GetFloatWithDefault(attributes, "radius_to_stagger_within", 20.0f, stagger);
    // Kept squared so it can be held against a squared distance without taking a root: a radius of
    // 20 is stored as 400. Code that needs the plain radius must take the root first.
    radiusToStaggerWithinSquared = stagger * stagger;
    prop::GetFloatWithDefault(attributes, "min_dist_to_jump_in_plan", 0.0f, 100.0f, 4.0f,
                              minDistToJumpInPlan);
    prop::GetFloatWithDefault(attributes, "min_dist_to_teleport_in_plan", 0.0f, 100.0f, 4.0f,
                              minDistToTeleportInPlan);
    prop::GetIntWithDefault(attributes, "evacuate_action_right_of_way_priority", 5,
                            evacuateActionRightOfWayPriority);
    prop::GetBoolWithDefault(attributes, "enable_speed_and_safety_cost_function", false,
                             enableSpeedAndSafetyCostFunction);
    prop::GetIntWithDefault(attributes, "retreating_right_of_way_priority_override", -1,
                            retreatingRightOfWayPriorityOverride);
    prop::GetBoolWithDefault(attributes, "retreating_units_dont_push_others", true,
                             retreatingUnitsDontPushOthers);

    // The position in this list is the MoveTypeSlot value, so the names must follow the enum's
    // order. A slot added to the enum without a name here would leave a null key at the end of the
    // array.
    static constexpr const char* kMoveTypeKeys[MT_Count] = {
        "default_move_type",    "attackmove_move_type",   "combat_move_type",
        "medic_move_type",      "ability_move_type",      "load_move_type",
        "suppressed_move_type", "user_control_move_type", "retreat_move_type"};
    const bool hasMoveTypes = attributes.EnterTable("move_types");
    // Runs even when the table is absent, so that each slot still gets an id: a key that isn't
    // found falls back to the normal move blueprint instead of leaving the slot as it was.
    for (size_t i = 0; i < MT_Count; ++i)
    {
        moveTypes[i] =
            ReadGroupID(attributes, kMoveTypeKeys[i], "move_type_bag\\normal_move", BGT_MoveType);
    }
    // Leaves only what was really entered. An unmatched leave would move the current table away
    // from the bag, and the pass type keys below would be looked up in the wrong place.
    if (hasMoveTypes)
    {
        attributes.LeaveTable();
    }
    defaultPassType =
        ReadGroupID(attributes, "default_pass_type", "passability\\land_only", BGT_Passability);
    meleeLeapPassType =
        ReadGroupID(attributes, "melee_leap_pass_type", "passability\\jumper", BGT_Passability);
    maxPassablePassType = ReadGroupID(attributes, "max_passable_pass_type",
                                      "passability\\heavy_crusher", BGT_Passability);
}
