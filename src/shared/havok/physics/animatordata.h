#pragma once

// One blueprint's instance in the physics world: which entity exists for which rigid-body slot
// of the blueprint, the constraints joining them and whom to tell of their collisions. The
// world's instancing operations (Phy::World::InstantiateRig and its kin) fill and empty it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/util/resource/refbase.h"
#include "shared/havok/physics/phytypes.h"
#include "shared/havok/physlotcontainer.h"

namespace Phy
{
class Constraint;
class ConstraintNode;
class Entity;
class PhyBluePrint;
class RigidBodyNode;

class AnimatorData
{
public:
    // (contact, this instance's user value, the other party's user value or 0).
    using CollisionCallback = std::function<void(const ContactReport&, intptr_t, intptr_t)>;

    // The entity container is set up for the blueprint's slots (and refuses every entity when
    // the blueprint has no data).
    AnimatorData(const Inv::RefBase& blueprint, intptr_t userValue, CollisionCallback callback);
    // Deletes no entity or constraint: the holder has the world destroy them first. Entities
    // it still holds are left without an instance.
    virtual ~AnimatorData();
    AnimatorData(const AnimatorData&) = delete;
    AnimatorData& operator=(const AnimatorData&) = delete;

    // Appends the constraint unless it is listed already (or null).
    bool AddConstraintOnce(Constraint* constraint);
    // The entity in the node's slot; null when the node's slot is not one of this container's.
    Entity* FindEntityForNode(const RigidBodyNode* node) const;
    // The position of the first listed constraint made from a node of the same name between
    // the two entities (either way round); the list's size when there is none.
    size_t FindConstraintBetween(const ConstraintNode* node, const Entity* a,
                                 const Entity* b) const;
    // Whether the entity is one of this instance's.
    bool HoldsEntity(const Entity* entity) const;

    // Both entities belong to instances whose blueprint references are valid and equal.
    static bool IsSameBlueprint(const Entity& a, const Entity& b);
    // The contact dispatch: tells the instance of B (or, when B has none, of A) with the
    // parties' user values; nothing when B's instance meets an instance of user value 0.
    static void NotifyCollision(const Entity* a, const Entity* b, const ContactReport& context);

    SlotContainer<Entity*>& GetEntities() { return m_entities; }
    const SlotContainer<Entity*>& GetEntities() const { return m_entities; }
    size_t GetEntityCount() const { return m_entities.GetItems().size(); }
    std::vector<Constraint*>& GetConstraints() { return m_constraints; }
    const std::vector<Constraint*>& GetConstraints() const { return m_constraints; }
    const Inv::RefBase& GetBlueprint() const { return m_blueprint; }
    // The blueprint's data; null while it has none.
    PhyBluePrint* GetBlueprintData() const;
    intptr_t GetUserValue() const { return m_userValue; }
    bool HasCollisionCallback() const { return static_cast<bool>(m_callback); }

private:
    SlotContainer<Entity*> m_entities;
    std::vector<Constraint*> m_constraints;
    Inv::RefBase m_blueprint;
    intptr_t m_userValue;
    CollisionCallback m_callback;
};

// Installs AnimatorData::NotifyCollision as the world's contact dispatch.
class World;
void InstallInstanceCollisionDispatch(World& world);
}  // namespace Phy
