#pragma once

// One hit as the damage actions hand it to an entity's health: its damage type, the hit point
// and courage amounts, whether it stands for a weapon hit, and who dealt it. Applying scales the
// damage by the victim's resistance to the type and takes it from the hit points.

#include <cstdint>

class Entity;
class WeaponDamageBag;

struct HitDamageRecord
{
    const WeaponDamageBag* damageType = nullptr;
    float damage = 0.0f;
    float courageDamage = 0.0f;
    bool simulatesWeaponHit = false;
    Entity* attacker = nullptr;
};

HitDamageRecord BuildDamageRecord(const WeaponDamageBag* damageType, float damage,
                                  float courageDamage, bool simulatesWeaponHit, Entity* attacker);
// Scales the damage by the victim's resistance to its type (a resistance total above 1 makes the
// entity immune, it does not heal it) and hands it to the health extension's damage chain with
// the death kind; the damage handed on. A negative damage heals instead, never above the maximum.
// An entity without a health extension takes nothing (0).
float ApplyDamageRecord(const HitDamageRecord& record, Entity& victim, int32_t deathKind);
