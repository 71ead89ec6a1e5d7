#pragma once

// What movement dynamics an entity's blueprint gets and how it is put together: the kind, the
// speed and movement modules, the path manipulators, the walkers' extra manipulators and the
// turning rules, chosen by the blueprint's bags. CreateEntityDynamics builds from it.

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/propertybags/turnplan.h"

class PropertyBagGroup;

struct DynamicsPlan
{
    enum Kind : int32_t
    {
        DK_None,
        DK_Projectile,
        DK_Ground,
        DK_Flight,
        DK_Building,
    };
    enum Module : int32_t
    {
        M_Throttle,
        M_Locomotion,
        M_TerrainSpeed,
        M_FixedSpeed,
        M_Skid,
        M_TurnUnit,
        M_MoveUnit,
    };
    enum Manipulator : int32_t
    {
        PM_PathSmoother,
        PM_TurningBehavior,
        PM_Undulate,
        PM_Posture,
        PM_RemoveStops,
        PM_Locomotion,
        PM_Fidget,
    };

    // From the blueprint's bags; a turn plan naming no turning-behaviour bag gives no turning
    // behaviour and a content error naming the blueprint.
    static DynamicsPlan Select(const PropertyBagGroup* blueprint);
    // The load-time check of the turn plan: false, with a content error, when it names no
    // turning-behaviour bag.
    static bool ValidateTurnPlan(const PropertyBagGroup& blueprint);

    Kind kind = DK_None;
    bool walker = false;
    bool skid = false;
    int32_t passType = 0;
    int32_t jumpPassType = 0;   // the pass type used now: the jump one while jumping
    float speed = 0.0f;         // per second (a projectile's too)
    float rotationRate = 0.0f;  // radians per second
    float acceleration = 0.0f;
    float deceleration = 0.0f;
    float skidLookAheadTime = 0.0f;  // seconds; 0 without a skid module
    // A building's seat: the structure's "snap_to_terrain" and "orient_to_terrain"; a mover
    // leans to the terrain by its moving data's "orient_to_terrain".
    bool snapToTerrain = true;
    bool orientToTerrain = false;
    std::vector<Module> speedModules;
    std::vector<Module> movementModules;
    std::vector<Manipulator> pathManipulators;
    std::vector<Manipulator> walkerManipulators;
    float turnSettings[2] = {0.0f, 0.0f};
    std::vector<TurnPlan::Entry> turnSpecs;
};
