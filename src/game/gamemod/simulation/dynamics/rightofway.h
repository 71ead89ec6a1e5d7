#pragma once

// The right of way. Units do not path around the units in their way: a moving unit whose
// right-of-way priority is above 1 asks the entities on its route ahead (within its look-ahead
// distance) to step aside, and those standing where it will stop to leave a circle around that
// spot, with a move-aside order (CMD_Evacuate, flag-and-target data: the pusher's priority and the
// destination). It slows down for 8 ticks when an enemy is among them. Pushes are sent in id
// order of the pushed entities, on behalf of each pushed entity's owner, inside the simulation
// step. The evacuate action pushes entities out of a radius the same way.
//
// Look-ahead distance: the larger of the entity's half diagonal + 3 and the pathfinding tuning's
// "right_of_way_lookahead_seconds" x the larger of its current and its maximum speed.

#include <cstdint>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"

class Entity;
class Player;
class PropertyBagGroup;

namespace RightOfWay
{
// Game event of a push: the pusher's owner, the pusher, the pushed entity (as the value).
constexpr int32_t kGameEventEntityPushed = 43;

// For ground dynamics: the right-of-way override when set (0 or more), else the dynamics'
// priority. For other entities the blueprint's: 3 with melee right of way, or without melee data
// for a footprint of 5 cells or more; else 1.
int32_t GetRightOfWayPriority(const Entity& entity);

// The step the states run for a unit whose priority is above 1: for ground dynamics the route
// ahead is sampled and cleared (RightOfWayStep); a building clears its site (ClearBuildingSite
// for its blueprint, position and heading, and owner); other dynamics push nothing.
void DoRightOfWay(Entity& entity);
// Clears the site of a building of the blueprint at the transform for the player: kSiteClear when
// nothing stands on its footprint cells (the occupancy grid's ground layer); kSiteBlocked when
// one of those entities will not leave (no controller, no moving extension or one switched off,
// no ground or flight dynamics, or hostile to the player; nobody is asked then); otherwise every
// one of them is sent out of a circle of the footprint box's half diagonal + 3 around the
// transform's position with priority 0x7FFFFFFE and no pusher, and kSiteCleared.
enum SiteResult : int32_t
{
    kSiteClear = 0,
    kSiteBlocked = 1,
    kSiteCleared = 2,
};
constexpr int32_t kBuildingSitePriority = 0x7FFFFFFE;
SiteResult ClearBuildingSite(const PropertyBagGroup& blueprint, const Math::Matrix43f& transform,
                             const Player* player);

// The route points (the position, then the path's points within the look-ahead distance, the
// last one cut at that distance) and the stop points (the position when standing still, the path
// points flagged stop or hold within the distance, and the path's end when the walk used the
// path up). Exposed for tests.
struct RouteAhead
{
    std::vector<Math::Vector2f> route;
    std::vector<Math::Vector2f> stops;
};
float LookAheadDistance(const Entity& entity);
bool SampleRouteAhead(const Entity& entity, RouteAhead& out);

// One step for a ground mover: sample, push (CheckPathAhead), and slow down when blocked by an
// enemy. The mover is taken out of the occupancy grid while its own footprint is tested.
void RightOfWayStep(Entity& entity);
// Pushes what stands on the route and at the stops; true when an enemy of the mover's owner is
// among them (false for a crusher unless the tuning slows crushers down too).
bool CheckPathAhead(Entity& entity, const RouteAhead& ahead);

// Where a pushed entity goes: beside the line from `lineStart` along `direction` (its half
// diagonal + `extra` off the line, and 2 forward), or straight away from `lineStart` without a
// direction; kept inside the world for its pathfinding size.
Math::Vector3f PointBesideLine(const Math::Vector2f& lineStart, const Entity& entity,
                               const Math::Vector2f& direction, float extra);
// Its half diagonal + `radius` from the centre, on the line from the centre through it ((0, 1)
// when it stands on the centre); kept inside the world.
Math::Vector3f PointOutsideCircle(const Entity& entity, const Math::Vector2f& centre, float radius);

// The move-aside order. An entity evacuating already only takes the new destination, when the
// priority is at least its own; one in an ability not yet activated or jumping is left alone.
// With a pusher the push event (kGameEventEntityPushed) is sent.
void IssueMoveAside(const Math::Vector3f& destination, Entity& entity, int32_t priority,
                    const Entity* pusher);
// The evacuate action's push: out of the circle when the entity stands within it, with the
// tuning's "evacuate_action_right_of_way_priority".
void MoveAsideIfWithin(const Math::Vector2f& centre, Entity& entity, float radius);

// The cells of the square that the entity's stops clear: max(2, trunc(half diagonal + 0.5) + 1).
int32_t EntityFootprintCells(const Entity& entity);
}  // namespace RightOfWay
