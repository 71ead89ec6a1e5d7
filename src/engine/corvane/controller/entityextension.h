#pragma once

// The base of an entity's extensions: knows its controller and entity.

#include <cstdint>

#include "engine/corvane/controller/extension.h"

class EntityController;

class EntityExtension : public Extension
{
public:
    EntityExtension(EntityController& controller, uint32_t creationFlags)
        : Extension(creationFlags), m_controller(controller)
    {
    }

    EntityController& GetController() const { return m_controller; }
    Entity& GetEntity() const;

private:
    EntityController& m_controller;
};
