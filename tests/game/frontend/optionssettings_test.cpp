// The options screen's logic: the hardware summary, the display-mode list, filling the controls
// from the settings store, the presets, writing the controls back in one batch, and leaving
// the screen without writing.

#include "game/game/src/frontend/scaleformfrontend/optionssettings.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/options.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gamemod/mod/modsetup.h"
#include "support/tracecapture.h"

namespace
{
// What the logic sent to the clip.
class RecordingSink : public OptionsControlSink
{
public:
    // The last known state of one drop-down. A selected of -1 means that nothing has been selected
    // since the list was last filled.
    struct DropDown
    {
        std::vector<OptionsListItem> items;
        int32_t selected = -1;
        int32_t populated = 0;
    };

    // Filling a list clears the recorded selection. A selection sent before its list would thus
    // show up as -1 in the tests, so the logic has to send the items first and the index
    // afterwards.
    void PopulateDropDown(int32_t id, std::u16string_view /*title*/,
                          std::span<const OptionsListItem> items) override
    {
        DropDown& dropDown = dropDowns[id];
        // The span only refers to the caller's items, so they are copied to be there when the test
        // looks at them later.
        dropDown.items.assign(items.begin(), items.end());
        dropDown.selected = -1;
        ++dropDown.populated;
    }
    void SelectDropDown(int32_t id, int32_t index, std::u16string_view /*text*/) override
    {
        // The map's operator[] creates a missing entry. Reading an id the logic never touched
        // therefore gives a drop-down without items and with selection -1, not an error.
        dropDowns[id].selected = index;
    }
    // Counts calls per slider, so the size of the map is the number of different sliders that
    // received a caption.
    void SetSliderName(int32_t id, std::u16string_view /*caption*/) override { ++sliderNames[id]; }
    void SetSliderPosition(int32_t id, float position) override { sliders[id] = position; }
    // Keeps the order and the repeats: two sounds of index 2 are recorded as {2, 2}.
    void PlaySound(int32_t index) override { sounds.push_back(index); }

    std::map<int32_t, DropDown> dropDowns;
    std::map<int32_t, int32_t> sliderNames;
    std::map<int32_t, float> sliders;
    std::vector<int32_t> sounds;
};

Dictionary::Key Key(const char* name)
{
    return Dictionary::Instance().GetKey(name);
}

// Gives -1 for a setting that was never stored; the check on "GridKeys" in the apply test builds
// on that.
int32_t Setting(const char* name)
{
    return SystemConfig::Instance().GetSetting(Key(name));
}

void Store(const char* name, int32_t value)
{
    SystemConfig::Instance().SetSetting(Key(name), value);
}

// Stores the graphics preset's column for every graphics setting.
void StorePreset(int32_t preset)
{
    // The preset is used as a column index without a check here, so callers have to stay within 0
    // to 3.
    for (const GraphicsSettingSpec& setting : OptionsTable::GraphicsSettings())
    {
        Store(setting.key, setting.presets[static_cast<size_t>(preset)]);
    }
}

// Kept outside the fixture because HighValuesNeedLevel has no parameter through which a test could
// pass it. SetUp puts it back to 0, so that one test's level does not carry over into the next.
int32_t g_hardwareLevelNeeded = 0;

// Every value above 2 needs hardware level `g_hardwareLevelNeeded`.
int32_t HighValuesNeedLevel(size_t /*index*/, int32_t value)
{
    // With a needed level of 3, value 3 requires level 3 while value 2 requires level 0. A machine
    // of level 2 thus keeps 2 and loses 3. With the default of 0 no value is held back.
    return value > 2 ? g_hardwareLevelNeeded : 0;
}

// Gives each test a fresh settings store and an empty folder behind the SETTINGS alias, so that a
// saved configuration lands there and not among real settings.
class OptionsSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SystemConfig::Initialize();
        // The running test's name is part of the folder's name, so different tests do not meet in
        // one folder. Removing it first clears what an aborted run may have left, which
        // SettingsFileWritten would take for a new file.
        m_folder = std::filesystem::temp_directory_path() /
                   ("optionssettings_test_" +
                    std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        ASSERT_TRUE(
            fs::FilePath::AddAlias("SETTINGS", "optionstest", m_folder.string() + "/", 100));
        g_hardwareLevelNeeded = 0;
    }
    void TearDown() override
    {
        // The alias goes before the folder it points to, and the settings store is shut down last.
        fs::FilePath::RemoveAlias("SETTINGS", "optionstest");
        std::filesystem::remove_all(m_folder);
        SystemConfig::Shutdown();
    }

    // A strong machine by default; the argument changes only capability level A. The three modes
    // are already in list order, largest first, so entry 0 is 1920 x 1080, entry 1 is 1280 x 720
    // and entry 2 is 1024 x 768.
    static OptionsSettings::Environment Machine(int32_t hardwareLevel = 3)
    {
        OptionsSettings::Environment environment;
        environment.caps.capabilityLevelA = hardwareLevel;
        environment.caps.capabilityLevelB = 3;
        environment.summary.overall = 3;
        environment.modes = {{1920, 1080, 32, 0x0F}, {1280, 720, 32, 0x0F}, {1024, 768, 32, 0x0F}};
        environment.requirement = &HighValuesNeedLevel;
        return environment;
    }

    // SetUp emptied the folder, so the file can exist only if the test itself caused a save.
    bool SettingsFileWritten() const
    {
        return std::filesystem::exists(m_folder / "configuration.lua");
    }

    RecordingSink m_sink;
    std::filesystem::path m_folder;
};

// ---- The hardware summary

TEST(OptionsHardwareSummaryTest, MemoryClassOfThePhysicalMemory)
{
    const struct
    {
        // The values sit on both sides of each limit: 1499 and 1500, then 1999 and 2000. Physical
        // memory goes from class 1 straight to class 3; class 2 comes up only in the limited
        // address-space cases further down.
        int64_t megabytes;
        int32_t memoryClass;
    } cases[] = {{0, 0}, {1499, 0}, {1500, 1}, {1999, 1}, {2000, 3}, {16384, 3}};
    for (const auto& c : cases)
    {
        MachineFigures figures;
        figures.physicalMemoryMB = c.megabytes;
        // Set explicitly so that only the physical memory decides the class, whatever the default
        // is.
        figures.addressSpaceLimited = false;
        EXPECT_EQ(ComputeHardwareTiersOf(pm::DeviceCaps{}, figures).memory, c.memoryClass)
            << c.megabytes << " MB";
    }
}

TEST(OptionsHardwareSummaryTest, SummaryValuesInTheirOrder)
{
    const struct
    {
        // Mind the column order when adding a row: level B stands before level A.
        int32_t physical, logical;
        int64_t memoryMB;
        int32_t videoMB, levelB, levelA;
        bool limited;
        int64_t addressMB;
        // In these rows the sixth value is the lower of video and capability B, and the seventh
        // the lower of video and memory. The last is the lowest of processor, memory, capability B
        // and video. Capability A does not pull it down: the first row has 2 there and still ends
        // at 3.
        HardwareTiers expected;
    } cases[] = {
        // A strong 64-bit machine: the address space limits nothing.
        {4, 8, 8192, 2048, 3, 2, false, 0, {3, 3, 3, 3, 2, 3, 3, 3}},
        // Video memory tiers 256 / 500 / 1000, capped by the reported level.
        {2, 4, 2048, 600, 3, 1, false, 0, {2, 3, 3, 2, 1, 2, 2, 2}},
        {2, 2, 2048, 1000, 1, 1, false, 0, {2, 3, 1, 1, 1, 1, 1, 1}},
        {1, 2, 1500, 256, 3, 0, false, 0, {1, 1, 3, 1, 0, 1, 1, 1}},
        {1, 1, 1024, 255, 3, 0, false, 0, {0, 0, 3, 0, 0, 0, 0, 0}},
        // A limited address space lowers memory and video: 2400 MB is class 2, 1999 class 0.
        {4, 8, 8192, 2048, 3, 3, true, 2400, {3, 2, 3, 2, 3, 2, 2, 2}},
        {4, 8, 8192, 2048, 3, 3, true, 1999, {3, 0, 3, 0, 3, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        MachineFigures figures;
        figures.physicalProcessors = c.physical;
        figures.logicalProcessors = c.logical;
        figures.physicalMemoryMB = c.memoryMB;
        figures.addressSpaceLimited = c.limited;
        figures.addressSpaceMB = c.addressMB;
        pm::DeviceCaps caps;
        caps.videoMemoryMB = c.videoMB;
        caps.capabilityLevelA = c.levelA;
        caps.capabilityLevelB = c.levelB;
        const HardwareTiers tiers = ComputeHardwareTiersOf(caps, figures);
        // The two arrays list the members in the same order so that one loop can compare them by
        // position. A new member has to go into both at the same place, and the loop's bound of 8
        // has to grow with them.
        const int32_t got[] = {tiers.processor,     tiers.memory,      tiers.capabilityB,
                               tiers.video,         tiers.capabilityA, tiers.videoOrCapabilityB,
                               tiers.videoOrMemory, tiers.overall};
        const int32_t want[] = {c.expected.processor,     c.expected.memory,
                                c.expected.capabilityB,   c.expected.video,
                                c.expected.capabilityA,   c.expected.videoOrCapabilityB,
                                c.expected.videoOrMemory, c.expected.overall};
        for (size_t i = 0; i < 8; ++i)
        {
            EXPECT_EQ(got[i], want[i]) << "value " << i + 1 << " of case " << c.physical << "/"
                                       << c.memoryMB << "/" << c.videoMB << "/" << c.addressMB;
        }
    }
}

TEST(OptionsHardwareSummaryTest, ThisProcessHasNoAddressSpaceLimit)
{
    // The other tests set this flag themselves, so the default is checked only here.
    EXPECT_FALSE(MachineFigures{}.addressSpaceLimited);
}

// "disable32bitcheck" lifts the address-space limit where there is one.
TEST(OptionsHardwareSummaryTest, TheSwitchLiftsALimitedAddressSpace)
{
    MachineFigures figures;
    figures.physicalProcessors = 4;
    figures.physicalMemoryMB = 4096;
    figures.addressSpaceLimited = true;
    figures.addressSpaceMB = 2100;
    // The video memory is taken off the address space here: 2100 - 512 = 1588 MB, which is under
    // 2000 and so class 0. Without the subtraction, 2100 would already be over that limit.
    figures.videoMemoryMappedWell = false;  // 2100 - 512: class 0
    pm::DeviceCaps caps;
    caps.videoMemoryMB = 512;
    caps.capabilityLevelB = 3;
    const struct
    {
        // Without the switch the address space holds both values at 0. With it the plain figures
        // count: 4096 MB of memory is class 3, and 512 MB of video memory lies between 500 and
        // 1000, which is tier 2.
        std::vector<const char*> arguments;
        int32_t memory;
        int32_t video;
    } cases[] = {{{"afl2"}, 0, 0}, {{"afl2", "-disable32bitcheck"}, 3, 2}};
    for (const auto& c : cases)
    {
        // The first argument is the program's name, as in main, so the switch has to come second.
        Plat::Options::SetCommandLine(static_cast<int>(c.arguments.size()), c.arguments.data());
        const HardwareTiers tiers = ComputeHardwareTiersOf(caps, figures);
        EXPECT_EQ(tiers.memory, c.memory) << c.arguments.size();
        EXPECT_EQ(tiers.video, c.video) << c.arguments.size();
    }
    // The command line belongs to the whole process. Without this reset, later tests would run
    // with the address-space check switched off.
    const char* plain[] = {"afl2"};
    Plat::Options::SetCommandLine(1, plain);
}

// ---- The display modes

TEST(OptionsDisplayModeTest, ModesListedWithTheirTexts)
{
    const struct
    {
        // The rows fix the limits from both sides: width from 1024, height from 720, and the wide
        // text from a ratio of 1.6. 1279 / 800 is 1.599, so that mode still gets text 2930, while
        // 1280 / 800 gets 2931.
        OptionsDisplayMode mode;
        bool listed;
        int32_t textId;
    } cases[] = {
        {{1280, 720, 32, 0x0F}, true, 2931},  // 1.78
        {{1024, 768, 32, 0x0F}, true, 2930},  // 1.33
        {{1280, 800, 32, 0x0F}, true, 2931},  // exactly 1.6
        {{1279, 800, 32, 0x0F}, true, 2930},  // just below 1.6
        {{800, 600, 32, 0x0F}, false, 0},     // too small
        {{1023, 768, 32, 0x0F}, false, 0},    // too narrow
        {{1280, 719, 32, 0x0F}, false, 0},    // too low
        {{1280, 720, 16, 0x0F}, false, 0},    // 16 bits per pixel
        {{1280, 720, 32, 0x07}, false, 0},    // a capability bit missing
    };
    for (const auto& c : cases)
    {
        // A span over this single mode, so each row is judged alone and an empty list means that
        // this very mode was refused.
        const std::vector<OptionsModeEntry> list = BuildDisplayModeList({&c.mode, 1});
        // Has to be an ASSERT: list[0] is read below and must not be touched when the list is
        // empty.
        ASSERT_EQ(list.size(), c.listed ? 1u : 0u) << c.mode.width << " x " << c.mode.height;
        if (c.listed)
        {
            EXPECT_EQ(list[0].textId, c.textId) << c.mode.width << " x " << c.mode.height;
        }
    }
}

TEST(OptionsDisplayModeTest, OrderedByWidthThenHeightLargestFirst)
{
    // Deliberately out of order. The two modes 1280 wide show that the height decides between
    // equal widths, and 800 x 600 shows that filtering and sorting work together.
    const OptionsDisplayMode modes[] = {{1024, 768, 32, 0x0F},
                                        {1280, 720, 32, 0x0F},
                                        {1920, 1080, 32, 0x0F},
                                        {1280, 1024, 32, 0x0F},
                                        {800, 600, 32, 0x0F}};
    const std::vector<OptionsModeEntry> list = BuildDisplayModeList(modes);
    std::vector<std::pair<int32_t, int32_t>> sizes;
    sizes.reserve(list.size());
    for (const OptionsModeEntry& entry : list)
    {
        sizes.emplace_back(entry.width, entry.height);
    }
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {1920, 1080}, {1280, 1024}, {1280, 720}, {1024, 768}};
    EXPECT_EQ(sizes, expected);
}

// ---- Filling the controls

TEST_F(OptionsSettingsTest, ControlsShowTheStoredValues)
{
    // The store is filled before PopulateOptionControls, which turns values into entries and
    // positions. 96 voices become entry 2, for example, and a pan speed of 51 becomes 51 / 255 =
    // 0.2 on the slider.
    Store("SquadControl", 1);
    Store("SoundVoices", 96);
    Store("CameraPanSpeed", 51);
    Store("ScreenWidth", 1280);
    Store("ScreenHeight", 720);
    StorePreset(1);
    OptionsSettings settings(m_sink, Machine());
    settings.PopulateOptionControls();

    EXPECT_EQ(m_sink.dropDowns[0].selected, 1);
    EXPECT_EQ(m_sink.dropDowns[23].selected, 2);  // 32, 64, 96, 128
    EXPECT_FLOAT_EQ(m_sink.sliders[0], 51.0f / 255.0f);
    // Unset sliders show their defaults: gamma 3 of 0..13, music 192 of 0..255.
    EXPECT_FLOAT_EQ(m_sink.sliders[1], 3.0f / 13.0f);
    EXPECT_FLOAT_EQ(m_sink.sliders[3], 192.0f / 255.0f);
    EXPECT_EQ(m_sink.sliderNames.size(), 6u);
    // Unset "SquadEventCues" selects nothing.
    EXPECT_EQ(m_sink.dropDowns[2].selected, -1);
    // The display modes, the stored one selected.
    ASSERT_EQ(m_sink.dropDowns[6].items.size(), 3u);
    // 1280 x 720 is the second of Machine's three modes, hence entry 1.
    EXPECT_EQ(m_sink.dropDowns[6].selected, 1);
    // Every graphics drop-down lists its options; the preset is recognised.
    EXPECT_EQ(m_sink.dropDowns[12].items.size(), 4u);
    EXPECT_EQ(m_sink.dropDowns[12].selected, 1);
    // Five entries: the four presets and the custom one.
    EXPECT_EQ(m_sink.dropDowns[7].items.size(), 5u);
    EXPECT_EQ(m_sink.dropDowns[7].selected, 1);
    // 22050 / 32 / 0 are unset: the sound preset is custom.
    EXPECT_EQ(m_sink.dropDowns[22].selected, OptionsTable::kCustomEntry);
}

TEST_F(OptionsSettingsTest, ValuesTheHardwareCannotCarryAreDisabledAndLowered)
{
    // Together with Machine(2) this puts value 3 out of reach: it needs level 3 and the machine
    // has 2. It is set before the controls are filled, because the lowering happens there.
    g_hardwareLevelNeeded = 3;
    StorePreset(3);
    OptionsSettings settings(m_sink, Machine(2));
    settings.PopulateOptionControls();

    const struct
    {
        // This index is the position in the graphics table, not the drop-down's id. TextureDetail
        // is position 3 but drop-down 11, and Shadows is position 4 but drop-down 12.
        size_t index;
        int32_t value;
        bool supported;
    } cases[] = {{3, 2, true}, {3, 3, false}, {4, 3, false}, {0, 0, true}, {12, 1, true}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(settings.IsOptionSupported(c.index, c.value), c.supported)
            << c.index << " " << c.value;
    }
    // "TextureDetail" (drop-down 11) offers its value 3 disabled.
    ASSERT_EQ(m_sink.dropDowns[11].items.size(), 4u);
    // In this list an item's position equals its value, so items[3] is value 3. It stays in the
    // list, switched off, instead of being left out.
    EXPECT_TRUE(m_sink.dropDowns[11].items[2].enabled);
    EXPECT_FALSE(m_sink.dropDowns[11].items[3].enabled);
    // The selections read back lowered to what the hardware carries.
    const auto values = settings.ReadGraphicsSelections();
    EXPECT_EQ(values[3], 2);   // TextureDetail 3 -> 2
    EXPECT_EQ(values[4], 2);   // Shadows 3 -> 2
    EXPECT_EQ(values[0], 2);   // ShaderQuality stays
    EXPECT_EQ(values[12], 1);  // SoftParticles stays
}

// ---- Presets

TEST_F(OptionsSettingsTest, EachGraphicsPresetIsRecognised)
{
    for (int32_t preset = 0; preset < 4; ++preset)
    {
        StorePreset(preset);
        // A new sink for each preset, so that a selection left over from the round before cannot
        // pass for the current one.
        RecordingSink sink;
        OptionsSettings settings(sink, Machine());
        settings.PopulateOptionControls();
        // The high preset stores soft particles on with post-processing 1: the screen takes
        // soft particles back (they need post-processing 2), so the stored set reads custom.
        const int32_t expected = preset == 2 ? OptionsTable::kCustomEntry : preset;
        // Checks the entry that was sent to the screen; the next line checks what the logic
        // answers when asked directly. The two must not drift apart.
        EXPECT_EQ(sink.dropDowns[7].selected, expected) << preset;
        EXPECT_EQ(settings.DetectGraphicsPreset(), expected) << preset;
    }
}

TEST_F(OptionsSettingsTest, PresetTwoThenOneChangeIsCustom)
{
    // Starts from preset 0, so that choosing preset 2 below really has rows to move.
    StorePreset(0);
    OptionsSettings settings(m_sink, Machine());
    settings.PopulateOptionControls();
    ASSERT_EQ(m_sink.dropDowns[7].selected, 0);

    settings.OnSelectDropDownItem(OptionsTable::kGraphicsPresetDropDown, 2);
    EXPECT_EQ(m_sink.dropDowns[7].selected, 2);
    for (const GraphicsSettingSpec& setting : OptionsTable::GraphicsSettings())
    {
        // GetSelectedValue gives the setting's value, not the entry's index. The two differ where
        // entries stand for larger numbers, as with the sound frequency.
        EXPECT_EQ(settings.GetSelectedValue(setting.dropDown), setting.presets[2]) << setting.key;
    }
    settings.OnSelectDropDownItem(12, 0);  // "Shadows" off
    EXPECT_EQ(m_sink.dropDowns[7].selected, OptionsTable::kCustomEntry);
    settings.OnSelectDropDownItem(12, 2);  // back to preset 2's value
    EXPECT_EQ(m_sink.dropDowns[7].selected, 2);
    // Choosing "custom" itself changes no control.
    settings.OnSelectDropDownItem(OptionsTable::kGraphicsPresetDropDown,
                                  OptionsTable::kCustomEntry);
    EXPECT_EQ(m_sink.dropDowns[7].selected, 2);
}

TEST_F(OptionsSettingsTest, SoundPresetsSetAndFollowTheirControls)
{
    OptionsSettings settings(m_sink, Machine());
    settings.PopulateOptionControls();
    const struct
    {
        // Three presets share the frequency 44100 and differ in their voices: 64, 96 and 128.
        // Recognising a preset therefore takes the whole combination, not one control.
        int32_t preset;
        int32_t frequency, voices, reverb;
    } cases[] = {{0, 22050, 32, 0}, {1, 44100, 64, 0}, {2, 44100, 96, 2}, {3, 44100, 128, 2}};
    for (const auto& c : cases)
    {
        settings.OnSelectDropDownItem(OptionsTable::kSoundPresetDropDown, c.preset);
        EXPECT_EQ(settings.GetSelectedValue(24), c.frequency);
        EXPECT_EQ(settings.GetSelectedValue(23), c.voices);
        EXPECT_EQ(settings.GetSelectedValue(25), c.reverb);
        EXPECT_EQ(m_sink.dropDowns[22].selected, c.preset);
    }
    // The loop ended on preset 3, so frequency and reverb are still 44100 and 2. With 32 voices
    // this fits none of the four rows.
    settings.OnSelectDropDownItem(23, 0);  // 32 voices with 44100 and reverb 2
    EXPECT_EQ(m_sink.dropDowns[22].selected, OptionsTable::kCustomEntry);
}

TEST_F(OptionsSettingsTest, LowerMovesAppliedValuesOneStepDownAndKeepsZero)
{
    StorePreset(2);
    // Has to follow StorePreset, which would otherwise overwrite the 0. It provides a value that
    // has no step left below it.
    Store("Shadows", 0);
    OptionsSettings settings(m_sink, Machine());
    settings.PopulateOptionControls();

    // Upper case here and lower case further down: both spellings must have the same effect.
    settings.OnPresetChanged("LOWER");
    const struct
    {
        int32_t dropDown;
        int32_t value;
    } lowered[] = {
        {12, 0},  // Shadows was 0: stays 0
        {8, 1},   // ShaderQuality 2 -> 1
        {11, 1},  // TextureDetail 2 -> 1
        {9, 0},   // ModelQuality 1 -> 0
        {15, 0},  // Physics 1 -> 0
    };
    for (const auto& c : lowered)
    {
        EXPECT_EQ(settings.GetSelectedValue(c.dropDown), c.value) << c.dropDown;
    }
    // Lowering again starts from the applied values, not from the lowered ones.
    settings.OnPresetChanged("lower");
    // Two steps down would give 0. The value 1 shows that the second call again started from the
    // applied 2.
    EXPECT_EQ(settings.GetSelectedValue(8), 1);
    // Each of the two lowering calls has played sound 2. The list is checked before the restoring
    // call, so that call's sound is not covered here.
    EXPECT_EQ(m_sink.sounds, (std::vector<int32_t>{2, 2}));

    // Any other text restores the applied values.
    settings.OnPresetChanged("restore");
    EXPECT_EQ(settings.GetSelectedValue(8), 2);
    // Shadows was stored as 0, so restoring gives 0 and not the 2 of the preset it was laid over.
    EXPECT_EQ(settings.GetSelectedValue(12), 0);
}

// ---- Writing back

TEST_F(OptionsSettingsTest, ApplyWritesEveryControlInOneBatchAndSaves)
{
    StorePreset(0);
    // The stored values differ from those chosen below, so finding the new ones in the store
    // proves that applying wrote them.
    Store("ScreenWidth", 1024);
    Store("ScreenHeight", 768);
    Store("SquadControl", 0);
    OptionsSettings settings(m_sink, Machine());
    settings.PopulateOptionControls();

    settings.OnSelectDropDownItem(OptionsTable::kGraphicsPresetDropDown, 2);
    settings.OnSelectDropDownItem(6, 1);  // 1280 x 720
    settings.OnSelectDropDownItem(0, 1);
    settings.OnSliderPositionChanged(0, 0.5f);
    // Positions run from 0 to 1. 2.0 is cut to 1, so the master volume ends up at 255 and not at a
    // value beyond its range.
    settings.OnSliderPositionChanged(2, 2.0f);  // beyond the end: the end
    settings.OnSelectDropDownItem(OptionsTable::kSoundPresetDropDown, 1);

    struct Counter : SystemConfig::Callback
    {
        void OnSettingChanged(Dictionary::Key, int32_t, int32_t) override { ++changes; }
        int changes = 0;
    } counter;
    // Registered only after the stores and choices above, so the count covers what applying
    // writes. The counter lives on this test's stack and must be unregistered before it goes away.
    const int id = SystemConfig::Instance().RegisterGlobalCallback(&counter);
    ASSERT_TRUE(settings.ApplyOptionControls());
    SystemConfig::Instance().UnregisterCallback(id);

    for (const GraphicsSettingSpec& setting : OptionsTable::GraphicsSettings())
    {
        EXPECT_EQ(Setting(setting.key), setting.presets[2]) << setting.key;
    }
    EXPECT_EQ(Setting("ScreenWidth"), 1280);
    EXPECT_EQ(Setting("ScreenHeight"), 720);
    EXPECT_EQ(Setting("SquadControl"), 1);
    EXPECT_EQ(Setting("CameraPanSpeed"), 128);  // int(255 x 0.5 + 0.5)
    EXPECT_EQ(Setting("MasterVolume"), 255);
    // Nobody moved this slider. Applying writes what is shown, so a setting that was unset before
    // is now stored with its default.
    EXPECT_EQ(Setting("ScreenGamma"), 3);  // the default shown, written back
    EXPECT_EQ(Setting("SoundFrequency"), 44100);
    EXPECT_EQ(Setting("SoundVoices"), 64);
    EXPECT_EQ(Setting("envReverbChannels"), 0);
    // Unselected controls write nothing.
    EXPECT_EQ(Setting("GridKeys"), -1);
    EXPECT_GT(counter.changes, 0);

    // Checked before the file is opened, so a missing save is reported as such and not as a
    // missing line of text.
    ASSERT_TRUE(SettingsFileWritten());
    std::ifstream file(m_folder / "configuration.lua");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("ScreenWidth = 1280"), std::string::npos);
    // The applied values are the new ones now.
    EXPECT_EQ(settings.GetAppliedGraphics()[4], 2);
}

TEST_F(OptionsSettingsTest, LeavingWithoutApplyKeepsTheUserSettings)
{
    StorePreset(1);
    Store("ScreenWidth", 1024);
    Store("ScreenHeight", 768);
    // A full copy, taken after the stores and before the screen exists, so any difference found
    // later comes from the screen.
    const std::vector<SystemConfig::Setting> before = SystemConfig::Instance().GetAllSettings();
    {
        // The inner block ends the object's life before the store is read again, so a write during
        // destruction would be noticed as well.
        OptionsSettings settings(m_sink, Machine());
        settings.PopulateOptionControls();
        settings.OnSelectDropDownItem(OptionsTable::kGraphicsPresetDropDown, 2);
        settings.OnSelectDropDownItem(12, 0);
        settings.OnSelectDropDownItem(6, 0);
        settings.OnSliderPositionChanged(0, 0.0f);  // the camera pan speed waits for accept
        settings.OnPresetChanged("lower");
        // Makes sure that the changes above did reach the controls. Otherwise an unchanged store
        // would prove nothing.
        ASSERT_EQ(m_sink.dropDowns[7].selected, OptionsTable::kCustomEntry);
    }
    const std::vector<SystemConfig::Setting> after = SystemConfig::Instance().GetAllSettings();
    // Equal sizes also rule out newly added keys, such as a default written for a setting that was
    // unset. The loop then compares by position and relies on the store listing its settings in
    // the same order both times.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ(after[i].key, before[i].key);
        EXPECT_EQ(after[i].value, before[i].value);
    }
    EXPECT_FALSE(SettingsFileWritten());
}

TEST_F(OptionsSettingsTest, ModelQualityWarningAsksBeforeApplying)
{
    const struct
    {
        int32_t overall;
        int32_t storedModel;
        int32_t selectedModel;
        // The question comes only when the machine's overall value is 0 and the selected quality
        // is above the stored one. Each of the other three rows breaks one of these conditions.
        bool asks;
    } cases[] = {
        {0, 0, 1, true},   // weak machine, model quality raised
        {1, 0, 1, false},  // a machine that carries it
        {0, 1, 1, false},  // already stored
        {0, 0, 0, false},  // not raised
    };
    for (const auto& c : cases)
    {
        Store("ModelQuality", c.storedModel);
        OptionsSettings::Environment environment = Machine();
        environment.summary.overall = c.overall;
        RecordingSink sink;
        OptionsSettings settings(sink, environment);
        settings.PopulateOptionControls();
        settings.OnSelectDropDownItem(9, c.selectedModel);
        std::vector<int32_t> asked;
        std::function<void()> continuation;
        int applied = 0;
        // The first callback receives the text's number and what to do once the user agrees; the
        // second runs when applying is finished. The test keeps the continuation instead of
        // calling it at once, which lets it look at the state in between.
        settings.ApplyWithWarnings(
            [&](int32_t text, std::function<void()> confirmed)
            {
                asked.push_back(text);
                continuation = std::move(confirmed);
            },
            [&] { ++applied; });
        EXPECT_EQ(asked, c.asks ? std::vector<int32_t>{9099470} : std::vector<int32_t>{});
        // While the question is open nothing may count as applied. Without a question the second
        // callback has run before ApplyWithWarnings returns.
        EXPECT_EQ(applied, c.asks ? 0 : 1);
        if (c.asks)
        {
            // Plays the user's agreement. It has to be called while settings and the captured
            // counter are still alive, hence inside the loop's body.
            continuation();
            EXPECT_EQ(applied, 1);
        }
    }
}

TEST_F(OptionsSettingsTest, RevertScreenModeUsesThePreviousSize)
{
    const struct
    {
        // A -1 in either half makes the pair unusable: {-1, 900} gives 1024 x 768 and does not mix
        // in the 900.
        int32_t prevWidth, prevHeight;
        int32_t width, height;
    } cases[] = {{1600, 900, 1600, 900}, {-1, 900, 1024, 768}, {1600, -1, 1024, 768}};
    for (const auto& c : cases)
    {
        // The current size differs from both possible results, so a revert that did nothing would
        // fail in every row.
        Store("ScreenWidth", 1920);
        Store("ScreenHeight", 1080);
        Store("ScreenPrevWidth", c.prevWidth);
        Store("ScreenPrevHeight", c.prevHeight);
        OptionsSettings settings(m_sink, Machine());
        // Works on the store directly: the controls were not filled and nothing is applied
        // afterwards.
        settings.RevertScreenMode();
        EXPECT_EQ(Setting("ScreenWidth"), c.width);
        EXPECT_EQ(Setting("ScreenHeight"), c.height);
    }
}

TEST(OptionsEventTextTest, IntegerPairs)
{
    const struct
    {
        // Spaces around the numbers are accepted, other trailing characters are not. 99999999999
        // does not fit into 32 bits and is refused instead of wrapping round.
        const char* text;
        bool ok;
        int32_t first, second;
    } cases[] = {
        {"7;2", true, 7, 2},   {" 12 ; 0 ", true, 12, 0}, {"-1;3", true, -1, 3},
        {"7", false, 0, 0},    {"7;", false, 0, 0},       {";2", false, 0, 0},
        {"7;2x", false, 0, 0}, {"a;b", false, 0, 0},      {"99999999999;1", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases)
    {
        int32_t first = 0;
        int32_t second = 0;
        EXPECT_EQ(ParseIntPair(c.text, first, second), c.ok) << c.text;
        // On failure both results must still be 0. For "7;" this means that the 7 already read
        // must not show up in first.
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(second, c.second) << c.text;
    }
    int32_t a = 0;
    int32_t b = 0;
    // A null text is refused like a malformed one, without being read.
    EXPECT_FALSE(ParseIntPair(nullptr, a, b));
}
}  // namespace

// ---- The performance test

namespace
{
// Stands in for a mod with two races. The ids start at 10, so a mix-up of index and id shows up in
// the checks. For any other index it returns false and leaves both outputs as they were.
bool RaceOfIndex(int32_t index, uint8_t& id, std::string& name)
{
    if (index < 0 || index > 1)
    {
        return false;
    }
    id = static_cast<uint8_t>(10 + index);
    name = index == 0 ? "ordovar" : "vendrake";
    return true;
}

// Accepts the usual 8-4-4-4-12 form with upper-case hex digits only. The length is checked first,
// which keeps the later accesses to characters 14 and 19 within the text.
bool IsGuidText(const std::string& text)
{
    if (text.size() != 36)
    {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i)
    {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        // Refuses a dash in the wrong place, a missing dash, and any other character that is not a
        // hex digit.
        if (dash != (c == '-') || (!dash && !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))))
        {
            return false;
        }
    }
    // In a version 4 GUID the third group starts with the version digit 4, and the fourth group
    // starts with 8, 9, A or B, which marks the variant.
    return text[14] == '4' && std::string_view("89AB").find(text[19]) != std::string_view::npos;
}

class PerformanceTestGameInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(
            Localizer::ResLoad(std::string(AFL2_SAMPLE_DATA) + "/../Locale/english", &error))
            << error;
    }
    void TearDown() override { Localizer::ResUnload(); }
};
}  // namespace

TEST_F(PerformanceTestGameInfoTest, SlotsTeamsAndRacesOfTheTest)
{
    const struct
    {
        // The slots are split into two halves, and an odd one goes to the first team: 5 players
        // become 3 against 2. The 8 is cut to the entry's 6 races, and 0 is refused.
        int32_t maxPlayers;
        std::vector<uint32_t> teams;  // empty: refused
    } cases[] = {
        {6, {0, 0, 0, 1, 1, 1}},
        {4, {0, 0, 1, 1}},
        {5, {0, 0, 0, 1, 1}},
        {2, {0, 1}},
        {8, {0, 0, 0, 1, 1, 1}},  // no more slots than the entry has races
        {0, {}},
    };
    PerformanceTestEntry entry;
    entry.scenario = "perf_map";
    entry.seed = 4711;
    // These are indexes for RaceOfIndex, not ids. The 7 in slot 4 has no race, so the cases with
    // five or more slots also cover a failed lookup.
    entry.races = {0, 1, 0, 1, 7, 1};
    for (const auto& c : cases)
    {
        ScenarioInfo scenario;
        scenario.SetPath("data:maps/perf_map.sgb");
        scenario.SetMaxPlayers(c.maxPlayers);
        scenario.SetName(u"A performance test map with a name longer than a match name may be");
        GameInfo info;
        const bool built =
            BuildPerformanceTestGameInfo(info, scenario, entry, u"Tester", &RaceOfIndex);
        ASSERT_EQ(built, !c.teams.empty()) << c.maxPlayers;
        if (!built)
        {
            // A refused scenario must not leave a half-filled player list behind.
            EXPECT_EQ(info.GetPlayerCount(), 0u);
            continue;
        }
        ASSERT_EQ(info.GetPlayerCount(), c.teams.size()) << c.maxPlayers;
        EXPECT_EQ(info.GetGameType(), GT_SINGLEPLAYER_SKIRMISH);
        EXPECT_EQ(info.GetRandomSeed(), 4711u);
        EXPECT_TRUE(info.GetPerfTestMode());
        // The scenario's name is longer than a session name may be, so a length of exactly the
        // maximum shows that it was cut and not dropped.
        EXPECT_EQ(info.GetSessionName().size(), GameInfo::kMaxSessionNameLength);
        EXPECT_TRUE(IsGuidText(info.GetGuid())) << info.GetGuid();
        for (size_t i = 0; i < c.teams.size(); ++i)
        {
            const GameInfo::PlayerInfo& player = info.GetPlayer(i);
            EXPECT_EQ(player.team, c.teams[i]) << c.maxPlayers << " slot " << i;
            // Slot 0 is the person at this machine under the name passed in; the remaining slots
            // are computer players numbered by their slot.
            EXPECT_EQ(player.kind, i == 0 ? GameInfo::LocalHuman : GameInfo::LocalComputer);
            const std::u16string name =
                i == 0 ? u"Tester" : u"Computer " + std::u16string(1, u'0' + i);
            // The expected number is a single character made from '0' plus the slot, which is
            // enough because no case goes beyond slot 5.
            EXPECT_EQ(player.name, name) << c.maxPlayers << " slot " << i;
            if (entry.races[i] <= 1)
            {
                EXPECT_EQ(player.raceId, 10 + entry.races[i]);
                EXPECT_EQ(player.raceName, entry.races[i] == 0 ? "ordovar" : "vendrake");
            }
            else
            {
                // An index the mod does not have leaves the slot's race unset.
                EXPECT_EQ(player.raceId, ModSetup::kUnknownRace);
            }
        }
    }
}

TEST(MatchGuidTest, NewGuidsAreVersionFourTextsAndDiffer)
{
    const std::string first = GameInfo::NewGuidText();
    const std::string second = GameInfo::NewGuidText();
    EXPECT_TRUE(IsGuidText(first)) << first;
    EXPECT_TRUE(IsGuidText(second)) << second;
    // Two calls in direct succession must differ, so the text cannot be a constant.
    EXPECT_NE(first, second);
}

TEST_F(OptionsSettingsTest, APerformanceTestWithoutItsScenarioStartsNothing)
{
    // Has to exist before the call, so that the message about the scenario is caught.
    testsupport::TraceCapture traces;
    OptionsSettings settings(m_sink, Machine());
    EXPECT_FALSE(settings.StartPerformanceTest());
    EXPECT_EQ(traces.Count("Couldn't find scenario for performance test!"), 1u);
    // The sound is played even though the test cannot start, while the settings stay unsaved.
    EXPECT_EQ(m_sink.sounds, std::vector<int32_t>{2});
    EXPECT_FALSE(SettingsFileWritten());
}

// The two profile flags: read with their defaults, written into the profile's "live" table
// by applying, kept through a save and a load; nothing without a profile.
TEST_F(OptionsSettingsTest, ProfileFlagsGoToTheLiveTable)
{
    OptionsSettings::SetProfileFlag("RememberRaceSelection", true);  // no profile: nothing
    // The profiles live in the test's own folder, which TearDown deletes along with them.
    ASSERT_TRUE(PlayerProfileMan::Create(m_folder.string() + "/"));
    PlayerProfileMan& profiles = *PlayerProfileMan::Instance();
    profiles.AddProfile(u"Lyra");
    ASSERT_TRUE(profiles.SetCurrentProfile(u"Lyra"));
    bool flag = false;
    // A new profile has no such entry yet. This rules out that the call made without a profile was
    // remembered and written later.
    EXPECT_FALSE(profiles.GetCurrentProfile()->GetBool("live", "RememberRaceSelection", flag));

    OptionsSettings settings(m_sink, Machine());
    // Loading comes before the setters, because it replaces the flags held by the screen with
    // those of the profile.
    settings.LoadProfileFlags();
    settings.PopulateOptionControls();
    settings.SetRememberRaceSelection(true);
    settings.SetAllowCustomBadges(false);
    ASSERT_TRUE(settings.ApplyOptionControls());
    ASSERT_TRUE(profiles.SetCurrentProfile(u"Lyra"));  // saves, then loads again
    const struct
    {
        const char* key;
        bool value;
    } cases[] = {{"RememberRaceSelection", true}, {"AllowCustomBadges", false}};
    for (const auto& c : cases)
    {
        // Starts with the opposite of the expected value, so a GetBool that returned true without
        // writing its result would still fail.
        bool value = !c.value;
        EXPECT_TRUE(profiles.GetCurrentProfile()->GetBool("live", c.key, value)) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
    OptionsSettings again(m_sink, Machine());
    // Set to false on purpose before loading: only if LoadProfileFlags really replaces it with the
    // stored true does the last check hold.
    again.SetRememberRaceSelection(false);
    again.LoadProfileFlags();
    again.PopulateOptionControls();
    // Changes the profile behind the screen's back. Applying must write the true it loaded earlier
    // over this false.
    profiles.GetCurrentProfile()->SetBool("live", "RememberRaceSelection", false);
    ASSERT_TRUE(again.ApplyOptionControls());  // writes back what it read: true, false
    EXPECT_TRUE(profiles.GetCurrentProfile()->GetBool("live", "RememberRaceSelection", flag));
    EXPECT_TRUE(flag);
    // The manager is global and the fixture does not remove it. Destroying it here keeps the
    // profile out of later tests and ends its use of the folder before TearDown deletes it.
    PlayerProfileMan::Destroy();
}
