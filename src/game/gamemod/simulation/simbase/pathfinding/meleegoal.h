#pragma once

// The goal of a melee approach: a ring of cells around the target at the approach radius R,
// with s the unit size: cells whose centre lies within R - 0.49 s of the target (or its box) are
// never the goal (and, through the MeleeCostFunctor of the position variant, cost 6 more);
// cells beyond R + 5 are not the goal but may end a partial path; a cell centre too close to an
// obstacle circle (its radius + the attacker's) is neither; a cell up to R + 0.49 s is the goal,
// around a position only when the straight line of cells from the goal cell to it keeps the
// unit's clearance (around a box the band alone decides).

#include <optional>
#include <span>

#include "engine/math/shapes.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcost.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathgoal.h"

struct MeleeGoal
{
    TargetPathGoal base;  // built with range 0
    Math::Vector2f targetPosition;
    Math::OBB2f targetFootprint;  // the "other" variant measures to this box
    bool measureToBox = false;
    float radius = 0.0f;                       // R
    float attackerRadius = 0.0f;               // added to each obstacle's radius
    std::span<const Math::Circlef> obstacles;  // the caller's, kept while the search runs
    float innerSq = 0.0f;                      // (R - 0.49 s)^2
    float outerSq = 0.0f;                      // (R + 0.49 s)^2
    float farSq = 0.0f;                        // (R + 5)^2
    float radiusSq = 0.0f;
    std::optional<MeleeCostFunctor> meleeCost;  // the position variant's cost functor
    bool mayBeBest = false;                     // set by each goal test
};

// The position variant: base.cost becomes a MeleeCostFunctor wrapping the given functor. The
// goal does not move afterwards (base.cost points into it), and the obstacles are not copied:
// they must outlive the goal.
void SetUpMeleeApproachSearch(MeleeGoal& goal, const TargetPathGoal& base,
                              const Math::Vector2f& targetPosition, float radius,
                              float attackerRadius, std::span<const Math::Circlef> obstacles);
// The box variant, without the cost change.
void SetUpEntityApproachSearch(MeleeGoal& goal, const TargetPathGoal& base,
                               const Math::OBB2f& targetBox, float radius, float attackerRadius,
                               std::span<const Math::Circlef> obstacles);

bool IsMeleeApproachGoal(MeleeGoal& goal, const PathCell& cell);
bool IsEntityApproachGoal(MeleeGoal& goal, const PathCell& cell);
// Octile to the goal cell, scaled.
float MeleeHeuristic(const MeleeGoal& goal, const PathCell& cell, const PathCell& goalCell);

// The cells of the straight (Bresenham) line between the two cells all have the clearance.
bool LineTestCellsClearance(const IPathCells& cells, const PathCell& from, const PathCell& to,
                            int32_t layer, int32_t threshold);
