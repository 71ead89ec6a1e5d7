#pragma once

// The orders plan steps give single members, and the spot searches they share: a move at a
// speed, a jump, a facing, the member's footprint, a free standing spot near a goal that keeps
// clear of the cells reserved this update, and the game event of a chosen spot. Orders made
// inside the step go to the world's step list, as the squad states' orders do.

#include <cstdint>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"

class Entity;
class SpotReservationGrid;
struct JumpInfo;

namespace PlanOrders
{
// The game event of a member sent to a spot; its value is the cover object's id, 0 for a
// position.
constexpr int32_t kGameEventPlanSpot = 56;

// CMD_Move to the position with the speed multiplier.
void OrderMove(const Entity& member, const Math::Vector2f& destination, float speedMultiplier);
// CMD_Jump to the position with the jump settings; `meleeLeap` sets the jump data's first flag
// (the melee leap actions), the second (skip facing) stays clear.
void OrderJump(const Entity& member, const Math::Vector2f& destination, const JumpInfo& jump,
               bool meleeLeap);
// CMD_Face towards the position.
void OrderFace(const Entity& member, const Math::Vector3f& position);
// The member's pathfinding footprint in cells (1 without dimensions).
int32_t Footprint(const Entity& member);
// Marks the destination's cell with the member's footprint.
void Reserve(SpotReservationGrid& grid, const Entity& member, const Math::Vector2f& destination);
// The pathfinder's spiral search from the goal's cell for a cell where the member's footprint
// has room and which the grid has not reserved; false with the goal's cell centre when none.
bool FindFreeSpotNear(const Entity& member, const Math::Vector2f& goal,
                      const SpotReservationGrid& grid, Math::Vector2f& out);
// The spot event for the member (its squad's player), naming the cover object when there is
// one.
void SendSpotEvent(const Entity& member, uint32_t coverObjectID);
// The world position of a ground point (height 0, as plan moves are planned on the ground).
Math::Vector3f Ground(const Math::Vector2f& point);
}  // namespace PlanOrders
