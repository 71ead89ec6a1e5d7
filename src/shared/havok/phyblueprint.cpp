/*
 * Stores a blueprint's bodies, constraints and rigs in vectors sorted by key, so lookups are
 * binary searches. The Add methods own the node passed in from the first line, so a refused node
 * is deleted and the caller must not touch it again. Adding a body renumbers the bodies' slots.
 * Adding a rig resolves its keys to node pointers once, so its bodies and constraints must already
 * be there.
 */
#include "shared/havok/phyblueprint.h"

#include <algorithm>
#include <cstring>

namespace Phy
{
namespace
{
// Insert and Find both search through here, so the order by GetValue() has to stay the same for
// both.
template <class Entry>
auto LowerBound(const std::vector<Entry>& entries, Dictionary::Key key)
{
    return std::lower_bound(entries.begin(), entries.end(), key,
                            [](const Entry& entry, Dictionary::Key wanted)
                            { return entry.first.GetValue() < wanted.GetValue(); });
}
}  // namespace

// On a duplicate key the first entry stays and `node` is left untouched, so the caller still owns
// it. Entries move when the vector grows, but the nodes do not, and pointers to them stay valid.
template <class Node>
bool KeyedNodes<Node>::Insert(Dictionary::Key key, std::unique_ptr<Node>& node)
{
    const auto at = LowerBound(m_entries, key);
    if (at != m_entries.end() && at->first == key)
    {
        return false;
    }
    m_entries.insert(at, Entry(key, std::move(node)));
    return true;
}

template <class Node>
Node* KeyedNodes<Node>::Find(Dictionary::Key key) const
{
    const auto at = LowerBound(m_entries, key);
    return at != m_entries.end() && at->first == key ? at->second.get() : nullptr;
}

// The template bodies live in this source file, so a further node type needs its own line here or
// its users fail to link.
template class KeyedNodes<RigidBodyNode>;
template class KeyedNodes<RigNode>;
template class KeyedNodes<ConstraintNode>;

void RigidBodyNode::SetName(const char* name)
{
    std::strncpy(m_name, name != nullptr ? name : "", kNameCapacity - 1);
    // strncpy writes no terminator when the name fills the space, so a long name is cut to
    // kNameCapacity - 1 characters and closed here.
    m_name[kNameCapacity - 1] = '\0';
}

const Rig::SelRBodyNode* Rig::FindSelection(Dictionary::Key name) const
{
    for (const SelRBodyNode& selection : rigidBodies)
    {
        if (selection.name == name)
        {
            return &selection;
        }
    }
    return nullptr;
}

PhyBluePrint::PhyBluePrint() : m_slotCounter(std::make_unique<int32_t>(0)) {}

PhyBluePrint::~PhyBluePrint() = default;

bool PhyBluePrint::AddRig(const char* name, const Rig& rig)
{
    const Dictionary::Key key = Dictionary::Instance().GetKey(name);
    if (!key.IsValid())
    {
        return false;
    }
    std::unique_ptr<RigNode> node = std::make_unique<RigNode>(rig);
    // Taken before Insert, which moves the node out of the unique_ptr on success.
    RigNode* added = node.get();
    if (!m_rigs.Insert(key, node))
    {
        return false;
    }
    ResolveRigNode(*added);
    return true;
}

bool PhyBluePrint::AddRigidBody(const char* name, RigidBodyNode* node)
{
    std::unique_ptr<RigidBodyNode> owned(node);
    const Dictionary::Key key = Dictionary::Instance().GetKey(name);
    if (owned == nullptr || !m_rigidBodies.Insert(key, owned))
    {
        return false;
    }
    if (key.IsValid())
    {
        node->SetNameKey(key);
    }
    // Keys are kept sorted, so a new body can land in the middle and shift the slots behind it.
    // With keys 10 and 30 in slots 0 and 1, adding 20 takes slot 1 and moves 30 to slot 2. A slot
    // number must not be kept across an add.
    RebuildSlots();
    return true;
}

bool PhyBluePrint::AddConstraint(const char* name, ConstraintNode* node)
{
    std::unique_ptr<ConstraintNode> owned(node);
    Dictionary& dictionary = Dictionary::Instance();
    const Dictionary::Key key = dictionary.GetKey(name);
    if (owned == nullptr || !key.IsValid())
    {
        return false;
    }
    node->SetName(key, dictionary.GetString(key));
    return m_constraints.Insert(key, owned);
}

void PhyBluePrint::SetRagdoll(RagdollNode* node)
{
    m_ragdoll.reset(node);
}

bool PhyBluePrint::SetDefaultRig(Dictionary::Key rig)
{
    if (!rig.IsValid() || FindRig(rig) == nullptr)
    {
        return false;
    }
    m_defaultRig = rig;
    return true;
}

void PhyBluePrint::CollectRigidBodiesForBone(std::vector<RigidBodyNode*>& out, int32_t bone) const
{
    // -1 stands for no bone; without this test it would match the bodies whose boneIndex is -1.
    if (bone == -1)
    {
        return;
    }
    out.reserve(std::max<size_t>(out.capacity(), 4));
    for (const auto& entry : m_rigidBodies.GetEntries())
    {
        if (entry.second->boneIndex == bone)
        {
            out.push_back(entry.second.get());
        }
    }
}

void PhyBluePrint::RebuildSlots()
{
    auto counter = std::make_unique<int32_t>(static_cast<int32_t>(m_rigidBodies.GetCount()));
    int32_t index = 0;
    for (const auto& entry : m_rigidBodies.GetEntries())
    {
        entry.second->SetSlot(index++, counter.get());
    }
    m_dependencies.SetUpDense(counter.get(), Dependency());
    // Comes last because it frees the old counter, whose address the nodes were given earlier. The
    // new counter keeps its address through the move.
    m_slotCounter = std::move(counter);
}

void PhyBluePrint::ResolveRigNode(RigNode& node) const
{
    node.resolvedBodies.clear();
    node.resolvedConstraints.clear();
    node.resolvedBodies.reserve(node.rig.rigidBodies.size());
    node.resolvedConstraints.reserve(node.rig.constraints.size());
    for (const Rig::SelRBodyNode& selection : node.rig.rigidBodies)
    {
        // A body that is not found is stored as null, not skipped, so resolvedBodies keeps the
        // same positions as rig.rigidBodies. Readers must test for null.
        node.resolvedBodies.push_back(
            {FindRigidBody(selection.name), selection.collisionGroup, selection.motionMode});
    }
    for (const Rig::ConstrInfo& info : node.rig.constraints)
    {
        RigidBodyNode* first = FindRigidBody(info.firstBody);
        // A constraint without its first body is dropped, so resolvedConstraints can be shorter
        // than the rig's list. The constraint itself or the second body may still be null in an
        // entry.
        if (first == nullptr)
        {
            continue;
        }
        node.resolvedConstraints.push_back(
            {FindConstraint(info.constraint), first, FindRigidBody(info.secondBody)});
    }
}
}  // namespace Phy
