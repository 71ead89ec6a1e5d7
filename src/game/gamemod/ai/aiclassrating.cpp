#include "game/gamemod/ai/aiclassrating.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "game/gamemod/simulation/propertybags/aituninginfo.h"

namespace
{
using Vector = AIClassRating::Vector;

// Limited to 0 .. the largest float; NaN becomes 0.
float Limited(float value)
{
    return value > 0.0f ? std::min(value, FLT_MAX) : 0.0f;
}

int32_t Floored(int32_t value)
{
    return std::max<int32_t>(0, value);
}

float Sum(const Vector& vector)
{
    float sum = 0.0f;
    for (const float value : vector)
    {
        sum += value;
    }
    return sum;
}

void AppendVector(std::string& text, const char* name, const Vector& vector)
{
    text += name;
    text += '(';
    char buffer[32];
    for (size_t i = 0; i < vector.size(); ++i)
    {
        std::snprintf(buffer, sizeof(buffer), i == 0 ? "%.2f" : ", %.2f",
                      static_cast<double>(vector[i]));
        text += buffer;
    }
    text += ") ";
}
}  // namespace

void AIClassRating::Add(const AIClassRating& other)
{
    for (size_t i = 0; i < kArmourTypes; ++i)
    {
        durability[i] += other.durability[i];
        rangedDamage[i] += other.rangedDamage[i];
        meleeDamage[i] += other.meleeDamage[i];
    }
    regeneration += other.regeneration;
    suppressing += other.suppressing;
    suppressionImmune += other.suppressionImmune;
    melee += other.melee;
    disruption += other.disruption;
    inspiration += other.inspiration;
    members += other.members;
}

void AIClassRating::Subtract(const AIClassRating& other)
{
    for (size_t i = 0; i < kArmourTypes; ++i)
    {
        durability[i] = std::max(0.0f, durability[i] - other.durability[i]);
        rangedDamage[i] = std::max(0.0f, rangedDamage[i] - other.rangedDamage[i]);
        meleeDamage[i] = std::max(0.0f, meleeDamage[i] - other.meleeDamage[i]);
    }
    regeneration = std::max(0.0f, regeneration - other.regeneration);
    suppressing = Floored(suppressing - other.suppressing);
    suppressionImmune = Floored(suppressionImmune - other.suppressionImmune);
    melee = Floored(melee - other.melee);
    disruption = Floored(disruption - other.disruption);
    inspiration = Floored(inspiration - other.inspiration);
    members = Floored(members - other.members);
}

void AIClassRating::AddRangedDamage(const Vector& damage)
{
    for (size_t i = 0; i < kArmourTypes; ++i)
    {
        rangedDamage[i] += damage[i];
    }
}

void AIClassRating::SubtractRangedDamage(const Vector& damage)
{
    for (size_t i = 0; i < kArmourTypes; ++i)
    {
        rangedDamage[i] = std::max(0.0f, rangedDamage[i] - damage[i]);
    }
}

void AIClassRating::Scale(float factor)
{
    for (size_t i = 0; i < kArmourTypes; ++i)
    {
        durability[i] *= factor;
        rangedDamage[i] *= factor;
        meleeDamage[i] *= factor;
    }
}

float GetInspirationBonus(const AIClassRating& rating)
{
    // Both counts read as whole unsigned numbers; the bonus never passes 0.5.
    const uint32_t product =
        static_cast<uint32_t>(rating.inspiration) * static_cast<uint32_t>(rating.members);
    return std::min(static_cast<float>(product) * 0.025f, 0.5f);
}

float AIClassRating::GetStrength() const
{
    return Sum(durability) * (1.0f + GetInspirationBonus(*this));
}

float AIClassRating::GetTotalRangedDamage() const
{
    return Sum(rangedDamage);
}

void AIClassRating::AppendDebugText(std::string& text) const
{
    AppendVector(text, "C", durability);
    text += '\n';
    AppendVector(text, "AC", rangedDamage);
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

AICombatSide PrepareCombatSide(const AIClassRating& side, const AIClassRating& opponent)
{
    AICombatSide out{side.durability, side.rangedDamage};
    const int64_t members = static_cast<uint32_t>(side.members);
    if (members == 0)
    {
        return out;
    }
    const int64_t suppressed =
        std::max<int64_t>(0, int64_t{opponent.suppressing} - 2 * int64_t{side.disruption});
    const int64_t free = members - 4 * suppressed;
    const int64_t active = std::max<int64_t>(side.suppressionImmune, free);
    const int64_t engaged = std::min<int64_t>(opponent.melee, active);
    const float count = static_cast<float>(members);
    const float ranged = static_cast<float>(active - engaged) / count;
    const float inMelee = static_cast<float>(engaged) / count;
    const float bonus = 1.0f + GetInspirationBonus(side);
    for (size_t i = 0; i < AIClassRating::kArmourTypes; ++i)
    {
        float damage = Limited(out.damage[i] * ranged);
        if (engaged > 0)
        {
            damage = Limited(damage + Limited(side.meleeDamage[i] * inMelee));
        }
        if (opponent.regeneration > 0.0f)
        {
            damage = Limited(damage - opponent.regeneration);
        }
        out.damage[i] = Limited(damage * bonus);
        out.durability[i] = Limited(out.durability[i] * bonus);
    }
    return out;
}

float GetTimeToKill(const Vector& durability, const Vector& damage)
{
    float time = 0.0f;
    for (size_t i = 0; i < AIClassRating::kArmourTypes; ++i)
    {
        if (damage[i] == 0.0f)
        {
            if (durability[i] > 0.0f)
            {
                return FLT_MAX;
            }
            continue;
        }
        time = std::max(time, std::min(durability[i] / damage[i], FLT_MAX));
    }
    return time;
}

AICombatResult SimulateCombat(const AIClassRating& x, const AIClassRating& y)
{
    const AICombatSide sideX = PrepareCombatSide(x, y);
    const AICombatSide sideY = PrepareCombatSide(y, x);
    AICombatResult out;
    out.timeXKillsY = GetTimeToKill(sideY.durability, sideX.damage);
    out.timeYKillsX = GetTimeToKill(sideX.durability, sideY.damage);
    out.remainingX = sideX.durability;
    out.remainingY = sideY.durability;
    const float t = std::min(out.timeXKillsY, out.timeYKillsX);
    if (t == FLT_MAX)
    {
        return out;
    }
    for (size_t i = 0; i < AIClassRating::kArmourTypes; ++i)
    {
        out.remainingX[i] = std::max(0.0f, sideX.durability[i] - t * sideY.damage[i]);
        out.remainingY[i] = std::max(0.0f, sideY.durability[i] - t * sideX.damage[i]);
    }
    out.result = Sum(out.remainingX) - Sum(out.remainingY);
    return out;
}

float GetCombatOutcome(const AIClassRating& x, const AIClassRating& y)
{
    return SimulateCombat(x, y).result;
}

float GetCombatRatio(const AIClassRating& x, const AIClassRating& y)
{
    const AICombatResult fight = SimulateCombat(x, y);
    const float timeX = fight.timeXKillsY;
    const float timeY = fight.timeYKillsX;
    if (timeX == FLT_MAX)
    {
        return timeY == FLT_MAX ? 1.0f : 0.0f;
    }
    if (timeY == FLT_MAX)
    {
        return FLT_MAX;
    }
    // X needs no time: an even draw when Y needs none either, else X wins outright.
    if (timeX == 0.0f)
    {
        return timeY == 0.0f ? 1.0f : FLT_MAX;
    }
    return std::min(timeY / timeX, FLT_MAX);
}

AIClassRating::Vector ComputeWeaponDamageVector(const PropertyBagGroup*, float)
{
    return {};
}

AIClassRating ComputeEntityClassRating(const Entity&)
{
    return {};
}

AIClassRating ComputeSquadClassRating(const Squad&)
{
    return {};
}

bool GatherWargearHealthModifiers(const Wargear&, float& durability, float& regeneration)
{
    durability = 0.0f;
    regeneration = 0.0f;
    return false;
}

AIClassRating ComputeWargearClassRating(const PropertyBagGroup& squadBlueprint,
                                        const std::vector<const PropertyBagGroup*>&,
                                        const PropertyBagGroup*)
{
    return AIClassRating::FromSquadBlueprint(squadBlueprint);
}

void SumRememberedEnemyRatings(const Squad&, const AIPlayer&, AIClassRating&) {}
