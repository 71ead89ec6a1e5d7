// The survival match's heroes over the sample blueprints: loadouts made from hero records and
// back, the player heroes of the set-up record, the sync token that every station computes
// alike, and the local progress's copy at match start.

#include <gtest/gtest.h>

#include <string>

#include "../campaign/campaigntestsupport.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/contentmanagement/bastionmatch.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/slotheroloadout.h"

namespace
{
// A loadout names its hero by race id, so these ids must match the races that SetUp registers.
// Race 9 is registered too, but the sample tuning has no hero for it, which tells that case apart
// from an id the mod lacks altogether.
constexpr uint8_t kVendrake = 1;
constexpr uint8_t kOrdovar = 2;
constexpr uint8_t kRaceWithoutHero = 9;

// Holds the set-up record, the loaded blueprints and the tuning read from them. The functions
// under test take their tuning as an argument or reach the record through ModSetup's instance, so
// both must be in place before a test body runs.
class BastionMatchTest : public ::testing::Test
{
protected:
    // The blueprints are asserted first because each lookup by name in the tests depends on them.
    // The instance is set last, once the races are in.
    void SetUp() override
    {
        ASSERT_TRUE(m_blueprints.IsLoaded());
        m_setup.AddRace(RaceBlueprint{kVendrake, "vendrake", "", {}});
        m_setup.AddRace(RaceBlueprint{kOrdovar, "ordovar", "", {}});
        m_setup.AddRace(RaceBlueprint{kRaceWithoutHero, "hollow", "", {}});
        ModSetup::SetInstance(&m_setup);
    }
    // The instance points at a member of this fixture, so it is cleared before that member is
    // destroyed; otherwise the next test would start with a dangling pointer.
    void TearDown() override { ModSetup::SetInstance(nullptr); }

    const PropertyBagGroup* Group(const char* name) const
    {
        return PropertyBagGroupManager::Instance()->GetGroup(name);
    }
    // A survival record: slot 0 -> description slot 0 with the warden at 600 experience and
    // prestige 1, slot 1 -> description slot 5 a computer's captain.
    void SetUpSurvivalRecord()
    {
        m_setup.SetGameType(64);
        m_setup.SetStartingWave(4);
        m_setup.SetSlotCount(2);
        // The second slot maps to 5 rather than 1, so code that mixed up set-up slots with
        // description slots would put the captain in the wrong place.
        m_setup.SetSlotIndex(0, 0);
        m_setup.SetSlotIndex(1, 5);
        SlotHeroLoadout warden;
        warden.raceId = kVendrake;
        warden.experience = 600;
        warden.prestigeLevel = 1;
        // A loadout stores wargear as its number in the tuning, not as a blueprint pointer. The
        // same tuning therefore has to be used to write and to read it.
        warden.wargear[5] = m_tuning.GetWargearIndex(Group("wargear\\wargear\\ember_blade"));
        m_setup.SetSlotHeroLoadout(0, warden);
        m_setup.SetSlotHeroLoadout(1, MakeDefaultHeroLoadout(kOrdovar, m_tuning));
    }
    // Starts a new block on each call, so two results can be compared directly. The record is not
    // passed in; the token function finds it through the ModSetup instance.
    uint32_t SyncToken()
    {
        CRCBlock block;
        BastionMatchSyncToken(block);
        return block.GetCRCValue();
    }

    // Members are built in the order of declaration, and the tuning is read from the loaded
    // blueprints, so m_blueprints has to stay above m_tuning.
    testsupport::SampleBlueprints m_blueprints{testsupport::SampleDataFolder()};
    BastionTuning m_tuning = BastionTuning::FromBlueprints();
    ModSetup m_setup;
};

TEST_F(BastionMatchTest, LoadoutOfAHeroRecordGivesTheRecordBack)
{
    BastionHeroRecord warden(Group("sbps\\vendrake\\ford_warden"));
    // The loadout keeps experience as an integer while the record keeps a float. 1700 is whole, so
    // it survives both conversions and can be compared exactly.
    warden.SetExperience(1700.0f);
    ASSERT_TRUE(warden.SetPrestigeLevel(2));
    warden.EquipWargear(Group("wargear\\wargear\\tinder_sigil"), 1, nullptr, false);

    const SlotHeroLoadout loadout = MakeSlotHeroLoadout(warden, m_tuning);
    EXPECT_EQ(loadout.raceId, kVendrake);
    EXPECT_EQ(loadout.experience, 1700u);
    EXPECT_EQ(loadout.prestigeLevel, 2);

    BastionHeroRecord back;
    FillBastionHeroRecord(loadout, m_tuning, back);
    EXPECT_EQ(back.GetBlueprint(), warden.GetBlueprint());
    EXPECT_EQ(back.GetExperience(), 1700.0f);
    EXPECT_EQ(back.GetPrestigeLevel(), 2);
    // Counts the slots that really held something, since the loop would also pass if both records
    // were empty.
    int32_t equipped = 0;
    for (int32_t j = 0; j < BastionHeroRecord::kSlotCount; ++j)
    {
        SCOPED_TRACE(j);
        const BastionWargearItem* want = warden.GetSlot(j);
        const BastionWargearItem* got = back.GetSlot(j);
        // Both slots must be filled or both empty. The assertion stops the test here, so got is
        // not null when it is read below.
        ASSERT_EQ(want != nullptr, got != nullptr);
        if (want != nullptr)
        {
            EXPECT_EQ(got->m_PBG, want->m_PBG);
            ++equipped;
        }
    }
    EXPECT_GT(equipped, 0);
}

TEST_F(BastionMatchTest, LoadoutsWithoutAKnownHeroGiveEmptyRecords)
{
    struct Case
    {
        const char* name;
        SlotHeroLoadout loadout;
    };
    SlotHeroLoadout noHero;
    // 0 is a valid wargear number, and the experience is not zero, so a record that took over
    // either without a hero would fail the checks below.
    noHero.wargear[0] = 0;
    noHero.experience = 50;
    SlotHeroLoadout heroless;
    heroless.raceId = kRaceWithoutHero;
    SlotHeroLoadout unknownRace;
    unknownRace.raceId = 77;
    const Case cases[] = {{"no hero", noHero},
                          {"a race without a hero", heroless},
                          {"a race the mod does not know", unknownRace}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The record starts as a complete warden, so the fill has to clear the old hero and not
        // merely skip writing a new one.
        BastionHeroRecord record(Group("sbps\\vendrake\\ford_warden"));  // overwritten
        FillBastionHeroRecord(c.loadout, m_tuning, record);
        EXPECT_EQ(record.GetBlueprint(), nullptr);
        EXPECT_EQ(record.GetExperience(), 0.0f);
        EXPECT_EQ(record.GetSlot(0), nullptr);
    }
    EXPECT_FALSE(MakeDefaultHeroLoadout(kRaceWithoutHero, m_tuning).HasHero());
    EXPECT_EQ(MakeSlotHeroLoadout(BastionHeroRecord(), m_tuning), SlotHeroLoadout());

    // Wargear ids the numbering lacks leave their slots empty.
    SlotHeroLoadout strange;
    strange.raceId = kOrdovar;
    // Read as signed 16-bit numbers, 0x7FFF is the largest value while 0x8000 and 0xFFFE are
    // negative. A lookup that checked just the upper bound on such a reading would let the
    // negative ones through.
    strange.wargear = {0x7FFF, 0x8000, SlotHeroLoadout::kNoWargear, 0xFFFE, 0x7FFF, 0x7FFF, 0x7FFF};
    BastionHeroRecord record;
    FillBastionHeroRecord(strange, m_tuning, record);
    // Bad wargear numbers cost the loadout its items but not its hero, because the race is still
    // known.
    EXPECT_EQ(record.GetBlueprint(), Group("sbps\\ordovar\\deepcut_captain"));
    for (int32_t j = 0; j < BastionHeroRecord::kSlotCount; ++j)
    {
        EXPECT_EQ(record.GetSlot(j), nullptr) << j;
    }
}

TEST_F(BastionMatchTest, PlayerHeroesFollowTheDescriptionSlots)
{
    SetUpSurvivalRecord();
    BastionPlayerHeroes heroes;
    BuildBastionPlayerHeroes(m_setup.GetRecord(), m_tuning, heroes);
    EXPECT_EQ(heroes[0].GetBlueprint(), Group("sbps\\vendrake\\ford_warden"));
    EXPECT_EQ(heroes[0].GetExperience(), 600.0f);
    EXPECT_EQ(heroes[0].GetPrestigeLevel(), 1);
    ASSERT_NE(heroes[0].GetSlot(5), nullptr);
    EXPECT_EQ(heroes[0].GetSlot(5)->m_PBG, Group("wargear\\wargear\\ember_blade"));
    EXPECT_EQ(heroes[5].GetBlueprint(), Group("sbps\\ordovar\\deepcut_captain"));
    EXPECT_EQ(heroes[5].GetExperience(), 0.0f);
    // With two slots in the record, mapped to 0 and 5, the other six heroes must come out empty.
    for (size_t i : {1u, 2u, 3u, 4u, 6u, 7u})
    {
        EXPECT_EQ(heroes[i].GetBlueprint(), nullptr) << i;
    }

    // A slot index beyond the eight heroes is ignored.
    m_setup.SetSlotIndex(1, 8);
    // The same array is filled again, so this also proves that a rebuild clears hero 5 left over
    // from the first build. Valid indices run from 0 to 7, which makes 8 the first one out of
    // range.
    BuildBastionPlayerHeroes(m_setup.GetRecord(), m_tuning, heroes);
    EXPECT_EQ(heroes[5].GetBlueprint(), nullptr);
}

// Every station, and a playback without any progress, computes the same survival section.
TEST_F(BastionMatchTest, SyncTokenComesFromTheSetUpRecordAlone)
{
    // A new block's checksum is the baseline for "nothing was appended".
    EXPECT_EQ(SyncToken(), CRCBlock().GetCRCValue());  // not a survival match: nothing
    SetUpSurvivalRecord();
    const uint32_t withoutProgress = SyncToken();
    EXPECT_NE(withoutProgress, CRCBlock().GetCRCValue());

    BastionState local;  // another station's progress, with its own heroes and wave
    // Wave 9 differs from the record's 4, so a token that read the active state instead of the
    // record would change.
    local.SetStartingWave(9);
    BastionState::SetActive(&local);
    EXPECT_EQ(SyncToken(), withoutProgress);
    // The active pointer refers to a local variable, so it is reset before the variable goes out
    // of scope.
    BastionState::SetActive(nullptr);

    // What the description carries is covered: the starting wave and each loadout.
    m_setup.SetStartingWave(5);
    EXPECT_NE(SyncToken(), withoutProgress);
    // Back to the old wave, so the next difference can come from the loadout alone.
    m_setup.SetStartingWave(4);
    SlotHeroLoadout changed = m_setup.GetRecord().slots[0].HeroLoadout;
    // One point above the original 600, the smallest step the integer field can show.
    changed.experience = 601;
    m_setup.SetSlotHeroLoadout(0, changed);
    EXPECT_NE(SyncToken(), withoutProgress);
}

TEST_F(BastionMatchTest, MatchStartCopiesTheHeroesIntoTheLocalProgress)
{
    OnBastionMatchStart();  // neither a survival record nor local progress: nothing to do
    BastionState local;
    // A wave other than the record's 4, so it is visible whether a start copied anything.
    local.SetStartingWave(9);
    BastionState::SetActive(&local);
    OnBastionMatchStart();  // not a survival match yet
    EXPECT_EQ(local.GetStartingWave(), 9);

    SetUpSurvivalRecord();
    OnBastionMatchStart();
    EXPECT_EQ(local.GetStartingWave(), 4);
    // The local progress uses the same indices as the description slots: the warden at 0, the
    // captain at 5 and nothing at 1.
    EXPECT_EQ(local.GetPlayerHeroRecord(0)->GetBlueprint(), Group("sbps\\vendrake\\ford_warden"));
    EXPECT_EQ(local.GetPlayerHeroRecord(5)->GetBlueprint(),
              Group("sbps\\ordovar\\deepcut_captain"));
    EXPECT_EQ(local.GetPlayerHeroRecord(1)->GetBlueprint(), nullptr);
    BastionState::SetActive(nullptr);
}
}  // namespace
