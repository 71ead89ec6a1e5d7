#pragma once

// The computer player's resource record of one strategic point of the map, which capture and
// construction tasks take.

#include <cstdint>

#include "engine/corvane/target/constentitypointer.h"
#include "engine/math/vector.h"
#include "game/gamemod/ai/airesource.h"

class CommandProxy;
class Entity;
class Player;

class AICapturePoint : public AIResource
{
public:
    AICapturePoint(AIManagerBase* manager, const Entity& entity, AIPlayer* player,
                   CommandProxy* proxy);
    ~AICapturePoint() override;

    int32_t GetType() const override { return AIOT_CapturePoint; }
    // The entity exists, alive and spawned.
    bool IsValid() const override;

    // Null once the entity is gone.
    const Entity* GetEntity() const { return m_entity.Get(); }
    Math::Vector3f GetPosition() const;
    // The AI's priority for capturing it (0 at first; the capture scripts set it).
    float GetPriority() const { return m_priority; }
    void SetPriority(float priority) { m_priority = priority; }

private:
    ConstEntityPointer m_entity;
    CommandProxy* m_proxy;
    float m_priority = 0.0f;
};
