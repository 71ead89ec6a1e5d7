/*
 * Checks playing front-end sounds by index and starting and stopping the menu music, by reading
 * back what the audio layer recorded. The fixture installs a presence rule that reads a shared
 * flag, so a test can leave the front end by flipping it. The last test goes without the fixture,
 * and so without its audio setup.
 */
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "frontendaudiotest.h"

namespace
{
bool g_frontEnd = true;

// The front end is present while g_frontEnd is.
class FrontEndSoundsTest : public formtest::FrontEndAudioTest
{
protected:
    void SetUp() override
    {
        FrontEndAudioTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be checked here before going on.
        if (HasFatalFailure())
        {
            return;
        }
        murmel::clearMusicCalls();
        // BadIndicesAndMatchesPlayNothing leaves this false, so each test sets it again.
        g_frontEnd = true;
        SetFrontEndPresentRule([] { return g_frontEnd; });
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

// -1 and 22 lie just outside the indices 0 to 21 that play in the test above.
TEST_F(FrontEndSoundsTest, BadIndicesAndMatchesPlayNothing)
{
    const int32_t before = murmel::getPlayCount();
    EXPECT_FALSE(PlayFrontEndSound(-1));
    EXPECT_FALSE(PlayFrontEndSound(22));
    EXPECT_EQ(GetFrontEndSoundName(22), nullptr);
    // Index 2 plays while the front end is present, so the refusal below comes from the rule
    // alone.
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
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, murmel::MusicCall::Kind::Play);
    EXPECT_EQ(calls[0].name, kFrontEndMusic);
    EXPECT_EQ(calls[1].kind, murmel::MusicCall::Kind::Stop);
}

TEST_F(FrontEndSoundsTest, MenuMusicIsPrecachedAndFadesIn)
{
    ASSERT_TRUE(PlayFrontEndMusic());
    const auto calls = murmel::getMusicCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, murmel::MusicCall::Kind::Play);
    EXPECT_EQ(calls[0].name, "streamed_music/menu_fe/x_music_fe_nethrax");
    EXPECT_FLOAT_EQ(calls[0].fadeIn, 1.0f);
    EXPECT_FLOAT_EQ(calls[0].fadeOut, 0.0f);
    EXPECT_TRUE(murmel::isPrecached(kFrontEndMusic));
}

TEST(FrontEndSounds, NothingPlaysWithoutTheAudioLibrary)
{
    // With the rule answering true, a missing front end cannot be the cause of the refusals.
    SetFrontEndPresentRule([] { return true; });
    EXPECT_FALSE(PlayFrontEndSound(2));
    EXPECT_FALSE(PlayFrontEndMusic());
    SetFrontEndPresentRule(nullptr);
}
}  // namespace
