#pragma once

// Lays out one destination per squad of a group move around the destination, turned towards
// the move's direction: the pattern's nodes breadth first, each at destination + scale x (x x
// right + y x forward), moved to the nearest point the first squad's first member can reach
// (the destination's ground position when it has no pathing data or none is found), spots
// outside the world dropped. Fewer positions than squads can result; the caller sends the
// others to the destination. A zero direction counts as (0, 0, 1). Without a pattern the list
// stays empty.

#include <vector>

#include "engine/math/vector.h"

class DestinationFormation;
class Squad;

void LayoutDestinationFormation(const std::vector<const Squad*>& squads,
                                const DestinationFormation* pattern,
                                const Math::Vector3f& direction, const Math::Vector3f& destination,
                                std::vector<Math::Vector3f>& out);

// The direction a group move faces: towards the facing target when it has one, else from the
// squads' centre to the destination; (0, 0, 1) when that is zero.
Math::Vector3f GroupMoveDirection(const std::vector<const Squad*>& squads,
                                  const Math::Vector3f& destination, const Math::Vector3f* facing);
