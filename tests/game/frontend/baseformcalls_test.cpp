/*
 * Drives a BaseForm against a recording movie and checks what crosses between them. A test scripts
 * an answer, or a missing function, on the host, calls the form, then reads the recorded arguments
 * and the form's own result. The fixture names the form "_root.opt", so the form's calls are
 * recorded under that path followed by the function name. The slider conversions at the end are
 * static and need neither form nor movie.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formtestsupport.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"

namespace
{
using formtest::RecordedMovie;

class BaseFormCallsTest : public ::testing::Test
{
protected:
    void SetUp() override { form.SetNames("_root.opt", "forms/options_form.swf", "options_form"); }

    const std::vector<GFxStoredValue>* Args(const std::string& function) const
    {
        // Tests pass the bare function name; the path set in SetUp goes in front. The result can
        // be null, hence the assertions before it is dereferenced.
        return host.Recording().LastInvokeArgs(("_root.opt." + function).c_str());
    }
    size_t Count(const std::string& function) const
    {
        return host.Recording().InvokeCount(("_root.opt." + function).c_str());
    }

    RecordedMovie host;
    // Must stay below host: members are constructed in declaration order, and the form takes the
    // address of host's movie.
    BaseForm form{&host.movie};
};

TEST_F(BaseFormCallsTest, SliderPositionIsClamped)
{
    struct Case
    {
        GFxStoredValue answer;
        float expected;
    };
    // Numbers are held to 0..1, so 1.7 gives 1 and -0.2 gives 0. An answer that is no number gives
    // 0. NaN has its own row because comparisons with it are false, so a plain min/max clamp could
    // let it through.
    const Case cases[] = {
        {GFxStoredValue::Number(1.7), 1.0f},          {GFxStoredValue::Number(-0.2), 0.0f},
        {GFxStoredValue::Number(0.25), 0.25f},        {GFxStoredValue::String("x"), 0.0f},
        {GFxStoredValue::Number(std::nan("")), 0.0f},
    };
    for (const Case& c : cases)
    {
        host.Recording().SetAnswer("_root.opt.Receive_GetSliderPosition", c.answer);
        EXPECT_EQ(form.GetSliderPosition(3), c.expected);
        ASSERT_NE(Args("Receive_GetSliderPosition"), nullptr);
        EXPECT_EQ((*Args("Receive_GetSliderPosition"))[0].GetNumber(), 3.0);
    }
    // With the function absent from the movie the getters fall back to 0, 0 and an empty name
    // instead of failing.
    host.Recording().SetMissing("_root.opt.Receive_GetSliderPosition");
    EXPECT_EQ(form.GetSliderPosition(3), 0.0f);
    host.Recording().SetMissing("_root.opt.Receive_GetDropDownSelection");
    EXPECT_EQ(form.GetDropDownSelection(1), 0);
    host.Recording().SetMissing("_root.opt.Receive_GetNextPanelName");
    EXPECT_EQ(form.GetNextPanelName(), "");
}

TEST_F(BaseFormCallsTest, ButtonStatePicksItsFunctionByIndex)
{
    struct Case
    {
        int32_t index;
        const char* function;  // null: nothing sent
        int32_t result;
    };
    // Index 0 and 1 each pick their own movie function. Index 2 sends nothing yet still returns 1,
    // while -1 sends nothing and returns -2, so the result alone does not tell whether a call went
    // out.
    const Case cases[] = {
        {0, "Receive_SetEnabledState", 1},
        {1, "Receive_UpdateCancelButtonState", 1},
        {2, nullptr, 1},
        {-1, nullptr, -2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        // The size of the whole journal is compared, so a call of some other function would be
        // noticed too.
        const size_t before = host.Recording().Journal().Size();
        EXPECT_EQ(form.SetButtonState(c.index, true), c.result);
        if (c.function == nullptr)
        {
            EXPECT_EQ(host.Recording().Journal().Size(), before);
            continue;
        }
        ASSERT_NE(Args(c.function), nullptr);
        EXPECT_TRUE((*Args(c.function))[0].GetBool());
    }
    // Unlike SetButtonState, which returns 1 for index 2, the text update reports false for it.
    EXPECT_FALSE(form.UpdateButtonText(2, u"a", u"b"));
    EXPECT_TRUE(form.UpdateButtonText(1, u"a", u"b"));
    ASSERT_NE(Args("Receive_UpdateCancelButtonText"), nullptr);
    EXPECT_EQ((*Args("Receive_UpdateCancelButtonText"))[1].GetStringW(), u"b");
}

TEST_F(BaseFormCallsTest, SellTextSendsTheDefaultPictureForAMissingTexture)
{
    struct Case
    {
        const char16_t* caption;
        const char* image;
        const char16_t* sentCaption;
        // A std::string makes the comparison go by content and not by pointer.
        std::string sentImage;
    };
    // Only a named texture that cannot be found is replaced by the default picture. A null or
    // empty image goes out as empty text, and a null caption becomes an empty one.
    const Case cases[] = {
        {u"Buy", "img://no_such_texture_here", u"Buy", BaseForm::kDefaultSellImage},
        {nullptr, nullptr, u"", ""},
        {u"x", "", u"x", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(form.SetSellText(c.caption, c.image));
        const auto* args = Args("Receive_SetSellText");
        ASSERT_NE(args, nullptr);
        ASSERT_EQ(args->size(), 2u);
        EXPECT_EQ((*args)[0].GetStringW(), c.sentCaption);
        EXPECT_EQ((*args)[1].GetString(), c.sentImage);
    }
}

TEST_F(BaseFormCallsTest, CallsSendTheirArgumentsInOrder)
{
    // The two numbers differ, so swapped arguments would fail.
    EXPECT_TRUE(form.UpdateVoice(2, true, 5));
    const auto* voice = Args("Receive_UpdateVoice");
    ASSERT_NE(voice, nullptr);
    ASSERT_EQ(voice->size(), 3u);
    EXPECT_EQ((*voice)[0].GetNumber(), 2.0);
    EXPECT_TRUE((*voice)[1].GetBool());
    EXPECT_EQ((*voice)[2].GetNumber(), 5.0);

    // 255 would arrive as -1 if the value passed through a signed byte on its way.
    EXPECT_TRUE(form.SelectHero(255));
    EXPECT_EQ((*Args("Receive_SelectHero"))[0].GetNumber(), 255.0);

    // Four values go in but three arguments come out; the last value decides whether the third
    // text is filled.
    EXPECT_TRUE(form.UpdateSearchStatus(1, 2, 3, 0));
    const auto* status = Args("Receive_UpdateSearchStatus");
    ASSERT_NE(status, nullptr);
    ASSERT_EQ(status->size(), 3u);
    EXPECT_EQ((*status)[2].GetStringW(), u"");  // d = 0: no third text

    host.Recording().SetAnswer("_root.opt.Receive_GetNextPanelName",
                               GFxStoredValue::String("options_form"));
    EXPECT_EQ(form.GetNextPanelName(), "options_form");
    // A call without an answer to fetch reports through its bool whether the movie had the
    // function.
    host.Recording().SetMissing("_root.opt.Receive_ClearGameList");
    EXPECT_FALSE(form.ClearGameList());
}

TEST_F(BaseFormCallsTest, OptionsVisibilityReachesTheGameOptionsChild)
{
    BaseForm panel(&host.movie);
    panel.SetNames("_root.opt.options", "forms/game_options_panel.swf", "Game_Options_Panel");
    form.AddChild(&panel);
    // One call has two effects: the form's own function receives false, and the child panel is
    // hidden as well.
    EXPECT_TRUE(form.SetOptionsVisible(false));
    EXPECT_FALSE((*Args("Receive_SetOptionsVisible"))[0].GetBool());
    EXPECT_FALSE(panel.IsClipVisible());
    // The child's call is recorded under the bare function name, without the form's path in front.
    EXPECT_EQ(host.Recording().InvokeCount("Receive_SetVisible"), 1u);
}
TEST(BaseFormSliderTest, SliderPositionsAndSettingsMapBothWays)
{
    struct Case
    {
        float position;
        int32_t min;
        int32_t max;
        int32_t setting;
    };
    // The setting is min + position * (max - min), rounded to the nearest whole number: 0.504 of
    // 0..100 is 50.4 and gives 50, 0.506 gives 51, and 0.5 of 10..20 gives 15. An empty range
    // gives its single value.
    const Case toSetting[] = {
        {0.0f, 0, 100, 0},    {1.0f, 0, 100, 100}, {0.504f, 0, 100, 50},
        {0.506f, 0, 100, 51}, {0.5f, 10, 20, 15},  {0.5f, 7, 7, 7},
    };
    for (const Case& c : toSetting)
    {
        EXPECT_EQ(BaseForm::SliderToSetting(c.position, c.min, c.max), c.setting)
            << c.position << " of " << c.min << "..." << c.max;
    }
    // The way back is (setting - min) / (max - min), here 5 / 10. Below, -1 lies outside 10..20,
    // so the default 12 is used: 2 / 10 = 0.2.
    EXPECT_FLOAT_EQ(BaseForm::SettingToSlider(15, 10, 20, 12), 0.5f);
    EXPECT_FLOAT_EQ(BaseForm::SettingToSlider(-1, 10, 20, 12), 0.2f);  // the default
    // With min equal to max the division would be by zero; the slider stands at 0 instead.
    EXPECT_FLOAT_EQ(BaseForm::SettingToSlider(3, 5, 5, 5), 0.0f);
}
}  // namespace
