#pragma once

// The physics world over the kit's discrete dynamics world: an axis sweep over the settings'
// box, the sequential-impulse solver at 4 iterations, fixed 0.05 s steps in our own loop with
// the pending lists flushed before each, bodies that leave the box taken out of the kit world,
// and contact reports from the persistent manifolds after each step.

#include <cstdint>
#include <memory>
#include <vector>

#include "shared/havok/physics/havokentity.h"
#include "shared/havok/physics/phyworld.h"

namespace Havok
{
class CollisionFilter;
class IHavokRagdoll;

// Creates the one world implementation over the settings (taken).
Phy::World* CreateWorld(std::unique_ptr<Phy::PhysicsSettings> settings);

class WorldImp final : public Phy::World
{
public:
    static constexpr size_t kFlushThreshold = 384;
    static constexpr float kFixedStep = 0.05f;
    static constexpr float kMaxFrameTime = 1.0f / 15.0f;

    explicit WorldImp(std::unique_ptr<Phy::PhysicsSettings> settings);
    ~WorldImp() override;

    bool RemoveEntity(Phy::Entity* entity) override;
    void SetMotionMode(Phy::Entity* entity, int32_t mode) override;
    void ApplyVelocityChange(const Math::Vector3f& dv,
                             const std::vector<Phy::Entity*>& entities) override;
    void SetWorkerThreadCount(int32_t) override {}
    bool SaveSnapshot(const char* path) override;
    void CreateEntities(const std::vector<Phy::EntityEntry>& entries,
                        const Math::Matrix43f& placement, bool activate,
                        std::vector<Phy::Entity*>& out) override;
    void DestroyEntities(std::vector<Phy::Entity*>& entities) override;
    void CreateConstraints(const std::vector<Phy::ConstraintEntry>& entries,
                           std::vector<Phy::Constraint*>& out) override;
    void DestroyConstraints(std::vector<Phy::Constraint*>& constraints) override;
    void FlushPendingChanges() override;
    bool HasNoPendingChanges() const override;
    void EnableImmediateChanges() override;
    void DisableImmediateChanges() override;
    bool IsImmediateChanges() const override { return m_immediate; }
    void PrepareFirstStep() override;
    void Step(float dt, float& worldTime, float& stepTime) override;
    void SetCollisionRules(const Phy::CollisionLayerRules& rules) override;
    void AttachPhantom(Phy::Phantom* phantom) override;
    void DetachPhantom(Phy::Phantom* phantom) override;
    Phy::Entity* CreateTerrainEntity(const Phy::ITerrainPhysics& terrain) override;
    void CreateRagdoll(const Phy::RagdollNode* node, const Inv::RefBase& resource,
                       IHavokRagdoll*& out) override;
    void CreatePoweredRagdoll(const Phy::RagdollNode* node, const Inv::RefBase& resource,
                              IHavokRagdoll*& out, float timeA, float timeB) override;
    void DestroyRagdoll(IHavokRagdoll* ragdoll) override;
    void ApplyRagdollVelocityChange(const Math::Vector3f& dv, IHavokRagdoll* ragdoll) override;

    // The broad-phase box.
    const Math::Vector3f& GetWorldMin() const { return m_worldMin; }
    const Math::Vector3f& GetWorldMax() const { return m_worldMax; }
    // Fixed steps run so far, bodies waiting, and bodies in the kit world.
    uint64_t GetStepCount() const { return m_stepCount; }
    size_t GetPendingAdditionCount() const { return m_pendingAdditions.size(); }
    size_t GetPendingRemovalCount() const { return m_pendingRemovals.size(); }
    size_t GetPendingConstraintCount() const { return m_pendingConstraints.size(); }
    size_t GetPendingRagdollAdditionCount() const { return m_pendingRagdollAdditions.size(); }
    size_t GetPendingRagdollRemovalCount() const { return m_pendingRagdollRemovals.size(); }
    // Ragdolls whose bodies joined the kit world and that are not destroyed yet.
    const std::vector<IHavokRagdoll*>& GetRagdolls() const { return m_ragdolls; }
    int32_t GetKitBodyCount() const;
    const CollisionFilter* GetCollisionFilter() const { return m_filter.get(); }
    // The contact points of the persistent manifolds as they stand (position on B, normal):
    // the plain copy the contact reports are measured against in bench/.
    size_t CopyManifoldPoints(std::vector<Math::Vector3f>& out) const;
    // Hands every point of the persistent manifolds to the contact dispatch, in the
    // dispatcher's order (run after each fixed step).
    void ReportContacts();

private:
    struct Kit;

    void ApplyPendingRemovals();
    void AddBody(btRigidBody* body);
    // Takes the entity's joints out of the kit world; when the entity goes they forget it.
    void RemoveConstraintsOf(Entity* entity, bool entityGoes);
    void AfterFixedStep();
    bool IsInsideBox(const btCollisionObject* object) const;
    // The ragdoll's bodies (angular velocity capped) and joints join the kit world.
    void AddRagdoll(IHavokRagdoll* ragdoll);
    void ApplyPendingRagdollRemovals();

    std::unique_ptr<Kit> m_kit;
    std::unique_ptr<CollisionFilter> m_filter;
    std::vector<Entity*> m_pendingAdditions;  // their bodies wait to enter the kit world
    std::vector<Constraint*> m_pendingConstraints;
    std::vector<OwnedBody> m_pendingRemovals;  // bodies of deleted entities, still in the world
    std::vector<IHavokRagdoll*> m_pendingRagdollAdditions;  // powered, not owned
    std::vector<std::unique_ptr<IHavokRagdoll>> m_pendingRagdollRemovals;
    std::vector<IHavokRagdoll*> m_ragdolls;  // in the kit world, not owned
    uint32_t m_ragdollSeed = 0;              // each powered ragdoll's generator seed
    bool m_activateOnAdd = false;
    bool m_immediate = false;
    Math::Vector3f m_worldMin;
    Math::Vector3f m_worldMax;
    double m_frameMarker = 0.0;     // the world's time, advanced by every clamped frame time
    double m_simulationTime = 0.0;  // the time of the last completed fixed step
    uint64_t m_stepCount = 0;
    uint16_t m_nextPointId = 1;
};
}  // namespace Havok
