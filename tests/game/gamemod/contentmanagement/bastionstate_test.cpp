// The survival state: its heroes and selection, the player heroes and their sync token, the
// survival events, the inventory, the payload of "Bastion.sav" and its validation, and the
// tuning's wargear numbering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bastiontestdata.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "support/sampleblueprints.h"

namespace
{
using bastiontest::SlotNames;
using bastiontest::Wargear;
using Bytes = std::vector<uint8_t>;
using Slots = std::vector<std::string>;

// Serializes into memory and returns a copy, because the stream's buffer does not outlive the
// function. The copy's length comes from the stream, not from the 256 given to Open.
Bytes Save(const BastionState& state)
{
    fs::RamStream stream;
    stream.Open(256);
    fs::ByteStreamAdapter out(stream);
    state.Serialize(out);
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// Returns Deserialize's verdict alone. Values that are readable but out of range still load, and
// it is left to Validate to reject them.
bool Load(BastionState& state, const Bytes& bytes)
{
    fs::RamStream stream;
    stream.Open(bytes.size());
    stream.Write(bytes.data(), bytes.size());
    // Writing leaves the position at the end, so without the rewind the state would find nothing
    // to read.
    stream.Seek(0);
    fs::ByteStreamAdapter in(stream);
    return state.Deserialize(in);
}

// A payload as another writer made it: the version, then the heroes (name, experience,
// prestige, every slot empty), then the totals.
Bytes Payload(uint32_t version, const std::vector<std::pair<std::string, float>>& heroes,
              int32_t bestWave = 3, int64_t bestScore = 900)
{
    fs::RamStream stream;
    stream.Open(256);
    fs::ByteStreamAdapter out(stream);
    // The order of these writes is the payload's layout, and tests patch bytes by offset: version
    // at 0, hero count at 4, the first name's length at 8 and its characters from 12.
    out.WriteUInt32(version);
    out.WriteUInt32(static_cast<uint32_t>(heroes.size()));
    for (const auto& [name, experience] : heroes)
    {
        out.WriteString(name);
        // Each hero record carries a version of its own, separate from the payload's.
        out.WriteUInt32(2);
        out.WriteFloat(experience);
        out.WriteInt32(1);  // prestige level
        for (int32_t slot = 0; slot < BastionHeroRecord::kSlotCount; ++slot)
        {
            BastionWargearSlot().Save(out);
        }
    }
    // The total experience, followed by the best wave and the best score. The score takes 64 bits,
    // the other two 32.
    out.WriteInt32(77);
    out.WriteInt32(bestWave);
    out.WriteInt64(bestScore);
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// The names of the token's keyed entries, in order, and its checksum.
std::pair<std::vector<std::string>, uint32_t> Token(const BastionState& state)
{
    // Appends the state's token to an empty block, then walks the entries. Entries without a key
    // are left out of the names but still count towards the checksum.
    CRCBlock block;
    state.AppendChecksum(block);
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

// Adds nothing to the shared fixture, which supplies the mod's data and the two hero blueprints
// m_vesk and m_ordo, but gives these tests a suite name of their own.
class BastionStateTest : public bastiontest::SurvivalMod
{
};

TEST_F(BastionStateTest, HeroesFollowTheTuningAndTheFirstIsSelected)
{
    BastionState state;
    ASSERT_EQ(state.GetHeroCount(), 2);
    EXPECT_EQ(state.GetHeroRecord(0)->GetBlueprint(), m_vesk);
    EXPECT_EQ(state.GetHeroRecord(1)->GetBlueprint(), m_ordo);
    // Two heroes take rows 0 and 1; a row on either side of them gives null instead of an entry.
    EXPECT_EQ(state.GetHeroRecord(2), nullptr);
    EXPECT_EQ(state.GetHeroRecord(-1), nullptr);
    EXPECT_EQ(state.FindHeroRow(m_ordo), 1);
    EXPECT_EQ(state.FindHeroRow(Wargear("sword")), -1);
    EXPECT_EQ(state.FindHeroRow(nullptr), -1);
    EXPECT_EQ(state.GetSelectedHero(), state.GetHeroRecord(0));
    // The new hero already wears the coat in slot 3 although nothing was equipped, because it is
    // that slot's default.
    EXPECT_EQ(SlotNames(*state.GetHeroRecord(0)), (Slots{"", "", "", "coat", "", "", ""}));

    state.SelectHero(state.GetHeroRecord(1));
    EXPECT_EQ(state.GetSelectedHero(), state.GetHeroRecord(1));
    // It has the same blueprint as row 1. Selecting it still falls back to row 0, so a hero is
    // recognised by being the state's own record and not by its blueprint.
    const BastionHeroRecord stranger(m_ordo);
    state.SelectHero(&stranger);  // not one of the state's heroes
    EXPECT_EQ(state.GetSelectedHero(), state.GetHeroRecord(0));
    state.SelectHero(nullptr);
    EXPECT_EQ(state.GetSelectedHero(), state.GetHeroRecord(0));

    // The tuning's numbering: the level lists of both heroes, then the prestige lists.
    const BastionTuning& tuning = state.GetTuning();
    EXPECT_EQ(tuning.GetWargearByIndex(0), Wargear("sword"));
    EXPECT_EQ(tuning.GetWargearIndex(Wargear("crown")), 4);
    // The greatsword exists as a blueprint but stands on no level or prestige list, so it has no
    // number.
    EXPECT_EQ(tuning.GetWargearIndex(Wargear("greatsword")), BastionTuning::kNoWargear);
    EXPECT_EQ(tuning.GetWargearByIndex(6), nullptr);
    EXPECT_EQ(tuning.GetWargearByIndex(BastionTuning::kNoWargear), nullptr);
    EXPECT_EQ(tuning.GetLevelThreshold(2), 300.0f);
    // Levels outside the table are clamped: 9 gives the last threshold, 600, and -1 gives 0.
    EXPECT_EQ(tuning.GetLevelThreshold(9), 600.0f);
    EXPECT_EQ(tuning.GetLevelThreshold(-1), 0.0f);
    // NaN compares false with each threshold, so the result must be settled as level 0 and not
    // depend on which way a comparison is written.
    EXPECT_EQ(tuning.FindLevel(std::nanf("")), 0);
}

TEST_F(BastionStateTest, PlayerHeroesAndTheStartingWaveKeepTheirRanges)
{
    BastionState state;
    // Starting waves run from 1 to 20, so 0 and 21 are the nearest values refused.
    EXPECT_FALSE(state.SetStartingWave(0));
    EXPECT_FALSE(state.SetStartingWave(21));
    EXPECT_TRUE(state.SetStartingWave(20));
    EXPECT_EQ(state.GetStartingWave(), 20);
    // There are eight player heroes, 0 to 7; the accessor gives null on both sides of that range.
    EXPECT_EQ(state.GetPlayerHeroRecord(-1), nullptr);
    EXPECT_EQ(state.GetPlayerHeroRecord(8), nullptr);

    // A player hero is a copy: lowering its experience never touches the state's inventory.
    BastionHeroRecord& player = *state.GetPlayerHeroRecord(7);
    player = *state.GetHeroRecord(0);
    player.SetExperience(450.0f);
    state.PutInventoryItem(0, BastionWargearItem{Wargear("ring3"), false, false}, -1);
    // 450 is above the 300 that level 2 needs and 10 is far below it, so the copy loses levels
    // while the ring in row 0's inventory has to stay.
    player.SetExperience(10.0f);
    EXPECT_TRUE(state.HeroOwnsWargear(0, Wargear("ring3")));
    // 3 is the highest prestige level. A refused value is reported by the return value.
    EXPECT_FALSE(player.SetPrestigeLevel(4));
    EXPECT_TRUE(player.SetPrestigeLevel(3));
    state.ClearPlayerHeroes();
    // The reference was taken before the clearing and still reads the slot, so the records are
    // reset in place and not replaced.
    EXPECT_EQ(player.GetBlueprint(), nullptr);
    EXPECT_EQ(player.GetPrestigeLevel(), 0);
}

TEST_F(BastionStateTest, TheSyncTokenCoversEveryPlayerHeroAndTheStartingWave)
{
    BastionState state;
    *state.GetPlayerHeroRecord(2) = *state.GetHeroRecord(0);
    // Keeps the checksum as the starting point for the comparisons below, with player hero 2
    // filled and the other seven empty.
    const auto [names, before] = Token(state);
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.front(), "BastionState");
    EXPECT_EQ(names[1], "PlayerHeroes");
    EXPECT_EQ(names.back(), "m_StartingWave");
    // Empty heroes write their entries too, so the count is 8 with a single hero present. For the
    // blueprint names that makes one real name and seven "NULL".
    EXPECT_EQ(std::count(names.begin(), names.end(), "m_experience"), 8);
    EXPECT_EQ(std::count(names.begin(), names.end(), "sbps\\hero_vesk"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "NULL"), 7);
    EXPECT_EQ(std::count(names.begin(), names.end(), "m_totalDiscretionaryAttributePoints"), 8);
    EXPECT_EQ(std::count(names.begin(), names.end(), "healthLevel"), 8);
    // Eight heroes with seven slots each give 56 entries, filled or not, so the number of entries
    // does not depend on what is worn.
    EXPECT_EQ(std::count(names.begin(), names.end(), "m_PBG"), 8 * 7);

    // The static form over the same heroes gives the same token.
    CRCBlock block;
    // This form takes the heroes and the wave as arguments, so a token can be made without a state
    // that holds them. It has to stay in step with the member form.
    BastionState::AppendChecksum(block, state.GetPlayerHeroes(), state.GetStartingWave());
    EXPECT_EQ(block.GetCRCValue(), before);

    // Holds each checksum met so far. The changes pile up and are not undone, and every new value
    // is compared with all earlier ones, not just with the last.
    std::vector<uint32_t> seen{before};
    // One change for each kind of value: prestige on the last player hero, experience and a worn
    // item on the filled one, and the starting wave.
    const std::vector<std::function<void()>> changes = {
        [&] { state.GetPlayerHeroRecord(7)->SetPrestigeLevel(1); },
        [&] { state.GetPlayerHeroRecord(2)->SetExperience(40.0f); },
        [&] {
            state.GetPlayerHeroRecord(2)->SetSlot(0, {Wargear("ring1"), false, false});
        },
        [&] { state.SetStartingWave(5); },
    };
    for (size_t i = 0; i < changes.size(); ++i)
    {
        SCOPED_TRACE(i);
        changes[i]();
        const uint32_t now = Token(state).second;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), now), 0);
        seen.push_back(now);
    }
    // The state's own progress is no part of the match's token.
    state.RaiseBestScore(5000);
    // Row 0 was the source of player hero 2, so this also shows that the copy did not keep a tie
    // to it.
    state.GetHeroRecord(0)->SetExperience(500.0f);
    EXPECT_EQ(Token(state).second, seen.back());
}

TEST_F(BastionStateTest, SurvivalEventsKeepTheBestWaveAndScore)
{
    BastionState state;
    EXPECT_EQ(state.GetCompletedWaves(), 0);
    state.OnGameEvent(SurvivalWaveGameEvent(7));
    state.OnGameEvent(SurvivalWaveGameEvent(4));  // lower: unchanged
    EXPECT_EQ(state.GetBestWave(), 7);
    state.OnGameEvent(SurvivalScoreGameEvent(12000));
    state.OnGameEvent(SurvivalScoreGameEvent(11999));  // smaller: unchanged
    EXPECT_EQ(state.GetBestScore(), 12000);
    // Five billion does not fit in 32 bits, so a narrowed score would show here.
    state.OnGameEvent(SurvivalScoreGameEvent(5'000'000'000LL));
    EXPECT_EQ(state.GetBestScore(), 5'000'000'000LL);
    // The best wave is the one reached, and it does not count as completed: 7 gives 6 and 20 gives
    // 19. Only the final wave event lifts the count to 20.
    EXPECT_EQ(state.GetCompletedWaves(), 6);
    state.OnGameEvent(SurvivalWaveGameEvent(20));
    EXPECT_EQ(state.GetCompletedWaves(), 19);
    EXPECT_FALSE(state.IsFinalWaveCompleted());
    state.OnGameEvent(GameEventSys::Event(GameEventSys::GE_SurvivalFinalWave, nullptr));
    EXPECT_TRUE(state.IsFinalWaveCompleted());
    EXPECT_EQ(state.GetCompletedWaves(), 20);
    // A wave or score beyond what a save holds stops there, so the state still validates.
    state.OnGameEvent(SurvivalWaveGameEvent(25));
    // One above the largest score that is kept. It is lowered to the limit rather than dropped, as
    // the checks below show.
    state.OnGameEvent(SurvivalScoreGameEvent(BastionState::kMaxScore + 1));
    EXPECT_EQ(state.GetBestWave(), BastionState::kMaxWave);
    EXPECT_EQ(state.GetBestScore(), BastionState::kMaxScore);
    EXPECT_TRUE(state.Validate());

    // Experience for a squad outside any world, and events of other kinds, change nothing.
    state.OnGameEvent(LevelingGameEvent(GameEventSys::GE_SquadXPGained, nullptr, 1, 50.0f, 0));
    state.OnGameEvent(GameEventSys::Event(GameEventSys::GE_SquadXPGained, nullptr));
    EXPECT_EQ(state.GetSelectedHero()->GetExperience(), 0.0f);
    EXPECT_EQ(state.GetTotalExperience(), 0);

    // The grant goes to the selected hero; the total takes the whole units.
    state.SelectHero(state.GetHeroRecord(1));
    // Each grant adds its whole part to the total, 70 + 70 = 140, where summing first would give
    // 141. The hero takes the fractions too, but stops at 100, and that cap does not reduce the
    // total.
    state.GrantExperience(70.9f);
    state.GrantExperience(70.9f);  // the hero stops at its cap of 100
    EXPECT_EQ(state.GetHeroRecord(1)->GetExperience(), 100.0f);
    EXPECT_EQ(state.GetTotalExperience(), 140);
    // Converting infinity to an integer is undefined in C++, so the total must be limited before
    // the conversion. It ends at the largest 32-bit value.
    state.GrantExperience(std::numeric_limits<float>::infinity());
    EXPECT_EQ(state.GetTotalExperience(), std::numeric_limits<int32_t>::max());
}

TEST_F(BastionStateTest, InventoryListsKeepPositionsAndRefuseWhatTheyCannotHold)
{
    BastionState state;
    // Makes items with the "new" flag set, so that a check below can see that the flag is stored
    // along with the blueprint.
    const auto item = [](const char* name) {
        return BastionWargearItem{Wargear(name), true, false};
    };
    // Position -1 means the first free one, so ring1 lands at 0. ring2 goes to 3 as asked and
    // leaves 1 and 2 empty; ring3 finds 3 taken and falls back to 1.
    EXPECT_TRUE(state.PutInventoryItem(0, item("ring1"), -1));
    EXPECT_TRUE(state.PutInventoryItem(0, item("ring2"), 3));
    EXPECT_TRUE(state.PutInventoryItem(0, item("ring3"), 3));  // taken: the first free one
    // The count is the length of the list, gaps included: the last item is at 3, so it is 4
    // although three rings are stored.
    EXPECT_EQ(state.GetInventoryCount(0, kWargearAccessory), 4);
    EXPECT_EQ(state.GetInventoryItem(0, kWargearAccessory, 1)->m_PBG, Wargear("ring3"));
    EXPECT_EQ(state.GetInventoryItem(0, kWargearAccessory, 2), nullptr);
    EXPECT_TRUE(state.GetInventoryItem(0, kWargearAccessory, 3)->m_IsNew);
    EXPECT_TRUE(state.PutInventoryItem(0, item("manual"), -1));  // expendables are kept
    EXPECT_TRUE(state.PutInventoryItem(0, item("lance"), -1));   // a weapon for no weapon slot

    // Wraps each call that must be refused as a function returning bool, so one loop can run them
    // and then compare the state once.
    struct Refused
    {
        const char* name;
        std::function<bool()> call;
    };
    // Position 2 of the accessories is the gap left above, which is why the "free" cases use it.
    // Hero slots run from 0 to 6, so 7 is the first bad one.
    const std::vector<Refused> refused = {
        {"consumable", [&] { return state.PutInventoryItem(0, item("elixir"), -1); }},
        {"no wargear", [&] { return state.PutInventoryItem(0, BastionWargearItem{}, -1); }},
        {"bad row", [&] { return state.PutInventoryItem(2, item("ring4"), -1); }},
        {"far position",
         [&] {
             // Positions count from zero, so the maximum itself is already one too far.
             return state.PutInventoryItem(0, item("ring4"), BastionState::kMaxInventoryPositions);
         }},
        {"take free", [&] { return state.TakeInventoryItem(0, kWargearAccessory, 2).has_value(); }},
        {"take bad kind", [&] { return state.TakeInventoryItem(0, 6, 0).has_value(); }},
        {"move free", [&] { return state.MoveInventoryItem(0, kWargearAccessory, 2, 9); }},
        {"move negative", [&] { return state.MoveInventoryItem(0, kWargearAccessory, -1, 0); }},
        {"equip free", [&] { return state.EquipFromInventory(0, 0, kWargearAccessory, 2); }},
        {"equip bad slot", [&] { return state.EquipFromInventory(0, 7, kWargearAccessory, 0); }},
        {"unequip empty", [&] { return state.UnequipToInventory(0, 0, -1); }},
        {"swap free", [&] { return state.SwapEquippedWithInventory(0, 3, kWargearAccessory, 2); }},
        {"swap bad row",
         [&] { return state.SwapEquippedWithInventory(5, 3, kWargearAccessory, 0); }},
        {"swap what no slot holds",
         [&] { return state.SwapEquippedWithInventory(0, 3, kWargearExpendable, 0); }},
        {"swap a weapon for no slot",
         [&] { return state.SwapEquippedWithInventory(0, 5, kWargearWeapon, 0); }},
    };
    // The saved bytes cover the heroes and the totals but not the inventory, so the lists are
    // checked one by one after the loop.
    const Bytes before = Save(state);
    for (const Refused& r : refused)
    {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(r.call());
    }
    EXPECT_EQ(state.GetInventoryCount(0, kWargearAccessory), 4);
    EXPECT_EQ(state.GetInventoryCount(0, kWargearConsumable), 0);
    // The expendable and the weapon must still be at position 0. A swap that took the item out
    // before finding that no slot accepts it would have lost it.
    ASSERT_NE(state.GetInventoryItem(0, kWargearExpendable, 0), nullptr);
    EXPECT_EQ(state.GetInventoryItem(0, kWargearExpendable, 0)->m_PBG, Wargear("manual"));
    ASSERT_NE(state.GetInventoryItem(0, kWargearWeapon, 0), nullptr);
    EXPECT_EQ(state.GetInventoryItem(0, kWargearWeapon, 0)->m_PBG, Wargear("lance"));
    EXPECT_EQ(Save(state), before);

    // Moves swap inside the list and move out beyond it.
    EXPECT_TRUE(state.MoveInventoryItem(0, kWargearAccessory, 0, 2));
    EXPECT_EQ(state.GetInventoryItem(0, kWargearAccessory, 2)->m_PBG, Wargear("ring1"));
    // The target lies beyond the four positions, so the list grows to seven. ring1 sits at 6, and
    // the place it left stays empty instead of closing up.
    EXPECT_TRUE(state.MoveInventoryItem(0, kWargearAccessory, 2, 6));
    EXPECT_EQ(state.GetInventoryCount(0, kWargearAccessory), 7);
    EXPECT_EQ(state.GetInventoryItem(0, kWargearAccessory, 6)->m_PBG, Wargear("ring1"));
    EXPECT_EQ(state.GetInventoryItem(0, kWargearAccessory, 2), nullptr);
    // Taking hands the item to the caller and removes it from the list, so the hero no longer owns
    // it.
    const std::optional<BastionWargearItem> taken =
        state.TakeInventoryItem(0, kWargearAccessory, 6);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->m_PBG, Wargear("ring1"));
    EXPECT_FALSE(state.HeroOwnsWargear(0, Wargear("ring1")));
    EXPECT_TRUE(state.HeroOwnsWargear(0, Wargear("coat")));  // worn
    // Ownership is looked up per row: ring3 is in row 0's inventory, and row 1 knows nothing of
    // it.
    EXPECT_FALSE(state.HeroOwnsWargear(1, Wargear("ring3")));
    state.ClearInventoryRow(0);
    EXPECT_EQ(state.GetInventoryCount(0, kWargearAccessory), 0);
}

TEST_F(BastionStateTest, ItemsMoveBetweenSlotsAndInventoryWithoutLoss)
{
    // Follows a few items through equipping, swapping and unequipping. Positions in a list do not
    // shift when an item leaves, and the later indices rely on that.
    BastionState state;
    const int32_t row = 0;
    const BastionHeroRecord& hero = *state.GetHeroRecord(row);
    // Each kind has its own list. The sword and the greatsword get weapon positions 0 and 1, while
    // the plate and the medal each get position 0 of their lists.
    state.PutInventoryItem(row, {Wargear("sword"), false, false}, -1);
    state.PutInventoryItem(row, {Wargear("plate"), false, false}, -1);
    state.PutInventoryItem(row, {Wargear("greatsword"), false, false}, -1);
    state.PutInventoryItem(row, {Wargear("medal"), false, false}, -1);
    // The hero has no experience yet, so the medal is refused. The query and the equip call must
    // agree on that.
    EXPECT_FALSE(state.CanEquipFromInventory(row, 0, kWargearAccessory, 0));  // level 2 only
    EXPECT_FALSE(state.EquipFromInventory(row, 0, kWargearAccessory, 0));

    ASSERT_TRUE(state.EquipFromInventory(row, 5, kWargearWeapon, 0));
    EXPECT_EQ(SlotNames(hero), (Slots{"", "", "", "coat", "", "sword", ""}));
    // The sword's old position stays as a gap, so the greatsword can still be found at 1.
    EXPECT_EQ(state.GetInventoryItem(row, kWargearWeapon, 0), nullptr);
    // The exclusive weapon pushes the sword out into the position it came from.
    ASSERT_TRUE(state.EquipFromInventory(row, 5, kWargearWeapon, 1));
    EXPECT_EQ(SlotNames(hero), (Slots{"", "", "", "coat", "", "greatsword", ""}));
    EXPECT_EQ(state.GetInventoryItem(row, kWargearWeapon, 1)->m_PBG, Wargear("sword"));
    // The default coat is not handed out when the plate takes its place.
    ASSERT_TRUE(state.EquipFromInventory(row, 3, kWargearArmour, 0));
    EXPECT_EQ(SlotNames(hero), (Slots{"", "", "", "plate", "", "greatsword", ""}));
    // The coat is now neither worn nor in the inventory. Slot defaults come back by themselves, so
    // storing them would create an extra item with each change.
    EXPECT_FALSE(state.HeroOwnsWargear(row, Wargear("coat")));

    // The two weapons trade places: the sword goes back to slot 5 and the greatsword into the
    // sword's position 1.
    ASSERT_TRUE(state.SwapEquippedWithInventory(row, 5, kWargearWeapon, 1));
    EXPECT_EQ(SlotNames(hero), (Slots{"", "", "", "plate", "", "sword", ""}));
    EXPECT_EQ(state.GetInventoryItem(row, kWargearWeapon, 1)->m_PBG, Wargear("greatsword"));

    // A position beyond what a list holds is refused before the slot is touched.
    EXPECT_FALSE(state.UnequipToInventory(row, 3, BastionState::kMaxInventoryPositions));
    EXPECT_EQ(SlotNames(hero), (Slots{"", "", "", "plate", "", "sword", ""}));
    // Position 4 is beyond the end of the armour list, which grows to hold it. Slot 3 is not left
    // empty, as the default coat returns.
    ASSERT_TRUE(state.UnequipToInventory(row, 3, 4));
    EXPECT_EQ(SlotNames(hero), (Slots{"", "", "", "coat", "", "sword", ""}));
    EXPECT_EQ(state.GetInventoryItem(row, kWargearArmour, 4)->m_PBG, Wargear("plate"));
    ASSERT_TRUE(state.UnequipToInventory(row, 3, -1));  // the default: nothing to keep
    EXPECT_EQ(SlotNames(hero), (Slots{"", "", "", "coat", "", "sword", ""}));
    // The plate is at position 4, so the list is five long.
    EXPECT_EQ(state.GetInventoryCount(row, kWargearArmour), 5);
}

TEST_F(BastionStateTest, StartingWargearFollowsLevelsAndPrestige)
{
    BastionState state;
    const int32_t row = 0;
    BastionHeroRecord& hero = *state.GetHeroRecord(row);
    EXPECT_EQ(state.GetInventoryCount(row, kWargearWeapon), 0);  // level 0: list 0 is skipped
    // 300 is exactly the threshold of level 2, so the lists of levels 1 and 2 both apply. Prestige
    // 1 adds the first prestige list with the crown.
    hero.SetExperience(300.0f);
    hero.SetPrestigeLevel(1);
    state.GrantStartingWargear(m_vesk);
    state.GrantStartingWargear(m_vesk);  // what the hero owns is not granted twice
    // The counts are still 1 after two identical grants, so a repeated grant, such as one after
    // loading, does not pile up copies.
    EXPECT_EQ(state.GetInventoryCount(row, kWargearAccessory), 1);           // ring1 of level 1
    EXPECT_EQ(state.GetInventoryCount(row, kWargearWeapon), 1);              // pistol of level 2
    EXPECT_EQ(state.GetInventoryCount(row, kWargearConsumable), 0);          // never the elixir
    EXPECT_EQ(state.GetInventoryCount(row, kWargearCommanderAccessory), 1);  // crown
    EXPECT_FALSE(state.HeroOwnsWargear(row, Wargear("sword")));
    EXPECT_FALSE(state.HeroOwnsWargear(row, Wargear("ring2")));  // prestige 2
}

TEST_F(BastionStateTest, SaveLoadSaveGivesTheSameBytes)
{
    BastionState state;
    // Experience comes first because the medal needs level 2, and 450 is past its 300.
    BastionHeroRecord& hero = *state.GetHeroRecord(0);
    hero.SetExperience(450.0f);
    hero.SetPrestigeLevel(2);
    hero.Equip(Wargear("medal"), 2, nullptr);
    hero.Equip(Wargear("sword"), -1, nullptr);
    state.GetHeroRecord(1)->SetExperience(60.0f);
    state.OnGameEvent(SurvivalWaveGameEvent(9));
    state.OnGameEvent(SurvivalScoreGameEvent(123456789012LL));
    // Goes to row 0, which is selected by default: 450 + 25 = 475 for the hero, and 25 for the
    // total, which SetExperience did not touch.
    state.GrantExperience(25.0f);
    const Bytes first = Save(state);

    BastionState loaded;
    ASSERT_TRUE(Load(loaded, first));
    // Loading grants wargear into the inventory, yet the bytes stay equal because the payload does
    // not contain the inventory.
    EXPECT_EQ(Save(loaded), first);
    EXPECT_TRUE(loaded.Validate());
    EXPECT_EQ(loaded.GetBestWave(), 9);
    EXPECT_EQ(loaded.GetBestScore(), 123456789012LL);
    EXPECT_EQ(loaded.GetTotalExperience(), 25);
    EXPECT_EQ(loaded.GetHeroRecord(0)->GetExperience(), 475.0f);
    EXPECT_EQ(SlotNames(*loaded.GetHeroRecord(0)),
              (Slots{"", "", "medal", "coat", "", "sword", ""}));
    // The loaded heroes were granted their level and prestige wargear.
    EXPECT_TRUE(loaded.HeroOwnsWargear(0, Wargear("ring2")));
    EXPECT_TRUE(loaded.HeroOwnsWargear(0, Wargear("pistol")));
}

TEST_F(BastionStateTest, AnUnknownHeroBetweenTwoKnownIsSkipped)
{
    BastionState state;
    // The unknown hero's record must still be read to its end, or the next name would be looked
    // for in the middle of it. Row 1's 80 experience and the totals prove that the reader stays
    // aligned.
    ASSERT_TRUE(Load(state, Payload(2, {{"sbps\\hero_vesk", 150.0f},
                                        {"sbps\\gone_hero", 500.0f},
                                        {"sbps\\hero_ordo", 80.0f}})));
    EXPECT_EQ(state.GetHeroRecord(0)->GetExperience(), 150.0f);
    EXPECT_EQ(state.GetHeroRecord(0)->GetPrestigeLevel(), 1);
    EXPECT_EQ(state.GetHeroRecord(1)->GetExperience(), 80.0f);
    EXPECT_EQ(state.GetBestWave(), 3);
    EXPECT_EQ(state.GetBestScore(), 900);
    EXPECT_EQ(state.GetTotalExperience(), 77);
    // Unknown slots load empty, and the defaults come back.
    EXPECT_EQ(SlotNames(*state.GetHeroRecord(0)), (Slots{"", "", "", "coat", "", "", ""}));
    EXPECT_TRUE(state.Validate());

    // An older payload reads alike; a name that is a wargear blueprint is no hero.
    BastionState older;
    ASSERT_TRUE(
        Load(older, Payload(1, {{"wargear\\wargear\\sword", 9.0f}, {"sbps\\hero_ordo", 20.0f}})));
    // The sword's name does resolve to a blueprint, so finding one is not enough; it must belong
    // to one of the state's heroes. Its 9 experience goes nowhere, and row 0 stays at 0.
    EXPECT_EQ(older.GetHeroRecord(1)->GetExperience(), 20.0f);
    EXPECT_EQ(older.GetHeroRecord(0)->GetExperience(), 0.0f);
}

TEST_F(BastionStateTest, ShortNewerOrGarbagePayloadsLeaveAFreshState)
{
    // Some progress is set so that the payload cut up below differs from that of a new state.
    BastionState reference;
    reference.GetHeroRecord(0)->SetExperience(120.0f);
    reference.OnGameEvent(SurvivalWaveGameEvent(2));
    const Bytes good = Save(reference);

    BastionState fresh;
    const Bytes freshBytes = Save(fresh);
    // Dirties a state with an item and a score before loading, so a refused load has to reset it
    // and not merely leave it alone. The inventory and the selection are checked separately from
    // the saved bytes.
    const auto expectRefused = [&](const Bytes& bytes, const std::string& what)
    {
        SCOPED_TRACE(what);
        BastionState state;
        state.PutInventoryItem(0, {Wargear("ring4"), false, false}, -1);
        state.OnGameEvent(SurvivalScoreGameEvent(10));
        EXPECT_FALSE(Load(state, bytes));
        EXPECT_EQ(Save(state), freshBytes);
        EXPECT_EQ(state.GetInventoryCount(0, kWargearAccessory), 0);
        EXPECT_EQ(state.GetSelectedHero(), state.GetHeroRecord(0));
    };
    // Tries each shorter length from 0 up to one byte less than the whole, so the cut falls once
    // inside or between all fields, the last total included.
    for (size_t length = 0; length < good.size(); ++length)
    {
        expectRefused(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)),
                      "cut at " + std::to_string(length));
    }
    // Version 2 is the newest one read, so 3 is refused even though the rest of the payload is
    // well formed.
    expectRefused(Payload(3, {{"sbps\\hero_vesk", 10.0f}}), "version 3");
    Bytes newerRecord = Payload(2, {{"sbps\\hero_vesk", 10.0f}});
    // Version, hero count and name length take 4 bytes each, and the name "sbps\hero_vesk" 14, so
    // the record's version starts at byte 26.
    newerRecord[4 + 4 + 4 + 14] = 3;  // the record's version follows the 14-byte name
    expectRefused(newerRecord, "record version 3");
    Bytes manyHeroes = good;
    // The count is stored low byte first, so these four bytes make it 0x7FFFFFFF. The load has to
    // fail for lack of data and must not trust the number.
    manyHeroes[4] = 0xFF;
    manyHeroes[5] = 0xFF;
    manyHeroes[6] = 0xFF;
    manyHeroes[7] = 0x7F;
    expectRefused(manyHeroes, "hero count");
    Bytes longName = good;
    longName[8] = 0xF0;  // the first name's length beyond the payload
    expectRefused(longName, "name length");
    // A fixed seed makes the garbage the same on each run, so a failure can be repeated.
    uint32_t seed = 7;
    for (int round = 0; round < 40; ++round)
    {
        // The sizes grow from 4 bytes, just the version, in steps of 7 up to 277.
        Bytes garbage(4 + static_cast<size_t>(round) * 7);
        for (uint8_t& byte : garbage)
        {
            // Unsigned arithmetic wraps in a defined way. The byte is taken from the upper bits
            // because the low bits of such a generator repeat after short periods.
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<uint8_t>(seed >> 16);
        }
        garbage[0] = 2;  // a version we read, so the rest is tried
        garbage[1] = garbage[2] = garbage[3] = 0;
        BastionState state;
        // Random bytes may happen to form a readable payload, so acceptance is no failure; a
        // refused one must leave the state as new.
        if (!Load(state, garbage))
        {
            EXPECT_EQ(Save(state), freshBytes);
        }
    }
}

TEST_F(BastionStateTest, ValidationChecksTheLoadedRanges)
{
    // One payload per row, and apart from the valid rows each has a single value out of range, so
    // the verdict can be traced to that value.
    struct Case
    {
        const char* name;
        int32_t bestWave;
        int64_t bestScore;
        float experience;
        bool valid;
    };
    // The limits are tried from both sides: waves 1 to 20, scores from 0 to kMaxScore, and
    // experience from 0 to 600, the last level's threshold. NaN needs a case of its own, as it is
    // neither below nor above a limit.
    const std::vector<Case> cases = {
        {"in range", 5, 1000, 100.0f, true},
        {"best wave 0", 0, 1000, 100.0f, false},
        {"best wave 20", 20, 0, 0.0f, true},
        {"best wave 21", 21, 1000, 100.0f, false},
        {"negative score", 5, -1, 100.0f, false},
        {"largest score", 5, BastionState::kMaxScore, 600.0f, true},
        {"score beyond", 5, BastionState::kMaxScore + 1, 100.0f, false},
        {"negative experience", 5, 1000, -1.0f, false},
        {"experience above the last level", 5, 1000, 601.0f, false},
        {"experience NaN", 5, 1000, std::nanf(""), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BastionState state;
        // The load is asserted to succeed for the bad rows as well, because reading and range
        // checking are separate steps.
        ASSERT_TRUE(
            Load(state, Payload(2, {{"sbps\\hero_vesk", c.experience}}, c.bestWave, c.bestScore)));
        EXPECT_EQ(state.Validate(), c.valid);
    }
    // A prestige level beyond 3 from the payload.
    Bytes prestige = Payload(2, {{"sbps\\hero_vesk", 1.0f}});
    // Byte 34 is the low byte of the prestige level: 26 bytes up to the record, then 4 for its
    // version and 4 for the experience. It turns the level from 1 into 4.
    prestige[4 + 4 + 4 + 14 + 4 + 4] = 4;
    BastionState state;
    ASSERT_TRUE(Load(state, prestige));
    EXPECT_FALSE(state.Validate());
}
}  // namespace

namespace
{
// The variable may be unset, and a std::string must not be built from a null pointer, so the
// working directory stands in for it.
std::string SampleDataFolder()
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data";
}

// The sample mod's survival tuning: a hero of each race, four levels, and wargear of every
// kind the heroes wear, the Ordovar maul taking both weapon slots.
TEST(BastionSampleMod, TwoHeroesWithTheirLevelsAndWargear)
{
    // Must exist before the state is made, since the state takes its heroes and tuning from the
    // loaded blueprints.
    const testsupport::SampleBlueprints blueprints(SampleDataFolder(), true);
    ASSERT_TRUE(blueprints.IsLoaded());
    BastionState state;
    ASSERT_EQ(state.GetHeroCount(), 2);
    EXPECT_EQ(state.GetHeroRecord(0)->GetBlueprint()->GetFilename(), "sbps\\vendrake\\ford_warden");
    EXPECT_EQ(state.GetHeroRecord(1)->GetBlueprint()->GetFilename(),
              "sbps\\ordovar\\deepcut_captain");
    const BastionTuning& tuning = state.GetTuning();
    ASSERT_EQ(tuning.GetLevelCount(), 4);
    // Levels count from 0, so 3 is the last of the four.
    EXPECT_EQ(tuning.GetLevelThreshold(3), 3000.0f);

    // The leading colons pick the global property type; the plain name would find the test helper
    // function that looks up a blueprint.
    const auto kindOf = [](const char* name)
    { return QueryOfGroupType<::Wargear>(bastiontest::Wargear(name))->kind; };
    EXPECT_EQ(kindOf("ember_blade"), kWargearWeapon);
    EXPECT_EQ(kindOf("slate_pauldron"), kWargearArmour);
    EXPECT_EQ(kindOf("tinder_sigil"), kWargearAccessory);
    EXPECT_EQ(kindOf("ash_charm"), kWargearCommanderAccessory);

    // The captain at the top level and prestige owns his level wargear and wears what he takes.
    BastionHeroRecord& captain = *state.GetHeroRecord(1);
    // Exactly the last threshold, so the lists of levels 1 to 3 are granted.
    captain.SetExperience(3000.0f);
    state.GrantStartingWargear(captain.GetBlueprint());
    for (const char* name : {"slate_pauldron", "stoneward_token", "stonecutter_maul"})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(state.HeroOwnsWargear(1, bastiontest::Wargear(name)));
    }
    // Gives the maul something to push out. With slot -1 the record picks the place itself, here
    // the first weapon slot.
    captain.Equip(bastiontest::Wargear("ember_blade"), -1, nullptr);
    ASSERT_NE(captain.GetSlot(BastionHeroRecord::kWeapon1), nullptr);
    BastionWargearList removed;
    // The record has no inventory to return items to, so what it pushes out is handed over in the
    // list. The maul is shown in slot 5, and slot 6 stays empty because the maul uses both.
    captain.Equip(bastiontest::Wargear("stonecutter_maul"), -1, &removed);
    EXPECT_EQ(SlotNames(captain), (Slots{"", "", "", "", "", "stonecutter_maul", ""}));
    EXPECT_EQ(bastiontest::Names(removed), Slots{"ember_blade"});
    EXPECT_EQ(captain.GetRaceId(), BastionHeroRecord::kNoRace);  // no mod set-up here
}
}  // namespace
