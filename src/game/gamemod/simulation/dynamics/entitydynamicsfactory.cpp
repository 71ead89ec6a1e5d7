/*
 * Turns the kind chosen by DynamicsPlan into a dynamics object that the caller owns. Ground and
 * flight entities share MakeMover and differ there only in the type they pass; the other kinds are
 * built directly in the switch.
 */
#include "game/gamemod/simulation/dynamics/entitydynamicsfactory.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/dynamics/basicspeedmultiplier.h"
#include "game/gamemod/simulation/dynamics/dynamicsplan.h"
#include "game/gamemod/simulation/dynamics/stillbuildingdynamics.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"

namespace
{
std::unique_ptr<EntityDynamics> MakeMover(Entity& entity, int32_t type, const DynamicsPlan& plan)
{
    auto dynamics = std::make_unique<StraightLineDynamics>(entity, type, plan.speed,
                                                           plan.rotationRate, plan.deceleration);
    // Speed multiplier and pass types are set after construction, so a mover built elsewhere would
    // have to set them itself.
    dynamics->SetSpeedMultiplier(BasicSpeedMultiplier::Shared());
    dynamics->SetPassTypes(plan.passType, plan.jumpPassType);
    return dynamics;
}
}  // namespace

std::unique_ptr<EntityDynamics> EntityDynamicsFactory::CreateEntityDynamics(Entity& entity)
{
    const DynamicsPlan plan = DynamicsPlan::Select(entity.GetBlueprint());
    switch (plan.kind)
    {
        case DynamicsPlan::DK_Ground:
            return MakeMover(entity, EntityDynamics::DT_Ground, plan);
        case DynamicsPlan::DK_Flight:
            return MakeMover(entity, EntityDynamics::DT_Flight, plan);
        case DynamicsPlan::DK_Projectile:
            // A projectile gets a rotation rate of 0 and neither multiplier nor pass types.
            return std::make_unique<StraightLineDynamics>(entity, EntityDynamics::DT_Projectile,
                                                          plan.speed, 0.0f);
        case DynamicsPlan::DK_Building:
            return std::make_unique<StillBuildingDynamics>(entity);
        // This kind falls out of the switch to the null return, so callers must expect an entity
        // without dynamics.
        case DynamicsPlan::DK_None:
            break;
    }
    return nullptr;
}
