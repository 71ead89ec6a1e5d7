/*
 * Wraps the dynamics made for an entity in a new ModController, which takes them over, and gives
 * the controller to the caller.
 */
#include "game/gamemod/simulation/modentityfactory.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/dynamics/entitydynamicsfactory.h"
#include "game/gamemod/simulation/modcontroller.h"

std::unique_ptr<EntityController> ModEntityFactory::CreateController(Entity& entity)
{
    return std::make_unique<ModController>(entity,
                                           EntityDynamicsFactory::CreateEntityDynamics(entity));
}
