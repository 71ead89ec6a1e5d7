// The team-colour manager's link in the program: a profile that fields a chapter with a
// custom badge of the badge folder publishes that badge with its CRC in the slot record the
// link reads back, the link decodes PNG pictures only, and hands the manager the match
// description as the badges see it.
#include "game/game/src/app/teamcolourbadgelink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/crc.h"
#include "engine/filesystem/filepath.h"
#include "engine/prismel/pngfile.h"
#include "game/game/src/app/gameinfo/gameinfoslotmetadata.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/gamemod/mod/modsetup.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "support/tempfolder.h"

namespace
{
// The profile the two-instance lobby test gives its joiner (see its seeding notes).
constexpr const char* kProfile = R"(live = { AllowCustomBadges = true }
teamColours = {
  userDefinedColours = {
    ordovar = { { chapterKeyName = "b_eagle", primaryColourName = "ember_red",
                  secondaryColourName = "deep_blue", tintColourName = "brass",
                  extraColourName = "soot", teamTex = "0", badge1Tex = "badges:eagle.png" } },
    vendrake = { { chapterKeyName = "b_eagle_v", primaryColourName = "ember_red",
                   secondaryColourName = "deep_blue", tintColourName = "brass",
                   extraColourName = "soot", teamTex = "0", badge1Tex = "badges:eagle.png" } },
  },
  lastUsedChapters = { ordovar = { chapterIndex = 0 }, vendrake = { chapterIndex = 0 } },
}
)";

// Builds the process-wide state the link relies on: the mod setup with two races, the badges alias
// and the profile manager. The tests install the link themselves, since the moment of installing
// is part of what they check.
class TeamColourBadgeLinkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_setup.AddRace({0, "ordovar", "", {}});
        m_setup.AddRace({1, "vendrake", "", {}});
        // The races are added before the configuration is loaded, because the loader turns race
        // names into IDs through m_setup.
        ModSetup::SetInstance(&m_setup);
        // With this alias the profile's "badges:eagle.png" leads to the file written below in the
        // temporary folder.
        ASSERT_TRUE(fs::FilePath::AddAlias("badges", "test", m_folder.File("Badges"), 100));
        const std::vector<uint32_t> pixels(24 * 24, 0xFF20A040u);
        m_eagle = pm::EncodePNG(pixels.data(), 24, 24);
        // The string is built from an iterator range, which keeps the zero bytes of the PNG. The
        // file therefore equals m_eagle byte for byte, and the CRC check depends on that.
        m_folder.Write("Badges/eagle.png", std::string(m_eagle.begin(), m_eagle.end()));
        const std::string config = std::string(AFL2_SAMPLE_DATA) + "/config/";
        m_manager.LoadConfiguration(
            config + "armyPainterColours.lua", config + "defaultChapterColours.lua",
            [this](std::string_view name) { return m_setup.GetRaceIDByName(name); });
        const std::string settings = m_folder.File("Settings") + "/";
        ASSERT_TRUE(PlayerProfileMan::Create(settings));
        ASSERT_TRUE(PlayerProfileMan::Instance()->CreateProfile(u"bob"));
        // Written once the profile exists and before a test selects it, so that the selection
        // loads these chapters.
        m_folder.Write("Settings/playercfg.lua", kProfile);
    }
    // The link goes first, while the manager and the profiles it works with still exist. The mod
    // setup pointer is cleared because m_setup is destroyed with the fixture.
    void TearDown() override
    {
        TeamColourBadgeLink::Remove();
        PlayerProfileMan::Destroy();
        fs::FilePath::RemoveAlias("badges", "test");
        ModSetup::SetInstance(nullptr);
    }

    testsupport::TempFolder m_folder;
    ModSetup m_setup;
    TeamColourManager m_manager;
    std::vector<uint8_t> m_eagle;
};

TEST_F(TeamColourBadgeLinkTest, TheProfilesChapterPublishesItsCustomBadge)
{
    // The profile selected before or after the link is installed: both load its chapters.
    for (const bool selectFirst : {true, false})
    {
        // Clears what the previous round left. Without it the second round would begin with bob
        // already selected and would not test a selection made after the install.
        TeamColourBadgeLink::Remove();
        PlayerProfileMan::Instance()->SetCurrentProfile(u"");
        // A fresh manager for each round, so the badge counted below was loaded in this round.
        TeamColourManager manager;
        manager.LoadConfiguration(
            std::string(AFL2_SAMPLE_DATA) + "/config/armyPainterColours.lua",
            std::string(AFL2_SAMPLE_DATA) + "/config/defaultChapterColours.lua",
            [this](std::string_view name) { return m_setup.GetRaceIDByName(name); });
        if (selectFirst)
        {
            ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"bob"));
        }
        TeamColourBadgeLink::Install(manager);
        if (!selectFirst)
        {
            ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"bob"));
        }
        // Both races' chapters name the same picture, yet it is listed once.
        ASSERT_EQ(manager.GetCustomBadges().size(), 1u) << selectFirst;
        EXPECT_TRUE(TeamColourBadgeLink::Instance()->AllowCustomBadges());
        for (const uint8_t race : {uint8_t{0}, uint8_t{1}})
        {
            const Chapter chapter = manager.GetChapterAt(race, manager.LookupIndex(race));
            SlotMetaData published;
            published.colours = manager.ToColourRecord(chapter);
            // The race is printed as an int because a uint8_t would be streamed as a character.
            EXPECT_EQ(published.colours.badgeName, "badges:eagle.png") << int{race};
            // The value is the CRC of the PNG file's bytes, not of its decoded pixels, so the same
            // picture encoded differently would give another value.
            EXPECT_EQ(static_cast<uint32_t>(published.colours.value),
                      CRC32Update(0, m_eagle.data(), m_eagle.size()));
            // The slot record as it travels, read back by the link.
            MessageBuffer out;
            ASSERT_TRUE(WriteSlotArmyColours(out, published));
            ArmyColours read;
            ASSERT_TRUE(TeamColourBadgeLink::Instance()->ParseColourRecord(out.GetBytes(), read));
            EXPECT_EQ(read, published.colours);
        }
        // The link is removed before the manager goes out of scope at the end of the round. The
        // call after it shows that the manager no longer needs the link to answer.
        TeamColourBadgeLink::Remove();
        EXPECT_FALSE(manager.IsBadgePending("x"));  // the manager outlives its link
    }
}

TEST_F(TeamColourBadgeLinkTest, PicturesRecordsAndTheMatchAsTheBadgesSeeThem)
{
    TeamColourBadgeLink::Install(m_manager);
    TeamColourBadgeLink& link = *TeamColourBadgeLink::Instance();
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_TRUE(link.ReadPictureSize(m_eagle.data(), m_eagle.size(), width, height));
    EXPECT_EQ(width, 24);
    EXPECT_EQ(height, 24);
    const std::vector<uint8_t> garbage(200, 0x33);
    EXPECT_FALSE(link.ReadPictureSize(garbage.data(), garbage.size(), width, height));
    // A PNG states its size near the front, so this half still names 24 by 24; it is refused all
    // the same because the picture data is cut off.
    EXPECT_FALSE(link.ReadPictureSize(m_eagle.data(), m_eagle.size() / 2, width, height));
    ArmyColours record;
    // Neither an empty record nor one of three bytes may pass for army colours.
    EXPECT_FALSE(link.ParseColourRecord({}, record));
    EXPECT_FALSE(link.ParseColourRecord({1, 2, 3}, record));
    // The IDs are those given to AddRace in SetUp, reached through the ModSetup instance.
    EXPECT_EQ(link.GetRaceIDs(), (std::vector<uint8_t>{0, 1}));

    Net::MatchInfo info;
    info.matchID = 77;
    info.hostUserID = 5;
    info.matchType = 3;
    info.matchState = Net::AdvertisementInfo::kStateSetup;
    info.isRanked = true;
    // Slot 0 keeps its defaults and only slot 1 is filled in, so the checks also show that a slot
    // keeps its position in the conversion.
    info.slots.resize(2);
    info.slots[1].status = 2;
    info.slots[1].userID = 9;
    info.slots[1].name = u"cpu";
    info.slots[1].metaData = {4, 5};
    // The conversion needs no running match, so a description filled in by hand will do. Two
    // fields change form: isRanked becomes rated, and kStateSetup arrives as the plain number 0.
    const TeamColourManager::BadgeServices::MatchState state =
        TeamColourBadgeLink::ToMatchState(info);
    EXPECT_EQ(state.matchID, 77u);
    EXPECT_EQ(state.hostUserID, 5u);
    EXPECT_EQ(state.matchType, 3);
    EXPECT_EQ(state.matchState, 0u);
    EXPECT_TRUE(state.rated);
    ASSERT_EQ(state.slots.size(), 2u);
    EXPECT_EQ(state.slots[1].status, 2);
    EXPECT_EQ(state.slots[1].userID, 9u);
    EXPECT_EQ(state.slots[1].name, u"cpu");
    EXPECT_EQ(state.slots[1].metaData, (std::vector<uint8_t>{4, 5}));
    // Without a network match there is nothing to ask or send.
    TeamColourManager::BadgeServices::MatchState none;
    // Both calls report the absence of a match by returning false, so a caller has to check the
    // result before it uses the state.
    EXPECT_FALSE(link.GetMatchInfo(none));
    EXPECT_FALSE(link.SendToStation(12, {1, 2, 3}));
}
}  // namespace
