/*
 * Turns a cover query into a predicate for the cover-spot manager: Score rejects or grades a
 * candidate and IsBetter ranks two grades. FindCoverSpot searches at most twice with the same
 * predicate and writes the winner into the caller's query; when both searches fail, the result
 * fields keep their earlier values. The predicate holds references to the query and the member, so
 * both must outlive the search.
 */
#include "game/gamemod/simulation/plans/coverspotsearch.h"

#include "engine/corvane/entity/entity.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/cover/coverspotmanager.h"
#include "game/gamemod/simulation/plans/planmemberorders.h"
#include "game/gamemod/simulation/plans/spotreservationgrid.h"

namespace
{
constexpr float kRadiansToDegrees = 57.29578f;

class PlanCoverPred final : public CoverSpotManager::ComparePred
{
public:
    PlanCoverPred(const CoverSpotQuery& query, const Entity& member, const Math::Vector2f& origin)
        : m_query(query), m_member(member), m_origin(origin)
    {
        const Math::Vector3f t = query.target.GetPosition();
        // Distances and angles are measured on the ground plane: world x and z become x and y
        // here, so a y below is a world z.
        m_targetPos = Math::Vector2f{t.x, t.z};
    }

    bool Score(const CoverSpot& candidate, uint32_t /*reservingEntityID*/,
               CoverSpotManager::Score& out) const override
    {
        const Math::Vector2f p = candidate.position;
        if (m_query.reservations != nullptr &&
            m_query.reservations->IsAnyReserved(SpotReservationGrid::CellOf(p.x, p.y),
                                                PlanOrders::Footprint(m_member)))
        {
            return false;
        }
        const Math::Vector2f fromTarget{p.x - m_targetPos.x, p.y - m_targetPos.y};
        const float distanceSqr = fromTarget.x * fromTarget.x + fromTarget.y * fromTarget.y;
        // Squared lengths are compared to spare a square root. A spot exactly at the minimum is
        // kept: for an offset of (3, 4) and a minimum of 5, 25 is not below 25.
        if (distanceSqr < m_query.minDistanceToTarget * m_query.minDistanceToTarget)
        {
            return false;
        }
        if (m_query.halfAngleDegrees < 180.0f && !WithinAngle(fromTarget))
        {
            return false;
        }
        if (m_query.requireLineOfSight &&
            !CheckLineOfFireFromPosition(m_query.target, &m_member, PlanOrders::Ground(p)))
        {
            return false;
        }
        const float dx = p.x - m_origin.x;
        const float dz = p.y - m_origin.y;
        // Safety only separates cover from no cover, and value is the squared distance to the
        // search point, where smaller is better.
        out.safety = candidate.type == CoverSpot::kNoCover ? 0.0f : 1.0f;
        out.value = dx * dx + dz * dz;
        return true;
    }
    bool IsBetter(const CoverSpotManager::Score& a, const CoverSpotManager::Score& b) const override
    {
        // Cover outranks nearness: a covered spot 10 away (1, 100) beats an uncovered one 2 away
        // (0, 4). Distance decides only between spots of equal safety.
        return a.safety != b.safety ? a.safety > b.safety : a.value < b.value;
    }

private:
    bool WithinAngle(const Math::Vector2f& fromTarget) const
    {
        // Both vectors start at the target, so the angle is the one seen from there. For an axis
        // of (10, 0) and a spot at (5, 5) it is 45 degrees, which passes a half-angle of 60 and
        // fails one of 30.
        const Math::Vector2f axis{m_origin.x - m_targetPos.x, m_origin.y - m_targetPos.y};
        const float a = Numbrel::Sqrt(axis.x * axis.x + axis.y * axis.y);
        const float b = Numbrel::Sqrt(fromTarget.x * fromTarget.x + fromTarget.y * fromTarget.y);
        // A search point or spot that lies on the target has no direction, so it is accepted; this
        // also keeps the division below from dividing by zero.
        if (a <= 0.0f || b <= 0.0f)
        {
            return true;
        }
        float cosine = (axis.x * fromTarget.x + axis.y * fromTarget.y) / (a * b);
        // Rounding can push the quotient slightly past 1 or -1, where the arc cosine is undefined.
        cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
        return Numbrel::Acos(cosine) * kRadiansToDegrees <= m_query.halfAngleDegrees;
    }

    const CoverSpotQuery& m_query;
    const Entity& m_member;
    Math::Vector2f m_origin;
    Math::Vector2f m_targetPos;
};
}  // namespace

int32_t FindCoverSpot(CoverSpotQuery& query, const Entity& member, const Math::Vector2f& origin)
{
    const CoverSpotManager* manager = CoverSpotManager::Installed();
    // Written as a negation so that a NaN radius is turned away along with zero and negative ones.
    if (manager == nullptr || !(query.radius > 0.0f))
    {
        return 1;
    }
    const PlanCoverPred pred(query, member, origin);
    ScratchVector<CoverSpot> found;  // lent: every formation lay-out searches for its members
    if (!manager->FindObjectCoverSpots(origin, query.radius, pred, 1, found.Get()) || found.empty())
    {
        // Entries left by the object search must not be taken for terrain results.
        found.Get().clear();
        if (!manager->FindTerrainCoverSpots(origin, query.radius, pred, 1, found.Get()) ||
            found.empty())
        {
            return 1;
        }
    }
    query.spot = found[0].position;
    query.coverEntityID = found[0].objectEntityID;
    return 0;
}
