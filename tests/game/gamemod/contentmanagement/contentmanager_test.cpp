/*
 * Exercises ContentManager from both ends: signed folders go through LoadContent, and bare control
 * text goes through ReadControlText. The folder tests write the member files, sign a catalog over
 * a name-to-bytes map that is kept apart from what is on disk, and then load with a public key, so
 * a case can make map, disk and key disagree. A refused load shows as defaults left in place, for
 * example a cinematic volume offset of 500 instead of the 321 in the control text. Date results
 * depend on the process time zone, so TZ is set before a date is parsed. The last test loads the
 * repository's own data folder and follows its values into the quick match.
 */
#include "game/gamemod/contentmanagement/contentmanager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/quickmatchinternal.h"

namespace
{
namespace stdfs = std::filesystem;

// A key pair of the test's own from a seed byte.
ContentManager::PrivateKey MakeKey(uint8_t seed)
{
    ContentManager::PrivateKey key{};
    for (size_t i = 0; i < key.size(); ++i)
    {
        // The bytes count up from seed * 31 and wrap at 256, so seed 1 starts 31, 32, 33 and seed
        // 2 starts 62, 63, 64. The same seed gives the same key on each run.
        key[i] = static_cast<uint8_t>(seed * 31 + i);
    }
    return key;
}

ContentManager::PublicKey PublicOf(const ContentManager::PrivateKey& key)
{
    ContentManager::PublicKey out{};
    // EXPECT rather than ASSERT, because a fatal assertion needs a void function. On failure the
    // zeroed key is returned and the test goes on, already marked as failed.
    EXPECT_TRUE(ContentManager::PublicKeyOf(key, out));
    return out;
}

std::string SignCatalog(const std::map<std::string, std::string>& members,
                        const ContentManager::PrivateKey& key)
{
    std::string catalog;
    // The map hands over its entries sorted by name and without duplicates, so the catalog input
    // does not depend on the order in which a test added them.
    EXPECT_TRUE(ContentManager::SignCatalog({members.begin(), members.end()}, key, catalog));
    return catalog;
}

class ContentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep test processes that run side by side out of each
        // other's folders.
        m_dir = stdfs::temp_directory_path() /
                ("afl2-content-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left, since a stray member
        // would change the outcome of a case.
        stdfs::remove_all(m_dir);
        stdfs::create_directories(m_dir);
    }
    void TearDown() override { stdfs::remove_all(m_dir); }

    void Write(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream is closed at the end of the statement, so the bytes are on disk
        // before the next call reads them. Binary mode prevents newline translation, which would
        // make the file differ from the signed bytes.
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
    }

    stdfs::path m_dir;
};

// Good rows are mixed with rows that must be dropped, and "english" appears twice in different
// case. The offset of 321 differs from the default of 500, so a successful read can be told from a
// refused one.
constexpr const char* kControl =
    "Automatch = { { AutomatchType = \"SteamPVP\", StartingRating = 1200, "
    "StreakRatingMultiple = 1.5 }, { AutomatchType = \"SteamBastion\", MinimumRating = 7 }, "
    "{ AutomatchType = \"Other\", StartingRating = 1 } }\n"
    "PublicChatChannels = { \"General\", \"Trade\" }\n"
    "QuickMatchMaps = { { map_name = \"ash_fields\", map_mode_type = \"1_VS_1\" }, "
    "{ map_name = \"wide\", map_mode_type = \"4_vs_4\" }, "
    "{ map_name = \"\", map_mode_type = \"2_vs_2\" }, "
    "{ map_name = \"keep\", map_mode_type = \"bastion_3p\" } }\n"
    "NewsFeeds = { { feed_language = \"english\", feed_url = \"https://a.example/1\" }, "
    "{ feed_language = \"german\", feed_url = \"https://a.example/de\" }, "
    "{ feed_language = \"English\", feed_url = \"https://a.example/2\" }, "
    "{ feed_language = \"french\", feed_url = \"\" } }\n"
    "OnlineConfig = { users_disconnected = 0.25, time_out = 60 }\n"
    "NISVolumeAdjust = { offset = 321 }\n"
    "Stats = { PVPStatTargetVersion = 4, PVPRestBonusStartDate = \"2009-03-01 12:00:00 0\" }\n";

// Each case changes the signed folder in one way and names the outcome.
TEST_F(ContentManagerTest, CatalogCasesDecideWhetherTheControlFileIsRead)
{
    struct Case
    {
        const char* what;
        bool otherSigner;   // signed with a key other than the expected one
        bool modifyMember;  // a member changed after signing
        bool leaveOutControl;
        const char* extraName;  // a further member
        bool expected;
    };
    const Case cases[] = {
        {"valid", false, false, false, nullptr, true},
        {"modified member", false, true, false, nullptr, false},
        {"other signing key", true, false, false, nullptr, false},
        {"control file not listed", false, false, true, nullptr, false},
        {"member outside the folder", false, false, false, "../escape.txt", false},
        {"missing member", false, false, false, "absent.txt", false},
    };
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const ContentManager::PrivateKey key = MakeKey(1);
    const ContentManager::PrivateKey other = MakeKey(2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // This map is what gets signed. The files are written separately below, so a case can list
        // something that is not on disk or leave out something that is.
        std::map<std::string, std::string> members = {{"readme.txt", "sample data\n"}};
        if (!c.leaveOutControl)
        {
            members["content.bin"] = kControl;
        }
        // Written even when the catalog leaves it out, so that case tests the missing listing and
        // not a missing file.
        Write("content.bin", kControl);
        Write("readme.txt", "sample data\n");
        if (c.extraName != nullptr)
        {
            members[c.extraName] = "x";
        }
        Write("content.cat", SignCatalog(members, c.otherSigner ? other : key));
        if (c.modifyMember)
        {
            // Runs after signing and swaps one character at equal length, so a comparison of file
            // sizes alone would not notice the change.
            Write("readme.txt", "sample dat4\n");
        }
        ContentManager content;
        EXPECT_EQ(content.LoadContent(m_dir.string(), PublicOf(key)), c.expected);
        EXPECT_EQ(content.IsLoaded(), c.expected);
        EXPECT_EQ(content.GetCinematicVolumeOffset(), c.expected ? 321u : 500u);
    }

    // The valid folder's values: unknown automatch types, empty and unknown map rows and
    // empty feeds are skipped; the last feed of a language wins.
    Write("content.cat", SignCatalog({{"content.bin", kControl}}, key));
    ContentManager content;
    // readme.txt is still in the folder but no longer listed, and the load is expected to succeed:
    // an unlisted file does not spoil it. ASSERT, because the checks below index into the loaded
    // lists.
    ASSERT_TRUE(content.LoadContent(m_dir.string(), PublicOf(key)));
    EXPECT_EQ(content.GetRatingParameters(1).StartingRating, 1200u);
    EXPECT_EQ(content.GetRatingParameters(1).StreakRatingMultiple, 1.5);
    // The "SteamPVP" row gives no MinimumRating, so the field stays kUnset instead of becoming 0,
    // which could be mistaken for a real rating.
    EXPECT_EQ(content.GetRatingParameters(1).MinimumRating, RatingParameters::kUnset);
    EXPECT_EQ(content.GetRatingParameters(4).MinimumRating, 7u);
    EXPECT_EQ(content.GetRatingParameters(4).StartingRating, RatingParameters::kUnset);
    ASSERT_EQ(content.GetPublicChatChannels().size(), 2u);
    EXPECT_EQ(content.GetPublicChatChannels()[1], u"Trade");
    // Two of four rows remain, "ash_fields" and "wide". The upper-case "1_VS_1" is accepted as
    // mode 1.
    ASSERT_EQ(content.GetQuickMatchMaps().size(), 2u);
    EXPECT_EQ(content.GetQuickMatchMaps()[0].name, u"ash_fields");
    EXPECT_EQ(content.GetQuickMatchMaps()[0].modeType, 1);
    EXPECT_EQ(content.GetQuickMatchMaps()[1].modeType, 4);
    std::u16string url = u"stale";
    EXPECT_TRUE(content.GetNewsFeedURL("ENGLISH", url));
    EXPECT_EQ(url, u"https://a.example/2");
    EXPECT_FALSE(content.GetNewsFeedURL("french", url));
    // A failed lookup clears the caller's string, so the english address from the call before does
    // not linger.
    EXPECT_EQ(url, u"");
    EXPECT_EQ(content.GetUsersDisconnected(), 0.25f);
    EXPECT_EQ(content.GetTimeOut(), 60u);
    // The control text has no poll period, so this is the default.
    EXPECT_EQ(content.GetPollPeriod(), 30u);
    EXPECT_EQ(content.GetPVPStatTargetVersion(), 4u);
    EXPECT_EQ(content.GetPVPRestBonusStartDate(), 1235908800u);
}

// The date is local time; text that does not parse or a field out of range leaves the default.
TEST(ContentManagerDateTest, RestBonusDateIsLocalTimeOrLeavesTheDefault)
{
    struct Case
    {
        const char* zone;
        const char* text;
        bool parses;
        uint32_t seconds;
    };
    // EST5 lies five hours behind UTC, so the same text gives 1235908800 + 18000 = 1235926800. The
    // 29 February pair separates a leap year, 2008, from 2009. The final number has to be present,
    // 2 is refused there, and nothing may follow it.
    const Case cases[] = {
        {"UTC", "2009-03-01 12:00:00 0", true, 1235908800u},
        {"EST5", "2009-03-01 12:00:00 0", true, 1235908800u + 5 * 3600},
        {"UTC", "2008-02-29 00:00:00 0", true, 1204243200u},
        {"UTC", "2009-02-29 00:00:00 0", false, 0},
        {"UTC", "2009-13-01 00:00:00 0", false, 0},
        {"UTC", "2009-03-01 24:00:00 0", false, 0},
        {"UTC", "2009-03-01 12:60:00 0", false, 0},
        {"UTC", "2009-03-01 12:00:00 2", false, 0},
        {"UTC", "1969-12-31 23:59:59 0", false, 0},
        {"UTC", "2009-03-01 12:00:00", false, 0},
        {"UTC", "2009-03-01 12:00:00 0 trailing", false, 0},
        {"UTC", "soon", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.zone) + " " + c.text);
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        ContentManager content;
        // A bad date does not fail the control text as a whole; just that one value keeps its
        // default of 0.
        ASSERT_TRUE(content.ReadControlText(std::string("Stats = { PVPRestBonusStartDate = \"") +
                                            c.text + "\" }"));
        EXPECT_EQ(content.GetPVPRestBonusStartDate(), c.parses ? c.seconds : 0u);
        uint32_t direct = 0;
        // Through the manager a refused date shows as 0 only, so the parser's own return value is
        // checked as well.
        EXPECT_EQ(ContentManager::ParseRestBonusDate(c.text, direct), c.parses);
    }
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

// The control file runs in data mode: no libraries, and nothing larger than the cap.
TEST(ContentManagerControlTest, ControlFileIsDataOnlyAndCapped)
{
    ContentManager content;
    // The library call stands before the assignment, so the script stops there and the offset of 1
    // is not taken over.
    EXPECT_FALSE(content.ReadControlText("os.remove('x')\nNISVolumeAdjust = { offset = 1 }"));
    EXPECT_EQ(content.GetCinematicVolumeOffset(), 500u);
    // These four bytes open a precompiled Lua chunk; only source text is accepted.
    EXPECT_FALSE(content.ReadControlText("\x1bLua"));
    std::string big = "NISVolumeAdjust = { offset = 1 }\n";
    // Padding with spaces keeps the text valid Lua, so its size, one byte over the cap, is the
    // sole reason to refuse it.
    big.resize(ContentManager::kMaxControlFileSize + 1, ' ');
    EXPECT_FALSE(content.ReadControlText(big));
    EXPECT_FALSE(content.IsLoaded());
    EXPECT_EQ(content.GetCinematicVolumeOffset(), 500u);
}
}  // namespace

namespace
{
// The sample data ships a catalog signed with the sample key, the build's default key.
TEST(ContentManagerSampleTest, SampleCatalogVerifiesWithTheBuildKey)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    // Has to stop the test here, since building a std::string from a null pointer below would be
    // undefined.
    ASSERT_NE(source, nullptr);
    ContentManager content;
    EXPECT_TRUE(
        content.LoadContent(std::string(source) + "/data", ContentManager::BuildPublicKey()));
    EXPECT_EQ(content.GetCinematicVolumeOffset(), 500u);
    EXPECT_EQ(content.GetPollPeriod(), 30u);

    // Its automatch rows reach the quick match: "SteamPVP" for the ranked types, "SteamBastion"
    // for the survival type; the three-player type has its map list.
    Net::QuickMatchInternal quickMatch;
    content.ApplyQuickMatchTuning(quickMatch);
    Net::AutomatchTuning tuning;
    // The same tuning object is filled by each lookup, so its fields must be checked before the
    // next call.
    ASSERT_TRUE(quickMatch.FindTuning(6, tuning));
    EXPECT_EQ(tuning.InertiaFactor, 10u);
    EXPECT_EQ(tuning.MatchQualityFactor, 60u);
    ASSERT_TRUE(quickMatch.FindTuning(4, tuning));
    EXPECT_EQ(tuning.InertiaFactor, 8u);
    EXPECT_FALSE(quickMatch.FindTuning(7, tuning));
    // Polling for type 6 makes it the current match type, which GetMatchTypeTuning then reports
    // without being given a type.
    quickMatch.StartPolling(6, 3, {}, {u"alice", u"bob"});
    int32_t fixedRating = 0;
    EXPECT_TRUE(quickMatch.GetMatchTypeTuning(tuning, fixedRating));
    EXPECT_EQ(tuning.CloseIterations, 4u);
    EXPECT_EQ(fixedRating, Net::QuickMatchInterface::kNoFixedRating);
    std::vector<Net::QuickMatchMap> maps;
    content.GetQuickMatchMapList(6, maps);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].mapName, u"ash_fields");
    EXPECT_EQ(maps[0].matchTypeID, 6u);
    EXPECT_EQ(maps[0].preference, Net::QuickMatchMap::kNeutral);
}
}  // namespace
