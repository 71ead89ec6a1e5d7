#pragma once

// What the combat helpers read of an entity's wargear: its defence value. The entity's wargear
// extension implements it.

class Entity;

class WargearRecord
{
public:
    virtual ~WargearRecord() = default;

    virtual float GetDefence() const = 0;

    // The record of the entity's wargear extension, else null.
    static const WargearRecord* Of(const Entity& entity);
};
