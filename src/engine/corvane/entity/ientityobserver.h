#pragma once

// What an entity tells the objects that follow it: it is being destroyed, its flags changed,
// its element in its squad's formation changed (with the element it had). Every notice does
// nothing by default. The game keeps the entity's observers with its element extension; an
// observer detaches itself before it dies.

#include <cstdint>

class Entity;

class IEntityObserver
{
public:
    virtual ~IEntityObserver() = default;
    virtual void EntityDestroy(Entity& /*entity*/) {}
    virtual void EntityFlagChange(Entity& /*entity*/, uint32_t /*changedFlags*/) {}
    virtual void EntityElementChange(Entity& /*entity*/, int32_t /*oldElement*/) {}
};
