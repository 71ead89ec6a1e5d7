/*
 * Holds a motion tree's node hierarchy in pool cells and turns it into index tables for playback.
 * The chunk reader fills the tree through SetHierarchy and AddTransition, which only mark it
 * changed; Rebuild then flattens the nodes, links the transitions by path name and evaluates the
 * conditions. ResolveMotions and ValidateWeaponSets walk the node table, so they belong after
 * Rebuild. Table entries point into the hierarchy and transitions hold table indices, so replacing
 * the hierarchy makes both stale until the next Rebuild. The writer needs neither, as it works
 * from the hierarchy and the path name keys.
 */
#include "shared/renderanim/motiontree.h"

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "engine/debug/content.h"
#include "engine/debug/fatal.h"
#include "engine/filesystem/chunky.h"
#include "shared/dataconditionaction/dcamodeldata.h"
#include "shared/renderanim/anim.h"
#include "shared/renderanim/animpools.h"
#include "shared/renderanim/objectbag.h"
#include "shared/renderanim/renderanimkeys.h"
#include "shared/renderanim/rendermodel.h"

namespace ra
{
namespace
{
constexpr int kContentModels = 1;
// Holds 259 characters and the terminator.
constexpr size_t kNameBuffer = 260;  // motion, node and action names in the file
// Characters of a joined path name, without the terminator.
constexpr size_t kPathNameLength = 255;

// NewInPool constructs nodes in place in fixed-size cells, so a node that outgrows its cell has to
// stop the build. A member added to MotionTreeNode may call for larger cells.
static_assert(sizeof(MotionTreeNode) <= MotionTreeNodePool::kCellBytes,
              "a motion-tree node must fit a node pool cell");

// Gives "" both for the invalid key and for a key the dictionary has no text for, so callers can
// hand the result to %s or to the chunk writer without a null test.
const char* KeyText(Dictionary::Key key)
{
    const char* text = key.IsValid() ? Dictionary::Instance().GetString(key) : "";
    return text != nullptr ? text : "";
}

// Counterpart of KeyText: the empty string becomes the invalid key, so a transition end written as
// "" is read back as no end at all. The text must not be null.
Dictionary::Key KeyOfText(const char* text)
{
    return text[0] != '\0' ? Dictionary::Instance().GetKey(text) : Dictionary::Key::INVALID;
}
}  // namespace

// ---- MotionTreeNode ----

MotionTreeNode::MotionTreeNode(const MotionTreeNode& other)
    : name(other.name),
      kind(other.kind),
      motion(other.motion),
      marked(other.marked),
      weight(other.weight),
      condition(other.condition)
{
    for (const MotionTreeNode* child : other.m_children)
    {
        AppendChild(*child);
    }
}

MotionTreeNode& MotionTreeNode::operator=(const MotionTreeNode& other)
{
    // Without this test a self-assignment would destroy the children it is about to copy.
    if (this == &other)
    {
        return *this;
    }
    name = other.name;
    kind = other.kind;
    motion = other.motion;
    marked = other.marked;
    weight = other.weight;
    condition = other.condition;
    // The old children go before the new ones are copied, so `other` must not lie inside this
    // node's own subtree. If a copy throws, the node keeps the new fields and the children
    // appended so far.
    DestroyChildren();
    for (const MotionTreeNode* child : other.m_children)
    {
        AppendChild(*child);
    }
    return *this;
}

MotionTreeNode::~MotionTreeNode()
{
    DestroyChildren();
}

MotionTreeNode* MotionTreeNode::NewInPool(const MotionTreeNode& node)
{
    void* cell = MotionTreeNodePool::Instance().Allocate();
    if (cell == nullptr)
    {
        throw std::bad_alloc();
    }
    // The cell is raw memory until the constructor finishes. When the copy throws there is no node
    // to destroy, only the cell to give back.
    try
    {
        return new (cell) MotionTreeNode(node);
    }
    catch (...)
    {
        MotionTreeNodePool::Instance().Free(cell);
        throw;
    }
}

void MotionTreeNode::DeleteFromPool(MotionTreeNode* node)
{
    if (node != nullptr)
    {
        // The node was built by placement new, so its destructor is called by hand. It frees the
        // children through DestroyChildren, which comes back here for each of them, so the whole
        // subtree is gone before this cell is returned.
        node->~MotionTreeNode();
        MotionTreeNodePool::Instance().Free(node);
    }
}

MotionTreeNode* MotionTreeNode::GetChild(uint32_t index)
{
    if (index >= m_children.size())
    {
        dbFatalf("Invalid MotionTreeNode index.");
    }
    return m_children[index];
}

const MotionTreeNode* MotionTreeNode::GetChild(uint32_t index) const
{
    if (index >= m_children.size())
    {
        dbFatalf("Invalid MotionTreeNode index.");
    }
    return m_children[index];
}

MotionTreeNode& MotionTreeNode::AppendChild(const MotionTreeNode& child)
{
    MotionTreeNode* copy = NewInPool(child);
    // Until the pointer is in the list nobody owns the copy, so a failing push_back has to free it
    // here, subtree included.
    try
    {
        m_children.push_back(copy);
    }
    catch (...)
    {
        DeleteFromPool(copy);
        throw;
    }
    return *copy;
}

void MotionTreeNode::DestroyChildren()
{
    for (MotionTreeNode* child : m_children)
    {
        DeleteFromPool(child);
    }
    m_children.clear();
}

// Works in mutual recursion with CountDescendants. A node with two children, one of which has
// three of its own, gives 1 + 2 + 3 = 6 here and 5 there.
uint32_t CountNodes(const MotionTreeNode& node)
{
    return 1 + CountDescendants(node);
}

uint32_t CountDescendants(const MotionTreeNode& node)
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < node.GetChildCount(); ++i)
    {
        count += CountNodes(*node.GetChild(i));
    }
    return count;
}

// ---- MotionTree: filling ----

MotionTree::MotionTree()
{
    name = keys::kRootNode;
}

MotionTree::~MotionTree()
{
    // Drops the table while the nodes it points to still exist; the base class destructor returns
    // their cells afterwards.
    m_nodes.clear();
    m_transitions.clear();
    m_markedNodes.clear();
    m_conditions.EraseAll();
}

void MotionTree::Conditions::OnConditionChanged(dca::Context* /*context*/, dca::Data& /*data*/,
                                                int32_t /*id*/, bool /*value*/)
{
}

void MotionTree::SetHierarchy(const MotionTreeNode& root)
{
    // The table points into the old hierarchy: it is rebuilt before it is read again.
    m_nodes.clear();
    // Assigns the node part only. The transitions stay: they name their ends by path key, and
    // Rebuild links them to the new nodes.
    MotionTreeNode::operator=(root);
    // The assignment took over the name of `root`, so the fixed root name is put back.
    name = keys::kRootNode;
    m_changed = true;
}

void MotionTree::AddTransition(const TransitionInfo& transition)
{
    m_transitions.push_back(transition);
    m_changed = true;
}

// ---- MotionTree: building ----

bool MotionTree::Evaluate(const dca::ConditionBP& condition) const
{
    // Stands in for the model data while none is set, so conditions can be evaluated before
    // SetData.
    static const dca::DataBP kNoData;
    return dca::EvaluateConditionDefaults(m_data != nullptr ? m_data->data : kNoData, condition);
}

// Appends `node` and then its subtree in pre-order, so a parent's index is lower than those of its
// descendants. The index is the table size before the append; -1 as parent marks the root. Entries
// are reached by index rather than by a kept reference, because the recursion grows the table.
void MotionTree::Flatten(MotionTreeNode& node, int32_t parent)
{
    const int32_t index = static_cast<int32_t>(m_nodes.size());
    NodeEntry entry;
    entry.node = &node;
    entry.parent = parent;
    // The root adds nothing to path names. With a state "move" below the root and "run" below
    // that, the path names are "move" and "move|run".
    if (parent == 0)
    {
        entry.pathName = node.name;
    }
    else if (parent > 0)
    {
        // A joined path longer than 255 characters is cut by snprintf. Deeper nodes extend the cut
        // text, as they build on the parent's stored path name.
        char path[kPathNameLength + 1];
        std::snprintf(path, sizeof path, "%s|%s", KeyText(m_nodes[parent].pathName),
                      KeyText(node.name));
        entry.pathName = KeyOfText(path);
    }
    m_nodes.push_back(std::move(entry));
    if (parent >= 0)
    {
        m_nodes[parent].children.push_back(index);
    }
    if (!node.condition.empty())
    {
        m_conditions.Register(index, node.condition);
    }
    for (uint32_t i = 0; i < node.GetChildCount(); ++i)
    {
        Flatten(*node.GetChild(i), index);
    }
}

// Follows the tables from `index`, which must be a valid entry, and adds node numbers in table
// order. A marked node at table index 3 is stored as 2, since node numbers leave out the root.
void MotionTree::CollectMarked(int32_t index)
{
    const MotionTreeNode& node = *m_nodes[index].node;
    if (node.marked)
    {
        m_markedNodes.push_back(index - 1);
    }
    // Only groups open their states; the nodes below a motion or random choice are its own.
    if (node.kind == kGroup)
    {
        for (const int32_t child : m_nodes[index].children)
        {
            CollectMarked(child);
        }
    }
}

// Order matters here: the node table must be complete before transitions look up their ends, and
// both loops must have registered their conditions before Finish. Costs little when nothing
// changed, so it can be called repeatedly.
void MotionTree::Rebuild()
{
    if (!m_changed && !m_conditions.NeedsRebuild())
    {
        return;
    }
    m_changed = false;
    m_nodes.clear();
    m_markedNodes.clear();
    m_conditions.EraseAll();
    m_built = true;

    // Sized for the whole tree at once, root included, so Flatten does not reallocate the table
    // while it recurses.
    m_nodes.reserve(CountNodes(*this));
    Flatten(*this, -1);

    const uint32_t transitionCount = GetTransitionInfoCount();
    // Shrinking to nothing first makes each bit a new one, so the fill value reaches all of them
    // and no bit survives from the previous build.
    m_unconditional.Resize(0, false);
    m_unconditional.Resize(transitionCount, true);
    for (uint32_t i = 0; i < transitionCount; ++i)
    {
        TransitionInfo& transition = m_transitions[i];
        // An end without a name (a global transition's source) links nowhere, although the
        // root's path name is empty too.
        transition.fromIndex =
            transition.fromNode != Dictionary::Key::INVALID ? FindNode(transition.fromNode) : -1;
        transition.toIndex =
            transition.toNode != Dictionary::Key::INVALID ? FindNode(transition.toNode) : -1;
        transition.nextFrom = -1;
        transition.nextTo = -1;
        const int32_t number = static_cast<int32_t>(i);
        if (!transition.condition.empty())
        {
            // The base keeps the two id ranges apart in one collection: node 3 registers as 3,
            // transition 3 as 0x40000003.
            m_conditions.Register(number + kTransitionConditionBase, transition.condition);
            m_unconditional.Set(i, false);
        }
        // Links are made by putting each transition at the head of its node's list. If transitions
        // 0, 2 and 5 leave one node, its firstLeaving ends as 5, followed through nextFrom by 2, 0
        // and -1. A transition from a node to itself enters both lists of that node.
        if (transition.fromIndex != -1)
        {
            NodeEntry& from = m_nodes[transition.fromIndex];
            transition.nextFrom = from.firstLeaving;
            from.firstLeaving = number;
            ++from.leavingCount;
        }
        if (transition.toIndex != -1)
        {
            NodeEntry& to = m_nodes[transition.toIndex];
            transition.nextTo = to.firstArriving;
            to.firstArriving = number;
            ++to.arrivingCount;
        }
    }
    m_conditions.Finish();

    m_transitionConditions.Resize(0, false);
    m_transitionConditions.Resize(transitionCount, false);
    m_nodeConditions.Resize(0, false);
    m_nodeConditions.Resize(GetNodeCount(), false);

    CollectMarked(0);

    // The bits are a snapshot taken now, because OnConditionChanged does nothing. SetData does not
    // mark the tree changed either, so after a switch of data the old values stay until a rebuild
    // is asked for, for example through MarkChanged.
    for (uint32_t i = 0; i < transitionCount; ++i)
    {
        m_transitionConditions.Set(i, Evaluate(m_transitions[i].condition));
    }
    for (uint32_t i = 0; i < GetNodeCount(); ++i)
    {
        m_nodeConditions.Set(i, Evaluate(m_nodes[i].node->condition));
    }
}

void MotionTree::ResolveMotions(const Inv::RefBase& physicsAnimator, const ObjectBag& bag)
{
    // Writes into the motions of the hierarchy through the table's pointers. Before the first
    // Rebuild, or after SetHierarchy without one, the table is empty and only the transitions are
    // resolved.
    for (NodeEntry& entry : m_nodes)
    {
        if (entry.node->kind != kGroup)
        {
            bag.ResolveMotion(entry.node->motion, physicsAnimator);
        }
    }
    for (TransitionInfo& transition : m_transitions)
    {
        bag.ResolveMotion(transition.motion, physicsAnimator);
    }
}

// ---- MotionTree: the weapon-set check ----

namespace
{
// Checks one weapon set. `expected` travels by reference through the walk: the first pair with a
// valid second key fixes the animation group, and later pairs are compared with it. `failed` stays
// set once a mismatch is logged, while the walk goes on so that further ones are logged too.
struct WeaponSetCheck
{
    const MotionTree& tree;
    const char* modelName;
    const char* weaponSet;
    bool failed = false;

    void CheckPair(const DcaKeyPair& pair, const char* nodeName, const MotionReference& motion,
                   dca::Key& expected)
    {
        if (!expected.IsValid())
        {
            expected = pair.second;
            return;
        }
        // A motion without an animation has the invalid pair and belongs to no group, so it cannot
        // conflict.
        if (!DcaKeyPairDiffers(pair, keys::kInvalidDcaKeyPair) || pair.second == expected)
        {
            return;
        }
        dbContent::LogMessage(dbContent::MT_Error, kContentModels, modelName,
                              "WeaponSet <%s> has a motion tree node <%s> with a motion anim <%s> "
                              "which comes from the group <%s> when it should be coming from <%s>",
                              weaponSet, nodeName, motion.GetMotionNameText(),
                              dca::GetString(pair.second), dca::GetString(expected));
        failed = true;
    }

    void CheckMotion(const MotionReference& motion, const char* nodeName, dca::Key& expected)
    {
        // An unresolved motion is judged by the keys taken from its name. A resolved one is judged
        // by the keys of each animation it holds, so one motion can log several messages; with no
        // animations it passes.
        if (motion.resolvedAnim == nullptr)
        {
            CheckPair(motion.animationKeys, nodeName, motion, expected);
            return;
        }
        const int32_t count = motion.resolvedAnim->GetAnimationCount();
        for (int32_t i = 0; i < count; ++i)
        {
            const DcaKeyPair* pair = motion.resolvedAnim->GetAnimationKeys(i);
            CheckPair(pair != nullptr ? *pair : keys::kInvalidDcaKeyPair, nodeName, motion,
                      expected);
        }
    }

    void CheckNode(int32_t index, dca::Key& expected)
    {
        for (const int32_t child : tree.GetNodeEntry(index).children)
        {
            const MotionTreeNode& node = *tree.GetNode(child);
            const char* nodeName = KeyText(node.name);
            if (node.kind == MotionTreeNode::kGroup)
            {
                // The nested group works on a copy: it inherits a group already fixed at this
                // level, but one it fixes itself does not reach its siblings.
                dca::Key inner = expected;
                CheckNode(child, inner);
            }
            else
            {
                CheckMotion(node.motion, nodeName, expected);
            }
            // Covers leaving and arriving transitions, so one that joins two weapon sets is
            // checked against the group of each, and one without a source is checked at its
            // target.
            const uint32_t transitions = tree.GetTransitionCount(child);
            for (uint32_t t = 0; t < transitions; ++t)
            {
                const MotionTree::TransitionInfo& info =
                    tree.GetTransitionInfo(tree.GetTransition(child, t));
                if (info.kind == MotionTree::kAnim)
                {
                    CheckMotion(info.motion, nodeName, expected);
                }
            }
        }
    }
};
}  // namespace

bool MotionTree::ValidateWeaponSets(const RenderModel& model) const
{
    // An empty table means the tree has not been built since its hierarchy was set; there is
    // nothing to check.
    if (m_nodes.empty())
    {
        return true;
    }
    bool valid = true;
    for (const int32_t weaponSet : m_nodes[0].children)
    {
        WeaponSetCheck check{*this, model.GetName(), KeyText(m_nodes[weaponSet].node->name)};
        // Starts invalid for each weapon set, so different sets may use different groups.
        dca::Key expected;
        check.CheckNode(weaponSet, expected);
        valid = valid && !check.failed;
    }
    return valid;
}

// ---- MotionTree: access ----

const MotionTree::NodeEntry& MotionTree::GetNodeEntry(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_nodes.size())
    {
        dbFatalf("Invalid node index.");
    }
    return m_nodes[index];
}

MotionTreeNode* MotionTree::GetNode(int32_t index) const
{
    return GetNodeEntry(index).node;
}

Dictionary::Key MotionTree::GetNodeName(int32_t index) const
{
    return GetNodeEntry(index).pathName;
}

int32_t MotionTree::GetParent(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_nodes.size())
    {
        dbFatalf("Invalid parent index.");
    }
    return m_nodes[index].parent;
}

int32_t MotionTree::GetChild(int32_t parent, int32_t i) const
{
    if (parent < 0 || static_cast<size_t>(parent) >= m_nodes.size())
    {
        dbFatalf("Invalid parent index.");
    }
    const std::vector<int32_t>& children = m_nodes[parent].children;
    if (i < 0 || static_cast<size_t>(i) >= children.size())
    {
        dbFatalf("Invalid child index.");
    }
    return children[i];
}

uint32_t MotionTree::GetChildCount(int32_t parent) const
{
    if (parent < 0 || static_cast<size_t>(parent) >= m_nodes.size())
    {
        dbFatalf("Invalid parent index.");
    }
    return static_cast<uint32_t>(m_nodes[parent].children.size());
}

uint32_t MotionTree::GetTransitionCount(int32_t node) const
{
    const NodeEntry& entry = GetNodeEntry(node);
    // A transition from the node to itself counts twice, once in each list.
    return entry.leavingCount + entry.arrivingCount;
}

int32_t MotionTree::GetTransition(int32_t node, uint32_t i) const
{
    const NodeEntry& entry = GetNodeEntry(node);
    if (i >= entry.leavingCount + entry.arrivingCount)
    {
        dbFatalf("Invalid trans index.");
    }
    // With two leaving and three arriving transitions, i = 3 lies past the leaving ones, so the
    // walk starts at firstArriving and takes 3 - 2 = 1 step, to the second arriving one. The count
    // check above keeps the walk from running off the end of a list.
    const bool leaving = i < entry.leavingCount;
    int32_t transition = leaving ? entry.firstLeaving : entry.firstArriving;
    for (uint32_t step = leaving ? i : i - entry.leavingCount; step > 0; --step)
    {
        transition =
            leaving ? m_transitions[transition].nextFrom : m_transitions[transition].nextTo;
    }
    return transition;
}

// Linear search in table order. When siblings share a name their path names are equal too, and the
// one flattened first is found.
int32_t MotionTree::FindNode(Dictionary::Key pathName) const
{
    for (size_t i = 0; i < m_nodes.size(); ++i)
    {
        if (m_nodes[i].pathName == pathName)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

const MotionTree::TransitionInfo& MotionTree::GetTransitionInfo(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_transitions.size())
    {
        dbFatalf("Invalid MotionTree::TransitionInfo index.");
    }
    return m_transitions[index];
}

// ---- Reading and writing ----

namespace
{
constexpr fs::ChunkId kMtreId("MTRE");
constexpr fs::ChunkId kNodeId("NODE");
constexpr fs::ChunkId kInfoId("INFO");
constexpr fs::ChunkId kMotnId("MOTN");
constexpr fs::ChunkId kTrnsId("TRNS");
constexpr fs::ChunkId kDataId("DATA");

constexpr uint32_t kMtreVersion = 3;
constexpr uint32_t kInfoVersion = 2;
constexpr uint32_t kTransitionDataVersion = 4;

// Reads one 'NODE' folder: the info chunk, an optional condition, the motion, then child nodes
// until the folder ends. The order is fixed, and the writer must keep to it.
void ReadMotionNode(fs::Chunky& chunky, MotionTreeNode& node, int32_t depth)
{
    // Bounds the recursion on damaged input. The root is read at depth 1, so 64 levels are
    // accepted and a node on the 65th throws.
    if (depth > kMaxMotionNodeDepth)
    {
        throw std::runtime_error("Motion tree nodes nested deeper than " +
                                 std::to_string(kMaxMotionNodeDepth));
    }
    const fs::Chunky::ChunkHeader folder = chunky.ReadFolderChunk(kNodeId, 1);
    if (!folder.GetName().empty())
    {
        node.name = Dictionary::Instance().GetKey(folder.GetName().c_str());
    }

    const fs::Chunky::ChunkHeader info = chunky.ReadDataChunk(kInfoId, kInfoVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    node.kind = in.ReadInt32();
    if (node.kind != MotionTreeNode::kMotion && node.kind != MotionTreeNode::kGroup &&
        node.kind != MotionTreeNode::kRandom)
    {
        dbContent::LogMessage(dbContent::MT_Error, kContentModels, "?",
                              "Motion tree used 'Concurrent' motion node which is deprecated. If "
                              "you see this message, get a programmer to expand on the offending "
                              "motion node.");
        node.kind = MotionTreeNode::kGroup;
    }
    node.marked = in.ReadUInt8() != 0;
    // Info chunks before version 2 end after the marked byte; reading a weight there would run
    // past the data.
    node.weight = info.GetVersion() >= 2 ? in.ReadFloat() : 1.0f;
    chunky.PopChunk();

    fs::Chunky::ChunkHeader next;
    // The condition is recognised by position: whatever stands before the motion chunk is read as
    // one.
    if (chunky.PeekNextChunk(next, true) && !(next.GetId() == kMotnId))
    {
        dca::ReadConditionBlueprint(chunky, node.condition);
    }
    ReadMotionChunk(chunky, node.motion);
    // The motion chunk is in the file for every kind and has to be read to reach the children.
    // Groups and random choices then drop its name and keys, so nothing is left to resolve by
    // name.
    if (node.kind != MotionTreeNode::kMotion)
    {
        node.motion.SetMotionName(nullptr);
        node.motion.resolvedAnim = nullptr;
        node.motion.motionType = kMotionTypeNone;
    }

    while (chunky.PeekNextChunk(next, true))
    {
        if (!(next.GetId() == kNodeId))
        {
            throw std::runtime_error("Unknown chunk encountered in recursive motion tree load!");
        }
        // The child is read completely before it is attached, so one that throws halfway never
        // enters the parent. AppendChild then copies its whole subtree into pool cells.
        MotionTreeNode child;
        ReadMotionNode(chunky, child, depth + 1);
        node.AppendChild(child);
    }
    chunky.PopChunk();
}

void ReadTransition(fs::Chunky& chunky, MotionTree& tree)
{
    chunky.ReadFolderChunk(kTrnsId, 1);
    MotionTree::TransitionInfo transition;

    const fs::Chunky::ChunkHeader data = chunky.ReadDataChunk(kDataId, kTransitionDataVersion);
    const uint32_t version = data.GetVersion();
    if (version < 1)
    {
        throw std::runtime_error("Motion tree transition data of unknown version 0");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    transition.kind = in.ReadInt32();
    // Kinds past the last known one fall back to a plain step: a stored 7 becomes kStep, while 6
    // is kept.
    if (transition.kind > MotionTree::kSmoothStep)
    {
        transition.kind = MotionTree::kStep;
    }
    char path[kNameBuffer];
    in.ReadString(path, sizeof path);
    transition.fromNode = KeyOfText(path);
    in.ReadString(path, sizeof path);
    transition.toNode = KeyOfText(path);
    transition.time = in.ReadFloat();
    // The data grew with its versions: sync came with 2, extra with 3 and the second time with 4.
    // A field the stored version lacks is not read and keeps its default, except the second time.
    if (version >= 2)
    {
        transition.sync = in.ReadUInt8() != 0;
    }
    if (version == 1 && transition.kind == MotionTree::kAnim)
    {
        transition.time = 0.0f;
    }
    if (version >= 3)
    {
        transition.extra = in.ReadInt32();
    }
    // Must follow the version 1 adjustment above, because older data takes the second time from
    // the first. A version 3 transition with time 0.25 gets 0.25 for both; a version 1 kAnim
    // transition with 0.25 gets 0 for both.
    transition.secondTime = version >= 4 ? in.ReadFloat() : transition.time;
    chunky.PopChunk();

    ReadMotionChunk(chunky, transition.motion);
    fs::Chunky::ChunkHeader next;
    // Here the condition comes last, so any chunk still left in the folder is read as one.
    if (chunky.PeekNextChunk(next, true))
    {
        dca::ReadConditionBlueprint(chunky, transition.condition);
    }
    chunky.PopChunk();
    tree.AddTransition(transition);
}

void WriteMotionNode(fs::Chunky& chunky, const MotionTreeNode& node)
{
    chunky.WriteFolderChunkName(kNodeId, 1, KeyText(node.name));
    chunky.WriteDataChunk(kInfoId, kInfoVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(node.kind);
    out.WriteUInt8(node.marked ? 1 : 0);
    out.WriteFloat(node.weight);
    chunky.PopChunk();
    // An empty condition is left out; the reader then finds the motion chunk next and leaves the
    // node unconditioned.
    if (!node.condition.empty())
    {
        dca::WriteConditionBlueprint(chunky, node.condition);
    }
    WriteMotionChunk(chunky, node.motion);
    for (uint32_t i = 0; i < node.GetChildCount(); ++i)
    {
        WriteMotionNode(chunky, *node.GetChild(i));
    }
    chunky.PopChunk();
}
}  // namespace

// Adds to whatever the tree holds: transitions already there stay. They may stand before the node
// folder, since their ends are only looked up in Rebuild, which the caller has to run afterwards.
void ReadMotionTreeChunk(fs::Chunky& chunky, ObjectBag& bag, MotionTree& tree)
{
    (void)bag;  // motions are resolved after the read (MotionTree::ResolveMotions)
    chunky.ReadFolderChunk(kMtreId, kMtreVersion);
    fs::Chunky::ChunkHeader next;
    while (chunky.PeekNextChunk(next, true))
    {
        // Both the id and the folder flag must match, so a data chunk that happens to carry one of
        // these ids is skipped.
        if (next.GetId() == kNodeId && next.IsFolder())
        {
            MotionTreeNode root;
            ReadMotionNode(chunky, root, 1);
            tree.SetHierarchy(root);
        }
        else if (next.GetId() == kTrnsId && next.IsFolder())
        {
            ReadTransition(chunky, tree);
        }
        else
        {
            chunky.SkipNextChunk();
        }
    }
    chunky.PopChunk();
}

void WriteMotionTreeChunk(fs::Chunky& chunky, const MotionTree& tree)
{
    chunky.WriteFolderChunk(kMtreId, kMtreVersion);
    // The tree is passed as its own root node, so the root is written like any other node.
    // SetHierarchy gives it the fixed name again on reading.
    WriteMotionNode(chunky, tree);
    for (uint32_t i = 0; i < tree.GetTransitionInfoCount(); ++i)
    {
        const MotionTree::TransitionInfo& transition =
            tree.GetTransitionInfo(static_cast<int32_t>(i));
        chunky.WriteFolderChunk(kTrnsId, 1);
        chunky.WriteDataChunk(kDataId, kTransitionDataVersion);
        fs::ByteStreamAdapter& out = chunky.GetAdapter();
        out.WriteInt32(transition.kind);
        // The ends are stored as path name text, not as table indices, so a tree can be written
        // without having been rebuilt.
        out.WriteString(KeyText(transition.fromNode));
        out.WriteString(KeyText(transition.toNode));
        out.WriteFloat(transition.time);
        out.WriteUInt8(transition.sync ? 1 : 0);
        out.WriteInt32(transition.extra);
        // Fields are written in the order ReadTransition takes them for version 4. A new field
        // goes at the end, with a higher version and a matching test in the reader.
        out.WriteFloat(transition.secondTime);
        chunky.PopChunk();
        WriteMotionChunk(chunky, transition.motion);
        dca::WriteConditionBlueprint(chunky, transition.condition);
        chunky.PopChunk();
    }
    chunky.PopChunk();
}
}  // namespace ra
