// The rank manager: its tables as the content catalog hands them over, the rank and threshold
// lookups and the conversion of experience from the old table to the new one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/rankmanager.h"
#include "game/gamemod/contentmanagement/contentmanager.h"
#include "support/contentcapture.h"
#include "support/tracecapture.h"

namespace
{
// A rank manager loaded from a control text, as the catalog hands it over.
void LoadFrom(RankManager& ranks, const char* text)
{
    Velloc config("ranktest");
    ASSERT_TRUE(VellocSave::LoadLuaText(config, text, "ranktest", VellocSave::Mode::Data))
        << config.GetLastError();
    ranks.LoadRankConfig(config);
}

TEST(RankManager, TablesLoadTheirNumbersAndTraceWhatIsNot)
{
    testsupport::TraceCapture traces("RankManager::LoadRankTable");
    RankManager ranks;
    LoadFrom(ranks,
             "Rank = { OldRankExp = { 100, 300 },"
             "         NewRankExp = { 0, 100, 'many', 250.7 } }");
    // The string is skipped, the others keep their order, truncated.
    EXPECT_EQ(ranks.GetOldThresholds(), (std::vector<uint32_t>{100, 300}));
    EXPECT_EQ(ranks.GetNewThresholds(), (std::vector<uint32_t>{0, 100, 250}));
    EXPECT_EQ(traces.Lines(),
              std::vector<std::string>{
                  "RankManager::LoadRankTable : failed to get number. table : [NewRankExp], "
                  "name : [3], type : [4]"});

    // A value beyond 32 bits keeps its low 32 bits.
    std::vector<uint32_t> read;
    Velloc config("ranktest");
    ASSERT_TRUE(VellocSave::LoadLuaText(config, "List = { 7, 4294967297 }", "ranktest",
                                        VellocSave::Mode::Data));
    RankManager::LoadRankTable(config, "List", read);
    EXPECT_EQ(read, (std::vector<uint32_t>{7, 1}));
}

// The thresholds of a "Rank" table replace those held; without one nothing changes; a list
// that does not ascend refuses the table with a content error and leaves no thresholds and no
// unlocks, so that no wrong rank is told.
TEST(RankManager, ThresholdsThatDoNotAscendAreRefused)
{
    struct Case
    {
        const char* what;
        const char* text;
        std::vector<uint32_t> oldThresholds;
        std::vector<uint32_t> newThresholds;
        size_t unlockRaces;
        const char* error;  // the refused list, or null
    };
    const char* unlocks =
        " RankUpDialogInfo = { { raceID = 3, unlocks = { { rank = 2, locID = 1, icon = 'a' } } } }";
    const Case cases[] = {
        {"no Rank table", "Other = {}", {5}, {5, 10}, 1, nullptr},
        {"ascending",
         "Rank = { OldRankExp = { 1, 2 }, NewRankExp = { 0, 100, 250.7 } }",
         {1, 2},
         {0, 100, 250},
         0,
         nullptr},
        {"equal thresholds",
         "Rank = { NewRankExp = { 100, 100, 200 } }",
         {},
         {100, 100, 200},
         0,
         nullptr},
        {"new not ascending",
         "Rank = { OldRankExp = { 1, 2 }, NewRankExp = { 0, 300, 250 } }",
         {},
         {},
         0,
         "NewRankExp"},
        {"old not ascending",
         "Rank = { OldRankExp = { 9, 2 }, NewRankExp = { 1, 2 } }",
         {},
         {},
         0,
         "OldRankExp"},
        {"a negative wraps", "Rank = { NewRankExp = { -1, 5 } }", {}, {}, 0, "NewRankExp"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RankManager ranks;
        LoadFrom(ranks, (std::string("Rank = { OldRankExp = { 5 }, NewRankExp = { 5, 10 },") +
                         unlocks + " }")
                            .c_str());
        ASSERT_EQ(ranks.GetUnlocks().size(), 1u);
        testsupport::ContentCapture content;
        LoadFrom(ranks, c.text);
        EXPECT_EQ(ranks.GetOldThresholds(), c.oldThresholds);
        EXPECT_EQ(ranks.GetNewThresholds(), c.newThresholds);
        EXPECT_EQ(ranks.GetUnlocks().size(), c.unlockRaces);
        if (c.error != nullptr)
        {
            EXPECT_EQ(content.Lines(),
                      std::vector<std::string>{
                          std::string("ERROR [0] content catalog: Rank table refused: the "
                                      "thresholds of \"") +
                          c.error + "\" do not ascend"});
        }
        else
        {
            EXPECT_TRUE(content.Lines().empty());
        }
    }
}

// The catalog's loader hands its Lua state over: a catalog without "Rank" leaves both lists
// empty, one with it gives its truncated thresholds.
TEST(RankManager, TheCatalogLoaderHandsTheRankTableOver)
{
    struct Case
    {
        const char* control;
        std::vector<uint32_t> newThresholds;
    };
    const Case cases[] = {
        {"NewsFeeds = {}", {}},
        {"Rank = { NewRankExp = { 0, 100, 250.7 } }", {0, 100, 250}},
    };
    for (const Case& c : cases)
    {
        RankManager* ranks = RankManager::Create();
        ASSERT_NE(ranks, nullptr);
        ContentManager catalog;
        ASSERT_TRUE(catalog.ReadControlText(c.control));
        EXPECT_TRUE(ranks->GetOldThresholds().empty()) << c.control;
        EXPECT_EQ(ranks->GetNewThresholds(), c.newThresholds) << c.control;
        RankManager::Destroy();
    }
}

TEST(RankManager, UnlocksNeedRankLocIdAndIcon)
{
    RankManager ranks;
    LoadFrom(ranks,
             "Rank = { RankUpDialogInfo = {"
             "  { raceID = 3, unlocks = { { rank = 2, locID = 11, icon = 'a' },"
             "                            { rank = 4, locID = 12 },"
             "                            { rank = -1, locID = 13, icon = 'c' },"
             "                            { rank = 5, locID = 14, icon = 'e' } } },"
             "  { raceID = 4, unlocks = { { rank = 2, locID = 15 } } },"
             "  { raceID = 261, unlocks = { { rank = 7, locID = 16, icon = 'f' } } },"
             "  { raceID = 6 },"
             "  { unlocks = { { rank = 1, locID = 17, icon = 'g' } } } } }");
    // Race 4 has no complete entry and gets no list; 261 is keyed by its low byte.
    ASSERT_EQ(ranks.GetUnlocks().size(), 2u);
    ASSERT_EQ(ranks.GetUnlocks().count(3), 1u);
    ASSERT_EQ(ranks.GetUnlocks().at(3).size(), 2u);
    EXPECT_EQ(ranks.GetUnlocks().count(4), 0u);
    std::string icon;
    int32_t text = 0;
    EXPECT_TRUE(ranks.FindUnlock(5, 3, icon, text));
    EXPECT_EQ(icon, "e");
    EXPECT_EQ(text, 14);
    EXPECT_TRUE(ranks.FindUnlock(7, 5, icon, text));
    EXPECT_EQ(icon, "f");
    EXPECT_FALSE(ranks.FindUnlock(4, 3, icon, text));
}

TEST(RankManager, RanksThresholdsAndWidths)
{
    const std::vector<uint32_t> list = {100, 300, 600};
    struct Case
    {
        uint32_t experience;
        uint32_t rank;
    };
    const Case ranks[] = {{0, 1}, {100, 1}, {101, 2}, {600, 3}, {601, 60}, {4294967295u, 60}};
    for (const Case& c : ranks)
    {
        EXPECT_EQ(RankManager::GetRank(c.experience, list), c.rank) << c.experience;
    }
    EXPECT_EQ(RankManager::GetRank(5, {}), 60u);
    EXPECT_EQ(GetRankThreshold(0, list), 0u);
    EXPECT_EQ(GetRankThreshold(3, list), 600u);
    EXPECT_EQ(GetRankThreshold(4, list), 0u);
    EXPECT_EQ(GetRankWidth(1, list), 100u);
    EXPECT_EQ(GetRankWidth(3, list), 300u);
}

// The header's progress: the span of a rank and the experience into it on the new table; a
// rank past the list has span 0, not a wrapped difference.
TEST(RankManager, SpansAndExperienceIntoTheRank)
{
    RankManager ranks;
    ranks.SetThresholds({}, {100, 300, 600});
    struct Case
    {
        uint32_t experience;
        uint32_t rank;
        uint32_t into;
        uint32_t span;
    };
    const Case cases[] = {{0, 1, 0, 100},     {100, 1, 100, 100}, {101, 2, 1, 200},
                          {450, 3, 150, 300}, {600, 3, 300, 300}, {601, 60, 601, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.experience);
        EXPECT_EQ(ranks.GetRank(c.experience), c.rank);
        EXPECT_EQ(ranks.GetExpIntoRank(c.experience), c.into);
        EXPECT_EQ(ranks.GetRankSpan(c.rank), c.span);
    }
    EXPECT_EQ(ranks.GetRankSpan(4), 0u);
    EXPECT_EQ(ranks.GetRankSpan(0), 0u);
}

// The program's one table ranks on its new thresholds only; Destroy leaves no table behind.
TEST(RankManager, TheGlobalTableRanksOnTheNewThresholdsUntilDestroyed)
{
    RankManager::Create()->SetThresholds({10, 20}, {100, 300});
    struct Case
    {
        uint32_t experience;
        uint32_t rank;
    };
    for (const Case& c : {Case{20, 1}, Case{300, 2}, Case{301, 60}, Case{4294967295u, 60}})
    {
        EXPECT_EQ(RankManager::Instance()->GetRank(c.experience), c.rank) << c.experience;
    }
    RankManager::Destroy();
    EXPECT_EQ(RankManager::Instance(), nullptr);
    RankManager::Destroy();  // nothing left to destroy
    EXPECT_EQ(RankManager::Instance(), nullptr);
}

TEST(RankManager, OldExperienceLandsAtTheSameFractionOfTheSameRank)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> oldTable;
        std::vector<uint32_t> newTable;
        uint32_t experience;
        uint32_t converted;
        bool traced;
    };
    const Case cases[] = {
        {"inside rank 1", {100, 300}, {200, 1000}, 50, 100, false},
        {"inside rank 2", {100, 300}, {200, 1000}, 200, 600, false},
        {"above every threshold", {100, 300}, {200, 1000}, 5000, 1000, false},
        {"an empty old rank", {100, 100}, {200, 1000}, 100, 200, false},
        {"no old table", {}, {200, 1000}, 77, 77, true},
        {"a shorter new table", {100, 300, 600}, {200, 1000}, 500, 500, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::TraceCapture traces("RankManager::ConvertOldExperience");
        RankManager ranks;
        ranks.SetThresholds(c.oldTable, c.newTable);
        uint32_t experience = c.experience;
        EXPECT_EQ(ranks.ConvertOldExperience(experience), c.converted);
        EXPECT_EQ(experience, c.converted);
        EXPECT_EQ(traces.Size(), c.traced ? 1u : 0u);
    }
}

// The sample catalog checks out with the build's key and hands its rank tables over.
TEST(RankManager, TheSampleCatalogHandsItsTablesOver)
{
    RankManager* ranks = RankManager::Create();
    ASSERT_NE(ranks, nullptr);
    ContentManager content;
    ASSERT_TRUE(content.LoadContent(std::string(AFL2_SAMPLE_DATA) + "/../..",
                                    ContentManager::BuildPublicKey()));
    EXPECT_FALSE(ranks->GetOldThresholds().empty());
    EXPECT_GE(ranks->GetNewThresholds().size(), ranks->GetOldThresholds().size());
    EXPECT_FALSE(ranks->GetUnlocks().empty());
    RankManager::Destroy();
    EXPECT_EQ(RankManager::Instance(), nullptr);
}
}  // namespace
