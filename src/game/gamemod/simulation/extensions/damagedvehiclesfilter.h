#pragma once

// Which entities a repair engineer may pick: alive and spawned vehicles (unit type "vehicle")
// of an ally of the engineer's owner that stand idle (in the idle state, or in no state: an
// entity at rest need not run one), whose health data allow repair ("can_repair") and that
// have lost hit points.

#include <cstdint>

class Entity;

class DamagedVehiclesFilter
{
public:
    explicit DamagedVehiclesFilter(uint32_t playerID) : m_playerID(playerID) {}

    bool Test(const Entity* entity) const;

private:
    uint32_t m_playerID;
};
