// Player profiles, their name file and the performance history kept in them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apptestfolder.h"
#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "game/game/src/app/console/performancerecorder.h"
#include "game/game/src/app/profile/playerprofileman.h"

namespace
{
class PlayerProfileTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        m_folder = (m_root / "settings").string() + "/";
    }
    void TearDown() override
    {
        PlayerProfileMan::Destroy();
        Plat::Time::SetClock(nullptr);
        AppTestFolder::TearDown();
    }

    // A name file of `units` UTF-16 units, with or without its byte-order mark.
    void WriteNameFile(const std::u16string& name, bool mark)
    {
        std::string bytes = mark ? std::string("\xFF\xFE", 2) : std::string();
        for (const char16_t c : name)
        {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
        WriteFile(m_folder + PlayerProfileMan::kNameFileName, bytes);
    }

    std::string m_folder;
};

// Records the notifications in order, with whether a profile was current then.
struct RecordingObserver : PlayerProfileMan::Observer
{
    std::vector<std::string> calls;
    bool OnProfileSelected() override
    {
        calls.push_back("selected");
        return true;
    }
    void OnProfileReleasing() override { calls.push_back("releasing"); }
    void OnProfileCleared() override
    {
        calls.push_back(PlayerProfileMan::Instance()->HasCurrentProfile() ? "cleared-while-current"
                                                                          : "cleared");
    }
};

TEST_F(PlayerProfileTest, NameFileGivesTheFirstProfileCutTo19Characters)
{
    struct Case
    {
        std::u16string name;
        bool mark;
        size_t profiles;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"abcdefghijklmnopqrstuvwxy", true, 1, u"abcdefghijklmnopqrs"},  // 25 characters
        {u"Lyra", true, 1, u"Lyra"},
        {u"Lyra", false, 0, u""},  // no byte-order mark: ignored
        {u"", true, 0, u""},
    };
    for (const Case& c : cases)
    {
        WriteNameFile(c.name, c.mark);
        ASSERT_TRUE(PlayerProfileMan::Create(m_folder));
        PlayerProfileMan& manager = *PlayerProfileMan::Instance();
        ASSERT_EQ(manager.GetProfileCount(), c.profiles);
        if (c.profiles > 0)
        {
            EXPECT_EQ(manager.GetProfileName(0), c.expected);
        }
        PlayerProfileMan::Destroy();
    }
}

// Selecting a profile while another is current saves the first one before the second loads;
// the observers hear release, clear (while still current) and select in that order.
TEST_F(PlayerProfileTest, SelectingAnotherProfileSavesTheFirst)
{
    ASSERT_TRUE(PlayerProfileMan::Create(m_folder));
    PlayerProfileMan& manager = *PlayerProfileMan::Instance();
    RecordingObserver observer;
    manager.AddObserver(&observer);
    ASSERT_TRUE(manager.CreateProfile(u"Lyra"));
    EXPECT_FALSE(manager.CreateProfile(u"LYRA"));  // the same name
    manager.AddProfile(u"Orin");
    EXPECT_FALSE(manager.SetCurrentProfile(u"Nobody"));

    ASSERT_TRUE(manager.SetCurrentProfile(u"Lyra"));
    manager.GetCurrentProfile()->SetFloat("tips", "seen", 3.0f);
    ASSERT_TRUE(manager.SetCurrentProfile(u"Orin"));
    // One settings file for every profile: the second reads what the first saved.
    EXPECT_FLOAT_EQ(manager.GetCurrentProfile()->GetFloat("tips", "seen", 0.0f), 3.0f);
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"selected", "releasing",
                                                        "cleared-while-current", "selected"}));
    std::u16string name;
    ASSERT_TRUE(ReadPlayerNameFile(m_folder, name));
    EXPECT_EQ(name, u"Lyra");
    manager.RemoveObserver(&observer);
}

TEST(PerformanceBarsTest, FrameTimesRateFromZeroToFive)
{
    struct Case
    {
        float seconds;
        int32_t bars;
    };
    for (const Case& c : {Case{0.0f, 0}, Case{-1.0f, 0}, Case{0.09f, 2}, Case{0.062f, 4},
                          Case{0.061f, 5}, Case{0.2f, 1}, Case{200.0f, 0}, Case{1.0e30f, 0}})
    {
        EXPECT_EQ(CountPerformanceBars(c.seconds), c.bars) << c.seconds;
    }
}

// A history of [0.05, 0.05, 0, 0, 0] gives an expected frame time of 0.05 s; an empty one
// 0.01 s. A first game of 3 players is recorded under size 4 at index 0; a match shorter than
// two windows writes nothing.
TEST_F(PlayerProfileTest, PerformanceHistoryPerMatchSize)
{
    ASSERT_TRUE(PlayerProfileMan::Create(m_folder));
    PlayerProfileMan& manager = *PlayerProfileMan::Instance();
    manager.AddProfile(u"Lyra");
    ASSERT_TRUE(manager.SetCurrentProfile(u"Lyra"));
    EXPECT_FLOAT_EQ(GetMaxFrameTimeFromProfile(4), 0.01f);
    manager.GetCurrentProfile()->SetFloat("Performance", "Max_6_0", 0.05f);
    manager.GetCurrentProfile()->SetFloat("Performance", "Max_6_1", 0.05f);
    EXPECT_FLOAT_EQ(GetMaxFrameTimeFromProfile(5), 0.05f);

    Plat::VirtualClock clock;
    Plat::Time::SetClock(&clock);
    const auto play = [&clock](PerformanceRecorder& recorder, int players, int windows)
    {
        recorder.StartRecording(players);
        for (int window = 0; window < windows; ++window)
        {
            for (int frame = 0; frame < 400; ++frame)  // 20 s at 20 frames per second
            {
                clock.Advance(50'000);
                recorder.Update();
            }
        }
        return recorder.EndRecording();
    };
    PerformanceRecorder recorder;
    EXPECT_NE(play(recorder, 3, 1), nullptr);  // one window: dropped
    float max[PerformanceRecorder::kHistoryLength];
    float avg[PerformanceRecorder::kHistoryLength];
    GetDataFromProfile(3, max, avg);
    EXPECT_FLOAT_EQ(max[0], 0.0f);
    EXPECT_TRUE(Traced("PerformanceRecorder: Not enough game time to update profile history"));

    EXPECT_NE(play(recorder, 3, 3), nullptr);
    GetDataFromProfile(4, max, avg);
    EXPECT_NEAR(max[0], 0.05f, 0.001f);
    EXPECT_NEAR(avg[0], 0.05f, 0.001f);
    EXPECT_FLOAT_EQ(max[1], 0.0f);
    EXPECT_TRUE(Traced("PerformanceRecorder::StartRecording for game size 4"));
    EXPECT_EQ(recorder.EndRecording(), nullptr);  // not recording any more
}
}  // namespace

// The settings file is data: a file that reaches for the system, runs away or is not Lua
// text is refused whole (and left as it is until the profile is saved), and strings a script
// stores, however they are written, read back as the same strings and plant no code.
TEST_F(PlayerProfileTest, SettingsFileIsDataAndStoredStringsAreEscaped)
{
    ASSERT_TRUE(PlayerProfileMan::Create(m_folder));
    PlayerProfileMan& manager = *PlayerProfileMan::Instance();
    manager.AddProfile(u"Lyra");
    const std::string path = m_folder + PlayerProfileMan::kSettingsFileName;
    const std::vector<std::string> craftedFiles = {
        "planted = 1 os.execute('touch pwned')", "planted = 1 io.open('pwned', 'w')",
        "planted = 1 dofile('other.lua')",       "planted = 1 while true do end",
        std::string("\x1bLua\x51\0", 6),         "planted = { 1"};
    for (const std::string& crafted : craftedFiles)
    {
        WriteFile(path, crafted);
        ASSERT_TRUE(manager.SetCurrentProfile(u"Lyra"));
        std::string planted;
        EXPECT_FALSE(manager.GetCurrentProfile()->GetString("", "planted", planted)) << crafted;
        EXPECT_EQ(ReadFile(path), crafted);
        EXPECT_FALSE(std::filesystem::exists("pwned"));
        manager.DropCurrentProfile();
    }
    EXPECT_EQ(CountTraced("GAME -- Unable to read the player profile settings '" + path + "'"),
              static_cast<int>(craftedFiles.size()));

    std::filesystem::remove(path);
    const std::vector<std::string> texts = {"\"]] planted = 1 --", "a\nplanted = 2\n--",
                                            "back\\slash\\\"", std::string("nul\0byte", 8)};
    ASSERT_TRUE(manager.SetCurrentProfile(u"Lyra"));
    for (size_t i = 0; i < texts.size(); ++i)
    {
        manager.GetCurrentProfile()->SetString("tips", ("t" + std::to_string(i)).c_str(), texts[i]);
    }
    ASSERT_TRUE(manager.SetCurrentProfile(u"Lyra"));  // saves, then loads again
    for (size_t i = 0; i < texts.size(); ++i)
    {
        std::string back;
        EXPECT_TRUE(manager.GetCurrentProfile()->GetString(
            "tips", ("t" + std::to_string(i)).c_str(), back));
        EXPECT_EQ(back, texts[i]);
    }
    std::string planted;
    EXPECT_FALSE(manager.GetCurrentProfile()->GetString("", "planted", planted));
}

TEST(PlayerProfileFolderTest, NamesBecomeSafeFolderNames)
{
    const struct
    {
        std::u16string name;
        std::string folder;
    } cases[] = {
        {u"Lyra Vale-2_x", "Lyra Vale-2_x"},
        {u"../../etc", "______etc"},
        {u"C:\\Users", "C__Users"},
        {u"a/b\tc", "a_b_c"},
        {u"\u00c9lodie", "\xc3\x89lodie"},  // letters beyond ASCII stay
        {u"", "_"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PlayerProfileMan::SafeFolderName(c.name), c.folder) << c.folder;
    }
}
