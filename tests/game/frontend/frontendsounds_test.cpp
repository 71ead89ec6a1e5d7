#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"

namespace
{
bool g_frontEnd = true;

class FrontEndSoundsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 80, 16, 2, 0, 0));
        ASSERT_TRUE(murmel::startup(murmel::Setup{}));
        murmel::clearPlayedNames();
        murmel::clearMusicCalls();
        g_frontEnd = true;
        SetFrontEndPresentRule([] { return g_frontEnd; });
    }
    void TearDown() override
    {
        SetFrontEndPresentRule(nullptr);
        murmel::shutdown();
        murmel::AudioDriver::Release();
    }
};

TEST_F(FrontEndSoundsTest, EachIndexPlaysItsSoundOnce)
{
    struct Case
    {
        int32_t index;
        const char* name;
    } cases[] = {
        {0, "ui/fe/x_x_ui_ability_unlock"},
        {2, "ui/fe/x_x_ui_button_click"},
        {17, "ui/fe/x_x_ui_screen_wipe"},
        {20, "ui/onlineeventsui/countdown"},
        {21, "generic/fe/game_setup/heroes/hero_xs_random"},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(PlayFrontEndSound(c.index)) << c.index;
        EXPECT_EQ(murmel::getPlayCount(c.name), 1) << c.name;
    }
    EXPECT_EQ(murmel::getPlayCount("ui/fe/x_x_ui_button_cancel"), 0);
}

TEST_F(FrontEndSoundsTest, BadIndicesAndMatchesPlayNothing)
{
    const int32_t before = murmel::getPlayCount();
    EXPECT_FALSE(PlayFrontEndSound(-1));
    EXPECT_FALSE(PlayFrontEndSound(22));
    EXPECT_EQ(GetFrontEndSoundName(22), nullptr);
    g_frontEnd = false;  // in a match
    EXPECT_FALSE(PlayFrontEndSound(2));
    EXPECT_EQ(murmel::getPlayCount("ui/fe/x_x_ui_button_click"), 0);
    EXPECT_EQ(murmel::getPlayCount(), before);
    EXPECT_FALSE(StopFrontEndMusic());
    EXPECT_TRUE(murmel::getMusicCalls().empty());
}

TEST_F(FrontEndSoundsTest, MusicPlaysAndStops)
{
    ASSERT_TRUE(PlayFrontEndMusic());
    EXPECT_EQ(murmel::currentMusic(), kFrontEndMusic);
    EXPECT_TRUE(StopFrontEndMusic());
    const auto calls = murmel::getMusicCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, murmel::MusicCall::Kind::Play);
    EXPECT_EQ(calls[0].name, kFrontEndMusic);
    EXPECT_EQ(calls[1].kind, murmel::MusicCall::Kind::Stop);
}

TEST(FrontEndSounds, NothingPlaysWithoutTheAudioLibrary)
{
    SetFrontEndPresentRule([] { return true; });
    EXPECT_FALSE(PlayFrontEndSound(2));
    EXPECT_FALSE(PlayFrontEndMusic());
    SetFrontEndPresentRule(nullptr);
}
}  // namespace
