#pragma once

// What a player's captured points read of a strategic point: the structures attached to it (its
// add-ons, by entity id). The strategic point extension implements it.

#include <cstdint>
#include <vector>

class Entity;

class StrategicPointRecord
{
public:
    virtual ~StrategicPointRecord() = default;

    virtual const std::vector<uint32_t>& GetAddonIDs() const = 0;

    // The record of the entity's strategic point extension, else null.
    static const StrategicPointRecord* Of(const Entity& entity);
};
