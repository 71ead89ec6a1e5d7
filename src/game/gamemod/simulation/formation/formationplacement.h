#pragma once

// Placing a squad's members on the spots of a formation around a destination, element by
// element: each element leader goes to its element's anchor, turned to the move's direction
// and moved to a point it can reach, the squad leader first (its reachable destination moves
// the whole layout); each follower goes to the next spot of its element relative to where its
// leader was placed, surplus members gathering on their leader's spot. With a cover search
// radius each member (the squad leader only when asked and its destination was reached) takes
// a cover spot near its spot when one is found; otherwise its spot is jittered by up to 0.25
// each way ('FRMU', two draws) when jitter is on. Points are reachable ones: the bounded precise
// search from the destination's cell (a follower's: its element leader's) towards the spot,
// keeping off the footprints of the members placed before (marked in a cell-marking grid laid on
// the destination), else the centre of that cell; on open land (no maps installed) the spot
// itself. Members without ground or flight dynamics keep their positions. Simulation thread.
//
// Angles are measured from +y (world z) towards +x; a formation-space offset (x, y) turns by
// theta to (x cos + y sin, -x sin + y cos).

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/math/vector.h"

class CellMarkGrid;
class Entity;
class FormationBag;
class Squad;

// The frame angle of a direction: arccos of its forward part, 2 pi minus that leftwards; (0, 1)
// for a direction of length 1e-6 or less.
float FormationFrameAngle(const Math::Vector2f& direction);
// A formation-space offset turned by the angle.
Math::Vector2f TurnFormationOffset(const Math::Vector2f& offset, float angle);

// The element leaders of a group (one per element id 0..3, each possibly null) and its squad
// leader: a member flagged squad leader (the first) takes its element's slot; others take an
// empty slot, or one whose member does not lead its element when they do. Without a flagged
// squad leader it is the member of the highest non-empty slot.
struct ElementLeaders
{
    std::array<const Entity*, 4> element{};
    const Entity* squad = nullptr;
};
ElementLeaders FindElementLeaders(const std::vector<const Entity*>& group);

// The destinations, sorted by entity id (one per member).
using FormationPlacement = std::vector<std::pair<uint32_t, Math::Vector2f>>;
// The entity's destination in the placement; `fallback` when it has none.
Math::Vector2f PlacedPointOf(const FormationPlacement& placement, uint32_t entityID,
                             const Math::Vector2f& fallback);

// The entry points: the members' own footprints lifted off the pathfinding grid meanwhile, the
// cell-marking grid laid on the destination's cell and cleared, then the element-anchored
// placement (jitter on) or the proximity placement.
void PlaceGroupByElements(const std::vector<Entity*>& group, const FormationBag& formation,
                          const Math::Vector2f& destination, const Math::Vector2f& direction,
                          bool coverForSquadLeader, float coverSearchRadius,
                          FormationPlacement& output);
void PlaceGroupByProximity(const std::vector<Entity*>& group, const FormationBag& formation,
                           const Math::Vector2f& destination, const Math::Vector2f& direction,
                           float coverSearchRadius, FormationPlacement& output);

// The element-anchored placement of members not yet in the world (they have no footprints to
// lift), over a fresh marking on the destination, without cover and without jitter, so that it
// draws nothing: the spawn lays its squads out with it.
void PlaceNewGroupByElements(const std::vector<const Entity*>& members,
                             const FormationBag& formation, const Math::Vector2f& destination,
                             const Math::Vector2f& direction, FormationPlacement& output);

// The element-anchored placement of the members around `destination` facing `direction`; each
// placed footprint is marked in `marking`.
void PlaceFormationByElements(const Math::Vector2f& destination,
                              const std::vector<const Entity*>& members,
                              const FormationBag& formation, const Math::Vector2f& direction,
                              bool coverForSquadLeader, float coverSearchRadius, bool jitter,
                              FormationPlacement& output, CellMarkGrid& marking);

// The proximity placement: the formation laid over the members where they stand, each member
// (nearest its nearest spot first; equal distances keep member order) takes the free spot of
// its element nearest to it, or its preferred spot while the squad's spot assignment is
// active, laid around the destination; every member that is not in cover is jittered.
void PlaceFormationByProximity(const Math::Vector2f& direction, const Math::Vector2f& destination,
                               const std::vector<const Entity*>& members,
                               const FormationBag& formation, float coverSearchRadius,
                               FormationPlacement& output, CellMarkGrid& marking);

// The frame origin of a formation placed with its spot centre on `centre`.
Math::Vector2f FormationOrigin(const Math::Vector2f& centre, const FormationBag& formation,
                               float angle);
// The world position of spot k of the element in the frame at `origin`.
Math::Vector2f FormationSpotPosition(const Math::Vector2f& origin, const FormationBag& formation,
                                     int32_t element, size_t k, float angle);
// The spot of the element's row nearest to `position` (ties keep the lower index) and its
// squared distance; (-1, the largest float) for an empty row.
struct NearestSpot
{
    int32_t index = -1;
    float distanceSqr = 0.0f;
};
NearestSpot FindNearestFormationSpot(const FormationBag& formation, int32_t element,
                                     const Math::Vector2f& origin, float angle,
                                     const Math::Vector2f& position);
// The member's spot offset (turned, relative to the frame): its preferred spot while the
// squad's spot assignment is active and the spot is free, else the free spot nearest to it;
// the taken spot joins `taken`. (0, 0) when every spot is taken.
Math::Vector2f ChooseFormationSpot(const Entity& member, const FormationBag& formation,
                                   const Math::Vector2f& origin, float angle,
                                   std::vector<int32_t>& taken, int32_t element);
// The mean ground position of the members; (0, 0) for none.
Math::Vector2f ComputeCentroid2D(const std::vector<const Entity*>& members);

// Arranges an element's group (its leader first, never moved) so that member k is the one
// nearest to spot k of the element's row, the formation laid over the squad's position facing
// `direction`; equal distances go to the lower entity id.
void OrderElementBySpots(std::vector<const Entity*>& group, const FormationBag& formation,
                         int32_t element, const Squad& squad, const Math::Vector2f& direction);

// Each member with a preferred spot and its squared distance to that spot, while the squad's
// formation keeps its spots (formation extension, preserve spots); returns the sum (0 and no
// entries otherwise).
using SpotDistances = std::vector<std::pair<const Entity*, float>>;
float SumSpotDistances(const Squad& squad, SpotDistances& out);

// 1 when the entity's squad has fewer than 2 members (or it has none), 3 for 2, 5 for 3 or 4,
// 7 for 5 or more.
int32_t GetSquadSizeClass(const Entity& entity);

// The squad's attackers remembered within the last `window` ticks (while its last attack lies
// within the window), else its close enemies; in memory order, each once.
void CollectRecentAttackers(const Squad& squad, int32_t window, std::vector<const Entity*>& out);
// The mean ground position of those enemies; false when there are none.
bool GetEnemyCentroid2D(Math::Vector2f& out, const Squad& squad, int32_t window);
// The same in three dimensions over the last 40 ticks.
bool GetEnemyCentroid3D(Math::Vector3f& out, const Squad& squad);
// The unit direction from the point to the enemies' centroid; false when there are no
// enemies or the centroid is the point.
bool GetDirectionToEnemies(int32_t window, const Squad& squad, Math::Vector2f& out,
                           const Math::Vector2f& point);
