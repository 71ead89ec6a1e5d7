#pragma once

// The scored cover search of a squad: the best cover spot near a reference position for the
// squad's entities (the first is the leader), facing a target. Object spots (on cover objects,
// behind them as seen from the target) and terrain spots of a cover type are scored from the
// leader's cover table ("cover_ext"): cover value x cover weight - distance to the reference x
// distance weight, plus the object bonus for object spots, minus facing weight x how much a
// terrain slope faces the target. The leader's current cover can be the baseline a spot must
// beat. The best candidates are then filtered by line of fire to the target and by path length
// (the pathfinder's bounded reachability test, 50 steps).
//
// Deterministic: spots of equal score go by distance to the reference, then the object's id,
// then the order the cover-spot manager gathered them in. Without an installed cover-spot
// manager there is nothing to find. Simulation thread.

#include <cstdint>
#include <vector>

#include "engine/base/smallvector.h"
#include "engine/corvane/target/constentitypointer.h"
#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

class Entity;

// Who stands where: an owner entity id per pathfinding cell of a window of the grid (0 free).
// Cells outside the window are free.
class CoverOccupancyGrid
{
public:
    CoverOccupancyGrid(const PathCell& first, int32_t width, int32_t height);

    void SetOwner(const PathCell& cell, uint32_t entityID);
    uint32_t GetOwner(const PathCell& cell) const;

private:
    bool ToIndex(const PathCell& cell, size_t& index) const;

    PathCell m_first;
    int32_t m_width;
    int32_t m_height;
    std::vector<uint32_t> m_owners;  // column + row x width, relative to m_first
};

struct CoverSearchRequest
{
    float searchRadius = 0.0f;   // no search unless positive
    Target target;               // what the squad hides from or wants to fire at
    float coneHalfAngle = 0.0f;  // degrees; 0: no cone test
    uint8_t reverseCone = 0;
    uint8_t withinWeaponRange = 0;
    float minDistanceFromTarget = 0.0f;
    uint8_t severalCandidates = 1;
    uint8_t skipCurrentPositionTest = 0;
    float pathFactor = -1.0f;  // disabled unless positive
    float pathLimit = -1.0f;   // disabled unless positive
    float coverWeight = 0.0f;
    float distanceWeight = 0.0f;
    float facingWeight = 0.0f;
    float objectBonus = 0.0f;
    uint8_t improveOnCurrentCover = 1;
    uint8_t evaluateCurrentCover = 0;
    const CoverOccupancyGrid* occupancy = nullptr;  // not owned; null: none
};

struct CoverSearchCandidate
{
    static constexpr int32_t kTerrain = 0;
    static constexpr int32_t kObject = 1;
    static constexpr int32_t kNone = 2;

    int32_t kind = kNone;
    float x = 0.0f;
    float z = 0.0f;
    float coverValue = 0.0f;  // of the spot's cover type in the leader's cover table
    uint8_t facingAway = 0;
    ConstEntityPointer object;  // the cover object of an object spot
};
// The best candidates of a search (a range erased outside the elements is a fatal stop).
using CoverSearchResultList = ast::smallvector<CoverSearchCandidate, 8>;

enum CoverSearchResult : int32_t
{
    CSR_Found = 0,     // `out` holds the spot
    CSR_NoBetter = 1,  // nothing better than the current cover
    CSR_Nothing = 2,   // nothing found, or no search possible
};

constexpr int32_t kCoverSearchPathSteps = 50;

// The request Squad_FindCover makes: against `threat` within `radius` (and `pathLimit` of path
// from the reference), cover x 5, distance x 0.01, facing x 1, objects + 10, one candidate, no
// current-position test, the current cover evaluated and, with `improveOnCurrent`, to be beaten.
CoverSearchRequest MakeSquadCoverRequest(float radius, float pathLimit,
                                         const Math::Vector3f& threat, bool improveOnCurrent);

// The search for the entities' leader (entities[0]) around `reference`.
CoverSearchResult FindCover(const CoverSearchRequest& request, const std::vector<Entity*>& entities,
                            const Math::Vector2f& reference, CoverSearchCandidate& out);
