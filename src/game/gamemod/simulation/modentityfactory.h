#pragma once

// The game's entity factory: every entity gets a ModController around the movement dynamics
// its blueprint asks for.

#include "engine/corvane/entity/entityfactory.h"

class ModEntityFactory : public EntityFactory
{
public:
    std::unique_ptr<EntityController> CreateController(Entity& entity) override;
};
