#pragma once

// What squad movement reads of a member's element extension (entity extension 22): its element
// (0 to 3), whether it leads its element or the squad, and its formation drift. A member
// without one is in element 0, leads nothing and does not drift.

#include <cstdint>

#include "engine/math/vector.h"

class Entity;

class ElementRecord
{
public:
    static constexpr int32_t kElementCount = 4;

    virtual ~ElementRecord() = default;

    virtual int32_t GetElementID() const { return 0; }
    virtual bool IsElementLeader() const { return false; }
    virtual bool IsSquadLeader() const { return false; }
    virtual Math::Vector2f GetFormationDrift() const { return {0.0f, 0.0f}; }

    // The record of the entity's element extension, else null.
    static const ElementRecord* Of(const Entity& entity);
    // Its element clamped into 0..3 (0 without a record or for an id outside that range).
    static int32_t ElementOf(const Entity& entity);
};
