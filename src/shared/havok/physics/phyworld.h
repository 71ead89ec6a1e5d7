#pragma once

// The presentation's rigid-body world: debris, orphaned parts, ragdolls. It is stepped once a
// rendered frame and takes no part in the lock-step simulation: nothing of it is saved,
// replayed or checksummed, and two machines may see different debris.
//
// Phy::World holds what any kit would need (settings, layer rules, terrain entity, phantoms,
// clock); the one implementation over the kit is Havok::WorldImp. The rest of the program
// reaches the world through the current physics world, null while physics is off. One thread
// (the presentation's) calls every operation.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "shared/havok/physics/collisionlayerrules.h"
#include "shared/havok/physics/phytypes.h"
#include "shared/havok/physicssettings.h"

class btCollisionObject;
class btCollisionShape;

namespace Havok
{
class IHavokRagdoll;
class PhysicsGround;
class HavokTerrainMaterialInterface;
}  // namespace Havok

namespace Inv
{
class RefBase;
}

namespace Phy
{
class AnimatorData;
class ConstraintNode;
class Entity;
class RagdollNode;
class RigidBodyNode;

// One joint between two entities.
class Constraint
{
public:
    virtual ~Constraint();
    // The blueprint node it was made from and the entities it joins; null for what it lacks
    // (an entity that went is forgotten).
    virtual const ConstraintNode* GetConstraintNode() const { return nullptr; }
    virtual Entity* GetFirstEntity() const { return nullptr; }
    virtual Entity* GetSecondEntity() const { return nullptr; }
};

// A body a phantom touches: the closest point, its offset from the phantom's centre, the
// distance and direction of that offset, and either the dynamic entity or the kit object.
struct PhantomOverlap
{
    Math::Vector3f position;
    Math::Vector3f offset;
    float distance = 0.0f;
    Math::Vector3f direction;
    Entity* entity = nullptr;
    const void* other = nullptr;
};

// The kit side of a phantom, made by the world when the phantom is attached.
class PhantomImp
{
public:
    virtual ~PhantomImp();
    virtual void Query(std::vector<PhantomOverlap>& out) const = 0;
    // Wakes the kit object of an overlap without an entity and pushes it at the world point;
    // nothing for an object that cannot move.
    virtual void ApplyKitImpulse(const void* /*other*/, const Math::Vector3f& /*impulse*/,
                                 const Math::Vector3f& /*point*/) const
    {
    }
};

// A volume that finds the bodies inside it (a box or a sphere round its centre). Effects
// derive from it to push what they find.
class Phantom
{
public:
    enum ShapeKind : int32_t
    {
        kBox = 0,
        kSphere = 1,
    };

    Phantom(ShapeKind kind, const Math::Vector3f& centre);
    virtual ~Phantom();
    Phantom(const Phantom&) = delete;
    Phantom& operator=(const Phantom&) = delete;

    // Whether the world should call Step this update; Step answers false to be removed.
    virtual bool WantsStep() const { return false; }
    virtual bool Step() { return true; }

    // It has a box or sphere shape and a kit side.
    bool IsAttached() const;

    int32_t shapeKind;
    Math::Vector3f centre;
    Math::Vector3f boxMin{-0.5f, -0.5f, -0.5f};  // box, relative to the centre
    Math::Vector3f boxMax{0.5f, 0.5f, 0.5f};
    float radius = 0.5f;        // sphere
    PhantomImp* imp = nullptr;  // owned by the world between attach and detach
};

// A short-lived description of the ground the world builds its terrain body from.
class ITerrainPhysics
{
public:
    virtual ~ITerrainPhysics();
    virtual std::shared_ptr<btCollisionShape> CreateShape() const = 0;
    // Lets the terrain's materials decide the friction of contacts with the body.
    virtual void AttachContactListener(const PhysicsSettings& settings,
                                       btCollisionObject& body) const = 0;
};

// Entries of CreateEntities and CreateConstraints.
struct EntityEntry
{
    const RigidBodyNode* node = nullptr;
    Dictionary::Key collisionGroup = Dictionary::Key::INVALID;
    int32_t motionMode = kMotionDynamic;
};

struct ConstraintEntry
{
    const ConstraintNode* node = nullptr;
    Entity* a = nullptr;
    Entity* b = nullptr;
};

class World
{
public:
    // Contacts after each fixed step go here (the instances' collision dispatch).
    using ContactDispatch = std::function<void(const ContactReport&, Entity* a, Entity* b)>;

    explicit World(std::unique_ptr<PhysicsSettings> settings);
    virtual ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Flushes, then takes the entity's body out of the kit world at once; the entity stays.
    virtual bool RemoveEntity(Entity* entity) = 0;
    virtual void SetMotionMode(Entity* entity, int32_t mode) = 0;
    // Each entity's body is woken and given the linear impulse dv x mass.
    virtual void ApplyVelocityChange(const Math::Vector3f& dv,
                                     const std::vector<Entity*>& entities) = 0;
    virtual void SetWorkerThreadCount(int32_t count) = 0;
    // Writes the kit world to the file; false when it cannot be written.
    virtual bool SaveSnapshot(const char* path) = 0;
    virtual void CreateEntities(const std::vector<EntityEntry>& entries,
                                const Math::Matrix43f& placement, bool activate,
                                std::vector<Entity*>& out) = 0;
    // Deletes the entities; the list is cleared.
    virtual void DestroyEntities(std::vector<Entity*>& entities) = 0;
    virtual void CreateConstraints(const std::vector<ConstraintEntry>& entries,
                                   std::vector<Constraint*>& out) = 0;
    virtual void DestroyConstraints(std::vector<Constraint*>& constraints) = 0;
    // Pending removals, then pending additions and constraints.
    virtual void FlushPendingChanges() = 0;
    virtual bool HasNoPendingChanges() const = 0;
    virtual void EnableImmediateChanges() = 0;
    virtual void DisableImmediateChanges() = 0;
    virtual bool IsImmediateChanges() const = 0;
    virtual void PrepareFirstStep() = 0;
    // dt clamped to 0 .. 1/15 s, run as fixed 0.05 s steps.
    virtual void Step(float dt, float& worldTime, float& stepTime) = 0;
    virtual void SetCollisionRules(const CollisionLayerRules& rules) = 0;
    virtual void AttachPhantom(Phantom* phantom) = 0;
    virtual void DetachPhantom(Phantom* phantom) = 0;
    // Flushes, then builds the fixed ground body, centred on the origin in x and z.
    virtual Entity* CreateTerrainEntity(const ITerrainPhysics& terrain) = 0;

    // Ragdolls of a blueprint's ragdoll node (the resource holding the node is not used here);
    // out is null for a node without a ragdoll. The free kind joins the kit world at once, the
    // powered one (times A and B of its phases) at the next flush. Every body of either turns
    // no faster than kRagdollMaxAngularVelocity.
    virtual void CreateRagdoll(const RagdollNode* node, const Inv::RefBase& resource,
                               Havok::IHavokRagdoll*& out) = 0;
    virtual void CreatePoweredRagdoll(const RagdollNode* node, const Inv::RefBase& resource,
                                      Havok::IHavokRagdoll*& out, float timeA, float timeB) = 0;
    // Takes the ragdoll: the next flush takes its bodies still in the kit world out and
    // deletes it (also in immediate mode).
    virtual void DestroyRagdoll(Havok::IHavokRagdoll* ragdoll) = 0;
    // Every body of the ragdoll is woken and given the linear impulse dv x mass.
    virtual void ApplyRagdollVelocityChange(const Math::Vector3f& dv,
                                            Havok::IHavokRagdoll* ragdoll) = 0;
    static constexpr float kRagdollMaxAngularVelocity = 0.8f;  // radians a second

    // The per-frame step; dt below 0.000001 does nothing.
    void Update(float dt);
    // False when the list is full or the phantom cannot be attached.
    bool AddPhantom(Phantom* phantom);
    // Detaches from the front (the last phantom taking its place) until n remain.
    void SetMaxPhantoms(uint32_t n);
    void RemoveAllPhantoms();
    // For phantoms nobody else keeps: the world holds them while they stay attached.
    void AddOwnedPhantom(const std::shared_ptr<Phantom>& phantom);
    void SetImmediateChanges(bool on);
    // While set, explosions asked for outside an animator's context push nothing (clear at
    // creation).
    void SetImpulsesSuspended(bool suspended) { m_impulsesSuspended = suspended; }
    bool AreImpulsesSuspended() const { return m_impulsesSuspended; }

    // The terrain or floor entity (owned); replacing deletes the old one (after RemoveEntity).
    Entity* GetTerrainEntity() const { return m_terrainEntity.get(); }
    void ReplaceTerrainEntity(Entity* entity);

    const PhysicsSettings& GetSettings() const { return *m_settings; }
    const CollisionLayerRules& GetCollisionLayerRules() const { return m_layerRules; }
    const std::vector<Phantom*>& GetPhantoms() const { return m_phantoms; }
    uint32_t GetMaxPhantoms() const { return m_maxPhantoms; }
    size_t GetOwnedPhantomCount() const;
    float GetWorldTime() const { return m_worldTime; }
    float GetStepTime() const { return m_stepTime; }
    bool IsUpdating() const { return m_updating; }
    void SetContactDispatch(ContactDispatch dispatch) { m_contactDispatch = std::move(dispatch); }

    // Rig instancing: a rig of the instance's blueprint becomes entities and constraints of the
    // instance (all of its new bodies or none join), leaves it again or moves to another
    // instance. The world makes and deletes every entity and constraint.
    // Entities the instance holds (before, after); the same count twice when nothing joined.
    using EntityCounts = std::pair<size_t, size_t>;
    EntityCounts InstantiateRig(Dictionary::Key rig, const Inv::RefBase& blueprint,
                                const Math::Matrix43f& transform, AnimatorData& instance);
    void RemoveRig(Dictionary::Key rig, const Inv::RefBase& blueprint, AnimatorData& instance);
    void TransferRig(Dictionary::Key rig, const Inv::RefBase& blueprint, AnimatorData& source,
                     AnimatorData& target);
    // Destroys the listed constraints that no longer join two entities of the instance.
    void RemoveBrokenConstraints(AnimatorData& instance);
    // Destroys every constraint and entity of the instance, which is left empty.
    void RemoveAllInstanceBodies(AnimatorData& instance);
    // The source's bodies made again (same nodes, groups and modes) into the target with the
    // source's blueprint, joined as the source's constraints join theirs.
    EntityCounts InstantiateFromInstance(const AnimatorData& source,
                                         const Math::Matrix43f& transform, AnimatorData& target);

protected:
    bool HasContactDispatch() const { return static_cast<bool>(m_contactDispatch); }
    void DispatchContact(const ContactReport& report, Entity* a, Entity* b) const;

private:
    std::unique_ptr<PhysicsSettings> m_settings;
    CollisionLayerRules m_layerRules;
    std::vector<Phantom*> m_phantoms;  // attached, not owned
    uint32_t m_maxPhantoms;
    float m_stepTime = 0.0f;
    bool m_updating = false;
    bool m_impulsesSuspended = false;
    std::unique_ptr<Entity> m_terrainEntity;
    float m_worldTime = 0.0f;
    std::vector<std::shared_ptr<Phantom>> m_ownedPhantoms;  // guarded by the owned-phantom mutex
    ContactDispatch m_contactDispatch;

    // Instancing steps over the scratch lists: what is made joins the instance all or none;
    // broken constraints and the marked entities and constraints are destroyed.
    EntityCounts CreateAndRegisterEntities(const Math::Matrix43f& transform,
                                           AnimatorData& instance);
    void CreateAndRegisterConstraints(AnimatorData& instance);
    void MarkBrokenConstraints(AnimatorData& instance);
    void DestroyMarked();
    // Scratch lists of the instancing operations, empty between calls.
    std::vector<EntityEntry> m_bodiesToCreate;
    std::vector<ConstraintEntry> m_constraintsToCreate;
    std::vector<Entity*> m_scratchEntities;
    std::vector<Constraint*> m_scratchConstraints;
};

// The current physics world and terrain material interface; null while physics is off.
World* GetCurrentWorld();
void SetCurrentWorld(World* world);
const Havok::HavokTerrainMaterialInterface* GetCurrentTerrainMaterial();
void SetCurrentTerrainMaterial(const Havok::HavokTerrainMaterialInterface* material);

// Makes the world: the settings from `load` ("physics_globals.lua" by default; the defaults,
// with a trace naming that file, when it fails), its contacts dispatched to the collision
// callbacks of the bodies' instances. The caller stores it as the current world.
using PhysicsSettingsLoader = std::function<bool(PhysicsSettings&)>;
World* CreatePhysicsWorld(const PhysicsSettingsLoader& load = {});
// Takes down the current world: terrain entity, phantoms, everything pending. The caller then
// clears the current world and terrain material interface.
void DestroyPhysicsWorld();
// Replaces the current world's terrain entity: the terrain's plain grid when it offers one,
// else its sampled heights, and the floor at -0.5 for no terrain. Nothing without a world.
// The terrain given is the presentation's copy of the ground (the height mirror's view), whose
// grid the body reads in place: never the simulation's terrain, whose heights deformation
// writes on the simulation's thread.
void SetTerrainPhysics(const Havok::PhysicsGround* terrain);
// Replaces the world's terrain entity with one built from the description, marked as terrain.
Entity* InstallTerrainPhysics(World& world, const ITerrainPhysics& terrain);
}  // namespace Phy
