/*
 * Turns an entity's blueprint into the dynamics object that moves it. CreateEntityDynamics selects
 * a DynamicsPlan, adjusts its speeds for ground and flying units and picks the class by the plan's
 * kind. Ground and flight plans go through MakeMover, which builds either the full dynamics with
 * module chain and path manipulators or a simpler straight-line mover. That choice hangs on one
 * global switch, off at start and read at each creation, so it has to be set before the entities
 * it should affect are created.
 */
#include "game/gamemod/simulation/controllers/entitydynamicsfactory.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/dynamics/basicspeedmultiplier.h"
#include "game/gamemod/simulation/dynamics/buildingdynamics.h"
#include "game/gamemod/simulation/dynamics/dynamicsplan.h"
#include "game/gamemod/simulation/dynamics/fidgetmanipulator.h"
#include "game/gamemod/simulation/dynamics/fixedspeedmodule.h"
#include "game/gamemod/simulation/dynamics/flightdynamics.h"
#include "game/gamemod/simulation/dynamics/grounddynamics.h"
#include "game/gamemod/simulation/dynamics/locomotionmanipulator.h"
#include "game/gamemod/simulation/dynamics/locomotionmodule.h"
#include "game/gamemod/simulation/dynamics/moveunitmodule.h"
#include "game/gamemod/simulation/dynamics/pathsmoother.h"
#include "game/gamemod/simulation/dynamics/pivotmanipulator.h"
#include "game/gamemod/simulation/dynamics/removestopsmanipulator.h"
#include "game/gamemod/simulation/dynamics/skidmodule.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/dynamics/terrainspeedmodule.h"
#include "game/gamemod/simulation/dynamics/throttlemodule.h"
#include "game/gamemod/simulation/dynamics/turnunitmodule.h"
#include "game/gamemod/simulation/dynamics/undulatemanipulator.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/projectile/modprojectiledynamics.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/movementqueries.h"

namespace
{
// The first argument of the throttle module for walkers; other units pass 0.
constexpr float kWalkerMinSpeed = 0.1f;

// Builds a new module on each call, so no two dynamics share module state. An enum value without a
// case ends at the null below, which MakeChain leaves out.
std::shared_ptr<DriverModule> MakeModule(DynamicsPlan::Module module, const DynamicsPlan& plan)
{
    switch (module)
    {
        case DynamicsPlan::M_Throttle:
            // The second argument tells the throttle whether the plan has a skid look-ahead; a
            // time of 0 means it has none.
            return std::make_shared<ThrottleModule>(plan.walker ? kWalkerMinSpeed : 0.0f,
                                                    plan.skidLookAheadTime > 0.0f);
        case DynamicsPlan::M_FixedSpeed:
            return std::make_shared<FixedSpeedModule>();
        case DynamicsPlan::M_Skid:
            return std::make_shared<SkidModule>(plan.skidLookAheadTime);
        case DynamicsPlan::M_TurnUnit:
            return std::make_shared<TurnUnitModule>();
        case DynamicsPlan::M_MoveUnit:
            return std::make_shared<MoveUnitModule>();
        case DynamicsPlan::M_Locomotion:
            return std::make_shared<LocomotionModule>();
        case DynamicsPlan::M_TerrainSpeed:
            return std::make_shared<TerrainSpeedModule>();
    }
    return nullptr;
}

// The plan's speed modules go into `start` and its movement modules into `repeat`, each in plan
// order. The chain itself is not null even when the plan lists no modules.
std::unique_ptr<DriverModuleChain> MakeChain(const DynamicsPlan& plan)
{
    auto chain = std::make_unique<DriverModuleChain>();
    for (const DynamicsPlan::Module module : plan.speedModules)
    {
        if (auto made = MakeModule(module, plan))
        {
            chain->start.push_back(std::move(made));
        }
    }
    for (const DynamicsPlan::Module module : plan.movementModules)
    {
        if (auto made = MakeModule(module, plan))
        {
            chain->repeat.push_back(std::move(made));
        }
    }
    return chain;
}

// A null result means the manipulator is left out of the path state, which is how an entry without
// an implementation is passed over.
std::shared_ptr<SimPathManipulator> MakeManipulator(DynamicsPlan::Manipulator manipulator,
                                                    const Entity& entity)
{
    switch (manipulator)
    {
        case DynamicsPlan::PM_PathSmoother:
            return std::make_shared<PathSmoother>();
        case DynamicsPlan::PM_Undulate:
            return UndulateManipulator::FromBlueprint(entity.GetBlueprint());
        case DynamicsPlan::PM_RemoveStops:
            // The lambda keeps a reference to the entity, so the manipulator must not be called
            // after the entity is gone. It looks up the melee extension on every call, so it
            // follows the current charge state and copes with an entity that has no such
            // extension.
            return std::make_shared<RemoveStopsManipulator>(
                [&entity]
                {
                    const MeleeExt* melee = MeleeExt::Of(entity);
                    return melee != nullptr && melee->IsCharging();
                });
        case DynamicsPlan::PM_Locomotion:
            return std::make_shared<LocomotionManipulator>(entity);
        case DynamicsPlan::PM_Fidget:
            return std::make_shared<FidgetManipulator>();
        case DynamicsPlan::PM_Posture:
            return std::make_shared<PivotManipulator>();
        case DynamicsPlan::PM_TurningBehavior:
            // Turn plans list no turning behaviour entries yet (the blueprint's turn plan is
            // read for its name only), so the plan never names one.
            break;
    }
    return nullptr;
}

// The plan's manipulators in its order, the walkers' four after them.
void InstallManipulators(GroundDynamics& dynamics, const DynamicsPlan& plan)
{
    // Looping over pointers avoids copying the two lists and fixes their order: a plan with A and
    // B in the first list and C in the second installs A, B, C.
    for (const auto* list : {&plan.pathManipulators, &plan.walkerManipulators})
    {
        for (const DynamicsPlan::Manipulator manipulator : *list)
        {
            if (auto made = MakeManipulator(manipulator, dynamics.GetEntity()))
            {
                dynamics.GetPathState().AddManipulator(std::move(made));
            }
        }
    }
}

// While this is false, ground and flying units alike get the straight-line mover.
bool g_groundDynamics = false;

// Takes speed, rotation rate, deceleration and pass types from the plan. Acceleration, modules,
// manipulators and the terrain orientation have no effect on a unit made here. `type` is passed
// on, so the object is still created as ground or flight.
std::unique_ptr<EntityDynamics> MakeStandIn(Entity& entity, int32_t type, const DynamicsPlan& plan)
{
    auto dynamics = std::make_unique<StraightLineDynamics>(entity, type, plan.speed,
                                                           plan.rotationRate, plan.deceleration);
    dynamics->SetSpeedMultiplier(BasicSpeedMultiplier::Shared());
    dynamics->SetPassTypes(plan.passType, plan.jumpPassType);
    return dynamics;
}

// Both branches end in one GroundDynamics pointer, so the set-up after them is written once and
// applies to flying units as well. A new set-up step for both kinds belongs there.
std::unique_ptr<EntityDynamics> MakeMover(Entity& entity, int32_t type, const DynamicsPlan& plan)
{
    if (!g_groundDynamics)
    {
        return MakeStandIn(entity, type, plan);
    }
    std::unique_ptr<GroundDynamics> dynamics;
    if (type == EntityDynamics::DT_Flight)
    {
        dynamics =
            std::make_unique<FlightDynamics>(entity, plan.speed, plan.rotationRate,
                                             plan.acceleration, plan.deceleration, MakeChain(plan));
    }
    else
    {
        dynamics =
            std::make_unique<GroundDynamics>(entity, type, plan.speed, plan.rotationRate,
                                             plan.acceleration, plan.deceleration, MakeChain(plan));
    }
    // These steps are needed on top of the constructor arguments: the footprint, lean flag, speed
    // multiplier, pass types and manipulators are not among them.
    dynamics->CreateFootprintEntries(entity);
    dynamics->SetLeanFlag(plan.orientToTerrain);
    dynamics->SetSpeedMultiplier(BasicSpeedMultiplier::Shared());
    dynamics->SetPassTypes(plan.passType, plan.jumpPassType);
    InstallManipulators(*dynamics, plan);
    return dynamics;
}
}  // namespace

// Affects later creations only; dynamics that already exist keep the class they were made with.
void EntityDynamicsFactory::SetGroundDynamicsEnabled(bool enabled)
{
    g_groundDynamics = enabled;
}

bool EntityDynamicsFactory::IsGroundDynamicsEnabled()
{
    return g_groundDynamics;
}

// Returns null when the plan's kind is none, so callers must be ready for an entity without
// dynamics. The caller owns the result, which refers to the entity it was made for.
std::unique_ptr<EntityDynamics> EntityDynamicsFactory::CreateEntityDynamics(Entity& entity)
{
    DynamicsPlan plan = DynamicsPlan::Select(entity.GetBlueprint());
    // The changes go into the local plan before MakeMover reads it. Projectile and building plans
    // keep their values as selected.
    if (plan.kind == DynamicsPlan::DK_Ground || plan.kind == DynamicsPlan::DK_Flight)
    {
        // The speed is modified for no entity: the entity's own and its squad's modifiers reach
        // the dynamics through the moving extension every step.
        plan.speed = ModifyEntitySpeed(nullptr, plan.speed);
        // The rotation rate, unlike the speed, is modified for this entity, and once, at creation.
        plan.rotationRate = ModifyEntityRotationRate(&entity, plan.rotationRate);
    }
    switch (plan.kind)
    {
        case DynamicsPlan::DK_Ground:
            return MakeMover(entity, EntityDynamics::DT_Ground, plan);
        case DynamicsPlan::DK_Flight:
            return MakeMover(entity, EntityDynamics::DT_Flight, plan);
        case DynamicsPlan::DK_Projectile:
            // The blueprint is tested for null before it is dereferenced. A projectile without the
            // extension info flies in a straight line with rotation rate 0.
            if (entity.GetBlueprint() != nullptr &&
                QueryProjectileExtInfo(*entity.GetBlueprint()) != nullptr)
            {
                return std::make_unique<ModProjectileDynamics>(entity);
            }
            return std::make_unique<StraightLineDynamics>(entity, EntityDynamics::DT_Projectile,
                                                          plan.speed, 0.0f);
        case DynamicsPlan::DK_Building:
            return std::make_unique<BuildingDynamics>(entity, plan.snapToTerrain,
                                                      plan.orientToTerrain);
        case DynamicsPlan::DK_None:
            break;
    }
    return nullptr;
}
