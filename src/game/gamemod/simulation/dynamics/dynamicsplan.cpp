/*
 * Chooses an entity's dynamics by the bags its blueprint holds. Select tests for a projectile,
 * then a mover, then a building, and the first match settles the kind; a blueprint matching none
 * keeps DK_None. Only movers go on to SelectModules and SelectTurnPlan, which add their parts to
 * the same plan. SelectModules reads values Select has already stored there, so the order of these
 * steps matters.
 */
#include "game/gamemod/simulation/dynamics/dynamicsplan.h"

#include <algorithm>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"

namespace
{
constexpr char kMoving[] = "moving_ext";
constexpr char kProjectile[] = "projectile_ext";
constexpr char kStructure[] = "structure_ext";

// The projectile's top speed per second: an artillery shell's speed_max, a missile's
// max_speed (both kept per tick).
float ProjectileSpeed(const PropertyBagGroup* blueprint)
{
    const BlueprintAccess& access = BlueprintAccess::Instance();
    // Only a flight_kind of 0 means artillery; the fallback of 1 selects the missile's key.
    const bool artillery = access.GetValue(blueprint, kProjectile, "flight_kind", 1.0f) == 0.0f;
    const float perTick =
        access.GetValue(blueprint, kProjectile, artillery ? "speed_max" : "max_speed", 0.0f);
    // Dividing by the seconds in one tick gives speed per second: with a tick of 0.125 seconds, 2
    // per tick would become 16. A negative speed counts as 0.
    return std::max(perTick, 0.0f) / TicksToSeconds()(1);
}

void ReportMissingTurningBag(const PropertyBagGroup& blueprint)
{
    dbContent::LogMessage(1, 2, blueprint.GetFilename().c_str(),
                          "Turn plan names no turning behaviour bag");
}

// Needs the plan's walker flag, acceleration and deceleration to be set already.
void SelectModules(const PropertyBagGroup* blueprint, DynamicsPlan& plan)
{
    const BlueprintAccess& access = BlueprintAccess::Instance();
    const float skidLookAhead = access.GetValue(blueprint, kMoving, "skid_look_ahead_time", 0.0f);
    plan.skidLookAheadTime = plan.walker ? 0.0f : skidLookAhead;
    // A walker gets this fixed pair and leaves, so its cover modifiers and skid look-ahead have no
    // effect on the modules.
    if (plan.walker)
    {
        plan.speedModules = {DynamicsPlan::M_Throttle};
        plan.movementModules = {DynamicsPlan::M_Locomotion};
        return;
    }
    if (access.GetValue(blueprint, "cover_ext", "has_speed_modifiers", 0.0f) != 0.0f)
    {
        plan.speedModules.push_back(DynamicsPlan::M_TerrainSpeed);
    }
    // Throttle needs both rates above 0; if either is missing, the unit moves at fixed speed.
    plan.speedModules.push_back(plan.acceleration > 0.0f && plan.deceleration > 0.0f
                                    ? DynamicsPlan::M_Throttle
                                    : DynamicsPlan::M_FixedSpeed);
    // Skid takes the place of the plain turn, and the move module follows in both cases.
    plan.movementModules.push_back(skidLookAhead > 0.0f ? DynamicsPlan::M_Skid
                                                        : DynamicsPlan::M_TurnUnit);
    plan.movementModules.push_back(DynamicsPlan::M_MoveUnit);
}

void SelectTurnPlan(const PropertyBagGroup* blueprint, DynamicsPlan& plan)
{
    const TurnPlan turnPlan = BlueprintAccess::Instance().GetTurnPlan(blueprint);
    if (!turnPlan.named)
    {
        return;
    }
    if (!turnPlan.bagFound)
    {
        ReportMissingTurningBag(*blueprint);
        return;
    }
    // An entry of kind 0 ends the list. Kinds 3, 1, 0, 2 give two turn specs, and a list that
    // starts with 0 adds neither settings nor a manipulator.
    if (turnPlan.entries.empty() || turnPlan.entries.front().kind == 0)
    {
        return;
    }
    plan.turnSettings[0] = turnPlan.settings[0];
    plan.turnSettings[1] = turnPlan.settings[1];
    for (const TurnPlan::Entry& entry : turnPlan.entries)
    {
        if (entry.kind == 0)
        {
            break;
        }
        plan.turnSpecs.push_back(entry);
    }
    plan.pathManipulators.push_back(DynamicsPlan::PM_TurningBehavior);
}
}  // namespace

DynamicsPlan DynamicsPlan::Select(const PropertyBagGroup* blueprint)
{
    const BlueprintAccess& access = BlueprintAccess::Instance();
    DynamicsPlan plan;
    if (access.HasBag(blueprint, kProjectile))
    {
        plan.kind = DK_Projectile;
        plan.speed = ProjectileSpeed(blueprint);
        return plan;
    }
    if (!access.HasBag(blueprint, kMoving))
    {
        // Both bags are required: a structure without "impass_ext" stays DK_None and gets no
        // dynamics.
        if (access.HasBag(blueprint, kStructure) && access.HasBag(blueprint, "impass_ext"))
        {
            plan.kind = DK_Building;
            plan.snapToTerrain =
                access.GetValue(blueprint, kStructure, "snap_to_terrain", 1.0f) != 0.0f;
            plan.orientToTerrain =
                access.GetValue(blueprint, kStructure, "orient_to_terrain", 0.0f) != 0.0f;
        }
        return plan;
    }
    const bool posture = access.HasBag(blueprint, "posture_ext");
    // With walker sliding disabled, a unit with postures is built from the ordinary mover modules,
    // but still gets the posture manipulator at the end of Select.
    plan.walker =
        posture && access.GetValue(blueprint, kMoving, "disable_walker_sliding", 0.0f) == 0.0f;
    plan.passType = static_cast<int32_t>(access.GetValue(blueprint, kMoving, "pass_type", 0.0f));
    // Without jumping the jump pass type equals the normal one, so using either gives the same
    // result.
    plan.jumpPassType =
        access.GetValue(blueprint, kMoving, "jumping_enable", 0.0f) != 0.0f
            ? static_cast<int32_t>(access.GetValue(blueprint, kMoving, "jump_pass_type", 0.0f))
            : plan.passType;
    const float speedMax = access.GetValue(blueprint, kMoving, "speed_max", 0.0f);
    plan.speed = std::max(speedMax > 0.0f ? speedMax : 0.0f, 0.0f);
    plan.rotationRate = access.GetValue(blueprint, kMoving, "rotation_rate", 0.0f);
    plan.acceleration = access.GetValue(blueprint, kMoving, "acceleration", 0.0f);
    plan.deceleration = access.GetValue(blueprint, kMoving, "deceleration", 0.0f);
    // This flag follows the deceleration alone; the skid module is chosen separately, by the
    // look-ahead time.
    plan.skid = !plan.walker && plan.deceleration > 0.0f;
    plan.orientToTerrain = access.GetValue(blueprint, kMoving, "orient_to_terrain", 1.0f) != 0.0f;
    SelectModules(blueprint, plan);

    plan.kind = access.HasBag(blueprint, "flight_ext") ? DK_Flight : DK_Ground;
    // The list order is fixed: smoother, turning behaviour, undulation, posture, with those that
    // do not apply left out.
    plan.pathManipulators.push_back(PM_PathSmoother);
    SelectTurnPlan(blueprint, plan);
    if (access.HasBag(blueprint, "undulate_ext"))
    {
        plan.pathManipulators.push_back(PM_Undulate);
    }
    if (plan.walker)
    {
        plan.walkerManipulators = {PM_RemoveStops, PM_Locomotion, PM_Fidget, PM_Posture};
    }
    else if (posture)
    {
        plan.pathManipulators.push_back(PM_Posture);
    }
    return plan;
}

bool DynamicsPlan::ValidateTurnPlan(const PropertyBagGroup& blueprint)
{
    const TurnPlan turnPlan = BlueprintAccess::Instance().GetTurnPlan(&blueprint);
    // The same condition under which SelectTurnPlan reports an error. A blueprint that names no
    // turn plan passes.
    if (turnPlan.named && !turnPlan.bagFound)
    {
        ReportMissingTurningBag(blueprint);
        return false;
    }
    return true;
}
