#pragma once

// What movement and posture read of an entity's health: whether it lies unconscious. The
// health extension implements it; an entity whose extension of that id does not (none yet,
// or a stand-in) counts as conscious.

#include <cstdint>

class Entity;

class HealthRecord
{
public:
    virtual ~HealthRecord() = default;

    virtual bool IsUnconscious() const;
    // The ticks of the last attack taken and made; -1 when never.
    virtual int32_t GetBeAttackedTick() const;
    virtual int32_t GetDoAttackTick() const;
    // Non-zero while the entity cannot be hurt.
    virtual float GetInvulnerability() const;

    // The record of the entity's health extension, else null.
    static const HealthRecord* Of(const Entity& entity);
};

// False for null, an entity without controller or without a health record.
bool IsEntityUnconscious(const Entity* entity);
