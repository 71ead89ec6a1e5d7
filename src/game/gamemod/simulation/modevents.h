#pragma once

// The game's mod-event kinds and their records, sent through the controllers' observables.

#include <cstdint>

#include "engine/corvane/controller/modevent.h"

constexpr uint32_t ModEvent_EntityLocomotionChange = 32;
constexpr uint32_t ModEvent_EntityPivotStart = 1024;
constexpr uint32_t ModEvent_EntityFidgetStart = 2048;
// A modifier table of the owner's blueprint changed (no record).
constexpr uint32_t ModEvent_ModifiersChanged = 0x1000;

// An entity's posture or pace changed.
struct EntityLocomotionChangeEvent : ModEvent
{
    EntityLocomotionChangeEvent(uint32_t entity, uint32_t oldPostureValue, uint32_t oldPaceValue,
                                uint32_t newPostureValue, uint32_t newPaceValue)
        : ModEvent(ModEvent_EntityLocomotionChange),
          entityID(entity),
          oldPosture(oldPostureValue),
          oldPace(oldPaceValue),
          newPosture(newPostureValue),
          newPace(newPaceValue)
    {
    }
    uint32_t entityID;
    uint32_t oldPosture;
    uint32_t oldPace;
    uint32_t newPosture;
    uint32_t newPace;
};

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
