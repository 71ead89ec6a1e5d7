#pragma once

// The game's mod-event kinds and their records, sent through the controllers' observables.

#include <cstdint>

#include "engine/corvane/controller/modevent.h"

// The kinds, one bit each (the core's own ModEvent::ModEvent_DynamicsComplete is 0x1). Bits
// 0x4, 0x8, 0x80, 0x100, 0x200, 0x2000 and 0x80000 have no kind. Events live only for their
// send: no receiver keeps a pointer to one or to its payload, none is saved or checksummed.
constexpr uint32_t ModEvent_EntityCrushedNotify = 0x2;      // to the crushed entity
constexpr uint32_t ModEvent_EntityWeaponChange = 0x10;      // to the entity
constexpr uint32_t ModEvent_EntityLocomotionChange = 0x20;  // to the entity
constexpr uint32_t ModEvent_StructureNotify = 0x40;         // to the structure
constexpr uint32_t ModEvent_EntityPivotStart = 0x400;       // to the entity
constexpr uint32_t ModEvent_EntityFidgetStart = 0x800;      // to the entity
constexpr uint32_t ModEvent_ModifiersChanged = 0x1000;      // to each entity or squad of a player
constexpr uint32_t ModEvent_SyncKillFinished = 0x4000;      // to the victim
constexpr uint32_t ModEvent_WeaponFired = 0x8000;           // to the hardpoint
constexpr uint32_t ModEvent_WeaponManualFireExited = 0x10000;  // to the hardpoint
constexpr uint32_t ModEvent_WeaponHardpointChanged = 0x20000;  // to the hardpoint
constexpr uint32_t ModEvent_WeaponSetEnabled = 0x40000;        // to the hardpoint
constexpr uint32_t ModEvent_PlanPreventRefund = 0x100000;      // to the squad

class Entity;
class Weapon;
class WeaponHardPoint;

// An entity was crushed by another.
struct EntityCrushedNotifyEvent : ModEvent
{
    EntityCrushedNotifyEvent(const Entity* crushedEntity, const Entity* crushingEntity)
        : ModEvent(ModEvent_EntityCrushedNotify), entity(crushedEntity), crusher(crushingEntity)
    {
    }
    const Entity* entity;
    const Entity* crusher;
};

// The entity's current weapon changed.
struct EntityWeaponChangeEvent : ModEvent
{
    explicit EntityWeaponChangeEvent(const Entity* changed)
        : ModEvent(ModEvent_EntityWeaponChange), entity(changed)
    {
    }
    const Entity* entity;
};

// A structure's notice; code 0, construction completed, is the only one sent.
struct StructureNotifyEvent : ModEvent
{
    StructureNotifyEvent(const Entity* structure, int32_t code)
        : ModEvent(ModEvent_StructureNotify), entity(structure), notifyCode(code)
    {
    }
    const Entity* entity;
    int32_t notifyCode;
};

// A shot step of the hardpoint's weapon in which at least one round went off.
struct WeaponFiredEvent : ModEvent
{
    WeaponFiredEvent(int32_t rounds, const Weapon* fired)
        : ModEvent(ModEvent_WeaponFired), roundsToFire(rounds), weapon(fired)
    {
    }
    int32_t roundsToFire;  // left after the step; 0 when the volley is over or none was ordered
    const Weapon* weapon;
};

// The hardpoint's current weapon changed.
struct WeaponHardpointChangedEvent : ModEvent
{
    explicit WeaponHardpointChangedEvent(const WeaponHardPoint* changed)
        : ModEvent(ModEvent_WeaponHardpointChanged), hardpoint(changed)
    {
    }
    const WeaponHardPoint* hardpoint;
};

// The hardpoint's current weapon changed its enabled state (false without a current weapon).
struct WeaponSetEnabledEvent : ModEvent
{
    WeaponSetEnabledEvent(bool isEnabled, const WeaponHardPoint* changed)
        : ModEvent(ModEvent_WeaponSetEnabled), enabled(isEnabled), hardpoint(changed)
    {
    }
    bool enabled;
    const WeaponHardPoint* hardpoint;
};

// An entity's posture or pace changed with a transition: the four values that pick the
// transition in the posture tables, the old posture and pace, then the new ones.
struct EntityLocomotionChangeEvent : ModEvent
{
    EntityLocomotionChangeEvent(const Entity* changed, uint32_t a, uint32_t b, uint32_t c,
                                uint32_t d)
        : ModEvent(ModEvent_EntityLocomotionChange),
          entity(changed),
          transitionA(a),
          transitionB(b),
          transitionC(c),
          transitionD(d)
    {
    }
    const Entity* entity;
    uint32_t transitionA;
    uint32_t transitionB;
    uint32_t transitionC;
    uint32_t transitionD;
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
