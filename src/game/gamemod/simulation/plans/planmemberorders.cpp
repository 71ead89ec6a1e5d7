/*
 * Builds commands for single members and finds them places to stand. Move and jump orders each
 * make a one-entity command, pack their data into it and queue it with the world; if a stage fails
 * or there is no world, the order is dropped and the caller is not told. Spots are worked out in
 * cells: Reserve marks the caller's grid and FindFreeSpotNear consults it, so a step that places
 * several members has to reserve each chosen spot before searching for the next.
 */
#include "game/gamemod/simulation/plans/planmemberorders.h"

#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/plans/spotreservationgrid.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/statemove.h"

namespace
{
constexpr int32_t kFreeSpotRings = 6;

// The world centre of a cell of the pathfinding grid (the inverse of its cell rule).
Math::Vector2f CellCentre(const PathCell& cell)
{
    // The grid is centred on the world origin with cells one unit wide, and the half added below
    // moves from a cell's corner to its middle. With a width of 100, cell 0 gives -49.5 and cell
    // 50 gives 0.5.
    const float halfWidth = static_cast<float>(GroundDynamicsUtils::GetGridWidth()) * 0.5f;
    const float halfHeight = static_cast<float>(GroundDynamicsUtils::GetGridHeight()) * 0.5f;
    return Math::Vector2f{static_cast<float>(cell.x) + 0.5f - halfWidth,
                          static_cast<float>(cell.y) + 0.5f - halfHeight};
}

void Queue(WorldCommand& command)
{
    if (g_World != nullptr)
    {
        g_World->QueueStepCommand(command);
    }
}
}  // namespace

namespace PlanOrders
{
Math::Vector3f Ground(const Math::Vector2f& point)
{
    return Math::Vector3f{point.x, 0.0f, point.y};
}

void OrderMove(const Entity& member, const Math::Vector2f& destination, float speedMultiplier)
{
    std::optional<WorldCommand> command = MakeEntityGroupCommand(CMD_Move, {member.GetID()});
    if (!command)
    {
        return;
    }
    Target target;
    target.SetPosition(Ground(destination));
    MoveTarget record = InitMoveTarget(target);
    // Set after InitMoveTarget, so that the initial values cannot overwrite the caller's
    // multiplier.
    record.speedMultiplier = speedMultiplier;
    // A command whose data did not pack is never queued, so no move goes out without its target.
    if (PackMoveTarget(*command, record))
    {
        Queue(*command);
    }
}

void OrderJump(const Entity& member, const Math::Vector2f& destination, const JumpInfo& jump,
               bool meleeLeap)
{
    std::optional<WorldCommand> command = MakeEntityGroupCommand(CMD_Jump, {member.GetID()});
    if (!command)
    {
        return;
    }
    JumpData data;
    data.target.SetPosition(Ground(destination));
    data.jumpInfo = jump;
    data.useMeleeLeapActions = meleeLeap;
    if (PackCustomData(*command, data))
    {
        Queue(*command);
    }
}

void OrderFace(const Entity& member, const Math::Vector3f& position)
{
    OrderEntityGroupFace({member.GetID()}, position);
}

int32_t Footprint(const Entity& member)
{
    return GroundDynamicsUtils::GetBlueprintPathSize(member.GetBlueprint());
}

void Reserve(SpotReservationGrid& grid, const Entity& member, const Math::Vector2f& destination)
{
    grid.Mark(SpotReservationGrid::CellOf(destination.x, destination.y), Footprint(member));
}

bool FindFreeSpotNear(const Entity& member, const Math::Vector2f& goal,
                      const SpotReservationGrid& grid, Math::Vector2f& out)
{
    const PathCell origin = SpotReservationGrid::CellOf(goal.x, goal.y);
    const int32_t footprint = Footprint(member);
    // The first cell that passes wins, so the order of the spiral offsets decides which spot is
    // preferred.
    for (const PathCell& offset : GroundDynamicsUtils::SpiralOffsets(kFreeSpotRings))
    {
        const PathCell cell{origin.x + offset.x, origin.y + offset.y};
        // The reservation test comes first, so ClaimFootprint is not called for a cell that
        // another member has reserved in this grid.
        if (grid.IsAnyReserved(cell, footprint) ||
            !GroundDynamicsUtils::ClaimFootprint(member, cell, footprint))
        {
            continue;
        }
        // The answer is a cell centre, not the exact goal. The spot is not marked in the grid
        // here; that is left to the caller through Reserve.
        out = CellCentre(cell);
        return true;
    }
    // The point is filled in on failure too, but it has passed neither test, so callers must look
    // at the return value before treating it as free.
    out = CellCentre(origin);
    return false;
}

void SendSpotEvent(const Entity& member, uint32_t coverObjectID)
{
    GameEventSys* events = GameEventSys::Instance();
    // The world is needed as well as the event system, because the event carries the owning
    // player, looked up from the member's owner id.
    if (events == nullptr || g_World == nullptr)
    {
        return;
    }
    events->SendEvent(EntityGameEvent(kGameEventPlanSpot,
                                      g_World->GetPlayerFromID(member.GetOwnerID()), member.GetID(),
                                      coverObjectID));
}
}  // namespace PlanOrders
