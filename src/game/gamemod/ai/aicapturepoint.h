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
class StrategicPointExt;

class AICapturePoint : public AIResource
{
public:
    // The kinds of capture point the scripts tell apart.
    enum CaptureType : int32_t
    {
        CPT_PowerPoint = 0,        // yields power now
        CPT_RequisitionPoint = 1,  // any other strategic point
        CPT_VictoryPoint = 2,
        CPT_INVALID = 3,  // no capture point (and the first type the scripts refuse)
    };
    // The game team of a point nobody owns.
    static constexpr uint32_t kNeutralTeam = 10000;

    // The capture type of an entity: CPT_INVALID without an entity, a strategic point bag, a
    // resource extension or a resource bag; CPT_VictoryPoint for a victory point;
    // CPT_PowerPoint when its resource bag's main kind is power and it yields power now.
    static int32_t GetCaptureType(const Entity* entity);
    // The entity is a strategic point the computer players consider: its blueprint has the
    // strategic point bag, its entity bag keeps it in the spatial bucket grid (the flag the AI
    // reads as "considered"), and it is alive and spawned.
    static bool IsConsideredPoint(const Entity* entity);

    AICapturePoint(AIManagerBase* manager, const Entity& entity, AIPlayer* player,
                   CommandProxy* proxy);
    ~AICapturePoint() override;

    int32_t GetType() const override { return AIOT_CapturePoint; }
    // The entity exists, alive and spawned.
    bool IsValid() const override;

    // Null once the entity is gone.
    const Entity* GetEntity() const { return m_entity.Get(); }
    Math::Vector3f GetPosition() const;
    // GetCaptureType of the entity.
    int32_t GetCaptureType() const { return GetCaptureType(m_entity.Get()); }
    // The entity's strategic point extension; null without one (or without the entity).
    const StrategicPointExt* GetStrategicPoint() const;
    // The game team of the point's owner; kNeutralTeam without an owner or an extension.
    uint32_t GetOwnerTeam() const;
    // How far the capture is, within 0 .. 1 (0 without an extension).
    float GetCaptureProgress() const;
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
