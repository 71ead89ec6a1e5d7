#pragma once

// The least campaign state the expendable wargear actions work on: the campaign's squad
// records (blueprint, attribute points, experience), its inventory, the player's campaign
// upgrades and the race's army-builder unlock table. The campaign model fills it in.

#include <array>
#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/propertybags/attributepoints.h"

class PropertyBagGroup;

struct CampaignSquadRecord
{
    const PropertyBagGroup* blueprint = nullptr;
    const PropertyBagGroup* alternateBlueprint = nullptr;  // asked for by an equipped item
    int32_t totalDiscretionaryPoints = 0;
    AttributePoints spentPoints;
    AttributePoints currentPoints;
    AttributePoints bonusPoints;
    // Exempt from deployment: the first flag, or both of the others.
    std::array<bool, 3> exemptFlags{};
    float experience = 0.0f;
    bool levelledUp = false;

    // The alternate blueprint, else its own.
    const PropertyBagGroup* GetEffectiveBlueprint() const;
    bool IsSkippedByDeployment() const;
};

class CampaignProgress
{
public:
    struct InventoryEntry
    {
        const PropertyBagGroup* wargear = nullptr;
        std::array<uint8_t, 3> flags{};
    };
    struct Unlock
    {
        int32_t category = 0;  // army-builder category 0..7
        const PropertyBagGroup* upgrade = nullptr;
    };

    std::vector<CampaignSquadRecord>& GetSquads() { return m_squads; }
    const std::vector<InventoryEntry>& GetInventory() const { return m_inventory; }
    const std::vector<const PropertyBagGroup*>& GetPlayerUpgrades() const { return m_upgrades; }
    float GetExperienceTotal() const { return m_experienceTotal; }

    void AddInventory(const InventoryEntry& entry) { m_inventory.push_back(entry); }
    void AddPlayerUpgrade(const PropertyBagGroup* upgrade) { m_upgrades.push_back(upgrade); }
    // Every squad (of the blueprint, when given; skipping the deployment-exempt ones when
    // asked) gains the experience up to the most experience; a squad that gains is marked as
    // levelled up; the total grows by the truncated amount per squad.
    void AwardExperience(const PropertyBagGroup* blueprint, float experience, bool skipExempt);
    // Category 0..4: sets the spent and current points to min(points, cap), 0 below 1;
    // category 5 and above change nothing.
    void SetCategoryPoints(uint32_t category, int32_t points, CampaignSquadRecord& squad) const;
    // The first unlock of the category the player does not hold yet; null for none and for a
    // category outside 0..7.
    const PropertyBagGroup* FindArmyBuilderUnlock(int32_t category) const;

    void SetArmyBuilderUnlocks(std::vector<Unlock> unlocks) { m_unlocks = std::move(unlocks); }
    void SetCategoryCap(int32_t cap) { m_categoryCap = cap; }
    void SetMaximumExperience(float experience) { m_maximumExperience = experience; }

private:
    std::vector<CampaignSquadRecord> m_squads;
    std::vector<InventoryEntry> m_inventory;
    std::vector<const PropertyBagGroup*> m_upgrades;
    std::vector<Unlock> m_unlocks;
    float m_experienceTotal = 0.0f;
    float m_maximumExperience = 1.0e9f;
    int32_t m_categoryCap = 10000;
};
