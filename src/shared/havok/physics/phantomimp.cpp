/*
 * Answers which objects touch a box or sphere volume and pushes the ones found. The constructor
 * builds a Bullet shape and a ghost object from the phantom's data, and Query turns the ghost's
 * overlap list into records with point, offset, distance and direction. A record carries either an
 * entity or a raw kit object, and the raw pointer is what ApplyKitImpulse takes back. Without a
 * ghost or a world, Query gives an empty list.
 */
#include "shared/havok/physics/phantomimp.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <map>

#include "shared/havok/physics/havokentity.h"
#include "shared/havok/physics/kitconvert.h"

namespace Havok
{
namespace
{
constexpr float kBoxConvexRadius = 0.05f;

// Keeps, per object the ghost touches, the last point the kit reports.
struct ClosestPointCollector : btCollisionWorld::ContactResultCallback
{
    const btCollisionObject* ghost = nullptr;
    const btCollisionObject* other = nullptr;
    bool found = false;
    btVector3 point;

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* wrap0, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        found = true;
        // Bullet may hand the pair over in swapped order, so the ghost's side is looked up first;
        // the point kept is the one on the other object's surface.
        point = wrap0->getCollisionObject() == ghost ? cp.getPositionWorldOnB()
                                                     : cp.getPositionWorldOnA();
        return 0.0f;
    }
};
}  // namespace

PhantomImp::PhantomImp(const Phy::Phantom& phantom, btCollisionWorld* world)
    : m_world(world), m_position(phantom.centre)
{
    if (phantom.shapeKind == Phy::Phantom::kBox)
    {
        // Half the size per axis: from -1 to 3 gives 2. The box's place comes from the phantom's
        // centre, not from these corners.
        const Math::Vector3f half{(phantom.boxMax.x - phantom.boxMin.x) * 0.5f,
                                  (phantom.boxMax.y - phantom.boxMin.y) * 0.5f,
                                  (phantom.boxMax.z - phantom.boxMin.z) * 0.5f};
        auto box = std::make_unique<btBoxShape>(ToKit(half));
        // Bullet's box takes the margin out of its inner dimensions, so the outer size stays the
        // half extents given above.
        box->setMargin(kBoxConvexRadius);
        m_shape = std::move(box);
    }
    else if (phantom.shapeKind == Phy::Phantom::kSphere)
    {
        m_shape = std::make_unique<btSphereShape>(phantom.radius);
    }
    if (m_shape == nullptr)
    {
        return;
    }
    m_ghost = std::make_unique<btPairCachingGhostObject>();
    m_ghost->setCollisionShape(m_shape.get());
    btTransform transform;
    transform.setIdentity();
    transform.setOrigin(ToKit(m_position));
    m_ghost->setWorldTransform(transform);
    // Without this flag the solver would push bodies out of the volume instead of just reporting
    // them.
    m_ghost->setCollisionFlags(m_ghost->getCollisionFlags() |
                               btCollisionObject::CF_NO_CONTACT_RESPONSE);
    m_ghost->setUserIndex(static_cast<int>(Phy::kLayerFixed));
}

// Defined here because the header only forward-declares the Bullet types the owning pointers
// delete. The ghost goes before the shape it points to.
PhantomImp::~PhantomImp() = default;

Math::Vector3f PhantomImp::GetBoxHalfExtents() const
{
    const auto* box = dynamic_cast<const btBoxShape*>(m_shape.get());
    return box != nullptr ? FromKit(box->getHalfExtentsWithMargin()) : Math::Vector3f{};
}

void PhantomImp::Query(std::vector<Phy::PhantomOverlap>& out) const
{
    out.clear();
    if (m_ghost == nullptr || m_world == nullptr)
    {
        return;
    }
    const btVector3 reference = ToKit(m_position);
    // The ghost's list holds bounding-box overlaps, so each pair still needs the exact contact
    // test below.
    for (int i = 0; i < m_ghost->getNumOverlappingObjects(); ++i)
    {
        btCollisionObject* other = m_ghost->getOverlappingObject(i);
        const Entity* entity = Entity::FromObject(other);
        if (entity != nullptr && entity->GetMotionMode() != Phy::kMotionDynamic)
        {
            continue;
        }
        ClosestPointCollector collector;
        collector.ghost = m_ghost.get();
        collector.other = other;
        m_world->contactPairTest(m_ghost.get(), other, collector);
        if (!collector.found)
        {
            continue;
        }
        Phy::PhantomOverlap overlap;
        overlap.position = FromKit(collector.point);
        const btVector3 offset = collector.point - reference;
        overlap.offset = FromKit(offset);
        overlap.distance = offset.length();
        // A contact exactly at the centre has no direction; the zero vector avoids dividing by
        // zero.
        overlap.direction = overlap.distance > 0.0f ? FromKit(offset / overlap.distance)
                                                    : Math::Vector3f{0.0f, 0.0f, 0.0f};
        if (entity != nullptr)
        {
            overlap.entity = const_cast<Entity*>(entity);
        }
        else
        {
            overlap.other = other;
        }
        out.push_back(overlap);
    }
}

void PhantomImp::ApplyKitImpulse(const void* other, const Math::Vector3f& impulse,
                                 const Math::Vector3f& point) const
{
    // The overlap records hand out the kit objects of this world; the body is ours to push.
    auto* object = const_cast<btCollisionObject*>(static_cast<const btCollisionObject*>(other));
    btRigidBody* body = btRigidBody::upcast(object);
    // Zero inverse mass marks static and kinematic bodies, which an impulse cannot move.
    if (body == nullptr || body->getInvMass() == 0.0f)
    {
        return;
    }
    body->activate(true);
    // Bullet wants the arm from the centre of mass: point (1, 2, 0) on a body centred at (1, 0, 0)
    // gives (0, 2, 0).
    body->applyImpulse(ToKit(impulse), ToKit(point) - body->getCenterOfMassPosition());
}
}  // namespace Havok
