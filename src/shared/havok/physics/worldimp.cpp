/*
 * Runs a Bullet world behind the game's physics interface. Creating and destroying entities,
 * joints and ragdolls largely fills waiting lists, which FlushPendingChanges applies in a fixed
 * order: removals, bodies, joints, then ragdolls, since a joint needs both its bodies in the
 * world. Step turns frame time into fixed steps; in each it moves keyframed bodies, drives
 * ragdolls and advances the kit, after which bodies outside the world box are taken out and
 * contacts reported. A body's user index holds its collision layer and must be set before the body
 * is added.
 */
#include "shared/havok/physics/worldimp.h"

#include <BulletCollision/BroadphaseCollision/btAxisSweep3.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btSerializer.h>
#include <LinearMath/btTransformUtil.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/util/dictionary.h"
#include "shared/havok/havokblueprintnodes.h"
#include "shared/havok/physics/collisionfilter.h"
#include "shared/havok/physics/havokpoweredragdoll.h"
#include "shared/havok/physics/havokragdoll.h"
#include "shared/havok/physics/kitconvert.h"
#include "shared/havok/physics/phantomimp.h"
#include "shared/havok/physics/terrainshapes.h"

namespace Havok
{
namespace
{
constexpr float kWorldHalfHeight = 1024.0f;
constexpr int kSolverIterations = 4;
// Debris comes to rest as the kit's bodies of the original design did: a little angular
// damping, and sleep after a second below the kit's sleeping speeds.
constexpr float kAngularDamping = 0.05f;
constexpr float kDeactivationTime = 1.0f;

// The broad-phase side of the filter.
class OverlapFilter final : public btOverlapFilterCallback
{
public:
    // Keeps a bare pointer, so this object and the filter behind it have to be replaced together,
    // as SetCollisionRules does.
    explicit OverlapFilter(const CollisionFilter* filter) : m_filter(filter) {}
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0,
                                 btBroadphaseProxy* proxy1) const override
    {
        // The kit's collision world stores the collision object itself in the proxy, which makes
        // these casts valid.
        return m_filter->PairCollides(static_cast<btCollisionObject*>(proxy0->m_clientObject),
                                      static_cast<btCollisionObject*>(proxy1->m_clientObject));
    }

private:
    const CollisionFilter* m_filter;
};

// Keyframed bodies are named so ("KFRB_", any letter case).
bool IsKeyframedName(const std::string& name)
{
    constexpr const char kPrefix[] = "KFRB_";
    // sizeof counts the closing null, so the prefix is 5 characters long. "kfrb_door" passes the
    // whole test; "KFRB" is too short.
    if (name.size() < sizeof(kPrefix) - 1)
    {
        return false;
    }
    for (size_t i = 0; i + 1 < sizeof(kPrefix); ++i)
    {
        // The cast matters because toupper is undefined for negative values, which a plain char
        // above 127 can have.
        if (std::toupper(static_cast<unsigned char>(name[i])) != kPrefix[i])
        {
            return false;
        }
    }
    return true;
}

// Zero mass means immovable to the kit. Negative, NaN and infinite masses become 0 and so make a
// fixed body, while finite ones are capped at a million.
float ClampedMass(float mass)
{
    return std::isfinite(mass) && mass > 0.0f ? std::min(mass, 1.0e6f) : 0.0f;
}
}  // namespace

// Members are destroyed in reverse order, so the world goes before the solver, broad phase,
// dispatcher and configuration it points to. The overlap filter goes before the pair cache that
// uses it, which is why the destructor unhooks it first.
struct WorldImp::Kit
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    std::unique_ptr<btAxisSweep3> broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btGhostPairCallback ghostPairs;
    std::unique_ptr<OverlapFilter> overlapFilter;
};

Phy::World* CreateWorld(std::unique_ptr<Phy::PhysicsSettings> settings)
{
    return new WorldImp(std::move(settings));
}

WorldImp::WorldImp(std::unique_ptr<Phy::PhysicsSettings> settings)
    : Phy::World(std::move(settings)), m_kit(std::make_unique<Kit>())
{
    float size = GetSettings().maxWorldSize;
    // A size that is not finite or not positive is replaced by the default settings' size, since
    // the broad phase needs a real box.
    if (!std::isfinite(size) || size <= 0.0f)
    {
        size = Phy::CreatePhysicsSettings().maxWorldSize;
    }
    // The size is a full width centred on the origin: 2000 gives -1000 to 1000 in x and z. The
    // height does not depend on the setting.
    m_worldMin = {-size * 0.5f, -kWorldHalfHeight, -size * 0.5f};
    m_worldMax = {size * 0.5f, kWorldHalfHeight, size * 0.5f};
    m_kit->broadphase = std::make_unique<btAxisSweep3>(ToKit(m_worldMin), ToKit(m_worldMax));
    // Without this callback the kit's ghost objects would not be told which objects overlap them.
    m_kit->broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(&m_kit->ghostPairs);
    m_kit->world = std::make_unique<btDiscreteDynamicsWorld>(
        &m_kit->dispatcher, m_kit->broadphase.get(), &m_kit->solver, &m_kit->configuration);
    m_kit->world->getSolverInfo().m_numIterations = kSolverIterations;
    const float* gravity = GetSettings().gravity;
    m_kit->world->setGravity(btVector3(gravity[0], gravity[1], gravity[2]));
    Phy::InstallTerrainContactHook();
    // This is a global of the kit, so it sets the sleep delay for every world in the process.
    gDeactivationTime = kDeactivationTime;
    // Comes after the kit world is made, because it walks that world's objects as well as
    // installing the filter.
    SetCollisionRules(GetCollisionLayerRules());
}

WorldImp::~WorldImp()
{
    // These steps need the kit world alive: what is attached or queued has to leave it before it
    // is destroyed.
    ReplaceTerrainEntity(nullptr);
    RemoveAllPhantoms();
    ApplyPendingRemovals();
    ApplyPendingRagdollRemovals();
    // Ragdolls their owners still hold leave the kit world and forget it.
    for (IHavokRagdoll* ragdoll : m_ragdolls)
    {
        ragdoll->GetRagdollInstance().RemoveFromWorld();
    }
    m_ragdolls.clear();
    m_pendingRagdollAdditions.clear();
    // Waiting joints belong to the callers' lists; they are never made.
    m_pendingConstraints.clear();
    // Entities still waiting keep their bodies; the kit world forgets nothing of them.
    m_pendingAdditions.clear();
    // Whatever the caller left in the kit world leaves it now (its entities keep the bodies).
    btDiscreteDynamicsWorld& world = *m_kit->world;
    // Joints go before the bodies they refer to. Both loops run backwards because a removal
    // changes the list behind the index.
    for (int i = world.getNumConstraints() - 1; i >= 0; --i)
    {
        world.removeConstraint(world.getConstraint(i));
    }
    for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
    {
        world.removeCollisionObject(world.getCollisionObjectArray()[i]);
    }
    // The cache outlives the filter by a moment while Kit is destroyed, so it must not keep the
    // pointer.
    m_kit->broadphase->getOverlappingPairCache()->setOverlapFilterCallback(nullptr);
}

int32_t WorldImp::GetKitBodyCount() const
{
    return m_kit->world->getNumCollisionObjects();
}

void WorldImp::AddBody(btRigidBody* body)
{
    // The layer is passed as the group with an open mask. While OverlapFilter is installed the
    // pair cache asks it instead of comparing groups and masks, so this number alone does not
    // decide what collides.
    m_kit->world->addRigidBody(body, body->getUserIndex(), -1);
}

bool WorldImp::RemoveEntity(Phy::Entity* entity)
{
    // The entity may still be waiting to be added; flushing first puts it in the kit world, so
    // that it can then be taken out instead of appearing at a later flush.
    FlushPendingChanges();
    auto* havok = static_cast<Entity*>(entity);
    if (havok == nullptr || !havok->IsInWorld())
    {
        return false;
    }
    // The joints lose their kit side but are not deleted, and the entity keeps its body. Another
    // call returns false, since the body is no longer in the world.
    RemoveConstraintsOf(havok, false);
    m_kit->world->removeRigidBody(havok->GetBody());
    return true;
}

void WorldImp::RemoveConstraintsOf(Entity* entity, bool entityGoes)
{
    // A body never leaves the kit world with its joints still in it.
    while (!entity->GetConstraints().empty())
    {
        // The loop ends only because ForgetEntity and DropKitConstraint take the joint off this
        // entity's list; a change to either must keep that.
        Constraint* constraint = entity->GetConstraints().back();
        if (constraint->GetKitConstraint() != nullptr)
        {
            // The kit world has to let go of its constraint before the joint drops it.
            m_kit->world->removeConstraint(constraint->GetKitConstraint());
        }
        // With the entity about to be deleted the joint must lose its pointer to it; otherwise
        // only the kit side is dropped.
        if (entityGoes)
        {
            constraint->ForgetEntity(entity);
        }
        else
        {
            constraint->DropKitConstraint();
        }
    }
}

void WorldImp::SetMotionMode(Phy::Entity* entity, int32_t mode)
{
    auto* havok = static_cast<Entity*>(entity);
    if (havok == nullptr || mode == havok->GetMotionMode())
    {
        return;
    }
    int32_t m = mode;
    // An entity created fixed cannot be made dynamic; the request turns into fixed.
    if (m == Phy::kMotionDynamic && havok->IsCreatedFixed())
    {
        m = Phy::kMotionFixed;
    }
    btRigidBody* body = havok->GetBody();
    const bool inWorld = body->isInWorld();
    // A mode outside this range leaves the body untouched but is still stored below.
    if (m >= Phy::kMotionFixed && m <= Phy::kMotionDynamic)
    {
        if (inWorld)
        {
            // The kit sorts bodies into moving and static when they are added, and pairs are
            // filtered by layer, so a body in the world is taken out and added again for the
            // change to count.
            m_kit->world->removeRigidBody(body);
        }
        // Both flags are cleared first, so each branch sets just the one it needs.
        int flags = body->getCollisionFlags() &
                    ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
        const btVector3 zero(0.0f, 0.0f, 0.0f);
        if (m == Phy::kMotionFixed)
        {
            body->setUserIndex(static_cast<int>(Phy::kLayerFixed));
            body->setMassProps(0.0f, zero);
            body->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
            // Leftover velocity would still count in contacts with a body that no longer moves.
            body->setLinearVelocity(zero);
            body->setAngularVelocity(zero);
        }
        else if (m == Phy::kMotionKeyframed)
        {
            body->setUserIndex(static_cast<int>(Phy::kLayerKeyframed));
            body->setMassProps(0.0f, zero);
            // No mass, yet moving: the kit's mass setter marks it static, which it is not.
            body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        }
        else
        {
            body->setUserIndex(static_cast<int>(Phy::kLayerDynamic));
            btVector3 inertia(0.0f, 0.0f, 0.0f);
            // Inertia is worked out again from the shape, because the fixed and keyframed modes
            // set it to zero.
            body->getCollisionShape()->calculateLocalInertia(havok->GetDynamicMass(), inertia);
            body->setMassProps(havok->GetDynamicMass(), inertia);
            body->setCollisionFlags(flags);
            // The world-space inertia is derived from the local one and the rotation, so it has to
            // follow the new mass.
            body->updateInertiaTensor();
            body->activate(true);
        }
        if (inWorld)
        {
            AddBody(body);
        }
    }
    havok->SetMotionModeField(m);
    if (m == Phy::kMotionKeyframed || m == Phy::kMotionDynamic)
    {
        // AfterFixedStep puts a body with such a request to sleep once it is still; a body just
        // made movable should not be caught by an old request.
        havok->CancelDeactivationRequest(true);
    }
}

void WorldImp::ApplyVelocityChange(const Math::Vector3f& dv,
                                   const std::vector<Phy::Entity*>& entities)
{
    for (Phy::Entity* entity : entities)
    {
        if (entity != nullptr)
        {
            const float mass = entity->GetMass();
            // An impulse divided by the mass is the change in velocity, so scaling by mass gives
            // heavy and light bodies the same change: dv 2 at mass 80 is an impulse of 160, and
            // 160 / 80 = 2.
            entity->ApplyLinearImpulse({dv.x * mass, dv.y * mass, dv.z * mass});
        }
    }
}

bool WorldImp::SaveSnapshot(const char* path)
{
    if (path == nullptr)
    {
        return false;
    }
    btDefaultSerializer serializer;
    // Each body is named after the node it was made from ("<<unknown>>" without one).
    btDiscreteDynamicsWorld& world = *m_kit->world;
    for (int i = 0; i < world.getNumCollisionObjects(); ++i)
    {
        const btCollisionObject* object = world.getCollisionObjectArray()[i];
        const Entity* entity = Entity::FromObject(object);
        if (entity == nullptr)
        {
            continue;
        }
        const char* name = nullptr;
        if (entity->GetOwner() != nullptr && entity->GetOwner()->GetNameKey().IsValid())
        {
            name = Dictionary::Instance().GetString(entity->GetOwner()->GetNameKey());
        }
        // Names have to be registered before serialize runs, as it writes them along with the
        // objects.
        serializer.registerNameForPointer(object, name != nullptr ? name : "<<unknown>>");
    }
    world.serialize(&serializer);
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
    {
        return false;
    }
    const size_t size = static_cast<size_t>(serializer.getCurrentBufferSize());
    const bool written = std::fwrite(serializer.getBufferPointer(), 1, size, file) == size;
    // Closing comes first in the condition, so the file is closed even after a short write, and an
    // error while flushing on close counts as failure.
    return std::fclose(file) == 0 && written;
}

void WorldImp::CreateEntities(const std::vector<Phy::EntityEntry>& entries,
                              const Math::Matrix43f& placement, bool activate,
                              std::vector<Phy::Entity*>& out)
{
    if (entries.empty())
    {
        return;
    }
    // The wish is kept for the whole next flush: if one batch asks for activation, the bodies of
    // other waiting batches are woken too.
    m_activateOnAdd = m_activateOnAdd || activate;
    const btTransform place = ToKit(placement);
    for (const Phy::EntityEntry& entry : entries)
    {
        const Phy::BodyDescription* description =
            entry.node != nullptr ? FindBodyDescription(*entry.node) : nullptr;
        // Entries without a description or a shape are skipped, so out can grow by fewer items
        // than there are entries, and positions in the two lists need not match.
        if (description == nullptr)
        {
            continue;
        }
        const Phy::BodyDescription& body = *description;
        const bool keyframed = IsKeyframedName(body.name);
        OwnedBody owned;
        owned.shape = MakeBodyShape(body);
        if (owned.shape == nullptr)
        {
            continue;
        }
        const float mass = ClampedMass(body.mass);
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (mass > 0.0f)
        {
            owned.shape->calculateLocalInertia(mass, inertia);
        }
        // No motion state is given, so the start transform set below places the body directly.
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, owned.shape.get(), inertia);
        info.m_friction = body.friction;
        info.m_restitution = body.restitution;
        // The body in the blueprint's frame, then the blueprint placed in the world.
        info.m_startWorldTransform = place * ToKit(Phy::BodyTransformOf(body));
        info.m_angularDamping = kAngularDamping;
        owned.body = std::make_unique<btRigidBody>(info);
        // A keyframed body without mass stays static; one with mass is marked kinematic, so
        // velocities move it but forces do not.
        if (keyframed && mass > 0.0f)
        {
            owned.body->setCollisionFlags(owned.body->getCollisionFlags() |
                                          btCollisionObject::CF_KINEMATIC_OBJECT);
        }
        const bool fixed = mass <= 0.0f;
        owned.body->setUserIndex(static_cast<int>(
            fixed ? Phy::kLayerFixed : (keyframed ? Phy::kLayerKeyframed : Phy::kLayerDynamic)));
        auto* entity = new Entity(std::move(owned), entry.node, entry.collisionGroup);
        out.push_back(entity);
        m_pendingAdditions.push_back(entity);
        // The body is not in the kit world yet, so this changes just its flags, mass and layer.
        // The later AddBody then picks up the final layer, which the requested mode may have
        // changed from the one chosen by name.
        SetMotionMode(entity, entry.motionMode);
    }
    // Outside immediate mode bodies gather until the list passes the threshold, the next step
    // begins or another call flushes.
    if (m_immediate || m_pendingAdditions.size() > kFlushThreshold)
    {
        FlushPendingChanges();
    }
}

void WorldImp::DestroyEntities(std::vector<Phy::Entity*>& entities)
{
    if (entities.empty())
    {
        return;
    }
    // Taken by reference so that the caller's own slots are nulled.
    for (Phy::Entity*& base : entities)
    {
        auto* entity = static_cast<Entity*>(base);
        if (entity == nullptr)
        {
            continue;
        }
        // Joints still waiting can never be made without this entity.
        for (Constraint* constraint : m_pendingConstraints)
        {
            // Flushing skips a joint that has lost either entity, so it can stay in the waiting
            // list.
            constraint->ForgetEntity(entity);
        }
        if (entity->IsInWorld())
        {
            RemoveConstraintsOf(entity, true);
            // The entity is deleted below, but the kit world still points to its body, so body and
            // shape move to the removal queue and live on until they have been taken out.
            m_pendingRemovals.push_back(entity->ReleaseBody());
        }
        else
        {
            // An entity that was never added just leaves the waiting list. One found in neither
            // place, for example after leaving the world box, is simply deleted.
            auto it = std::find(m_pendingAdditions.begin(), m_pendingAdditions.end(), entity);
            if (it != m_pendingAdditions.end())
            {
                *it = m_pendingAdditions.back();
                m_pendingAdditions.pop_back();
            }
        }
        delete entity;
        base = nullptr;
    }
    entities.clear();
    if (m_immediate || m_pendingRemovals.size() > kFlushThreshold)
    {
        ApplyPendingRemovals();
    }
}

void WorldImp::CreateConstraints(const std::vector<Phy::ConstraintEntry>& entries,
                                 std::vector<Phy::Constraint*>& out)
{
    for (const Phy::ConstraintEntry& entry : entries)
    {
        // A joint needs a description and two different entities. Others are skipped, so out can
        // receive fewer joints than there are entries.
        if (entry.node == nullptr || FindConstraintDescription(*entry.node) == nullptr ||
            entry.a == nullptr || entry.b == nullptr || entry.a == entry.b)
        {
            continue;
        }
        auto* constraint = new Constraint(static_cast<Entity*>(entry.a),
                                          static_cast<Entity*>(entry.b), entry.node);
        // The bodies may still be waiting themselves, so the kit joint is made at a flush. This
        // holds in immediate mode too, as nothing here flushes.
        m_pendingConstraints.push_back(constraint);
        out.push_back(constraint);
    }
}

void WorldImp::DestroyConstraints(std::vector<Phy::Constraint*>& constraints)
{
    for (Phy::Constraint*& base : constraints)
    {
        auto* constraint = static_cast<Constraint*>(base);
        if (constraint == nullptr)
        {
            continue;
        }
        // A joint with a kit side is in the kit world and must leave it before deletion. One
        // without may still be in the waiting list, where a later flush would find a dangling
        // pointer.
        if (constraint->GetKitConstraint() != nullptr)
        {
            m_kit->world->removeConstraint(constraint->GetKitConstraint());
        }
        else
        {
            auto it =
                std::find(m_pendingConstraints.begin(), m_pendingConstraints.end(), constraint);
            if (it != m_pendingConstraints.end())
            {
                *it = m_pendingConstraints.back();
                m_pendingConstraints.pop_back();
            }
        }
        delete constraint;
        base = nullptr;
    }
    constraints.clear();
}

void WorldImp::ApplyPendingRemovals()
{
    for (OwnedBody& owned : m_pendingRemovals)
    {
        // The body may have left since it was queued, for example by crossing the edge of the
        // world box.
        if (owned.body->isInWorld())
        {
            m_kit->world->removeRigidBody(owned.body.get());
        }
    }
    // The queue owns the bodies and their shapes, so this frees them; it must follow their removal
    // from the kit world.
    m_pendingRemovals.clear();
}

void WorldImp::ApplyPendingRagdollRemovals()
{
    std::vector<std::unique_ptr<IHavokRagdoll>> removals;
    // Works on a private copy of the list, so a ragdoll queued while another is being deleted
    // lands in the fresh list and does not disturb this loop.
    removals.swap(m_pendingRagdollRemovals);
    for (std::unique_ptr<IHavokRagdoll>& ragdoll : removals)
    {
        // Step calls every ragdoll in this list, so it has to be off the list before it is
        // deleted.
        m_ragdolls.erase(std::remove(m_ragdolls.begin(), m_ragdolls.end(), ragdoll.get()),
                         m_ragdolls.end());
        // Bodies that already left the kit world (out of the box) are not removed again; the
        // others leave it before they are deleted.
        ragdoll->GetRagdollInstance().RemoveFromWorld();
        ragdoll.reset();
    }
}

void WorldImp::AddRagdoll(IHavokRagdoll* ragdoll)
{
    RagdollInstance& instance = ragdoll->GetRagdollInstance();
    instance.AddToWorld(*m_kit->world);
    // Being in this list is what makes Step drive the ragdoll's motors and cap its spin.
    m_ragdolls.push_back(ragdoll);
}

void WorldImp::CreateRagdoll(const Phy::RagdollNode* node, const Inv::RefBase& /*resource*/,
                             IHavokRagdoll*& out)
{
    out = nullptr;
    if (node == nullptr || FindRagdollDescription(*node) == nullptr)
    {
        return;
    }
    auto* ragdoll = new HavokRagdoll(*node);
    // An unpowered ragdoll joins the world at once, while a powered one waits for a flush.
    AddRagdoll(ragdoll);
    out = ragdoll;
}

void WorldImp::CreatePoweredRagdoll(const Phy::RagdollNode* node, const Inv::RefBase& /*resource*/,
                                    IHavokRagdoll*& out, float timeA, float timeB)
{
    out = nullptr;
    if (node == nullptr || FindRagdollDescription(*node) == nullptr)
    {
        return;
    }
    // The counter is raised before use, so ragdolls made one after another get different seeds.
    auto* ragdoll = new HavokPoweredRagdoll(*node, timeA, timeB, ++m_ragdollSeed);
    m_pendingRagdollAdditions.push_back(ragdoll);
    out = ragdoll;
}

void WorldImp::DestroyRagdoll(IHavokRagdoll* ragdoll)
{
    if (ragdoll == nullptr)
    {
        return;
    }
    for (const std::unique_ptr<IHavokRagdoll>& queued : m_pendingRagdollRemovals)
    {
        if (queued.get() == ragdoll)
        {
            return;  // destroyed twice: it is deleted once
        }
    }
    // One that never joined the world never will.
    m_pendingRagdollAdditions.erase(
        std::remove(m_pendingRagdollAdditions.begin(), m_pendingRagdollAdditions.end(), ragdoll),
        m_pendingRagdollAdditions.end());
    // The queue takes ownership here and the ragdoll is deleted at a flush. Until then it stays in
    // m_ragdolls, if it had joined, and is still stepped.
    m_pendingRagdollRemovals.emplace_back(ragdoll);
}

void WorldImp::ApplyRagdollVelocityChange(const Math::Vector3f& dv, IHavokRagdoll* ragdoll)
{
    if (ragdoll == nullptr)
    {
        return;
    }
    RagdollInstance& instance = ragdoll->GetRagdollInstance();
    for (size_t i = 0; i < instance.GetBodyCount(); ++i)
    {
        Entity* body = instance.GetBody(i);
        const float mass = body->GetMass();
        // Scaling by each body's own mass changes all their velocities equally, so the figure
        // moves as a whole and its joints are not pulled.
        body->ApplyLinearImpulse({dv.x * mass, dv.y * mass, dv.z * mass});
    }
}

void WorldImp::FlushPendingChanges()
{
    // Removals come first, so that bodies given up earlier are gone before new ones are added and
    // paired.
    ApplyPendingRemovals();
    ApplyPendingRagdollRemovals();
    for (Entity* entity : m_pendingAdditions)
    {
        btRigidBody* body = entity->GetBody();
        AddBody(body);
        // Static bodies are left alone, as waking them would serve nothing.
        if (m_activateOnAdd && !body->isStaticObject())
        {
            body->activate(true);
        }
    }
    m_pendingAdditions.clear();
    std::vector<Constraint*> constraints;
    // The list is emptied whatever happens below: a joint that cannot be made now, because an
    // entity is gone or not in the world, is not tried again by a later flush.
    constraints.swap(m_pendingConstraints);
    for (Constraint* constraint : constraints)
    {
        if (constraint->GetA() != nullptr && constraint->GetB() != nullptr &&
            constraint->GetA()->IsInWorld() && constraint->GetB()->IsInWorld() &&
            constraint->CreateKitConstraint())
        {
            // The flag turns off collision between the two linked bodies, which often overlap at
            // the joint.
            m_kit->world->addConstraint(constraint->GetKitConstraint(), true);
            // The pairs of both bodies are made again through the filter, so those it now
            // refuses leave the pair cache.
            for (Entity* entity : {constraint->GetA(), constraint->GetB()})
            {
                m_kit->world->refreshBroadphaseProxy(entity->GetBody());
            }
        }
    }
    std::vector<IHavokRagdoll*> ragdolls;
    ragdolls.swap(m_pendingRagdollAdditions);
    for (IHavokRagdoll* ragdoll : ragdolls)
    {
        AddRagdoll(ragdoll);
    }
    // The request covers this flush alone; later batches have to ask again.
    m_activateOnAdd = false;
}

bool WorldImp::HasNoPendingChanges() const
{
    return m_pendingAdditions.empty() && m_pendingConstraints.empty() && m_pendingRemovals.empty();
}

void WorldImp::EnableImmediateChanges()
{
    if (!m_immediate)
    {
        m_immediate = true;
        // Whatever gathered before the switch is applied now, so nothing older waits behind the
        // changes that follow.
        FlushPendingChanges();
    }
}

void WorldImp::DisableImmediateChanges()
{
    m_immediate = false;
}

void WorldImp::PrepareFirstStep()
{
    // The pairs are computed from the bounding boxes, so these have to be brought up to date
    // first.
    m_kit->world->updateAabbs();
    m_kit->world->computeOverlappingPairs();
}

void WorldImp::Step(float dt, float& worldTime, float& stepTime)
{
    // A NaN or infinite frame time counts as 0 and a negative one is raised to 0. The upper limit
    // keeps a long stall from causing a burst of steps.
    const double clamped = std::clamp(std::isfinite(dt) ? dt : 0.0f, 0.0f, kMaxFrameTime);
    m_frameMarker += clamped;
    constexpr double kEpsilon = 1e-9;
    // Frame time gathers in m_frameMarker and is used up in whole steps, with the rest left for
    // later frames. With a step of 1/60, frames of 1/40 would run one step, then two. The small
    // tolerance keeps rounding from delaying a step that is exactly due.
    while (m_simulationTime + static_cast<double>(kFixedStep) <= m_frameMarker + kEpsilon)
    {
        if (!HasNoPendingChanges())
        {
            FlushPendingChanges();
        }
        // Keyframed bodies move by the velocities their targets gave them.
        btDiscreteDynamicsWorld& world = *m_kit->world;
        for (int i = 0; i < world.getNumCollisionObjects(); ++i)
        {
            btRigidBody* body = btRigidBody::upcast(world.getCollisionObjectArray()[i]);
            // Ghost objects are no rigid bodies and come back null from upcast. Bodies that are
            // asleep or have no velocity keep their transform.
            if (body != nullptr && body->isKinematicObject() && body->isActive() &&
                (body->getLinearVelocity().length2() > 0.0f ||
                 body->getAngularVelocity().length2() > 0.0f))
            {
                btTransform next;
                btTransformUtil::integrateTransform(body->getWorldTransform(),
                                                    body->getLinearVelocity(),
                                                    body->getAngularVelocity(), kFixedStep, next);
                // The kit reads the move back as the body's velocity for its contacts.
                body->setInterpolationWorldTransform(body->getWorldTransform());
                body->setWorldTransform(next);
            }
        }
        // Ragdoll motors push, then no ragdoll body turns faster than the cap, neither into
        // the step nor out of it.
        for (IHavokRagdoll* ragdoll : m_ragdolls)
        {
            // Motors run before the cap, so that what they add to the spin is limited as well.
            ragdoll->BeforeFixedStep(kFixedStep);
            ragdoll->GetRagdollInstance().ClampAngularVelocity(
                Phy::World::kRagdollMaxAngularVelocity);
        }
        // Zero substeps makes the kit advance by exactly the time given, without gathering time
        // itself; that is this loop's work.
        world.stepSimulation(kFixedStep, 0, kFixedStep);
        for (IHavokRagdoll* ragdoll : m_ragdolls)
        {
            ragdoll->GetRagdollInstance().ClampAngularVelocity(
                Phy::World::kRagdollMaxAngularVelocity);
        }
        m_simulationTime += static_cast<double>(kFixedStep);
        ++m_stepCount;
        // Runs after every fixed step, so a frame with two steps checks the box and reports
        // contacts twice.
        AfterFixedStep();
    }
    // The first is all frame time taken in, the second the time simulated so far, which trails it
    // by less than a step.
    worldTime = static_cast<float>(m_frameMarker);
    stepTime = static_cast<float>(m_simulationTime);
}

bool WorldImp::IsInsideBox(const btCollisionObject* object) const
{
    const btVector3 boxMin = ToKit(m_worldMin);
    const btVector3 boxMax = ToKit(m_worldMax);
    btVector3 aabbMin;
    btVector3 aabbMax;
    object->getCollisionShape()->getAabb(object->getWorldTransform(), aabbMin, aabbMax);
    // The whole bounding box has to fit, and touching the edge still counts as inside. With an
    // edge at 1000, a sphere of radius 1 at x = 999.5 reaches 1000.5 and is out.
    return aabbMin.x() >= boxMin.x() && aabbMin.y() >= boxMin.y() && aabbMin.z() >= boxMin.z() &&
           aabbMax.x() <= boxMax.x() && aabbMax.y() <= boxMax.y() && aabbMax.z() <= boxMax.z();
}

void WorldImp::AfterFixedStep()
{
    btDiscreteDynamicsWorld& world = *m_kit->world;
    // A ragdoll body out of the box leaves the kit world with its joints; the rest stays.
    for (IHavokRagdoll* ragdoll : m_ragdolls)
    {
        // Ragdolls are handled before the general loop because the instance knows the joints that
        // must go with the body; by the time that loop runs, such a body has gone.
        RagdollInstance& instance = ragdoll->GetRagdollInstance();
        for (size_t i = 0; i < instance.GetBodyCount(); ++i)
        {
            const btRigidBody* body = instance.GetBody(i)->GetBody();
            if (body->isInWorld() && !body->isStaticObject() && !IsInsideBox(body))
            {
                instance.RemoveBodyFromWorld(i);
            }
        }
    }
    // Runs backwards, since removing a body changes the list from its place on.
    for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
    {
        btRigidBody* body = btRigidBody::upcast(world.getCollisionObjectArray()[i]);
        // Skips ghosts and the ground. Keyframed bodies are not static, so they are held to the
        // box too.
        if (body == nullptr || body->isStaticObject())
        {
            continue;
        }
        Entity* entity = Entity::FromObject(body);
        if (!IsInsideBox(body))
        {
            // Out of the box: out of the kit world; the entity stays.
            if (entity != nullptr)
            {
                RemoveConstraintsOf(entity, false);
            }
            world.removeRigidBody(body);
            continue;
        }
        // The limits are squared, so 1e-8 means a speed below 0.0001. A requested sleep waits for
        // both the linear and the angular speed to fall that low.
        if (entity != nullptr && entity->IsDeactivationRequested() && body->isActive() &&
            body->getLinearVelocity().length2() < 1e-8f &&
            body->getAngularVelocity().length2() < 1e-8f)
        {
            body->setActivationState(ISLAND_SLEEPING);
        }
    }
    ReportContacts();
}

void WorldImp::ReportContacts()
{
    // With nobody to receive reports, the work for every contact point is spared.
    if (!HasContactDispatch())
    {
        return;
    }
    btCollisionDispatcher& dispatcher = m_kit->dispatcher;
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        const int points = std::min(manifold->getNumContacts(), 256);
        if (points == 0)
        {
            continue;
        }
        const btCollisionObject* objectA = manifold->getBody0();
        const btCollisionObject* objectB = manifold->getBody1();
        Entity* ea = Entity::FromObject(objectA);
        Entity* eb = Entity::FromObject(objectB);
        // The moving body reports against the ground, never the ground against it.
        bool swapped = false;
        if (ea != nullptr && ea->HasFlag(Phy::kEntityTerrain) && eb != nullptr)
        {
            // Entities and objects swap together, so side A below is the reporting body, and
            // swapped records that the kit's own point data is still in the old order.
            std::swap(ea, eb);
            std::swap(objectA, objectB);
            swapped = true;
        }
        // The reporting side must be an entity in the world; the other side may be unknown and
        // then counts as standing still.
        if (ea == nullptr || !ea->IsInWorld())
        {
            continue;
        }
        const btRigidBody* bodyA = btRigidBody::upcast(objectA);
        const btRigidBody* bodyB = eb != nullptr ? btRigidBody::upcast(objectB) : nullptr;
        for (int i = 0; i < points; ++i)
        {
            btManifoldPoint& point = manifold->getContactPoint(i);
            if (point.m_userPersistentData == nullptr)
            {
                // The point's number is kept in its user pointer. The extra bit makes number 0
                // differ from null, the mark of a point without a number: 5 is stored as 0x10005
                // and read back below as 5. Numbers start again at 0 after 65535.
                point.m_userPersistentData =
                    reinterpret_cast<void*>(static_cast<uintptr_t>(0x10000u | m_nextPointId));
                m_nextPointId = static_cast<uint16_t>(m_nextPointId + 1);
            }
            const btVector3 position =
                swapped ? point.getPositionWorldOnA() : point.getPositionWorldOnB();
            // The kit's normal points from its second body towards its first. Turning it round
            // after a swap makes it point towards the reporting body in both cases.
            const btVector3 normal = swapped ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
            // The velocity at the contact point includes the part due to spin, so the point is
            // given relative to the centre of mass.
            const btVector3 vA =
                bodyA->getVelocityInLocalPoint(position - bodyA->getCenterOfMassPosition());
            const btVector3 vB =
                bodyB != nullptr
                    ? bodyB->getVelocityInLocalPoint(position - bodyB->getCenterOfMassPosition())
                    : btVector3(0.0f, 0.0f, 0.0f);
            const btVector3 r = vA - vB;
            // Negative means the reporting body moves into the other, positive that it moves away.
            // With r = (3, -2, 0) and a normal of (0, 1, 0) this is -2, and the sliding part below
            // is (3, 0, 0).
            const float along = r.dot(normal);
            Phy::ContactReport report;
            report.position = FromKit(position);
            report.normal = FromKit(normal);
            report.tangentVelocity = FromKit(r - along * normal);
            report.impulse = point.getAppliedImpulse();
            report.time = static_cast<float>(m_frameMarker);
            report.normalVelocity = along;
            if (ea->GetOwner() != nullptr)
            {
                const Phy::SlotHandle slot = ea->GetOwner()->GetSlot();
                report.slotIndex = slot.index;
                report.slotCounter = slot.counter;
            }
            report.pointId = static_cast<uint16_t>(
                reinterpret_cast<uintptr_t>(point.m_userPersistentData) & 0xFFFFu);
            report.mass = ea->GetMass();
            DispatchContact(report, ea, eb);
        }
    }
}

size_t WorldImp::CopyManifoldPoints(std::vector<Math::Vector3f>& out) const
{
    out.clear();
    btCollisionDispatcher& dispatcher = m_kit->dispatcher;
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
    {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        for (int i = 0; i < manifold->getNumContacts(); ++i)
        {
            const btManifoldPoint& point = manifold->getContactPoint(i);
            out.push_back(FromKit(point.getPositionWorldOnB()));
            out.push_back(FromKit(point.m_normalWorldOnB));
        }
    }
    // Each point adds two entries, its position and then its normal, so three points give six
    // vectors and a result of 3.
    return out.size() / 2;
}

void WorldImp::SetCollisionRules(const Phy::CollisionLayerRules& rules)
{
    m_filter = std::make_unique<CollisionFilter>(&rules);
    m_kit->overlapFilter = std::make_unique<OverlapFilter>(m_filter.get());
    btOverlappingPairCache* cache = m_kit->broadphase->getOverlappingPairCache();
    // The cache must point to the new filter before the refresh below, which asks it about every
    // pair again.
    cache->setOverlapFilterCallback(m_kit->overlapFilter.get());
    // Pairs made under the old rules are checked again from scratch.
    btDiscreteDynamicsWorld& world = *m_kit->world;
    for (int i = 0; i < world.getNumCollisionObjects(); ++i)
    {
        world.refreshBroadphaseProxy(world.getCollisionObjectArray()[i]);
    }
}

void WorldImp::AttachPhantom(Phy::Phantom* phantom)
{
    // A phantom that already has an imp is left alone, so a second attach does not leak the first
    // or add its ghost twice.
    if (phantom == nullptr || phantom->imp != nullptr)
    {
        return;
    }
    auto* imp = new PhantomImp(*phantom, m_kit->world.get());
    if (imp->GetGhost() != nullptr)
    {
        m_kit->world->addCollisionObject(imp->GetGhost(), static_cast<int>(Phy::kLayerFixed), -1);
    }
    phantom->imp = imp;
}

void WorldImp::DetachPhantom(Phy::Phantom* phantom)
{
    if (phantom == nullptr || phantom->imp == nullptr)
    {
        return;
    }
    auto* imp = static_cast<PhantomImp*>(phantom->imp);
    if (imp->GetGhost() != nullptr)
    {
        // The kit world holds a plain pointer to the ghost, so the ghost leaves before the imp is
        // deleted.
        m_kit->world->removeCollisionObject(imp->GetGhost());
    }
    delete imp;
    // Nulling the pointer lets the phantom be attached again and makes another detach do nothing.
    phantom->imp = nullptr;
}

Phy::Entity* WorldImp::CreateTerrainEntity(const Phy::ITerrainPhysics& terrain)
{
    // Brings waiting bodies into the kit world first, so that the loop below wakes them along with
    // the rest.
    FlushPendingChanges();
    OwnedBody owned;
    owned.shape = terrain.CreateShape();
    btTransform identity;
    identity.setIdentity();
    btVector3 aabbMin;
    btVector3 aabbMax;
    owned.shape->getAabb(identity, aabbMin, aabbMax);
    const btVector3 centre = (aabbMin + aabbMax) * 0.5f;
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, owned.shape.get());
    info.m_startWorldTransform.setIdentity();
    // Puts the middle of the shape over the origin in x and z. The y offset stays 0, so heights in
    // the field are world heights.
    info.m_startWorldTransform.setOrigin(btVector3(-centre.x(), 0.0f, -centre.z()));
    const Phy::PhysicsMaterial& ground =
        Phy::FindMaterialByKey(GetSettings(), GetSettings().defaultMaterialName);
    // These values apply where no terrain listener sets its own for a contact.
    info.m_friction = ground.friction;
    info.m_restitution = ground.restitution;
    owned.body = std::make_unique<btRigidBody>(info);
    // AddBody reads the layer from the user index, so it is set first.
    owned.body->setUserIndex(static_cast<int>(Phy::kLayerTerrain));
    btRigidBody* body = owned.body.get();
    AddBody(body);
    terrain.AttachContactListener(GetSettings(), *body);
    // The ground changed under the sleeping bodies: they look again.
    btDiscreteDynamicsWorld& world = *m_kit->world;
    for (int i = 0; i < world.getNumCollisionObjects(); ++i)
    {
        btCollisionObject* object = world.getCollisionObjectArray()[i];
        if (!object->isStaticOrKinematicObject())
        {
            object->activate(true);
        }
    }
    return new Entity(std::move(owned), nullptr, Dictionary::Key::INVALID);
}
}  // namespace Havok
