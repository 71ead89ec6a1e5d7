#pragma once

// How the computer player weighs a force: what it can take per armour type (durability), what
// it deals per armour type at range and in melee, and a few counts of combat attributes. A
// plain record of 40 words, copied by value; ratings of several squads are summed, so the counts
// become numbers of squads.

#include <array>
#include <cstddef>
#include <cstdint>

class PropertyBagGroup;

class AIClassRating
{
public:
    static constexpr size_t kArmourTypes = 11;
    using Vector = std::array<float, kArmourTypes>;

    AIClassRating() = default;

    void Clear() { *this = AIClassRating(); }
    // Every float and count of `other` added / subtracted (each result floored at 0).
    void Add(const AIClassRating& other);
    void Subtract(const AIClassRating& other);
    // The summed durability times (1 + the inspiration bonus, at most 0.5).
    float GetStrength() const;
    float Total() const { return GetStrength(); }
    float GetTotalRangedDamage() const;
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
    int32_t members = 0;  // 0: an empty rating
};

// The armour type a squad blueprint is strongest on in the tuning: the largest durability, the
// lowest index on ties.
uint32_t GetPrimaryArmourType(const PropertyBagGroup& squad);
