#pragma once

// A ground unit's path state and its planner: the path being followed and its index, for long
// routes the path sectors still to cross and the index of the next one, the goal plan (start and
// goal cells, goal target, approach distance, end action), the outcome of the last searches,
// the retry count and the tick before which no search is made, and the path manipulators every
// new path passes through. A facing goal, or a goal in the unit's own cell, gets a two-point
// path without searching. Otherwise a route over the path sectors is searched first: when little
// of it is left (SectorPathIsShort) or its last sector lies within the look-ahead, the precise
// search runs from the unit to its goal; else only a leg into the sector the look-ahead reaches
// is searched, and the next leg when the unit enters the route's next sector. Without a sector
// map routes are searched whole; without pathfinding maps the land is open and the path is the
// straight leg to the goal. Failed searches are retried after "GRND" draws. Simulation thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathplan.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"
#include "game/gamemod/simulation/simbase/pathfinding/spmdata.h"

class CRCBlock;
class GroundDynamics;
class PathSectorMap;
class SimPathManipulator;
class WorldCommandReadStream;
class WorldCommandWriteStream;

class GroundDynamicsPath
{
public:
    // Search results
    static constexpr int32_t kFound = 0;
    static constexpr int32_t kRetry = 1;
    static constexpr int32_t kNoPath = 2;
    // Path states
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kPartial = 1;
    static constexpr int32_t kFull = 2;
    static constexpr int32_t kMaxRetries = 4;
    static constexpr uint32_t kEndActPartial = PathPlan::kEndActBlocked;
    static constexpr uint32_t kFollowEntityStyle = 0x8;
    // How far ahead a unit aims along its sector route, and the rest-of-route cost below which
    // the route is searched whole.
    static constexpr float kLookAhead = 25.0f;
    static constexpr float kShortRouteCost = 769.0f;
    // The room a unit's sector route has from the start, so that new routes of the usual length
    // allocate nothing.
    static constexpr size_t kReservedRouteSectors = 32;
    // CheckSectorProgress answers
    static constexpr int32_t kNoSectorRoute = 0;
    static constexpr int32_t kSectorLost = 1;
    static constexpr int32_t kSectorEntered = 2;
    static constexpr int32_t kOffSectorRoute = 3;

    explicit GroundDynamicsPath(GroundDynamics& owner);
    ~GroundDynamicsPath();
    GroundDynamicsPath(const GroundDynamicsPath&) = delete;
    GroundDynamicsPath& operator=(const GroundDynamicsPath&) = delete;

    void AddManipulator(std::shared_ptr<SimPathManipulator> manipulator);
    const std::vector<std::shared_ptr<SimPathManipulator>>& GetManipulators() const
    {
        return m_manipulators;
    }
    // Retries and ticks 0; the path kept as the previous one; no path; style 1; the owner's
    // reserved cell released.
    void ResetPath();
    // A given path: followed as it is, stamped with the current tick.
    void SetPath(const SimPath& path);
    // Cuts the path at the owner's stopping distance; false when nothing is left to run out.
    bool HaltPath();
    // A search for the owner's goal (see the header comment); kFound, kRetry or kNoPath. Unless
    // `fullSearchOnly`, a moving unit with the smooth-halt flag joins the new path to the halt
    // point of the old one when the two lead off to different sides.
    int32_t RequestPath(bool fullSearchOnly);
    // The sub-state after a search: found 2, no path 6, a retry 0 after the retry delay (6 after
    // kMaxRetries), anything else the fallback.
    int32_t HandleSearchResult(int32_t result, int32_t fallbackSubState);
    // The next-sector step: the route's next sector, then its next leg, or the whole path once
    // the rest of the route is short; the sub-state as HandleSearchResult gives it.
    int32_t ContinueToNextSector(int32_t currentSubState);
    // On a sector route: kSectorLost when a sector from the next one on within the look-ahead
    // has died, kSectorEntered when the unit stands in a sector of the route at or after the
    // next one (the index moves there), else kOffSectorRoute; kNoSectorRoute otherwise.
    int32_t CheckSectorProgress();
    // At most two sectors after the index, or a rest-of-route cost below kShortRouteCost.
    bool SectorPathIsShort() const;
    static bool SectorPathIsShort(const std::vector<uint16_t>& route, size_t index,
                                  const PathSectorMap& sectors);
    // The world centres of the route's sectors from the index on.
    void AppendSectorCenters(std::vector<Math::Vector2f>& centres) const;
    // A moving goal has left the cell it was planned for (or a melee goal wants a new approach),
    // and the re-path interval has passed.
    bool ShouldRepath() const;
    bool IsPathWithinDistance(float distance) const;
    // "GroundDynamicsPath" (see the Save order of the members).
    void WriteSyncToken(CRCBlock& block) const;

    // The plan's goal: cells of the position and of the goal (kNoCell both for a direction),
    // the goal, the distance at which it counts as reached. A sector route may move the goal
    // the unit heads for (a substitute cell, see PathQueries::FindHighPathForEntity); the goal
    // cell, which ShouldRepath compares with the goal's, stays the requested goal's.
    void SetPlanGoal(const Math::Vector2f& from, const Target& goal, float distance);
    const Target& GetPlanGoal() const { return m_planGoal; }
    const PathPlan& GetPlan() const { return m_plan; }
    // The goal the searches head for and the distance at which it counts as reached.
    const Target& GetHeadingGoal() const;
    float GetPlanDistance() const { return m_plan.adjAP; }
    uint32_t GetEndAct() const { return m_plan.endAct; }

    // The re-path interval in ticks for a goal `distance` away: 1 below 8, 40 above 75, linear
    // between; and the search-size penalty (0 up to 256 cells, else n x 10 / 4096 + 5). Their
    // sum stays within 1..40 + the penalty's cap, so a huge closed count cannot overflow it.
    static int32_t RepathInterval(float distance);
    static int32_t SearchPenalty(int32_t numSearched);
    static constexpr int32_t kMaxPenalty = 40;
    // Ticks before retry `retryCount`: 12, 12, 16, 24, 24 (and beyond) + a "GRND" draw 0..7.
    static int32_t RetryDelay(int32_t retryCount);

    SimPath& GetPath() { return m_path; }
    const SimPath& GetPath() const { return m_path; }
    int32_t GetPathState() const { return m_pathState; }
    uint32_t GetPathStyle() const { return m_pathStyle; }
    void SetPathStyle(uint32_t style) { m_pathStyle = style; }
    const PathSearchResult& GetLastSearch() const { return m_llr; }
    const PathSearchResult& GetLastSectorSearch() const { return m_hlr; }
    const std::vector<uint16_t>& GetSectorPath() const { return m_sectorPath; }
    uint32_t GetSectorIndex() const { return m_sectorIndex; }
    int32_t GetRetryCount() const { return m_retryCount; }
    int32_t GetNextPathfind() const { return m_nextPathfind; }
    void SetNextPathfind(int32_t tick) { m_nextPathfind = tick; }
    int32_t GetLastNewPath() const { return m_lastNewPath; }
    // The three retry fields (a new request starts them again).
    void ClearRetries();
    // A saved game's record of the path, the plan, the searches and the retries (the
    // manipulators are the blueprint's). Load reads straight into this path, so it is called on
    // a scratch path whose state TakeSavedState hands over once the whole record has read; the
    // caller checks the stream.
    void Save(WorldCommandWriteStream& stream) const;
    void Load(WorldCommandReadStream& stream);
    // The saved members of a path loaded on scratch (its manipulators stay this path's).
    void TakeSavedState(const GroundDynamicsPath& loaded);
    // A path's saved form: its points and current waypoint.
    struct SavedPath
    {
        static constexpr size_t kWireSize = 8;
        std::vector<SimPathPoint> points;
        uint32_t waypoint = 0;
        void Capture(const SimPath& path);
        void ApplyTo(SimPath& path) const;
        bool IsValid() const;
        template <typename Self, typename Stream>
        static void Transfer(Self& self, Stream& stream)
        {
            stream.Transfer(self.points, self.waypoint);
        }
    };
    // A sector route's saved form: its sector ids and the index of the next sector.
    struct SavedSectors
    {
        static constexpr size_t kWireSize = 8;
        std::vector<savedmembers::Id> ids;
        uint32_t index = 0;
        void Capture(const std::vector<uint16_t>& sectors, uint32_t sectorIndex);
        // False for an id beyond 16 bits or an index past the end.
        bool ApplyTo(std::vector<uint16_t>& sectors, uint32_t& sectorIndex) const;
        template <typename Self, typename Stream>
        static void Transfer(Self& self, Stream& stream)
        {
            stream.Transfer(self.ids, self.index);
        }
    };
    // Searches made since the start (the match summary's count), re-paths among them, and the
    // legs of sector routes whose precise search found no way into the route (the sector map
    // can link sectors whose cells the unit cannot cross from where it stands).
    static uint64_t GetSearchCount();
    static uint64_t GetRepathCount();
    static uint64_t GetFailedLegCount();
    // Searches that found a path to a goal beside a static obstacle whose footprint the straight
    // line to the goal crosses: paths found round the obstacle.
    static uint64_t GetRoundStaticCount();
    static void CountRepath();
    // The counts back to 0 (a new match).
    static void ResetCounts();

private:
    // The saved fields after the two paths, in wire order, for Save and Load alike.
    template <typename Self, typename Stream>
    static void TransferSavedFields(Self& self, Stream& stream);
    int32_t FullSearch(PathSearchResult& result);
    // The leg into the route's sector `sector` (0: the one the look-ahead reaches).
    int32_t PathToNextSector(uint16_t sector);
    // The sector the look-ahead reaches from the index (0 for none).
    uint16_t LookAheadSectorOfRoute() const;
    bool LookAheadReachesLastSector() const;
    // A unit that must turn back brakes along its old route first: the old path cut at the
    // stopping distance, then a new route from the halt point (see the .cpp).
    void JoinSmoothHalt();
    // From a point of the path (its position and direction): the precise search to the goal,
    // or for a partial route the leg into the sector that holds the path's last point.
    bool SearchFrom(const SimPathPoint& from, bool partial, SimPath& into,
                    PathSearchResult& result) const;
    void RunManipulators(bool partial);
    void BuildTwoPointPath(const Math::Vector2f& to, const Math::Vector2f& direction);

    GroundDynamics& m_owner;
    SimPath m_path;
    std::vector<uint16_t> m_sectorPath;
    uint32_t m_sectorIndex = 0;
    int32_t m_pathState = kNone;
    SimPath m_previousPath;
    SimPath m_sparePath;  // scratch of the smooth-halt join
    uint32_t m_pathStyle = 1;
    // The plan: the requested goal and what the searches made of it (its targets point at
    // m_planGoal or its own substitute).
    Target m_planGoal;
    PathPlan m_plan;
    uint32_t m_pathResult = 2;
    PathSearchResult m_hlr{0, -1, true};
    PathSearchResult m_llr{0, -1, true};
    int32_t m_retryCount = 0;
    int32_t m_nextPathfind = 0;
    int32_t m_loadDelayTicks = 0;
    int32_t m_lastNewPath = 0;
    std::vector<std::shared_ptr<SimPathManipulator>> m_manipulators;
    SPMData m_context;
};
