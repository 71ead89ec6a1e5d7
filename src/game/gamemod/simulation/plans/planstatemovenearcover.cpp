/*
 * Looks for cover around the member's own position, judged against the plan target. Unlike
 * PlanStateMoveAway it has no free-spot fallback: without cover, FindDestination returns false and
 * leaves both outputs untouched.
 */
#include "game/gamemod/simulation/plans/planstatemovenearcover.h"

#include "engine/corvane/entity/entity.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/plans/coverspotsearch.h"
#include "game/gamemod/simulation/plans/planmemberorders.h"
#include "game/gamemod/simulation/plans/squadplanprocessor.h"
#include "game/gamemod/simulation/propertybags/squadplanstepinfos.h"

PlanStateSpotMove::MoveSettings PlanStateMoveNearCover::GetMoveSettings() const
{
    const auto& info = InfoAs<PlanStateMoveNearCoverInfo>();
    return MoveSettings{info.speedMin, info.speedMax, info.chanceToJump,
                        FourLetterID("MNJP").GetValue(), FourLetterID("MGRS").GetValue()};
}

bool PlanStateMoveNearCover::FindDestination(const Entity& member, Math::Vector2f& destination,
                                             uint32_t& coverObjectID)
{
    const auto& info = InfoAs<PlanStateMoveNearCoverInfo>();
    // Written as a negated comparison, so a negative or NaN radius is turned away as well as 0.
    if (!(info.coverSearchRadius > 0.0f))
    {
        return false;
    }
    CoverSpotQuery query;
    query.radius = info.coverSearchRadius;
    // The ring is twice the search radius: a radius of 8 gives 16.
    query.ringRadius = info.coverSearchRadius * 2.0f;
    query.target = GetProcessor().GetTarget();
    query.mode = 2;
    query.requireLineOfSight = !info.allowLeaveLOS;
    query.reservations = &GetProcessor().GetReservationGrid();
    // FindCoverSpot returns 0 when it has found a spot.
    if (FindCoverSpot(query, member, member.GetPosition2D()) != 0)
    {
        return false;
    }
    destination = query.spot;
    coverObjectID = query.coverEntityID;
    // Sent only once a spot is found, so a member that passes on causes no event.
    PlanOrders::SendSpotEvent(member, coverObjectID);
    return true;
}
