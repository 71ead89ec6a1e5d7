#pragma once

// One hit as the damage actions hand it to an entity: its damage type, the hit point and courage
// amounts, whether it stands for a weapon hit, who dealt it and the extreme kills it may end in.
// Applying scales the damage by the victim's resistance to the type, resolves it as an action
// hit and hands the outcome to the victim's health and its squad's courage.

#include <cstdint>
#include <span>

#include "game/gamemod/simulation/propertybags/extremedeathextinfo.h"

class Entity;
class WeaponDamageBag;

struct HitDamageRecord
{
    const WeaponDamageBag* damageType = nullptr;
    float damage = 0.0f;
    float courageDamage = 0.0f;
    bool simulatesWeaponHit = false;
    Entity* attacker = nullptr;
    // The action's own list: a record lives only for the one hit its action hands out.
    std::span<const ExtremeDeathExtInfo::KillChoice> extremeKills;
};

HitDamageRecord BuildDamageRecord(const WeaponDamageBag* damageType, float damage,
                                  float courageDamage, bool simulatesWeaponHit, Entity* attacker,
                                  std::span<const ExtremeDeathExtInfo::KillChoice> extremeKills);
// Scales the damage by the victim's resistance to its type (a resistance total above 1 makes the
// entity immune, it does not heal it) and resolves the hit (ResolveActionHit; the victim's
// damage modifiers only for a simulated weapon hit). A kill that the resolution turns into an
// extreme kill starts it; the damage goes to the health extension's damage chain with the death
// kind (a negative damage heals instead, never above the maximum); the victim's squad, unless it
// is in a hold, loses the courage damage. Answers the damage handed on. An entity without a
// health extension takes nothing (0).
float ApplyDamageRecord(const HitDamageRecord& record, Entity& victim, int32_t deathKind);
