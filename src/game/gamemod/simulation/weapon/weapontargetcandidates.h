#pragma once

// Weapon target selection: the enemies near a weapon's holder, scored by priority and sorted,
// and the best of them that the weapon may really shoot (auto-targetable, damageable by it and
// inside its firing arc); the scoring of a given target; and the small range tests of the squad
// states.
//
// Ties: candidates of equal score keep the order they were found in (std::stable_sort), which
// is the order of the squad's close-enemy group or of the collision query: nearest first, equal
// distances by ascending entity id. With default data every score is 0, so every machine picks
// the nearest enemy the weapon can shoot.
//
// Every random draw and control marker goes through the world's synchronised stream and log.
// Simulation thread.

#include <cstdint>
#include <utility>

#include "engine/base/smallvector.h"
#include "engine/corvane/target/target.h"

class Entity;
class Squad;
class Weapon;

// Entity and squad modifiers of the target priority.
constexpr uint32_t kTargetPriorityModifier = 41;
constexpr uint32_t kTargetPrioritySquadModifier = 6;

// The candidates of one search, scored in the order they were found.
class WeaponTargetCandidates
{
public:
    static constexpr uint32_t kInlineCandidates = 64;
    using Pair = std::pair<float, Entity*>;

    WeaponTargetCandidates(const Weapon& weapon, const Target& requested);

    // Appends the entity with its score when it passes the candidate rules (none passes for a
    // shooting weapon whose holder takes the cover of an object that forbids shooting from it).
    void Consider(Entity* entity);
    // The first candidate, by score and then by discovery, that the weapon may auto-target,
    // can damage and has inside its firing arc; null when none.
    Entity* PickBest();
    const ast::smallvector<Pair, kInlineCandidates>& GetPairs() const { return m_pairs; }

private:
    ast::smallvector<Pair, kInlineCandidates> m_pairs;
    const Entity* m_holder;
    const Weapon& m_weapon;
    Target m_requested;
};

// The target the weapon should shoot: for a requested position, the position when the weapon
// may attack the ground (score 0), else nothing (score -1); the answer is true either way.
// Otherwise the best enemy near the holder (true) or nothing (false, score -1). False for a
// null weapon.
bool FindWeaponTarget(const Target& requested, const Weapon* weapon, Target& outTarget,
                      float& outScore);
// The score of a position (0), an entity, or the best member of a squad (named in `outTarget`).
bool ScoreWeaponTarget(float& outScore, const Weapon* weapon, const Target& target,
                       Target& outTarget);
// The target priority after modifiers, with the special-weapon and ability penalties, times a
// jitter of 0.9 .. 1.1 while the weapon is firing at nothing. False for a target without a type
// extension (reported to the content log).
bool ScoreWeaponTargetEntity(const Weapon* weapon, const Entity* entity, float& outScore);
// The valid member of best score, the first of equal scores.
bool ScoreBestSquadMember(const Squad* squad, const Entity* holder, const Weapon* weapon,
                          Entity*& outEntity, float& outScore);
// Automatic fire may pick the target: auto-targetable, valid (unless skipped), owned, the shot
// can be taken (melee weapons skip that), its hold lets its occupants be attacked, and a
// camouflaged holder reveals itself only for a score of at least its attack priority.
bool CanWeaponAutoTarget(const Entity* target, const Entity* holder, const Weapon* weapon,
                         const Math::Vector3f& holderPosition, bool skipValidation);
// The weapon's damage type does not ignore the target's armour (or, with the family attacking
// occupants, a held squad's member). A weapon whose family names no damage type damages
// everything at multiplier 1; that is traced once per weapon blueprint.
bool CanWeaponDamageEntity(const Weapon* weapon, const Entity* entity);

// Range tests
// A squad target: within the distance of any member (false for none); otherwise of the target.
bool IsWithinDistanceOfTarget(const Target& target, const Entity* entity, float distance);
// No member's primary weapon reaches the target; true for an empty target.
bool NoMemberInWeaponRange(const Squad* squad, const Target& target);
// True unless the first enabled ranged weapon has a primary target beyond its maximum range.
bool IsCurrentWeaponTargetInRange(const Entity* entity);
