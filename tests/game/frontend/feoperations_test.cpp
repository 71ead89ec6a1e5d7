#include <gtest/gtest.h>

#include <string>

#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/messageboxrefusal.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "kits/gfx/gfxvalue.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
// A front-end message-box manager without a movie.
class SilentBoxes : public MessageBoxManager
{
public:
    SilentBoxes() { MessageBoxManager::SetFrontEnd(this); }
    ~SilentBoxes() override { MessageBoxManager::SetFrontEnd(nullptr); }
    bool Invoke(const char* function, GFxValue* result, const GFxValue*, uint32_t) override
    {
        if (std::string(function) == "Receive_CreateMessageBox" && result != nullptr)
        {
            *result = GFxValue::MakeString("box0");
        }
        return true;
    }
    void RegisterCallback(const char*, EventDelegate) override {}
};

TEST(FEMessageBoxRefusal, OnlyAnOpenBoxRefusesAndTracesTheHandler)
{
    testsupport::TraceCapture traces;
    EXPECT_FALSE(FEHelper::IgnoredForMessageBox("MainMenuForm", "OnClickCampaign"));
    SilentBoxes boxes;
    EXPECT_FALSE(FEHelper::IgnoredForMessageBox("MainMenuForm", "OnClickCampaign"));
    boxes.CreateSimpleMessageBox(LocString(u"t"), LocString(u"x"), 1, 0);
    EXPECT_TRUE(FEHelper::IgnoredForMessageBox("MainMenuForm", "OnClickCampaign"));
    EXPECT_EQ(traces.Count("MainMenuForm::OnClickCampaign - ignored. There is a message box."), 1u);
}

TEST(PlayerProfileSettings, AMissingKeyAnswersTheDefaultAndStoresIt)
{
    testsupport::TempFolder folder;
    PlayerProfile profile(u"Captain", folder / "profile.lua");
    struct Case
    {
        const char* section;
        bool defaultValue;
    };
    const Case cases[] = {{"", true}, {nullptr, false}, {"live", true}, {"live", false}};
    for (const Case& c : cases)
    {
        const std::string key = std::string("k") + (c.defaultValue ? "1" : "0");
        bool value = !c.defaultValue;
        EXPECT_FALSE(profile.ReadSettingBool(c.section, key.c_str(), value));
        profile.GetSettingBool(c.section, key.c_str(), value, c.defaultValue);
        EXPECT_EQ(value, c.defaultValue);
        bool again = !c.defaultValue;
        EXPECT_TRUE(profile.ReadSettingBool(c.section, key.c_str(), again)) << key;
        EXPECT_EQ(again, c.defaultValue);
        // A stored value wins over another default.
        profile.GetSettingBool(c.section, key.c_str(), again, !c.defaultValue);
        EXPECT_EQ(again, c.defaultValue);
    }
    std::string text;
    profile.GetSettingString("live", "name", text, "abc");
    EXPECT_EQ(text, "abc");
    profile.GetSettingString("live", "name", text, "other");
    EXPECT_EQ(text, "abc");
    profile.SetSettingInt("live", "count", -7);
    int32_t number = 0;
    EXPECT_TRUE(profile.ReadSettingInt("live", "count", number));
    EXPECT_EQ(number, -7);
    // Another type is kept and answers the default.
    bool flag = false;
    profile.GetSettingBool("live", "count", flag, true);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(profile.ReadSettingInt("live", "count", number));
}

TEST(PlayerProfileSettings, ReadsCreateNothingAndANonTableSectionTakesNoWrite)
{
    testsupport::TempFolder folder;
    PlayerProfile profile(u"Captain", folder / "profile.lua");
    bool flag = false;
    int32_t number = 0;
    std::string text;
    const size_t topKeys = profile.CountKeys("");
    EXPECT_FALSE(profile.ReadSettingBool("live", "RememberRaceSelection", flag));
    EXPECT_FALSE(profile.ReadSettingInt("seen_videos", "num_seen", number));
    EXPECT_FALSE(profile.ReadSettingString("seen_videos", "video_00", text));
    EXPECT_EQ(profile.CountKeys(""), topKeys);

    profile.SetSettingInt("", "live", 3);
    profile.SetSettingBool("live", "RememberRaceSelection", true);
    EXPECT_FALSE(profile.HasKey("", "RememberRaceSelection"));
    EXPECT_TRUE(profile.ReadSettingInt("", "live", number));
    EXPECT_EQ(number, 3);
    profile.SetSettingString("", "half", "x");
    profile.SetFloat("", "half", 1.5f);
    EXPECT_FALSE(profile.ReadSettingInt("", "half", number));
}
}  // namespace
