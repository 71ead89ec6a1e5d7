/*
 * Filters the entities an area query yields for a targeted action, and derives from the same
 * validation a bit mask, so the query need not fetch entities the filter would refuse.
 */
#include "game/gamemod/mod/targetactionareafunctor.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "game/gamemod/mod/playermasks.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"
#include "game/gamemod/simulation/controllers/modgathercollisionattributes.h"

bool TargetActionAreaFunctor::Accept(const Entity* entity) const
{
    // Null is tested first because the flag test and SetEntity below both dereference the entity.
    if (entity == nullptr || !entity->HasEntityFlag(Entity::EF_Alive | Entity::EF_Spawned))
    {
        return false;
    }
    Target target;
    target.SetEntity(*entity);
    return m_validation.Check(m_owner, target);
}

uint32_t TargetActionAreaFunctor::GetQueryMask() const
{
    using Filter = TargetValidation::SimpleFilterType;
    const Player* player = IsOwnerValid(m_owner) ? m_owner.GetOwningPlayer() : nullptr;
    // Own, allied and enemy masks are relative to a player; without one, even a validation
    // restricted to them falls through to the tests below.
    if (player != nullptr)
    {
        if (m_validation.IsRestrictedTo(Filter::Own()))
        {
            return GetPlayerBit(player->GetID());
        }
        if (m_validation.IsRestrictedTo(Filter::Allied()))
        {
            return GetAllyPlayerMask(player);
        }
        if (m_validation.IsRestrictedTo(Filter::Enemy()))
        {
            return GetEnemyPlayerMask(player);
        }
    }
    if (m_validation.IsRestrictedTo(NonNeutralFilterType()))
    {
        return kAllPlayerBits;
    }
    if (m_validation.IsRestrictedTo(Filter::IsBuilding()))
    {
        return kStructureBits;
    }
    if (m_validation.IsRestrictedTo(Filter::HasHealthExt()))
    {
        return kHealthBits;
    }
    return kAllOtherBits;
}
