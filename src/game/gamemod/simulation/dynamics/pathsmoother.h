#pragma once

// The first manipulator of every ground and flying unit: string pulling over the raw search
// path. A corner is dropped when the straight line from the last kept point past it crosses no
// blocked cell and costs less than the two legs it replaces; the kept points' directions then
// follow the new segments (the first keeps the unit's heading). Paths of fewer than three
// points, and paths on open land (no pathfinding cells to test), stay as they are.

#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/simpathmanipulator.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

class Entity;
class IPathCells;

// The smoother's line test, per cell (map-cell coordinates): blocked without the unit's
// clearance in its layer, or when the occupancy grid answers anything but free for the unit's
// size, priority and layer. Near the path's start (cell centre within 7 of it and more than 3
// from the end) skippable occupants block too (test flags 4), elsewhere they do not (flags 5).
// A line leaving the map is blocked.
class LineDrawSmootherTestAllCells final : public ILineDrawUse
{
public:
    static constexpr float kNearStartSq = 49.0f;
    static constexpr float kNearEndSq = 9.0f;
    static constexpr uint32_t kNearStartFlags = 4;
    static constexpr uint32_t kFarFlags = 5;

    LineDrawSmootherTestAllCells(const PathingParams& params, const Math::Vector2f& pathStart,
                                 const Math::Vector2f& pathEnd, const IPathCells& cells,
                                 const Entity* self);
    void Visit(const PathCell& cell, float length) override;
    bool IsDone() const override { return m_blocked; }
    void SetReachedDistance(float) override {}
    void OnOutOfMap() override { m_blocked = true; }
    bool IsBlocked() const { return m_blocked; }

private:
    PathingParams m_params;
    Math::Vector2f m_pathStart;
    Math::Vector2f m_pathEnd;
    const IPathCells& m_cells;
    const Entity* m_self;
    bool m_blocked = false;
};

class PathSmoother final : public SimPathManipulator
{
public:
    PathSmoother() : SimPathManipulator(kAllStyles) {}
    void Manipulate(SimPath& path, const SPMData& context) override;

    // The segment from..to (map-cell coordinates) crosses no blocked cell, judged against the
    // whole path's start and end; false without cells in the context.
    static bool TestSmootherLine(const Math::Vector2f& from, const Math::Vector2f& to,
                                 const Math::Vector2f& pathStart, const Math::Vector2f& pathEnd,
                                 const SPMData& context);
};
