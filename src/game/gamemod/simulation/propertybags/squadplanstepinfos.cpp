/*
 * Reads the parameters of the plan step kinds from their tables into fields with units and
 * defaults settled. The helpers at the top wrap the attribute readers, convert seconds to ticks
 * and repair inverted ranges; the Load methods supply the keys, limits and defaults. Names of
 * other blueprints are resolved through the blueprint manager during Load. The action list has a
 * longer life cycle: it is loaded, validated after loading, and given back to the action registry
 * by the destructor.
 */
#include "game/gamemod/simulation/propertybags/squadplanstepinfos.h"

#include <string>
#include <string_view>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

namespace
{
constexpr size_t kMaxNameLength = 256;
constexpr size_t kMaxKeyLength = 64;

// The limit and the default of 0 are in seconds; only the result is in ticks. An absent key
// therefore means no time at all.
int32_t ReadTicks(const AttributesInterface& attributes, std::string_view name, float maximum)
{
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, name, 0.0f, maximum, 0.0f, seconds);
    return SecondsToTicks()(seconds);
}

float ReadFloat(const AttributesInterface& attributes, std::string_view name, float minimum,
                float maximum, float defaultValue)
{
    float value = defaultValue;
    prop::GetFloatWithDefault(attributes, name, minimum, maximum, defaultValue, value);
    return value;
}

bool ReadBool(const AttributesInterface& attributes, std::string_view name, bool defaultValue)
{
    bool value = defaultValue;
    prop::GetBoolWithDefault(attributes, name, defaultValue, value);
    return value;
}

// Raises an inverted maximum to the minimum, with a content warning naming the range.
template <typename Value>
void FixRange(const AttributesInterface& attributes, const char* what, Value minimum,
              Value& maximum)
{
    // Works for float multipliers and for tick counts alike. A range of 1.5 to 1.0 becomes 1.5 to
    // 1.5; equal ends pass without a warning.
    if (maximum < minimum)
    {
        prop::Warning(attributes, "%s range is inverted; its maximum is raised to the minimum",
                      what);
        maximum = minimum;
    }
}

void ReadCountdown(const AttributesInterface& attributes, const char* flag, const char* minimum,
                   const char* maximum, PlanCountdownSettings& out)
{
    out.perEntity = ReadBool(attributes, flag, true);
    out.minTicks = ReadTicks(attributes, minimum, 100.0f);
    out.maxTicks = ReadTicks(attributes, maximum, 100.0f);
    // Compared in ticks, after conversion, and raised without a warning. Giving only a minimum of
    // 3 seconds leaves the maximum at 0, so both ends become 3 seconds and the countdown has a
    // fixed length.
    if (out.maxTicks < out.minTicks)
    {
        out.maxTicks = out.minTicks;
    }
}

const PropertyBagGroup* FindBlueprint(const std::string& name)
{
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    // An absent manager or an empty name gives null. The group's type is not checked here;
    // PlanStateSubPlanInfo::Load tests it itself.
    return manager != nullptr && !name.empty() ? manager->GetGroup(name) : nullptr;
}
}  // namespace

// The list holds plain pointers, so its entries must be handed back here. This runs when the last
// shared owner of the description lets go, which can be a running step and not the plan blueprint.
PlanStatePerformActionsInfo::~PlanStatePerformActionsInfo()
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    for (const ActionInfo* info : actions)
    {
        registry.Destroy(info);
    }
}

void PlanStatePerformActionsInfo::Load(AttributesInterface& attributes)
{
    attributes.EnterTable("actions");
    // Loading, validation and destruction must all use the same global registry.
    LoadActionList(actions, attributes, ActionInfoRegistry::Global(), true);
    attributes.LeaveTable();
    std::string kind;
    prop::GetStringWithDefault(attributes, "squad_plan_action_target", "plan_target",
                               kMaxNameLength, kind);
    static constexpr std::string_view kKinds[] = {"plan_target", "plan_target_pos",
                                                  "executing_entities", "executing_squad",
                                                  "executing_squad_leader"};
    // An unrecognised name keeps this value. Otherwise the position in kKinds is stored as the
    // target kind, so "executing_squad" gives 3 and the order of the array must not change on its
    // own.
    targetKind = TK_PlanTarget;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kKinds)); ++i)
    {
        if (base::EqualsNoCase(kind, kKinds[i]))
        {
            targetKind = i;
            break;
        }
    }
}

void PlanStatePerformActionsInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, actions);
}

void PlanStateDelayInfo::Load(AttributesInterface& attributes)
{
    // Shares its reader with the melee step; only the key names differ, so a change to
    // ReadCountdown affects both.
    ReadCountdown(attributes, "per_entity_delay", "time_to_delay_min", "time_to_delay_max",
                  countdown);
}

void PlanStateMeleeInfo::Load(AttributesInterface& attributes)
{
    ReadCountdown(attributes, "per_entity_duration", "time_to_stab_min", "time_to_stab_max",
                  countdown);
}

void PlanStateGotoInfo::Load(AttributesInterface& attributes)
{
    // This form of the reader takes no limits, so negative numbers are handled below. -1 passes
    // without a warning, while -5 is reported and replaced by kEndOfPlan.
    prop::GetIntWithDefault(attributes, "next_phase", 0, nextPhase);
    if (nextPhase < -1)
    {
        prop::Warning(attributes, "next_phase %d names no phase; the goto ends the plan",
                      nextPhase);
        nextPhase = kEndOfPlan;
    }
}

void PlanStateMoveLOSInfo::Load(AttributesInterface& attributes)
{
    waitForLOSTicks = ReadTicks(attributes, "wait_for_los_time", 20.0f);
    // The lower limit of 0.01 keeps zero out of the permitted speeds.
    speedMultiplier = ReadFloat(attributes, "speed_multiplier", 0.01f, 10.0f, 1.0f);
}

void PlanStateMoveAwayInfo::Load(AttributesInterface& attributes)
{
    coverSearchRadius = ReadFloat(attributes, "cover_search_radius", 0.0f, 20.0f, 0.0f);
    distanceMin = ReadFloat(attributes, "distance_to_get_from_target_min", 0.0f, 50.0f, 10.0f);
    distanceMax = ReadFloat(attributes, "distance_to_get_from_target_max", 0.0f, 50.0f, 15.0f);
    speedMin = ReadFloat(attributes, "speed_multiplier_min", 0.01f, 10.0f, 1.0f);
    speedMax = ReadFloat(attributes, "speed_multiplier_max", 0.01f, 10.0f, 1.0f);
    // Must follow both reads. Giving only "speed_multiplier_min" = 2 leaves the maximum at its
    // default of 1, so a warning is logged and the range becomes 2 to 2.
    FixRange(attributes, "speed_multiplier", speedMin, speedMax);
    chanceToJump = ReadFloat(attributes, "chance_to_jump", 0.0f, 1.0f, 0.0f);
}

void PlanStateMoveNearCoverInfo::Load(AttributesInterface& attributes)
{
    coverSearchRadius = ReadFloat(attributes, "cover_search_radius", 0.0f, 20.0f, 0.0f);
    speedMin = ReadFloat(attributes, "speed_multiplier_min", 0.01f, 10.0f, 1.0f);
    speedMax = ReadFloat(attributes, "speed_multiplier_max", 0.01f, 10.0f, 1.0f);
    FixRange(attributes, "speed_multiplier", speedMin, speedMax);
    chanceToJump = ReadFloat(attributes, "chance_to_jump", 0.0f, 1.0f, 0.0f);
    allowLeaveLOS = ReadBool(attributes, "allow_leave_los", true);
}

void PlanStateSubPlanInfo::Load(AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "squad_plan", "", kMaxNameLength, name);
    const PropertyBagGroup* plan = FindBlueprint(name);
    // The plan is kept as its ID and not as a pointer. -1 stands for no name, an unknown name or a
    // blueprint that is not a squad plan.
    planIndex = plan != nullptr && plan->GetType() == BGT_SquadPlan
                    ? static_cast<int32_t>(plan->GetID())
                    : -1;
}

void PlanStateMaleableMoveInfo::Load(AttributesInterface& attributes)
{
    // This kind nests its parameters one table deeper, in "move_info". The table must be left
    // again at the end, because LoadSteps leaves "plan_action" itself.
    attributes.EnterTable("move_info");
    std::string type;
    prop::GetStringWithDefault(attributes, "move_distance_type", "invalid", kMaxKeyLength, type);
    static constexpr std::string_view kTypes[] = {"max_squad_range", "min_squad_range",
                                                  "entity_range", "squad_leader_range",
                                                  "current_position_relative"};
    // The default text "invalid" matches none of the types, so an absent key also ends as
    // DT_NoMove. A match stores its position: "entity_range" gives 2.
    distanceType = DT_NoMove;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kTypes)); ++i)
    {
        if (base::EqualsNoCase(type, kTypes[i]))
        {
            distanceType = i;
            break;
        }
    }
    distancePercentage = ReadFloat(attributes, "move_distance_percentage", 0.0f, 10.0f, 0.95f);
    coverSearchRadius = ReadFloat(attributes, "cover_search_radius", 0.0f, 30.0f, 5.0f);
    // The limits and default are in degrees and the field in radians: the default of 360 is a full
    // circle, about 6.283.
    coverSearchAngle =
        DegreesToRadians()(ReadFloat(attributes, "cover_search_angle", 0.0f, 360.0f, 360.0f));
    minDistFromTarget = ReadFloat(attributes, "min_dist_from_target", 0.0f, 100.0f, 5.0f);
    std::string formationName;
    prop::GetStringWithDefault(attributes, "formation", "formation\\default", kMaxNameLength,
                               formationName);
    // An absent key falls back to the default formation, but the pointer is still null when no
    // blueprint of that name is found.
    formation = FindBlueprint(formationName);
    speedMin = ReadFloat(attributes, "speed_multiplier_min", 0.01f, 10.0f, 1.0f);
    speedMax = ReadFloat(attributes, "speed_multiplier_max", 0.01f, 10.0f, 1.0f);
    FixRange(attributes, "speed_multiplier", speedMin, speedMax);
    speedShortDistance =
        ReadFloat(attributes, "speed_multiplier_short_distance", 0.01f, 10.0f, 1.0f);
    chanceToJump = ReadFloat(attributes, "chance_to_jump", 0.0f, 1.0f, 0.0f);
    minOrderDelayTicks = ReadTicks(attributes, "min_order_delay_secs", 10.0f);
    maxOrderDelayTicks = ReadTicks(attributes, "max_order_delay_secs", 10.0f);
    // Both ends are already in ticks here, so delays that differ by less than a tick can count as
    // equal.
    FixRange(attributes, "order delay", minOrderDelayTicks, maxOrderDelayTicks);
    allowBackwardsMove = ReadBool(attributes, "allow_backwards_move", false);
    // Defaults to false, unlike the same key of PlanStateMoveNearCoverInfo, which defaults to
    // true.
    allowLeaveLOS = ReadBool(attributes, "allow_leave_los", false);
    alwaysMove = ReadBool(attributes, "always_move", false);
    alwaysMoveIfNotInCover = ReadBool(attributes, "always_move_if_not_in_cover", true);
    alwaysMoveIfNotInMaxRange = ReadBool(attributes, "always_move_if_not_in_max_range", true);
    faceTargetAfterMove = ReadBool(attributes, "face_target_after_move", true);
    attributes.LeaveTable();
}

void PlanStateRotateSquadInfo::Load(AttributesInterface& attributes)
{
    // Read in degrees up to a half turn and stored in radians, so 90 becomes about 1.571.
    angle = DegreesToRadians()(ReadFloat(attributes, "angle", 0.0f, 180.0f, 0.0f));
    randomizeDirection = ReadBool(attributes, "randomize_direction", true);
}

void PlanStateShootCountInfo::Load(AttributesInterface& attributes)
{
    // Permits 1 to 1000 shots; an absent key asks for one.
    prop::GetIntWithDefault(attributes, "shots_required", 1, 1000, 1, shotsRequired);
}
