#pragma once

// The game's controller of an entity: the core's entity controller with the extensions its
// blueprint asks for (built from the entity extension registry in id order) and the game's
// command filter.

#include <memory>

#include "engine/corvane/entity/entitycontroller.h"

class ModController : public EntityController
{
public:
    ModController(Entity& entity, std::unique_ptr<EntityDynamics> dynamics);
    ~ModController() override;

    // In a match of the owner-filtered game types a command from a player that neither owns
    // nor is allied to the entity is dropped (answered as handled); an entity not yet in the
    // world takes nothing; then the core's receivers; CMD_Destroy kills the entity.
    bool AcceptCommand(const WorldCommand& command) override;
    void OnEvent(const SimEvent& event) override;

private:
    bool IsRefusedByOwner(const WorldCommand& command) const;
};
