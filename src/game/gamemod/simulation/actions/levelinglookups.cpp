#include "game/gamemod/simulation/actions/levelinglookups.h"

#include "game/gamemod/simulation/modmatchrules.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

namespace
{
constexpr uint32_t kCampaignBits = 0x2 | 0x8;
constexpr uint32_t kSkirmishTableBits = 0x74;
constexpr uint32_t kFreeForAllBits = 0x780;
constexpr uint32_t kSkirmishSetBits = 0x14;
constexpr uint32_t kSurvivalBits = 0x60;
}  // namespace

const LevelXPTableSet& SelectLevelingTables(const ModTuning::LevelingData& data, uint32_t gameType,
                                            bool expansionCampaign)
{
    if ((gameType & (kSkirmishTableBits | kFreeForAllBits)) != 0 || (gameType & kCampaignBits) == 0)
    {
        return data.skirmish;
    }
    return expansionCampaign ? data.xp2Campaign : data.campaign;
}

const LevelXPTableSet* GetActiveLevelingTables()
{
    const ModTuning::LevelingData* data = GetLevelingTuningBag();
    if (data == nullptr)
    {
        return nullptr;
    }
    return &SelectLevelingTables(*data, ModMatchRules::Instance().GetGameType(), false);
}

int32_t SelectAttributeAllocationSet(uint32_t gameType, bool expansionCampaign)
{
    if ((gameType & (kSkirmishSetBits | kFreeForAllBits)) != 0)
    {
        return AAS_Skirmish;
    }
    if ((gameType & kSurvivalBits) != 0)
    {
        return AAS_Survival;
    }
    if ((gameType & kCampaignBits) != 0)
    {
        return expansionCampaign ? AAS_ExpansionCampaign : AAS_Campaign;
    }
    return AAS_Skirmish;
}
