/*
 * Rewrites a path corner by corner into a second path. For a corner, PlanCorner prices the pivot
 * and the applicable specs in seconds, sorted by cost, and TryCandidate builds them in that order
 * until one passes its terrain and direction tests. Planning starts from the last point already
 * written, not from the old path, so the arrival direction of one manoeuvre changes the price of
 * the next. The source path is replaced only after the last corner, which keeps the pointers into
 * it valid during the loop.
 */
#include "game/gamemod/simulation/dynamics/turningbehavior.h"

#include <algorithm>
#include <utility>

#include "engine/math/scalar.h"
#include "engine/math/vector2helpers.h"
#include "game/gamemod/simulation/dynamics/simpathmanipulator.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

namespace
{
using namespace TurnManoeuvre;

bool IsReversing(int32_t turnType)
{
    return turnType == kReverse || turnType == kReversePivot;
}

// A range test, so it depends on the numeric order of the turn kinds: renumbering them changes for
// which kinds TryCandidate clears the stop flag.
bool IsGenerated(int32_t turnType)
{
    return turnType >= kThreePointTurn && turnType <= kConstantRadius;
}

// Ascending cost; a cost already in the set keeps the earlier candidate.
template <class C>
void AddCandidate(std::vector<C>& candidates, const C& candidate)
{
    auto at = std::lower_bound(candidates.begin(), candidates.end(), candidate.cost,
                               [](const C& c, float cost) { return c.cost < cost; });
    // Ties depend on the order in which PlanCorner adds: the direction-matching pass before the
    // plain one, and the pivot before the specs.
    if (at != candidates.end() && at->cost == candidate.cost)
    {
        return;
    }
    candidates.insert(at, candidate);
}
}  // namespace

bool TurningBehavior::Spec::IsApplicable(float pathLength, bool noReverse) const
{
    // A predicate replaces both default rules, so it has to respect noReverse itself.
    if (isApplicable)
    {
        return isApplicable(pathLength, noReverse);
    }
    if (IsReversing(entry.turnType) && noReverse)
    {
        return false;
    }
    return pathLength <= entry.maxDistanceToTry;
}

bool TurningBehavior::BuildSpecs(const TurningBehaviorBag& bag, std::vector<Spec>& specs)
{
    specs.clear();
    if (bag.entries.empty() || bag.entries.front().turnType == kPivot)
    {
        return false;
    }
    // Entries after the first pivot are dropped: curve, reverse, pivot, three-point gives curve
    // and reverse. The pivot needs no spec because PlanCorner adds it on its own.
    for (const TurningBehaviorBag::Entry& entry : bag.entries)
    {
        if (entry.turnType == kPivot)
        {
            break;
        }
        specs.push_back({entry, {}});
    }
    return true;
}

TurningBehavior::TurningBehavior(std::vector<Spec> specs, float pivotBonusSeconds,
                                 float matchDirectionBonusSeconds, bool isWalker)
    : m_specs(std::move(specs)),
      m_pivotBonusSeconds(pivotBonusSeconds),
      m_matchDirectionBonusSeconds(matchDirectionBonusSeconds),
      m_isWalker(isWalker)
{
}

void TurningBehavior::Manipulate(SimPath& path, const Context& context,
                                 const ITurnTerrain& terrain) const
{
    // The negated comparison refuses a NaN rate as well as zero; the rate is a divisor below.
    if (path.GetSize() < 2 || !(context.rotationRate > 0.0f))
    {
        return;
    }
    // The circle driven at full speed and full turn rate: 10 units per second at 2 radians per
    // second gives radius 5.
    const float radius = context.maxSpeed / context.rotationRate;
    if (!(radius > 0.0f))
    {
        return;
    }
    const size_t size = path.GetSize();
    const bool noReverse = (path[size - 1].flags & kNoReverse) != 0;
    const float pathLength = SimPathManipulator::PathLength(path);
    const bool hasFinal = Math::LengthSq(context.finalDirection) > 0.0f;

    SimPath out;
    out.Reserve(size);
    out.Append(path[0]);
    std::vector<Candidate> candidates;
    for (size_t i = 1; i < size; ++i)
    {
        const SimPathPoint& e = path[i - 1];
        const SimPathPoint corner = path[i];
        // A leg between two inserted points already belongs to a manoeuvre and is kept as it is;
        // so is the first leg of a walker.
        if (((e.flags & kFlagInserted) != 0 && (corner.flags & kFlagInserted) != 0) ||
            (i == 1 && m_isWalker))
        {
            out.Append(corner);
            continue;
        }
        const SimPathPoint from = out[out.GetSize() - 1];
        const SimPathPoint* next = i + 1 < size ? &path[i + 1] : nullptr;
        const bool matchPossible = i + 1 == size && (corner.flags & kNoReverse) == 0 && hasFinal;
        candidates.clear();
        PlanCorner(from, corner, next, matchPossible, radius, pathLength, noReverse, context,
                   candidates);
        bool done = false;
        for (const Candidate& candidate : candidates)
        {
            if (TryCandidate(candidate, from, corner, next, noReverse, context, terrain, out))
            {
                done = true;
                break;
            }
        }
        if (!done)
        {
            out.Append(corner);
        }
    }
    path.Clear();
    path.Reserve(out.GetSize());
    for (const SimPathPoint& point : out)
    {
        path.Append(point);
    }
}

void TurningBehavior::PlanCorner(const SimPathPoint& from, const SimPathPoint& corner,
                                 const SimPathPoint* next, bool matchPossible, float radius,
                                 float pathLength, bool noReverse, const Context& context,
                                 std::vector<Candidate>& candidates) const
{
    const Pose pose{from.position, from.direction};
    const TurningData data{context.maxSpeed, context.rotationRate};
    for (int32_t pass = matchPossible ? 1 : 0; pass >= 0; --pass)
    {
        SimPathPoint target = corner;
        float delay = 0.0f;
        if (pass == 1)
        {
            target.direction = context.finalDirection;
            delay = m_matchDirectionBonusSeconds;
        }
        // Bonuses lower the cost: 10 units at speed 5 plus a turn of 1 second costs 3, and a pivot
        // bonus of 0.5 makes it 2.5. The first pass adds its pivot to an empty list, so a pivot,
        // which needs no terrain test, is always among the candidates.
        const float pivot =
            Math::Length(target.position - from.position) / context.maxSpeed +
            Math::Vector2Angle(from.direction, target.direction) / context.rotationRate -
            m_pivotBonusSeconds - delay;
        AddCandidate(candidates, Candidate{kPivot, 0.0f, pivot, pass == 1});
        for (const Spec& spec : m_specs)
        {
            if (!spec.IsApplicable(pathLength, noReverse))
            {
                continue;
            }
            const float turnRadius = spec.entry.radiusMultiplier * radius;
            // Without a next point the target stands in for it, which SmoothDirection rejects as
            // coincident, so a smooth curve is priced as impossible at the last corner.
            const float t =
                EstimateTurnTime(spec.entry.turnType, pose, target,
                                 next != nullptr ? *next : target, data, turnRadius, pass == 1);
            if (t != kImpossible)
            {
                AddCandidate(candidates,
                             Candidate{spec.entry.turnType, turnRadius,
                                       t - delay - spec.entry.delayBonusSeconds, pass == 1});
            }
        }
    }
}

bool TurningBehavior::TryCandidate(const Candidate& candidate, const SimPathPoint& from,
                                   const SimPathPoint& corner, const SimPathPoint* next,
                                   bool noReverse, const Context& context,
                                   const ITurnTerrain& terrain, SimPath& out) const
{
    SimPathPoint target = corner;
    if (candidate.matchFinal)
    {
        target.direction = context.finalDirection;
    }
    const Pose pose{from.position, from.direction};
    const TurningData data{context.maxSpeed, context.rotationRate};
    const float r = candidate.turnRadius;
    // The manoeuvre is written after a copy of the point it starts from.
    SimPath manoeuvre;
    manoeuvre.Append(from);
    bool ok = false;
    switch (candidate.turnType)
    {
        case kPivot:
            manoeuvre.Append(target);
            ok = true;
            break;
        case kReversePivot:
            // The unit arrives backwards, facing away from the corner's direction.
            target.direction = -target.direction;
            manoeuvre.Append(target);
            ok = true;
            break;
        case kThreePointTurn:
            ok = BuildThreePointTurn(manoeuvre, pose, target, data, r, terrain);
            break;
        case kCurveTurn:
            ok = BuildCurveTurn(pose, target, data, r, kImpossible, terrain, manoeuvre);
            break;
        case kCurveTurnSmooth:
            ok = next != nullptr &&
                 BuildSmoothCurveTurn(*next, target, pose, data, r, terrain, manoeuvre);
            break;
        case kReverse:
            ok = !noReverse &&
                 BuildReverseTurn(manoeuvre, pose, target, data, r, candidate.matchFinal, terrain);
            break;
        case kConstantRadius:
            ok = BuildConstantRadiusTurn(data, target, pose, r, terrain, manoeuvre);
            break;
        default:
            break;
    }
    if (!ok || manoeuvre.GetSize() < 2)
    {
        return false;
    }
    // A constant-radius arc arrives in the direction its circle dictates, so the match with the
    // final direction can only be tested on the finished points. A larger deviation than the
    // tolerance moves on to the next candidate.
    if (candidate.matchFinal &&
        Math::Vector2Angle(manoeuvre[manoeuvre.GetSize() - 1].direction, context.finalDirection) >
            kFinalDirectionTolerance)
    {
        return false;
    }
    // The builders clear the stop flag on the copy held in manoeuvre; the same point in out needs
    // it cleared too, or it would remain a stop in the middle of the drive.
    if (IsGenerated(candidate.turnType))
    {
        out[out.GetSize() - 1].flags &= ~kFlagStop;
    }
    // Index 0 is the copy of from, which out already ends with.
    for (size_t i = 1; i < manoeuvre.GetSize(); ++i)
    {
        out.Append(manoeuvre[i]);
    }
    return true;
}
