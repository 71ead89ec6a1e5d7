/*
 * Filters and ranks the cover spots offered to one entity. The constructor looks up how safe the
 * entity's present ground is, Score turns a usable spot into a safety and a distance-weighted
 * value, and IsBetter compares two such scores. The cover table is held by reference, so it must
 * outlive the predicate.
 */
#include "game/gamemod/simulation/squadmove/squadcoverpred.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/cover/coverqueries.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"

SquadCoverPred::SquadCoverPred(const Entity& entity, const Math::Vector2f& centre,
                               const CoverExtInfo& info, float searchRadius)
    : m_entityID(entity.GetID()),
      m_centre(centre),
      m_info(info),
      m_searchRadius(searchRadius),
      m_currentSafety(0.0f)
{
    const CoverQueries* queries = CoverQueries::Installed();
    m_currentSafety = GetSafety(queries != nullptr ? queries->GetCoverTypeAt(entity.GetPosition2D())
                                                   : CoverQueries::kNoCover);
}

float SquadCoverPred::GetSafety(int32_t coverType) const
{
    return coverType >= 0 && static_cast<size_t>(coverType) < m_info.entries.size()
               ? m_info.entries[static_cast<size_t>(coverType)].safetyValue
               : 0.0f;
}

bool SquadCoverPred::IsUsableCoverSpot(const CoverSpot& candidate, float safety,
                                       uint32_t reservingEntityID) const
{
    // Ground of safety 0 passes only when the entity now stands on negative safety; negative spots
    // never pass.
    if (safety < 0.0f || (safety == 0.0f && m_currentSafety >= 0.0f))
    {
        return false;
    }
    // A spot off the map counts as reserved: it is never chosen.
    const PathCell cell =
        GroundDynamicsUtils::WorldToCell(candidate.position.x, candidate.position.y);
    if (!GroundDynamicsUtils::IsCellInsideGrid(cell) ||
        (reservingEntityID != 0 && reservingEntityID != m_entityID))
    {
        return false;
    }
    return Math::Length(candidate.position - m_centre) <= 2.0f * m_searchRadius;
}

bool SquadCoverPred::Score(const CoverSpot& candidate, uint32_t reservingEntityID,
                           CoverSpotManager::Score& out) const
{
    const float safety = GetSafety(candidate.coverID);
    if (!IsUsableCoverSpot(candidate, safety, reservingEntityID))
    {
        return false;
    }
    out.safety = safety;
    // Distance costs 0.01 per unit: safety 1 at 30 units gives 0.7 and loses to safety 0.8 at 5
    // units, 0.75.
    out.value = safety - 0.01f * Math::Length(candidate.position - m_centre);
    return true;
}

bool SquadCoverPred::IsBetter(const CoverSpotManager::Score& a,
                              const CoverSpotManager::Score& b) const
{
    // Positive safety wins whatever the distance: 0.1 at 50 units (value -0.4) beats 0 at the
    // centre (value 0). Equal values are better in neither direction.
    if (a.safety > 0.0f && b.safety <= 0.0f)
    {
        return true;
    }
    if (a.safety <= 0.0f && b.safety > 0.0f)
    {
        return false;
    }
    return a.value > b.value;
}
