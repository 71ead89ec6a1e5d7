#pragma once

// The game's mod-event kinds and their records, sent through the controllers' observables.

#include <cstdint>

#include "engine/corvane/controller/modevent.h"

constexpr uint32_t ModEvent_EntityLocomotionChange = 32;
constexpr uint32_t ModEvent_EntityPivotStart = 1024;
constexpr uint32_t ModEvent_EntityFidgetStart = 2048;

struct EntityPivotStartEvent : ModEvent
{
    EntityPivotStartEvent(float angleDegrees, float durationSeconds)
        : ModEvent(ModEvent_EntityPivotStart), angle(angleDegrees), duration(durationSeconds)
    {
    }
    float angle;
    float duration;
};

struct EntityFidgetStartEvent : ModEvent
{
    explicit EntityFidgetStartEvent(bool rightSide)
        : ModEvent(ModEvent_EntityFidgetStart), right(rightSide)
    {
    }
    bool right;
};
