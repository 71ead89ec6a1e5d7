#pragma once

// Area effects of weapons: the blow, shell or mine that damages and knocks back everything in
// its area around the impact, lets squads near it react, marks the ground and runs the
// blueprint's on-detonate actions; or, for a swept effect, the record the explosion manager
// advances tick by tick. Draws: the hit resolution's, 'PRAH' (the terrain-hit radius) and
// 'PRSO' (splat only: with a positive radius, the match's deformation switch on and a chance
// other than exactly 1). Whether a deformation manager or presentation is attached changes no
// draw. Simulation thread.

#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class Entity;
class ExplosionArea;
class Target;
class Weapon;
class WeaponBag;
struct TerrainHitInfo;

// The match switch of terrain deformation (on by default; a match setting, never whether a
// deformation manager is attached).
bool IsTerrainDeformationEnabled();
void SetTerrainDeformationEnabled(bool enabled);

// Sets the effect off; the id of the swept effect started, else 0. `manager` may be null (no
// sweep then). `weapon` may be null (a projectile): a swept effect then resolves its hits from
// the blueprint alone.
uint32_t TriggerAreaEffect(ExplosionArea* manager, const Math::Vector3f& centre, Entity* source,
                           Entity* directHit, Entity* attacker, const Math::Vector3f& origin,
                           const Math::Vector3f& direction, const Weapon* weapon,
                           const WeaponBag& weaponBag, const Target& aimTarget, bool hit,
                           bool showEffects);
// TriggerAreaEffect without a weapon, effects shown.
uint32_t ApplyAreaEffect(bool hit, const Target& aimTarget, ExplosionArea* manager,
                         const Math::Vector3f& centre, Entity* source, Entity* directHit,
                         Entity* attacker, const Math::Vector3f& origin,
                         const Math::Vector3f& direction, const WeaponBag& weaponBag);
// One entity's hit: resolved from the centre and the origin (from the blueprint without a
// weapon) and applied; nothing unless the entity is spawned and alive. An area hit always hits;
// a splash hit takes the area falloff, measured from the centre.
void ApplyAreaHit(bool area, Entity& entity, Entity* source, Entity* attacker,
                  const Math::Vector3f& centre, const Math::Vector3f& origin, const Weapon* weapon,
                  const WeaponBag& weaponBag, bool splash, bool showEffects);
// The weapon on the attacker's hardpoint `index` when its blueprint is `weaponBag`; else null.
const Weapon* FindHardpointWeapon(const Entity* attacker, int32_t index,
                                  const WeaponBag& weaponBag);
// The ground mark, the notices and the on-detonate actions of a terrain hit.
void ApplyTerrainHit(const TerrainHitInfo& info, const Math::Matrix43f& transform, Entity* source,
                     Entity* target, const Math::Vector3f& centre, const ActionList& actions,
                     bool deform);

// What the area effects hand to presentation, counted for the summary and tests.
struct AreaEffectCounts
{
    uint64_t explosions = 0;  // immediate effects set off
    uint64_t swept = 0;       // swept effects started
    uint64_t airbursts = 0;
    uint64_t groundEffects = 0;
    uint64_t terrainHits = 0;
    uint64_t reactions = 0;  // reaction commands issued
    uint64_t hits = 0;       // entities hit
    uint64_t kills = 0;      // hits that killed
};
const AreaEffectCounts& GetAreaEffectCounts();
void ResetAreaEffectCounts();
