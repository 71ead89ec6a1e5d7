#pragma once

// How the game makes its entities, their actors and their controllers; the entity manager calls
// it. The defaults make a plain entity, no actor and a controller without extensions or
// dynamics.

#include <cstdint>
#include <memory>

class Entity;
class EntityActor;
class EntityController;
class PropertyBagGroup;

class EntityFactory
{
public:
    virtual ~EntityFactory();
    virtual std::unique_ptr<Entity> CreateEntity(uint32_t id, const PropertyBagGroup* blueprint);
    // Called once the entity has its owner and position, before its controller.
    virtual std::unique_ptr<EntityActor> CreateActor(Entity& entity);
    // Called once the entity has its owner and position; the controller adds its extensions.
    virtual std::unique_ptr<EntityController> CreateController(Entity& entity);
};
