/*
 * Wraps Bullet rigid bodies and joints for the engine's physics layer, converting vectors and
 * transforms with ToKit and FromKit on the way in and out. An Entity owns its body and is found
 * again from a Bullet object through the body's user pointer. A Constraint registers itself in the
 * lists of both its entities when its Bullet joint is created, and whichever side goes first
 * undoes that link, so neither keeps a pointer to the other. ApplyKeyframe drives a body towards a
 * stored target by velocity instead of placing it there.
 */
#include "shared/havok/physics/havokentity.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btTransformUtil.h>

#include <algorithm>

#include "shared/havok/havokblueprintnodes.h"
#include "shared/havok/physics/kitconvert.h"

namespace Havok
{
// Defaulted in this file, where the Bullet types are complete, as destroying the held objects
// requires.
OwnedBody::OwnedBody() = default;
OwnedBody::OwnedBody(OwnedBody&&) noexcept = default;
OwnedBody& OwnedBody::operator=(OwnedBody&&) noexcept = default;
OwnedBody::~OwnedBody() = default;

Entity::Entity(OwnedBody body, const Phy::RigidBodyNode* owner, Dictionary::Key collisionGroup)
    : Phy::Entity(owner, collisionGroup), m_body(std::move(body))
{
    // The body is used at once, so the caller has to pass one that is not null.
    btRigidBody* kit = m_body.body.get();
    kit->setUserPointer(this);
    // Bullet stores the inverse mass, with 0 for a body that cannot be pushed: 0.25 gives a mass
    // of 4, and 0 gives 0, which marks the entity as created fixed.
    m_dynamicMass = kit->getInvMass() > 0.0f ? 1.0f / kit->getInvMass() : 0.0f;
    m_createdFixed = m_dynamicMass <= 0.0f;
    // Tested before the static case because a kinematic body without mass can carry both Bullet
    // flags.
    if (kit->isKinematicObject())
    {
        m_motionMode = Phy::kMotionKeyframed;
    }
    else if (kit->isStaticObject())
    {
        m_motionMode = Phy::kMotionFixed;
    }
    else
    {
        m_motionMode = Phy::kMotionDynamic;
    }
}

Entity::~Entity()
{
    // The world took the kit constraints out of its world before; the joints forget us.
    while (!m_constraints.empty())
    {
        // ForgetEntity takes the joint out of this list, which is what makes the loop end.
        m_constraints.back()->ForgetEntity(this);
    }
    if (m_body.body != nullptr)
    {
        m_body.body->setUserPointer(nullptr);
    }
}

OwnedBody Entity::ReleaseBody()
{
    if (m_body.body != nullptr)
    {
        // Cleared before the body is handed over, so FromObject no longer leads from it to this
        // entity.
        m_body.body->setUserPointer(nullptr);
    }
    // The entity has no body from here on. IsInWorld and Stop allow for that; the plain getters
    // and setters do not test for it.
    return std::move(m_body);
}

uint32_t Entity::GetCollisionWord() const
{
    return static_cast<uint32_t>(m_body.body->getUserIndex());
}

void Entity::SetCollisionWord(uint32_t word)
{
    m_body.body->setUserIndex(static_cast<int>(word));
}

bool Entity::IsSleeping() const
{
    // Bullet also calls a body inactive when its simulation is disabled, so that counts as
    // sleeping here too.
    return !m_body.body->isActive();
}

Entity* Entity::FromObject(const btCollisionObject* object)
{
    // Other kinds of collision object may use their user pointer for something else, so only rigid
    // bodies are cast. The answer is also null once the entity has let go of its body.
    if (object == nullptr || object->getInternalType() != btCollisionObject::CO_RIGID_BODY)
    {
        return nullptr;
    }
    return static_cast<Entity*>(object->getUserPointer());
}

float Entity::GetMass() const
{
    // The current mass, read from the body, whereas m_dynamicMass keeps the value from
    // construction.
    const float inverse = m_body.body->getInvMass();
    return inverse > 0.0f ? 1.0f / inverse : 0.0f;
}

void Entity::GetTransform(Math::Matrix43f& out) const
{
    out = FromKit(m_body.body->getWorldTransform());
}

void Entity::GetCenterOfMass(Math::Vector3f& out) const
{
    out = FromKit(m_body.body->getCenterOfMassPosition());
}

void Entity::GetLinearVelocity(Math::Vector3f& out) const
{
    out = FromKit(m_body.body->getLinearVelocity());
}

void Entity::GetAngularVelocity(Math::Vector3f& out) const
{
    out = FromKit(m_body.body->getAngularVelocity());
}

void Entity::SetLinearVelocity(const Math::Vector3f& v)
{
    // Bullet does not move a sleeping body, so it is woken before the new velocity is set. Passing
    // true forces this for static and kinematic bodies as well.
    m_body.body->activate(true);
    m_body.body->setLinearVelocity(ToKit(v));
}

void Entity::SetAngularVelocity(const Math::Vector3f& v)
{
    m_body.body->activate(true);
    m_body.body->setAngularVelocity(ToKit(v));
}

bool Entity::IsInWorld() const
{
    return m_body.body != nullptr && m_body.body->isInWorld();
}

void Entity::SetRotationAndPosition(const Math::Quaternionf& q, const Math::Vector3f& p)
{
    btQuaternion rotation(q.x, q.y, q.z, q.w);
    if (rotation.length2() > 0.0f)
    {
        rotation.normalize();
    }
    m_body.body->setWorldTransform(btTransform(rotation, ToKit(p)));
}

void Entity::SetTransform(const Math::Matrix43f& transform)
{
    // Only places the body: unlike the velocity and impulse calls, it neither wakes it nor changes
    // its velocity.
    m_body.body->setWorldTransform(ToKit(transform));
}

void Entity::ApplyPointImpulse(const Math::Vector3f& impulse, const Math::Vector3f& point,
                               bool pointRelative)
{
    btRigidBody* body = m_body.body.get();
    body->activate(true);
    // Bullet wants the lever arm from the centre of mass. With the centre at (5, 0, 0), the
    // relative point (1, 0, 0) and the world point (6, 0, 0) both give the arm (1, 0, 0). A
    // relative point is in world axes and is not turned with the body.
    const btVector3 world =
        pointRelative ? ToKit(point) + body->getCenterOfMassPosition() : ToKit(point);
    body->applyImpulse(ToKit(impulse), world - body->getCenterOfMassPosition());
}

void Entity::ApplyLinearImpulse(const Math::Vector3f& impulse)
{
    m_body.body->activate(true);
    m_body.body->applyCentralImpulse(ToKit(impulse));
}

void Entity::ApplyAngularImpulse(const Math::Vector3f& impulse)
{
    m_body.body->activate(true);
    m_body.body->applyTorqueImpulse(ToKit(impulse));
}

void Entity::Stop()
{
    if (m_body.body == nullptr)
    {
        return;
    }
    m_body.body->activate(true);
    m_body.body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
    m_body.body->activate(true);
    m_body.body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
}

void Entity::ApplyKeyframe(float dt)
{
    // The velocity below is the remaining distance divided by dt, so a step of almost no length is
    // skipped.
    if (dt < 0.000001f)
    {
        return;
    }
    btRigidBody* body = m_body.body.get();
    const btTransform& current = body->getWorldTransform();
    const btVector3 targetPosition = ToKit(m_targetPosition);
    const btQuaternion targetRotation(m_targetRotation.x, m_targetRotation.y, m_targetRotation.z,
                                      m_targetRotation.w);
    if (m_motionMode == Phy::kMotionKeyframed)
    {
        const btQuaternion rotation = current.getRotation();
        const btQuaternion delta(
            targetRotation.x() - rotation.x(), targetRotation.y() - rotation.y(),
            targetRotation.z() - rotation.z(), targetRotation.w() - rotation.w());
        // Both limits are on squared lengths, so a keyframed body within about 0.03 units of its
        // target counts as arrived, provided its rotation matches as closely.
        if ((targetPosition - current.getOrigin()).length2() < 0.001f && delta.length2() < 0.001f)
        {
            // A body that has arrived and sleeps is left alone; waking it each step would keep it
            // from ever resting.
            if (!body->isActive())
            {
                return;
            }
            body->activate(true);
            body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
            body->activate(true);
            body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
            // Only noted here. The next step that has to move the body withdraws the request, as
            // does CancelDeactivationRequest.
            m_deactivationRequested = true;
            return;
        }
    }
    m_deactivationRequested = false;
    btVector3 linear;
    btVector3 angular;
    // Chooses the velocities that cover the whole gap in one step: 0.5 units away with dt 0.1
    // gives a speed of 5.
    btTransformUtil::calculateVelocity(current, btTransform(targetRotation, targetPosition), dt,
                                       linear, angular);
    body->activate(true);
    body->setLinearVelocity(linear);
    body->setAngularVelocity(angular);
}

void Entity::CancelDeactivationRequest(bool cancel)
{
    if (cancel)
    {
        m_deactivationRequested = false;
    }
}

// Only stores the parties and looks up the description; neither entity knows of the joint until
// CreateKitConstraint succeeds.
Constraint::Constraint(Entity* a, Entity* b, const Phy::ConstraintNode* node)
    : m_a(a),
      m_b(b),
      m_node(node),
      m_data(node != nullptr ? FindConstraintDescription(*node) : nullptr)
{
}

Constraint::~Constraint()
{
    DropKitConstraint();
}

// Gives null for an unknown kind or a hull without points. Bullet bodies keep only a raw pointer
// to their shape, so the returned pointer has to be held as long as a body uses it.
std::shared_ptr<btCollisionShape> MakeBodyShape(const Phy::BodyDescription& shape)
{
    switch (shape.shape)
    {
        case Phy::ShapeKind::Box:
            return std::make_shared<btBoxShape>(ToKit(shape.halfExtents));
        case Phy::ShapeKind::Sphere:
            return std::make_shared<btSphereShape>(shape.radius);
        case Phy::ShapeKind::Capsule:
            // Bullet's capsule height is the distance between the two cap centres: radius 0.5 and
            // half height 1 give a height of 2 and a total length of 3.
            return std::make_shared<btCapsuleShape>(shape.radius, 2.0f * shape.halfHeight);
        case Phy::ShapeKind::Convex:
        {
            if (shape.points.empty())
            {
                return nullptr;
            }
            auto hull = std::make_shared<btConvexHullShape>();
            for (const Math::Vector3f& point : shape.points)
            {
                // Passing false puts off the bounds update, which is then done once after the last
                // point instead of for each one.
                hull->addPoint(ToKit(point), false);
            }
            hull->recalcLocalAabb();
            return hull;
        }
    }
    return nullptr;
}

bool Constraint::CreateKitConstraint()
{
    // Dropping the old joint first keeps this constraint from being listed twice and means that
    // every failure below leaves no joint behind.
    DropKitConstraint();
    if (m_data == nullptr || m_a == nullptr || m_b == nullptr || m_a->GetBody() == nullptr ||
        m_b->GetBody() == nullptr)
    {
        return false;
    }
    btRigidBody& a = *m_a->GetBody();
    btRigidBody& b = *m_b->GetBody();
    const Phy::ConstraintDescription& data = *m_data;
    switch (data.kind)
    {
        case Phy::ConstraintKind::Ball:
            m_kit = std::make_unique<btPoint2PointConstraint>(a, b, ToKit(data.pivotA),
                                                              ToKit(data.pivotB));
            break;
        case Phy::ConstraintKind::Hinge:
        case Phy::ConstraintKind::LimitedHinge:
        {
            btVector3 axisA = ToKit(data.axisA);
            btVector3 axisB = ToKit(data.axisB);
            // An axis of zero length cannot be normalized, so the joint is refused.
            if (axisA.length2() <= 0.0f || axisB.length2() <= 0.0f)
            {
                return false;
            }
            auto hinge =
                std::make_unique<btHingeConstraint>(a, b, ToKit(data.pivotA), ToKit(data.pivotB),
                                                    axisA.normalized(), axisB.normalized());
            if (data.kind == Phy::ConstraintKind::LimitedHinge)
            {
                hinge->setLimit(data.minAngle, data.maxAngle);
            }
            m_kit = std::move(hinge);
            break;
        }
        case Phy::ConstraintKind::ConeTwist:
        {
            auto cone = std::make_unique<btConeTwistConstraint>(
                a, b, AxisFrame(data.pivotA, data.axisA), AxisFrame(data.pivotB, data.axisB));
            cone->setLimit(data.swingSpan1, data.swingSpan2, data.twistSpan);
            m_kit = std::move(cone);
            break;
        }
        default:
            return false;
    }
    // Reached only with a joint in place. The Bullet joint refers to both bodies, so each entity
    // must be able to find it and have it dropped before its body goes. Adding it to the Bullet
    // world is not done here.
    m_a->GetConstraints().push_back(this);
    m_b->GetConstraints().push_back(this);
    return true;
}

void Constraint::DropKitConstraint()
{
    // Harmless when there is no joint or an entity is already forgotten. The two pointers are
    // kept, so CreateKitConstraint can build the joint again.
    for (Entity* entity : {m_a, m_b})
    {
        if (entity == nullptr)
        {
            continue;
        }
        std::vector<Constraint*>& list = entity->GetConstraints();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    m_kit.reset();
}
}  // namespace Havok

namespace Havok
{
void Constraint::ForgetEntity(const Entity* entity)
{
    // Has to come before the pointers are cleared, since it reaches both entities' lists through
    // them. Afterwards CreateKitConstraint fails, because one end is null.
    DropKitConstraint();
    if (m_a == entity)
    {
        m_a = nullptr;
    }
    if (m_b == entity)
    {
        m_b = nullptr;
    }
}
}  // namespace Havok
