#pragma once

// One simulation object (unit, building, prop): id, blueprint, flags, position, heading, size,
// owner, squad, collision attributes, footprint and controller. Made and destroyed by the
// entity manager only; everything else holds it by id (Target, ConstEntityPointer, groups).

#include <cstdint>
#include <memory>

#include "engine/corvane/entity/derivedvaluecache.h"
#include "engine/math/matrix.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "engine/util/recycledblocks.h"

class CollisionSystem;
class CRCBlock;
class EntityActor;
class EntityController;
class GatherCollisionAttributes;
class PropertyBagGroup;

class Entity
{
public:
    static constexpr uint32_t InvalidID = 0;
    static constexpr uint32_t Base_EntityID = 1;
    static constexpr uint32_t kMaxID = (1u << 28) - 1;  // a command receiver id

    // The entity flags (ENTITY_FLAGS).
    enum EntityFlags : uint32_t
    {
        EF_Selectable = 0x01,
        EF_PathfindingObstacle = 0x02,
        EF_Visible = 0x04,
        EF_Spawned = 0x08,  // in the world (SpawnEntity .. DespawnEntity)
        EF_Alive = 0x10,    // cleared when it is killed
        EF_InSyncKill = 0x40,
    };

    // The smallest half extent of the default footprint.
    static constexpr float kMinFootprintHalfExtent = 1.42f;

    Entity(uint32_t id, const PropertyBagGroup* blueprint);
    virtual ~Entity();
    // Made and destroyed every few frames: its blocks are recycled.
    AFL2_RECYCLED_ALLOCATION
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    uint32_t GetID() const { return m_id; }
    const PropertyBagGroup* GetBlueprint() const { return m_blueprint; }
    // For a rebuild of the entity's actor or controller from another blueprint.
    void SetBlueprint(const PropertyBagGroup* blueprint) { m_blueprint = blueprint; }
    // Whether a world save keeps the entity; true unless cleared.
    bool IsSerializable() const { return m_serializable; }
    void SetSerializable(bool serializable) { m_serializable = serializable; }

    // Flags
    uint32_t GetEntityFlags() const { return m_flags; }
    // True when every bit of `flags` is set.
    bool HasEntityFlag(uint32_t flags) const { return (m_flags & flags) == flags; }
    void SetEntityFlag(uint32_t flags) { m_flags |= flags; }
    void ClearEntityFlag(uint32_t flags) { m_flags &= ~flags; }
    bool IsAliveAndSpawned() const { return HasEntityFlag(EF_Alive | EF_Spawned); }

    // Placement. Moving a spawned entity moves its collision proxy.
    const Math::Vector3f& GetPosition() const { return m_position; }
    Math::Vector2f GetPosition2D() const { return {m_position.x, m_position.z}; }
    void SetPosition(const Math::Vector3f& position);
    // A unit vector on the ground plane; (0, 0, 1) at creation.
    const Math::Vector3f& GetHeading() const { return m_heading; }
    void SetHeading(const Math::Vector3f& heading) { m_heading = heading; }
    // The tilt: the entity's Y axis, a unit vector; (0, 1, 0) while it stands upright. Units
    // that lean to the terrain and buildings seated on it tilt; the heading stays on the ground.
    const Math::Vector3f& GetUp() const { return m_up; }
    // An up that is not a finite, non-zero vector or points below the ground plane stands the
    // entity upright.
    void SetUp(const Math::Vector3f& up);
    // Places the entity by a transform: its translation becomes the position, its Z axis, laid
    // on the ground plane and normalised, the heading and its Y axis the tilt; a Z axis that
    // stands upright leaves the heading as it is.
    void SetTransform(const Math::Matrix43f& transform);
    // The entity's transform: rows X (up x heading), Y (the tilt), Z (the heading turned into
    // the tilted plane) and the position. Upright it is (h.z, 0, -h.x), (0, 1, 0), h.
    Math::Matrix43f GetTransform() const;
    // The transform of an entity at `position` with the ground `heading` and tilt `up` (a tilt
    // the heading cannot be turned into stands it upright).
    static Math::Matrix43f MakeTransform(const Math::Vector3f& position,
                                         const Math::Vector3f& heading, const Math::Vector3f& up);
    // Half extents of the entity's box, which is centred on its position.
    const Math::Vector3f& GetSize() const { return m_size; }
    void SetSize(const Math::Vector3f& size);
    Math::AABBf GetBounds() const;

    // The pathfinding footprint: the dynamics' box when there is one, else the ground position
    // with the half extents of the size (each at least kMinFootprintHalfExtent) along the
    // heading's axes; then the collision proxy follows.
    const Math::OBB2f& GetFootprint() const { return m_footprint; }
    virtual void UpdatePathfindingFootprint();
    // Tells the collision system of a changed position or size (nothing when not spawned).
    void UpdateCollisionProxy();

    // Ownership
    uint32_t GetOwnerID() const { return m_ownerID; }  // Player::InvalidID without owner
    void SetOwnerID(uint32_t ownerID) { m_ownerID = ownerID; }
    uint32_t GetSquadID() const { return m_squadID; }  // Squad::InvalidID without squad
    void SetSquadID(uint32_t squadID) { m_squadID = squadID; }
    // The attribute source's answer when the entity has one, else the stored mask.
    uint32_t GetCollisionAttributes() const;
    void SetCollisionAttributes(uint32_t attributes) { m_collisionAttributes = attributes; }
    void SetCollisionAttributeSource(std::unique_ptr<GatherCollisionAttributes> source);
    const GatherCollisionAttributes* GetCollisionAttributeSource() const
    {
        return m_attributeSource.get();
    }

    // Controller and actor (owned). Setting one frees the previous one; ReleaseActor hands
    // the actor back instead. A new actor is told the entity's placement.
    EntityController* GetController() const { return m_controller.get(); }
    void SetController(std::unique_ptr<EntityController> controller);
    EntityActor* GetActor() const { return m_actor.get(); }
    void SetActor(std::unique_ptr<EntityActor> actor);
    std::unique_ptr<EntityActor> ReleaseActor();

    // The section "Entity": "ID", "Flags", "Owner", "Squad", "PositionX/Y/Z", "HeadingX/Z",
    // then the controller's token. A derived entity appends after calling it.
    virtual void GetSyncToken(CRCBlock& block) const;

    // Set by the entity manager while the entity is spawned.
    void SetCollisionSystem(CollisionSystem* collision) { m_collision = collision; }

    // Values the game derives from the entity, kept while nothing they depend on changed.
    const DerivedValueCache& GetDerivedValues() const { return m_derivedValues; }

private:
    uint32_t m_id;
    const PropertyBagGroup* m_blueprint;
    uint32_t m_flags = 0;
    Math::Vector3f m_position;
    Math::Vector3f m_heading{0.0f, 0.0f, 1.0f};
    Math::Vector3f m_up{0.0f, 1.0f, 0.0f};
    Math::Vector3f m_size{0.5f, 0.5f, 0.5f};
    Math::OBB2f m_footprint;
    uint32_t m_ownerID;
    uint32_t m_squadID = 0;
    uint32_t m_collisionAttributes = 1;
    bool m_serializable = true;
    std::unique_ptr<GatherCollisionAttributes> m_attributeSource;
    std::unique_ptr<EntityController> m_controller;
    std::unique_ptr<EntityActor> m_actor;
    CollisionSystem* m_collision = nullptr;
    DerivedValueCache m_derivedValues;
};
