#pragma once

// Placing a squad's members on the spots of a formation around a destination, element by
// element: each element leader goes to its element's anchor, turned to the move's direction
// and moved to a point it can reach, the squad leader first (its reachable destination moves
// the whole layout); each follower goes to the next spot of its element relative to where its
// leader was placed, surplus members gathering on their leader's spot. With a cover search
// radius each member (the squad leader only when asked and its destination was reached) takes
// a cover spot near its spot when one is found; otherwise its spot is jittered by up to 0.25
// each way ('FRMU', two draws) when jitter is on. A placed member's footprint is marked, and a
// later member whose point falls on a marked cell takes the nearest free cell instead. Members
// without ground or flight dynamics keep their positions. Simulation thread.
//
// Angles are measured from +y (world z) towards +x; a formation-space offset (x, y) turns by
// theta to (x cos + y sin, -x sin + y cos).

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/math/vector.h"

class Entity;
class FormationBag;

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

// The element-anchored placement of the members around `destination` facing `direction`.
void PlaceFormationByElements(const Math::Vector2f& destination,
                              const std::vector<const Entity*>& members,
                              const FormationBag& formation, const Math::Vector2f& direction,
                              bool coverForSquadLeader, float coverSearchRadius, bool jitter,
                              FormationPlacement& output);
