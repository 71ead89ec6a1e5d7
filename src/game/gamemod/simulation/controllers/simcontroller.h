#pragma once

// The game's entity controller base: the core's entity controller with the entity's movement
// dynamics, which it takes at construction (built by CreateEntityDynamics before it), keeps for
// its whole life and deletes before the rest of the controller. Its dynamics step tells the
// entity's observers when a step is complete.

#include <memory>

#include "engine/corvane/entity/entitycontroller.h"

class SimController : public EntityController
{
public:
    SimController(Entity& entity, std::unique_ptr<EntityDynamics> dynamics);
    ~SimController() override;

    SimController(const SimController&) = delete;
    SimController& operator=(const SimController&) = delete;

    // One dynamics step, then ModEvent_DynamicsComplete, whether or not the entity moved;
    // without a dynamics nothing happens and nothing is sent.
    void Simulate() override;
};
