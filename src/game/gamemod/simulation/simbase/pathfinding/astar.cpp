/*
 * Runs a budgeted A* search over map cells and turns the outcome into a node chain, a found cell
 * or a list of corners. Run and FindCell both go through Search, which calls Begin once and then
 * Step until the goal is popped, the open list is empty or the budget is spent. The open list
 * orders waiting nodes by f, while the workspace's table finds the node that already stands for a
 * cell. Nodes live in the workspace's pool, so a Reset or a new search of one engine also ends the
 * nodes and path of its siblings.
 */
#include "game/gamemod/simulation/simbase/pathfinding/astar.h"

#include <new>

#include "engine/debug/fatal.h"
#include "engine/memory/mempool.h"

AStarWorkspace::AStarWorkspace(const char* poolName)
    : m_pool(MemPoolCreate(poolName, kMemPoolRegion, 65536, true, 0))
{
}

AStarWorkspace::~AStarWorkspace()
{
    MemPoolDestroy(m_pool);
}

GridAStar::GridAStar(AStarWorkspace& workspace, bool fixedBudget)
    : m_table(workspace.GetTable()), m_pool(workspace.GetPool()), m_fixedBudget(fixedBudget)
{
    // Room for the usual search from the start: an engine first used late in a match (the
    // melee ones) allocates nothing then.
    m_open.Reserve(kReservedOpenPairs);
    m_successors.reserve(kReservedSuccessors);
    m_starts.reserve(8);
    m_oneStart.reserve(1);
    m_path.reserve(kReservedPathNodes);
}

// The workspace must outlive its engines, because this still clears the shared pool.
GridAStar::~GridAStar()
{
    Reset();
}

AStarNode* NewPooledNode(MemPool* pool, const char* engine)
{
    void* memory = MemPoolAlloc(pool, sizeof(AStarNode));
    if (memory == nullptr)
    {
        dbFatalf("%s: the node pool is exhausted", engine);
    }
    return new (memory) AStarNode{};
}

AStarNode* GridAStar::NewNode()
{
    return NewPooledNode(m_pool, "GridAStar");
}

// The table is left alone and goes on pointing at the cleared nodes until NewSearch in Begin moves
// the stamp on and makes those entries stale.
void GridAStar::Reset()
{
    m_open.Clear();
    m_starts.clear();
    m_goalRecord = nullptr;
    m_best = nullptr;
    m_path.clear();
    m_pathCursor = 0;
    MemPoolClear(m_pool);
}

void GridAStar::Begin(const std::vector<PathCell>& starts, const PathCell& goal,
                      IAStarPolicy& policy)
{
    Reset();
    m_visitedCount = 0;
    m_closedCount = 0;
    m_goalRecord = NewNode();
    m_goalRecord->cell = goal;
    // Has to precede the loop: Set writes the current stamp, so starts entered before this call
    // would count as stale.
    m_table.NewSearch();
    for (const PathCell& cell : starts)
    {
        AStarNode* node = NewNode();
        m_starts.push_back(node);
        node->cell = cell;
        node->g = 0.0f;
        node->h = policy.Heuristic(cell, m_goalRecord->cell);
        node->f = node->h + 0.0f;
        // A start outside the map is still queued and expanded, but gets no table entry. If a cell
        // is listed twice, both nodes are queued and the table keeps the later one.
        m_open.Push(node, node->f);
        if (m_table.Contains(cell))
        {
            m_table.Set(cell, node, true);
        }
    }
    m_best = nullptr;
    m_path.clear();
}

GridAStar::StepResult GridAStar::Step(IAStarPolicy& policy)
{
    if (m_open.IsEmpty())
    {
        return kStepExhausted;
    }
    AStarNode* current = m_open.Pop().first;
    // The goal is tested when a node is popped, not when it is generated, so a cheaper way found
    // while it waited is already in its parent chain.
    if (policy.IsGoal(current->cell))
    {
        ++m_closedCount;
        if (m_findCellMode)
        {
            m_foundCell = current->cell;
        }
        else
        {
            BuildNodePath(current);
        }
        return kStepGoal;
    }
    m_successors.clear();
    policy.Successors(current->cell, current->parent ? &current->parent->cell : nullptr,
                      m_successors);
    for (const AStarSuccessor& successor : m_successors)
    {
        ++m_visitedCount;
        const float g = current->g + successor.cost;
        // A generator never emits a cell outside the map; a policy that does gets it skipped.
        if (!m_table.Contains(successor.cell))
        {
            continue;
        }
        AStarNodeTable::Entry& entry = m_table.At(successor.cell);
        AStarNode* node = nullptr;
        if (m_table.IsCurrent(entry) && entry.node != nullptr)
        {
            node = entry.node;
            if (entry.open)
            {
                // A waiting node keeps its h. With h 4, a g falling from 10 to 7 takes f from 14
                // to 11, and the heap must be told or its order breaks.
                if (node->g > g)
                {
                    node->g = g;
                    node->f = node->h + g;
                    node->parent = current;
                    m_open.DecreaseKey(node, node->f);
                }
                continue;
            }
            // A closed node returns only for a strictly lower g, and then through a new push below
            // instead of DecreaseKey.
            if (g >= node->g)
            {
                continue;
            }
            node->g = g;  // re-opened
        }
        else
        {
            node = NewNode();
            node->cell = successor.cell;
            node->g = g;
        }
        node->parent = current;
        node->h = policy.Heuristic(node->cell, m_goalRecord->cell);
        node->f = node->h + node->g;
        m_table.Set(node->cell, node, true);
        m_open.Push(node, node->f);
    }
    ++m_closedCount;
    if (m_table.Contains(current->cell))
    {
        m_table.At(current->cell).open = false;
    }
    // The strict comparison keeps the earliest of equal nodes: closing h 5, 3, 3 leaves the second
    // as best. The gate is asked only when h would improve, and a refusal keeps the earlier best.
    if ((m_best == nullptr || m_best->h > current->h) &&
        (!policy.HasFallbackGate() || policy.MayBeBest(current->cell)))
    {
        m_best = current;
    }
    return kContinue;
}

GridAStar::Result GridAStar::Search(const std::vector<PathCell>& starts, const PathCell& goal,
                                    IAStarPolicy& policy, int32_t budget)
{
    if (m_fixedBudget && budget > kFixedBudget)
    {
        budget = kFixedBudget;
    }
    // A budget of 8192 reserves 8192 / 8 = 1024 pairs. This is room, not a limit; the heap may
    // grow past it.
    const int32_t reserve = m_fixedBudget ? 512 : (budget > 0 ? budget / 8 : 0);
    m_open.Reserve(static_cast<size_t>(reserve));
    Begin(starts, goal, policy);
    StepResult step = kContinue;
    for (int32_t i = 0; i < budget && step == kContinue; ++i)
    {
        step = Step(policy);
    }
    if (step == kStepGoal)
    {
        m_best = nullptr;
        return kReached;
    }
    // Covers a spent budget and an empty open list alike. A budget of 0 or less arrives here
    // without a step and with no best, which Run reports as kNoPath.
    return kPartial;
}

GridAStar::Result GridAStar::Run(const std::vector<PathCell>& starts, const PathCell& goal,
                                 IAStarPolicy& policy, int32_t budget)
{
    m_findCellMode = false;
    if (Search(starts, goal, policy, budget) == kReached)
    {
        return kReached;
    }
    if (m_best != nullptr)
    {
        BuildNodePath(m_best);
        return kPartial;
    }
    Reset();
    return kNoPath;
}

GridAStar::Result GridAStar::Run(const PathCell& start, const PathCell& goal, IAStarPolicy& policy,
                                 int32_t budget)
{
    // This list is separate from m_starts, which Begin empties before it reads the cells passed
    // in.
    m_oneStart.assign(1, start);
    return Run(m_oneStart, goal, policy, budget);
}

bool GridAStar::FindCell(const PathCell& start, const PathCell& goal, IAStarPolicy& policy,
                         int32_t budget)
{
    m_oneStart.assign(1, start);
    return FindCell(m_oneStart, goal, policy, budget);
}

bool GridAStar::FindCell(const std::vector<PathCell>& starts, const PathCell& goal,
                         IAStarPolicy& policy, int32_t budget)
{
    // In this mode Step stores the cell and builds no path, so GetPath stays empty even on
    // success. A failed search leaves GetFoundCell at its earlier value.
    m_findCellMode = true;
    const bool found = Search(starts, goal, policy, budget) == kReached;
    m_findCellMode = false;
    if (!found)
    {
        Reset();
    }
    return found;
}

// Appends only, so it relies on Begin having emptied m_path.
void GridAStar::BuildNodePath(const AStarNode* node)
{
    for (; node != nullptr; node = node->parent)
    {
        m_path.push_back(node);
    }
    m_pathCursor = m_path.size();
}

// Walks the chain from its back, the start, to its front. Cells (0,0), (1,0), (2,0), (2,1) give
// the corners (0,0), (2,0), (2,1); a path of one cell gives that cell twice.
void GridAStar::ExtractCorners(std::vector<PathCell>& corners)
{
    m_pathCursor = m_path.size();
    if (m_path.empty() || m_path.back() == nullptr)
    {
        return;
    }
    PathCell c = m_path.back()->cell;
    corners.push_back(c);
    bool first = true;
    uint32_t previous = 0;
    for (size_t i = m_path.size() - 1; i-- > 0;)
    {
        const PathCell p = m_path[i]->cell;
        // Packs the step into one number with unsigned wrap, so one comparison detects a turn:
        // (1,0) gives 1, (0,1) gives 65536 and (-1,0) gives 4294967295.
        const uint32_t code = (static_cast<uint32_t>(p.y) - static_cast<uint32_t>(c.y)) * 65536u +
                              (static_cast<uint32_t>(p.x) - static_cast<uint32_t>(c.x));
        if (!first && code != previous)
        {
            corners.push_back(c);
        }
        first = false;
        previous = code;
        c = p;
    }
    corners.push_back(c);
}
