#pragma once

// A dynamics override takes over the movement of one ground entity while it is installed in the
// entity's ground dynamics: the dynamics stops its own path following and, each step, calls
// Advance and then ApplyToEntity of the override. The override is a member of the state that
// uses it, bound to that state's entity for life; installing it never hands over ownership,
// and the state removes it before it is destroyed. The base does nothing and is finished.

#include <algorithm>
#include <cstdint>

#include "engine/math/vector.h"

class CRCBlock;
class Entity;

class DynamicsOverride
{
public:
    explicit DynamicsOverride(Entity& entity) : m_entity(&entity) {}
    virtual ~DynamicsOverride();
    DynamicsOverride(const DynamicsOverride&) = delete;
    DynamicsOverride& operator=(const DynamicsOverride&) = delete;

    // The slots, in order
    virtual bool IsFinished() const { return true; }
    virtual void OnAttach() {}
    virtual void OnDetach() {}
    // One simulation step.
    virtual void Advance() {}
    // The entity was pushed to a new position; false when the kind does not handle it.
    virtual bool MoveBy(const Math::Vector3f& position);
    // Writes the override's current position to the entity.
    virtual void ApplyToEntity() {}
    // The section "DynamicsOverride" with the entity's id ("m_weakEntity->GetID()").
    virtual void GetSyncToken(CRCBlock& block) const;

    Entity* GetEntity() const { return m_entity; }

protected:
    // The world's current tick (0 without a world).
    static int32_t Now();
    // The time fraction of a movement from `start` to `end` tick at tick `now`:
    // (now - start + 1) / (end - start) held to 0..1; 0 when end equals start.
    static float TimeFraction(int32_t now, int32_t start, int32_t end)
    {
        if (end == start)
        {
            return 0.0f;
        }
        const float t = static_cast<float>(now - start + 1) / static_cast<float>(end - start);
        return std::clamp(t, 0.0f, 1.0f);
    }
    // A loft read from data, held at 0 or above (a negative or non-finite one is 0, with a
    // content warning naming `source`), so that the heights above it never take the root of
    // a negative number.
    static float HoldLoft(float loft, const char* source);
    // Whether this override is the one installed in the entity's ground dynamics.
    bool IsInstalled() const;

private:
    Entity* m_entity;
};
