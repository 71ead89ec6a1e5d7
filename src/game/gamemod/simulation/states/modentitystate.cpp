/*
 * Binds an entity state to its controller and that controller's entity; as references, neither can
 * be rebound later.
 */
#include "game/gamemod/simulation/states/modentitystate.h"

#include "engine/corvane/entity/entitycontroller.h"

ModEntityState::ModEntityState(EntityController& controller, int32_t stateID, const char* name)
    : ModState(controller, stateID, name),
      m_entityController(controller),
      m_entity(controller.GetEntity())
{
}
