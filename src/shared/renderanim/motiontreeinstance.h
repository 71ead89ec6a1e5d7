#pragma once

// The per-instance state of a model's motion tree: which nodes play (each motion node as a
// play state of the instance's play list), which nodes and transitions are enabled by their
// conditions over the instance's variables, and the memory of the random choices. Nodes start
// through StartNode (directly, through transitions or when the tree starts) and stop through
// StopNode; a transition fades the old node's state out, starts the new node (with a transition
// animation in between for the "Anim" kind) and can carry the old phase over.
//
// As a condition collection it holds the tree's conditions (node conditions under the node
// index, transition conditions under kTransitionConditionBase + the transition index); its
// owner registers it with the data instance, whose changes then arrive as OnConditionChanged and
// OnConditionsChanged. Random choices draw from GetMotionTreeRandom(), a presentation generator
// (never the simulation's). Main (presentation) thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/base/bitvector.h"
#include "engine/base/smallvector.h"
#include "shared/dataconditionaction/dcaconditionbp.h"
#include "shared/renderanim/motiontree.h"
#include "shared/renderanim/playlist.h"

class Random;

namespace dca
{
class Data;
}  // namespace dca

namespace ra
{
class MotionTreeInstance : public dca::ConditionCollection
{
public:
    // Condition ids at and above this name transitions.
    static constexpr int32_t kTransitionConditionBase = MotionTree::kTransitionConditionBase;
    // OnConditionsChanged does nothing while more nodes than this are active.
    static constexpr size_t kMaxActiveForUpdate = 100;

    struct ActiveNode
    {
        int32_t node;
        PlayList::Handle handle;  // null for a group active without a playing child
    };

    // Bits sized to the tree's node and transition counts, all clear; the tree's conditions
    // copied in. Nothing is registered with `variables` (the owner does that) and nothing
    // plays. The tree and the play list must outlive the instance.
    MotionTreeInstance(MotionTree& tree, dca::Data* variables, PlayList& playList);
    // Frees the members; stopping the nodes is the owner's job.
    ~MotionTreeInstance() override;

    // Start-up, in this order: ClearActive, ResetEnableBits, PrepareRandomChoices, StartRoots.
    // Empties the watch list and stops every active node with kill.
    void ClearActive();
    // Node and transition enable bits become the tree's last evaluated condition bits.
    void ResetEnableBits();
    // One accumulator per child, all 0, for every random choice with children.
    void PrepareRandomChoices();
    // Activates the subtree of each top node of the tree, in order.
    void StartRoots();

    // Starts node n (a motion inserts its state at priority -n; a group its first enabled
    // child that starts, else itself with the null handle; a random choice one child picked by
    // weight). `outState` gets the state made, or null.
    bool StartNode(int32_t node, PlayState** outState);
    // Clears the active bit and takes the node's state out of the play list (kill: at once).
    void StopNode(int32_t node, bool kill);
    // A "once" motion ended; an index outside the nodes is fatal.
    void LeaveNode(int32_t node);
    // Chooses how to leave node n: a conditional transition, a path transition to a sibling
    // subtree, a transition of an ancestor, or the default transition (which stops n).
    bool TransitionFrom(int32_t node, bool atEnd);
    // Runs transition t from `sourceOverride` (its own source when -1) if it can be taken.
    bool ExecuteTransitionInfo(int32_t transition, int32_t sourceOverride);
    // Fades `source` out and starts `target` (either may be -1) as `info` says.
    void ExecuteTransition(const MotionTree::TransitionInfo& info, int32_t source, int32_t target);
    // A weighted choice among the enabled children of random choice n that spreads choices
    // over them; -1 when none can be chosen.
    int32_t PickRandomChild(int32_t node);

    // The data instance's notifications.
    void OnConditionChanged(dca::Context* context, dca::Data& data, int32_t id,
                            bool value) override;
    void OnConditionsChanged(dca::Context* context, dca::Data& data) override;

    // The "Step" transition of no time that stops a node when nothing else leaves it.
    static const MotionTree::TransitionInfo& GetDefaultTransition();

    // Queries.
    MotionTree& GetTree() const { return *m_tree; }
    PlayList& GetPlayList() const { return *m_playList; }
    // The data instance given at construction (the owner registers the instance with it).
    dca::Data* GetVariables() const { return m_variables; }
    const std::vector<ActiveNode>& GetActiveNodes() const { return m_active; }
    bool IsActive(int32_t node) const;
    bool IsNodeEnabled(int32_t node) const;
    bool IsTransitionEnabled(int32_t transition) const;
    // The watched marked nodes with their enable bit when seen.
    const std::vector<std::pair<int32_t, uint8_t>>& GetWatchList() const { return m_watch; }
    // Null when node n has no random-choice memory.
    const std::vector<float>* FindRandomChoices(int32_t node);

private:
    struct RandomChoice
    {
        int32_t node;
        std::vector<float> accumulators;  // one per child
    };
    // The nodes a transition search walks: up from the node left, then down to the target.
    using NodePath = ast::smallvector<int32_t, 25>;

    void ActivateSubtree(int32_t node);
    int32_t FindActive(int32_t node) const;
    // Sorts the memory when needed; null when node n has none.
    std::vector<float>* FindChoices(int32_t node);
    int32_t FindTarget(int32_t node, int32_t excluded, NodePath& path);
    void TransitionAlongPath(const NodePath& path);
    // Appends up to the room left of the enabled path transitions from `from` to `to`.
    void CollectPathTransitions(int32_t from, int32_t to, std::vector<int32_t>& out) const;
    PlayState* FindState(int32_t node);

    MotionTree* m_tree;
    dca::Data* m_variables;
    PlayList* m_playList;
    std::vector<ActiveNode> m_active;
    ast::BitVector m_activeBits;
    ast::BitVector m_nodeEnable;
    ast::BitVector m_transitionEnable;
    std::vector<std::pair<int32_t, uint8_t>> m_watch;
    std::vector<RandomChoice> m_randomChoices;  // by node once sorted
    bool m_randomChoicesSorted = false;
};

// The generator random choices and path transitions draw from (seedable; presentation only).
Random& GetMotionTreeRandom();
}  // namespace ra
