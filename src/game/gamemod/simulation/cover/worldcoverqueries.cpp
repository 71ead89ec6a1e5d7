/*
 * Answers both cover queries by a lookup that may find nothing, in which case the answer is
 * kNoCover.
 */
#include "game/gamemod/simulation/cover/worldcoverqueries.h"

#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/cover/coverspotmanager.h"

int32_t WorldCoverQueries::GetEntityCoverType(const Entity& entity) const
{
    const CoverExt* cover = CoverExt::Of(entity);
    return cover != nullptr ? static_cast<int32_t>(cover->GetCoverType()) : kNoCover;
}

int32_t WorldCoverQueries::GetCoverTypeAt(const Math::Vector2f& position) const
{
    // Looked up on each call, so a change of the installed manager takes effect at once.
    const CoverSpotManager* spots = CoverSpotManager::Installed();
    return spots != nullptr ? spots->GetCoverTypeAt(position) : kNoCover;
}
