/*
 * Picks the retreat spot for members that stand too close to the plan target. BeginUpdate stores
 * the target's ground position, and FindDestination measures each member against it, so it relies
 * on BeginUpdate having run first. A false result means the member gets no move.
 */
#include "game/gamemod/simulation/plans/planstatemoveaway.h"

#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/plans/coverspotsearch.h"
#include "game/gamemod/simulation/plans/planmemberorders.h"
#include "game/gamemod/simulation/plans/squadplanprocessor.h"
#include "game/gamemod/simulation/propertybags/squadplanstepinfos.h"

PlanStateSpotMove::MoveSettings PlanStateMoveAway::GetMoveSettings() const
{
    const auto& info = InfoAs<PlanStateMoveAwayInfo>();
    return MoveSettings{info.speedMin, info.speedMax, info.chanceToJump,
                        FourLetterID("MAJP").GetValue(), FourLetterID("MGRS").GetValue()};
}

void PlanStateMoveAway::BeginUpdate()
{
    const Math::Vector3f t = GetProcessor().GetTarget().GetPosition();
    // The 2D ground plane is world x and z, so the y of every Vector2f here holds a world z.
    m_targetPos = Math::Vector2f{t.x, t.z};
}

bool PlanStateMoveAway::FindDestination(const Entity& member, Math::Vector2f& destination,
                                        uint32_t& coverObjectID)
{
    const auto& info = InfoAs<PlanStateMoveAwayInfo>();
    const Math::Vector2f p = member.GetPosition2D();
    const Math::Vector2f away{p.x - m_targetPos.x, p.y - m_targetPos.y};
    const float distance = sqrtf(away.x * away.x + away.y * away.y);
    if (distance >= info.distanceMin)
    {
        return false;
    }
    // The drawn distance is added to where the member stands, not measured from the target. With a
    // minimum of 10, a maximum of 16 and a draw of 0.5, d is 13, so a member 4 from the target
    // gets a goal 17 from it.
    const float d = info.distanceMin +
                    g_World->GetRand(FourLetterID("MAWY")) * (info.distanceMax - info.distanceMin);
    // Standing on the target: back along the plan's direction (from the target towards where
    // the squad stood).
    const Math::Vector2f back{-GetProcessor().GetDirection().x, -GetProcessor().GetDirection().y};
    // The test also keeps a zero distance out of the division.
    const Math::Vector2f unit =
        distance > 0.0f ? Math::Vector2f{away.x / distance, away.y / distance} : back;
    const Math::Vector2f goal{p.x + unit.x * d, p.y + unit.y * d};
    if (info.coverSearchRadius > 0.0f)
    {
        CoverSpotQuery query;
        query.radius = info.coverSearchRadius;
        query.ringRadius = info.coverSearchRadius * 2.0f;
        // The search is aimed at the goal, not at the plan target, and asks for no line of sight.
        query.target.SetPosition(PlanOrders::Ground(goal));
        query.mode = 2;
        query.requireLineOfSight = false;
        query.reservations = &GetProcessor().GetReservationGrid();
        if (FindCoverSpot(query, member, goal) == 0)
        {
            destination = query.spot;
            coverObjectID = query.coverEntityID;
            return true;
        }
    }
    // No cover was wanted or found, so 0 tells the caller that no cover object belongs to the
    // spot.
    coverObjectID = 0;
    return PlanOrders::FindFreeSpotNear(member, goal, GetProcessor().GetReservationGrid(),
                                        destination);
}
