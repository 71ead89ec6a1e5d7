/*
 * Searches sector routes for a computer player and tests whether positions connect to its base.
 * FindPath turns both ends into sector ids, starts a fresh threat cache and runs the A* engine,
 * which asks the policy for goals, heuristics and neighbours; the policy in turn asks its owner
 * for step costs. The engine's route comes back goal first and is reversed into waypoints. Base
 * labels are a separate flow: RecalculateBase floods from the snapped start position, and
 * GetConnection and FindBlockers read the labels it left. The engine, the node table and the
 * threat cache are reused between searches, so one instance runs one search at a time.
 */
#include "game/gamemod/ai/aisectorpath.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <optional>
#include <string>

#include "engine/memory/mempool.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/perfblock.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/ai/aitrace.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/pathfinder.h"
#include "game/gamemod/scripting/luapathfindingdebug.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcost.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathqueries.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormap.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormapholder.h"

namespace
{
// Sector ids ride in the grid engine's node records as the cell (id, 0).
uint16_t IdOf(const AStarNode& node)
{
    // The narrowing loses nothing, because NewNode stores a 16-bit id in x.
    return static_cast<uint16_t>(node.cell.x);
}

std::string PoolName(int32_t playerId)
{
    char name[64];
    std::snprintf(name, sizeof(name), AISectorPath::kPoolName, static_cast<int>(playerId));
    return name;
}

// The straight distance between two cells.
float CellDistance(int32_t ax, int32_t az, int32_t bx, int32_t bz)
{
    // Works in whole cells until the root: offsets 3 and 4 give 9 + 16 = 25 and a distance of 5.
    // The squares are summed in 32 bits, which holds for offsets up to 32767 on both axes.
    const int32_t dx = ax - bx;
    const int32_t dz = az - bz;
    return Numbrel::Sqrt(static_cast<float>(dx * dx + dz * dz));
}

// The pass types the base and blocker floods run over.
constexpr size_t kBasePassType = 0;
constexpr size_t kBlockerPassType = 1;
}  // namespace

// AStarSearch

AStarSearch::AStarSearch(AStarWorkspace& workspace)
    : m_table(workspace.GetTable()), m_pool(workspace.GetPool())
{
    m_open.Reserve(kReservedOpen);
    m_neighbours.reserve(kReservedNeighbours);
}

AStarSearch::~AStarSearch()
{
    // The nodes lie in the workspace's pool, so the workspace must outlive the engine.
    // AISectorPath keeps to this by declaring its workspace before its engine, since members are
    // destroyed in reverse order.
    Reset();
}

// An entry may still point to a node of an earlier search whose memory the pool has taken back, so
// the pointer counts only when the entry's stamp is current.
bool AStarSearch::IsReached(uint16_t id) const
{
    const PathCell cell{id, 0};
    if (!m_table.Contains(cell))
    {
        return false;
    }
    const AStarNodeTable::Entry& entry = m_table.At(cell);
    return m_table.IsCurrent(entry) && entry.node != nullptr;
}

// Drops every pointer into the pool before the pool is cleared. The table is left alone: its old
// entries go stale when the next Search calls NewSearch.
void AStarSearch::Reset()
{
    m_open.Clear();
    m_starts.clear();
    m_goal = nullptr;
    m_best = nullptr;
    m_path.clear();
    MemPoolClear(m_pool);
}

AStarNode* AStarSearch::NewNode(uint16_t id)
{
    AStarNode* node = NewPooledNode(m_pool, "AStarSearch");
    node->cell = {id, 0};
    return node;
}

// Runs Step until it meets the goal, runs out of open nodes or reaches the step limit. Every
// expanded node that is not the goal can become the best one, so kNoPath remains only for an empty
// start list; a start sector with no way out gives kPartial and a route of that one sector.
AStarSearch::Result AStarSearch::Search(const std::vector<uint16_t>& starts, uint16_t goal,
                                        size_t idCount, Policy& policy)
{
    m_open.Reserve(kReservedOpen);
    m_neighbours.reserve(kReservedNeighbours);
    m_stopAtGoalId = false;

    // Must come before the first NewNode, because it empties the pool the new nodes are drawn
    // from. The previous route stays readable up to this point.
    Reset();
    m_visitedCount = 0;
    m_closedCount = 0;
    m_foundId = 0;
    // Ids have 16 bits, so more than 65536 entries could not be addressed.
    const auto entries = static_cast<int32_t>(std::min(idCount, kMaxTableEntries));
    m_table.Resize(1, entries);
    m_table.NewSearch();
    m_goal = NewNode(goal);
    for (uint16_t id : starts)
    {
        AStarNode* node = NewNode(id);
        node->g = 0.0f;
        node->h = policy.Heuristic(id);
        node->f = node->h;
        m_starts.push_back(node);
        m_open.Push(node, node->f);
        // Entering the starts in the table keeps them from being opened again as somebody's
        // neighbour.
        if (m_table.Contains(node->cell))
        {
            m_table.Set(node->cell, node, true);
        }
    }

    StepResult step = kContinue;
    for (int32_t i = 0; i < kMaxSteps && step == kContinue; ++i)
    {
        step = Step(policy);
    }
    if (step == kStepGoal)
    {
        m_best = nullptr;
        return kFound;
    }
    // Reached with an empty open list and with the step limit used up alike; both fall back on the
    // closed node nearest the goal.
    if (m_best != nullptr)
    {
        BuildPath(m_best);
        return kPartial;
    }
    Reset();
    return kNoPath;
}

// Expands one node. The goal is tested when it is popped, not when it is discovered, so a goal
// already in the open list still waits for its turn by f.
AStarSearch::StepResult AStarSearch::Step(Policy& policy)
{
    if (m_open.IsEmpty())
    {
        return kStepEmpty;
    }
    AStarNode* current = m_open.Pop().first;
    const uint16_t id = IdOf(*current);
    if (policy.IsGoal(id))
    {
        // The goal counts as closed although its neighbours are never asked for.
        ++m_closedCount;
        if (m_stopAtGoalId)
        {
            m_foundId = id;
        }
        else
        {
            BuildPath(current);
        }
        return kStepGoal;
    }
    // The policy only appends, so the neighbours of the previous expansion have to go first.
    m_neighbours.clear();
    const bool hasParent = current->parent != nullptr;
    // The 0 handed over for a start node is a filler; hasParent tells the policy to ignore it.
    policy.Neighbours(id, hasParent, hasParent ? IdOf(*current->parent) : 0, m_neighbours);
    for (const Neighbour& neighbour : m_neighbours)
    {
        // Counts each neighbour offered, including those dropped just below because they have a
        // node.
        ++m_visitedCount;
        const PathCell cell{neighbour.id, 0};
        // First reached, first kept: a node id once in the table is never reconsidered.
        if (!m_table.Contains(cell))
        {
            continue;
        }
        AStarNodeTable::Entry& entry = m_table.At(cell);
        if (m_table.IsCurrent(entry) && entry.node != nullptr)
        {
            // The route found is therefore not always the cheapest: a sector first reached at cost
            // 10 keeps that cost and parent even if a later expansion could enter it at 3. If two
            // links of one sector lead to the same neighbour, the earlier link decides.
            continue;
        }
        AStarNode* node = NewNode(neighbour.id);
        node->parent = current;
        node->g = current->g + neighbour.cost;
        node->h = policy.Heuristic(neighbour.id);
        node->f = node->g + node->h;
        m_table.Set(cell, node, true);
        m_open.Push(node, node->f);
    }
    ++m_closedCount;
    // The strict comparison keeps the node closed first when heuristics tie, so a partial route
    // does not depend on anything but the expansion order.
    if (m_best == nullptr || current->h < m_best->h)
    {
        m_best = current;
    }
    return kContinue;
}

// Follows the parent links, which yields the end of the route first and the start last. It
// appends, relying on Reset having emptied m_path at the start of the search.
void AStarSearch::BuildPath(const AStarNode* node)
{
    for (; node != nullptr; node = node->parent)
    {
        m_path.push_back(IdOf(*node));
    }
}

// AISortedIdSet

void AISortedIdSet::Settle()
{
    if (!m_needsSorting)
    {
        return;
    }
    // std::unique removes only adjacent duplicates, so the sort has to precede it: 5, 2, 5 becomes
    // 2, 5, 5 and then 2, 5.
    std::sort(m_ids.begin(), m_ids.end());
    m_ids.erase(std::unique(m_ids.begin(), m_ids.end()), m_ids.end());
    m_needsSorting = false;
}

// Settles first, because the binary search needs sorted ids. In a set of 2 and 5, inserting 3
// gives {1, true} and inserting 5 gives {1, false}. The index holds only until the set next
// changes.
std::pair<size_t, bool> AISortedIdSet::Insert(uint16_t id)
{
    Settle();
    const auto place = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    const auto index = static_cast<size_t>(place - m_ids.begin());
    if (place != m_ids.end() && *place == id)
    {
        return {index, false};
    }
    m_ids.insert(place, id);
    return {index, true};
}

// Suits bulk filling: many appends cost one sort at the next look-up instead of shifting the ids
// at each insertion.
void AISortedIdSet::AppendUnsorted(uint16_t id)
{
    m_ids.push_back(id);
    m_needsSorting = true;
}

// Not const, since it may have to sort the ids first.
bool AISortedIdSet::Contains(uint16_t id)
{
    Settle();
    return std::binary_search(m_ids.begin(), m_ids.end(), id);
}

void AISortedIdSet::Clear()
{
    m_ids.clear();
    m_needsSorting = false;
}

// The reference is to the live vector, so ids appended afterwards show up in it unsorted and
// possibly twice until the set is settled again.
const std::vector<uint16_t>& AISortedIdSet::GetIds()
{
    Settle();
    return m_ids;
}

// AISectorPath's cost model over one search.

class AISectorPath::Policy final : public AStarSearch::Policy
{
public:
    // Keeps references to the map and the options, so it must not outlive the FindPath call that
    // builds it.
    Policy(AISectorPath& owner, const PathSectorMap& map, const Options& options, uint16_t goal)
        : m_owner(owner), m_map(map), m_options(options), m_goal(goal)
    {
        if (const PathSector* sector = map.GetSector(goal))
        {
            m_goalX = sector->centreX;
            m_goalZ = sector->centreY;
        }
    }

    bool IsGoal(uint16_t id) override
    {
        // With an entity, any sector holding its building ends the search, which need not be the
        // goal sector. The goal sector still steers the heuristic.
        if (m_options.entityId != 0)
        {
            const PathSector* sector = m_map.GetSector(id);
            return sector != nullptr && sector->HasBuilding(m_options.entityId);
        }
        return id == m_goal;
    }

    // The octile distance in cells from the goal cell to the sector's box.
    float Heuristic(uint16_t id) override
    {
        const PathSector* sector = m_map.GetSector(id);
        if (sector == nullptr)
        {
            // So large that the sector sorts far back in the open list and is a poor candidate for
            // a partial route.
            return AStarSearch::kUnknownSector;
        }
        // The last cell is inclusive: a box at x 10 of width 4 covers 10 to 13, so a goal at 15 is
        // 2 cells away and a goal at 11 is 0 away.
        const int32_t x1 = sector->x + sector->width - 1;
        const int32_t z1 = sector->y + sector->height - 1;
        const int32_t dx = m_goalX < sector->x ? sector->x - m_goalX
                           : m_goalX > x1      ? m_goalX - x1
                                               : 0;
        const int32_t dz = m_goalZ < sector->y ? sector->y - m_goalZ
                           : m_goalZ > z1      ? m_goalZ - z1
                                               : 0;
        // A diagonal step covers one cell on both axes for about 1.414, so the shorter axis adds
        // only 0.414 per cell to the longer one: 3 and 5 cells give about 6.24.
        const auto small = static_cast<float>(std::min(dx, dz));
        const auto large = static_cast<float>(std::max(dx, dz));
        return 0.41421354f * small + large;
    }

    void Neighbours(uint16_t id, bool hasParent, uint16_t parent,
                    std::vector<AStarSearch::Neighbour>& out) override
    {
        const PathSector* sector = m_map.GetSector(id);
        // A pass type without a link list makes the sector a dead end, and the search goes on with
        // its other open nodes.
        if (sector == nullptr || m_options.mapIndex >= sector->lists.size())
        {
            return;
        }
        for (const SectorLink& link : sector->lists[m_options.mapIndex].GetLinks())
        {
            if (hasParent && link.neighbour == parent)
            {
                continue;
            }
            const PathSector* next = m_map.GetSector(link.neighbour);
            if (next == nullptr)
            {
                continue;
            }
            // Entity 0 means none and is ruled out before the building test. With a hard minimum
            // of 3, a link of width 1 is dropped unless the sector behind it holds the target
            // entity.
            const bool owned = m_options.entityId != 0 && next->HasBuilding(m_options.entityId);
            if (static_cast<int32_t>(link.width) < m_options.hardMinimum && !owned)
            {
                continue;
            }
            // A sector the search reached already keeps its node: its cost is never read.
            const float cost = m_owner.m_engine.IsReached(link.neighbour)
                                   ? 0.0f
                                   : m_owner.StepCost(*sector, *next, link.width, m_options,
                                                      m_owner.CachedThreat(*next, m_options));
            out.push_back({link.neighbour, cost});
        }
    }

private:
    AISectorPath& m_owner;
    const PathSectorMap& m_map;
    const Options& m_options;
    uint16_t m_goal;
    int32_t m_goalX = 0;
    int32_t m_goalZ = 0;
};

// AISectorPath

AISectorPath::AISectorPath(Pathfinder& pathfinder, AIThreatMap* threatMap, AIPlayer* host)
    : AISectorPath(pathfinder.GetSectors(), nullptr, threatMap,
                   host != nullptr ? host->GetPlayerID() : -1)
{
    // Set after the delegated constructor has run. A non-null pathfinder is what makes GetMap and
    // GetPrecise ask it instead of using the constructor's own pointers.
    m_pathfinder = &pathfinder;
    m_host = host;
}

AISectorPath::AISectorPath(PathSectorMapHolder& sectors, PathPrecise* precise,
                           AIThreatMap* threatMap, int32_t playerId)
    : m_basePosition{FLT_MAX, FLT_MAX},
      m_sectors(&sectors),
      m_precise(precise),
      m_threatMap(threatMap),
      m_playerId(playerId),
      m_workspace(PoolName(playerId).c_str()),
      m_engine(m_workspace)
{
}

AISectorPath::~AISectorPath()
{
    m_engine.Reset();
}

// Asks again at each call and may answer null, so callers test the result or rely on a test made
// just before.
const PathSectorMap* AISectorPath::GetMap() const
{
    if (m_pathfinder != nullptr && !m_pathfinder->HasSectorMap())
    {
        return nullptr;
    }
    return m_sectors->map.get();
}

PathPrecise* AISectorPath::GetPrecise() const
{
    return m_pathfinder != nullptr ? m_pathfinder->GetPathPrecise() : m_precise;
}

uint16_t AISectorPath::SectorAt(const Math::Vector2f& position) const
{
    const PathSectorMap* map = GetMap();
    if (map == nullptr)
    {
        return PathSectorMap::kNoSector;
    }
    const int32_t width = map->GetWidth();
    const int32_t height = map->GetHeight();
    // World positions are centred on the grid and one unit is one cell: with a width of 512, x =
    // 10.7 becomes 266.7 and falls in cell 266. FindPath's waypoints undo the same halving.
    const float x = position.x + static_cast<float>(width / 2);
    const float z = position.y + static_cast<float>(height / 2);
    // Off the grid (or not a number): no sector.
    if (!(x >= 0.0f && z >= 0.0f && x < static_cast<float>(width) &&
          z < static_cast<float>(height)))
    {
        return PathSectorMap::kNoSector;
    }
    // Both values are non-negative here, so the cast rounds down; for negative ones it would round
    // towards zero.
    return map->GetCell(static_cast<int32_t>(x), static_cast<int32_t>(z));
}

// Needs a threat map; callers check for it. The index runs row by row: with 64 columns, centre
// cell (20, 9) lies in column 2 of row 1, index 66.
size_t AISectorPath::ThreatCellOf(int32_t centreX, int32_t centreZ) const
{
    const uint32_t columns = m_threatMap->GetColumns();
    const auto column = static_cast<uint32_t>(centreX / kThreatCellCells);
    const auto row = static_cast<uint32_t>(centreZ / kThreatCellCells);
    // The sign is tested on the centre itself, since -5 / 8 truncates to 0 and would pass for
    // column 0.
    if (centreX < 0 || centreZ < 0 || column >= columns || row >= m_threatMap->GetRows())
    {
        return 0;
    }
    return static_cast<size_t>(row) * columns + column;
}

AISectorPath::CellThreat AISectorPath::EvaluateCell(size_t index, const Options& options,
                                                    const Math::Vector3f& origin) const
{
    CellThreat threat;
    const uint32_t columns = m_threatMap->GetColumns();
    // Also guards the remainder and the division below against zero columns.
    if (columns == 0)
    {
        return threat;
    }
    const auto column = static_cast<float>(index % columns);
    const auto row = static_cast<float>(index / columns);
    // Inside the cell (its centre, from the first cell's).
    const AIThreatMap::RatingCell& cell = m_threatMap->GetRatingCell(Math::Vector3f{
        origin.x + column * AIThreatMap::kCellSize, 0.0f, origin.z + row * AIThreatMap::kCellSize});
    threat.enemies = cell.clearOfEnemies == 0;
    threat.fireCone = cell.enemyFireCone != 0;
    if (!threat.enemies)
    {
        return threat;
    }
    if (options.squadRating != nullptr)
    {
        // A copy, so that adding the squad leaves the threat map's own rating unchanged.
        AIClassRating friendly = cell.ally;
        friendly.Add(*options.squadRating);
        const float ratio = GetCombatRatio(friendly, cell.enemy);
        // Only a shortfall costs: a ratio of 1.0 gives 0.5, and a ratio of 1.5 or more gives 0.
        threat.factor = ratio < kThreatThreshold ? kThreatThreshold - ratio : 0.0f;
    }
    else
    {
        threat.factor = cell.GetCombinedThreat();
    }
    return threat;
}

// A factor of 0.5 over 10 cells costs 500; in a fire cone that is to be avoided it becomes 500 * 4
// + 50 = 2050. A cone costs at least 50 even where the squad is strong enough, but a cell not
// flagged for enemies costs nothing, cone or not.
float AISectorPath::ThreatOf(const CellThreat& cell, float length, const Options& options)
{
    if (!cell.enemies)
    {
        return 0.0f;
    }
    float threat = std::max(cell.factor * length * kThreatScale, 0.0f);
    if (options.avoidFireCones && cell.fireCone)
    {
        threat = threat * kFireConeFactor + kFireConePenalty;
    }
    return threat;
}

// Has to run before each search: cached threats depend on the options' squad rating, so those of
// an earlier search may not be reused. Raising the stamp outdates all cells at once without
// touching them.
void AISectorPath::BeginThreatCache()
{
    const size_t cells = m_threatMap != nullptr ? static_cast<size_t>(m_threatMap->GetColumns()) *
                                                      m_threatMap->GetRows()
                                                : 0;
    if (m_threatMap != nullptr)
    {
        m_cellOrigin = m_threatMap->GetCellCentre(0, 0);
    }
    // A grid of another size makes the old indices meaningless, so values and stamps start over.
    if (m_cellThreats.size() != cells)
    {
        m_cellThreats.assign(cells, CellThreat{});
        m_cellStamps.assign(cells, 0);
        m_searchStamp = 0;
    }
    // Stamp 0 is reserved for cells never worked out. When the counter wraps to 0, the old stamps
    // are wiped, or a cell stamped long ago could pass for current.
    if (++m_searchStamp == 0)
    {
        std::fill(m_cellStamps.begin(), m_cellStamps.end(), 0u);
        m_searchStamp = 1;
    }
}

AISectorPath::CellThreat AISectorPath::CachedThreat(const PathSector& sector,
                                                    const Options& options)
{
    if (m_threatMap == nullptr)
    {
        return CellThreat{};
    }
    const size_t index = ThreatCellOf(sector.centreX, sector.centreY);
    // Happens with a grid of no cells, where ThreatCellOf answers 0 and the cache is empty.
    if (index >= m_cellThreats.size())
    {
        return EvaluateCell(index, options, m_cellOrigin);
    }
    if (m_cellStamps[index] != m_searchStamp)
    {
        m_cellThreats[index] = EvaluateCell(index, options, m_cellOrigin);
        m_cellStamps[index] = m_searchStamp;
    }
    return m_cellThreats[index];
}

// Works the threat out afresh instead of using the cache, so it can be called outside a search.
float AISectorPath::StepCost(const PathSector& from, const PathSector& to, int32_t linkSize,
                             const Options& options) const
{
    const CellThreat threat = m_threatMap != nullptr
                                  ? EvaluateCell(ThreatCellOf(to.centreX, to.centreY), options,
                                                 m_threatMap->GetCellCentre(0, 0))
                                  : CellThreat{};
    return StepCost(from, to, linkSize, options, threat);
}

// Adds travel, threat and narrowness, the last two growing with the step's length. Over 10 cells,
// a link of 2 with a preferred size of 4 adds 20 to a plain travel cost of 10. Threat and travel
// cost are taken at the sector entered, so the way back may cost a different amount.
float AISectorPath::StepCost(const PathSector& from, const PathSector& to, int32_t linkSize,
                             const Options& options, const CellThreat& threat) const
{
    const float length = CellDistance(to.centreX, to.centreY, from.centreX, from.centreY);
    float narrow = 0.0f;
    if (options.preferredSize > linkSize)
    {
        narrow = static_cast<float>(options.preferredSize - linkSize) * length;
    }
    const float travel = options.cost != nullptr
                             ? options.cost->GetCost(PathCell{to.centreX, to.centreY}, length)
                             : length;
    return travel + ThreatOf(threat, length, options) + narrow;
}

bool AISectorPath::FindPath(const Math::Vector2f& target, const Math::Vector2f& mover,
                            std::vector<Math::Vector2f>& waypoints, const Options& options)
{
    // Set first, so that an early return does not leave the answer of the previous call.
    m_lastResult = AStarSearch::kNoPath;
    const PathSectorMap* map = GetMap();
    if (map == nullptr)
    {
        waypoints.clear();
        return false;
    }
    const uint16_t goal = SectorAt(target);
    const uint16_t start = SectorAt(mover);
    if (goal == PathSectorMap::kNoSector || start == PathSectorMap::kNoSector)
    {
        waypoints.clear();
        return false;
    }
    Policy policy(*this, *map, options, goal);

    std::optional<PerfBlock> timer;
    // The timer exists only while path debugging is on; otherwise neither timing nor trace is
    // done.
    if (LuaPathfindingDebug::GetDebugLevel() > 0)
    {
        timer.emplace(kTimingBlock);
        timer->Start();
    }
    m_starts.assign(1, start);
    BeginThreatCache();
    m_lastResult = m_engine.Search(m_starts, goal, map->GetRecordCount(), policy);
    if (timer.has_value())
    {
        timer->Stop();
        AITrace("AI A* Search.  Closed count:  %d  Visited count:  %d  Time in ms:  %f",
                static_cast<int>(m_engine.GetClosedCount()),
                static_cast<int>(m_engine.GetVisitedCount()), timer->GetSeconds() * 1000.0);
    }

    waypoints.clear();
    if (m_lastResult == AStarSearch::kNoPath)
    {
        return false;
    }
    const int32_t halfWidth = map->GetWidth() / 2;
    const int32_t halfHeight = map->GetHeight() / 2;
    const std::vector<uint16_t>& route = m_engine.GetPath();
    // The engine lists the goal first, so walking backwards puts the mover's sector at the front.
    for (auto id = route.rbegin(); id != route.rend(); ++id)
    {
        const PathSector* sector = map->GetSector(*id);
        if (sector == nullptr)
        {
            continue;
        }
        // The half unit moves the waypoint from the cell's corner to its middle: cell 266 of 512
        // becomes 10.5, which SectorAt maps back to cell 266.
        waypoints.push_back(
            Math::Vector2f{static_cast<float>(sector->centreX - halfWidth) + 0.5f,
                           static_cast<float>(sector->centreY - halfHeight) + 0.5f});
    }
    return m_lastResult == AStarSearch::kFound;
}

// Looks for the nearest passable point for a footprint one cell wide (half extents of 0.5). Read
// the output only after true.
bool AISectorPath::Snap(const Math::Vector3f& position, size_t passType, Math::Vector2f& out) const
{
    PathPrecise* precise = GetPrecise();
    if (precise == nullptr)
    {
        return false;
    }
    PathRequest request;
    request.params.size = 1;
    request.params.clearedSize = 1;
    request.params.layer = static_cast<int32_t>(passType);
    request.params.passType = static_cast<int32_t>(passType);
    request.footprint.extents[0] = 0.5f;
    request.footprint.extents[1] = 0.5f;
    request.cost = &BasicPathCost::Get();
    const Math::Vector2f from{position.x, position.z};
    request.footprint.centre = from;
    return PathQueries::FindNearestPassablePoint(*precise, from, from, request, out);
}

bool AISectorPath::RecalculateBase()
{
    // With a host, the start position is read anew at each call, and a host without a player
    // counts as having no start.
    if (m_host != nullptr)
    {
        const ModPlayer* player = m_host->GetPlayer();
        m_hasStart = player != nullptr;
        if (player != nullptr)
        {
            m_startPosition = player->GetStartingPosition();
        }
    }
    if (!m_hasStart)
    {
        m_baseLabels.clear();
        m_basePosition = Math::Vector2f{FLT_MAX, FLT_MAX};
        m_baseSector = 0;
        return false;
    }
    return RecalculateBase(m_startPosition);
}

bool AISectorPath::RecalculateBase(const Math::Vector3f& startPosition)
{
    // When the overload above calls this, the argument is m_startPosition itself and the
    // assignment changes nothing.
    m_startPosition = startPosition;
    m_hasStart = true;
    // The old result is cleared before anything can fail, so a failure leaves base sector 0, which
    // GetConnection reads as no base.
    m_baseLabels.clear();
    m_basePosition = Math::Vector2f{FLT_MAX, FLT_MAX};
    m_baseSector = 0;
    Math::Vector2f snapped;
    if (GetMap() == nullptr || !Snap(startPosition, kBasePassType, snapped))
    {
        return false;
    }
    m_basePosition = snapped;
    m_baseSector = SectorAt(snapped);
    // Fills the labels by sector id: 0 where the flood did not come, otherwise the sector it came
    // from.
    CalcMajorSector(*m_sectors, kBasePassType, 1, m_baseSector, m_baseLabels);
    return true;
}

AISectorPath::Connection AISectorPath::GetConnection(const Math::Vector3f& position) const
{
    const PathSectorMap* map = GetMap();
    if (m_baseSector == 0 || map == nullptr)
    {
        return kUnknown;
    }
    Math::Vector2f snapped;
    if (!Snap(position, kBasePassType, snapped))
    {
        return kNotPassable;
    }
    uint16_t sector = SectorAt(snapped);
    // Checked before indexing, as the id may lie beyond the labels.
    if (sector >= m_baseLabels.size())
    {
        return kUnknown;
    }
    if (m_baseLabels[sector] == 0)
    {
        return kNotReached;
    }
    // Up the flood's parent links to the base, which is its own parent.
    for (size_t guard = 0; guard <= m_baseLabels.size(); ++guard)
    {
        const uint16_t parent = m_baseLabels[sector];
        if (parent == sector)
        {
            return kReached;
        }
        const PathSector* record = map->GetSector(parent);
        // The labels date from the last RecalculateBase while the records are read now, so a
        // sector no longer active breaks the chain and the answer is unknown.
        if (record == nullptr || !record->active || parent >= m_baseLabels.size())
        {
            return kUnknown;
        }
        sector = parent;
    }
    return kUnknown;
}

AISectorPath::Connection AISectorPath::GetConnection(const Math::Vector3f& first,
                                                     const Math::Vector3f& second) const
{
    const Connection a = GetConnection(first);
    if (a == kUnknown || a == kNotPassable)
    {
        return a;
    }
    const Connection b = GetConnection(second);
    if (b == kUnknown || b == kNotPassable)
    {
        return b;
    }
    // One position is connected to the base and the other is not, so they are not connected to
    // each other.
    if (a != b)
    {
        return kNotReached;
    }
    // Two positions both cut off from the base may or may not share an area; the base labels
    // cannot tell, hence kUnknown.
    return a == kReached ? kReached : kUnknown;
}

// Recalculates the base as a side effect. Entries already in the point lists and in the blockers
// are kept and added to, also when no base is found.
void AISectorPath::FindBlockers(const std::vector<Math::Vector3f>& points,
                                std::vector<std::vector<uint32_t>>& perPoint,
                                std::vector<uint32_t>& blockers)
{
    perPoint.resize(points.size());
    if (!RecalculateBase())
    {
        return;
    }
    // Starts from the same sector as the base flood, so sectors labelled only here are those that
    // pass type 1 opens up.
    CalcMajorSector(*m_sectors, kBlockerPassType, 1, m_baseSector, m_blockerLabels);
    // Not null here: RecalculateBase succeeds only when there is a map.
    const PathSectorMap* map = GetMap();
    for (size_t i = 0; i < points.size(); ++i)
    {
        Math::Vector2f snapped;
        if (!Snap(points[i], kBlockerPassType, snapped))
        {
            continue;
        }
        const uint16_t sector = SectorAt(snapped);
        // Both label sets are indexed below, so both sizes are tested first. Points the base
        // already reaches are skipped, as are those the second flood misses.
        if (sector >= m_blockerLabels.size() || sector >= m_baseLabels.size() ||
            m_blockerLabels[sector] == 0 || m_baseLabels[sector] != 0)
        {
            continue;
        }
        const PathSector* record = map->GetSector(sector);
        if (record == nullptr)
        {
            continue;
        }
        for (uint32_t id : record->buildings)
        {
            perPoint[i].push_back(id);
            // Keeps the blockers in the order first met: points over buildings 12, 12 and 15 give
            // 12, 15, while each point's own list still names its building.
            if (std::find(blockers.begin(), blockers.end(), id) == blockers.end())
            {
                blockers.push_back(id);
            }
        }
    }
}
