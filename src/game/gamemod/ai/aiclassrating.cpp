#include "game/gamemod/ai/aiclassrating.h"

#include <algorithm>

#include "game/gamemod/simulation/propertybags/aituninginfo.h"

namespace
{
void AddVector(AIClassRating::Vector& to, const AIClassRating::Vector& from, float sign)
{
    for (size_t i = 0; i < to.size(); ++i)
    {
        to[i] = std::max(0.0f, to[i] + sign * from[i]);
    }
}

int32_t Floored(int32_t value)
{
    return std::max<int32_t>(0, value);
}

float Sum(const AIClassRating::Vector& vector)
{
    float sum = 0.0f;
    for (const float value : vector)
    {
        sum += value;
    }
    return sum;
}
}  // namespace

void AIClassRating::Add(const AIClassRating& other)
{
    AddVector(durability, other.durability, 1.0f);
    regeneration += other.regeneration;
    AddVector(rangedDamage, other.rangedDamage, 1.0f);
    AddVector(meleeDamage, other.meleeDamage, 1.0f);
    suppressing += other.suppressing;
    suppressionImmune += other.suppressionImmune;
    melee += other.melee;
    disruption += other.disruption;
    inspiration += other.inspiration;
    members += other.members;
}

void AIClassRating::Subtract(const AIClassRating& other)
{
    AddVector(durability, other.durability, -1.0f);
    regeneration = std::max(0.0f, regeneration - other.regeneration);
    AddVector(rangedDamage, other.rangedDamage, -1.0f);
    AddVector(meleeDamage, other.meleeDamage, -1.0f);
    suppressing = Floored(suppressing - other.suppressing);
    suppressionImmune = Floored(suppressionImmune - other.suppressionImmune);
    melee = Floored(melee - other.melee);
    disruption = Floored(disruption - other.disruption);
    inspiration = Floored(inspiration - other.inspiration);
    members = Floored(members - other.members);
}

float AIClassRating::GetStrength() const
{
    // Both counts read as whole unsigned numbers; the bonus never passes 0.5.
    const uint32_t product = static_cast<uint32_t>(inspiration) * static_cast<uint32_t>(members);
    const float bonus = std::min(0.025f * static_cast<float>(product), 0.5f);
    return (1.0f + bonus) * Sum(durability);
}

float AIClassRating::GetTotalRangedDamage() const
{
    return Sum(rangedDamage);
}

AIClassRating AIClassRating::FromSquadBlueprint(const PropertyBagGroup& squad)
{
    AIClassRating rating;
    const AITuningInfo* tuning = GetAITuningInfo();
    if (tuning == nullptr)
    {
        return rating;
    }
    const AITuningInfo::SquadRating& entry = tuning->GetSquadClassRatings(squad);
    if (!entry.valid)
    {
        return rating;
    }
    rating.durability = entry.classRating;
    rating.regeneration = entry.regenRate;
    rating.rangedDamage = entry.antiClassRating;
    rating.meleeDamage = entry.antiClassRatingMelee;
    rating.suppressing = entry.suppresses ? 1 : 0;
    rating.suppressionImmune = entry.suppressionImmune ? 1 : 0;
    rating.melee = entry.melee ? 1 : 0;
    rating.disruption = entry.disruption ? 1 : 0;
    rating.inspiration = entry.inspiration ? 1 : 0;
    rating.members = 1;
    return rating;
}

uint32_t GetPrimaryArmourType(const PropertyBagGroup& squad)
{
    const AIClassRating rating = AIClassRating::FromSquadBlueprint(squad);
    const auto largest = std::max_element(rating.durability.begin(), rating.durability.end());
    return static_cast<uint32_t>(largest - rating.durability.begin());
}
