#pragma once

// The computer player's own route search over the pathfinder's sectors: a sector route from a
// squad to its target that goes round the enemy strength of the host's threat map and the fire
// cones of set-up weapons, and the base-connectivity test of the placement helpers.
//
// AStarSearch is the sector engine. It reuses the grid engine's open list (its tie rules), node
// record, stamped node table and pooled nodes, but its rules are its own: each sector id is
// opened at most once (first reached, first kept: no decrease-key, no re-opening), a search makes
// at most 8192 expansions, and when the goal is not reached the route leads to the closed sector
// of smallest heuristic (a partial result). Each AISectorPath has an engine and a workspace of its
// own (the pool "AI-AStar_<player id>"), so the simulation's searches never see the computer
// players': the world's searches give the same results with or without them.
//
// Everything the search reads comes from the simulation (sectors, cells, the snapping search) or
// from the host's threat map; it changes nothing the simulation reads. Equal costs resolve in one
// fixed order on every machine: the neighbours in link order, then the open list's tie rules.
// Single precision throughout. Simulation thread.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/simbase/pathfinding/astar.h"

class AIClassRating;
class AIPlayer;
class AIThreatMap;
class Pathfinder;
class PathPrecise;
class PathSectorMap;
struct PathSector;
struct PathSectorMapHolder;
namespace pathmap
{
class GetPathCost;
}

class AStarSearch
{
public:
    enum Result : int32_t
    {
        kNoPath = 0,
        kFound = 1,
        kPartial = 2,  // the route to the closed node nearest the goal by the heuristic
    };
    static constexpr int32_t kMaxSteps = 8192;
    static constexpr size_t kReservedOpen = 1024;
    static constexpr size_t kReservedNeighbours = 16;
    static constexpr size_t kMaxTableEntries = 65536;
    static constexpr float kUnknownSector = 999999.0f;

    // One accepted neighbour and the cost of the step onto it.
    struct Neighbour
    {
        uint16_t id = 0;
        float cost = 0.0f;
    };

    // The cost model a search runs with.
    class Policy
    {
    public:
        virtual ~Policy() = default;
        virtual bool IsGoal(uint16_t id) = 0;
        virtual float Heuristic(uint16_t id) = 0;
        // Appends the accepted neighbours of `id` in link order, skipping the link back to
        // `parent` (none for a start node: hasParent false).
        virtual void Neighbours(uint16_t id, bool hasParent, uint16_t parent,
                                std::vector<Neighbour>& out) = 0;
    };

    // Nodes come from the workspace's pool and its table; nothing else may search with them.
    explicit AStarSearch(AStarWorkspace& workspace);
    ~AStarSearch();
    AStarSearch(const AStarSearch&) = delete;
    AStarSearch& operator=(const AStarSearch&) = delete;

    // From the start ids toward `goal` over `idCount` node ids (the sector table's size).
    Result Search(const std::vector<uint16_t>& starts, uint16_t goal, size_t idCount,
                  Policy& policy);
    // When set, reaching the goal stores its id (GetFoundId) instead of building the route.
    void SetStopAtGoalId(bool stop) { m_stopAtGoalId = stop; }

    // The route of the last search, goal (or best) first; empty after kNoPath.
    const std::vector<uint16_t>& GetPath() const { return m_path; }
    uint16_t GetFoundId() const { return m_foundId; }
    int32_t GetClosedCount() const { return m_closedCount; }
    int32_t GetVisitedCount() const { return m_visitedCount; }
    // Frees the last search's nodes and forgets its route.
    void Reset();
    // During a search: the id has its node already (a neighbour it will not reconsider).
    bool IsReached(uint16_t id) const;

private:
    enum StepResult : int32_t
    {
        kContinue = 0,
        kStepGoal = 1,
        kStepEmpty = 2,
    };
    AStarNode* NewNode(uint16_t id);
    StepResult Step(Policy& policy);
    void BuildPath(const AStarNode* node);

    AStarNodeTable& m_table;
    MemPool* m_pool;
    AStarOpenList m_open;
    std::vector<Neighbour> m_neighbours;
    std::vector<AStarNode*> m_starts;
    AStarNode* m_goal = nullptr;
    std::vector<uint16_t> m_path;
    AStarNode* m_best = nullptr;
    int32_t m_visitedCount = 0;
    int32_t m_closedCount = 0;
    uint16_t m_foundId = 0;
    bool m_stopAtGoalId = false;
};

// A sorted set of 16-bit ids. Ids added unsorted (AppendUnsorted) set the needs-sorting flag;
// the next insertion or look-up first sorts the set and removes duplicates.
class AISortedIdSet
{
public:
    // The id's position and whether it was inserted (false: it was there).
    std::pair<size_t, bool> Insert(uint16_t id);
    void AppendUnsorted(uint16_t id);
    bool Contains(uint16_t id);
    void Clear();
    const std::vector<uint16_t>& GetIds();

private:
    void Settle();

    std::vector<uint16_t> m_ids;
    bool m_needsSorting = false;
};

class AISectorPath
{
public:
    static constexpr float kThreatThreshold = 1.5f;
    static constexpr float kThreatScale = 100.0f;
    static constexpr float kFireConeFactor = 4.0f;
    static constexpr float kFireConePenalty = 50.0f;
    // Sector centre cells to threat-map cells.
    static constexpr int32_t kThreatCellCells = 8;
    static constexpr const char* kPoolName = "AI-AStar_%d";
    static constexpr const char* kTimingBlock = "AI_Pathfinding_Time";

    // Connection of a position to the base.
    enum Connection : int32_t
    {
        kUnknown = 0,      // no base computed, or a position off the labels
        kNotPassable = 1,  // the position snaps to no passable cell
        kNotReached = 2,
        kReached = 3,
    };

    // What a route search is for, besides its two ends.
    struct Options
    {
        // The destination entity (0: a position): its sectors end the search, and links into
        // them are taken whatever their size.
        uint32_t entityId = 0;
        // A link narrower than this is impassable; narrower than the preferred size it costs
        // extra.
        int32_t hardMinimum = 1;
        int32_t preferredSize = 1;
        size_t mapIndex = 0;  // the mover's pass type
        // The step cost over the step's end cell and length (null: the length).
        const pathmap::GetPathCost* cost = nullptr;
        // The moving squad's rating (null: the threat map's combined threat decides).
        const AIClassRating* squadRating = nullptr;
        bool avoidFireCones = false;
    };

    // The world's pathfinder (its sector map and snapping search), the host's threat map (null:
    // no threat) and the host; the pool is named for the host's player.
    AISectorPath(Pathfinder& pathfinder, AIThreatMap* threatMap, AIPlayer* host);
    // The same over the sector map and snapping search of a test world or a benchmark (null
    // precise: positions are not snapped and the base cannot be computed).
    AISectorPath(PathSectorMapHolder& sectors, PathPrecise* precise, AIThreatMap* threatMap,
                 int32_t playerId);
    ~AISectorPath();
    AISectorPath(const AISectorPath&) = delete;
    AISectorPath& operator=(const AISectorPath&) = delete;

    // The route from the mover's position to the target position (x, z; both already on
    // passable cells): true only for a complete route, whose sector centres (mover's sector
    // first) replace `waypoints`. A partial route is written too but answers false.
    bool FindPath(const Math::Vector2f& target, const Math::Vector2f& mover,
                  std::vector<Math::Vector2f>& waypoints, const Options& options);
    // The engine's answer of the last FindPath and its counts.
    AStarSearch::Result GetLastResult() const { return m_lastResult; }
    int32_t GetClosedCount() const { return m_engine.GetClosedCount(); }
    int32_t GetVisitedCount() const { return m_engine.GetVisitedCount(); }

    // The step cost into sector `to` from `from` over a link of `linkSize` (for the tests and
    // the route search).
    float StepCost(const PathSector& from, const PathSector& to, int32_t linkSize,
                   const Options& options) const;

    // Labels the sectors reached from the host's player's start position (without a host: the
    // last one given). False, and every connection unknown, when it snaps to no passable cell.
    bool RecalculateBase();
    bool RecalculateBase(const Math::Vector3f& startPosition);
    Connection GetConnection(const Math::Vector3f& position) const;
    Connection GetConnection(const Math::Vector3f& first, const Math::Vector3f& second) const;
    const Math::Vector2f& GetBasePosition() const { return m_basePosition; }
    uint16_t GetBaseSector() const { return m_baseSector; }

    // The entities that block the sectors under a route's points: the base is recalculated and
    // a second flood over pass type 1 labels what the points could reach past buildings; for
    // each point on a sector reached that way but not from the base, the ids of the sector's
    // buildings are appended to the point's list (`perPoint`, resized to the points) and, once
    // each, to `blockers`.
    void FindBlockers(const std::vector<Math::Vector3f>& points,
                      std::vector<std::vector<uint32_t>>& perPoint,
                      std::vector<uint32_t>& blockers);

    const AIThreatMap* GetThreatMap() const { return m_threatMap; }
    int32_t GetPlayerId() const { return m_playerId; }

private:
    class Policy;

    const PathSectorMap* GetMap() const;
    PathPrecise* GetPrecise() const;
    // The position on a passable cell of pass type `passType` (footprint 1); false for none.
    bool Snap(const Math::Vector3f& position, size_t passType, Math::Vector2f& out) const;
    uint16_t SectorAt(const Math::Vector2f& position) const;
    // What a threat cell costs per cell of step length before the fire cone: the squad's
    // shortfall against the threshold, or the cell's combined threat without a rating.
    struct CellThreat
    {
        float factor = 0.0f;
        bool enemies = false;
        bool fireCone = false;
    };
    // The threat cell under a sector's centre cell (the first cell outside the grid).
    size_t ThreatCellOf(int32_t centreX, int32_t centreZ) const;
    // `origin` is the first threat cell's centre.
    CellThreat EvaluateCell(size_t cell, const Options& options,
                            const Math::Vector3f& origin) const;
    static float ThreatOf(const CellThreat& cell, float length, const Options& options);
    // The threat of the cell under the sector in the running search.
    CellThreat CachedThreat(const PathSector& sector, const Options& options);
    // A new search: the cells' threats forgotten.
    void BeginThreatCache();
    // The step cost with the cell's threat given.
    float StepCost(const PathSector& from, const PathSector& to, int32_t linkSize,
                   const Options& options, const CellThreat& threat) const;

    std::vector<uint16_t> m_baseLabels;
    std::vector<uint16_t> m_blockerLabels;
    Math::Vector3f m_startPosition;
    bool m_hasStart = false;
    Math::Vector2f m_basePosition;
    uint16_t m_baseSector = 0;
    std::vector<uint16_t> m_starts;
    Pathfinder* m_pathfinder = nullptr;
    PathSectorMapHolder* m_sectors = nullptr;
    PathPrecise* m_precise = nullptr;
    AIThreatMap* m_threatMap = nullptr;
    AIPlayer* m_host = nullptr;
    int32_t m_playerId = -1;
    AStarWorkspace m_workspace;
    AStarSearch m_engine;
    AStarSearch::Result m_lastResult = AStarSearch::kNoPath;
    // The cells' threats of the running search (a cell is worked out once per search: its
    // stamp is the search's).
    std::vector<CellThreat> m_cellThreats;
    std::vector<uint32_t> m_cellStamps;
    uint32_t m_searchStamp = 0;
    Math::Vector3f m_cellOrigin;  // the first threat cell's centre
};
