#pragma once

// The turning behaviour of vehicles: a path manipulator that replaces every corner of a new path
// by the cheapest manoeuvre its turn plan allows (pivot, three-point turn, curve, smooth curve,
// reverse, constant-radius arc, reverse pivot), judged by the seconds each takes. The manoeuvres'
// geometry is TurnManoeuvre's.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/dynamics/turnmanoeuvre.h"
#include "game/gamemod/simulation/propertybags/turningbehaviorbag.h"

class SimPath;

class TurningBehavior
{
public:
    static constexpr float kFinalDirectionTolerance = 0.08726646f;  // 5 degrees
    static constexpr uint32_t kNoReverse = 0x10;

    // One entry of the turn plan and whether it may be tried for a path of that length (the
    // entity's rules for reversing come with the predicate; by default: within the entry's
    // distance, and no reversing kind when the path forbids it).
    struct Spec
    {
        TurningBehaviorBag::Entry entry;
        std::function<bool(float pathLength, bool noReverse)> isApplicable;
        bool IsApplicable(float pathLength, bool noReverse) const;
    };

    struct Context
    {
        float maxSpeed = 0.0f;
        float rotationRate = 0.0f;
        Math::Vector2f finalDirection;  // zero: none
    };

    // Null when the plan has no entry or starts with a pivot; the specs are the entries up to
    // the first pivot.
    static bool BuildSpecs(const TurningBehaviorBag& bag, std::vector<Spec>& specs);

    TurningBehavior(std::vector<Spec> specs, float pivotBonusSeconds,
                    float matchDirectionBonusSeconds, bool isWalker);

    void Manipulate(SimPath& path, const Context& context, const ITurnTerrain& terrain) const;

private:
    struct Candidate
    {
        int32_t turnType = 0;
        float turnRadius = 0.0f;
        float cost = 0.0f;
        bool matchFinal = false;
    };

    void PlanCorner(const SimPathPoint& from, const SimPathPoint& corner, const SimPathPoint* next,
                    bool matchPossible, float radius, float pathLength, bool noReverse,
                    const Context& context, std::vector<Candidate>& candidates) const;
    bool TryCandidate(const Candidate& candidate, const SimPathPoint& from,
                      const SimPathPoint& corner, const SimPathPoint* next, bool noReverse,
                      const Context& context, const ITurnTerrain& terrain, SimPath& out) const;

    std::vector<Spec> m_specs;
    float m_pivotBonusSeconds;
    float m_matchDirectionBonusSeconds;
    bool m_isWalker;
};
