#pragma once

// Ragdolls: the bodies that take over an animated skeleton when a unit dies or is thrown. They
// take the animation's pose, fall under physics and write their pose back into the animation.
// `HavokRagdoll` is the free kind, which settles and then freezes into fixed bodies; the
// powered kind (havokpoweredragdoll.h) pulls itself back into the animation. Both are made and
// destroyed only by the physics world (CreateRagdoll, CreatePoweredRagdoll, DestroyRagdoll),
// which adds and removes their bodies. Presentation only; the thread that runs the world.

#include <memory>

#include "engine/math/matrix.h"
#include "shared/havok/animation/skeletonbinding.h"
#include "shared/havok/physics/ragdollinstance.h"

namespace Phy
{
class RagdollNode;
}

namespace Havok
{
class IHavokRagdoll
{
public:
    virtual ~IHavokRagdoll();
    // Puts the ragdoll into the table's current pose, placed by the world transform.
    virtual void StartFromPose(const Math::Matrix43f& world, HavokEntitySlotTable& table) = 0;
    // Writes the ragdoll's pose into the table's pose.
    virtual void WritePose(const Math::Matrix43f& world, HavokEntitySlotTable& table) = 0;
    // False once the ragdoll is finished.
    virtual bool Update(const Math::Matrix43f& world, HavokEntitySlotTable& table, float dt) = 0;
    virtual bool IsPowered() const = 0;
    virtual RagdollInstance& GetRagdollInstance() = 0;
    // Before each fixed step of the world while the ragdoll is in it; nothing by default.
    virtual void BeforeFixedStep(float /*dt*/) {}
};

class HavokRagdoll final : public IHavokRagdoll
{
public:
    static constexpr float kSettleTime = 0.5f;  // before it, nothing is smoothed or frozen
    static constexpr float kSlowSpeed = 0.7f;   // smoothed speeds below it are slow
    static constexpr float kFreezeTime = 1.0f;  // slow for longer than this: frozen
    static constexpr float kSmoothing = 1.0f / 3.0f;
    static constexpr float kInertiaFactor = 1.5f;

    // The node must hold a ragdoll description (the world checks).
    explicit HavokRagdoll(const Phy::RagdollNode& owner);
    ~HavokRagdoll() override;

    void StartFromPose(const Math::Matrix43f& world, HavokEntitySlotTable& table) override;
    void WritePose(const Math::Matrix43f& world, HavokEntitySlotTable& table) override;
    // Smooths the bodies' speed, calms bodies far faster than the rest once settled, and
    // freezes the ragdoll when it has been slow for more than a second (answering false).
    bool Update(const Math::Matrix43f& world, HavokEntitySlotTable& table, float dt) override;
    bool IsPowered() const override { return false; }
    RagdollInstance& GetRagdollInstance() override { return *m_instance; }

    const Phy::RagdollNode* GetOwner() const { return m_owner; }
    float GetSlowTime() const { return m_slowTime; }
    float GetElapsed() const { return m_elapsed; }
    bool IsActive() const { return m_active; }
    int32_t GetBip01Index() const { return m_bip01Index; }
    float GetSmoothedSpeed() const { return m_smoothedSpeed; }

private:
    const Phy::RagdollNode* m_owner;
    float m_slowTime = 0.0f;
    float m_elapsed = 0.0f;
    bool m_active = false;
    int32_t m_bip01Index = 0;  // the body "ragdoll_bip01" (any case), found by StartFromPose
    std::unique_ptr<RagdollInstance> m_instance;
    float m_smoothedSpeed = 0.0f;  // of the bodies' largest linear speed
};

// The mapped body transforms (model space) of the table's pose; shared by both kinds.
void MapTablePose(RagdollInstance& instance, const HavokEntitySlotTable& table,
                  std::vector<Math::Matrix43f>& bodies);
}  // namespace Havok
