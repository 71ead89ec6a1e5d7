#pragma once

// The base of the game's entity states: the entity's controller and the entity, both read at
// construction and never owned.

#include <cstdint>

#include "game/gamemod/simulation/states/modstate.h"

class Entity;
class EntityController;

class ModEntityState : public ModState
{
public:
    ModEntityState(EntityController& controller, int32_t stateID, const char* name);

    EntityController& GetEntityController() const { return m_entityController; }
    Entity& GetEntity() const { return m_entity; }

private:
    EntityController& m_entityController;
    Entity& m_entity;
};
