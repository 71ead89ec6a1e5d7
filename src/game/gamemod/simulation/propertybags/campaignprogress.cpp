/*
 * Applies campaign rewards to the squad records and looks up the next army-builder upgrade. The
 * squads, the unlock table and the limits are filled in from outside, so the limits must be set
 * before points or experience are given out. GetEffectiveBlueprint and IsSkippedByDeployment
 * supply the tests by which AwardExperience picks its squads.
 */
#include "game/gamemod/simulation/propertybags/campaignprogress.h"

#include <algorithm>

const PropertyBagGroup* CampaignSquadRecord::GetEffectiveBlueprint() const
{
    return alternateBlueprint != nullptr ? alternateBlueprint : blueprint;
}

bool CampaignSquadRecord::IsSkippedByDeployment() const
{
    return exemptFlags[0] || (exemptFlags[1] && exemptFlags[2]);
}

void CampaignProgress::AwardExperience(const PropertyBagGroup* blueprint, float experience,
                                       bool skipExempt)
{
    for (CampaignSquadRecord& squad : m_squads)
    {
        // A null blueprint matches each squad; otherwise the effective blueprint counts, so a
        // squad with an alternate no longer matches its own.
        if ((blueprint != nullptr && squad.GetEffectiveBlueprint() != blueprint) ||
            (skipExempt && squad.IsSkippedByDeployment()))
        {
            continue;
        }
        const float before = squad.experience;
        squad.experience = std::min(squad.experience + experience, m_maximumExperience);
        if (squad.experience > before)
        {
            squad.levelledUp = true;
        }
        // The fraction is cut per squad: 12.7 given to three squads adds 36, not 38.
        m_experienceTotal += static_cast<float>(static_cast<int32_t>(experience));
    }
}

void CampaignProgress::SetCategoryPoints(uint32_t category, int32_t points,
                                         CampaignSquadRecord& squad) const
{
    if (category >= AttributePoints::kCategoryCount)
    {
        return;
    }
    // With a cap of 10, 12 points become 10 and -3 become 0.
    int32_t value = std::min(points, m_categoryCap);
    value = value < 1 ? 0 : value;
    squad.spentPoints.Set(static_cast<uint32_t>(value), category);
    squad.currentPoints.Set(static_cast<uint32_t>(value), category);
}

const PropertyBagGroup* CampaignProgress::FindArmyBuilderUnlock(int32_t category) const
{
    if (category < 0 || category > 7)
    {
        return nullptr;
    }
    // Table order decides which missing upgrade is offered first.
    for (const Unlock& unlock : m_unlocks)
    {
        if (unlock.category == category && unlock.upgrade != nullptr &&
            std::find(m_upgrades.begin(), m_upgrades.end(), unlock.upgrade) == m_upgrades.end())
        {
            return unlock.upgrade;
        }
    }
    return nullptr;
}
