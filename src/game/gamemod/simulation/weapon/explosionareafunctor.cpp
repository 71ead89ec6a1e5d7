/*
 * Decides which entities an area effect may hit. Accept first drops entities without health, then
 * the attacker with its squad, then the source, and leaves the rest to IsValidAttackTarget; the
 * two static helpers derive its switches from the blueprint's friendlyMultiplier.
 */
#include "game/gamemod/simulation/weapon/explosionareafunctor.h"

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/actions/core/weaponareaeffect.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"

namespace
{
// GT_SINGLEPLAYER_CAMPAIGN (2) and GT_MULTIPLAYER_CAMPAIGN (8).
constexpr uint32_t kCampaignGameTypes = 0xa;
}  // namespace

// Keeps plain pointers, so the functor must not outlive the attacker or source.
ExplosionAreaFunctor::ExplosionAreaFunctor(bool checkRelationship, const Entity* attacker,
                                           const Entity* source, bool friendlyFire)
    : m_checkRelationship(checkRelationship),
      m_attacker(attacker),
      m_source(source),
      m_friendlyFire(friendlyFire)
{
}

bool ExplosionAreaFunctor::ChecksRelationship(const WeaponAreaEffect& effect)
{
    // A multiplier of 0 keeps the relationship check; 0.5 turns it off, so friends can be hit.
    return !(effect.friendlyMultiplier > 0.0f);
}

bool ExplosionAreaFunctor::IsFriendlyFire(const WeaponAreaEffect& effect)
{
    const ModTuning::CombatInfo* tuning = GetCombatInfo();
    // Any game type sharing a bit with the mask, such as 2 or 8, switches this off.
    return effect.friendlyMultiplier > 0.0f &&
           (ModMatchRules::Instance().GetGameType() & kCampaignGameTypes) == 0 &&
           tuning != nullptr && tuning->pvpFriendlyFireHack;
}

bool ExplosionAreaFunctor::Accept(const Entity* entity) const
{
    if (entity == nullptr || GetEntityHealthExtInfo(entity) == nullptr)
    {
        return false;
    }
    if (m_attacker != nullptr && !m_friendlyFire)
    {
        // Without the InvalidID test, an attacker in no squad would spare every other entity in no
        // squad.
        if (entity == m_attacker || (m_attacker->GetSquadID() != Squad::InvalidID &&
                                     entity->GetSquadID() == m_attacker->GetSquadID()))
        {
            return false;
        }
    }
    // Applies even with friendly fire on, unlike the attacker test above.
    if (entity == m_source)
    {
        return false;
    }
    // Judged from the source's side when there is one, otherwise from the attacker's.
    return IsValidAttackTarget(entity, m_source != nullptr ? m_source : m_attacker,
                               m_checkRelationship, false, false);
}

uint32_t ExplosionAreaFunctor::GetQueryMask() const
{
    // Every proxy: the health test is Accept's (a proxy's attribute bits may predate the health
    // extension of its entity).
    return CollisionSystem::kAllAttributes;
}

bool AcceptsEntity(const Entity* attacker, const Entity* source, const Entity* entity,
                   bool checkRelationship)
{
    return ExplosionAreaFunctor(checkRelationship, attacker, source, false).Accept(entity);
}
