#include "game/gamemod/simulation/dynamics/entitydynamicsfactory.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/dynamics/dynamicsplan.h"
#include "game/gamemod/simulation/dynamics/stillbuildingdynamics.h"
#include "game/gamemod/simulation/dynamics/straightgrounddynamics.h"

std::unique_ptr<EntityDynamics> EntityDynamicsFactory::CreateEntityDynamics(Entity& entity)
{
    const DynamicsPlan plan = DynamicsPlan::Select(entity.GetBlueprint());
    switch (plan.kind)
    {
        case DynamicsPlan::DK_Ground:
            return std::make_unique<StraightGroundDynamics>(entity, EntityDynamics::DT_Ground,
                                                            plan.speed, plan.rotationRate);
        case DynamicsPlan::DK_Flight:
            return std::make_unique<StraightGroundDynamics>(entity, EntityDynamics::DT_Flight,
                                                            plan.speed, plan.rotationRate);
        case DynamicsPlan::DK_Building:
            return std::make_unique<StillBuildingDynamics>(entity);
        case DynamicsPlan::DK_Projectile:
        case DynamicsPlan::DK_None:
            break;
    }
    return nullptr;
}
