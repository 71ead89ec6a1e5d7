#pragma once

// Which levelling tables of the tuning data a match uses, chosen by the game-type bits of the
// match set-up: campaign 2 and 8, skirmish 4 and 16, survival mode 32 and 64, free-for-all
// 0x780.

#include <cstdint>

#include "game/gamemod/simulation/propertybags/levelingdata.h"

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
// The tables of the running match (the tuning data's, by the match rules' game type); null
// without tuning data. No campaign data marks an expansion campaign yet.
const LevelXPTableSet* GetActiveLevelingTables();
// The allocation set of the game type: skirmish for 0x14 or 0x780, else survival for 0x60, else
// the (expansion) campaign set for a campaign bit, else skirmish.
int32_t SelectAttributeAllocationSet(uint32_t gameType, bool expansionCampaign);
