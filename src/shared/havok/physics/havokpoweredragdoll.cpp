/*
 * Drives a ragdoll that starts limp and is pulled back into the animation by forces on its bodies.
 * The constructor fixes the phase times, curves, spin direction and bone weights. StartFromPose
 * then places the bodies and resets the clock. Update turns the elapsed time into a phase, pushes
 * the root and limbs, and stores the motor targets, motor strength and pose blend. BeforeFixedStep
 * and WritePose only read those stored values, so they work from the latest Update.
 */
#include "shared/havok/physics/havokpoweredragdoll.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

#include "shared/havok/havokblueprintnodes.h"
#include "shared/havok/physics/havokentity.h"
#include "shared/havok/physics/kitconvert.h"

namespace Havok
{
namespace
{
// Spans and time steps up to this size are never divided by.
constexpr float kDegenerate = 0.000001f;

btQuaternion ToKitRotation(const Math::Quaternionf& q)
{
    return {q.x, q.y, q.z, q.w};
}

Math::Quaternionf FromKitRotation(const btQuaternion& q)
{
    return {q.x(), q.y(), q.z(), q.w()};
}

// The motors' speed towards their target: the time constant's share of the error a step, no
// faster than the recovery velocities allow.
float MotorSpeed(float error, float timeConstant, float dt)
{
    const float e = std::abs(error);
    // With an error of 0.1, a time constant of 0.5 and a dt of 0.02, the share asks for 2.5 and
    // the limit gives 3 * 0.1 + 0.8 = 1.1, so 1.1 wins. At an error of 0.01 the share, 0.25, is
    // the smaller. The result carries no sign.
    return std::min(e * timeConstant / dt, HavokPoweredRagdoll::kProportionalRecoveryVelocity * e +
                                               HavokPoweredRagdoll::kConstantRecoveryVelocity);
}
}  // namespace

// The points must be sorted by x, since the scan stops at the first one not below x. On the time
// constant's curve, x = 1.75 lies between (1.5, 0.7) and (2.0, 1.0) and gives 0.7 + 0.3 * 0.25 /
// 0.5 = 0.85. No points give 0.
float RagdollCurve::Evaluate(float x) const
{
    if (points.empty())
    {
        return 0.0f;
    }
    if (x <= points.front().first)
    {
        return points.front().second;
    }
    if (x >= points.back().first)
    {
        return points.back().second;
    }
    for (size_t i = 1; i < points.size(); ++i)
    {
        if (points[i].first >= x)
        {
            const auto& [x0, y0] = points[i - 1];
            const auto& [x1, y1] = points[i];
            // Two points at nearly the same x form a step; taking the later y avoids dividing by
            // almost nothing.
            if (x1 - x0 < 0.0001f)
            {
                return y1;
            }
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        }
    }
    // An x that is not a number fails every comparison above and ends here.
    return points.back().second;
}

HavokPoweredRagdoll::HavokPoweredRagdoll(const Phy::RagdollNode& owner, float timeA, float timeB,
                                         uint32_t seed)
    : m_owner(&owner),
      m_instance(std::make_unique<RagdollInstance>(FindRagdollDescription(owner) != nullptr
                                                       ? *FindRagdollDescription(owner)
                                                       : Phy::RagdollDescription{},
                                                   RagdollInstance::Joints::Powered)),
      m_random(seed)
{
    // Times A = 1 and B = 3 give phase ends at 0.5, 2 and 3.
    m_t1 = timeA / 2.0f;
    m_t2 = (timeA + timeB) / 2.0f;
    m_t3 = timeB;
    const float strength = std::min(timeB / 2.0f, 1.0f);
    m_maxForce.points = {{1.0f, 10.0f}, {1.5f, 500.0f}, {2.0f, 1000.0f}};
    m_timeConstant.points = {{1.0f, 0.5f}, {1.5f, 0.7f}, {2.0f, 1.0f}};
    m_limbFollow.points = {{0.0f, 0.0f}, {0.75f, 0.5f}, {2.0f, 1.0f}, {2.5f, 0.3f}};
    // A time B below 0.5 gives no spin at all: the strength curve is flat at 0.
    if (strength < 0.25f)
    {
        m_spinBlend.points = {{0.0f, 1.0f}};
        m_spinStrength.points = {{0.0f, 0.0f}};
    }
    else
    {
        m_spinBlend.points = {{0.9f, 0.0f}, {1.0f, 1.0f}, {2.5f, 0.5f}};
        // This draw happens only in the strong case, so one seed gives a weak and a strong ragdoll
        // different directions and weights. Adding or reordering draws changes every later value.
        const float r = m_random.GetUnitInclusive();
        // The peak lies between 10 and 500 times the strength: up to 125 at strength 0.25, up to
        // 500 at full strength.
        const float peak = 10.0f + r * (std::max(500.0f * strength, 10.0f) - 10.0f);
        m_spinStrength.points = {{0.9f, peak}, {1.0f, 1000.0f}, {2.5f, 100.0f}};
    }

    // The spin direction: three draws r1, r2, r3 give (2 r3 - 1, 2 r2 - 1, 2 r1 - 1), scaled
    // by the processor's reciprocal square-root estimate of its squared length.
    const float r1 = m_random.GetUnitInclusive();
    const float r2 = m_random.GetUnitInclusive();
    const float r3 = m_random.GetUnitInclusive();
    Math::Vector3f dir{2.0f * r3 - 1.0f, 2.0f * r2 - 1.0f, 2.0f * r1 - 1.0f};
    float length2 = dir.x * dir.x + dir.y * dir.y + dir.z * dir.z;
    // A vector this short has no dependable direction, and a zero length would make the reciprocal
    // root infinite, so the x axis stands in.
    if (length2 < 0.01f)
    {
        dir = {1.0f, 0.0f, 0.0f};
        length2 = 1.0f;
    }
    const float scale = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(length2)));
    m_spinDirection = {dir.x * scale, dir.y * scale, dir.z * scale};

    // Bone weights: bones deeper in the ragdoll skeleton follow the root less.
    const std::vector<int32_t>& parents = m_instance->GetParents();
    std::vector<int32_t> depth(parents.size(), 0);
    int32_t deepest = 0;
    for (size_t i = 0; i < parents.size(); ++i)
    {
        int32_t d = 0;
        // The bound on d ends the walk even if the parent indices form a loop.
        for (int32_t p = parents[i]; p >= 0 && d <= static_cast<int32_t>(parents.size());
             p = parents[static_cast<size_t>(p)])
        {
            ++d;
        }
        depth[i] = d;
        deepest = std::max(deepest, d);
    }
    const float k = 0.5f + 0.3f * m_random.GetUnitInclusive();
    m_boneWeights.resize(parents.size(), 1.0f);
    if (deepest > 0)
    {
        for (size_t i = 0; i < parents.size(); ++i)
        {
            // With k = 0.6 and a deepest level of 4, a bone at depth 2 gets w = 1 - 0.5 * 0.6 =
            // 0.7 and a weight of 0.49. Roots keep 1, and the deepest bones get between 0.25 and
            // 0.04 as k runs from 0.5 to 0.8.
            const float w = 1.0f - static_cast<float>(depth[i]) / static_cast<float>(deepest) * k;
            m_boneWeights[i] = w * w;
        }
    }
    // A skeleton of roots only keeps weight 1 for every bone.
}

HavokPoweredRagdoll::~HavokPoweredRagdoll() = default;

// Each span maps linearly onto one unit of phase; with ends at 0.5, 2 and 3, t = 1.25 gives 1 +
// 0.75 / 1.5 = 1.5. An empty or negative span counts as already passed and answers its end value.
float HavokPoweredRagdoll::GetPhase(float t) const
{
    float phase;
    if (t <= m_t1)
    {
        if (m_t1 <= kDegenerate)
        {
            return 1.0f;
        }
        phase = t / m_t1;
    }
    else if (t <= m_t2)
    {
        if (m_t2 - m_t1 <= kDegenerate)
        {
            return 2.0f;
        }
        phase = 1.0f + (t - m_t1) / (m_t2 - m_t1);
    }
    else
    {
        if (m_t3 - m_t2 <= kDegenerate)
        {
            return 3.0f;
        }
        phase = 2.0f + (t - m_t2) / (m_t3 - m_t2);
    }
    return std::clamp(phase, 0.0f, 3.0f);
}

// The root's model-space transform is applied first, then the world's. Without bodies the target
// is the world transform itself.
HavokPoweredRagdoll::RootTarget HavokPoweredRagdoll::ComputeRootTarget(
    const Math::Matrix43f& world, const std::vector<Math::Matrix43f>& bodies) const
{
    RootTarget target;
    const btTransform place = ToKit(world);
    const btTransform root = bodies.empty() ? btTransform::getIdentity() : ToKit(bodies[0]);
    const btTransform composed = place * root;
    target.translation = FromKit(composed.getOrigin());
    target.rotation = FromKitRotation(composed.getRotation());
    return target;
}

// Starting again restarts the phases but keeps the curves, spin direction and weights drawn at
// construction.
void HavokPoweredRagdoll::StartFromPose(const Math::Matrix43f& world, HavokEntitySlotTable& table)
{
    m_time = 0.0f;
    std::vector<Math::Matrix43f> bodies;
    MapTablePose(*m_instance, table, bodies);
    m_instance->SetPoseModelSpace(bodies, world);
    m_instance->OptimizeInertia(kInertiaFactor);
    m_lastRootTarget = ComputeRootTarget(world, bodies);
    m_targetBodies = bodies;
    m_time = 0.0f;
}

bool HavokPoweredRagdoll::Update(const Math::Matrix43f& world, HavokEntitySlotTable& table,
                                 float dt)
{
    RagdollInstance& instance = *m_instance;
    const float x = GetPhase(m_time);
    std::vector<Math::Matrix43f> bodies;
    // The targets come from whatever pose the table holds now. WritePose writes into that same
    // pose, so the animation has to be put back there before the next call if it is to be the
    // target.
    MapTablePose(instance, table, bodies);
    const RootTarget target = ComputeRootTarget(world, bodies);
    if (instance.GetBodyCount() > 0)
    {
        btRigidBody* root = instance.GetBody(0)->GetBody();
        // A frame of no time moves nothing (its velocity would be infinite).
        const bool moves = dt > kDegenerate;
        // The velocity that would close the whole gap to the target within dt.
        const btVector3 v = moves
                                ? (ToKit(target.translation) - root->getCenterOfMassPosition()) / dt
                                : btVector3(0.0f, 0.0f, 0.0f);

        // The axis that turns the root body towards the target.
        const btQuaternion q =
            ToKitRotation(target.rotation) * root->getWorldTransform().getRotation().inverse();
        btVector3 e(q.x(), q.y(), q.z());
        if (e.length2() > 0.0f)
        {
            e.normalize();
            // A negative w means a turn of more than half a circle; the opposite axis gives the
            // shorter way round.
            if (q.w() < 0.0f)
            {
                e = -e;
            }
        }
        const float c = m_spinBlend.Evaluate(x);
        // At phase 0.9 and before, a strong spin follows the random direction alone; at phase 1 it
        // follows the correcting axis alone, and by 2.5 it is an even mix.
        const btVector3 w = (1.0f - c) * ToKit(m_spinDirection) + c * e;
        root->activate(true);
        root->applyTorqueImpulse(w * m_spinStrength.Evaluate(x));

        const float f = m_maxForce.Evaluate(x);
        const float tau = m_timeConstant.Evaluate(x);
        if (f > 0.0f)
        {
            // Only stored here; BeforeFixedStep applies them.
            m_motorTimeConstant = tau;
            m_motorMaxForce = f;
            m_targetBodies = bodies;
        }

        if (moves)
        {
            root->activate(true);
            root->setLinearVelocity(v);
            const float follow = m_limbFollow.Evaluate(x);
            for (size_t i = 1; i < instance.GetBodyCount(); ++i)
            {
                btRigidBody* body = instance.GetBody(i)->GetBody();
                // A weight of 0.49 at phase 0.75, where follow is 0.5, gives a share of 0.245: the
                // body keeps 75.5% of its own velocity and takes the rest from the root's.
                const float share = (i < m_boneWeights.size() ? m_boneWeights[i] : 1.0f) * follow;
                body->activate(true);
                body->setLinearVelocity((1.0f - share) * body->getLinearVelocity() + share * v);
            }
        }
    }
    // Phase 2.5 gives 0, 2.75 gives 0.5 and 3 gives 1.
    m_poseBlend = std::clamp((x - 2.5f) * 2.0f, 0.0f, 1.0f);
    m_lastRootTarget = target;
    m_time += dt;
    return true;
}

void HavokPoweredRagdoll::BeforeFixedStep(float dt)
{
    // The size check keeps the joints' body indices within the targets, which are empty until
    // StartFromPose.
    if (dt <= kDegenerate || m_targetBodies.size() != m_instance->GetBodyCount())
    {
        return;
    }
    const auto& joints = m_instance->GetJoints();
    for (size_t j = 0; j < joints.size(); ++j)
    {
        m_instance->DriveJoint(j, m_targetBodies[static_cast<size_t>(joints[j].bodyA)],
                               m_targetBodies[static_cast<size_t>(joints[j].bodyB)],
                               m_motorMaxForce, &MotorSpeed, m_motorTimeConstant, dt);
    }
}

void HavokPoweredRagdoll::WritePose(const Math::Matrix43f& world, HavokEntitySlotTable& table)
{
    const float b = m_poseBlend;
    // The table already holds the animation, so leaving it untouched is the full blend.
    if (b >= 1.0f)
    {
        return;
    }
    std::vector<Math::Matrix43f> bodies;
    m_instance->GetPoseModelSpace(world, bodies);
    SkeletonPose& pose = table.GetPose();
    if (b <= 0.0f)
    {
        m_instance->MapToAnimation(table.GetReferencePose(), bodies, pose);
        return;
    }
    // Mapping into a copy keeps the animation's transforms in pose for the blend below.
    SkeletonPose mapped = pose;
    m_instance->MapToAnimation(table.GetReferencePose(), bodies, mapped);
    for (size_t i = 0; i < pose.local.size() && i < mapped.local.size(); ++i)
    {
        const btTransform ragdoll = ToKit(mapped.local[i]);
        const btTransform animation = ToKit(pose.local[i]);
        const btVector3 t = ragdoll.getOrigin() * (1.0f - b) + animation.getOrigin() * b;
        const btQuaternion qr = ragdoll.getRotation();
        const btQuaternion qa = animation.getRotation();
        // A quaternion and its negative are the same rotation; flipping the sign keeps the mix on
        // the shorter arc.
        const float bs = qr.dot(qa) < 0.0f ? -b : b;
        btQuaternion q(qr.x() * (1.0f - b) + qa.x() * bs, qr.y() * (1.0f - b) + qa.y() * bs,
                       qr.z() * (1.0f - b) + qa.z() * bs, qr.w() * (1.0f - b) + qa.w() * bs);
        q = q.length2() > 0.0f ? q.normalized() : btQuaternion::getIdentity();
        pose.local[i] = FromKit(btTransform(q, t));
    }
    // The loop changes local transforms only, so the model-space ones must be brought up to date.
    table.RefreshPoseModelSpace();
}
}  // namespace Havok
