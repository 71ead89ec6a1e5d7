#pragma once

// Which levelling tables of the tuning data a match uses, chosen by the game-type bits of the
// match set-up: campaign 2 and 8, skirmish 4 and 16, survival mode 32 and 64, free-for-all
// 0x780; the tables of an entity or a squad, the experience an entity is worth, the attribute
// points a level allocates, and an entity's levelling object and level.

#include <cstdint>

#include "game/gamemod/simulation/propertybags/levelingdata.h"

class AttributePoints;
class Entity;
class LevelXPTable;
class Squad;
class SquadLevelingExtInfo;

namespace Leveling
{
class LevelingBase;
}

// The four attribute-allocation sets a squad levelling blueprint derives from the tables.
enum AttributeAllocationSet : int32_t
{
    AAS_Skirmish = 0,
    AAS_Survival = 1,
    AAS_Campaign = 2,
    AAS_ExpansionCampaign = 3,
};

// Skirmish tables for any of the bits 0x74 or 0x780 and for a game without a campaign bit
// (survival mode included); otherwise the expansion-campaign tables of an expansion campaign,
// else the campaign tables.
const LevelXPTableSet& SelectLevelingTables(const ModTuning::LevelingData& data, uint32_t gameType,
                                            bool expansionCampaign);
// Whether a match of `gameType` is an expansion campaign: false without a campaign bit (2 or
// 8), else what the loaded campaign says. The campaign library, which sits above this one,
// installs the test of its loaded campaign (SetExpansionCampaignSource); without one no
// campaign is an expansion campaign.
bool IsExpansionCampaignGame(uint32_t gameType);
using ExpansionCampaignSource = bool (*)();
void SetExpansionCampaignSource(ExpansionCampaignSource source);  // null removes it
// The tables of the running match (the tuning data's, by the match rules' game type); null
// without tuning data.
const LevelXPTableSet* GetActiveLevelingTables();
// The allocation set of the game type: skirmish for 0x14 or 0x780, else survival for 0x60, else
// the (expansion) campaign set for a campaign bit, else skirmish.
int32_t SelectAttributeAllocationSet(uint32_t gameType, bool expansionCampaign);

// Campaign games: the active tables; an entity in a squad: its squad's; otherwise the active
// tables. Null without tuning data (and no squad tables of its own).
const LevelXPTableSet* GetLevelingTablesForEntity(const Entity* entity);
// Outside campaign games the squad blueprint's own tables ("leveling_override") when it has
// them; otherwise the active tables.
const LevelXPTableSet* GetLevelingTablesForSquad(const Squad* squad);
// The blueprint's "xp_points" times experience_granted_squad (squad modifier 16, of the
// entity's squad) and experience_granted_entity (entity modifier 56); a factor of 0 gives 0
// whatever the level. An entity whose squad levels is worth the xp_award_modifier of the
// squad's level row in addition. 0 without an entity, a blueprint or a cost bag.
float GetExperienceValue(const Entity* entity);
// Hands the level's automatic points (level x the chosen allocation set's total weight,
// truncated) to the distribution along the set's entries: the set by the game type as
// SelectAttributeAllocationSet chooses, the blueprint's primary count and its
// "auto_allocate_discretionary_points" flag; `table` and `out` pass through to it.
void GetAutoAllocatedAttributePoints(const SquadLevelingExtInfo& blueprint, uint32_t gameType,
                                     const LevelXPTable& table, AttributePoints& out,
                                     uint32_t level);
// The levelling object of the entity's squad when it has a squad, else its own; null when the
// controller or the extension is missing.
Leveling::LevelingBase* GetLevelingData(const Entity* entity);
// The level of GetLevelingData; 0 without one.
uint32_t GetLevel(const Entity* entity);
