#include "game/gamemod/ai/aistatssquad.h"

#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

AIStatsSquad::AIStatsSquad(const Squad& squad, const Player& owner)
    : AIStatsObject(squad.GetID()), m_owner(owner), m_squad(&squad)
{
    Update();
}

bool AIStatsSquad::IsValid() const
{
    const Squad* squad = m_squad.Get();
    return squad != nullptr && squad->GetMemberCount() > 0 &&
           squad->GetOwnerID() == m_owner.GetID();
}

void AIStatsSquad::Update()
{
    if (const Squad* squad = m_squad.Get(); squad != nullptr && squad->GetBlueprint() != nullptr)
    {
        m_primaryArmourType = ::GetPrimaryArmourType(*squad->GetBlueprint());
        m_rating = ComputeRating(*squad);
    }
}

AIClassRating AIStatsSquad::ComputeRating(const Squad& squad)
{
    AIClassRating rating;
    if (squad.GetBlueprint() == nullptr)
    {
        return rating;
    }
    float current = 0.0f;
    float maximum = 0.0f;
    const float health =
        GetSquadHealthTotals(&squad, current, maximum) && maximum > 0.0f ? current / maximum : 0.0f;
    const AITuningInfo* tuning = GetAITuningInfo();
    const float hold = tuning != nullptr && IsSquadInHold(&squad) ? tuning->holdRatingBonus : 1.0f;
    // The tuning's rating of the blueprint stands for its members until their weapons are
    // weighed one by one: durability on the primary armour type, the damage scaled by health.
    const AIClassRating fixed = AIClassRating::FromSquadBlueprint(*squad.GetBlueprint());
    const uint32_t primary = ::GetPrimaryArmourType(*squad.GetBlueprint());
    rating.durability[primary] = fixed.durability[primary] * health * hold;
    for (size_t i = 0; i < AIClassRating::kArmourTypes; ++i)
    {
        rating.rangedDamage[i] = fixed.rangedDamage[i] * health;
        rating.meleeDamage[i] = fixed.meleeDamage[i] * health;
    }
    rating.regeneration = fixed.regeneration;
    rating.suppressing = fixed.suppressing;
    rating.suppressionImmune = fixed.suppressionImmune;
    rating.melee = fixed.melee;
    rating.disruption = fixed.disruption;
    rating.inspiration = fixed.inspiration;
    rating.members = squad.GetMemberCount() > 0 ? 1 : 0;
    return rating;
}
