#pragma once

// One ragdoll in the kit: the bodies made from a ragdoll description (each a Havok::Entity of
// its own, so contacts, phantoms and impulses see it like any body), the joints between them,
// the ragdoll skeleton (one bone per body, its parent the body on the way to the first body
// along the joints) and the two bone-to-body mappings resolved against an animation skeleton.
//
// The mapping rule: each body keeps the offset to its bone that it has in the rest pose (the
// body's place in the description against the bone's reference pose in model space). A body
// follows its bone as bone x offset; a bone follows its body as body x offset^-1. A body no
// bone drives keeps its rest offset to its parent body; a bone no body drives keeps its local
// transform of the pose it is written into.
//
// Main thread (the presentation's), like the world.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "shared/havok/physicsblueprintfile.h"

class btDiscreteDynamicsWorld;
class btTypedConstraint;

namespace Havok
{
class Entity;
struct ReferencePose;
struct SkeletonPose;

class RagdollInstance
{
public:
    // A joint of the instance: the kit constraint and the bodies it joins; a powered joint
    // is a six-axis joint whose free or limited turning axes (bits 0 to 2: x, y, z of its
    // frames) can be driven by servo motors.
    struct Joint
    {
        std::unique_ptr<btTypedConstraint> kit;
        int32_t bodyA = -1;
        int32_t bodyB = -1;
        uint32_t motorAxes = 0;
    };

    enum class Joints
    {
        Free,     // cone-twist joints as described, balls and hinges as six-axis joints
        Powered,  // every joint a six-axis joint with motors (a cone's spans as axis limits)
    };

    // Bodies at their rest places (the asset's space as the world); joints whose bodies are
    // not both found, or whose kind cannot be made, are left out.
    explicit RagdollInstance(const Phy::RagdollDescription& description,
                             Joints joints = Joints::Free);
    ~RagdollInstance();
    RagdollInstance(const RagdollInstance&) = delete;
    RagdollInstance& operator=(const RagdollInstance&) = delete;

    // Bodies and joints.
    size_t GetBodyCount() const { return m_bodies.size(); }
    Entity* GetBody(size_t i) const { return m_bodies[i].get(); }
    const std::string& GetBodyName(size_t i) const { return m_names[i]; }
    // The first body whose name equals the text without regard to case, else -1.
    int32_t FindBodyNoCase(const std::string& name) const;
    const std::vector<Joint>& GetJoints() const { return m_joints; }
    // The ragdoll skeleton: per body its parent body (-1 for roots), and the bodies in an
    // order that visits every parent before its children.
    const std::vector<int32_t>& GetParents() const { return m_parents; }
    const std::vector<int32_t>& GetTreeOrder() const { return m_order; }

    // In the kit world: bodies, then joints (linked bodies never collide); and out again.
    void AddToWorld(btDiscreteDynamicsWorld& world);
    // Takes what of it is still in the world out; the world is forgotten.
    void RemoveFromWorld();
    // The body and every joint at it leave the world (a body gone out of the world's box).
    void RemoveBodyFromWorld(size_t i);
    bool IsFirstBodyInWorld() const;
    btDiscreteDynamicsWorld* GetKitWorld() const { return m_world; }

    // Pose transfer. Body transforms in model space (relative to the world transform given).
    // From the animation pose (model space) of the skeleton: every body by the first mapping.
    void MapFromAnimation(const ReferencePose& skeleton, const std::vector<Math::Matrix43f>& model,
                          std::vector<Math::Matrix43f>& bodies);
    // Into the pose over the skeleton by the second mapping: driven bones get their model
    // transform (flagged as set) and the local one derived from their parent; the others keep
    // their local transform and are chained again.
    void MapToAnimation(const ReferencePose& skeleton, const std::vector<Math::Matrix43f>& bodies,
                        SkeletonPose& pose);
    // Bodies placed at world x model (velocities kept), and read back.
    void SetPoseModelSpace(const std::vector<Math::Matrix43f>& bodies,
                           const Math::Matrix43f& world);
    void GetPoseModelSpace(const Math::Matrix43f& world,
                           std::vector<Math::Matrix43f>& bodies) const;
    // The bone of the skeleton each body follows (first mapping), -1 for none.
    std::vector<int32_t> GetDrivingBones(const ReferencePose& skeleton);

    // Evens out the inertias so that the joints stay stable: walking the skeleton from the
    // roots, each principal inertia of a body is raised to at least its largest one / factor,
    // and to at least its parent's smallest one / factor. Masses are kept.
    void OptimizeInertia(float factor);
    // Motors of a powered joint: each motor axis is driven towards the angle the joint has
    // when its bodies stand as `targetA` and `targetB` (model space) do, at `speed(error)`,
    // with at most `maxForce`; off for every axis when maxForce is not above 0.
    void DriveJoint(size_t joint, const Math::Matrix43f& targetA, const Math::Matrix43f& targetB,
                    float maxForce, float (*speed)(float error, float timeConstant, float dt),
                    float timeConstant, float dt);
    // Every body turning faster than the limit (radians a second) is slowed to it.
    void ClampAngularVelocity(float limit);
    // The body becomes fixed where it stands (taken out of and put back into the world).
    void SetBodyFixed(size_t i);

private:
    struct Mapping
    {
        const ReferencePose* skeleton = nullptr;
        // Per body (first mapping): the bone that drives it, and the body's offset to it.
        std::vector<int32_t> boneOfBody;
        std::vector<Math::Matrix43f> bodyOffset;
        // Per bone (second mapping): the body that drives it, and the bone's offset to it.
        std::vector<int32_t> bodyOfBone;
        std::vector<Math::Matrix43f> boneOffset;
    };
    const Mapping& Resolve(const ReferencePose& skeleton);
    int32_t FindBody(const std::string& name) const;
    void BuildTree();

    std::vector<std::unique_ptr<Entity>> m_bodies;
    std::vector<std::string> m_names;
    std::vector<Math::Matrix43f> m_rest;  // each body in the asset's space
    std::vector<Joint> m_joints;
    std::vector<int32_t> m_parents;
    std::vector<int32_t> m_order;
    std::vector<std::vector<Phy::BoneBodyPair>> m_pairs;  // the two mappings as described
    Mapping m_mapping;
    btDiscreteDynamicsWorld* m_world = nullptr;
};
}  // namespace Havok
