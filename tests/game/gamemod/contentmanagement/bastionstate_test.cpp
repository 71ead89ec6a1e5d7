// The survival state's hero records, the wargear lookup, the hero of a race and the state's
// sync token.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/util/crc/synccheck.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/mod/modsetup.h"

namespace
{
TEST(BastionTuning, WargearIdsCountAcrossTheLists)
{
    BastionTuning tuning;
    tuning.AddWargearList({WargearBlueprint{"blade"}, WargearBlueprint{"shield"}});
    tuning.AddWargearList({});
    tuning.AddWargearList({WargearBlueprint{"banner"}});
    ASSERT_NE(tuning.FindWargearById(2), nullptr);
    EXPECT_EQ(tuning.FindWargearById(2)->name, "banner");
    EXPECT_EQ(tuning.FindWargearById(3), nullptr);
    EXPECT_EQ(tuning.FindWargearById(0x8000), nullptr);
    EXPECT_EQ(tuning.FindWargearById(0xFFFF), nullptr);
}

TEST(BastionState, RecordsKeepTheirRanges)
{
    BastionTuning tuning;
    BastionState state(tuning);
    EXPECT_FALSE(state.SetStartingWave(0));
    EXPECT_FALSE(state.SetStartingWave(21));
    EXPECT_TRUE(state.SetStartingWave(20));
    EXPECT_EQ(state.GetStartingWave(), 20);
    EXPECT_EQ(state.GetHeroRecord(-1), nullptr);
    EXPECT_EQ(state.GetHeroRecord(8), nullptr);

    const BastionHeroBlueprint hero{"hero", {10.0f, 50.0f}};
    const WargearBlueprint blade{"blade"};
    BastionHeroRecord& record = *state.GetHeroRecord(7);
    record.SetHeroBlueprint(&hero);
    record.SetExperience(80.0f);
    EXPECT_EQ(record.GetExperience(), 50.0f);
    EXPECT_TRUE(record.EquipWargear(&blade, 6, 0, 0));
    EXPECT_FALSE(record.EquipWargear(&blade, 7, 0, 0));
    record.SetExperience(20.0f);  // experience that drops resets the wargear
    EXPECT_EQ(record.GetWargear(6), nullptr);
    EXPECT_FALSE(record.SetPrestigeLevel(4));
    EXPECT_TRUE(record.SetPrestigeLevel(3));
    state.ClearHeroRecords();
    EXPECT_EQ(record.GetHeroBlueprint(), nullptr);
    EXPECT_EQ(record.GetPrestigeLevel(), 0);
}

TEST(BastionState, HeroOfARaceByBlueprintName)
{
    ModSetup mod;
    mod.AddRace(RaceBlueprint{3, "Ordovars", "", {}});
    mod.AddRace(RaceBlueprint{7, "vesk", "", {}});
    ModSetup::SetInstance(&mod);
    BastionManager::Create();
    BastionManager& manager = *BastionManager::Instance();
    manager.GetTuning().AddHero(BastionHeroBlueprint{"survival/hero_ordovars_captain", {}});
    const BastionState& state = manager.GetState();
    ASSERT_NE(state.FindHeroForRace(3), nullptr);
    EXPECT_EQ(state.FindHeroForRace(3)->fileName, "survival/hero_ordovars_captain");
    EXPECT_EQ(state.FindHeroForRace(7), nullptr);
    EXPECT_EQ(state.FindHeroForRace(99), nullptr);
    EXPECT_NE(GetBastionManagerTuning(), nullptr);
    BastionManager::Destroy();
    EXPECT_EQ(GetBastionManagerTuning(), nullptr);
    ModSetup::SetInstance(nullptr);
}
}  // namespace

namespace
{
// The names of the token's keyed entries, in order, and its checksum.
std::pair<std::vector<std::string>, uint32_t> Token(const BastionState& state)
{
    CRCBlock block;
    state.GetSyncToken(block);
    std::vector<std::string> names;
    for (const CRCEntry* e = block.GetEntryList().GetFirst(); e != nullptr; e = e->GetNext())
    {
        if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(e))
        {
            names.emplace_back(keyed->GetName());
        }
    }
    return {names, block.GetCRCValue()};
}

TEST(BastionState, TheSyncTokenCoversEveryHeroAndTheStartingWave)
{
    BastionTuning tuning;
    BastionState state(tuning);
    const BastionHeroBlueprint hero{"hero_a", {100.0f}};
    state.GetHeroRecord(2)->SetHeroBlueprint(&hero);
    const auto [names, before] = Token(state);
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.front(), "BastionState");
    EXPECT_EQ(names[1], "PlayerHeroes");
    EXPECT_EQ(names.back(), "m_StartingWave");
    EXPECT_EQ(std::count(names.begin(), names.end(), "m_experience"), 8);
    EXPECT_EQ(std::count(names.begin(), names.end(), "hero_a"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "NULL"), 7);

    state.GetHeroRecord(7)->SetPrestigeLevel(1);
    const uint32_t prestige = Token(state).second;
    EXPECT_NE(prestige, before);
    state.SetStartingWave(5);
    EXPECT_NE(Token(state).second, prestige);
}
}  // namespace
