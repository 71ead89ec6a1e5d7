#pragma once

// What the combat code asks of an entity's wargear: its defence value, and its answer to a
// hit. The entity's wargear extension implements it.

class Entity;

class WargearRecord
{
public:
    virtual ~WargearRecord() = default;

    virtual float GetDefence() const = 0;
    // The entity was hit (melee: by a melee weapon); the attacker may be null.
    virtual void OnTakeHit(bool melee, Entity* attacker) = 0;

    // The record of the entity's wargear extension, else null.
    static WargearRecord* Of(const Entity& entity);
};
