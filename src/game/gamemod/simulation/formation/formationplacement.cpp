#include "game/gamemod/simulation/formation/formationplacement.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "game/gamemod/simulation/grounddynamicsutils.h"
#include "game/gamemod/simulation/plans/coverspotsearch.h"
#include "game/gamemod/simulation/propertybags/formationbag.h"
#include "game/gamemod/simulation/squadmove/elementrecord.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kJitterSpan = 0.5f;
constexpr float kCoverFacingDistance = 10.0f;
// How far a member whose point lies on a placed member's footprint looks for a free cell.
constexpr int32_t kFreeCellRings = 4;

bool MovesOnGround(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    const EntityDynamics* dynamics = controller != nullptr ? controller->GetDynamics() : nullptr;
    return dynamics != nullptr && (dynamics->GetDynamicsType() == EntityDynamics::DT_Ground ||
                                   dynamics->GetDynamicsType() == EntityDynamics::DT_Flight);
}

Math::Vector2f Clamped(Math::Vector2f point)
{
    GroundDynamicsUtils::ClampPointInsideWorld2D(point);
    return point;
}

Math::Vector2f CellCentre(const PathCell& cell)
{
    return {static_cast<float>(cell.x - GroundDynamicsUtils::GetGridWidth() / 2) + 0.5f,
            static_cast<float>(cell.y - GroundDynamicsUtils::GetGridHeight() / 2) + 0.5f};
}

PathCell CellOf(const Math::Vector2f& point)
{
    return GroundDynamicsUtils::WorldToCell(point.x, point.y);
}

Math::Vector2f Plus(const Math::Vector2f& a, const Math::Vector2f& b)
{
    return {a.x + b.x, a.y + b.y};
}

// The footprints of the members placed so far and the reachability tests around them.
class Placer
{
public:
    bool IsMarked(const PathCell& cell) const
    {
        return std::find(m_marked.begin(), m_marked.end(), cell) != m_marked.end();
    }

    void Mark(const Entity& entity, const Math::Vector2f& point)
    {
        PathingParams params;
        const int32_t size =
            GroundDynamicsUtils::GetEntityPathingParams(&entity, params) ? params.size : 1;
        const PathCell centre = CellOf(point);
        for (int32_t dy = -size / 2; dy <= size / 2; ++dy)
        {
            for (int32_t dx = -size / 2; dx <= size / 2; ++dx)
            {
                m_marked.push_back({centre.x + dx, centre.y + dy});
            }
        }
    }

    // A point the entity can stand on nearest the target, off the footprints placed so far
    // where a free cell is near; false when it finds none (the caller falls back).
    bool Reachable(const Entity& entity, const Math::Vector2f& target, Math::Vector2f& out) const
    {
        PathingParams params;
        if (!GroundDynamicsUtils::GetEntityPathingParams(&entity, params) ||
            !GroundDynamicsUtils::FindNearestPassablePoint(target, params.movementClass,
                                                           params.size, &entity, out))
        {
            return false;
        }
        const PathCell cell = CellOf(out);
        if (!IsMarked(cell))
        {
            return true;
        }
        for (const PathCell& offset : GroundDynamicsUtils::SpiralOffsets(kFreeCellRings))
        {
            const PathCell candidate{cell.x + offset.x, cell.y + offset.y};
            if (IsMarked(candidate) || !GroundDynamicsUtils::IsCellInsideGrid(candidate))
            {
                continue;
            }
            const Math::Vector2f centre = CellCentre(candidate);
            Math::Vector2f found;
            if (GroundDynamicsUtils::FindNearestPassablePoint(centre, params.movementClass,
                                                              params.size, &entity, found) &&
                CellOf(found) == candidate)
            {
                out = centre;
                return true;
            }
        }
        return true;  // every near cell is taken: share the point
    }

private:
    std::vector<PathCell> m_marked;
};

// A cover spot for the member alone near the point, facing along the direction.
bool FindCoverSpotNear(Math::Vector2f& point, const Math::Vector2f& direction, float radius,
                       const Entity& member)
{
    CoverSpotQuery query;
    query.radius = radius;
    query.ringRadius = 3.0f * radius;
    query.target.SetPosition({point.x + kCoverFacingDistance * direction.x, 0.0f,
                              point.y + kCoverFacingDistance * direction.y});
    if (FindCoverSpot(query, member, point) != 0)
    {
        return false;
    }
    point = query.spot;
    return true;
}

Math::Vector2f JitterPosition(const Math::Vector2f& point)
{
    if (g_World == nullptr)
    {
        return point;
    }
    const float u1 = g_World->GetRand(FourLetterID("FRMU"));
    const float u2 = g_World->GetRand(FourLetterID("FRMU"));
    return {point.x + (u1 - 0.5f) * kJitterSpan, point.y + (u2 - 0.5f) * kJitterSpan};
}

int32_t ElementOfMember(const Entity& entity)
{
    const ElementRecord* record = ElementRecord::Of(entity);
    return record != nullptr ? record->GetElementID() : 0;
}
}  // namespace

float FormationFrameAngle(const Math::Vector2f& direction)
{
    Math::Vector2f d = direction;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (!(length > 0.000001f) || !std::isfinite(length))
    {
        d = {0.0f, 1.0f};
    }
    else
    {
        d = {d.x / length, d.y / length};
    }
    float angle = Numbrel::Acos(std::clamp(d.y, -1.0f, 1.0f));
    return d.x < 0.0f ? kTwoPi - angle : angle;
}

Math::Vector2f TurnFormationOffset(const Math::Vector2f& offset, float angle)
{
    const float c = Numbrel::Cos(angle);
    const float s = Numbrel::Sin(angle);
    return {offset.x * c + offset.y * s, -offset.x * s + offset.y * c};
}

ElementLeaders FindElementLeaders(const std::vector<const Entity*>& group)
{
    ElementLeaders leaders;
    for (const Entity* member : group)
    {
        const ElementRecord* record = member != nullptr ? ElementRecord::Of(*member) : nullptr;
        if (record == nullptr)
        {
            continue;
        }
        const int32_t e = record->GetElementID();
        const bool inRange = e >= 0 && e < kFormationElementCount;
        if (record->IsSquadLeader() && leaders.squad == nullptr)
        {
            leaders.squad = member;
            if (inRange)
            {
                leaders.element[static_cast<size_t>(e)] = member;
            }
            continue;
        }
        if (!inRange)
        {
            continue;
        }
        const Entity*& slot = leaders.element[static_cast<size_t>(e)];
        const ElementRecord* holder = slot != nullptr ? ElementRecord::Of(*slot) : nullptr;
        if (slot == nullptr ||
            (record->IsElementLeader() && (holder == nullptr || !holder->IsElementLeader())))
        {
            slot = member;
        }
    }
    for (size_t e = leaders.element.size(); leaders.squad == nullptr && e > 0; --e)
    {
        leaders.squad = leaders.element[e - 1];
    }
    return leaders;
}

void PlaceFormationByElements(const Math::Vector2f& destination,
                              const std::vector<const Entity*>& members,
                              const FormationBag& formation, const Math::Vector2f& direction,
                              bool coverForSquadLeader, float coverSearchRadius, bool jitter,
                              FormationPlacement& output)
{
    output.clear();
    if (members.empty())
    {
        return;
    }
    const float angle = FormationFrameAngle(direction);
    const Math::Vector2f facing = TurnFormationOffset({0.0f, 1.0f}, angle);
    Math::Vector2f goal = Clamped(destination);
    const ElementLeaders leaders = FindElementLeaders(members);
    Placer placer;
    // The squad leader's reachable destination moves the layout.
    bool goalReached = false;
    if (leaders.squad != nullptr)
    {
        Math::Vector2f reached;
        if (!MovesOnGround(*leaders.squad))
        {
            goal = leaders.squad->GetPosition2D();
        }
        else if (placer.Reachable(*leaders.squad, goal, reached))
        {
            goal = reached;
            goalReached = true;
        }
        goal = Clamped(goal);
    }
    const Math::Vector2f goalCellCentre = CellCentre(CellOf(goal));
    const auto place = [&](const Entity& member, Math::Vector2f target, bool searchCover,
                           const Math::Vector2f& fallback, Math::Vector2f& reference)
    {
        Math::Vector2f point;
        if (!placer.Reachable(member, Clamped(target), point))
        {
            point = fallback;
        }
        const bool inCover = searchCover && coverSearchRadius > 0.0f &&
                             FindCoverSpotNear(point, facing, coverSearchRadius, member);
        reference = point;
        Math::Vector2f spot = Clamped(jitter && !inCover ? JitterPosition(point) : point);
        placer.Mark(member, point);
        output.emplace_back(member.GetID(), spot);
    };
    std::array<Math::Vector2f, 4> anchors;
    anchors.fill(goal);
    std::array<size_t, 4> placed{};
    for (int32_t e = 0; e < kFormationElementCount; ++e)
    {
        const Entity* leader = leaders.element[static_cast<size_t>(e)];
        if (leader == nullptr)
        {
            continue;
        }
        Math::Vector2f& anchor = anchors[static_cast<size_t>(e)];
        placed[static_cast<size_t>(e)] = 1;
        if (!MovesOnGround(*leader))
        {
            anchor = leader->GetPosition2D();
            output.emplace_back(leader->GetID(), anchor);
            continue;
        }
        const Math::Vector2f offset = TurnFormationOffset(formation.GetSpotOffset(e, 0), angle);
        const bool searchCover = leader != leaders.squad || (coverForSquadLeader && goalReached);
        place(*leader, Plus(goal, offset), searchCover, goalCellCentre, anchor);
    }
    for (const Entity* member : members)
    {
        if (member == nullptr)
        {
            continue;
        }
        const int32_t id = ElementOfMember(*member);
        const int32_t e = id >= 0 && id < kFormationElementCount ? id : 0;
        if (leaders.element[static_cast<size_t>(e)] == member)
        {
            continue;
        }
        if (!MovesOnGround(*member))
        {
            output.emplace_back(member->GetID(), member->GetPosition2D());
            continue;
        }
        const PropertyBagVector<Math::Vector2f>& row = formation.GetElementRow(e);
        size_t& n = placed[static_cast<size_t>(e)];
        const Math::Vector2f local = n < row.size() ? row[n] : Math::Vector2f{0.0f, 0.0f};
        const Math::Vector2f anchor = anchors[static_cast<size_t>(e)];
        Math::Vector2f reference;
        place(*member, Plus(anchor, TurnFormationOffset(local, angle)), true,
              CellCentre(CellOf(anchor)), reference);
        ++n;
    }
    std::stable_sort(output.begin(), output.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    output.erase(std::unique(output.begin(), output.end(),
                             [](const auto& a, const auto& b) { return a.first == b.first; }),
                 output.end());
}
