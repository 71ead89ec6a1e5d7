#pragma once

// The computer player's resource record of one strategic point of the map, which capture and
// construction tasks take. In free-for-all matches a victory point may be enabled through a
// nearby entity (its enabler) with one of that entity's abilities.

#include <cstdint>

#include "engine/corvane/target/constentitypointer.h"
#include "engine/math/vector.h"
#include "game/gamemod/ai/airesource.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class CommandProxy;
class Entity;
class Player;
class PropertyBagGroup;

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

    // The enabler: the entity through which the point is enabled and the ability to use on
    // it; empty / null outside free-for-all matches and for points that need none.
    const Entity* GetEnabler() const { return m_enabler.Get(); }
    const PropertyBagGroup* GetEnablerAbility() const { return m_enablerAbility; }
    // A free-for-all match, an enabler and its ability set, and the point not enabled yet.
    bool NeedsEnabler() const;
    // Valid, the point accepts the player, and either it needs its enabler or is enabled.
    bool CanBeCapturedBy(const Player& player) const;
    // What the enabler ability costs the AI's player; all zero without one.
    ResourceAmount GetEnablerCost() const;
    // Free-for-all matches: game-type bits of the match settings.
    static constexpr uint32_t kFreeForAllMask = 0x780;
    // The enablers are looked for within this distance of the point.
    static constexpr float kEnablerRadius = 20.0f;

private:
    void FindEnabler();

    ConstEntityPointer m_entity;
    ConstEntityPointer m_enabler;
    const PropertyBagGroup* m_enablerAbility = nullptr;
    CommandProxy* m_proxy;
    float m_priority = 0.0f;
};
