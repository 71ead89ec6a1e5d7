/*
 * Works out where the members of a squad stand around a destination, and measures how they stand
 * now. Formation offsets are turned into the move's direction, added to a goal that the leader can
 * reach, and then moved to a reachable point or a cover spot for the member. Members are placed
 * one after another, each marking its footprint in a shared grid, so the order of placing decides
 * who gives way. One layout follows elements and their leaders, the other gives the members
 * nearest to a spot the first choice. Both return a list sorted by entity id, which PlacedPointOf
 * relies on. The last functions find the recent attackers of a squad and the direction towards
 * them.
 */
#include "game/gamemod/simulation/formation/formationplacement.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/scratchvector.h"
#include "engine/util/stablesort.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/groundmovementmaps.h"
#include "game/gamemod/simulation/extensions/elementext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadformationext.h"
#include "game/gamemod/simulation/plans/coverspotsearch.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/formationbag.h"
#include "game/gamemod/simulation/queries/elementrecord.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemod/simulation/queries/squadscanrecord.h"
#include "game/gamemod/simulation/simbase/pathfinding/cellmarkgrid.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathqueries.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;
// The full width of the jitter: a draw between 0 and 1 moves a point by at most 0.25 either way on
// each axis.
constexpr float kJitterSpan = 0.5f;
constexpr float kCoverFacingDistance = 10.0f;

// Without a controller or dynamics the answer is false, and the placements then leave the entity
// where it stands.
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
    // The world's origin lies in the middle of the grid and a cell is one unit wide: with a grid
    // width of 100, cell 50 has its centre at 0.5 and cell 0 at -49.5.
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

// The precise searches of the installed maps; null on open land, where every point is reachable.
PathPrecise* InstalledSearch()
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    return maps != nullptr && maps->cells != nullptr ? maps->search : nullptr;
}

// A point the entity can reach: the bounded search from the reference cell towards the target
// (off the footprints marked so far), else the reference cell's centre (false). On open land the
// target itself.
bool ResolveReachablePoint(const Entity& entity, const PathCell& referenceCell,
                           const Math::Vector2f& target, const CellMarkGrid& marking,
                           Math::Vector2f& position, PathCell& cell)
{
    PathPrecise* search = InstalledSearch();
    const PathRequest request = PathRequest::ForEntity(entity);
    // A negative layer passes both tests here and ends at the reference cell's centre, with or
    // without a search.
    if (search == nullptr && request.params.layer >= 0)
    {
        position = target;
        cell = CellOf(target);
        return true;
    }
    if (search != nullptr && request.params.layer >= 0 &&
        PathQueries::FindBoundedCellTowards(*search, referenceCell, target, &marking, request,
                                            position, true))
    {
        cell = CellOf(position);
        return true;
    }
    position = CellCentre(referenceCell);
    cell = referenceCell;
    return false;
}

// The squad leader's destination: the reachable cell nearest to the destination's cell, searched
// from the leader's cell; a failed search keeps the destination (false). Entities that neither
// walk nor fly keep their own place (false). On open land the destination itself.
constexpr float kLeaderDestinationFactor = 50.0f;
bool ResolveLeaderDestination(const Entity& entity, const Math::Vector2f& destination,
                              const CellMarkGrid& marking, Math::Vector2f& position, PathCell& cell)
{
    if (!MovesOnGround(entity))
    {
        position = entity.GetPosition2D();
        cell = CellOf(position);
        return false;
    }
    // Set before the search, so a failed search leaves the destination and its cell in place. Both
    // callers pass the same variable as destination and position, so the destination must not be
    // read once position has been given another value.
    position = destination;
    cell = CellOf(destination);
    PathPrecise* search = InstalledSearch();
    if (search == nullptr)
    {
        return true;
    }
    PathCell found;
    if (!search->FindBoundedCell(CellOf(entity.GetPosition2D()), cell, entity.GetID(),
                                 PathRequest::ForEntity(entity), found, &marking,
                                 kLeaderDestinationFactor, true))
    {
        return false;
    }
    cell = found;
    position = CellCentre(found);
    return true;
}

// A placed member's footprint, so that later members keep off it.
void MarkFootprint(const Entity& entity, const PathCell& cell, CellMarkGrid& marking)
{
    marking.MarkSquare(GroundDynamicsUtils::GetEntityPathSize(&entity), cell);
}

// A cover spot for the member alone near the point, facing along the direction.
bool FindCoverSpotNear(Math::Vector2f& point, const Math::Vector2f& direction, float radius,
                       const Entity& member)
{
    CoverSpotQuery query;
    query.radius = radius;
    query.ringRadius = 3.0f * radius;
    // The point to take cover from lies 10 units ahead along the direction. The 2D y becomes the
    // 3D z, and the height stays 0.
    query.target.SetPosition({point.x + kCoverFacingDistance * direction.x, 0.0f,
                              point.y + kCoverFacingDistance * direction.y});
    // Zero is the result that counts as found. On any other the point is left untouched, so the
    // caller can go on with it.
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
    // Two separate statements fix which draw goes to x and which to y, so the same random sequence
    // gives the same point. A draw of 0.75 moves the point by (0.75 - 0.5) * 0.5 = 0.125.
    const float u1 = g_World->GetRand(FourLetterID("FRMU"));
    const float u2 = g_World->GetRand(FourLetterID("FRMU"));
    return {point.x + (u1 - 0.5f) * kJitterSpan, point.y + (u2 - 0.5f) * kJitterSpan};
}

int32_t ElementOfMember(const Entity& entity)
{
    const ElementRecord* record = ElementRecord::Of(entity);
    return record != nullptr ? record->GetElementID() : 0;
}

// The output by entity id, the first destination of an id kept.
void SortPlacement(FormationPlacement& output)
{
    // The sort must be stable: entries of one id keep the order they were added in, and the erase
    // below keeps the first of them.
    StableSortShort(output.begin(), output.end(),
                    [](const auto& a, const auto& b) { return a.first < b.first; });
    output.erase(std::unique(output.begin(), output.end(),
                             [](const auto& a, const auto& b) { return a.first == b.first; }),
                 output.end());
}

float DistanceSqr(const Math::Vector2f& a, const Math::Vector2f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool IsTaken(const std::vector<int32_t>& taken, int32_t spot)
{
    return std::find(taken.begin(), taken.end(), spot) != taken.end();
}

// The first member of the squad whose blueprint names a leader, else the first member.
const Entity* ReferenceLeader(const std::vector<const Entity*>& members)
{
    // The list must not be empty and its first entry must not be null. The squad's own member list
    // is searched, so the leader found need not be in the group being placed.
    const Squad* squad = GetEntitySquad(*members.front());
    if (squad == nullptr || g_World == nullptr)
    {
        return members.front();
    }
    for (uint32_t id : squad->GetMemberIDs())
    {
        const Entity* entity = g_World->GetEntityFromID(id);
        if (entity != nullptr && entity->GetBlueprint() != nullptr &&
            QueryLeaderExtInfo(*entity->GetBlueprint()) != nullptr)
        {
            return entity;
        }
    }
    return members.front();
}
}  // namespace

Math::Vector2f PlacedPointOf(const FormationPlacement& placement, uint32_t entityID,
                             const Math::Vector2f& fallback)
{
    // A binary search, so the placement must be in ascending id order. With ids 3 and 7, a search
    // for 5 stops at 7, the ids differ and the fallback is returned.
    const auto at = std::lower_bound(placement.begin(), placement.end(), entityID,
                                     [](const std::pair<uint32_t, Math::Vector2f>& entry,
                                        uint32_t id) { return entry.first < id; });
    return at != placement.end() && at->first == entityID ? at->second : fallback;
}

// The angle, from 0 up to two pi, that turns the formation's forward axis (0, 1) into the
// direction: (0, 1) gives 0, (1, 0) gives pi/2 and (-1, 0) gives 3 pi/2. The length of the
// direction does not matter.
float FormationFrameAngle(const Math::Vector2f& direction)
{
    Math::Vector2f d = direction;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Written as a negated comparison so that a NaN length also ends up here, together with zero
    // and infinite ones; all of them face along +y.
    if (!(length > 0.000001f) || !std::isfinite(length))
    {
        d = {0.0f, 1.0f};
    }
    else
    {
        d = {d.x / length, d.y / length};
    }
    // Rounding can leave y a little beyond 1, where the arc cosine has no value. It also cannot
    // tell left from right, hence the mirroring for negative x.
    float angle = Numbrel::Acos(std::clamp(d.y, -1.0f, 1.0f));
    return d.x < 0.0f ? kTwoPi - angle : angle;
}

Math::Vector2f TurnFormationOffset(const Math::Vector2f& offset, float angle)
{
    const float c = Numbrel::Cos(angle);
    const float s = Numbrel::Sin(angle);
    // Turns clockwise, seen with x to the right and y up, to match FormationFrameAngle: at pi/2
    // the offset (0, 1) becomes (1, 0) and (1, 0) becomes (0, -1).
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
        // The first squad leader takes its element's slot even from a holder already there. A
        // further one is treated like an ordinary member, since leaders.squad is then set.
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
        // The first member of an element holds the slot until an element leader comes; among
        // several element leaders the first stays.
        if (slot == nullptr ||
            (record->IsElementLeader() && (holder == nullptr || !holder->IsElementLeader())))
        {
            slot = member;
        }
    }
    // Without a squad leader the holder of the highest filled element stands in: with elements 0
    // and 2 filled, that is the one of element 2. It stays null when no slot is filled.
    for (size_t e = leaders.element.size(); leaders.squad == nullptr && e > 0; --e)
    {
        leaders.squad = leaders.element[e - 1];
    }
    return leaders;
}

// Places in two passes: first the holder of each element's slot, around the goal, then the others
// around the point their own element's leader got. The leaders must come first, because the second
// pass reads their anchors and keeps off their footprints.
void PlaceFormationByElements(const Math::Vector2f& destination,
                              const std::vector<const Entity*>& members,
                              const FormationBag& formation, const Math::Vector2f& direction,
                              bool coverForSquadLeader, float coverSearchRadius, bool jitter,
                              FormationPlacement& output, CellMarkGrid& marking)
{
    output.clear();
    if (members.empty())
    {
        return;
    }
    const float angle = FormationFrameAngle(direction);
    // The formation's forward axis turned into the move: the direction as a unit vector, also when
    // the one passed in is zero.
    const Math::Vector2f facing = TurnFormationOffset({0.0f, 1.0f}, angle);
    Math::Vector2f goal = Clamped(destination);
    const ElementLeaders leaders = FindElementLeaders(members);
    // The squad leader's reachable destination moves the layout.
    PathCell goalCell = CellOf(goal);
    // Stays false without a squad leader or when its search fails, and the squad leader then looks
    // for no cover.
    bool goalReached = false;
    if (leaders.squad != nullptr)
    {
        goalReached = ResolveLeaderDestination(*leaders.squad, goal, marking, goal, goalCell);
        goal = Clamped(goal);
    }
    // Its reachable point, in cover when asked and found, else jittered when asked; the point
    // (before the jitter) and its cell are where its followers are laid from.
    const auto place = [&](const Entity& member, const PathCell& referenceCell,
                           const Math::Vector2f& target, bool searchCover, Math::Vector2f& point,
                           PathCell& cell)
    {
        ResolveReachablePoint(member, referenceCell, Clamped(target), marking, point, cell);
        const bool inCover = searchCover && coverSearchRadius > 0.0f &&
                             FindCoverSpotNear(point, facing, coverSearchRadius, member);
        if (inCover)
        {
            // The footprint is marked on this cell and followers search from it, so it has to move
            // along with the point.
            cell = CellOf(point);
        }
        // Only the output gets the jitter. The point handed back stays exact, so the jitter of a
        // leader is not passed on to its followers, and a cover spot is kept as found.
        const Math::Vector2f spot = Clamped(jitter && !inCover ? JitterPosition(point) : point);
        // Marked before the next member is placed; later searches are given this grid and would
        // otherwise end on the same cell.
        MarkFootprint(member, cell, marking);
        output.emplace_back(member.GetID(), spot);
    };
    std::array<Math::Vector2f, 4> anchors;
    // Members without an element record or with an id out of range count as element 0, which may
    // then have no leader; they are laid out from the goal itself. These arrays are indexed by
    // element, so kFormationElementCount must not exceed 4.
    anchors.fill(goal);
    std::array<PathCell, 4> anchorCells;
    anchorCells.fill(goalCell);
    // The next free spot of each element's row: 1 once a leader has spot 0, still 0 in an element
    // without one.
    std::array<size_t, 4> placed{};
    for (int32_t e = 0; e < kFormationElementCount; ++e)
    {
        const Entity* leader = leaders.element[static_cast<size_t>(e)];
        if (leader == nullptr)
        {
            continue;
        }
        Math::Vector2f& anchor = anchors[static_cast<size_t>(e)];
        PathCell& anchorCell = anchorCells[static_cast<size_t>(e)];
        placed[static_cast<size_t>(e)] = 1;
        if (!MovesOnGround(*leader))
        {
            // A leader that cannot move keeps its place, and its element gathers around it there
            // instead of at the goal.
            anchor = leader->GetPosition2D();
            anchorCell = CellOf(anchor);
            output.emplace_back(leader->GetID(), anchor);
            continue;
        }
        const Math::Vector2f offset = TurnFormationOffset(formation.GetSpotOffset(e, 0), angle);
        // Other leaders look for cover whenever the radius is above 0; the squad leader needs the
        // flag and a reached goal as well.
        const bool searchCover = leader != leaders.squad || (coverForSquadLeader && goalReached);
        place(*leader, goalCell, Plus(goal, offset), searchCover, anchor, anchorCell);
    }
    for (const Entity* member : members)
    {
        if (member == nullptr)
        {
            continue;
        }
        const int32_t id = ElementOfMember(*member);
        const int32_t e = id >= 0 && id < kFormationElementCount ? id : 0;
        // Already placed by the first pass; placing it again would use up a second spot.
        if (leaders.element[static_cast<size_t>(e)] == member)
        {
            continue;
        }
        if (!MovesOnGround(*member))
        {
            output.emplace_back(member->GetID(), member->GetPosition2D());
            // Leaves before the counter is raised, so a member that cannot move uses up no spot.
            continue;
        }
        const PropertyBagVector<Math::Vector2f>& row = formation.GetElementRow(e);
        size_t& n = placed[static_cast<size_t>(e)];
        // Members beyond the end of the row aim at the anchor itself: with a row of 3 and a
        // leader, the followers get spots 1 and 2, and the next one gets offset (0, 0). Where maps
        // are installed, the marked footprints then push it aside.
        const Math::Vector2f local = n < row.size() ? row[n] : Math::Vector2f{0.0f, 0.0f};
        const Math::Vector2f anchor = anchors[static_cast<size_t>(e)];
        Math::Vector2f point;
        PathCell cell;
        place(*member, anchorCells[static_cast<size_t>(e)],
              Plus(anchor, TurnFormationOffset(local, angle)), true, point, cell);
        ++n;
    }
    SortPlacement(output);
}

namespace
{
// A cleared cell-marking grid laid on the destination's cell.
void LayMarkingOn(const Math::Vector2f& destination, CellMarkGrid& marking)
{
    // The destination is clamped first, as in the placements, so the grid is centred on the cell
    // they start from.
    const PathCell centre = CellOf(Clamped(destination));
    marking.SetCentre(centre.x, centre.y);
    marking.UpdateBounds();
    marking.EnsureSize();
    marking.Clear();
}

// Runs a placement with the group's footprints lifted and a fresh marking on the destination.
template <class Place>
void WithGroupLifted(const std::vector<Entity*>& group, const Math::Vector2f& destination,
                     const Place& place)
{
    // Lent lists: squads lay their formations out while they move and fight.
    ScratchVector<uint8_t> lifted;
    // Lifted so that the group's own present footprints do not stand in the way of its new places.
    // The list filled here is what the resume below needs, with the same group, and it must come
    // after the last search.
    GroundDynamicsUtils::SuspendGroupPathfinding(lifted.Get(), group);
    CellMarkGrid marking;
    LayMarkingOn(destination, marking);
    ScratchVector<const Entity*> members;
    members.Get().assign(group.begin(), group.end());
    place(members.Get(), marking);
    GroundDynamicsUtils::ResumeGroupPathfinding(group, lifted);
}
}  // namespace

void PlaceNewGroupByElements(const std::vector<const Entity*>& members,
                             const FormationBag& formation, const Math::Vector2f& destination,
                             const Math::Vector2f& direction, FormationPlacement& output)
{
    // Unlike PlaceGroupByElements, this lifts no footprints and asks for neither cover nor jitter,
    // so it draws no random numbers.
    CellMarkGrid marking;
    LayMarkingOn(destination, marking);
    PlaceFormationByElements(destination, members, formation, direction, false, 0.0f, false, output,
                             marking);
}

void PlaceGroupByElements(const std::vector<Entity*>& group, const FormationBag& formation,
                          const Math::Vector2f& destination, const Math::Vector2f& direction,
                          bool coverForSquadLeader, float coverSearchRadius,
                          FormationPlacement& output)
{
    WithGroupLifted(group, destination,
                    [&](const std::vector<const Entity*>& members, CellMarkGrid& marking)
                    {
                        PlaceFormationByElements(destination, members, formation, direction,
                                                 coverForSquadLeader, coverSearchRadius, true,
                                                 output, marking);
                    });
}

void PlaceGroupByProximity(const std::vector<Entity*>& group, const FormationBag& formation,
                           const Math::Vector2f& destination, const Math::Vector2f& direction,
                           float coverSearchRadius, FormationPlacement& output)
{
    WithGroupLifted(group, destination,
                    [&](const std::vector<const Entity*>& members, CellMarkGrid& marking)
                    {
                        PlaceFormationByProximity(direction, destination, members, formation,
                                                  coverSearchRadius, output, marking);
                    });
}

// The point to lay the offsets from so that the middle of the spots falls on the centre: centre
// (10, 10), spotCentre (0, -2) and angle 0 give the origin (10, 12), and 12 - 2 is 10 again.
Math::Vector2f FormationOrigin(const Math::Vector2f& centre, const FormationBag& formation,
                               float angle)
{
    const Math::Vector2f turned = TurnFormationOffset(formation.spotCentre, angle);
    return {centre.x - turned.x, centre.y - turned.y};
}

Math::Vector2f FormationSpotPosition(const Math::Vector2f& origin, const FormationBag& formation,
                                     int32_t element, size_t k, float angle)
{
    return Plus(origin, TurnFormationOffset(formation.GetSpotOffset(element, k), angle));
}

NearestSpot FindNearestFormationSpot(const FormationBag& formation, int32_t element,
                                     const Math::Vector2f& origin, float angle,
                                     const Math::Vector2f& position)
{
    // An empty row returns these start values, index -1 and the largest float, so its members sort
    // behind the others in PlaceFormationByProximity. On equal distances the lower index stays.
    NearestSpot nearest{-1, std::numeric_limits<float>::max()};
    const size_t count = formation.GetElementRow(element).size();
    for (size_t k = 0; k < count; ++k)
    {
        const float distance =
            DistanceSqr(position, FormationSpotPosition(origin, formation, element, k, angle));
        if (distance < nearest.distanceSqr)
        {
            nearest = {static_cast<int32_t>(k), distance};
        }
    }
    return nearest;
}

// Returns the turned offset of the chosen spot, not a position, and enters the spot in the taken
// list. The caller keeps one such list per element, since spot numbers count within an element's
// row.
Math::Vector2f ChooseFormationSpot(const Entity& member, const FormationBag& formation,
                                   const Math::Vector2f& origin, float angle,
                                   std::vector<int32_t>& taken, int32_t element)
{
    const Squad* squad = GetEntitySquad(member);
    const SquadFormationExt* extension =
        squad != nullptr ? SquadFormationExt::OfSquad(squad) : nullptr;
    const ElementExt* record = ElementExt::Of(member);
    // A preferred spot wins over nearness, but only while the squad's spot assignment is active
    // and nobody before took it; otherwise the member chooses like the rest.
    if (extension != nullptr && extension->IsSpotAssignmentActive() && record != nullptr &&
        record->GetPreferredSpot() != -1 && !IsTaken(taken, record->GetPreferredSpot()))
    {
        taken.push_back(record->GetPreferredSpot());
        return TurnFormationOffset(
            formation.GetSpotOffset(element, static_cast<size_t>(record->GetPreferredSpot())),
            angle);
    }
    int32_t best = -1;
    float bestDistance = std::numeric_limits<float>::max();
    const size_t count = formation.GetElementRow(element).size();
    for (size_t k = 0; k < count; ++k)
    {
        if (IsTaken(taken, static_cast<int32_t>(k)))
        {
            continue;
        }
        const float distance = DistanceSqr(
            member.GetPosition2D(), FormationSpotPosition(origin, formation, element, k, angle));
        // The test for a negative best lets the first free spot in whatever its distance, so -1
        // after the loop means that every spot was taken.
        if (best < 0 || distance < bestDistance)
        {
            best = static_cast<int32_t>(k);
            bestDistance = distance;
        }
    }
    if (best < 0)
    {
        // More members than spots: the rest get no offset, which puts their target on the goal,
        // and nothing is entered as taken.
        return {0.0f, 0.0f};
    }
    taken.push_back(best);
    return TurnFormationOffset(formation.GetSpotOffset(element, static_cast<size_t>(best)), angle);
}

Math::Vector2f ComputeCentroid2D(const std::vector<const Entity*>& members)
{
    Math::Vector2f sum{0.0f, 0.0f};
    size_t count = 0;
    for (const Entity* member : members)
    {
        if (member != nullptr)
        {
            sum = Plus(sum, member->GetPosition2D());
            ++count;
        }
    }
    // An empty list, or one of nulls alone, gives (0, 0) and avoids a division by zero.
    if (count == 0)
    {
        return sum;
    }
    const float inverse = 1.0f / static_cast<float>(count);
    return {sum.x * inverse, sum.y * inverse};
}

// Lays the formation over the group where it stands now to see who is near which spot, then
// applies the chosen offsets to the goal. Members so tend to keep their relative places, with less
// crossing of paths.
void PlaceFormationByProximity(const Math::Vector2f& direction, const Math::Vector2f& destination,
                               const std::vector<const Entity*>& members,
                               const FormationBag& formation, float coverSearchRadius,
                               FormationPlacement& output, CellMarkGrid& marking)
{
    output.clear();
    std::vector<const Entity*> group;
    std::copy_if(members.begin(), members.end(), std::back_inserter(group),
                 [](const Entity* member) { return member != nullptr; });
    if (group.empty())
    {
        return;
    }
    const float angle = FormationFrameAngle(direction);
    const Math::Vector2f facing = TurnFormationOffset({0.0f, 1.0f}, angle);
    Math::Vector2f goal = Clamped(destination);
    // Used for measuring only. It comes from the present centroid, not from the goal, or the spots
    // nearest to the goal would draw everybody.
    const Math::Vector2f origin = FormationOrigin(ComputeCentroid2D(group), formation, angle);
    PathCell goalCell;
    // The result is not needed: the goal and its cell are set on every path, to the leader's own
    // place when it cannot move.
    ResolveLeaderDestination(*ReferenceLeader(group), goal, marking, goal, goalCell);
    goal = Clamped(goal);
    struct Record
    {
        const Entity* member;
        int32_t element;
        float distanceSqr;
    };
    std::vector<Record> records;
    records.reserve(group.size());
    for (const Entity* member : group)
    {
        const int32_t id = ElementOfMember(*member);
        // Out-of-range ids fall back to element 0, which keeps the index into the taken lists
        // valid.
        const int32_t e = id >= 0 && id < kFormationElementCount ? id : 0;
        records.push_back(
            {member, e,
             FindNearestFormationSpot(formation, e, origin, angle, member->GetPosition2D())
                 .distanceSqr});
    }
    // The nearest choose first; equal distances keep member order on every machine.
    StableSortShort(records.begin(), records.end(),
                    [](const Record& a, const Record& b) { return a.distanceSqr < b.distanceSqr; });
    std::array<std::vector<int32_t>, kFormationElementCount> taken;
    for (const Record& record : records)
    {
        const Entity& member = *record.member;
        // Checked before a spot is chosen, so a member that cannot move leaves all spots to the
        // others.
        if (!MovesOnGround(member))
        {
            output.emplace_back(member.GetID(), member.GetPosition2D());
            continue;
        }
        const Math::Vector2f offset =
            ChooseFormationSpot(member, formation, origin, angle,
                                taken[static_cast<size_t>(record.element)], record.element);
        Math::Vector2f point;
        PathCell cell;
        // Each search starts from the goal's cell, not from an element leader's as in the layout
        // by elements.
        ResolveReachablePoint(member, goalCell, Clamped(Plus(goal, offset)), marking, point, cell);
        const bool inCover =
            coverSearchRadius > 0.0f && FindCoverSpotNear(point, facing, coverSearchRadius, member);
        if (inCover)
        {
            cell = CellOf(point);
        }
        MarkFootprint(member, cell, marking);
        output.emplace_back(member.GetID(), Clamped(inCover ? point : JitterPosition(point)));
    }
    SortPlacement(output);
}

// Reorders an element so that index k holds the member nearest to spot k, the order in which
// PlaceFormationByElements hands out the row. Index 0 stays where it is. The entries must not be
// null.
void OrderElementBySpots(std::vector<const Entity*>& group, const FormationBag& formation,
                         int32_t element, const Squad& squad, const Math::Vector2f& direction)
{
    if (group.size() < 2)
    {
        return;
    }
    const float angle = FormationFrameAngle(direction);
    const Math::Vector3f position = GetSquadPosition(squad);
    const Math::Vector2f origin = FormationOrigin({position.x, position.z}, formation, angle);
    const size_t spots = formation.GetElementRow(element).size();
    // One spot at a time takes the nearest of the members still left: in [L, A, B], with A at
    // squared distance 9 from spot 1 and B at 4, the result is [L, B, A]. Members beyond the last
    // spot stay in whatever order the swaps leave.
    for (size_t k = 1; k < group.size() && k < spots; ++k)
    {
        const Math::Vector2f spot = FormationSpotPosition(origin, formation, element, k, angle);
        size_t best = k;
        float bestDistance = DistanceSqr(group[k]->GetPosition2D(), spot);
        for (size_t i = k + 1; i < group.size(); ++i)
        {
            const float distance = DistanceSqr(group[i]->GetPosition2D(), spot);
            // Equal distances go to the lower id, so the result of a tie does not depend on the
            // order the group came in.
            if (distance < bestDistance ||
                (distance == bestDistance && group[i]->GetID() < group[best]->GetID()))
            {
                best = i;
                bestDistance = distance;
            }
        }
        std::swap(group[k], group[best]);
    }
}

// The distances are squared, in the list and in the sum: members 3 and 4 units off their spots
// give 9 + 16 = 25. A sum of 0 with an empty list means that nothing was measured, while members
// exactly on their spots are listed with 0.
float SumSpotDistances(const Squad& squad, SpotDistances& out)
{
    out.clear();
    const SquadFormationExt* extension = SquadFormationExt::OfSquad(&squad);
    const FormationBag* formation = extension != nullptr ? extension->GetFormation() : nullptr;
    if (formation == nullptr || !extension->GetPreserveFormationSpots() || g_World == nullptr)
    {
        return 0.0f;
    }
    const float angle = extension->GetFormationAngle();
    const Math::Vector3f position = GetSquadPosition(squad);
    const Math::Vector2f origin = FormationOrigin({position.x, position.z}, *formation, angle);
    float sum = 0.0f;
    for (uint32_t id : squad.GetMemberIDs())
    {
        const Entity* member = g_World->GetEntityFromID(id);
        const ElementExt* record = member != nullptr ? ElementExt::Of(*member) : nullptr;
        if (record == nullptr || record->GetPreferredSpot() == -1)
        {
            continue;
        }
        const float distance = DistanceSqr(
            member->GetPosition2D(),
            FormationSpotPosition(origin, *formation, record->GetElementID(),
                                  static_cast<size_t>(record->GetPreferredSpot()), angle));
        out.emplace_back(member, distance);
        sum += distance;
    }
    return sum;
}

int32_t GetSquadSizeClass(const Entity& entity)
{
    const Squad* squad = GetEntitySquad(entity);
    const size_t members = squad != nullptr ? squad->GetMemberCount() : 0;
    // No squad or one member gives 1, two give 3, three or four give 5, and five or more give 7.
    return members < 2 ? 1 : members == 2 ? 3 : members <= 4 ? 5 : 7;
}

void CollectRecentAttackers(const Squad& squad, int32_t window, std::vector<const Entity*>& out)
{
    out.clear();
    if (g_World == nullptr)
    {
        return;
    }
    const auto add = [&out](uint32_t id)
    {
        const Entity* entity = g_World->GetEntityFromID(id);
        // Ids that no longer lead to an entity are dropped and repeated ones kept once, so an
        // enemy that attacked several times does not weigh more in the centroids.
        if (entity != nullptr && std::find(out.begin(), out.end(), entity) == out.end())
        {
            out.push_back(entity);
        }
    };
    const int64_t now = static_cast<int64_t>(g_World->GetTick());
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&squad);
    // The -1 has to be ruled out by itself: at tick 20 with a window of 40 it would pass as
    // recent, since 20 + 1 is below 40.
    if (behaviour != nullptr && behaviour->GetLastBeAttackedTime() != -1 &&
        now - behaviour->GetLastBeAttackedTime() <= window)
    {
        // Worked out in 64 bits and bounded before the cast, so a very large window cannot wrap
        // around. Tick 100 with a window of 40 asks for memories since 60.
        const int64_t since = std::max<int64_t>(now - window, std::numeric_limits<int32_t>::min());
        behaviour->GetAttackMemory().VisitMemories(static_cast<int32_t>(since), add);
    }
    const SquadScanRecord* scan = SquadScanRecord::Of(squad);
    // Close enemies are a fallback only: a single attacker found above keeps them all out.
    if (out.empty() && scan != nullptr)
    {
        for (uint32_t id : scan->GetCloseEnemies().GetIDs())
        {
            add(id);
        }
    }
}

bool GetEnemyCentroid2D(Math::Vector2f& out, const Squad& squad, int32_t window)
{
    std::vector<const Entity*> enemies;
    CollectRecentAttackers(squad, window, enemies);
    if (enemies.empty())
    {
        // On failure the output keeps its old value, so callers have to look at the result first.
        return false;
    }
    out = ComputeCentroid2D(enemies);
    return true;
}

bool GetEnemyCentroid3D(Math::Vector3f& out, const Squad& squad)
{
    constexpr int32_t kWindow = 40;
    std::vector<const Entity*> enemies;
    CollectRecentAttackers(squad, kWindow, enemies);
    if (enemies.empty())
    {
        return false;
    }
    Math::Vector3f sum{0.0f, 0.0f, 0.0f};
    for (const Entity* enemy : enemies)
    {
        sum = {sum.x + enemy->GetPosition().x, sum.y + enemy->GetPosition().y,
               sum.z + enemy->GetPosition().z};
    }
    // The list holds no nulls and is not empty here, so its size is the right divisor.
    const float inverse = 1.0f / static_cast<float>(enemies.size());
    out = {sum.x * inverse, sum.y * inverse, sum.z * inverse};
    return true;
}

// The unit vector from the point to the centroid of the enemies: centroid (13, 14) and point (10,
// 10) differ by (3, 4), length 5, which gives (0.6, 0.8).
bool GetDirectionToEnemies(int32_t window, const Squad& squad, Math::Vector2f& out,
                           const Math::Vector2f& point)
{
    Math::Vector2f centroid;
    if (!GetEnemyCentroid2D(centroid, squad, window))
    {
        return false;
    }
    const Math::Vector2f d{centroid.x - point.x, centroid.y - point.y};
    const float lengthSqr = d.x * d.x + d.y * d.y;
    // A centroid exactly on the point has no direction; the negated test also turns away a NaN.
    if (!(lengthSqr > 0.0f))
    {
        return false;
    }
    const float length = std::sqrt(lengthSqr);
    out = {d.x / length, d.y / length};
    return true;
}
