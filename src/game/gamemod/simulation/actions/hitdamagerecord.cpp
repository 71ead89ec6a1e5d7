#include "game/gamemod/simulation/actions/hitdamagerecord.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"

HitDamageRecord BuildDamageRecord(const WeaponDamageBag* damageType, float damage,
                                  float courageDamage, bool simulatesWeaponHit, Entity* attacker)
{
    HitDamageRecord record;
    record.damageType = damageType;
    record.damage = damage;
    record.courageDamage = courageDamage;
    record.simulatesWeaponHit = simulatesWeaponHit;
    record.attacker = attacker;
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
    const float damage =
        record.damage * health->GetDamageResistances().DamageFactor(record.damageType);
    if (damage < 0.0f)
    {
        // Negative damage heals (set-HP hits and plain negative amounts); the damage chain
        // only ever takes hit points away.
        health->SetHealth(health->GetHealth() - damage);
        return damage;
    }
    health->ApplyDamage(damage, deathKind, record.attacker, nullptr);
    return damage;
}
