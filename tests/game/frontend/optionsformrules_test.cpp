// The options screen's rules around the settings store: drop-downs filled from stored values
// (nothing for -1, the later of two equal screen sizes, soft particles taken back), the
// soft-particle choice on devices that rule them out, event arguments that do not fit, the
// hardware defaults, the performance deviation, the speech-volume sample, and the screen
// movie's contract with the form.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "frontendaudiotest.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/hardwareclassification.h"
#include "game/game/src/frontend/scaleformfrontend/optionssettings.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "support/tempfolder.h"

namespace
{
// What the logic sent to the clip: the last selection of each drop-down, the automatic
// switch and the messages.
class Recorder : public OptionsControlSink
{
public:
    void PopulateDropDown(int32_t id, std::u16string_view /*title*/,
                          std::span<const OptionsListItem> /*items*/) override
    {
        selected[id] = -1;
    }
    void SelectDropDown(int32_t id, int32_t index, std::u16string_view /*text*/) override
    {
        selected[id] = index;
    }
    void SetSliderName(int32_t /*id*/, std::u16string_view /*caption*/) override {}
    void SetSliderPosition(int32_t /*id*/, float /*position*/) override {}
    void PlaySound(int32_t /*index*/) override {}
    void SetAutomaticSettings(bool on) override { automatic.push_back(on); }
    void ShowMessage(int32_t textId) override { messages.push_back(textId); }

    std::map<int32_t, int32_t> selected;
    std::vector<bool> automatic;
    std::vector<int32_t> messages;
};

int32_t Setting(const char* name)
{
    return SystemConfig::Instance().GetSetting(Dictionary::Instance().GetKey(name));
}

void Store(const char* name, int32_t value)
{
    SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey(name), value);
}

OptionsSettings::Environment Device(uint32_t flags = 0)
{
    OptionsSettings::Environment environment;
    environment.caps.capabilityLevelA = 3;
    environment.caps.featureFlags = flags;
    environment.summary.overall = 3;
    environment.modes = {{1920, 1080, 32, 0x0F},
                         {1280, 720, 32, 0x0F},
                         {1280, 720, 32, 0x0F},
                         {1024, 768, 32, 0x0F}};
    return environment;
}

class OptionsRulesTest : public ::testing::Test
{
protected:
    void SetUp() override { SystemConfig::Initialize(); }
    void TearDown() override { SystemConfig::Shutdown(); }
};

// Drop-downs filled from the store: stored -1 or a value no entry has selects nothing, the later
// of two equal screen sizes is selected, and soft particles on are taken back (0 written) below
// post-processing 2 or on a device that rules them out.
TEST_F(OptionsRulesTest, DropDownsFollowTheStoredValues)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, int32_t>> stored;
        uint32_t flags;
        int32_t dropDown;
        int32_t selected;
        int32_t softParticlesAfter;  // -2: not looked at
    };
    const Case cases[] = {
        {"stored -1", {{"Shadows", -1}}, 0, 12, -1, -2},
        {"stored -1 of a switch", {{"SquadControl", -1}}, 0, 0, -1, -2},
        {"no such entry", {{"Shadows", 7}}, 0, 12, -1, -2},
        {"a stored entry", {{"Shadows", 2}}, 0, 12, 2, -2},
        {"two equal sizes: the later", {{"ScreenWidth", 1280}, {"ScreenHeight", 720}}, 0, 6, 2, -2},
        {"a size not listed", {{"ScreenWidth", 800}, {"ScreenHeight", 600}}, 0, 6, -1, -2},
        {"soft particles with post-processing 1",
         {{"PostProcessing", 1}, {"SoftParticles", 1}},
         0,
         20,
         0,
         0},
        {"soft particles with post-processing 2",
         {{"PostProcessing", 2}, {"SoftParticles", 1}},
         0,
         20,
         1,
         1},
        {"soft particles on a device without them",
         {{"PostProcessing", 2}, {"SoftParticles", 1}},
         0x10,
         20,
         0,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        for (const auto& [key, value] : c.stored)
        {
            Store(key, value);
        }
        Recorder sink;
        OptionsSettings settings(sink, Device(c.flags));
        settings.PopulateOptionControls();
        EXPECT_EQ(sink.selected[c.dropDown], c.selected);
        EXPECT_EQ(settings.GetSelection(c.dropDown), c.selected);
        if (c.softParticlesAfter != -2)
        {
            EXPECT_EQ(Setting("SoftParticles"), c.softParticlesAfter);
        }
    }
}

// Choosing soft particles on: refused on a device with flag 0x10 or 0x20 (the message only for
// 0x20); every graphics choice turns the automatic settings off.
TEST_F(OptionsRulesTest, SoftParticlesChosenOnADeviceThatRulesThemOut)
{
    struct Case
    {
        uint32_t flags;
        int32_t selected;
        int32_t stored;
        size_t messages;
    };
    const Case cases[] = {{0, 1, -1, 0}, {0x10, 0, 0, 0}, {0x20, 0, 0, 1}, {0x30, 0, 0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        TearDown();
        SetUp();
        Recorder sink;
        OptionsSettings settings(sink, Device(c.flags));
        settings.PopulateOptionControls();
        settings.OnSelectDropDownItem(20, 1);
        EXPECT_EQ(settings.GetSelection(20), c.selected);
        EXPECT_EQ(Setting("SoftParticles"), c.stored);
        ASSERT_EQ(sink.messages.size(), c.messages);
        if (c.messages > 0)
        {
            EXPECT_EQ(sink.messages[0], OptionsSettings::kSoftParticleMessage);
        }
        EXPECT_EQ(sink.automatic, std::vector<bool>{false});
    }
}

// An event argument that does not parse or lies outside the lists keeps the previous values.
TEST_F(OptionsRulesTest, ArgumentsThatDoNotFitKeepThePreviousSelection)
{
    Store("Shadows", 2);
    Recorder sink;
    OptionsSettings settings(sink, Device());
    settings.PopulateOptionControls();
    const char* texts[] = {"12;4",  "12;-1",          "12;", "x;1", "26;0", "-1;0",
                           "12;1x", "12;99999999999", "",    "12 1"};
    for (const char* text : texts)
    {
        int32_t id = 12;
        int32_t index = 2;
        if (ParseOptionsIntPair(text, id, index))
        {
            settings.OnSelectDropDownItem(id, index);
        }
        EXPECT_EQ(settings.GetSelection(12), 2) << text;
    }
    EXPECT_TRUE(sink.automatic.empty());
}

// The hardware defaults: from the overall class A, the graphics class G, the processor class P,
// the capability value C and the device flags; "DynamicLighting" keeps its level.
TEST(OptionsDefaultLevelsTest, LevelsFromTheHardwareClasses)
{
    struct Case
    {
        const char* what;
        int32_t processor, video, overall, capability;
        uint32_t flags;
        QualityLevels expected;
    };
    // Order: shader, model, anti-aliasing, texture, shadows, reflections, post-processing,
    // physics, terrain, effects fidelity, effects density, rain, soft particles, lighting.
    const Case cases[] = {
        {"a strong machine", 1, 3, 3, 9, 0, {2, 1, 1, 3, 3, 1, 3, 1, 2, 3, 3, 2, 1, 1}},
        {"flag 0x20: no soft particles",
         1,
         3,
         3,
         9,
         0x20,
         {2, 1, 1, 3, 3, 1, 3, 1, 2, 3, 3, 2, 0, 1}},
        {"class 1", 0, 1, 1, 9, 0, {1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1}},
        {"class 0", 0, 0, 0, 9, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        // Levels above 2 need capability 2: lowered to 2 one step at a time.
        {"capability 1 lowers", 1, 3, 3, 1, 0, {2, 1, 1, 2, 2, 1, 2, 1, 2, 2, 2, 2, 1, 1}},
    };
    QualityLevels previous{};
    previous[13] = 1;
    for (const Case& c : cases)
    {
        HardwareTiers tiers;
        tiers.processor = c.processor;
        tiers.video = c.video;
        tiers.overall = c.overall;
        const auto needs = [](size_t /*index*/, int32_t level) { return level > 2 ? 2 : 0; };
        EXPECT_EQ(RecommendQualityLevelsFor(tiers, c.flags, c.capability, +needs, previous),
                  c.expected)
            << c.what;
    }
}

// The spread of the kept maxima: over the leading non-zero ones; a first maximum of 0 keeps the
// stored value; an odd test number reads the next even one.
TEST(OptionsPerformanceDeviationTest, SpreadOfTheLeadingMaxima)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(PlayerProfileMan::Create(folder.Path() + "/"));
    PlayerProfileMan& profiles = *PlayerProfileMan::Instance();
    profiles.AddProfile(u"Mira");
    ASSERT_TRUE(profiles.SetCurrentProfile(u"Mira"));
    PlayerProfile& profile = *profiles.GetCurrentProfile();
    // Size 4: 2, 4, 4, 4, 5, then 0 (ignored); size 6: first maximum 0.
    const float maxima[] = {2.0f, 4.0f, 4.0f, 4.0f, 5.0f};
    for (int32_t i = 0; i < 5; ++i)
    {
        profile.SetFloat("Performance", ("Max_4_" + std::to_string(i)).c_str(), maxima[i]);
        profile.SetFloat("Performance", ("Max_6_" + std::to_string(i)).c_str(),
                         i == 0 ? 0.0f : 9.0f);
    }
    profile.SetFloat("Performance", "Max_2_0", 3.0f);
    profile.SetFloat("Performance", "Max_2_1", 3.0f);
    profile.SetFloat("Performance", "Max_2_2", 0.0f);
    profile.SetFloat("Performance", "Max_2_3", 100.0f);  // after a zero: not counted
    struct Case
    {
        int32_t testNumber;
        float stored;
        float expected;
    };
    const Case cases[] = {
        {4, 7.0f, 0.979796f},  // mean 3.8, population spread sqrt(0.96)
        {3, 7.0f, 0.979796f},  // odd: read as 4
        {6, 7.0f, 7.0f},       // first maximum 0: the stored value
        {8, 1.5f, 1.5f},       // nothing kept
        {2, 7.0f, 0.0f},       // 3, 3 then a zero
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(PerformanceDeviation(c.testNumber, c.stored), c.expected, 1e-4f)
            << c.testNumber;
    }
    PlayerProfileMan::Destroy();
    EXPECT_EQ(PerformanceDeviation(4, 2.5f), 2.5f);  // no profile
}

// Two quick moves of the speech slider start the sample once; once it has ended a move plays it
// again.
class OptionsSpeechSampleTest : public formtest::FrontEndAudioTest
{
protected:
    void TearDown() override
    {
        ReleaseSpeechVolumeSample();
        murmel::setPlayLength(0.0f);
        SystemConfig::Shutdown();
        formtest::FrontEndAudioTest::TearDown();
    }
};

TEST_F(OptionsSpeechSampleTest, QuickMovesPlayTheSampleOnce)
{
    SystemConfig::Initialize();
    murmel::setPlayLength(0.5f);
    Recorder sink;
    OptionsSettings settings(sink, Device());
    settings.PopulateOptionControls();
    settings.OnSliderPositionChanged(OptionsSettings::kSpeechVolumeSlider, 0.4f);
    settings.OnSliderPositionChanged(OptionsSettings::kSpeechVolumeSlider, 0.6f);
    settings.OnSliderPositionChanged(3, 0.6f);  // the music: no sample
    EXPECT_EQ(murmel::getPlayCount(kSpeechVolumeSample), 1);
    for (int32_t i = 0; i < 10; ++i)
    {
        murmel::update(0.1f);
    }
    settings.OnSliderPositionChanged(OptionsSettings::kSpeechVolumeSlider, 0.8f);
    EXPECT_EQ(murmel::getPlayCount(kSpeechVolumeSample), 2);
}

// The screen movie keeps the form's contract: every clip the form names, every call it makes
// and every event it binds.
TEST(OptionsFormMovie, OurDescriptionKeepsTheFormsContract)
{
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/options_form.uid", movie, error))
        << error;
    UIContract contract;
    contract.widgetPaths = {"/dropdown_7/label", "/dropdown_12/label", "/toggle_remember",
                            "/toggle_badges",    "/button_automatic",  "/performance_popup"};
    contract.calls = {"Receive_PopulateDropDownListEx",
                      "Receive_SetDropDownSelection",
                      "Receive_SetText",
                      "Receive_SetSliderName",
                      "Receive_SetSliderPosition",
                      "Receive_SetDropDownVisible",
                      "Receive_SetCustomBadgesToggledOn",
                      "Receive_SetRememberSelectionToggledOn",
                      "Receive_SetAutomaticSettingsToggledOn",
                      "Receive_ShowPerformanceTestPopup"};
    contract.events = {"OnClickBack",          "OnClickAccept",           "OnClickCredits",
                       "OnSelectDropDownItem", "OnSliderPositionChanged", "OnAutomaticSettings",
                       "OnRememberSelection",  "OnAllowCustomBadges",     "OnPerformanceTest",
                       "OnImportStats",        "OnPresetChanged"};
    // The label texts go through the runtime's own "Receive_SetText".
    const UINativeCallTest native = [](std::string_view name) { return name == "Receive_SetText"; };
    EXPECT_EQ(CheckUIContract(movie, contract, native), std::vector<std::string>{});
}
}  // namespace
