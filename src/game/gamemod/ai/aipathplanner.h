#pragma once

// The computer player's path planner: where its squads can go. It wraps the world's high-level
// route search (node paths of sector ids) and the host's own threat-aware sector search
// (AISectorPath, waypoint paths) with the AI's rules: path parameters from the mover's
// blueprint, long searches spread over the thinking turns, and safety judged by the threat map.
//
// Spreading: while the host spreads its searches a recurring query (one with a request id, -1
// for none) runs its long searches only in the thinking turn whose slot is the id's two low bits
// (the slot moves 0, 1, 2, 3, 0 ... one per turn) and reports "deferred" in the others. A node
// search is long when its step limit is at least 1000; a squad route search always is. The
// planner counts the long searches of the turn; the host grants extra task updates only while
// fewer than three ran.
//
// The planner only reads the simulation: the world's route search keeps no state between
// searches, and the sector search has a workspace of its own. Simulation thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector.h"

class AIClassRating;
class AIPlayer;
class AISectorPath;
class AISquad;
class AIStatsMilitaryPoint;
class AIThreatMap;
class ModPathCost;
class PropertyBagGroup;
class Target;
namespace pathmap
{
class GetPathCost;
}
namespace AIPathUtil
{
class PosPred;
}

// The result codes of the path queries.
enum AIPathResult : int32_t
{
    AIPR_Found = 0,
    AIPR_Partial = 1,   // the world's search reached only the sector nearest the goal
    AIPR_Deferred = 2,  // not this request's thinking turn
    AIPR_Failed = 3,
};

// A route of sector ids of the world's high-level search, start first, and the value that
// search leaves (its path type; 0 when cleared).
struct AINodePath
{
    std::vector<uint16_t> nodes;
    int32_t value = 0;
};
using AIWaypointPath = std::vector<Math::Vector2f>;

// The path parameters of a mover, from its blueprint.
struct AIPathRequest
{
    int32_t footprint = 1;      // in cells (the world's size rule for the blueprint's extents)
    int32_t movementClass = 0;  // the pass type it searches with
    const pathmap::GetPathCost* cost = nullptr;
    int32_t searchMode = 1;     // 1 or 3
    int32_t ordinaryClass = 0;  // its pass type when not using its alternative one
};

class AIPathPlanner
{
public:
    static constexpr uint32_t kTurnSlots = 4;
    // A search of at least this many steps is a long one.
    static constexpr uint32_t kLongSearchNodes = 1000;
    static constexpr int32_t kSafePositionSteps = 8192;
    static constexpr int32_t kTargetOnPathSteps = 4096;
    static constexpr float kDefendRadiusSq = 225.0f;     // 15 units
    static constexpr float kReinforceRadiusSq = 625.0f;  // 25 units
    // The occupant kinds the scripts' AI_FindOpenNearPos keeps clear of (ground and other).
    static constexpr int32_t kOpenNearPosKind = 5;
    static constexpr const char* kMissingMoveTypeBag =
        "SIM -- Required PropertyBag is missing from group: '%s'";

    // The host's sector search is made with the world's pathfinder (none without a world: the
    // squad route searches then fail).
    AIPathPlanner(AIPlayer& host, AIThreatMap& threatMap);
    ~AIPathPlanner();
    AIPathPlanner(const AIPathPlanner&) = delete;
    AIPathPlanner& operator=(const AIPathPlanner&) = delete;

    AIPlayer& GetHost() const { return m_host; }
    AIThreatMap& GetThreatMap() const { return m_threatMap; }
    // Null without a world pathfinder with sectors at construction.
    AISectorPath* GetSectorPath() const { return m_search.get(); }
    // Replaces the sector search (tests and benchmarks build their own).
    void SetSectorPath(std::unique_ptr<AISectorPath> search);

    bool IsSpreadingSearches() const { return m_spreadSearches; }
    void SetSpreadSearches(bool spread) { m_spreadSearches = spread; }
    uint32_t GetTurnSlot() const { return m_turnSlot; }
    void SetTurnSlot(uint32_t slot) { m_turnSlot = slot % kTurnSlots; }
    uint32_t GetSearchCount() const { return m_searchCount; }

    // Whether a search of `steps` for the request may run now (see Spreading).
    bool MaySearchNow(int64_t requestId, uint32_t steps) const;
    // Counts a search of this turn when it is a long one.
    void CountSearch(uint32_t steps);
    // The end of a thinking turn: the next slot, and no searches counted.
    void AdvanceTurn();

    // Building blocks
    // The request of a blueprint: its footprint, movement classes and search mode; `cost` is
    // the cost object the search will use.
    static void FillPathRequest(const PropertyBagGroup& blueprint, AIPathRequest& request,
                                const pathmap::GetPathCost* cost);
    // Initialises the cost object with the safety and speed of the tuning's default move type.
    // When the tuning has no move-type bag there, the cost stays the plain path cost and one
    // content message says so (once per process). False then.
    static bool ApplyAIMoveType(ModPathCost& cost);
    static void ClearNodePath(AINodePath& path);
    static AINodePath InitNodePath() { return AINodePath{}; }
    // The centre of the path's node at `index` in world units; false for an empty path or an
    // index past its end.
    static bool GetNodePosition(const AINodePath& path, size_t index, Math::Vector3f& position);
    // (x, 0, y) of the waypoint; the origin past the end.
    static Math::Vector3f GetWaypointAt(size_t index, const AIWaypointPath& path);
    // The nearest open cell to the position for the tuning's default pass type, clear of the
    // occupant kinds in `kind` (a block mask); true with its centre.
    static bool FindOpenNearPos(const Math::Vector3f& position, int32_t kind,
                                Math::Vector3f& found);
    // The summed 2D lengths between consecutive nodes (waypoints) from `start` to the end; the
    // path is taken over and emptied.
    static float GetNodePathLength(size_t start, AINodePath&& path);
    static float GetWaypointPathLength(size_t start, AIWaypointPath&& path);

    // Searches
    // The world's high-level route for the blueprint from `start` to the target, at most
    // `steps` steps; the result code into `result`.
    void FindNodePath(int64_t requestId, const PropertyBagGroup& blueprint,
                      const Math::Vector2f& start, const Target& target, AIPathResult& result,
                      AINodePath& path, int32_t steps);
    // The host's threat-aware waypoint route for the squad from `start` to the target, weighed
    // with `rating` (the squad statistics' rating); found 0, deferred 2 or failed 3 (empty
    // waypoints).
    void FindSquadPath(int64_t requestId, const AISquad& squad, const Math::Vector3f& start,
                       const Target& target, const AIClassRating* rating, AIPathResult& result,
                       AIWaypointPath& waypoints);
    // The host's path request for one squad: FindSquadPath with the squad's id as the request
    // id, from its position, with its statistics' rating; the status and the route are written
    // into the squad's record. Returns the status.
    AIPathResult RequestSquadPath(AISquad& squad, const Target& target);
    // The debug route of the first squad of the registry between two corners of the world;
    // false without a squad.
    bool TestCornerToCornerPath(AIPathResult& result, AIWaypointPath& waypoints);

    // Threat-aware queries
    // The position (height 0) of the node before the first node that fails `safe`; false when
    // the path is empty, its first node fails or every node passes.
    static bool FindLastSafeNode(const AINodePath& path, const AIPathUtil::PosPred& safe,
                                 Math::Vector3f& position);
    // How far toward the target the blueprint can go safely: the start and failure when the
    // start is unsafe; else the last safe node of an 8192-step node path (failure when none);
    // deferred passed on.
    void FindSafePositionToward(const Math::Vector3f& start, AIPathResult& result,
                                int64_t requestId, const PropertyBagGroup& blueprint,
                                const Target& target, const AIPathUtil::PosPred& safe,
                                Math::Vector3f& position);
    // The same with the threat map's safety for `rating` (PosPred_Safe).
    void FindSafePositionTowardTarget(const Math::Vector3f& start, AIPathResult& result,
                                      int64_t requestId, const PropertyBagGroup& blueprint,
                                      const Target& target, const AIClassRating& rating,
                                      Math::Vector3f& position);
    // From the last node to the first, the first of `targets` (null entries: dead handles)
    // whose point is valid, lies within sqrt(radiusSq) of the node, stands on a cell the threat
    // map does not call threatening for `rating` and, when asked, passes the reinforcement
    // test for the host's player. Null for an empty path.
    AIStatsMilitaryPoint* FindTargetAlongPath(const AINodePath& path,
                                              const std::vector<AIStatsMilitaryPoint*>& targets,
                                              const AIClassRating& rating, float radiusSq,
                                              bool reinforcement) const;
    // A defend target of the squad registry near the end of a 4096-step node path (15 units);
    // its position with found, failure when none, deferred passed on.
    void FindDefendTargetOnPath(int64_t requestId, const PropertyBagGroup& blueprint,
                                const Math::Vector2f& start, const Target& target,
                                const AIClassRating& rating, AIPathResult& result,
                                Math::Vector3f& position);
    // The same within 25 units among the defend targets and then the defend overflow that pass
    // the reinforcement test.
    void FindReinforceTargetOnPath(int64_t requestId, const PropertyBagGroup& blueprint,
                                   const Math::Vector2f& start, const Target& target,
                                   const AIClassRating& rating, AIPathResult& result,
                                   Math::Vector3f& position);

private:
    void FindTargetOnPath(int64_t requestId, const PropertyBagGroup& blueprint,
                          const Math::Vector2f& start, const Target& target,
                          const AIClassRating& rating, bool reinforcement, AIPathResult& result,
                          Math::Vector3f& position);

    AIPlayer& m_host;
    AIThreatMap& m_threatMap;
    std::unique_ptr<AISectorPath> m_search;
    bool m_spreadSearches = false;
    uint32_t m_turnSlot = 0;
    uint32_t m_searchCount = 0;
};
