#pragma once

// The shared, read-only physics description of one art asset: its rigid bodies, constraints and
// rigs by name, at most one ragdoll and a default rig. The three maps are vectors of (key, node)
// pairs ordered by the key's value; their order is the rigid bodies' slot order. Every added
// rigid body renumbers the slots under a new slot counter, whose address names the numbering.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/util/dictionary.h"
#include "engine/util/resource/namedresource.h"
#include "shared/havok/phyblueprintnodes.h"
#include "shared/havok/phyrig.h"
#include "shared/havok/physlotcontainer.h"

namespace Phy
{
// A vector of (key, owned node) pairs in key order, found by halving.
template <class Node>
class KeyedNodes
{
public:
    using Entry = std::pair<Dictionary::Key, std::unique_ptr<Node>>;

    // False (the node kept by the caller) when the key is taken.
    bool Insert(Dictionary::Key key, std::unique_ptr<Node>& node);
    Node* Find(Dictionary::Key key) const;
    const std::vector<Entry>& GetEntries() const { return m_entries; }
    size_t GetCount() const { return m_entries.size(); }

private:
    std::vector<Entry> m_entries;
};

class PhyBluePrint : public Inv::NamedResource
{
public:
    // One per rigid-body slot; the physics animator fills and reads it.
    struct Dependency
    {
        Dependency()
        {
            bones.reserve(6);
            slots.reserve(4);
        }
        std::vector<int32_t> bones;
        std::vector<SlotHandle> slots;
        int32_t bone = -1;
    };

    PhyBluePrint();
    ~PhyBluePrint() override;

    // Adding; each takes the node it is given.
    // False for an invalid key or a rig name already taken (the first rig stays); an added
    // rig is resolved at once against the bodies and constraints already there.
    virtual bool AddRig(const char* name, const Rig& rig);
    // False (the node deleted) when the name is taken; otherwise the slots are renumbered.
    virtual bool AddRigidBody(const char* name, RigidBodyNode* node);
    // False (the node deleted) for an empty name or one already taken.
    virtual bool AddConstraint(const char* name, ConstraintNode* node);
    virtual void SetRagdoll(RagdollNode* node);
    // False unless the key names a rig of this blueprint.
    virtual bool SetDefaultRig(Dictionary::Key rig);

    // Queries; null when absent.
    RigNode* FindRig(Dictionary::Key name) const { return m_rigs.Find(name); }
    RigidBodyNode* FindRigidBody(Dictionary::Key name) const { return m_rigidBodies.Find(name); }
    ConstraintNode* FindConstraint(Dictionary::Key name) const { return m_constraints.Find(name); }
    RagdollNode* GetRagdoll() const { return m_ragdoll.get(); }
    Dictionary::Key GetDefaultRig() const { return m_defaultRig; }
    const KeyedNodes<RigidBodyNode>& GetRigidBodies() const { return m_rigidBodies; }
    const KeyedNodes<RigNode>& GetRigs() const { return m_rigs; }
    const KeyedNodes<ConstraintNode>& GetConstraints() const { return m_constraints; }
    // The current numbering: its address names it, its value is the number of slots.
    const int32_t* GetSlotCounter() const { return m_slotCounter.get(); }
    SlotContainer<Dependency>& GetDependencies() { return m_dependencies; }
    std::vector<RigidBodyNode*>& GetRootBoneRigidBodies() { return m_rootBoneRigidBodies; }
    // Which parts may break loose; the render model's "phy_orphan_flags" when it has one.
    int32_t GetOrphanFlags() const { return m_orphanFlags; }
    void SetOrphanFlags(int32_t flags) { m_orphanFlags = flags; }

    // Appends (without clearing) every rigid-body node bound to the bone, in slot order;
    // nothing for bone -1.
    void CollectRigidBodiesForBone(std::vector<RigidBodyNode*>& out, int32_t bone) const;
    // Numbers the rigid bodies 0..N-1 in map order under a new counter and sets the dependency
    // records up anew for it.
    void RebuildSlots();
    // Resolves a newly added rig's names into this blueprint's nodes.
    void ResolveRigNode(RigNode& node) const;

private:
    KeyedNodes<RigidBodyNode> m_rigidBodies;
    KeyedNodes<RigNode> m_rigs;
    KeyedNodes<ConstraintNode> m_constraints;
    std::unique_ptr<RagdollNode> m_ragdoll;
    Dictionary::Key m_defaultRig;
    std::unique_ptr<int32_t> m_slotCounter;
    SlotContainer<Dependency> m_dependencies;
    std::vector<RigidBodyNode*> m_rootBoneRigidBodies;  // filled by the physics animator
    int32_t m_orphanFlags = 0;
};
}  // namespace Phy
