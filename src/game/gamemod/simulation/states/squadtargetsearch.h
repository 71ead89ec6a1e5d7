#pragma once

// How a squad picks an enemy by itself: the combat state looking for its next victim, an idle
// squad that is shot at, an attack-move and a melee fight. The search gathers the enemies the
// squad could attack now, then picks one of them by one of two rules: the combat tuning's
// priority table (the weapon's family against the enemy's armour type), or a weighted score
// of distance, weapon effectiveness, melee engagement, facing and modifiers.
//
// Order: candidates are gathered in a fixed order (the squad's close enemies as the controller
// keeps them, then its two combat memories oldest first, then the members of the combat
// state's target squad) and appended once each; the pick rules walk them in that order. On
// equal priorities the first candidate stays (unless a later one belongs to the preferred
// squad); on equal weighted scores the later candidate wins. Nothing here draws or writes.
// Simulation thread.

#include <cstdint>
#include <vector>

#include "engine/corvane/target/target.h"

class Entity;
class Squad;
class WeaponBag;

// The low two bits of the search flags.
enum SquadTargetMode : int32_t
{
    kTargetMelee = 1,       // within the melee leash, fought hand to hand
    kTargetPriority = 2,    // within weapon range, by the priority table
    kTargetAttackMove = 3,  // the melee rule in the melee stance, else the priority rule
};

// The squad's next target: nothing for mode 0, and in the melee mode nothing unless the squad
// is in the melee stance or under melee attack. The pick is an entity target when the squad
// fights single entities (the melee flag, a first member of path size 2 or more and the melee
// stance) or the entity has no squad; else a target at the entity's squad.
Target FindSquadTarget(const Squad& squad, int32_t flags, const Squad* preferred);
// A melee target for one member of a fighting squad: the melee candidates of its squad less
// the targets its melee extension ignores, chosen with ChooseMeleeTarget (no spread).
Target FindNearestMeleeTarget(const Entity& entity);
// ChooseBestTarget for that one entity with the engagement flag; an entity target or nothing.
Target ChooseMeleeTarget(bool spread, const Entity& entity, const std::vector<Entity*>& candidates);

// Building blocks
// Appends the enemies the squad could attack now (see AddTargetCandidate). Radius: the melee
// leash with the melee flag, the longest weapon range with the priority flag (the larger of
// both); the close enemies are taken unlimited with the priority flag.
void GatherTargetCandidates(std::vector<Entity*>& out, const Squad& squad, int32_t flags);
// The squad may aim at the entity: its exclusive target allows it, set-up weapons can engage
// it, and some member with a current weapon may auto-target it (auto-targetable, a valid
// attack target with an owner, the shot can be taken, its hold lets it be attacked, and a
// concealed member's weapon scores it at least the reveal threshold), both in the same hold
// when the entity's squad is held.
bool CanSquadAttackEntity(const Squad& squad, const Entity& entity);
// The candidate of the highest priority of the attackers' priority weapon against its armour
// type; the first of equal priorities unless a later one belongs to `preferred`. Null when
// there is no candidate; the only candidate without any test.
Entity* ChooseTargetByPriority(const std::vector<Entity*>& candidates,
                               const std::vector<Entity*>& attackers, const Squad* preferred);
// The candidate of the highest weighted score; the later of equal scores. Null when there is
// no candidate; the only candidate without any test.
Entity* ChooseBestTarget(const std::vector<Entity*>& candidates,
                         const std::vector<Entity*>& attackers, bool engagement, bool spread);
// The weapon's effectiveness against the entity for a damage of `damage`: the damage type's
// armour multiplier (1 outside its table), the cover or hold that protects the entity, 3 for
// the family's preferred unit type and 0.1 for a "non_threatening" unit. The damage itself
// without a weapon or a damage type, or without a type extension. The damage types keep no
// table by blueprint class, so that factor is 1.
float GetTargetPriorityScore(float damage, const WeaponBag* weapon, const Entity& entity);
