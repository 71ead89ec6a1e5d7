/*
 * Packs the figures of one hit into a record and applies that record to a victim. The health
 * extension is looked up first, because without it neither the resistance nor the resolution can
 * run. The resolved hit, not the record, then drives the extreme kill, the change of health and
 * the squad's courage loss, in that order.
 */
#include "game/gamemod/simulation/actions/hitdamagerecord.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/combat/extremedeath.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/hitresolution.h"

HitDamageRecord BuildDamageRecord(const WeaponDamageBag* damageType, float damage,
                                  float courageDamage, bool simulatesWeaponHit, Entity* attacker,
                                  std::span<const ExtremeDeathExtInfo::KillChoice> extremeKills)
{
    HitDamageRecord record;
    record.damageType = damageType;
    record.damage = damage;
    record.courageDamage = courageDamage;
    record.simulatesWeaponHit = simulatesWeaponHit;
    record.attacker = attacker;
    record.extremeKills = extremeKills;
    return record;
}

float ApplyDamageRecord(const HitDamageRecord& record, Entity& victim, int32_t deathKind)
{
    EntityController* controller = victim.GetController();
    auto* health =
        controller != nullptr ? ExtensionCast<HealthExt*>(controller->QI(EXTID_Health)) : nullptr;
    if (health == nullptr)
    {
        return 0.0f;
    }
    HitResult hit;
    // Only the hit points are scaled: 50 damage at a factor of 0.5 goes in as 25, while the
    // courage damage is passed on unscaled.
    ResolveActionHit(hit,
                     record.damage * health->GetDamageResistances().DamageFactor(record.damageType),
                     record.courageDamage, record.simulatesWeaponHit, record.attacker, &victim,
                     record.extremeKills);
    StartExtremeKill(victim, hit.extremeKill, record.attacker);
    // The sign after resolution decides: a result of -15 on an entity with 40 hit points sets 55.
    if (hit.damage < 0.0f)
    {
        // Negative damage heals (set-HP hits and plain negative amounts); the damage chain
        // only ever takes hit points away.
        health->SetHealth(health->GetHealth() - hit.damage);
    }
    else if (victim.IsAliveAndSpawned())
    {
        // An entity that is not alive and spawned skips this call, yet the amount is still
        // returned and the courage step below still runs.
        health->ApplyDamage(hit.damage, deathKind, record.attacker, nullptr);
    }
    if (!IsEntitySquadInHold(&victim))
    {
        if (SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(GetEntitySquad(victim)))
        {
            behaviour->ApplyCourageDamage(hit.courageDamage);
        }
    }
    return hit.damage;
}
