#pragma once

// The base of a squad's extensions: knows its controller and squad.

#include <cstdint>

#include "engine/corvane/controller/extension.h"

class Squad;
class SquadController;

class SquadExtension : public Extension
{
public:
    SquadExtension(SquadController& controller, uint32_t creationFlags)
        : Extension(creationFlags), m_controller(controller)
    {
    }

    SquadController& GetController() const { return m_controller; }
    Squad& GetSquad() const;

private:
    SquadController& m_controller;
};
