/*
 * Moves a tree of motions from node to node as conditions change or motions end. StartNode and
 * StopNode keep the active list, the active bits and the play list in step, and the other methods
 * change what plays through them. TransitionFrom decides how a node is left, either by a
 * transition of the node or an ancestor or by a search along the path to a new target, and
 * ExecuteTransition then does the fades, the stop and the start. The enable bits and the random
 * memory must be filled before the roots start, because groups and random choices read them while
 * starting.
 */
#include "shared/renderanim/motiontreeinstance.h"

#include <algorithm>
#include <array>

#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/util/random.h"
#include "shared/dataconditionaction/dcadata.h"

namespace ra
{
namespace
{
// Value of a transition's `extra` that reserves it for the path search. TransitionFrom passes over
// such transitions, and CollectPathTransitions accepts no others.
constexpr int32_t kPathTransition = 1;
// Caps the candidates gathered for one pair of nodes; further matches in the leaving list are not
// considered.
constexpr size_t kMaxPathCandidates = 8;
constexpr uint32_t kMotionTreeRandomSeed = 0x4D545249u;  // "MTRI"

// What the C library's rand() gave: an integer in [0, 32767].
int32_t DrawRand()
{
    // PickRandomChild scales the draw by 1/32767, so this upper bound and that factor have to
    // change together.
    return GetMotionTreeRandom().GetRange(0, 32767);
}

bool NamesNode(Dictionary::Key key)
{
    return key != Dictionary::Key::INVALID;
}

// The linked source and target; -1 for an end the transition does not name or whose node is
// missing.
int32_t SourceOf(const MotionTree::TransitionInfo& info)
{
    return info.fromIndex;
}

int32_t TargetOf(const MotionTree::TransitionInfo& info)
{
    return info.toIndex;
}
}  // namespace

// One generator serves every instance, so the draws of one tree shift the sequence the others see.
// The fixed seed gives the same sequence on each run unless someone reseeds it.
Random& GetMotionTreeRandom()
{
    static Random random(kMotionTreeRandomSeed);
    return random;
}

// Built on first use and then shared, so callers may hold the reference. With the step kind and no
// time, ExecuteTransition takes its kill branch and the old state gets no fade.
const MotionTree::TransitionInfo& MotionTreeInstance::GetDefaultTransition()
{
    static const MotionTree::TransitionInfo info = []
    {
        MotionTree::TransitionInfo made;
        made.kind = MotionTree::kStep;
        made.time = 0.0f;
        made.secondTime = 0.0f;
        made.sync = false;
        made.motion = MotionReference{};
        return made;
    }();
    return info;
}

MotionTreeInstance::MotionTreeInstance(MotionTree& tree, dca::Data* variables, PlayList& playList)
    : m_tree(&tree),
      m_variables(variables),
      m_playList(&playList),
      m_activeBits(static_cast<uint32_t>(tree.GetNodeCount())),
      m_nodeEnable(static_cast<uint32_t>(tree.GetNodeCount())),
      m_transitionEnable(static_cast<uint32_t>(tree.GetTransitionInfoCount()))
{
    // The ids are registered as the tree numbers them, because OnConditionChanged decodes the same
    // ids back into node and transition indices.
    const dca::ConditionTable& conditions = tree.GetConditionCollection().GetTable();
    for (size_t p = 0; p < conditions.GetCount(); ++p)
    {
        Register(conditions.Get(p).id, conditions.Get(p).condition);
    }
    Finish();
}

MotionTreeInstance::~MotionTreeInstance() = default;

// Answers false for -1 and for indices past the end, so the result of a failed lookup can be
// passed straight in.
bool MotionTreeInstance::IsActive(int32_t node) const
{
    return node >= 0 && static_cast<uint32_t>(node) < m_activeBits.Size() &&
           m_activeBits.Test(static_cast<uint32_t>(node));
}

// False for every node until ResetEnableBits has run, since the bits start clear; a group started
// before that finds no child to play.
bool MotionTreeInstance::IsNodeEnabled(int32_t node) const
{
    return node >= 0 && static_cast<uint32_t>(node) < m_nodeEnable.Size() &&
           m_nodeEnable.Test(static_cast<uint32_t>(node));
}

bool MotionTreeInstance::IsTransitionEnabled(int32_t transition) const
{
    return transition >= 0 && static_cast<uint32_t>(transition) < m_transitionEnable.Size() &&
           m_transitionEnable.Test(static_cast<uint32_t>(transition));
}

// Linear search giving a position in m_active, not a node index. The position goes stale at the
// next StopNode, which reorders the list. A node has at most one record, because StartNode stops a
// motion first and refuses a group that is already active.
int32_t MotionTreeInstance::FindActive(int32_t node) const
{
    for (size_t i = 0; i < m_active.size(); ++i)
    {
        if (m_active[i].node == node)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Null when the node is not active or when its handle is no longer in the play list. It must be
// called before StopNode, which drops the record holding the handle.
PlayState* MotionTreeInstance::FindState(int32_t node)
{
    const int32_t record = FindActive(node);
    if (record < 0)
    {
        return nullptr;
    }
    const auto found = m_playList->Find(m_active[static_cast<size_t>(record)].handle);
    return found != m_playList->end() ? found->second : nullptr;
}

void MotionTreeInstance::ClearActive()
{
    m_watch.clear();
    // Ends because StopNode removes the record of the node it is given, so the list shrinks by one
    // each round.
    while (!m_active.empty())
    {
        StopNode(m_active.back().node, true);
    }
}

void MotionTreeInstance::ResetEnableBits()
{
    m_nodeEnable = m_tree->GetNodeConditionBits();
    m_transitionEnable = m_tree->GetTransitionConditionBits();
}

// Also wipes what earlier picks left behind. The restart in OnConditionsChanged does not call
// this, so the balance of past choices survives it.
void MotionTreeInstance::PrepareRandomChoices()
{
    m_randomChoices.clear();
    const int32_t count = static_cast<int32_t>(m_tree->GetNodeCount());
    for (int32_t n = 0; n < count; ++n)
    {
        const int32_t children = static_cast<int32_t>(m_tree->GetChildCount(n));
        if (m_tree->GetNode(n)->kind == MotionTreeNode::kRandom && children > 0)
        {
            m_randomChoices.push_back({n, std::vector<float>(static_cast<size_t>(children), 0.0f)});
        }
    }
    m_randomChoicesSorted = false;
}

// Sorts once after PrepareRandomChoices, as the binary search needs order by node. The pointer
// returned goes into m_randomChoices and is valid until that list is rebuilt.
std::vector<float>* MotionTreeInstance::FindChoices(int32_t node)
{
    if (!m_randomChoicesSorted)
    {
        std::sort(m_randomChoices.begin(), m_randomChoices.end(),
                  [](const RandomChoice& a, const RandomChoice& b) { return a.node < b.node; });
        m_randomChoicesSorted = true;
    }
    const auto found =
        std::lower_bound(m_randomChoices.begin(), m_randomChoices.end(), node,
                         [](const RandomChoice& c, int32_t n) { return c.node < n; });
    return found != m_randomChoices.end() && found->node == node ? &found->accumulators : nullptr;
}

const std::vector<float>* MotionTreeInstance::FindRandomChoices(int32_t node)
{
    return FindChoices(node);
}

void MotionTreeInstance::StartRoots()
{
    const MotionTreeNode& root = *m_tree;
    for (uint32_t i = 0; i < root.GetChildCount(); ++i)
    {
        // A top node is found by its name; one that finds no node below the root is skipped.
        const int32_t node = m_tree->FindNode(root.GetChild(i)->name);
        // Index 0 is the root itself, so both it and a failed lookup are passed over here.
        if (node > 0)
        {
            ActivateSubtree(node);
        }
    }
}

// Walks down the tree and starts the marked nodes; unmarked ones are merely passed through. A
// marked node with a condition joins the watch list even when disabled, so that
// OnConditionsChanged notices when it becomes enabled.
void MotionTreeInstance::ActivateSubtree(int32_t node)
{
    const MotionTreeNode& data = *m_tree->GetNode(node);
    if (data.marked)
    {
        if (!data.condition.empty())
        {
            const bool enabled = IsNodeEnabled(node);
            m_watch.emplace_back(node, static_cast<uint8_t>(enabled ? 1 : 0));
            if (!enabled)
            {
                // A disabled marked node cuts off its whole subtree: marked nodes below it are
                // neither started nor watched until a restart.
                return;
            }
        }
        StartNode(node, nullptr);
    }
    const int32_t children = static_cast<int32_t>(m_tree->GetChildCount(node));
    for (int32_t i = 0; i < children; ++i)
    {
        ActivateSubtree(m_tree->GetChild(node, i));
    }
}

// For a group or a random choice, `outState` receives the state of the motion finally reached
// below it. True means something became active, but the state can still be null, for a group
// active on its own or a failed insert.
bool MotionTreeInstance::StartNode(int32_t node, PlayState** outState)
{
    if (outState != nullptr)
    {
        *outState = nullptr;
    }
    const MotionTreeNode& data = *m_tree->GetNode(node);
    switch (data.kind)
    {
        case MotionTreeNode::kMotion:
        {
            // A node started again replaces its state: the old one would play on with no owner.
            StopNode(node, true);
            // Set after StopNode, which clears this same bit.
            m_activeBits.Set(static_cast<uint32_t>(node), true);
            PlayList::Handle handle;
            // Lower node indices get higher priority: node 3 plays at -3 and node 7 at -7.
            // ExecuteTransition relies on this spacing to slot a transition animation just above a
            // node.
            PlayState* state = m_playList->Insert(
                data.motion, -static_cast<float>(static_cast<uint32_t>(node)), handle);
            if (outState != nullptr)
            {
                *outState = state;
            }
            m_active.push_back({node, handle});
            // Play mode 0 is the one that ends by itself, so the state gets a catcher that knows
            // this instance and node and can report the end.
            if (state != nullptr && state->description.playMode == 0)
            {
                state->AddModifier(new ExitAtEndCatcher(*this, *m_playList, handle, node));
            }
            return true;
        }
        case MotionTreeNode::kGroup:
        {
            const int32_t children = static_cast<int32_t>(m_tree->GetChildCount(node));
            for (int32_t i = 0; i < children; ++i)
            {
                const int32_t child = m_tree->GetChild(node, i);
                // Children are tried in order, and one that is enabled but cannot start, such as a
                // random choice with nothing to pick, lets the next have its turn. When a child
                // starts, the group gets no record or active bit of its own.
                if (IsNodeEnabled(child) && StartNode(child, outState))
                {
                    return true;
                }
            }
            // Keeps a second record for the same group out of m_active.
            if (IsActive(node))
            {
                return false;
            }
            m_activeBits.Set(static_cast<uint32_t>(node), true);
            m_active.push_back({node, PlayList::Handle{}});
            return true;
        }
        case MotionTreeNode::kRandom:
        {
            const int32_t child = PickRandomChild(node);
            return child >= 0 && StartNode(child, outState);
        }
        default:
            return false;
    }
}

// Each enabled child gains its weight, one is drawn in proportion to the positive accumulators,
// and the winner pays back the total. With weights 1 and 3 the first round gives 1 and 3. If the
// first child wins it drops to -3, the next rounds give -2 and 6, -1 and 5, then 0 and 4, and the
// second child wins all three. After four picks both stand at 0, having been chosen once and three
// times.
int32_t MotionTreeInstance::PickRandomChild(int32_t node)
{
    const int32_t children = static_cast<int32_t>(m_tree->GetChildCount(node));
    if (children <= 0)
    {
        return -1;
    }
    std::vector<float>* accumulators = FindChoices(node);
    if (accumulators == nullptr || accumulators->size() != static_cast<size_t>(children))
    {
        return -1;
    }
    std::vector<float>& acc = *accumulators;
    float total = 0.0f;
    float sum = 0.0f;
    for (int32_t j = 0; j < children; ++j)
    {
        const int32_t child = m_tree->GetChild(node, j);
        // Disabled children gain nothing and stay out of the total, but keep their accumulator for
        // when they are enabled again.
        if (!IsNodeEnabled(child))
        {
            continue;
        }
        const float weight = m_tree->GetNode(child)->weight;
        acc[static_cast<size_t>(j)] += weight;
        total += weight;
        if (acc[static_cast<size_t>(j)] > 0.0f)
        {
            sum += acc[static_cast<size_t>(j)];
        }
    }
    // No child is enabled or none has a positive accumulator, so there is nothing to draw from.
    if (sum == 0.0f)
    {
        return -1;
    }
    // Maps the draw onto the range from 0 to `sum`, less a small margin. The margin keeps the
    // largest draw below the sum, so rounding in the subtractions below does not carry it past the
    // last child.
    float x = static_cast<float>(DrawRand()) * sum * (1.0f / 32767.0f) - 0.001f;
    for (int32_t j = 0; j < children; ++j)
    {
        const int32_t child = m_tree->GetChild(node, j);
        float& a = acc[static_cast<size_t>(j)];
        if (!IsNodeEnabled(child) || !(a > 0.0f))
        {
            continue;
        }
        if (a >= x)
        {
            // Taking off the total of all enabled weights, not just its own, keeps the
            // accumulators' sum unchanged over a round while the same children stay enabled.
            a -= total;
            return child;
        }
        x -= a;
    }
    return -1;
}

// The bit is cleared even when there is no record, so a call for an inactive node is harmless to
// the list.
void MotionTreeInstance::StopNode(int32_t node, bool kill)
{
    if (node >= 0 && static_cast<uint32_t>(node) < m_activeBits.Size())
    {
        m_activeBits.Set(static_cast<uint32_t>(node), false);
    }
    const int32_t record = FindActive(node);
    if (record < 0)
    {
        return;
    }
    // Copied out first, because the next line overwrites this record with the last one. That swap
    // makes removal cheap but does not keep the order of m_active.
    PlayList::Handle handle = m_active[static_cast<size_t>(record)].handle;
    m_active[static_cast<size_t>(record)] = m_active.back();
    m_active.pop_back();
    m_playList->Remove(handle, kill);
}

void MotionTreeInstance::LeaveNode(int32_t node)
{
    // Checked before TransitionFrom, which uses the index to read the tree's node entries.
    if (node < 0 || static_cast<uint32_t>(node) >= m_tree->GetNodeCount())
    {
        dbFatalf("Invalid MotionTree index [%d]", node);
    }
    TransitionFrom(node, true);
}

void MotionTreeInstance::OnConditionChanged(dca::Context* /*context*/, dca::Data& /*data*/,
                                            int32_t id, bool value)
{
    if (id < kTransitionConditionBase)
    {
        if (id >= 0 && static_cast<uint32_t>(id) < m_nodeEnable.Size())
        {
            m_nodeEnable.Set(static_cast<uint32_t>(id), value);
        }
        return;
    }
    // The id holds the base plus the transition index, so base + 3 switches transition 3.
    const int32_t transition = id - kTransitionConditionBase;
    if (static_cast<uint32_t>(transition) >= m_transitionEnable.Size())
    {
        return;
    }
    m_transitionEnable.Set(static_cast<uint32_t>(transition), value);
    // A transition without a source hangs on no active node, so TransitionFrom would not come
    // across it; it runs at once when its condition turns true. One that names a missing source
    // also gets here, but ExecuteTransitionInfo turns it down.
    if (value && SourceOf(m_tree->GetTransitionInfo(transition)) == -1)
    {
        ExecuteTransitionInfo(transition, -1);
    }
}

void MotionTreeInstance::OnConditionsChanged(dca::Context* /*context*/, dca::Data& /*data*/)
{
    // A watched node whose enable bit differs from the one recorded restarts the whole tree. The
    // return is needed because ClearActive and StartRoots empty and refill the very list this loop
    // walks.
    for (const auto& [node, bit] : m_watch)
    {
        if (IsNodeEnabled(node) != (bit != 0))
        {
            ClearActive();
            StartRoots();
            return;
        }
    }
    if (m_active.size() > kMaxActiveForUpdate)
    {
        return;
    }
    // The nodes are copied because transitions add, remove and reorder records in m_active. Nodes
    // newly started during the pass are not in the copy.
    std::array<int32_t, kMaxActiveForUpdate> nodes{};
    const size_t count = m_active.size();
    for (size_t i = 0; i < count; ++i)
    {
        nodes[i] = m_active[i].node;
    }
    for (size_t i = 0; i < count; ++i)
    {
        // A node an earlier transition of this pass stopped is not left a second time.
        if (IsActive(nodes[i]))
        {
            TransitionFrom(nodes[i], false);
        }
    }
    // A conditional transition stays enabled until the next update only.
    const ast::BitVector& unconditional = m_tree->GetUnconditionalTransitionBits();
    for (uint32_t t = 0; t < m_transitionEnable.Size(); ++t)
    {
        if (t >= unconditional.Size() || !unconditional.Test(t))
        {
            m_transitionEnable.Set(t, false);
        }
    }
}

// `sourceOverride` lets a transition listed on an ancestor run from the node that is really
// playing. False means nothing was started or stopped.
bool MotionTreeInstance::ExecuteTransitionInfo(int32_t transition, int32_t sourceOverride)
{
    if (transition < 0 || static_cast<uint32_t>(transition) >= m_tree->GetTransitionInfoCount())
    {
        return false;
    }
    const MotionTree::TransitionInfo& info = m_tree->GetTransitionInfo(transition);
    // A conditional transition is used up by the attempt, even if a check below rejects it.
    if (!info.condition.empty())
    {
        m_transitionEnable.Set(static_cast<uint32_t>(transition), false);
    }
    int32_t source = sourceOverride != -1 ? sourceOverride : SourceOf(info);
    const int32_t target = TargetOf(info);
    // An end may be -1 if the transition names no node there, which means only starting or only
    // stopping. A named node that was not found rejects it, as does having neither end.
    if ((source == -1 && NamesNode(info.fromNode)) || (target == -1 && NamesNode(info.toNode)) ||
        (source == -1 && target == -1))
    {
        return false;
    }
    // A target that already plays is left running, not restarted.
    if (target != -1 && IsActive(target))
    {
        return false;
    }
    if (source != -1 && !IsActive(source))
    {
        if (m_tree->GetNode(source)->kind != MotionTreeNode::kRandom)
        {
            return false;
        }
        // A random choice is left through its playing child.
        const int32_t children = static_cast<int32_t>(m_tree->GetChildCount(source));
        for (int32_t i = 0; i < children; ++i)
        {
            const int32_t child = m_tree->GetChild(source, i);
            if (IsActive(child))
            {
                source = child;
                break;
            }
        }
    }
    ExecuteTransition(info, source, target);
    return true;
}

// Handles three cases: a transition animation between the nodes, a plain fade over `in`, or a hard
// cut when there is no time. An "Anim" transition whose motion has no length falls back to the
// plain fade. `length` stays 0 unless the animation case applies, and the code below tests it for
// that.
void MotionTreeInstance::ExecuteTransition(const MotionTree::TransitionInfo& info, int32_t source,
                                           int32_t target)
{
    const float in = info.kind == MotionTree::kStep ? 0.0f : info.time;
    float length = 0.0f;
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
    float hold = 0.0f;
    if (info.kind == MotionTree::kAnim && info.motion.length > 0.0f)
    {
        length = info.motion.length;
        fadeIn = info.time;
        fadeOut = info.secondTime;
        // What remains between the two fades: a length of 2.0 with fades of 0.5 and 0.5 holds for
        // 1.0.
        hold = length - fadeIn - fadeOut;
        if (hold < 0.0f)
        {
            // Fades too long for the motion shrink in proportion. Length 1.0 with times 1.5 and
            // 0.5 gives a scale of 0.5, so fades of 0.75 and 0.25 and no hold. The divisor exceeds
            // the length here, so it cannot be zero.
            const float scale = length / (info.time + info.secondTime);
            fadeIn *= scale;
            fadeOut *= scale;
            hold = 0.0f;
        }
        // Changed on a copy, as `info` belongs to the tree and is shared by its users.
        MotionReference motion = info.motion;
        motion.playMode = 1;
        const int32_t lower = source == -1   ? target
                              : target == -1 ? source
                                             : std::min(source, target);
        // A quarter step above the higher-priority end: between nodes 4 and 7 it gets -3.75, over
        // their -4 and -7 but still under node 3.
        const float priority = 0.25f - (lower == -1 ? 0.0f : static_cast<float>(lower));
        PlayList::Handle handle;
        if (PlayState* state = m_playList->Insert(motion, priority, handle))
        {
            state->AddModifier(
                new TransitionInOutModifier(fadeIn, hold, fadeOut, *m_playList, handle));
        }
    }

    PlayState* old = nullptr;
    if (source != -1)
    {
        // Looked up before StopNode forgets the handle; the sync step at the end needs the old
        // state too.
        old = FindState(source);
        bool kill = false;
        if (old != nullptr)
        {
            if (length > 0.0f)
            {
                old->AddModifier(new TransitionModifier(info.kind, hold, fadeIn, false, true));
            }
            else if (in > 0.0f)
            {
                old->AddModifier(new TransitionModifier(info.kind, in, 0.0f, false, true));
            }
            else
            {
                kill = true;
            }
        }
        // The source is stopped before the target starts. Were both the same node, the reverse
        // order would make StartNode kill the old state and this call then remove the new one.
        StopNode(source, kill);
    }

    PlayState* started = nullptr;
    if (target != -1)
    {
        StartNode(target, &started);
        if (started != nullptr)
        {
            if (length > 0.0f)
            {
                started->AddModifier(new TransitionModifier(info.kind, fadeOut, 0.0f, true, false));
                if (hold + fadeIn > 0.0f)
                {
                    // The new motion is stalled for the fade-in and hold of the transition
                    // animation: 1.5 for fades of 0.5 and a hold of 1.0. Its own fade takes
                    // `fadeOut`.
                    started->AddModifier(new StallAnimPlayback(hold + fadeIn));
                }
            }
            else if (in > 0.0f)
            {
                started->AddModifier(new TransitionModifier(info.kind, in, 0.0f, true, false));
            }
        }
    }

    if (info.sync != 0 && old != nullptr && started != nullptr && length == 0.0f &&
        old->description.length > 0.0f && started->description.length > 0.0f)
    {
        // Carries over the phase, not the time: 0.6 into a motion of 2.0 becomes 0.3 in one of
        // 1.0. Both lengths were checked above, so the division has a positive divisor.
        started->SetTime(old->time / old->description.length * started->description.length);
    }
}

// With `atEnd` false, a node whose ancestors are all enabled leaves only through a conditional
// transition, and false means it plays on. With `atEnd` true, or when something on the way up is
// disabled, it has to leave, and unconditional transitions count just in the `atEnd` case.
bool MotionTreeInstance::TransitionFrom(int32_t node, bool atEnd)
{
    NodePath path;
    int32_t blocked = -1;
    for (int32_t c = node; c != -1;)
    {
        const int32_t parent = m_tree->GetParent(c);
        if (parent == -1 && c != node)
        {
            break;
        }
        path.push_back(c);
        if (!IsNodeEnabled(c))
        {
            // Overwritten on the way up, so it ends at the highest disabled node. The root is not
            // tested unless it is the node itself.
            blocked = static_cast<int32_t>(path.size()) - 1;
        }
        c = parent;
    }

    int32_t start = node;
    if (blocked == -1)
    {
        if (!atEnd)
        {
            for (int32_t d = node; d != -1; d = m_tree->GetParent(d))
            {
                const int32_t leaving = static_cast<int32_t>(m_tree->GetNodeEntry(d).leavingCount);
                for (int32_t i = 0; i < leaving; ++i)
                {
                    const int32_t t = m_tree->GetTransition(d, i);
                    const MotionTree::TransitionInfo& info = m_tree->GetTransitionInfo(t);
                    if (IsTransitionEnabled(t) && !info.condition.empty() &&
                        info.extra != kPathTransition)
                    {
                        ExecuteTransitionInfo(t, node);
                        return true;
                    }
                }
            }
            return false;
        }
        path.clear();
        path.push_back(node);
    }
    else
    {
        // Cuts the path after the highest disabled node, because anything below it cannot keep
        // playing. For a path 9, 6, 2 with 6 disabled, it becomes 9, 6 and the search starts at 6.
        path.resize(static_cast<uint32_t>(blocked) + 1);
        start = path.back();
    }

    for (int32_t c = start;;)
    {
        const int32_t parent = m_tree->GetParent(c);
        if (parent == -1)
        {
            break;
        }
        const int32_t leaving = static_cast<int32_t>(m_tree->GetNodeEntry(c).leavingCount);
        for (int32_t i = 0; i < leaving; ++i)
        {
            const int32_t t = m_tree->GetTransition(c, i);
            const MotionTree::TransitionInfo& info = m_tree->GetTransitionInfo(t);
            if (IsTransitionEnabled(t) && info.extra != kPathTransition &&
                (!info.condition.empty() || atEnd))
            {
                ExecuteTransitionInfo(t, node);
                return true;
            }
        }
        // Looks below the parent for another place to go, leaving out the branch just climbed when
        // the parent is a group. A group parent yields at least itself, so the climb stops there.
        if (FindTarget(parent, c, path) != -1)
        {
            TransitionAlongPath(path);
            return true;
        }
        c = parent;
    }
    // Reached when no level up to the root offered a way out: the node is stopped and nothing
    // replaces it.
    ExecuteTransition(GetDefaultTransition(), node, -1);
    return true;
}

// Descends to a node that can be started and appends the nodes walked to `path`. A branch that
// fails takes its own entry off again, so a group can try its next child with the path intact.
int32_t MotionTreeInstance::FindTarget(int32_t node, int32_t excluded, NodePath& path)
{
    path.push_back(node);
    const int32_t kind = m_tree->GetNode(node)->kind;
    switch (kind)
    {
        case MotionTreeNode::kMotion:
            return node;
        case MotionTreeNode::kGroup:
        {
            const int32_t children = static_cast<int32_t>(m_tree->GetChildCount(node));
            for (int32_t i = 0; i < children; ++i)
            {
                const int32_t child = m_tree->GetChild(node, i);
                if (child == excluded || !IsNodeEnabled(child))
                {
                    continue;
                }
                const int32_t found = FindTarget(child, -1, path);
                if (found != -1)
                {
                    return found;
                }
            }
            // With no usable child the group itself is the target, matching StartNode, which can
            // make a group active on its own.
            return node;
        }
        case MotionTreeNode::kRandom:
        {
            int32_t pick = PickRandomChild(node);
            while (pick != -1 && m_tree->GetNode(pick)->kind == MotionTreeNode::kRandom)
            {
                pick = PickRandomChild(pick);
            }
            if (pick == -1)
            {
                path.resize(path.size() - 1);
            }
            // The path ends at the random node, not at the pick; StartNode draws for itself when
            // that node is started.
            return pick;
        }
        default:
            dbTracef("Unsupported node type for transition. [%d]", kind);
            path.resize(path.size() - 1);
            return -1;
    }
}

void MotionTreeInstance::CollectPathTransitions(int32_t from, int32_t to,
                                                std::vector<int32_t>& out) const
{
    // Earlier results are dropped, so the caller can test `out` for empty after each call.
    out.clear();
    const int32_t leaving = static_cast<int32_t>(m_tree->GetNodeEntry(from).leavingCount);
    for (int32_t i = 0; i < leaving && out.size() < kMaxPathCandidates; ++i)
    {
        const int32_t t = m_tree->GetTransition(from, i);
        const MotionTree::TransitionInfo& info = m_tree->GetTransitionInfo(t);
        if (info.extra == kPathTransition && info.fromIndex == from && info.toIndex == to &&
            IsTransitionEnabled(t))
        {
            out.push_back(t);
        }
    }
}

// Looks for the transition that fits the path best, trying the outer ends first and moving
// inwards. For path 4, 3, 1, 5, 6 it tries 4 to 6, then 3 to 6, 4 to 5 and 3 to 5, then 1 to 5, 3
// to 1, 1 to 6, 4 to 1 and last 1 to 1.
void MotionTreeInstance::TransitionAlongPath(const NodePath& path)
{
    const int32_t n = static_cast<int32_t>(path.size());
    const auto at = [&](int32_t i) { return path[static_cast<uint32_t>(i)]; };
    std::vector<int32_t> candidates;
    candidates.reserve(kMaxPathCandidates);
    int32_t lo = 0;
    int32_t hi = n - 1;
    int32_t steps = 0;
    bool loFixed = false;
    bool hiFixed = false;
    int32_t top = -1;
    bool found = false;
    // Both ends walk towards the lowest node of the path (the common ancestor); the path is a
    // valley, so they meet there. The bound only guards against a path that is not one.
    for (int32_t guard = 0; guard <= 2 * n && !found; ++guard)
    {
        // Pairs each end with positions the other has already left, nearest first. A fixed end is
        // skipped because it has not moved, so those pairs were tried in earlier rounds.
        for (int32_t k = 1; k <= steps && !found; ++k)
        {
            if (!loFixed && hi + k < n)
            {
                CollectPathTransitions(at(lo), at(hi + k), candidates);
                found = !candidates.empty();
            }
            if (!found && !hiFixed && lo - k >= 0)
            {
                CollectPathTransitions(at(lo - k), at(hi), candidates);
                found = !candidates.empty();
            }
        }
        if (found)
        {
            break;
        }
        CollectPathTransitions(at(lo), at(hi), candidates);
        found = !candidates.empty();
        if (found || lo == hi)
        {
            break;
        }
        if (!loFixed)
        {
            // The next index is larger, so this end stands on the common ancestor and waits there
            // while the other comes down.
            if (at(lo) < at(lo + 1))
            {
                loFixed = true;
                top = at(lo);
            }
            else
            {
                ++lo;
            }
        }
        if (!hiFixed)
        {
            if (at(hi) < at(hi - 1))
            {
                hiFixed = true;
                top = at(hi);
                ++steps;
                continue;
            }
            --hi;
        }
        ++steps;
    }

    if (!found)
    {
        // Transitions of an ancestor onto itself.
        const int32_t x = top != -1 ? top : at(lo);
        // Starts above the meeting point, whose transition onto itself was the last pair tried in
        // the loop.
        for (int32_t a = m_tree->GetParent(x); a != -1 && !found; a = m_tree->GetParent(a))
        {
            CollectPathTransitions(a, a, candidates);
            found = !candidates.empty();
        }
    }
    if (!found)
    {
        ExecuteTransition(GetDefaultTransition(), at(0), at(n - 1));
        return;
    }
    const int32_t chosen = candidates[static_cast<size_t>(DrawRand()) % candidates.size()];
    // The chosen transition may link inner nodes of the path, but it supplies just the manner of
    // the change; what stops and starts are the two ends of the path.
    ExecuteTransition(m_tree->GetTransitionInfo(chosen), at(0), at(n - 1));
}
}  // namespace ra
