#pragma once

// The nodes a physics blueprint stores: one rigid-body node per body, constraint nodes and at
// most one ragdoll node. These hold what does not depend on the physics kit; the kit's nodes
// (havokblueprintnodes.h) add the description the world instances. Every node knows the
// serializer that made it, through which a copy of it is made.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/util/dictionary.h"
#include "engine/util/runtimestruct.h"
#include "shared/havok/physlotcontainer.h"

namespace Phy
{
class BluePrintNodeSerializer;

class RigidBodyNode
{
public:
    static constexpr size_t kNameCapacity = 128;  // with the terminator

    explicit RigidBodyNode(BluePrintNodeSerializer* serializer) : m_serializer(serializer) {}
    virtual ~RigidBodyNode() = default;
    RigidBodyNode(const RigidBodyNode&) = delete;
    RigidBodyNode& operator=(const RigidBodyNode&) = delete;

    // The body's name without a "KFRB_" prefix, cut to 127 characters.
    const char* GetName() const { return m_name; }
    void SetName(const char* name);
    std::vector<std::string>& GetNames() { return m_names; }
    const std::vector<std::string>& GetNames() const { return m_names; }

    // The binding to a render model's bones, set by the physics animator.
    RunTimeStruct::Ref boneRef;
    RunTimeStruct::Ref parentBoneRef;
    int32_t boneIndex = -1;

    // The slot: index and the blueprint's counter, set when the blueprint numbers its slots.
    SlotHandle GetSlot() const { return {m_slotIndex, m_slotCounter}; }
    void SetSlot(int32_t index, const int32_t* counter)
    {
        m_slotIndex = index;
        m_slotCounter = counter;
    }
    // The key the blueprint holds the node under (prefix included); invalid until added.
    Dictionary::Key GetNameKey() const { return m_nameKey; }
    void SetNameKey(Dictionary::Key key) { m_nameKey = key; }
    BluePrintNodeSerializer* GetSerializer() const { return m_serializer; }

private:
    char m_name[kNameCapacity] = {};
    std::vector<std::string> m_names;
    int32_t m_slotIndex = -1;
    const int32_t* m_slotCounter = nullptr;
    Dictionary::Key m_nameKey;
    BluePrintNodeSerializer* m_serializer;
};

class ConstraintNode
{
public:
    explicit ConstraintNode(BluePrintNodeSerializer* serializer) : m_serializer(serializer) {}
    virtual ~ConstraintNode() = default;
    ConstraintNode(const ConstraintNode&) = delete;
    ConstraintNode& operator=(const ConstraintNode&) = delete;

    Dictionary::Key GetNameKey() const { return m_nameKey; }
    // The dictionary's text of the key; null until named.
    const char* GetNameText() const { return m_nameText; }
    void SetName(Dictionary::Key key, const char* text)
    {
        m_nameKey = key;
        m_nameText = text;
    }
    BluePrintNodeSerializer* GetSerializer() const { return m_serializer; }

private:
    Dictionary::Key m_nameKey;
    const char* m_nameText = nullptr;
    BluePrintNodeSerializer* m_serializer;
};

class RagdollNode
{
public:
    explicit RagdollNode(BluePrintNodeSerializer* serializer) : m_serializer(serializer) {}
    virtual ~RagdollNode() = default;
    RagdollNode(const RagdollNode&) = delete;
    RagdollNode& operator=(const RagdollNode&) = delete;

    BluePrintNodeSerializer* GetSerializer() const { return m_serializer; }

private:
    BluePrintNodeSerializer* m_serializer;
};

// Makes copies of nodes that share the original's data. The caller owns each copy.
class BluePrintNodeSerializer
{
public:
    virtual RagdollNode* CloneRagdollNode(const RagdollNode& node) = 0;
    // The copy has no name key and no name text.
    virtual ConstraintNode* CloneConstraintNode(const ConstraintNode& node) = 0;
    // The copy takes the name, the names and the binding; it has no slot and no name key.
    virtual RigidBodyNode* CloneRigidBodyNode(const RigidBodyNode& node) = 0;
    virtual ~BluePrintNodeSerializer() = default;
};
}  // namespace Phy
