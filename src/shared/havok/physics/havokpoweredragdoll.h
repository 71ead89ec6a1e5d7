#pragma once

// A ragdoll that pulls itself back into the animation over three phases: limp until phase 1,
// its joint motors ramping up between phases 1 and 2 while the limbs follow the root more and
// more, its root spun (when strong enough) around phases 0.9 to 2.5, and from phase 2.5 to 3
// its pose blended back into the animation, which owns the pose alone from phase 3 on. It
// never ends by itself; its owner destroys it through the world.
//
// Each joint is a six-axis joint with servo motors on its turning axes: before every fixed
// step of the world each motor's target becomes the joint's angle in the animation pose, its
// speed the time constant's share of the error a step (no faster than the recovery
// velocities allow) and its strength the maximum force of the phase.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/util/random.h"
#include "shared/havok/physics/havokragdoll.h"

namespace Havok
{
// Points (x, y) sorted by x, read as a polyline held flat beyond its ends.
struct RagdollCurve
{
    std::vector<std::pair<float, float>> points;

    // The first or last y beyond the ends; else, at the first point i with x(i) >= x, y(i)
    // when x(i) - x(i-1) < 0.0001, or the line between points i-1 and i.
    float Evaluate(float x) const;
};

class HavokPoweredRagdoll final : public IHavokRagdoll
{
public:
    static constexpr float kProportionalRecoveryVelocity = 3.0f;
    static constexpr float kConstantRecoveryVelocity = 0.8f;
    static constexpr float kInertiaFactor = 1.5f;

    // Times A and B set the phases; the seed starts the ragdoll's own generator (spin
    // direction and strength, bone weights).
    HavokPoweredRagdoll(const Phy::RagdollNode& owner, float timeA, float timeB, uint32_t seed);
    ~HavokPoweredRagdoll() override;

    void StartFromPose(const Math::Matrix43f& world, HavokEntitySlotTable& table) override;
    // The ragdoll's pose blended with the table's by the pose blend.
    void WritePose(const Math::Matrix43f& world, HavokEntitySlotTable& table) override;
    // Steers the root to the animation's root, spins it, sets the motors and lets the limbs
    // follow; always true.
    bool Update(const Math::Matrix43f& world, HavokEntitySlotTable& table, float dt) override;
    bool IsPowered() const override { return true; }
    RagdollInstance& GetRagdollInstance() override { return *m_instance; }
    // The motors' impulses for one fixed step.
    void BeforeFixedStep(float dt) override;

    // The phase (0 to 3) at a time since StartFromPose.
    float GetPhase(float time) const;
    float GetTime() const { return m_time; }
    float GetT1() const { return m_t1; }
    float GetT2() const { return m_t2; }
    float GetT3() const { return m_t3; }
    const RagdollCurve& GetMaxForceCurve() const { return m_maxForce; }
    const RagdollCurve& GetTimeConstantCurve() const { return m_timeConstant; }
    const RagdollCurve& GetLimbFollowCurve() const { return m_limbFollow; }
    const RagdollCurve& GetSpinBlendCurve() const { return m_spinBlend; }
    const RagdollCurve& GetSpinStrengthCurve() const { return m_spinStrength; }
    const Math::Vector3f& GetSpinDirection() const { return m_spinDirection; }
    const std::vector<float>& GetBoneWeights() const { return m_boneWeights; }
    float GetPoseBlend() const { return m_poseBlend; }
    // The motors' present maximum force and time constant (0 until phase 1).
    float GetMotorMaxForce() const { return m_motorMaxForce; }
    float GetMotorTimeConstant() const { return m_motorTimeConstant; }

private:
    // The root body's target in the world: the world transform after the mapped root.
    struct RootTarget
    {
        Math::Vector3f translation;
        Math::Quaternionf rotation;
    };
    RootTarget ComputeRootTarget(const Math::Matrix43f& world,
                                 const std::vector<Math::Matrix43f>& bodies) const;

    const Phy::RagdollNode* m_owner;
    std::unique_ptr<RagdollInstance> m_instance;
    Random m_random;
    RootTarget m_lastRootTarget;
    float m_time = 0.0f;
    float m_t1 = 0.0f;
    float m_t2 = 0.0f;
    float m_t3 = 0.0f;
    RagdollCurve m_maxForce;
    RagdollCurve m_timeConstant;
    RagdollCurve m_limbFollow;
    RagdollCurve m_spinBlend;
    RagdollCurve m_spinStrength;
    Math::Vector3f m_spinDirection{1.0f, 0.0f, 0.0f};
    std::vector<float> m_boneWeights;  // one per body of the ragdoll skeleton
    float m_poseBlend = 0.0f;
    // The motors: on while the maximum force is above 0, towards the bodies of the mapped
    // animation pose (model space).
    float m_motorMaxForce = 0.0f;
    float m_motorTimeConstant = 0.0f;
    std::vector<Math::Matrix43f> m_targetBodies;
};
}  // namespace Havok
