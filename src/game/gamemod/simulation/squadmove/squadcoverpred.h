#pragma once

// How squad movement ranks cover spots for one entity around a search centre: a spot is usable
// when it is safe (safety above 0, or 0 while the entity's own ground is worse than open), not
// reserved by another entity, inside the map and within twice the search radius of the centre;
// safer classes win first, then nearness to the centre.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/cover/coverspotmanager.h"

class CoverExtInfo;
class Entity;

class SquadCoverPred : public CoverSpotManager::ComparePred
{
public:
    SquadCoverPred(const Entity& entity, const Math::Vector2f& centre, const CoverExtInfo& info,
                   float searchRadius);

    bool Score(const CoverSpot& candidate, uint32_t reservingEntityID,
               CoverSpotManager::Score& out) const override;
    bool IsBetter(const CoverSpotManager::Score& a,
                  const CoverSpotManager::Score& b) const override;

    float GetCurrentSafety() const { return m_currentSafety; }
    // The "safety_value" of the cover type in the entity's cover table; 0 outside it.
    float GetSafety(int32_t coverType) const;

private:
    bool IsUsableCoverSpot(const CoverSpot& candidate, float safety,
                           uint32_t reservingEntityID) const;

    uint32_t m_entityID;
    Math::Vector2f m_centre;
    const CoverExtInfo& m_info;
    float m_searchRadius;
    float m_currentSafety;
};
