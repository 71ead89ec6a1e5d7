#pragma once

// The grid A* engine that runs every precise search, generic over four policies: the goal test,
// the heuristic, the successors of a cell with their step costs, and an optional gate on which
// closed cells may end a partial path. It runs a bounded number of steps and falls back to the
// closed node of smallest h when the goal is not reached. Every order and tie rule is part of
// the lock-step contract: two machines expand the same nodes in the same order.
//
// Engines of one search object share the node table and the node pool (AStarWorkspace); a
// search's nodes and path stay readable until the next search of any engine of that workspace.
// All arithmetic is single precision. Simulation thread.

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/simbase/pathfinding/astarnodetable.h"
#include "game/gamemod/simulation/simbase/pathfinding/astaropenlist.h"

class MemPool;

// One successor of a cell and the cost of the step onto it.
struct AStarSuccessor
{
    PathCell cell;
    float cost = 0.0f;
};

// What an engine searches for. Heuristic values are returned already scaled.
class IAStarPolicy
{
public:
    virtual ~IAStarPolicy() = default;
    virtual bool IsGoal(const PathCell& cell) = 0;
    virtual float Heuristic(const PathCell& cell, const PathCell& goal) = 0;
    // Appends the successors of the cell in the policy's fixed order; parent is null for a
    // start node.
    virtual void Successors(const PathCell& cell, const PathCell* parent,
                            std::vector<AStarSuccessor>& out) = 0;
    virtual bool HasFallbackGate() const { return false; }
    virtual bool MayBeBest(const PathCell& /*cell*/) { return true; }
};

// A fresh node from a search's pool; an exhausted pool is a fatal stop naming the engine.
AStarNode* NewPooledNode(MemPool* pool, const char* engine);

// The node table and node pool that the engines of one search object share.
class AStarWorkspace
{
public:
    // Creates the region pool of that name (65536-byte blocks, growing).
    explicit AStarWorkspace(const char* poolName);
    ~AStarWorkspace();
    AStarWorkspace(const AStarWorkspace&) = delete;
    AStarWorkspace& operator=(const AStarWorkspace&) = delete;

    AStarNodeTable& GetTable() { return m_table; }
    MemPool* GetPool() { return m_pool; }

private:
    AStarNodeTable m_table;
    MemPool* m_pool = nullptr;
};

class GridAStar
{
public:
    enum Result : int32_t
    {
        kNoPath = 0,
        kReached = 1,
        kPartial = 2,
    };
    // Step answers: continue, goal reached, open list empty.
    enum StepResult : int32_t
    {
        kContinue = 0,
        kStepGoal = 1,
        kStepExhausted = 2,
    };
    static constexpr int32_t kFixedBudget = 4096;
    // What an engine reserves when it is made: the open list a search of the usual budget
    // (8192 steps) reserves, the successors of a cell, and the node chain of a long path.
    static constexpr size_t kReservedOpenPairs = 1024;
    static constexpr size_t kReservedSuccessors = 16;
    static constexpr size_t kReservedPathNodes = 512;

    // An engine with fixedBudget makes at most kFixedBudget steps whatever the caller asks.
    GridAStar(AStarWorkspace& workspace, bool fixedBudget = false);
    ~GridAStar();
    GridAStar(const GridAStar&) = delete;
    GridAStar& operator=(const GridAStar&) = delete;

    // Empties the open list, the starts and the path, forgets the goal record and best, and
    // clears the shared pool.
    void Reset();
    void Begin(const std::vector<PathCell>& starts, const PathCell& goal, IAStarPolicy& policy);
    StepResult Step(IAStarPolicy& policy);
    // kNoPath (nothing stored), kReached (path to the goal) or kPartial (path to best).
    Result Run(const std::vector<PathCell>& starts, const PathCell& goal, IAStarPolicy& policy,
               int32_t budget);
    // Find-cell mode without fallback: true and GetFoundCell when the goal test succeeds.
    bool FindCell(const std::vector<PathCell>& starts, const PathCell& goal, IAStarPolicy& policy,
                  int32_t budget);
    // The same from one start cell, kept in the engine's own list so that no search allocates.
    Result Run(const PathCell& start, const PathCell& goal, IAStarPolicy& policy, int32_t budget);
    bool FindCell(const PathCell& start, const PathCell& goal, IAStarPolicy& policy,
                  int32_t budget);
    // Appends the cells where the direction of the path changes, start first, goal last.
    void ExtractCorners(std::vector<PathCell>& corners);

    int32_t GetClosedCount() const { return m_closedCount; }
    int32_t GetVisitedCount() const { return m_visitedCount; }
    const PathCell& GetFoundCell() const { return m_foundCell; }
    // The node chain, goal (or best) first.
    const std::vector<const AStarNode*>& GetPath() const { return m_path; }
    const AStarNode* GetBest() const { return m_best; }
    const AStarNode* GetGoalRecord() const { return m_goalRecord; }

private:
    AStarNode* NewNode();
    void BuildNodePath(const AStarNode* node);
    Result Search(const std::vector<PathCell>& starts, const PathCell& goal, IAStarPolicy& policy,
                  int32_t budget);

    AStarNodeTable& m_table;
    MemPool* m_pool;
    bool m_fixedBudget;
    AStarOpenList m_open;
    std::vector<AStarSuccessor> m_successors;
    std::vector<AStarNode*> m_starts;
    std::vector<PathCell> m_oneStart;
    AStarNode* m_goalRecord = nullptr;
    std::vector<const AStarNode*> m_path;
    size_t m_pathCursor = 0;
    AStarNode* m_best = nullptr;
    int32_t m_visitedCount = 0;
    int32_t m_closedCount = 0;
    PathCell m_foundCell;
    bool m_findCellMode = false;
};
