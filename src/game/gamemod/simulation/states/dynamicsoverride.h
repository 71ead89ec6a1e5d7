#pragma once

// A dynamics override takes over the movement of one ground entity while it is installed in the
// entity's ground dynamics: the dynamics stops its own path following and, each step, calls
// Update and then ApplyPosition of the override. The override is a member of the state that
// uses it, bound to that state's entity for life; installing it never hands over ownership,
// and the state removes it before it is destroyed. The base does nothing and is finished.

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
    virtual void OnInstalled() {}
    virtual void OnRemoved() {}
    // One simulation step.
    virtual void Update() {}
    // The entity was pushed to a new position; false when the kind does not handle it.
    virtual bool Displace(const Math::Vector3f& position);
    // Writes the override's current position to the entity.
    virtual void ApplyPosition() {}
    // The section "DynamicsOverride" with the entity's id ("m_weakEntity->GetID()").
    virtual void GetSyncToken(CRCBlock& block) const;

    Entity* GetEntity() const { return m_entity; }

private:
    Entity* m_entity;
};
