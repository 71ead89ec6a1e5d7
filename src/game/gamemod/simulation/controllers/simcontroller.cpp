/*
 * Runs one simulation step through the core controller and then reports it to observers, so they
 * hear of it after the step's work is done.
 */
#include "game/gamemod/simulation/controllers/simcontroller.h"

#include "engine/corvane/controller/modevent.h"

SimController::SimController(Entity& entity, std::unique_ptr<EntityDynamics> dynamics)
    : EntityController(entity, std::move(dynamics))
{
}

SimController::~SimController() = default;

void SimController::Simulate()
{
    if (GetDynamics() == nullptr)
    {
        return;
    }
    EntityController::Simulate();
    SendModEvent(ModEvent(ModEvent::ModEvent_DynamicsComplete));
}
