#pragma once

// The kit side of entities and constraints: Havok::Entity owns one kit rigid body (and its
// shape) and keeps itself as the body's user pointer for the body's whole life; the body's
// user index is its collision filter word. Havok::Constraint is a joint between two entities,
// whose kit constraint the world's flush makes.

#include <cstdint>
#include <memory>
#include <vector>

#include "shared/havok/phyentity.h"
#include "shared/havok/physics/phyworld.h"
#include "shared/havok/physicsblueprintfile.h"

class btCollisionObject;
class btCollisionShape;
class btRigidBody;
class btTypedConstraint;

namespace Havok
{
class Constraint;

// The kit shape of a body's description, centred on the body; null for a hull without points.
std::shared_ptr<btCollisionShape> MakeBodyShape(const Phy::BodyDescription& shape);

// A body with the shape it uses, as the world holds it while it waits to leave the kit world.
struct OwnedBody
{
    std::unique_ptr<btRigidBody> body;
    std::shared_ptr<btCollisionShape> shape;
    OwnedBody();
    OwnedBody(OwnedBody&&) noexcept;
    OwnedBody& operator=(OwnedBody&&) noexcept;
    ~OwnedBody();
};

class Entity final : public Phy::Entity
{
public:
    // The motion mode comes from the body: static 0, kinematic 1, otherwise 2.
    Entity(OwnedBody body, const Phy::RigidBodyNode* owner, Dictionary::Key collisionGroup);
    ~Entity() override;

    float GetMass() const override;
    void GetTransform(Math::Matrix43f& out) const override;
    void GetCenterOfMass(Math::Vector3f& out) const override;
    void GetLinearVelocity(Math::Vector3f& out) const override;
    void GetAngularVelocity(Math::Vector3f& out) const override;
    void SetLinearVelocity(const Math::Vector3f& v) override;
    void SetAngularVelocity(const Math::Vector3f& v) override;
    bool IsInWorld() const override;
    void SetRotationAndPosition(const Math::Quaternionf& q, const Math::Vector3f& p) override;
    void SetTransform(const Math::Matrix43f& transform) override;
    void ApplyPointImpulse(const Math::Vector3f& impulse, const Math::Vector3f& point,
                           bool pointRelative) override;
    void ApplyLinearImpulse(const Math::Vector3f& impulse) override;
    void ApplyAngularImpulse(const Math::Vector3f& impulse) override;
    void Stop() override;
    // Keyframed: at the target (within 0.001 squared) an active body is stopped and asked to
    // sleep; otherwise velocities that reach the target in dt. Nothing for dt below 0.000001.
    void ApplyKeyframe(float dt) override;
    void CancelDeactivationRequest(bool cancel) override;

    btRigidBody* GetBody() const { return m_body.body.get(); }
    // The body's collision filter word (its layer).
    uint32_t GetCollisionWord() const;
    void SetCollisionWord(uint32_t word);
    // Whether the kit has put the body to sleep.
    bool IsSleeping() const;
    // Gives the body up (the entity keeps none afterwards).
    OwnedBody ReleaseBody();
    static Entity* FromObject(const btCollisionObject* object);

    bool IsDeactivationRequested() const { return m_deactivationRequested; }
    // The body was made with no mass: it stays fixed whatever mode is asked.
    bool IsCreatedFixed() const { return m_createdFixed; }
    float GetDynamicMass() const { return m_dynamicMass; }
    void SetMotionModeField(int32_t mode) { m_motionMode = mode; }
    // The constraints whose kit constraint links this entity.
    std::vector<Constraint*>& GetConstraints() { return m_constraints; }
    const std::vector<Constraint*>& GetConstraints() const { return m_constraints; }

private:
    OwnedBody m_body;
    float m_dynamicMass;
    bool m_createdFixed;
    bool m_deactivationRequested = false;
    std::vector<Constraint*> m_constraints;
};

class Constraint final : public Phy::Constraint
{
public:
    Constraint(Entity* a, Entity* b, const Phy::ConstraintNode* node);
    ~Constraint() override;

    // Builds the kit constraint between the two bodies (replacing one made before); false when
    // it cannot be made.
    bool CreateKitConstraint();
    // Forgets the kit constraint (after the world removed it) and unlinks the entities.
    void DropKitConstraint();
    // The entity is going: the kit constraint (already out of the kit world) is dropped and
    // the joint no longer names it, so it can never be made again.
    void ForgetEntity(const Entity* entity);

    const Phy::ConstraintNode* GetConstraintNode() const override { return m_node; }
    Phy::Entity* GetFirstEntity() const override { return m_a; }
    Phy::Entity* GetSecondEntity() const override { return m_b; }
    Entity* GetA() const { return m_a; }
    Entity* GetB() const { return m_b; }
    const Phy::ConstraintNode* GetNode() const { return m_node; }
    btTypedConstraint* GetKitConstraint() const { return m_kit.get(); }

private:
    Entity* m_a;
    Entity* m_b;
    const Phy::ConstraintNode* m_node;
    std::unique_ptr<btTypedConstraint> m_kit;
    const Phy::ConstraintDescription* m_data;  // the node's, which outlives the joint
};

}  // namespace Havok
