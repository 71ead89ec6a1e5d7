#pragma once

// What a world tells the objects that follow all of its entities: an entity was made (after
// the world's own hooks heard it), an entity is being deleted (gone from the look-ups, not yet
// freed), and an entity got a new actor or controller. Observers are not saved and
// change nothing the simulation keeps.

class Entity;

class IWorldEntityObserver
{
public:
    virtual ~IWorldEntityObserver() = default;
    virtual void OnWorldEntityCreated(Entity& /*entity*/) {}
    virtual void OnWorldEntityDeleted(Entity& /*entity*/) {}
    virtual void OnWorldEntityActorSwapped(Entity& /*entity*/) {}
};
