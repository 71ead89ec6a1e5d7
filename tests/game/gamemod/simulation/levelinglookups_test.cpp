// The levelling tables and attribute-allocation sets chosen by game type.

#include <gtest/gtest.h>

#include "game/gamemod/simulation/actions/levelinglookups.h"

namespace
{
TEST(LevelingLookups, TablesAndAllocationSetsByGameType)
{
    const ModTuning::LevelingData data;
    struct Case
    {
        uint32_t gameType;
        bool expansion;
        const LevelXPTableSet* tables;
        int32_t allocation;
    };
    const Case cases[] = {
        {0x2, false, &data.campaign, AAS_Campaign},
        {0x8, true, &data.xp2Campaign, AAS_ExpansionCampaign},
        {0x4, false, &data.skirmish, AAS_Skirmish},
        {0x20, false, &data.skirmish, AAS_Survival},  // survival mode: skirmish tables
        {0x40 | 0x2, false, &data.skirmish, AAS_Survival},
        {0x100 | 0x2, true, &data.skirmish, AAS_Skirmish},
        {0x0, true, &data.skirmish, AAS_Skirmish},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(&SelectLevelingTables(data, c.gameType, c.expansion), c.tables) << c.gameType;
        EXPECT_EQ(SelectAttributeAllocationSet(c.gameType, c.expansion), c.allocation)
            << c.gameType;
    }
}
}  // namespace
