#pragma once

// What movement and posture read of an entity's health: whether it lies unconscious. The
// health extension implements it; an entity whose extension of that id does not (none yet,
// or a stand-in) counts as conscious.

class Entity;

class HealthRecord
{
public:
    virtual ~HealthRecord() = default;

    virtual bool IsUnconscious() const;

    // The record of the entity's health extension, else null.
    static const HealthRecord* Of(const Entity& entity);
};

// False for null, an entity without controller or without a health record.
bool IsEntityUnconscious(const Entity* entity);
