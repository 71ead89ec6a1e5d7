#pragma once

// The motion tree of a render model: the animation states as a hierarchy of named nodes (each
// plays one motion, groups other nodes, or picks one of its children at random) and the
// transitions between them, each with a blend kind and times, a motion of its own and a
// condition. The tree is read from the model's 'MTRE' folder (docs/formats/model.md), then
// rebuilt: flattened into a node table (root first, pre-order) with "|"-joined path names,
// the transitions linked to their nodes, and the conditions registered and evaluated into bit
// sets the motion-tree instances read while they play. Presentation only.
//
// Nodes live in cells of MotionTreeNodePool: a node owns its children, copying a node copies
// the whole subtree into new cells, destroying it returns every cell.

#include <cstdint>
#include <vector>

#include "engine/base/bitvector.h"
#include "engine/base/smallvector.h"
#include "engine/util/dictionary.h"
#include "shared/dataconditionaction/dcaconditionbp.h"
#include "shared/renderanim/motionreference.h"

namespace fs
{
class Chunky;
}

namespace Inv
{
class RefBase;
}

namespace dca
{
struct ModelData;
}  // namespace dca

namespace ra
{
class ObjectBag;
class RenderModel;

class MotionTreeNode
{
public:
    enum Kind : int32_t
    {
        kMotion = 0,  // plays its motion
        kGroup = 1,   // its children are the states below it
        kRandom = 2,  // starting it starts one of its children, picked by weight
    };

    // The null name, a group, no children, the motion defaults, unmarked, weight 1.
    MotionTreeNode() = default;
    // Deep copies: every child is copied, recursively, into a new pool cell. Assignment
    // destroys the target's old children first.
    MotionTreeNode(const MotionTreeNode& other);
    MotionTreeNode& operator=(const MotionTreeNode& other);
    ~MotionTreeNode();

    // A copy of `node` in a new pool cell (std::bad_alloc when the pool has none); freed by
    // DeleteFromPool, which destroys its subtree.
    static MotionTreeNode* NewInPool(const MotionTreeNode& node);
    static void DeleteFromPool(MotionTreeNode* node);

    // Children, in file order. GetChild outside the children is a fatal stop ("Invalid
    // MotionTreeNode index.").
    uint32_t GetChildCount() const { return m_children.size(); }
    MotionTreeNode* GetChild(uint32_t index);
    const MotionTreeNode* GetChild(uint32_t index) const;
    // Appends a pool copy of `child` and returns it.
    MotionTreeNode& AppendChild(const MotionTreeNode& child);
    void DestroyChildren();

    Dictionary::Key name;  // the node's own name (the null key until set)
    int32_t kind = kGroup;
    MotionReference motion;  // empty for groups and random choices
    bool marked = false;     // starts by itself when the tree starts
    float weight = 1.0f;     // its weight when its parent is a random choice
    dca::ConditionBP condition;

private:
    ast::smallvector<MotionTreeNode*, 1> m_children;  // owned pool cells
};

// The nodes of the subtree at `node`, itself included / not included.
uint32_t CountNodes(const MotionTreeNode& node);
uint32_t CountDescendants(const MotionTreeNode& node);

// The tree is its root node (named "<rootnode>", a group) plus the built tables.
class MotionTree final : public MotionTreeNode
{
public:
    // Transition conditions are registered under their index plus this; node conditions
    // under their node-table index.
    static constexpr int32_t kTransitionConditionBase = 0x40000000;

    enum TransitionKind : int32_t
    {
        kStep = 0,
        kLinear = 1,
        kSlow = 2,
        kFast = 3,
        kOverlay = 4,
        kAnim = 5,  // plays the transition's own motion
        kSmoothStep = 6,
    };

    struct TransitionInfo
    {
        int32_t kind = kStep;     // TransitionKind; a stored value above 6 reads as kStep
        float time = 0.0f;        // blend duration, seconds
        float secondTime = 0.0f;  // fade-out of the own motion (kAnim), seconds
        bool sync = false;        // the new state starts at the old state's phase
        MotionReference motion;   // for kAnim
        int32_t extra = 0;        // 1: a path transition
        Dictionary::Key fromNode = Dictionary::Key::INVALID;  // path name keys
        Dictionary::Key toNode = Dictionary::Key::INVALID;
        dca::ConditionBP condition;  // empty: unconditional
        // Set by Rebuild
        int32_t fromIndex = -1;  // node-table indices, -1 when not found
        int32_t toIndex = -1;
        int32_t nextFrom = -1;  // next transition of the from node's leaving list, -1 at the end
        int32_t nextTo = -1;    // next of the to node's arriving list
    };

    struct NodeEntry
    {
        MotionTreeNode* node = nullptr;  // in the hierarchy; not owned
        Dictionary::Key pathName;
        int32_t parent = -1;
        std::vector<int32_t> children;  // node-table indices
        // Transition lists, last-read transition first; -1 when empty
        int32_t firstLeaving = -1;
        uint32_t leavingCount = 0;
        int32_t firstArriving = -1;
        uint32_t arrivingCount = 0;
    };

    MotionTree();
    ~MotionTree();
    // The root's own child access (MotionTreeNode) beside the node table's.
    using MotionTreeNode::GetChild;
    using MotionTreeNode::GetChildCount;
    MotionTree(const MotionTree&) = delete;
    MotionTree& operator=(const MotionTree&) = delete;

    // Filling (the reader, the model tool, tests). Both mark the tree changed.
    // Replaces the hierarchy with a copy of `root`, named "<rootnode>".
    void SetHierarchy(const MotionTreeNode& root);
    void AddTransition(const TransitionInfo& transition);
    void MarkChanged() { m_changed = true; }
    bool IsChanged() const { return m_changed; }
    bool IsBuilt() const { return m_built; }
    // The model's data-condition-action data the conditions are evaluated against (null:
    // every variable reads 0).
    void SetData(const dca::ModelData* data) { m_data = data; }
    const dca::ModelData* GetData() const { return m_data; }

    // Builds the node table, the transition links, the condition registrations, the bit sets
    // and the marked-node list, when the tree changed or its conditions need it.
    void Rebuild();
    // Resolves the motion of every node that is not a group, then of every transition.
    void ResolveMotions(const Inv::RefBase& physicsAnimator, const ObjectBag& bag);
    // The children of the root are weapon sets; every motion in one must come from a single
    // animation group. One content message per offending motion; false when there was any.
    bool ValidateWeaponSets(const RenderModel& model) const;

    // The node table. Indices outside it are fatal stops ("Invalid node index.", "Invalid
    // parent index.", "Invalid child index.", "Invalid trans index.").
    uint32_t GetNodeCount() const { return static_cast<uint32_t>(m_nodes.size()); }
    const NodeEntry& GetNodeEntry(int32_t index) const;
    MotionTreeNode* GetNode(int32_t index) const;
    Dictionary::Key GetNodeName(int32_t index) const;  // the invalid key on error
    int32_t GetParent(int32_t index) const;            // -1 on error
    int32_t GetChild(int32_t parent, int32_t i) const;
    uint32_t GetChildCount(int32_t parent) const;
    // Leaving plus arriving transitions of the node.
    uint32_t GetTransitionCount(int32_t node) const;
    // The transition index of the node's i-th transition: its leaving ones first, then its
    // arriving ones, each list last-read first.
    int32_t GetTransition(int32_t node, uint32_t i) const;
    // First node-table index with this path name, else -1.
    int32_t FindNode(Dictionary::Key pathName) const;

    // Transitions in file order; an index outside them is a fatal stop ("Invalid
    // MotionTree::TransitionInfo index.").
    uint32_t GetTransitionInfoCount() const { return static_cast<uint32_t>(m_transitions.size()); }
    const TransitionInfo& GetTransitionInfo(int32_t index) const;

    // Built bit sets: per transition whether it has no condition and its condition's last
    // value; per node its condition's last value.
    const ast::BitVector& GetUnconditionalTransitionBits() const { return m_unconditional; }
    const ast::BitVector& GetTransitionConditionBits() const { return m_transitionConditions; }
    const ast::BitVector& GetNodeConditionBits() const { return m_nodeConditions; }
    // Node numbers (node-table index - 1) of the marked nodes reachable through groups.
    const std::vector<int32_t>& GetMarkedNodes() const { return m_markedNodes; }
    const dca::ConditionCollection& GetConditionCollection() const { return m_conditions; }

private:
    // The tree's own registrations: evaluated at rebuild, watched by nobody.
    class Conditions final : public dca::ConditionCollection
    {
    public:
        void OnConditionChanged(dca::Context* context, dca::Data& data, int32_t id,
                                bool value) override;
    };

    void Flatten(MotionTreeNode& node, int32_t parent);
    void CollectMarked(int32_t index);
    bool Evaluate(const dca::ConditionBP& condition) const;

    std::vector<NodeEntry> m_nodes;
    std::vector<TransitionInfo> m_transitions;
    ast::BitVector m_unconditional;
    ast::BitVector m_transitionConditions;
    ast::BitVector m_nodeConditions;
    std::vector<int32_t> m_markedNodes;
    Conditions m_conditions;
    const dca::ModelData* m_data = nullptr;
    bool m_built = false;
    bool m_changed = true;
};

// Node nesting deeper than this is refused by the reader.
inline constexpr int32_t kMaxMotionNodeDepth = 64;

// Reads an 'MTRE' folder into the tree: each 'NODE' hierarchy replaces the tree's, each 'TRNS'
// appends a transition, other chunks are passed over. Throws std::runtime_error (the chunk
// reader's exceptions among them) on malformed data, nesting beyond kMaxMotionNodeDepth among
// it; what was read before the error stays in the tree.
void ReadMotionTreeChunk(fs::Chunky& chunky, ObjectBag& bag, MotionTree& tree);
// Writes the tree's hierarchy and transitions as the 'MTRE' folder the reader reads.
void WriteMotionTreeChunk(fs::Chunky& chunky, const MotionTree& tree);
}  // namespace ra
