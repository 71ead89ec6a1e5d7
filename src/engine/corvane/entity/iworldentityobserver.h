#pragma once

// What a world tells the objects that follow all of its entities: an entity was made (after
// the world's own hooks heard it), and an entity got a new actor. Observers are not saved and
// change nothing the simulation keeps.

class Entity;

class IWorldEntityObserver
{
public:
    virtual ~IWorldEntityObserver() = default;
    virtual void OnWorldEntityCreated(Entity& /*entity*/) {}
    virtual void OnWorldEntityActorSwapped(Entity& /*entity*/) {}
};
