#pragma once

// The logic behind the options screen: the table of its controls (drop-downs and sliders with
// their setting keys, option values and captions), filling the controls from the settings
// store, the graphics and sound presets and how a preset is recognised, the display-mode
// list, and writing the chosen values back to the settings store in one batch.
//
// The controls live in the screen's clip; `OptionsSettings` keeps what it sent and what the
// clip reported (the selected entry of every drop-down, the position of every slider), so the
// settings store is written by ApplyOptionControls, except gamma and the four volumes, which
// follow their sliders at once (the form puts them back when the screen is left without
// accepting), and soft particles taken back on a device without them. Main thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/prismel/devicetypes.h"
#include "game/game/src/app/performancetestmatch.h"
#include "game/game/src/frontend/scaleformfrontend/hardwareclassification.h"

class SFMovie;

// ---- The control table

// One entry of a drop-down: the string-table id of its text and the value it stands for.
struct OptionChoice
{
    int32_t textId = 0;
    int32_t value = 0;
};

// A drop-down bound to one setting.
struct OptionDropDownSpec
{
    int32_t id = 0;
    const char* key = nullptr;
    std::span<const OptionChoice> choices;
    int32_t titleId = 0;
};

struct OptionSliderSpec
{
    int32_t id = 0;
    const char* key = nullptr;
    int32_t min = 0;
    int32_t max = 0;
    int32_t defaultValue = 0;
    int32_t titleId = 0;
};

// A graphics setting: its index in the quality table, its drop-down and its value in each of
// the four graphics presets.
struct GraphicsSettingSpec
{
    size_t index = 0;
    const char* key = nullptr;
    int32_t dropDown = 0;
    int32_t titleId = 0;
    std::span<const OptionChoice> choices;
    std::array<int32_t, 4> presets{};
};

struct SoundPreset
{
    int32_t frequency = 0;
    int32_t voices = 0;
    int32_t reverbChannels = 0;
};

namespace OptionsTable
{
// The value of the "custom" entry of the preset drop-downs.
inline constexpr int32_t kCustomValue = 2147483647;
inline constexpr int32_t kCustomEntry = 4;
inline constexpr int32_t kDisplayModeDropDown = 6;
inline constexpr int32_t kDisplayModeTitle = 701013;
inline constexpr int32_t kGraphicsPresetDropDown = 7;
inline constexpr int32_t kSoundPresetDropDown = 22;
inline constexpr int32_t kFrequencyDropDown = 24;
inline constexpr int32_t kVoicesDropDown = 23;
inline constexpr int32_t kReverbDropDown = 25;
inline constexpr int32_t kDropDownCount = 26;
inline constexpr int32_t kSliderCount = 6;
inline constexpr size_t kGraphicsCount = 13;
// The graphics settings with a drop-down and "DynamicLighting", which has none.
inline constexpr size_t kQualityCount = 14;
inline constexpr int32_t kTextNarrowMode = 2930;
inline constexpr int32_t kTextWideMode = 2931;

// The drop-downs of one setting each: 0 to 5, 21, 23, 24, 25.
std::span<const OptionDropDownSpec> SettingDropDowns();
// The sliders 0 to 5.
std::span<const OptionSliderSpec> Sliders();
// The 13 graphics drop-downs 8 to 20 in quality-table order.
std::span<const GraphicsSettingSpec> GraphicsSettings();
// Drop-down 7 and drop-down 22, each with its custom entry last.
const OptionDropDownSpec& GraphicsPresetDropDown();
const OptionDropDownSpec& SoundPresetDropDown();
std::span<const SoundPreset> SoundPresets();
}  // namespace OptionsTable

// ---- The display modes

// A display mode of the render device with its four capability bits.
struct OptionsDisplayMode
{
    int32_t width = 0;
    int32_t height = 0;
    uint8_t bitsPerPixel = 0;
    uint8_t capabilityBits = 0;
};

// A listed mode and the string-table id of its text.
struct OptionsModeEntry
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t textId = 0;
};

// The device's modes the screen offers: 32 bits per pixel, all four capability bits, at least
// 1024 x 720; ordered by width and then height, largest first. Text 2930 below a ratio of
// 1.6, else 2931.
std::vector<OptionsModeEntry> BuildDisplayModeList(std::span<const OptionsDisplayMode> modes);
// The modes of a device entry (the program sets every capability bit of its modes).
std::vector<OptionsDisplayMode> DisplayModesOf(const pm::DeviceInfo& device);

// "<slider id>;<position>" of the slider event: both outputs zeroed first, then set only when
// an integer, a semicolon and a finite number read (leading blanks allowed, as "%d;%lg" reads
// them; what follows the number is ignored).
bool ParseSliderEvent(const char* text, int32_t& id, double& position);

// The profile's "AllowCustomBadges" in its table "live": true when the profile has no such
// entry, false without a current profile or without a match set-up.
bool ReadAllowCustomBadges();

// ---- What the logic sends to the clip

struct OptionsListItem
{
    std::u16string text;
    bool enabled = true;
};

class OptionsControlSink
{
public:
    virtual ~OptionsControlSink() = default;
    virtual void PopulateDropDown(int32_t id, std::u16string_view title,
                                  std::span<const OptionsListItem> items) = 0;
    // `text` is the selected entry's text.
    virtual void SelectDropDown(int32_t id, int32_t index, std::u16string_view text) = 0;
    virtual void SetSliderName(int32_t id, std::u16string_view caption) = 0;
    virtual void SetSliderPosition(int32_t id, float position) = 0;
    // A front-end sound by index.
    virtual void PlaySound(int32_t index) = 0;
    // The automatic-settings switch of the screen ("Receive_SetAutomaticSettingsToggledOn").
    virtual void SetAutomaticSettings(bool /*on*/) {}
    // A message with one acknowledging button (empty title, the text of `textId`).
    virtual void ShowMessage(int32_t /*textId*/) {}
};

// The sink of a screen movie: "Receive_PopulateDropDownListEx" (id, title, per item its text
// and enabled flag), "Receive_SetDropDownSelection" (id, index), "Receive_SetSliderName",
// "Receive_SetSliderPosition"; a drop-down's selected text also goes to the movie's text clip
// "/dropdown_<id>/label" when it has one. The movie is looked up by `find` at each call.
class OptionsMovieSink : public OptionsControlSink
{
public:
    using MovieFinder = std::function<SFMovie*()>;
    explicit OptionsMovieSink(MovieFinder find) : m_find(std::move(find)) {}

    void PopulateDropDown(int32_t id, std::u16string_view title,
                          std::span<const OptionsListItem> items) override;
    void SelectDropDown(int32_t id, int32_t index, std::u16string_view text) override;
    void SetSliderName(int32_t id, std::u16string_view caption) override;
    void SetSliderPosition(int32_t id, float position) override;
    void PlaySound(int32_t index) override;
    void SetAutomaticSettings(bool on) override;
    void ShowMessage(int32_t textId) override;

private:
    MovieFinder m_find;
};

// ---- The speech-volume sample

// The short speech sample the speech-volume slider plays so the player hears the new level.
inline constexpr const char* kSpeechVolumeSample = "speech/mp/announcer/game_over_victory";
// Starts the sample (streamed) unless the one started before still plays; one sound handle is
// kept for the whole program. True when it was started now.
bool PlaySpeechVolumeSample();
// Stops the sample when it plays and releases its handle (back, accept and credits of the
// options screen, the audio library's shut-down).
void StopSpeechPreview();

// ---- The performance figures

// The spread of the frame-rate maxima the performance recorder keeps for a test number in the
// current profile's table "Performance" ("Max_<n>_<i>", i = 0 to 4; an odd n is taken as
// n + 1; absent values are 0): the population standard deviation over the leading non-zero
// maxima. When the first maximum is 0 (or there is no profile) `stored` is answered unchanged.
float PerformanceDeviation(int32_t testNumber, float stored);

// ---- The performance test's result

// Set by the front end when it starts again after a performance test; the options screen
// takes it (and clears it) to show the result.
void SetPerformanceTestResultPending(bool pending);
bool TakePerformanceTestResultPending();

// ---- The logic

class OptionsSettings
{
public:
    // What the logic knows of the machine.
    struct Environment
    {
        pm::DeviceCaps caps;
        HardwareTiers summary;
        std::vector<OptionsDisplayMode> modes;
        // The hardware level a value of a quality setting needs.
        int32_t (*requirement)(size_t index, int32_t value) = nullptr;
        // The graphics limits of 32-bit Windows; never on this platform.
        bool restricted32BitWindows = false;
    };
    // Device feature flags that rule soft particles out.
    static constexpr uint32_t kNoSoftParticleFlags = 0x30u;
    static constexpr uint32_t kSoftParticleMessageFlag = 0x20u;
    static constexpr int32_t kSoftParticleMessage = 9110559;
    static constexpr int32_t kSpeechVolumeSlider = 4;
    // The sliders the store follows while they move: gamma and the four volumes.
    static constexpr int32_t kFirstLiveSlider = 1;
    static constexpr int32_t kLastLiveSlider = 5;
    // The running render device's: its caps, modes and the cached hardware summary.
    static Environment EnvironmentOfDevice();

    // Asks the player to confirm a text; runs the continuation only on confirmation.
    using ConfirmDelegate = std::function<void(int32_t textId, std::function<void()> confirmed)>;

    OptionsSettings(OptionsControlSink& sink, Environment environment);

    // Fills every control from the settings store and selects the stored values; the applied
    // graphics values are taken from the store here.
    void PopulateOptionControls();
    bool IsOptionSupported(size_t settingIndex, int32_t value) const;
    // Selects the listed mode of the stored screen size (the last of equal ones); none when
    // no mode matches.
    void SelectCurrentResolution();
    // A stored setting changed: its drop-down follows the store (the screen size selects its
    // mode), and the presets are derived again.
    void OnStoredSettingChanged(std::string_view key);
    // The graphics drop-downs' values by quality index (index 13 the applied value), each
    // lowered while the device's hardware level does not reach it.
    std::array<int32_t, OptionsTable::kQualityCount> ReadGraphicsSelections() const;
    // Writes every control's value to the settings store in one batch, saves the settings
    // file and writes the profile flags. False when the file could not be written.
    bool ApplyOptionControls();
    // The hardware-derived default level of every quality setting, in quality-table order
    // ("DynamicLighting" keeps the level it had). Computed by PopulateOptionControls.
    void ComputeDefaultLevels();
    const std::array<int32_t, OptionsTable::kQualityCount>& GetDefaultLevels() const
    {
        return m_defaultLevels;
    }
    // The automatic-settings request: every graphics drop-down set to its default level.
    void ApplyDefaultLevels();
    // Select and answer the matching preset (kCustomEntry when none matches).
    int32_t DetectGraphicsPreset();
    int32_t DetectSoundPreset();
    // The clip's preset request: "lower" (any case) moves every graphics drop-down whose
    // applied value is above 0 one entry down from it; any other text restores the applied
    // values.
    void OnPresetChanged(std::string_view text);
    // The clip's report of a drop-down choice: stored; a preset entry sets its controls, a
    // graphics or sound control re-derives its preset; a graphics choice turns the automatic
    // settings off. Soft particles on is taken back (and 0 written) on a device that rules
    // them out. Ids and entries outside the lists change nothing.
    void OnSelectDropDownItem(int32_t id, int32_t index);
    // A moved slider: its position kept (clamped to 0 ... 1); gamma and the volumes (sliders 1
    // to 5) are stored at once as trunc(position x range + 0.5), so the change shows and sounds
    // while the screen is open; the speech slider then plays its sample. Other ids wait for
    // accept.
    void OnSliderPositionChanged(int32_t id, float position);
    // A slider's stored value clamped to the slider's range (-1, unset, stays -1); -1 for an
    // id outside the sliders.
    static int32_t ReadClampedSliderSetting(int32_t id);
    // The answer of the performance-test box: the automatic settings off and the graphics
    // preset matched again; answer 1 on a device without soft particles (feature flag 0x10 or
    // 0x20) also turns them off in drop-down 20 and the store, with message 9110559 for 0x20.
    void OnPerformanceTestAnswer(int32_t answer);
    // The confirmations before applying (the texture warning only on 32-bit Windows, the
    // model-quality warning 9099470), then `apply`.
    void ApplyWithWarnings(const ConfirmDelegate& confirm, const std::function<void()>& apply);
    // Starts the performance test: finds the tuning's scenario among the performance-test
    // scenarios (traced and false when it is not there), fills the application's match
    // description, applies the controls, sets the render device up again from the settings
    // and requests the game start.
    bool StartPerformanceTest();
    // Back to "ScreenPrevWidth" x "ScreenPrevHeight" (1024 x 768 when either is unset):
    // "screendevice" in the configuration file and the screen size in the settings store.
    // The restart is the caller's.
    void RevertScreenMode();
    // A boolean of the current profile's "live" table; nothing without a profile.
    static void SetProfileFlag(const char* key, bool value);

    // ---- The profile flags the screen shows
    // Reads both from the current profile's "live" table (remember false when absent; badges
    // by ReadAllowCustomBadges); both off without a profile.
    void LoadProfileFlags();
    void SetRememberRaceSelection(bool on) { m_rememberRace = on; }
    void SetAllowCustomBadges(bool on) { m_customBadges = on; }
    bool GetRememberRaceSelection() const { return m_rememberRace; }
    bool GetAllowCustomBadges() const { return m_customBadges; }

    // ---- State
    // The selected entry of a drop-down (-1: none) and its value (-1 without a selection).
    int32_t GetSelection(int32_t id) const;
    int32_t GetSelectedValue(int32_t id) const;
    float GetSliderPosition(int32_t id) const;
    const std::vector<OptionsModeEntry>& GetDisplayModes() const { return m_modes; }
    const std::array<int32_t, OptionsTable::kQualityCount>& GetAppliedGraphics() const
    {
        return m_applied;
    }

private:
    struct DropDownState
    {
        std::vector<int32_t> values;
        std::vector<std::u16string> texts;
        int32_t selected = -1;
    };

    void Fill(const OptionDropDownSpec& spec, const std::vector<bool>* enabled);
    void Select(int32_t id, int32_t index);
    void SelectValue(int32_t id, int32_t value);
    // Soft particles cannot be on: the device rules them out or post-processing is below 2.
    bool SoftParticlesRefused() const;
    void TakeSoftParticlesBack();
    // Every graphics row to the preset's value, or the next lower one the device supports
    // (the row's first choice when none is).
    void ApplyGraphicsPreset(int32_t preset);
    void ApplySoundPreset(int32_t preset);
    static bool IsGraphicsDropDown(int32_t id);
    static bool IsSoundDropDown(int32_t id);

    OptionsControlSink& m_sink;
    Environment m_environment;
    std::vector<OptionsModeEntry> m_modes;
    std::array<DropDownState, OptionsTable::kDropDownCount> m_dropDowns;
    std::array<float, OptionsTable::kSliderCount> m_sliders{};
    std::array<int32_t, OptionsTable::kQualityCount> m_applied{};
    std::array<int32_t, OptionsTable::kQualityCount> m_defaultLevels{};
    bool m_rememberRace = false;
    bool m_customBadges = true;
};
