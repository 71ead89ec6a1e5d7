/*
 * Builds a ragdoll's Bullet bodies and joints from a description, carries poses between an
 * animated skeleton and those bodies, and drives the joints' motors towards target poses. Bodies,
 * names and rest transforms share one index, which the joints and the bone mapping also use. The
 * constructor ends by laying the bodies out as a tree, parents first, and MapFromAnimation and
 * OptimizeInertia rely on that order. Both mapping directions go through Resolve, which caches the
 * bone and body pairs for one skeleton. m_world is set from AddToWorld until RemoveFromWorld, and
 * the ragdoll keeps ownership of its bodies and joints throughout.
 */
#include "shared/havok/physics/ragdollinstance.h"

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/util/dictionary.h"
#include "shared/havok/animation/skeletonbinding.h"
#include "shared/havok/physics/havokentity.h"
#include "shared/havok/physics/kitconvert.h"

namespace Havok
{
namespace
{
// Ragdoll bodies come to rest like debris.
constexpr float kAngularDamping = 0.05f;

// The size test comes first because this form of std::equal reads as many characters from b as a
// has. The casts matter since tolower is undefined for negative char values.
bool EqualsNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y)
                      {
                          return std::tolower(static_cast<unsigned char>(x)) ==
                                 std::tolower(static_cast<unsigned char>(y));
                      });
}

// The skeleton's reference pose chained to model space.
std::vector<btTransform> ReferenceModel(const ReferencePose& skeleton)
{
    std::vector<btTransform> model(skeleton.local.size());
    for (size_t i = 0; i < model.size(); ++i)
    {
        model[i] = ToKit(skeleton.local[i]);
        const int32_t parent = skeleton.parents[i];
        // A parent is chained only when it comes earlier in the list, as its entry is then already
        // in model space. A bone with no such parent keeps its local transform as its model
        // transform.
        if (parent >= 0 && static_cast<size_t>(parent) < i)
        {
            model[i] = model[static_cast<size_t>(parent)] * model[i];
        }
    }
    return model;
}

// The bone whose matrix member is "bone:<name>", else -1.
int32_t FindBone(const ReferencePose& skeleton, const std::string& name)
{
    Dictionary::Key key;
    // Text the dictionary does not know cannot be the key of a member, so the search ends early.
    if (!Dictionary::Instance().FindKey(("bone:" + name).c_str(), key))
    {
        return -1;
    }
    for (size_t i = 0; i < skeleton.memberNames.size(); ++i)
    {
        if (skeleton.memberNames[i] == key)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// The six-axis joint's turning range about each frame axis; a lower limit above the upper
// one leaves the axis free, equal limits lock it.
constexpr float kFreeLower = 1.0f;
constexpr float kFreeUpper = 0.0f;
// The middle axis of the joint's angles must stay within a quarter turn.
constexpr float kMaxMiddleSpan = 1.5f;

// Makes one joint, or null for a kind it does not know. Bits 0, 1 and 2 of motorAxes tell
// DriveJoint which turns about x, y and z it may power. The joint refers to both bodies without
// owning them, so they must outlive it.
std::unique_ptr<btTypedConstraint> MakeJoint(const Phy::ConstraintDescription& data, btRigidBody& a,
                                             btRigidBody& b, RagdollInstance::Joints style,
                                             uint32_t& motorAxes)
{
    const btTransform frameA = AxisFrame(data.pivotA, data.axisA);
    const btTransform frameB = AxisFrame(data.pivotB, data.axisB);
    motorAxes = 0;
    // A free cone gets Bullet's own cone joint. A powered one takes the six-axis joint below, the
    // only type DriveJoint sets motors on.
    if (data.kind == Phy::ConstraintKind::ConeTwist && style == RagdollInstance::Joints::Free)
    {
        auto cone = std::make_unique<btConeTwistConstraint>(a, b, frameA, frameB);
        cone->setLimit(data.swingSpan1, data.swingSpan2, data.twistSpan);
        return cone;
    }
    // Balls and hinges: the pivots held together; a hinge turns about the frames' x axis only.
    auto joint = std::make_unique<btGeneric6DofSpring2Constraint>(a, b, frameA, frameB);
    joint->setLinearLowerLimit(btVector3(0.0f, 0.0f, 0.0f));
    joint->setLinearUpperLimit(btVector3(0.0f, 0.0f, 0.0f));
    switch (data.kind)
    {
        case Phy::ConstraintKind::Ball:
            joint->setAngularLowerLimit(btVector3(kFreeLower, kFreeLower, kFreeLower));
            joint->setAngularUpperLimit(btVector3(kFreeUpper, kFreeUpper, kFreeUpper));
            motorAxes = 7;
            break;
        case Phy::ConstraintKind::Hinge:
            joint->setAngularLowerLimit(btVector3(kFreeLower, 0.0f, 0.0f));
            joint->setAngularUpperLimit(btVector3(kFreeUpper, 0.0f, 0.0f));
            motorAxes = 1;
            break;
        case Phy::ConstraintKind::LimitedHinge:
            // By the six-axis rule, a minAngle above maxAngle leaves the hinge unlimited, and
            // equal angles lock it.
            joint->setAngularLowerLimit(btVector3(data.minAngle, 0.0f, 0.0f));
            joint->setAngularUpperLimit(btVector3(data.maxAngle, 0.0f, 0.0f));
            motorAxes = 1;
            break;
        case Phy::ConstraintKind::ConeTwist:
        {
            // The twist about x, the two swings about y and z.
            const float twist = std::clamp(data.twistSpan, 0.0f, SIMD_PI);
            // A span of 2.0 becomes 1.5 radians, about 86 degrees, while a negative span becomes 0
            // and locks the axis.
            const float swing1 = std::clamp(data.swingSpan1, 0.0f, kMaxMiddleSpan);
            const float swing2 = std::clamp(data.swingSpan2, 0.0f, SIMD_PI);
            joint->setAngularLowerLimit(btVector3(-twist, -swing1, -swing2));
            joint->setAngularUpperLimit(btVector3(twist, swing1, swing2));
            // Only axes that can turn get a motor: twist 0.5, swing1 0 and swing2 0.3 give 1 | 0 |
            // 4 = 5, so x and z are driven and y stays locked.
            motorAxes =
                (twist > 0.0f ? 1u : 0u) | (swing1 > 0.0f ? 2u : 0u) | (swing2 > 0.0f ? 4u : 0u);
            break;
        }
        default:
            return nullptr;
    }
    // With no motor bits set, DriveJoint returns at once for this joint.
    if (style == RagdollInstance::Joints::Free)
    {
        motorAxes = 0;
    }
    return joint;
}
}  // namespace

// A body without a shape is left out, and since the three body lists grow together, indices count
// only the bodies kept. Joints look their bodies up by name, so all bodies must be made first; a
// joint naming a body left out is dropped as well. BuildTree needs the finished joints and comes
// last.
RagdollInstance::RagdollInstance(const Phy::RagdollDescription& description, Joints style)
    : m_pairs(description.mappings)
{
    for (const Phy::BodyDescription& body : description.system.bodies)
    {
        OwnedBody owned;
        owned.shape = MakeBodyShape(body);
        if (owned.shape == nullptr)
        {
            continue;
        }
        // A mass that is NaN, infinite, zero or negative becomes 0, which Bullet takes as a body
        // that cannot move; 5.0e7 is cut to 1.0e6.
        const float mass =
            std::isfinite(body.mass) && body.mass > 0.0f ? std::min(body.mass, 1.0e6f) : 0.0f;
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (mass > 0.0f)
        {
            owned.shape->calculateLocalInertia(mass, inertia);
        }
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, owned.shape.get(), inertia);
        info.m_friction = body.friction;
        info.m_restitution = body.restitution;
        info.m_angularDamping = kAngularDamping;
        // The body has no motion state, so Bullet takes its starting place from this transform.
        info.m_startWorldTransform = ToKit(Phy::BodyTransformOf(body));
        owned.body = std::make_unique<btRigidBody>(info);
        // The user index carries the collision layer, which AddToWorld and SetBodyFixed hand to
        // Bullet as the filter group.
        owned.body->setUserIndex(
            static_cast<int>(mass > 0.0f ? Phy::kLayerDynamic : Phy::kLayerFixed));
        m_bodies.push_back(
            std::make_unique<Entity>(std::move(owned), nullptr, Dictionary::Key::INVALID));
        m_names.push_back(body.name);
        m_rest.push_back(Phy::BodyTransformOf(body));
    }
    for (const Phy::ConstraintDescription& data : description.system.constraints)
    {
        const int32_t a = FindBody(data.bodyA);
        const int32_t b = FindBody(data.bodyB);
        if (a < 0 || b < 0 || a == b)
        {
            continue;
        }
        Joint joint;
        joint.kit = MakeJoint(data, *GetBody(static_cast<size_t>(a))->GetBody(),
                              *GetBody(static_cast<size_t>(b))->GetBody(), style, joint.motorAxes);
        if (joint.kit == nullptr)
        {
            continue;
        }
        joint.bodyA = a;
        joint.bodyB = b;
        m_joints.push_back(std::move(joint));
    }
    BuildTree();
}

// Bullet's world keeps plain pointers to the bodies and joints, so they leave it before they are
// freed. The world must still exist here unless RemoveFromWorld ran earlier.
RagdollInstance::~RagdollInstance()
{
    RemoveFromWorld();
}

int32_t RagdollInstance::FindBody(const std::string& name) const
{
    for (size_t i = 0; i < m_names.size(); ++i)
    {
        if (m_names[i] == name)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Differs from FindBody, which joints and bone pairs use, only in ignoring case. In both, the
// first of several equal names wins and -1 means none.
int32_t RagdollInstance::FindBodyNoCase(const std::string& name) const
{
    for (size_t i = 0; i < m_names.size(); ++i)
    {
        if (EqualsNoCase(m_names[i], name))
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void RagdollInstance::BuildTree()
{
    // Breadth first along the joints from the first body; bodies no joint reaches start trees
    // of their own, in body order.
    const size_t count = m_bodies.size();
    m_parents.assign(count, -1);
    m_order.clear();
    std::vector<bool> seen(count, false);
    for (size_t root = 0; root < count; ++root)
    {
        if (seen[root])
        {
            continue;
        }
        seen[root] = true;
        // m_order doubles as the queue, and head starts at this tree's root. With bodies 0 to 3
        // and joints 0-2 and 2-1, the order becomes 0, 2, 1, 3 and the parents of bodies 0 to 3
        // become -1, 2, 0, -1.
        size_t head = m_order.size();
        m_order.push_back(static_cast<int32_t>(root));
        while (head < m_order.size())
        {
            const int32_t body = m_order[head++];
            for (const Joint& joint : m_joints)
            {
                const int32_t other = joint.bodyA == body   ? joint.bodyB
                                      : joint.bodyB == body ? joint.bodyA
                                                            : -1;
                if (other >= 0 && !seen[static_cast<size_t>(other)])
                {
                    seen[static_cast<size_t>(other)] = true;
                    m_parents[static_cast<size_t>(other)] = body;
                    m_order.push_back(other);
                }
            }
        }
    }
}

void RagdollInstance::AddToWorld(btDiscreteDynamicsWorld& world)
{
    // A ragdoll already in a world leaves it first, so no body or joint is added twice.
    RemoveFromWorld();
    m_world = &world;
    for (const auto& entity : m_bodies)
    {
        btRigidBody* body = entity->GetBody();
        // The group is read from the user index at this moment, so the layer must be set before
        // the body is added. A mask of -1 has every bit set.
        world.addRigidBody(body, body->getUserIndex(), -1);
        body->activate(true);
    }
    for (Joint& joint : m_joints)
    {
        // The second argument turns off collision between the two jointed bodies, whose shapes may
        // overlap at the joint.
        world.addConstraint(joint.kit.get(), true);
    }
}

void RagdollInstance::RemoveFromWorld()
{
    if (m_world == nullptr)
    {
        return;
    }
    for (size_t i = 0; i < m_bodies.size(); ++i)
    {
        RemoveBodyFromWorld(i);
    }
    // Cleared last, since RemoveBodyFromWorld does nothing once m_world is null.
    m_world = nullptr;
}

// Takes out one body with the joints that hold it, while the rest of the ragdoll stays. The joints
// go first, as Bullet would otherwise go on solving them against a body it no longer steps. They
// remain in m_joints, so a later AddToWorld puts them back.
void RagdollInstance::RemoveBodyFromWorld(size_t i)
{
    if (m_world == nullptr)
    {
        return;
    }
    btRigidBody* body = GetBody(i)->GetBody();
    for (Joint& joint : m_joints)
    {
        if (joint.bodyA == static_cast<int32_t>(i) || joint.bodyB == static_cast<int32_t>(i))
        {
            // Removing a joint twice is harmless: the kit finds it no more.
            m_world->removeConstraint(joint.kit.get());
        }
    }
    if (body->isInWorld())
    {
        m_world->removeRigidBody(body);
    }
}

bool RagdollInstance::IsFirstBodyInWorld() const
{
    return m_world != nullptr && !m_bodies.empty() && m_bodies[0]->IsInWorld();
}

// The cached mapping is known by the skeleton's address and bone count, so a skeleton's names and
// reference pose must not change while it is in use. In the result, -1 marks a body without a bone
// or a bone without a body; pairs naming an unknown bone or body are passed over.
const RagdollInstance::Mapping& RagdollInstance::Resolve(const ReferencePose& skeleton)
{
    Mapping& m = m_mapping;
    if (m.skeleton == &skeleton && m.bodyOfBone.size() == skeleton.GetBoneCount())
    {
        return m;
    }
    m.skeleton = &skeleton;
    const std::vector<btTransform> reference = ReferenceModel(skeleton);
    const size_t bones = skeleton.GetBoneCount();
    m.boneOfBody.assign(m_bodies.size(), -1);
    m.bodyOffset.assign(m_bodies.size(), Math::Matrix43f::Identity());
    m.bodyOfBone.assign(bones, -1);
    m.boneOffset.assign(bones, Math::Matrix43f::Identity());
    for (size_t which = 0; which < m_pairs.size() && which < 2; ++which)
    {
        for (const Phy::BoneBodyPair& pair : m_pairs[which])
        {
            const int32_t bone = FindBone(skeleton, pair.bone);
            const int32_t body = FindBody(pair.body);
            if (bone < 0 || body < 0)
            {
                continue;
            }
            // body = bone x offset in the rest pose.
            const btTransform offset = reference[static_cast<size_t>(bone)].inverse() *
                                       ToKit(m_rest[static_cast<size_t>(body)]);
            // The first list of pairs says which bone places a body, the second which body places
            // a bone. The first pair for a body or bone wins and later ones are ignored.
            if (which == 0 && m.boneOfBody[static_cast<size_t>(body)] < 0)
            {
                m.boneOfBody[static_cast<size_t>(body)] = bone;
                m.bodyOffset[static_cast<size_t>(body)] = FromKit(offset);
            }
            else if (which == 1 && m.bodyOfBone[static_cast<size_t>(bone)] < 0)
            {
                m.bodyOfBone[static_cast<size_t>(bone)] = body;
                // Solved for the bone, the relation is bone = body x inverse offset. Without
                // rotation, a bone at height 1.0 and a body at 1.3 give an offset of 0.3, stored
                // here as -0.3.
                m.boneOffset[static_cast<size_t>(bone)] = FromKit(offset.inverse());
            }
        }
    }
    return m;
}

std::vector<int32_t> RagdollInstance::GetDrivingBones(const ReferencePose& skeleton)
{
    return Resolve(skeleton).boneOfBody;
}

void RagdollInstance::MapFromAnimation(const ReferencePose& skeleton,
                                       const std::vector<Math::Matrix43f>& model,
                                       std::vector<Math::Matrix43f>& bodies)
{
    const Mapping& m = Resolve(skeleton);
    bodies.assign(m_bodies.size(), Math::Matrix43f::Identity());
    // Walking the tree order means a parent's transform is ready before a child without a bone
    // builds on it.
    for (const int32_t index : m_order)
    {
        const auto i = static_cast<size_t>(index);
        const int32_t bone = m.boneOfBody[i];
        if (bone >= 0 && static_cast<size_t>(bone) < model.size())
        {
            bodies[i] = FromKit(ToKit(model[static_cast<size_t>(bone)]) * ToKit(m.bodyOffset[i]));
        }
        else if (m_parents[i] >= 0)
        {
            const auto parent = static_cast<size_t>(m_parents[i]);
            // The child keeps its rest place relative to its parent. Without rotation, rest
            // heights of 1.0 and 1.5 and a parent now at 3.0 put the child at 3.5.
            const btTransform restToParent = ToKit(m_rest[parent]).inverse() * ToKit(m_rest[i]);
            bodies[i] = FromKit(ToKit(bodies[parent]) * restToParent);
        }
        else
        {
            bodies[i] = m_rest[i];
        }
    }
}

// Bones with a body take their model transform from it and get a matching local one; the others
// keep their local transform and follow their parent. Model transforms are filled in from the
// front, so a parent counts only if it has a lower index than its child. Bones beyond the shorter
// of skeleton and pose are not computed.
void RagdollInstance::MapToAnimation(const ReferencePose& skeleton,
                                     const std::vector<Math::Matrix43f>& bodies, SkeletonPose& pose)
{
    const Mapping& m = Resolve(skeleton);
    const size_t bones = std::min<size_t>(skeleton.GetBoneCount(), pose.local.size());
    pose.model.resize(pose.local.size());
    pose.flags.resize(pose.local.size(), 0);
    for (size_t i = 0; i < bones; ++i)
    {
        const int32_t parent = skeleton.parents[i];
        const bool hasParent = parent >= 0 && static_cast<size_t>(parent) < i;
        const int32_t body = m.bodyOfBone[i];
        if (body >= 0 && static_cast<size_t>(body) < bodies.size())
        {
            const btTransform model =
                ToKit(bodies[static_cast<size_t>(body)]) * ToKit(m.boneOffset[i]);
            pose.model[i] = FromKit(model);
            // Local is the parent's inverse times model: without rotation, a parent at x = 2 and a
            // bone at x = 5 give a local x of 3.
            pose.local[i] =
                hasParent
                    ? FromKit(ToKit(pose.model[static_cast<size_t>(parent)]).inverse() * model)
                    : pose.model[i];
            pose.flags[i] = SkeletonPose::kModelSet;
        }
        else
        {
            pose.model[i] =
                hasParent
                    ? FromKit(ToKit(pose.model[static_cast<size_t>(parent)]) * ToKit(pose.local[i]))
                    : pose.local[i];
            pose.flags[i] = 0;
        }
    }
}

void RagdollInstance::SetPoseModelSpace(const std::vector<Math::Matrix43f>& bodies,
                                        const Math::Matrix43f& world)
{
    const btTransform place = ToKit(world);
    for (size_t i = 0; i < m_bodies.size() && i < bodies.size(); ++i)
    {
        btRigidBody* body = GetBody(i)->GetBody();
        const btTransform t = place * ToKit(bodies[i]);
        body->setWorldTransform(t);
        // Bullet feeds motion states from the interpolation transform, so it has to move along or
        // the old place could show up again. Velocities are left as they were.
        body->setInterpolationWorldTransform(t);
        if (body->getMotionState() != nullptr)
        {
            body->getMotionState()->setWorldTransform(t);
        }
        body->activate(true);
    }
    if (m_world != nullptr)
    {
        for (const auto& entity : m_bodies)
        {
            // Refreshing the bounds lets queries made before the next step find the body in its
            // new place. Only a body in the world has a broadphase entry to refresh.
            if (entity->IsInWorld())
            {
                m_world->updateSingleAabb(entity->GetBody());
            }
        }
    }
}

void RagdollInstance::GetPoseModelSpace(const Math::Matrix43f& world,
                                        std::vector<Math::Matrix43f>& bodies) const
{
    // Undoes the placement of SetPoseModelSpace: given the same world matrix, it returns the poses
    // set there until the bodies move.
    const btTransform inverse = ToKit(world).inverse();
    bodies.resize(m_bodies.size());
    for (size_t i = 0; i < m_bodies.size(); ++i)
    {
        bodies[i] = FromKit(inverse * GetBody(i)->GetBody()->getWorldTransform());
    }
}

// Raises the small axes of each movable body's inertia so that thin parts and light children turn
// less abruptly in the solver. The floor is the larger of the body's own greatest axis and its
// parent's least axis, each divided by factor. With factor 10, a body of (0.02, 0.5, 1.0) under a
// parent whose least axis is 2.0 gets max(0.1, 0.2) = 0.2 and becomes (0.2, 0.5, 1.0).
void RagdollInstance::OptimizeInertia(float factor)
{
    // Written as a negation so that NaN is turned away along with factors below 1.
    if (!(factor >= 1.0f))
    {
        return;
    }
    std::vector<btVector3> inertia(m_bodies.size());
    for (const int32_t index : m_order)
    {
        const auto i = static_cast<size_t>(index);
        btRigidBody* body = GetBody(i)->GetBody();
        // A fixed body has no inverse mass to divide by below; its zero entry gives its children
        // no floor from the parent's side.
        if (body->getInvMass() <= 0.0f)
        {
            inertia[i] = btVector3(0.0f, 0.0f, 0.0f);
            continue;
        }
        btVector3 d = body->getLocalInertia();
        const float floorOwn = d.maxAxis() >= 0 ? d[d.maxAxis()] / factor : 0.0f;
        float floorParent = 0.0f;
        if (m_parents[i] >= 0)
        {
            const btVector3& p = inertia[static_cast<size_t>(m_parents[i])];
            floorParent = p[p.minAxis()] / factor;
        }
        const float least = std::max(floorOwn, floorParent);
        d.setMax(btVector3(least, least, least));
        inertia[i] = d;
        // The mass stays the same and only the inertia changes; the world-space tensor derived
        // from it is then brought up to date.
        body->setMassProps(1.0f / body->getInvMass(), d);
        body->updateInertiaTensor();
    }
}

// Sets one joint's motors for the coming step. Only the pose of targetB relative to targetA
// counts, so the targets need not stand where the ragdoll does. A maxForce of zero or less
// switches the motors off. The index is not checked and must name an existing joint.
void RagdollInstance::DriveJoint(size_t index, const Math::Matrix43f& targetA,
                                 const Math::Matrix43f& targetB, float maxForce,
                                 float (*speed)(float, float, float), float timeConstant, float dt)
{
    Joint& joint = m_joints[index];
    if (joint.motorAxes == 0 || joint.kit->getConstraintType() != D6_SPRING_2_CONSTRAINT_TYPE)
    {
        return;
    }
    auto& six = static_cast<btGeneric6DofSpring2Constraint&>(*joint.kit);
    const bool on = maxForce > 0.0f;
    const btTransform& a =
        GetBody(static_cast<size_t>(joint.bodyA))->GetBody()->getWorldTransform();
    const btTransform& b =
        GetBody(static_cast<size_t>(joint.bodyB))->GetBody()->getWorldTransform();
    btVector3 target(0.0f, 0.0f, 0.0f);
    btVector3 current(0.0f, 0.0f, 0.0f);
    if (on)
    {
        // The joint's own angles of the target: B placed against A as the targets stand.
        six.calculateTransforms(a, a * (ToKit(targetA).inverse() * ToKit(targetB)));
        for (int i = 0; i < 3; ++i)
        {
            target[i] = six.getAngle(i);
        }
        // Both calls overwrite the angles stored in the joint, so the target's are copied out
        // first. The real transforms come second, which leaves the joint describing where its
        // bodies are.
        six.calculateTransforms(a, b);
        for (int i = 0; i < 3; ++i)
        {
            current[i] = six.getAngle(i);
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        if ((joint.motorAxes & (1u << i)) == 0)
        {
            continue;
        }
        // Bullet numbers the six axes with the three shifts first, so the turns about x, y and z
        // are 3, 4 and 5.
        six.enableMotor(3 + i, on);
        six.setServo(3 + i, on);
        if (on)
        {
            six.setServoTarget(3 + i, target[i]);
            // The callback turns the remaining angle into a speed: target 0.5 and current 0.2 hand
            // it 0.3.
            six.setTargetVelocity(3 + i, speed(target[i] - current[i], timeConstant, dt));
            six.setMaxMotorForce(3 + i, maxForce);
        }
    }
}

void RagdollInstance::ClampAngularVelocity(float limit)
{
    for (const auto& entity : m_bodies)
    {
        btRigidBody* body = entity->GetBody();
        const float speed = body->getAngularVelocity().length();
        if (speed > limit)
        {
            // Scaling keeps the axis of the turn: with a limit of 0.8, a speed of 2.0 is
            // multiplied by 0.4.
            body->setAngularVelocity(body->getAngularVelocity() * (limit / speed));
        }
    }
}

// Turns a body into an immovable one in place, while its joints stay attached. A body in the world
// is taken out and added again, because Bullet reads the filter group and decides whether a body
// is static at the moment it is added.
void RagdollInstance::SetBodyFixed(size_t i)
{
    Entity& entity = *GetBody(i);
    btRigidBody* body = entity.GetBody();
    const bool inWorld = m_world != nullptr && body->isInWorld();
    if (inWorld)
    {
        m_world->removeRigidBody(body);
    }
    const btVector3 zero(0.0f, 0.0f, 0.0f);
    body->setMassProps(0.0f, zero);
    // The kinematic and static flags exclude each other here, so one is cleared as the other is
    // set.
    body->setCollisionFlags((body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT) |
                            btCollisionObject::CF_STATIC_OBJECT);
    body->setLinearVelocity(zero);
    body->setAngularVelocity(zero);
    // The layer has to change before the body is added again below, where it becomes the filter
    // group.
    body->setUserIndex(static_cast<int>(Phy::kLayerFixed));
    entity.SetMotionModeField(Phy::kMotionFixed);
    if (inWorld)
    {
        m_world->addRigidBody(body, body->getUserIndex(), -1);
    }
}
}  // namespace Havok
