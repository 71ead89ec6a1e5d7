#pragma once

// How the computer player weighs a force: what it can take per armour type (durability), what
// it deals per armour type at range and in melee, and a few counts of combat attributes. A
// plain record of 40 words, copied by value; ratings of several squads are summed, so the counts
// become numbers of squads. On top of the record: live ratings of entities and squads, the
// rating of a squad blueprint with wargear, and a deterministic fight simulation between two
// ratings. Everything is single precision and allocates nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/propertybags/squadloadout.h"

class AIPlayer;
class Entity;
class PropertyBagGroup;
class Squad;
class Wargear;

// One tactic description of the AI tuning tables; read by ReadTacticInfo.
using AITacticInfo = AITuningInfo::TacticInfo;

class AIClassRating
{
public:
    static constexpr size_t kArmourTypes = 11;
    using Vector = std::array<float, kArmourTypes>;

    AIClassRating() = default;

    void Clear() { *this = AIClassRating(); }
    // Every float and count of `other` added.
    void Add(const AIClassRating& other);
    // Every float and count of `other` subtracted, each result floored at 0.
    void Subtract(const AIClassRating& other);
    void AddRangedDamage(const Vector& damage);
    // Each result floored at 0.
    void SubtractRangedDamage(const Vector& damage);
    // Durability, ranged and melee damage times `factor`; regeneration and counts unchanged.
    void Scale(float factor);
    // The summed durability times (1 + the inspiration bonus, at most 0.5).
    float GetStrength() const;
    float Total() const { return GetStrength(); }
    float GetTotalRangedDamage() const;
    // "C(d0, ..., d10) \nAC(r0, ..., r10) ", each value "%.2f".
    void AppendDebugText(std::string& text) const;
    // The fixed rating of a squad blueprint in the AI tuning (members 1); all zero for a
    // blueprint the tuning does not list, or without a tuning.
    static AIClassRating FromSquadBlueprint(const PropertyBagGroup& squad);

    Vector durability{};
    float regeneration = 0.0f;
    Vector rangedDamage{};
    Vector meleeDamage{};
    int32_t suppressing = 0;
    int32_t suppressionImmune = 0;
    int32_t melee = 0;
    int32_t disruption = 0;
    int32_t inspiration = 0;
    int32_t members = 0;  // read as unsigned; 0: an empty rating
};

// The inspiration bonus of a rating: min(inspiration x members x 0.025, 0.5).
float GetInspirationBonus(const AIClassRating& rating);

// The blueprint-constant inputs of the live ratings, looked up once per blueprint: the
// statistics rate every squad of every player several times a second, and the bag and text
// lookups behind these values would cost more than the rating itself. The shared AI statistics
// keep one for the match; without them each rating call fills one of its own. Lookups only:
// never iterated, so its order never reaches a result.
class AIRatingCache
{
public:
    struct WeaponInfo
    {
        AIClassRating::Vector damage{};  // the damage vector with factor 1
        bool suppressive = false;
        bool melee = false;
    };
    struct EntityInfo
    {
        float baseHitpoints = 0.0f;  // health_ext's hitpoints
        bool counted = true;         // not an invincible team weapon
    };
    struct SquadInfo
    {
        AIClassRating tuning;       // the tuning rating
        uint32_t primary = 0;       // its primary armour type
        bool hasBehaviour = false;  // a squad_combat_behaviour_ext bag
        bool canBeSuppressed = false;
        SquadLoadout loadout;
        std::vector<const EntityInfo*> loadoutInfo;  // per loadout entry; null for no blueprint
    };

    // A null weapon gives the all-zero record.
    const WeaponInfo& GetWeapon(const PropertyBagGroup* weapon);
    const EntityInfo& GetEntity(const PropertyBagGroup* entity);
    const SquadInfo& GetSquad(const PropertyBagGroup& squad);
    void Clear();

private:
    std::unordered_map<const PropertyBagGroup*, WeaponInfo> m_weapons;
    std::unordered_map<const PropertyBagGroup*, EntityInfo> m_entities;
    std::unordered_map<const PropertyBagGroup*, SquadInfo> m_squads;
};

// What a weapon blueprint deals per second against each armour type, times `factor`: its
// damage rate times its weapon family's multiplier per armour type (1 past the family's list).
// All zero for a null blueprint.
AIClassRating::Vector ComputeWeaponDamageVector(const PropertyBagGroup* weapon, float factor);
// Its "suppression_radius" is above 1 and its courage damage range modifiers average above 0.
bool IsWeaponSuppressive(const PropertyBagGroup* weapon);
// The weapon bag's "is_melee"; false for null.
bool IsWeaponMelee(const PropertyBagGroup* weapon);

// Live ratings. An entity counts its hit points (scaled by health and hold) on its armour type
// (above 10 counted on 10) and its weapons' damage; a squad counts its tuning durability on its
// primary armour type (scaled by health and hold) plus the sum of its members, the counts
// reduced to one squad.
AIClassRating ComputeEntityClassRating(const Entity& entity);
AIClassRating ComputeSquadClassRating(const Squad& squad);

// The durability and regeneration adjustments of an armour wargear item's health modifiers;
// false (both 0) when the item is not armour or has none.
bool GatherWargearHealthModifiers(const Wargear& item, float& durability, float& regeneration);

// The tuning rating of a squad blueprint carrying `wargear` (wargear groups, in order) and one
// more item: the wargear that `source`'s action list grants (none for a null source).
AIClassRating ComputeWargearClassRating(const PropertyBagGroup& squadBlueprint,
                                        const std::vector<const PropertyBagGroup*>& wargear,
                                        const PropertyBagGroup* source);

// One side of a fight after suppression, melee engagement, the opponent's regeneration and
// inspiration: what it can take and what it deals per armour type.
struct AICombatSide
{
    AIClassRating::Vector durability{};
    AIClassRating::Vector damage{};
};
AICombatSide PrepareCombatSide(const AIClassRating& side, const AIClassRating& opponent);

// The longest time `damage` needs to destroy `durability` on any armour type; the largest
// float when some durability meets no damage.
float GetTimeToKill(const AIClassRating::Vector& durability, const AIClassRating::Vector& damage);

struct AICombatResult
{
    AIClassRating::Vector remainingX{};
    AIClassRating::Vector remainingY{};
    float timeXKillsY = 0.0f;
    float timeYKillsX = 0.0f;
    // Sum of X's remaining durability minus Y's; 0 when neither side can win.
    float result = 0.0f;
};
AICombatResult SimulateCombat(const AIClassRating& x, const AIClassRating& y);
// SimulateCombat's result: positive when X wins.
float GetCombatOutcome(const AIClassRating& x, const AIClassRating& y);
// The time Y needs to kill X over the time X needs to kill Y (above 1 favours X); 0 when X
// cannot kill Y, the largest float when only X can, 1 when neither can or both need no time.
// Never NaN.
float GetCombatRatio(const AIClassRating& x, const AIClassRating& y);

// The armour type a squad blueprint is strongest on in the tuning: the largest durability, the
// lowest index on ties.
uint32_t GetPrimaryArmourType(const PropertyBagGroup& squad);

// Adds to `rating` the ratings of the enemies the squad remembers: for a squad member the
// statistics rating of its squad (each squad once), for another entity its military point's.
void SumRememberedEnemyRatings(const Squad& squad, const AIPlayer& ai, AIClassRating& rating);

// The readers of the AI tuning's small records (ReadArmourTypeVector, ReadCombatAttributes,
// ReadTacticInfo) are declared in aituninginfo.h beside the tuning that uses them.
