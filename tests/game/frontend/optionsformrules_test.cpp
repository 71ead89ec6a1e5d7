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
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"
#include "game/game/src/frontend/scaleformfrontend/hardwareclassification.h"
#include "game/game/src/frontend/scaleformfrontend/optionssettings.h"
#include "game/gamemod/mod/modsetup.h"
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
    void PlaySound(int32_t index) override { sounds.push_back(index); }
    void SetAutomaticSettings(bool on) override { automatic.push_back(on); }
    void ShowMessage(int32_t textId) override { messages.push_back(textId); }

    std::map<int32_t, int32_t> selected;
    std::vector<bool> automatic;
    std::vector<int32_t> messages;
    std::vector<int32_t> sounds;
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
        if (ParseIntPair(text, id, index))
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
        StopSpeechPreview();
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

// The index of a value among a graphics row's choices.
int32_t ChoiceIndex(const GraphicsSettingSpec& row, int32_t value)
{
    for (size_t i = 0; i < row.choices.size(); ++i)
    {
        if (row.choices[i].value == value)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Each preset entry sets every control it covers to the preset's value (the graphics preset is
// then recognised); the custom entry of either preset changes no other control.
TEST_F(OptionsRulesTest, PresetsSetTheirControls)
{
    struct Case
    {
        int32_t dropDown;
        int32_t entry;
    };
    const Case cases[] = {{7, 0},  {7, 1},  {7, 2},  {7, 3},  {7, 4},
                          {22, 0}, {22, 1}, {22, 2}, {22, 3}, {22, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.dropDown) + ";" + std::to_string(c.entry));
        TearDown();
        SetUp();
        Store("PostProcessing", 2);  // soft particles may be on
        Store("Shadows", 1);
        Store("SoundVoices", 96);
        Recorder sink;
        OptionsSettings settings(sink, Device());
        settings.PopulateOptionControls();
        std::map<int32_t, int32_t> before;
        for (int32_t id = 0; id < OptionsTable::kDropDownCount; ++id)
        {
            before[id] = settings.GetSelection(id);
        }
        settings.OnSelectDropDownItem(c.dropDown, c.entry);
        if (c.entry == OptionsTable::kCustomEntry)
        {
            for (int32_t id = 0; id < OptionsTable::kDropDownCount; ++id)
            {
                if (id != c.dropDown)
                {
                    EXPECT_EQ(settings.GetSelection(id), before[id]) << "drop-down " << id;
                }
            }
            continue;
        }
        if (c.dropDown == OptionsTable::kGraphicsPresetDropDown)
        {
            for (const GraphicsSettingSpec& row : OptionsTable::GraphicsSettings())
            {
                EXPECT_EQ(settings.GetSelection(row.dropDown),
                          ChoiceIndex(row, row.presets[static_cast<size_t>(c.entry)]))
                    << row.key;
            }
            EXPECT_EQ(settings.GetSelection(7), c.entry);
            continue;
        }
        const SoundPreset& preset = OptionsTable::SoundPresets()[static_cast<size_t>(c.entry)];
        EXPECT_EQ(settings.GetSelectedValue(OptionsTable::kVoicesDropDown), preset.voices);
        EXPECT_EQ(settings.GetSelectedValue(OptionsTable::kFrequencyDropDown), preset.frequency);
        EXPECT_EQ(settings.GetSelectedValue(OptionsTable::kReverbDropDown), preset.reverbChannels);
        EXPECT_EQ(settings.GetSelection(22), c.entry);
    }
}

// The texture detail levels a test device supports (bit n: level n).
uint32_t g_textureLevels = 0xFu;
int32_t TextureRequirement(size_t index, int32_t value)
{
    constexpr size_t kTextureDetail = 3;
    if (index != kTextureDetail)
    {
        return 0;
    }
    return (g_textureLevels & (1u << static_cast<uint32_t>(value))) != 0 ? 0 : 99;
}

// Preset 3 on a device without the highest texture detail walks down from the next lower level
// to the first supported one; with none of 1 and 2 supported it takes level 0 whether the device
// supports it or not. The other rows keep the preset's values.
TEST_F(OptionsRulesTest, TextureDetailFallsBackToTheNextSupportedLevel)
{
    struct Case
    {
        uint32_t levels;
        int32_t expected;
    };
    const Case cases[] = {{0xF, 3}, {0x7, 2}, {0x3, 1}, {0x5, 2},
                          {0x1, 0}, {0x2, 1}, {0x0, 0}, {0x8, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.levels);
        TearDown();
        SetUp();
        g_textureLevels = c.levels;
        OptionsSettings::Environment device = Device();
        device.requirement = &TextureRequirement;
        Recorder sink;
        OptionsSettings settings(sink, device);
        settings.PopulateOptionControls();
        settings.OnSelectDropDownItem(OptionsTable::kGraphicsPresetDropDown, 3);
        EXPECT_EQ(settings.GetSelectedValue(11), c.expected);
        EXPECT_EQ(settings.GetSelectedValue(12), 3);  // shadows: the preset's own
        EXPECT_EQ(settings.GetSelection(7), c.expected == 3 ? 3 : OptionsTable::kCustomEntry);
    }
    g_textureLevels = 0xFu;
}

// The performance-test box's answer: the automatic settings off and the preset matched again;
// only answer 1 on a device without soft particles turns them off (drop-down 20 and the store),
// with the message (and its click) for flag 0x20 alone.
TEST_F(OptionsRulesTest, PerformanceTestAnswer)
{
    struct Case
    {
        int32_t answer;
        uint32_t flags;
        int32_t storedAfter;
        std::vector<int32_t> messages;
        std::vector<int32_t> sounds;
    };
    const Case cases[] = {
        {2, 0x10, 1, {}, {}},
        {2, 0x20, 1, {}, {}},
        {1, 0x00, 1, {}, {}},
        {1, 0x10, 0, {}, {}},
        {1, 0x20, 0, {OptionsSettings::kSoftParticleMessage}, {2}},
        {1, 0x30, 0, {OptionsSettings::kSoftParticleMessage}, {2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.answer) + " flags " + std::to_string(c.flags));
        TearDown();
        SetUp();
        for (const GraphicsSettingSpec& row : OptionsTable::GraphicsSettings())
        {
            Store(row.key, row.presets[3]);
        }
        Recorder sink;
        OptionsSettings settings(sink, Device(c.flags));
        settings.PopulateOptionControls();
        // Soft particles stored on again (a device without them took them back at loading).
        Store("SoftParticles", 1);
        sink.automatic.clear();
        sink.sounds.clear();
        sink.selected.clear();
        settings.OnPerformanceTestAnswer(c.answer);
        EXPECT_EQ(sink.automatic, std::vector<bool>{false});
        EXPECT_EQ(Setting("SoftParticles"), c.storedAfter);
        EXPECT_EQ(settings.GetSelection(20), c.flags == 0 ? 1 : 0);
        EXPECT_EQ(sink.selected.count(20), c.storedAfter == 0 ? 1u : 0u);  // sent to the screen
        EXPECT_EQ(sink.messages, c.messages);
        EXPECT_EQ(sink.sounds, c.sounds);
        EXPECT_EQ(sink.selected[7], c.flags == 0 ? 3 : OptionsTable::kCustomEntry);
    }
}

// "AllowCustomBadges": read from the profile's "live" table, true when the profile lacks it,
// false without a profile or a match set-up.
TEST(OptionsCustomBadgesTest, ReadFromTheProfile)
{
    struct Case
    {
        const char* what;
        bool profile;
        bool modSetup;
        int32_t stored;  // -1: no entry, else the boolean stored
        bool expected;
    };
    const Case cases[] = {
        {"no profile", false, true, -1, false}, {"no match set-up", true, false, 1, false},
        {"no entry", true, true, -1, true},     {"stored off", true, true, 0, false},
        {"stored on", true, true, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder folder;
        ModSetup setup;
        ModSetup::SetInstance(c.modSetup ? &setup : nullptr);
        ASSERT_TRUE(PlayerProfileMan::Create(folder.Path() + "/"));
        if (c.profile)
        {
            PlayerProfileMan& profiles = *PlayerProfileMan::Instance();
            profiles.AddProfile(u"Ilka");
            ASSERT_TRUE(profiles.SetCurrentProfile(u"Ilka"));
            if (c.stored >= 0)
            {
                profiles.GetCurrentProfile()->SetBool("live", "AllowCustomBadges", c.stored == 1);
            }
        }
        EXPECT_EQ(ReadAllowCustomBadges(), c.expected);
        PlayerProfileMan::Destroy();
        ModSetup::SetInstance(nullptr);
    }
}

// The slider event's text: "%d;%lg" with both outputs zeroed first; only a full read counts.
TEST(OptionsEventTextTest, SliderEvents)
{
    struct Case
    {
        const char* text;
        bool read;
        int32_t id;
        double position;
    };
    const Case cases[] = {
        {"1;0.5", true, 1, 0.5},    {" 2;1", true, 2, 1.0},
        {"3; 0.25", true, 3, 0.25}, {"4;1e-1x", true, 4, 0.1},
        {"+5;+0.5", true, 5, 0.5},  {"1;nan", false, 0, 0.0},
        {"1;inf", false, 0, 0.0},   {"1;", false, 0, 0.0},
        {"1", false, 0, 0.0},       {";0.5", false, 0, 0.0},
        {"x;0.5", false, 0, 0.0},   {"", false, 0, 0.0},
        {"1 ;0.5", false, 0, 0.0},  {"99999999999;0.5", false, 0, 0.0},
    };
    for (const Case& c : cases)
    {
        int32_t id = 7;
        double position = 7.0;
        EXPECT_EQ(ParseSliderEvent(c.text, id, position), c.read) << c.text;
        EXPECT_EQ(id, c.id) << c.text;
        EXPECT_EQ(position, c.position) << c.text;
    }
    int32_t id = 7;
    double position = 7.0;
    EXPECT_FALSE(ParseSliderEvent(nullptr, id, position));
    EXPECT_EQ(id, 0);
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
