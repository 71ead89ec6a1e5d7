// The campaign's wargear between battles: items used up or destroyed in the War Room, the
// wargear dropped on the field and collected after the mission, the inventory trimmed before a
// save, and experience handed to the squads.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/base/saturate.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntrace.h"
#include "game/gamemod/campaign/wargearitementry.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/expendableaction.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

void CampaignState::DestroyWargear(const PropertyBagGroup& wargear, CampaignSquad* squad)
{
    const Wargear* bag = RequireWargear(wargear);
    if (bag == nullptr)
    {
        return;
    }
    // Only unique wargear is remembered, compared by address and entered once however often it is
    // destroyed.
    if (bag->unique && std::find(m_DestroyedWargear.begin(), m_DestroyedWargear.end(), &wargear) ==
                           m_DestroyedWargear.end())
    {
        m_DestroyedWargear.push_back(&wargear);
    }
    // The actions work on the squad the item is used on: without one none applies.
    bool applied = false;
    for (const std::unique_ptr<ExpendableAction>& action : bag->expendableActions)
    {
        // Availability is tested just before each action runs, so it sees the state left by the
        // actions before it.
        if (squad != nullptr && action->IsAvailable(*this))
        {
            action->Execute(*this, *squad);
            applied = true;
        }
    }
    // Experience is the fallback: a single applied action is enough to rule it out.
    if (applied)
    {
        return;
    }
    const float reward = bag->GetRecyclingReward();
    // The null blueprint matches every squad, while true leaves out those skipped by deployment.
    // Each remaining squad gets the full reward; it is not divided among them.
    AwardExperience(nullptr, reward, true);
    CampaignTracef("CAMPAIGNSTATE: Awarded %.3f xp to each squad for destroying %s",
                   static_cast<double>(reward), wargear.GetFilename().c_str());
}

void CampaignState::CollectDroppedWargear()
{
    for (const PropertyBagGroup* wargear : m_DroppedWargearPGBVector)
    {
        AddInventory(WargearItemEntry{wargear, true, false});
        // Counted whether or not the inventory took the item.
        ++m_TotalWargearPickupsCount;
    }
    // Emptying the list keeps a second call from adding the same items again.
    m_DroppedWargearPGBVector.clear();
}

void CampaignState::TrimInventory()
{
    for (InventoryList& list : m_Inventory)
    {
        // Only trailing nulls go. A null between items stays, so the remaining items keep their
        // indices: [A, null, B, null] becomes [A, null, B].
        while (!list.empty() && list.back() == nullptr)
        {
            list.pop_back();
        }
    }
}

void CampaignState::AwardExperience(const PropertyBagGroup* blueprint, float experience,
                                    bool skipUnavailable)
{
    for (const auto& squad : m_Squads)
    {
        if (squad == nullptr || (skipUnavailable && squad->IsSkippedByDeployment()) ||
            (blueprint != nullptr && squad->GetEffectiveBlueprint() != blueprint))
        {
            continue;
        }
        squad->AddExperience(experience);
        // The total grows once per awarded squad: 50 experience for three squads adds 150. The
        // amount is converted to a whole number before it is added, though the squad receives the
        // float.
        m_TotalXPEarned = base::SaturateToInt32(static_cast<double>(m_TotalXPEarned) +
                                                base::SaturateToInt32(experience));
    }
}

void CampaignState::AddDroppedWargear(const PropertyBagGroup* wargear)
{
    if (wargear == nullptr || GetWargearType(wargear) == kConsumableType)
    {
        return;
    }
    // Null and consumable wargear never get this far. This list holds what is still to be
    // collected and shrinks on pickup or collection; neither of those touches the second list.
    m_DroppedWargearPGBVector.push_back(wargear);
    m_DroppedThisDeployment.push_back(wargear);
}

void CampaignState::PickUpDroppedWargear(const PropertyBagGroup* wargear)
{
    if (wargear == nullptr || GetWargearType(wargear) == kConsumableType)
    {
        return;
    }
    AddInventory(WargearItemEntry{wargear, true, false});
    if (m_Description != nullptr)
    {
        m_SaviorPoints += m_Description->GetSaviorBonus().wargearItemsAcquired;
    }
    // Takes the item off the pending list, or CollectDroppedWargear would add it again. Only one
    // entry is erased, so a second drop of the same wargear stays pending.
    const auto dropped =
        std::find(m_DroppedWargearPGBVector.begin(), m_DroppedWargearPGBVector.end(), wargear);
    if (dropped != m_DroppedWargearPGBVector.end())
    {
        m_DroppedWargearPGBVector.erase(dropped);
    }
    ++m_TotalWargearPickupsCount;
    // Must follow the savior bonus above, so that a level reached through it is recorded with the
    // current day.
    UpdateAccoladeDays();
}
