/*
 * Runs the free ragdoll, which falls from the animation's pose until it has been slow long enough
 * to be fixed in place. StartFromPose places the bodies and arms the freeze, Update watches their
 * speeds, and WritePose copies the result back over the table's pose. Update's smoothed speed
 * serves both as the limit for stray bodies and as the test for coming to rest.
 */
#include "shared/havok/physics/havokragdoll.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>

#include "shared/havok/havokblueprintnodes.h"
#include "shared/havok/physics/havokentity.h"

namespace Havok
{
IHavokRagdoll::~IHavokRagdoll() = default;

void MapTablePose(RagdollInstance& instance, const HavokEntitySlotTable& table,
                  std::vector<Math::Matrix43f>& bodies)
{
    instance.MapFromAnimation(table.GetReferencePose(), table.GetPose().model, bodies);
}

// A node without a description gets an empty one instead of a null dereference.
HavokRagdoll::HavokRagdoll(const Phy::RagdollNode& owner)
    : m_owner(&owner),
      m_instance(std::make_unique<RagdollInstance>(FindRagdollDescription(owner) != nullptr
                                                       ? *FindRagdollDescription(owner)
                                                       : Phy::RagdollDescription{}))
{
}

HavokRagdoll::~HavokRagdoll() = default;

void HavokRagdoll::StartFromPose(const Math::Matrix43f& world, HavokEntitySlotTable& table)
{
    std::vector<Math::Matrix43f> bodies;
    MapTablePose(*m_instance, table, bodies);
    m_instance->SetPoseModelSpace(bodies, world);
    m_instance->OptimizeInertia(kInertiaFactor);
    // If no such body exists, the index keeps its earlier value, 0 at first.
    if (const int32_t bip01 = m_instance->FindBodyNoCase("ragdoll_bip01"); bip01 >= 0)
    {
        m_bip01Index = bip01;
    }
    // Until this is set, Update smooths speeds but never freezes.
    m_active = true;
}

void HavokRagdoll::WritePose(const Math::Matrix43f& world, HavokEntitySlotTable& table)
{
    std::vector<Math::Matrix43f> bodies;
    m_instance->GetPoseModelSpace(world, bodies);
    m_instance->MapToAnimation(table.GetReferencePose(), bodies, table.GetPose());
}

// False comes only from the call that freezes the bodies; m_active is then cleared, and later
// calls answer true again.
bool HavokRagdoll::Update(const Math::Matrix43f& /*world*/, HavokEntitySlotTable& /*table*/,
                          float dt)
{
    m_elapsed += dt;
    RagdollInstance& instance = *m_instance;
    const size_t count = instance.GetBodyCount();
    if (m_elapsed > kSettleTime)
    {
        // A body far faster than the others has been flung loose: it slows to the others.
        for (size_t i = 0; i < count; ++i)
        {
            btRigidBody* body = instance.GetBody(i)->GetBody();
            const float speed = body->getLinearVelocity().length();
            // With a smoothed speed of 2, a body moving at 5 is over the limit of 4 and is scaled
            // by 0.4 down to 2, its direction kept.
            if (speed > 2.0f * m_smoothedSpeed && speed > 0.0f)
            {
                body->activate(true);
                body->setLinearVelocity(body->getLinearVelocity() * (m_smoothedSpeed / speed));
            }
        }
    }
    // Measured after the slowing above, so a body just calmed does not raise the average with its
    // old speed.
    float fastest = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        fastest = std::max(fastest, instance.GetBody(i)->GetBody()->getLinearVelocity().length());
    }
    // Each call moves a third of the way to the fastest body: from 0, a speed of 3 gives 1. This
    // also runs before the settle time, so the limit above has a value when it is first used.
    m_smoothedSpeed = m_smoothedSpeed * (1.0f - kSmoothing) + fastest * kSmoothing;
    if (!(m_active && m_elapsed > kSettleTime))
    {
        return true;
    }
    // One call at or above the slow speed starts the count over, so the slow time has to be
    // unbroken.
    if (m_smoothedSpeed >= kSlowSpeed && m_slowTime <= kFreezeTime)
    {
        m_slowTime = 0.0f;
        return true;
    }
    m_slowTime += dt;
    // Exactly the freeze time is not enough: at a dt of 0.25, four slow calls reach 1.0 and the
    // fifth freezes.
    if (m_slowTime <= kFreezeTime)
    {
        return true;
    }
    for (size_t i = 0; i < count; ++i)
    {
        btRigidBody* body = instance.GetBody(i)->GetBody();
        body->activate(true);
        body->setLinearVelocity(body->getLinearVelocity() * 0.5f);
    }
    // Frozen: fixed bodies where they lie (the kit's fixed quality has no counterpart here).
    for (size_t i = 0; i < count; ++i)
    {
        instance.SetBodyFixed(i);
    }
    m_active = false;
    return false;
}
}  // namespace Havok
