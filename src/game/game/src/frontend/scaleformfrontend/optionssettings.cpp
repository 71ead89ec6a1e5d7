/*
 * Keeps the state behind the options controls, apart from the movie that draws them.
 * PopulateOptionControls turns stored settings into selections and slider positions and sends them
 * to the sink, and has to run before the rest has anything to work on. Events then change that
 * state, and ApplyOptionControls writes it to the store as one batch. Gamma, the volumes and a
 * forced switch-off of soft particles are the exceptions, stored at once. m_applied holds the
 * graphics values last loaded or applied, the base for lowering and restoring. The speech sample
 * and the pending test result are shared outside the class.
 */
#include "game/game/src/frontend/scaleformfrontend/optionssettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/prismel/device.h"
#include "engine/util/configfile.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/appdisplay.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/init/appinit.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmovie.h"
#include "kits/gfx/gfx.h"

namespace
{
using OptionsTable::kCustomValue;

// Each pair is a text id and the value stored for it. The choices rise from the lowest value, and
// code depends on that: ApplyGraphicsPreset steps back through them for a weaker one, and soft
// particles are switched off by selecting entry 0.
constexpr OptionChoice kOffOn[] = {{2901, 0}, {2900, 1}};
constexpr OptionChoice kSpeakers[] = {{9109874, 0}, {9108895, 1}};
constexpr OptionChoice kVoices[] = {{2920, 32}, {2918, 64}, {2916, 96}, {2915, 128}};
constexpr OptionChoice kFrequency[] = {{2914, 22050}, {2913, 44100}};
constexpr OptionChoice kReverb[] = {{2933, 0}, {2932, 2}};
constexpr OptionChoice kLowMediumHigh[] = {{2905, 0}, {2904, 1}, {2903, 2}};
constexpr OptionChoice kLowHigh[] = {{2905, 0}, {2903, 1}};
constexpr OptionChoice kFourLevels[] = {{2905, 0}, {2904, 1}, {2903, 2}, {2902, 3}};
constexpr OptionChoice kOffAndThreeLevels[] = {{2901, 0}, {2905, 1}, {2904, 2}, {2903, 3}};
// In both preset lists an entry's position is the preset number handed to ApplyGraphicsPreset or
// ApplySoundPreset. The custom entry therefore has to stay last, at index 4, beyond the four real
// presets.
constexpr OptionChoice kGraphicsPresets[] = {
    {2905, 0}, {2904, 1}, {2903, 2}, {2902, 3}, {2912, kCustomValue}};
constexpr OptionChoice kSoundPresets[] = {
    {2905, 0}, {2904, 1}, {2903, 2}, {2902, 3}, {2937, kCustomValue}};

// The columns are the drop-down id, the settings key, the choices and the title's text id. The id
// is also the index into m_dropDowns, so it has to be unique across this table, kGraphics and the
// presets.
const OptionDropDownSpec kSettingDropDowns[] = {
    {0, "SquadControl", kOffOn, 701027},           {1, "StickySelection", kOffOn, 701025},
    {2, "SquadEventCues", kOffOn, 701023},         {3, "PushToTalk", kOffOn, 9113152},
    {4, "AdvancedSubSelection", kOffOn, 9113154},  {5, "GridKeys", kOffOn, 9154577},
    {21, "SoundSpeakerConfig", kSpeakers, 701000}, {23, "SoundVoices", kVoices, 701021},
    {24, "SoundFrequency", kFrequency, 701029},    {25, "envReverbChannels", kReverb, 9141998},
};

// After the key come minimum, maximum, default and title. Rows are looked up as kSliders[id], so
// each row has to stand at the position of its id.
const OptionSliderSpec kSliders[] = {
    {0, "CameraPanSpeed", 0, 255, 128, 701026}, {1, "ScreenGamma", 0, 13, 3, 701015},
    {2, "MasterVolume", 0, 255, 255, 701002},   {3, "MusicVolume", 0, 255, 192, 701004},
    {4, "SpeechVolume", 0, 255, 255, 701003},   {5, "SfxVolume", 0, 255, 255, 701005},
};

// The first column is the row's index in m_applied, m_defaultLevels and the preset checks, the
// third its drop-down id. The last braces give the value for each of the four presets:
// PostProcessing is 0 in the first, 1 in the two middle ones and 2 in the top one.
const GraphicsSettingSpec kGraphics[] = {
    {0, "ShaderQuality", 8, 701083, kLowMediumHigh, {0, 1, 2, 2}},
    {1, "ModelQuality", 9, 701085, kLowHigh, {0, 0, 1, 1}},
    {2, "AntiAliasing", 10, 701007, kOffOn, {0, 0, 1, 1}},
    {3, "TextureDetail", 11, 701016, kFourLevels, {0, 1, 2, 3}},
    {4, "Shadows", 12, 701018, kOffAndThreeLevels, {0, 1, 2, 3}},
    {5, "Reflections", 13, 701019, kLowHigh, {0, 0, 1, 1}},
    {6, "PostProcessing", 14, 701009, kLowMediumHigh, {0, 1, 1, 2}},
    {7, "Physics", 15, 701008, kOffOn, {0, 1, 1, 1}},
    {8, "TerrainDetail", 16, 701012, kLowMediumHigh, {0, 1, 2, 2}},
    {9, "EffectsFidelity", 17, 701017, kFourLevels, {0, 1, 2, 3}},
    {10, "EffectsDensity", 18, 701014, kFourLevels, {0, 1, 2, 3}},
    {11, "RainDetail", 19, 9100596, kOffAndThreeLevels, {0, 1, 2, 3}},
    {12, "SoftParticles", 20, 9110094, kOffOn, {0, 0, 1, 1}},
};
// Has no drop-down of its own; its stored value travels in the last slot of the quality arrays.
constexpr const char* kDynamicLighting = "DynamicLighting";

const OptionDropDownSpec kGraphicsPresetSpec{OptionsTable::kGraphicsPresetDropDown, nullptr,
                                             kGraphicsPresets, 9108523};
const OptionDropDownSpec kSoundPresetSpec{OptionsTable::kSoundPresetDropDown, nullptr,
                                          kSoundPresets, 701001};

// Frequency, voices and reverb channels for each preset, all of them values offered by the
// matching drop-downs.
constexpr SoundPreset kSoundPresetValues[] = {
    {22050, 32, 0}, {44100, 64, 0}, {44100, 96, 2}, {44100, 128, 2}};

// The two indices are row positions in kGraphics, while kSoftParticlesDropDown is a drop-down id
// (that row's index is 12). Reordering the table means changing these too.
constexpr size_t kTextureDetailIndex = 3;
constexpr int32_t kSoftParticlesDropDown = 20;
constexpr size_t kModelQualityIndex = 1;

Dictionary::Key KeyOf(const char* name)
{
    return Dictionary::Instance().GetKey(name);
}

// Before the store is initialized everything reads as unset, which the callers treat as no
// selection or no change.
int32_t StoredSetting(const char* name)
{
    return SystemConfig::IsInitialized() ? SystemConfig::Instance().GetSetting(KeyOf(name))
                                         : SystemConfig::kUnset;
}

std::u16string Text(int32_t id)
{
    return Localizer::GetString(static_cast<uint32_t>(id)).GetText();
}

std::u16string ModeText(const OptionsModeEntry& mode)
{
    LocString text;
    Localizer::FormatText(text, static_cast<uint32_t>(mode.textId), mode.width, mode.height);
    return text.GetText();
}

// Calls a root function of the movie with the arguments; nothing without a view.
void InvokeRoot(SFMovie* movie, const char* function, const std::vector<GFxValue>& args)
{
    if (movie == nullptr)
    {
        return;
    }
    GFxMovieView* view = movie->GetMovieView();
    if (view == nullptr)
    {
        return;
    }
    GFxValue ignored;
    view->Invoke(function, &ignored, args.data(), static_cast<uint32_t>(args.size()));
    view->Release();
}
}  // namespace

// ---- The table

namespace OptionsTable
{
std::span<const OptionDropDownSpec> SettingDropDowns()
{
    return kSettingDropDowns;
}

std::span<const OptionSliderSpec> Sliders()
{
    return kSliders;
}

std::span<const GraphicsSettingSpec> GraphicsSettings()
{
    return kGraphics;
}

const OptionDropDownSpec& GraphicsPresetDropDown()
{
    return kGraphicsPresetSpec;
}

const OptionDropDownSpec& SoundPresetDropDown()
{
    return kSoundPresetSpec;
}

std::span<const SoundPreset> SoundPresets()
{
    return kSoundPresetValues;
}
}  // namespace OptionsTable

// ---- Display modes

std::vector<OptionsModeEntry> BuildDisplayModeList(std::span<const OptionsDisplayMode> modes)
{
    std::vector<OptionsDisplayMode> kept;
    for (const OptionsDisplayMode& mode : modes)
    {
        // 1024x600 fails on height and 800x720 on width; a mode missing a single one of the
        // surface flags is dropped too.
        if (mode.bitsPerPixel == 32 &&
            (mode.capabilityBits & pm::kSurfaceFlagsAll) == pm::kSurfaceFlagsAll &&
            mode.width >= 1024 && mode.height >= 720)
        {
            kept.push_back(mode);
        }
    }
    // Largest width first, then largest height. Modes of equal size are all kept, in the order
    // they were given.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const OptionsDisplayMode& a, const OptionsDisplayMode& b)
                     { return a.width != b.width ? a.width > b.width : a.height > b.height; });
    std::vector<OptionsModeEntry> list;
    list.reserve(kept.size());
    for (const OptionsDisplayMode& mode : kept)
    {
        // width / height < 1.6, in integers: 5 x width < 8 x height.
        const bool narrow = int64_t{5} * mode.width < int64_t{8} * mode.height;
        // 1280x1024 gives 6400 < 8192 and is narrow. 1280x800 is exactly 1.6, gives 6400 against
        // 6400, and counts as wide. The 64-bit factors keep the products from overflowing.
        list.push_back({mode.width, mode.height,
                        narrow ? OptionsTable::kTextNarrowMode : OptionsTable::kTextWideMode});
    }
    return list;
}

std::vector<OptionsDisplayMode> DisplayModesOf(const pm::DeviceInfo& device)
{
    std::vector<OptionsDisplayMode> modes;
    modes.reserve(device.modes.size());
    for (const pm::DisplayMode& mode : device.modes)
    {
        // The device's modes carry no capability bits of their own, so all are set here and
        // BuildDisplayModeList filters them by depth and size alone.
        modes.push_back({mode.width, mode.height, mode.bitsPerPixel, pm::kSurfaceFlagsAll});
    }
    return modes;
}

// Reads "2;0.5" as id 2 and position 0.5. The outputs are set to 0 first and filled only after
// both parts have parsed, so a failure never leaves half an event. Blanks are allowed before
// either number but not before the semicolon, and text after the position is ignored.
bool ParseSliderEvent(const char* text, int32_t& id, double& position)
{
    id = 0;
    position = 0.0;
    if (text == nullptr)
    {
        return false;
    }
    const std::string_view all(text);
    const auto skipBlanks = [&all](size_t at)
    {
        while (at < all.size() && (all[at] == ' ' || all[at] == '\t' || all[at] == '\n'))
        {
            ++at;
        }
        return at;
    };
    const char* begin = all.data();
    const char* end = all.data() + all.size();
    size_t at = skipBlanks(0);
    // std::from_chars accepts a minus but not a plus, so a plus is stepped over here.
    if (at < all.size() && all[at] == '+')
    {
        ++at;  // "%d" takes a sign
    }
    int32_t readId = 0;
    const auto [idEnd, idError] = std::from_chars(begin + at, end, readId);
    // The test against end has to come before the dereference: for the text "2" the number ends
    // where the text does.
    if (idError != std::errc() || idEnd == end || *idEnd != ';')
    {
        return false;
    }
    at = skipBlanks(static_cast<size_t>(idEnd - begin) + 1);
    if (at < all.size() && all[at] == '+')
    {
        ++at;
    }
    double readPosition = 0.0;
    const auto [positionEnd, positionError] = std::from_chars(begin + at, end, readPosition);
    // std::from_chars also reads "inf" and "nan", which would otherwise pass as positions.
    if (positionError != std::errc() || !std::isfinite(readPosition))
    {
        return false;
    }
    id = readId;
    position = readPosition;
    return true;
}

bool ReadAllowCustomBadges()
{
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
    // Without a profile or the mod setup the answer is off, unlike a profile that merely lacks the
    // entry.
    if (profile == nullptr || ModSetup::Instance() == nullptr)
    {
        return false;
    }
    bool allow = true;  // a profile without the entry allows them
    profile->GetBool("live", "AllowCustomBadges", allow);
    return allow;
}

// ---- The movie sink

void OptionsMovieSink::PopulateDropDown(int32_t id, std::u16string_view title,
                                        std::span<const OptionsListItem> items)
{
    // A string view need not end in a zero, while MakeStringW takes a bare pointer; this copy is
    // terminated and lives until the call is done.
    const std::u16string titleCopy(title);
    std::vector<GFxValue> args;
    // The arguments are the id and title, then a text and an enabled flag for each entry, so an
    // off/on drop-down sends six.
    args.reserve(2 + 2 * items.size());
    args.push_back(GFxValue::MakeNumber(id));
    args.push_back(GFxValue::MakeStringW(titleCopy.c_str()));
    for (const OptionsListItem& item : items)
    {
        args.push_back(GFxValue::MakeStringW(item.text.c_str()));
        args.push_back(GFxValue::MakeBool(item.enabled));
    }
    InvokeRoot(m_find(), "Receive_PopulateDropDownListEx", args);
}

void OptionsMovieSink::SelectDropDown(int32_t id, int32_t index, std::u16string_view text)
{
    SFMovie* movie = m_find();
    // The index and the visible label are sent separately; for drop-down 8 the label's path is
    // "/dropdown_8/label".
    InvokeRoot(movie, "Receive_SetDropDownSelection",
               {GFxValue::MakeNumber(id), GFxValue::MakeNumber(index)});
    const std::string path = "/dropdown_" + std::to_string(id) + "/label";
    const std::u16string copy(text);
    InvokeRoot(movie, "Receive_SetText",
               {GFxValue::MakeString(path.c_str()), GFxValue::MakeStringW(copy.c_str())});
}

void OptionsMovieSink::SetSliderName(int32_t id, std::u16string_view caption)
{
    const std::u16string copy(caption);
    InvokeRoot(m_find(), "Receive_SetSliderName",
               {GFxValue::MakeNumber(id), GFxValue::MakeStringW(copy.c_str())});
}

void OptionsMovieSink::SetSliderPosition(int32_t id, float position)
{
    InvokeRoot(m_find(), "Receive_SetSliderPosition",
               {GFxValue::MakeNumber(id), GFxValue::MakeNumber(static_cast<double>(position))});
}

void OptionsMovieSink::PlaySound(int32_t index)
{
    PlayFrontEndSound(index);
}

void OptionsMovieSink::SetAutomaticSettings(bool on)
{
    InvokeRoot(m_find(), "Receive_SetAutomaticSettingsToggledOn", {GFxValue::MakeBool(on)});
}

void OptionsMovieSink::ShowMessage(int32_t textId)
{
    if (FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager())
    {
        boxes->CreateSimpleMessageBox(LocString::EmptyString(),
                                      Localizer::GetString(static_cast<uint32_t>(textId)), 3, 0);
    }
}

// ---- The speech-volume sample

namespace
{
murmel::PooledHandle& SpeechSampleHandle()
{
    // One handle serves the whole program, so the slider that starts the sample and the form that
    // stops it work on the same one.
    static murmel::PooledHandle handle;
    return handle;
}
}  // namespace

bool PlaySpeechVolumeSample()
{
    murmel::PooledHandle& handle = SpeechSampleHandle();
    // Each movement of the speech slider calls this. A handle that is active or reports itself
    // empty holds off a new start, so a drag does not pile up samples.
    if (handle != nullptr && (handle->active() || handle->isEmpty()))
    {
        return false;
    }
    return murmel::playStreamed(kSpeechVolumeSample, handle, 0);
}

void StopSpeechPreview()
{
    murmel::PooledHandle& handle = SpeechSampleHandle();
    murmel::free(handle, 1);
    // With the handle cleared, the next PlaySpeechVolumeSample finds null and may start again.
    handle.reset();
}

// ---- The performance figures

namespace
{
// Lives outside the form, so it outlasts the options screen that started the test.
bool g_performanceResultPending = false;
}  // namespace

void SetPerformanceTestResultPending(bool pending)
{
    g_performanceResultPending = pending;
}

bool TakePerformanceTestResultPending()
{
    const bool pending = g_performanceResultPending;
    g_performanceResultPending = false;
    return pending;
}

float PerformanceDeviation(int32_t testNumber, float stored)
{
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
    if (profile == nullptr)
    {
        return stored;
    }
    // Odd sizes share the record of the next even one: size 3 reads the keys Max_4_0 to Max_4_4.
    const int32_t n = (testNumber % 2 != 0) ? testNumber + 1 : testNumber;
    std::array<float, 5> maxima{};
    size_t count = 0;
    for (size_t i = 0; i < maxima.size(); ++i)
    {
        const std::string key = "Max_" + std::to_string(n) + "_" + std::to_string(i);
        const float value = profile->HasKey("Performance", key.c_str())
                                ? profile->GetFloat("Performance", key.c_str(), 0.0f)
                                : 0.0f;
        // The maxima count as a run without gaps. The first missing, zero or non-finite one ends
        // it, and later entries are not read.
        if (value == 0.0f || !std::isfinite(value))
        {
            break;
        }
        maxima[count++] = value;
    }
    // Also keeps the divisions below from dividing by zero.
    if (count == 0)
    {
        return stored;
    }
    double mean = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        mean += static_cast<double>(maxima[i]);
    }
    mean /= static_cast<double>(count);
    double spread = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double d = static_cast<double>(maxima[i]) - mean;
        spread += d * d;
    }
    // The spread is divided by the count, not by count - 1. Maxima of 60, 62 and 64 have mean 62
    // and squares adding up to 8, so the result is the root of 8/3, about 1.63; a single maximum
    // gives 0.
    return static_cast<float>(std::sqrt(spread / static_cast<double>(count)));
}

// ---- The logic

OptionsSettings::Environment OptionsSettings::EnvironmentOfDevice()
{
    Environment environment;
    environment.requirement = &AppDisplay::GetQualityRequirementA;
    if (pm::Device* device = pm::Device::Instance())
    {
        environment.caps = device->GetCaps();
        environment.modes = DisplayModesOf(device->GetDeviceInfo());
    }
    // Follows the reading of the caps, because the summary is made from them. Without a device the
    // default caps are classified and the mode list stays empty.
    environment.summary = ClassifyHardware(environment.caps);
    return environment;
}

OptionsSettings::OptionsSettings(OptionsControlSink& sink, Environment environment)
    : m_sink(sink), m_environment(std::move(environment))
{
    m_applied.fill(0);
}

// A plain range test works because kGraphics lists its drop-down ids as one unbroken ascending
// run, 8 to 20.
bool OptionsSettings::IsGraphicsDropDown(int32_t id)
{
    return id >= kGraphics[0].dropDown &&
           id <= kGraphics[OptionsTable::kGraphicsCount - 1].dropDown;
}

// The speaker choice is left out because no sound preset sets it.
bool OptionsSettings::IsSoundDropDown(int32_t id)
{
    return id == OptionsTable::kFrequencyDropDown || id == OptionsTable::kVoicesDropDown ||
           id == OptionsTable::kReverbDropDown;
}

void OptionsSettings::Fill(const OptionDropDownSpec& spec, const std::vector<bool>* enabled)
{
    DropDownState& state = m_dropDowns[static_cast<size_t>(spec.id)];
    // Starting from a fresh state discards the old entries and selection together, so the caller
    // has to select again after filling.
    state = DropDownState{};
    std::vector<OptionsListItem> items;
    for (size_t i = 0; i < spec.choices.size(); ++i)
    {
        state.values.push_back(spec.choices[i].value);
        state.texts.push_back(Text(spec.choices[i].textId));
        // A null list enables everything. An unsupported choice stays in the list with its flag
        // off, so an entry's index still equals its position in the spec.
        items.push_back({state.texts.back(), enabled == nullptr || (*enabled)[i]});
    }
    m_sink.PopulateDropDown(spec.id, Text(spec.titleId), items);
}

void OptionsSettings::Select(int32_t id, int32_t index)
{
    if (id < 0 || id >= OptionsTable::kDropDownCount)
    {
        return;
    }
    DropDownState& state = m_dropDowns[static_cast<size_t>(id)];
    // An index outside the filled entries leaves both the state and the screen as they were. This
    // also makes selecting in a drop-down that was never filled do nothing.
    if (index < 0 || static_cast<size_t>(index) >= state.values.size())
    {
        return;
    }
    state.selected = index;
    m_sink.SelectDropDown(id, index, state.texts[static_cast<size_t>(index)]);
}

// Translates a stored value into its entry: SoundVoices 64 selects entry 1. An unset or unlisted
// value keeps the present selection. The id is used as an index before Select checks its range, so
// it has to be a valid drop-down id.
void OptionsSettings::SelectValue(int32_t id, int32_t value)
{
    if (value == SystemConfig::kUnset)
    {
        return;
    }
    const std::vector<int32_t>& values = m_dropDowns[static_cast<size_t>(id)].values;
    const auto found = std::find(values.begin(), values.end(), value);
    if (found != values.end())
    {
        Select(id, static_cast<int32_t>(found - values.begin()));
    }
}

void OptionsSettings::PopulateOptionControls()
{
    const auto fillDropDown = [this](int32_t id)
    {
        for (const OptionDropDownSpec& spec : kSettingDropDowns)
        {
            if (spec.id == id)
            {
                Fill(spec, nullptr);
                SelectValue(spec.id, StoredSetting(spec.key));
            }
        }
    };
    // Gamma and volumes outside their ranges show at the nearest end.
    const auto fillSlider = [this](int32_t id)
    {
        const OptionSliderSpec& slider = kSliders[static_cast<size_t>(id)];
        m_sink.SetSliderName(slider.id, Text(slider.titleId));
        const float position =
            std::clamp(BaseForm::SettingToSlider(ReadClampedSliderSetting(id), slider.min,
                                                 slider.max, slider.defaultValue),
                       0.0f, 1.0f);
        m_sliders[static_cast<size_t>(slider.id)] = position;
        m_sink.SetSliderPosition(slider.id, position);
    };

    // In the screen's order: the controls, the screen size and gamma, the graphics rows and
    // their preset, the volumes, the sound rows and their preset.
    fillDropDown(0);
    fillSlider(0);
    for (int32_t id = 1; id <= 5; ++id)
    {
        fillDropDown(id);
    }

    // The display modes, and the stored screen size among them (the last match).
    m_modes = BuildDisplayModeList(m_environment.modes);
    DropDownState& modes = m_dropDowns[OptionsTable::kDisplayModeDropDown];
    modes = DropDownState{};
    std::vector<OptionsListItem> items;
    for (size_t i = 0; i < m_modes.size(); ++i)
    {
        // The value of a display mode is its index in m_modes, so the two lists have to be rebuilt
        // together.
        modes.values.push_back(static_cast<int32_t>(i));
        modes.texts.push_back(ModeText(m_modes[i]));
        items.push_back({modes.texts.back(), true});
    }
    m_sink.PopulateDropDown(OptionsTable::kDisplayModeDropDown,
                            Text(OptionsTable::kDisplayModeTitle), items);
    SelectCurrentResolution();
    fillSlider(1);

    for (const GraphicsSettingSpec& setting : kGraphics)
    {
        std::vector<bool> enabled;
        for (const OptionChoice& choice : setting.choices)
        {
            enabled.push_back(IsOptionSupported(setting.index, choice.value));
        }
        Fill({setting.dropDown, setting.key, setting.choices, setting.titleId}, &enabled);
        const int32_t stored = StoredSetting(setting.key);
        // Records what is in force now, before any selection, because OnPresetChanged lowers and
        // restores from these numbers.
        m_applied[setting.index] = stored == SystemConfig::kUnset ? 0 : stored;
        // Stored as on but refused: the row is shown and stored as off, and the loop moves on,
        // since selecting the stored 1 would switch it on again.
        if (setting.dropDown == kSoftParticlesDropDown && stored == 1 && SoftParticlesRefused())
        {
            TakeSoftParticlesBack();
            m_applied[setting.index] = 0;
            continue;
        }
        SelectValue(setting.dropDown, stored);
    }
    const int32_t lighting = StoredSetting(kDynamicLighting);
    m_applied[OptionsTable::kQualityCount - 1] = lighting == SystemConfig::kUnset ? 0 : lighting;
    // The preset's entries have to exist before Detect can select one, and the rows above have to
    // be selected before they can be compared. The sound preset below follows the same order.
    Fill(kGraphicsPresetSpec, nullptr);
    DetectGraphicsPreset();

    for (int32_t id = 2; id <= 5; ++id)
    {
        fillSlider(id);
    }
    for (int32_t id : {21, 23, 24, 25})
    {
        fillDropDown(id);
    }
    Fill(kSoundPresetSpec, nullptr);
    DetectSoundPreset();
    ComputeDefaultLevels();
}

void OptionsSettings::SelectCurrentResolution()
{
    const int32_t width = StoredSetting("ScreenWidth");
    const int32_t height = StoredSetting("ScreenHeight");
    // The loop does not stop at a match, so the last of several equal sizes stays selected. A size
    // that is not listed changes nothing, and on a freshly filled list accept then writes no
    // screen size.
    for (size_t i = 0; i < m_modes.size(); ++i)
    {
        if (m_modes[i].width == width && m_modes[i].height == height)
        {
            Select(OptionsTable::kDisplayModeDropDown, static_cast<int32_t>(i));
        }
    }
}

void OptionsSettings::OnStoredSettingChanged(std::string_view key)
{
    // When width and height are stored one after the other, the first change can name a size that
    // does not exist. Going from 1024x768 to 1920x1080, 1920x768 usually matches no entry, the
    // selection stays, and the height then completes the move.
    if (key == "ScreenWidth" || key == "ScreenHeight")
    {
        SelectCurrentResolution();
        return;
    }
    for (const OptionDropDownSpec& spec : kSettingDropDowns)
    {
        if (key == spec.key)
        {
            SelectValue(spec.id, StoredSetting(spec.key));
        }
    }
    for (const GraphicsSettingSpec& setting : kGraphics)
    {
        if (key == setting.key)
        {
            SelectValue(setting.dropDown, StoredSetting(setting.key));
        }
    }
    // Both presets are compared again whichever row changed. m_applied is left alone, so a preset
    // restore still goes back to the values last loaded or applied.
    DetectGraphicsPreset();
    DetectSoundPreset();
}

bool OptionsSettings::SoftParticlesRefused() const
{
    // Looks at the stored PostProcessing, not at the choice on the screen. An unset value, -1, is
    // below 2 and refuses as well.
    return (m_environment.caps.featureFlags & kNoSoftParticleFlags) != 0 ||
           StoredSetting("PostProcessing") < 2;
}

void OptionsSettings::TakeSoftParticlesBack()
{
    // Changes the screen and the store together, without waiting for accept, so the switch-off
    // also survives leaving by the back button.
    Select(kSoftParticlesDropDown, 0);
    if (SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().SetSetting(KeyOf("SoftParticles"), 0);
    }
}

void OptionsSettings::ComputeDefaultLevels()
{
    m_defaultLevels = RecommendQualityLevelsFor(
        m_environment.summary, m_environment.caps.featureFlags, m_environment.caps.capabilityLevelA,
        m_environment.requirement, m_defaultLevels);
}

void OptionsSettings::ApplyDefaultLevels()
{
    for (const GraphicsSettingSpec& setting : kGraphics)
    {
        // A level the row does not offer is skipped and the row keeps its selection; AntiAliasing,
        // for instance, has entries for 0 and 1 only.
        SelectValue(setting.dropDown, m_defaultLevels[setting.index]);
    }
    DetectGraphicsPreset();
    m_sink.SetAutomaticSettings(true);
}

bool OptionsSettings::IsOptionSupported(size_t settingIndex, int32_t value) const
{
    // On restricted 32-bit Windows the value 3 is refused for every row but Shadows (4) and
    // PostProcessing (6), whatever the device can do. Otherwise a value is supported when the
    // level it requires does not exceed the device's, or when there is no requirement function at
    // all.
    if (m_environment.restricted32BitWindows && value == 3 && settingIndex != 4 &&
        settingIndex != 6)
    {
        return false;
    }
    return m_environment.requirement == nullptr ||
           m_environment.requirement(settingIndex, value) <= m_environment.caps.capabilityLevelA;
}

std::array<int32_t, OptionsTable::kQualityCount> OptionsSettings::ReadGraphicsSelections() const
{
    // Starts from the applied values, so rows without a selection and the lighting slot keep
    // theirs.
    std::array<int32_t, OptionsTable::kQualityCount> values = m_applied;
    for (const GraphicsSettingSpec& setting : kGraphics)
    {
        const int32_t selected = GetSelectedValue(setting.dropDown);
        if (selected != SystemConfig::kUnset)
        {
            values[setting.index] = selected;
        }
    }
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Steps down until the device meets the requirement: a 2 whose requirement is too high
        // becomes 1 if that one fits. 0 is accepted without asking. This keeps a disabled entry
        // chosen in the clip from being stored above what the device can do.
        while (values[i] > 0 && m_environment.requirement != nullptr &&
               m_environment.requirement(i, values[i]) > m_environment.caps.capabilityLevelA)
        {
            --values[i];
        }
    }
    return values;
}

bool OptionsSettings::ApplyOptionControls()
{
    std::vector<SystemConfig::Setting> batch;
    const auto add = [&batch](const char* key, int32_t value)
    {
        // Controls without a selection come as unset and are left out, so their stored values are
        // not overwritten.
        if (value != SystemConfig::kUnset)
        {
            batch.push_back({KeyOf(key), value});
        }
    };
    const auto addDropDown = [this, &add](int32_t id)
    {
        for (const OptionDropDownSpec& spec : kSettingDropDowns)
        {
            if (spec.id == id)
            {
                add(spec.key, GetSelectedValue(id));
            }
        }
    };
    const auto addSlider = [this, &add](int32_t id)
    {
        const OptionSliderSpec& slider = kSliders[static_cast<size_t>(id)];
        add(slider.key,
            BaseForm::SliderToSetting(m_sliders[static_cast<size_t>(id)], slider.min, slider.max));
    };

    addDropDown(0);
    addSlider(0);
    for (int32_t id = 1; id <= 5; ++id)
    {
        addDropDown(id);
    }
    const int32_t mode = GetSelection(OptionsTable::kDisplayModeDropDown);
    if (mode >= 0 && static_cast<size_t>(mode) < m_modes.size())
    {
        add("ScreenWidth", m_modes[static_cast<size_t>(mode)].width);
        add("ScreenHeight", m_modes[static_cast<size_t>(mode)].height);
    }
    addSlider(1);
    const std::array<int32_t, OptionsTable::kQualityCount> graphics = ReadGraphicsSelections();
    for (const GraphicsSettingSpec& setting : kGraphics)
    {
        // The array has a number for every row, but a row with nothing selected is not written.
        if (GetSelection(setting.dropDown) >= 0)
        {
            add(setting.key, graphics[setting.index]);
        }
    }
    for (int32_t id = 2; id <= 5; ++id)
    {
        addSlider(id);
    }
    for (int32_t id : {21, 23, 24, 25})
    {
        addDropDown(id);
    }

    bool saved = true;
    if (!batch.empty() && SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().SetSetting(batch);
        std::string path = AppInit::kSettingsPath;
        // The conversion rewrites path in place, and Save runs only if it succeeded.
        saved = fs::FilePath::ConvertFromAlias(path, fs::ByteStream::ModeWrite) &&
                SystemConfig::Instance().Save(path);
        // Updated even when the file could not be written, because the store in memory already
        // holds the new values.
        m_applied = graphics;
        dbTracef("FE -- Options applied: %zu settings%s", batch.size(),
                 saved ? "" : ", the settings file not written");
    }
    // The profile switches do not depend on the settings store and are written even when it is not
    // there.
    SetProfileFlag("RememberRaceSelection", m_rememberRace);
    SetProfileFlag("AllowCustomBadges", m_customBadges);
    return saved;
}

int32_t OptionsSettings::DetectGraphicsPreset()
{
    int32_t preset = OptionsTable::kCustomEntry;
    // The first full match wins and ends the loop. All rows have to agree: the third preset with
    // PostProcessing raised from 1 to 2 shows as custom. A row without a selection reads as unset,
    // which no preset contains, so it gives custom too.
    for (int32_t p = 0; p < 4 && preset == OptionsTable::kCustomEntry; ++p)
    {
        const bool all = std::all_of(std::begin(kGraphics), std::end(kGraphics),
                                     [this, p](const GraphicsSettingSpec& setting) {
                                         return GetSelectedValue(setting.dropDown) ==
                                                setting.presets[static_cast<size_t>(p)];
                                     });
        if (all)
        {
            preset = p;
        }
    }
    // Select only shows the entry. It does not apply the preset to the rows, so detection cannot
    // set off another change.
    Select(OptionsTable::kGraphicsPresetDropDown, preset);
    return preset;
}

int32_t OptionsSettings::DetectSoundPreset()
{
    int32_t preset = OptionsTable::kCustomEntry;
    for (int32_t p = 0; p < 4 && preset == OptionsTable::kCustomEntry; ++p)
    {
        const SoundPreset& values = kSoundPresetValues[p];
        // 44100, 64 and 0 give the second preset; the same with reverb 2 matches none and shows as
        // custom.
        if (GetSelectedValue(OptionsTable::kFrequencyDropDown) == values.frequency &&
            GetSelectedValue(OptionsTable::kVoicesDropDown) == values.voices &&
            GetSelectedValue(OptionsTable::kReverbDropDown) == values.reverbChannels)
        {
            preset = p;
        }
    }
    Select(OptionsTable::kSoundPresetDropDown, preset);
    return preset;
}

void OptionsSettings::OnPresetChanged(std::string_view text)
{
    m_sink.PlaySound(2);
    const bool lower = base::EqualsNoCase(text, "lower");
    for (const GraphicsSettingSpec& setting : kGraphics)
    {
        // Counts from the applied value, not from the one on the screen, so asking for "lower"
        // twice gives the same result as once. An applied ShaderQuality of 2 goes to 1; a row
        // applied at 0 is not touched.
        const int32_t applied = m_applied[setting.index];
        const std::vector<int32_t>& values =
            m_dropDowns[static_cast<size_t>(setting.dropDown)].values;
        const auto found = std::find(values.begin(), values.end(), applied);
        if (found == values.end())
        {
            continue;
        }
        const auto index = static_cast<int32_t>(found - values.begin());
        if (!lower)
        {
            Select(setting.dropDown, index);
        }
        else if (applied > 0 && index > 0)
        {
            Select(setting.dropDown, index - 1);
        }
    }
    DetectGraphicsPreset();
}

void OptionsSettings::ApplyGraphicsPreset(int32_t preset)
{
    // The custom entry arrives here as index 4 and leaves the rows as they are.
    if (preset < 0 || preset >= 4)
    {
        return;
    }
    const uint32_t flags = m_environment.caps.featureFlags;
    for (const GraphicsSettingSpec& setting : kGraphics)
    {
        const int32_t wanted = setting.presets[static_cast<size_t>(preset)];
        int32_t chosen = wanted;
        if (!IsOptionSupported(setting.index, wanted))
        {
            const auto found = std::find_if(setting.choices.begin(), setting.choices.end(),
                                            [wanted](const OptionChoice& choice)
                                            { return choice.value == wanted; });
            auto at = found - setting.choices.begin();
            chosen = setting.choices.front().value;  // reached the first: taken as it is
            // Tries the weaker choices from just below the wanted one down to entry 1, and falls
            // back to entry 0 without testing it. For a TextureDetail of 3 the order is 2, then 1,
            // then 0.
            while (at > 1)
            {
                --at;
                if (IsOptionSupported(setting.index,
                                      setting.choices[static_cast<size_t>(at)].value))
                {
                    chosen = setting.choices[static_cast<size_t>(at)].value;
                    break;
                }
            }
        }
        // Soft particles on a device that rules them out are taken back (and stored off).
        if (setting.dropDown == kSoftParticlesDropDown && chosen == 1 &&
            (flags & kNoSoftParticleFlags) != 0)
        {
            TakeSoftParticlesBack();
            continue;
        }
        SelectValue(setting.dropDown, chosen);
    }
}

void OptionsSettings::ApplySoundPreset(int32_t preset)
{
    if (preset < 0 || preset >= 4)
    {
        return;
    }
    const SoundPreset& values = kSoundPresetValues[preset];
    SelectValue(OptionsTable::kFrequencyDropDown, values.frequency);
    SelectValue(OptionsTable::kVoicesDropDown, values.voices);
    SelectValue(OptionsTable::kReverbDropDown, values.reverbChannels);
}

void OptionsSettings::OnSelectDropDownItem(int32_t id, int32_t index)
{
    if (id < 0 || id >= OptionsTable::kDropDownCount)
    {
        return;
    }
    const DropDownState& state = m_dropDowns[static_cast<size_t>(id)];
    if (index < 0 || static_cast<size_t>(index) >= state.values.size())
    {
        return;
    }
    // Set directly rather than through Select, so nothing is sent back to the clip that made the
    // choice.
    m_dropDowns[static_cast<size_t>(id)].selected = index;
    if (id == OptionsTable::kGraphicsPresetDropDown)
    {
        ApplyGraphicsPreset(index);
        // Detection runs again because rows may have fallen back to weaker values, and the entry
        // shown should match them. Picking the custom entry while the rows still fit a preset
        // returns to that preset for the same reason.
        DetectGraphicsPreset();
        m_sink.SetAutomaticSettings(false);
    }
    else if (id == OptionsTable::kSoundPresetDropDown)
    {
        ApplySoundPreset(index);
        DetectSoundPreset();
    }
    else if (IsGraphicsDropDown(id))
    {
        m_sink.SetAutomaticSettings(false);
        const uint32_t flags = m_environment.caps.featureFlags;
        if (id == kSoftParticlesDropDown && index == 1 && (flags & kNoSoftParticleFlags) != 0)
        {
            // The choice just recorded above is reversed here, before the preset is detected, so
            // the detection sees soft particles as off.
            TakeSoftParticlesBack();
            if ((flags & kSoftParticleMessageFlag) != 0)
            {
                m_sink.ShowMessage(kSoftParticleMessage);
            }
        }
        DetectGraphicsPreset();
    }
    else if (IsSoundDropDown(id))
    {
        DetectSoundPreset();
    }
}

void OptionsSettings::OnSliderPositionChanged(int32_t id, float position)
{
    if (id < 0 || id >= OptionsTable::kSliderCount)
    {
        return;
    }
    // NaN reads as 0.
    const float kept = position > 0.0f ? std::min(position, 1.0f) : 0.0f;
    m_sliders[static_cast<size_t>(id)] = kept;
    if (id < kFirstLiveSlider || id > kLastLiveSlider)
    {
        return;  // the camera pan speed waits for accept
    }
    // trunc(position x range + 0.5), as accept stores it.
    const OptionSliderSpec& slider = kSliders[static_cast<size_t>(id)];
    if (SystemConfig::IsInitialized())
    {
        // At position 0.5 a volume is stored as trunc(127.5 + 0.5) = 128 and gamma as trunc(6.5 +
        // 0.5) = 7.
        SystemConfig::Instance().SetSetting(
            KeyOf(slider.key), BaseForm::SliderToSetting(kept, slider.min, slider.max));
    }
    // Comes after the write, so the store holds the new volume before the sample starts.
    if (id == kSpeechVolumeSlider)
    {
        PlaySpeechVolumeSample();
    }
}

int32_t OptionsSettings::ReadClampedSliderSetting(int32_t id)
{
    if (id < 0 || id >= OptionsTable::kSliderCount)
    {
        return SystemConfig::kUnset;
    }
    const OptionSliderSpec& slider = kSliders[static_cast<size_t>(id)];
    const int32_t stored = StoredSetting(slider.key);
    // An unset value passes through unclamped. Clamping -1 would turn it into 0, and the back
    // button would then store silence where nothing had been set.
    return stored == SystemConfig::kUnset ? stored : std::clamp(stored, slider.min, slider.max);
}

void OptionsSettings::OnPerformanceTestAnswer(int32_t answer)
{
    m_sink.SetAutomaticSettings(false);
    DetectGraphicsPreset();
    const uint32_t flags = m_environment.caps.featureFlags;
    // Going on needs answer 1 and a device that rules soft particles out; the message needs a
    // further flag, but the switch-off does not.
    if (answer != 1 || (flags & kNoSoftParticleFlags) == 0)
    {
        return;
    }
    if ((flags & kSoftParticleMessageFlag) != 0)
    {
        m_sink.PlaySound(2);
        m_sink.ShowMessage(kSoftParticleMessage);
    }
    TakeSoftParticlesBack();
}

void OptionsSettings::ApplyWithWarnings(const ConfirmDelegate& confirm,
                                        const std::function<void()>& apply)
{
    // The second link of the chain: called directly when the texture question is not needed, or
    // later as the answer to it. It holds copies of both callbacks because the caller's are gone
    // by then. An empty confirm skips the questions and applies at once.
    const auto modelQualityStep = [this, confirm, apply]()
    {
        // Read again rather than taken from outside, since this step may run only after the first
        // question has been answered.
        const std::array<int32_t, OptionsTable::kQualityCount> values = ReadGraphicsSelections();
        // Asks only about a change to the higher model quality on hardware rated 0; a value that
        // is already stored is not questioned again.
        if (values[kModelQualityIndex] == 1 && m_environment.summary.overall == 0 &&
            StoredSetting("ModelQuality") != 1 && confirm)
        {
            confirm(9099470, apply);
        }
        else if (apply)
        {
            apply();
        }
    };
    const std::array<int32_t, OptionsTable::kQualityCount> values = ReadGraphicsSelections();
    // With capabilityA 2, choosing TextureDetail 3 asks when 2 is stored, but not when 3 is stored
    // already.
    if (m_environment.restricted32BitWindows &&
        values[kTextureDetailIndex] > m_environment.summary.capabilityA &&
        values[kTextureDetailIndex] != StoredSetting("TextureDetail") && confirm)
    {
        m_sink.PlaySound(2);
        // Only a yes leads on to the model quality step, so a no to this question applies nothing.
        confirm(9099469, modelQualityStep);
        return;
    }
    modelQualityStep();
}

bool OptionsSettings::StartPerformanceTest()
{
    m_sink.PlaySound(2);
    GameApp* app = GameApp::Instance();
    if (app == nullptr)
    {
        dbTracef("Couldn't find scenario for performance test!");
        return false;
    }
    // The match is set up first, so a failure here returns before any setting is written.
    if (!SetUpPerformanceTestMatch(app->GetGameInfo()))
    {
        return false;
    }
    // The order counts: the controls are stored, the display is set up after them, and the game
    // start is requested last.
    ApplyOptionControls();
    AppDisplay::SetUpDisplay(true);
    app->RequestGameStart();
    return true;
}

void OptionsSettings::RevertScreenMode()
{
    int32_t width = StoredSetting("ScreenPrevWidth");
    int32_t height = StoredSetting("ScreenPrevHeight");
    // If either half is unset both are replaced, so a previous width is never paired with a
    // default height.
    if (width == SystemConfig::kUnset || height == SystemConfig::kUnset)
    {
        width = 1024;
        height = 768;
    }
    if (AppConfig* config = AppConfig::Instance())
    {
        ConfigFile& local = config->GetLocalConfig();
        local.SelectSection("");
        local.SetString("screendevice", "DirectX9 Rendering Device");
    }
    if (SystemConfig::IsInitialized())
    {
        // Both sizes go in a single call, as one change of mode.
        SystemConfig::Instance().SetSetting(
            {{KeyOf("ScreenWidth"), width}, {KeyOf("ScreenHeight"), height}});
    }
}

void OptionsSettings::SetProfileFlag(const char* key, bool value)
{
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    if (profiles == nullptr || profiles->GetCurrentProfile() == nullptr)
    {
        return;
    }
    profiles->GetCurrentProfile()->SetBool("live", key, value);
}

void OptionsSettings::LoadProfileFlags()
{
    // Cleared first, so the switches of an earlier profile cannot linger.
    m_rememberRace = false;
    m_customBadges = false;  // without a profile both read off
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    if (profiles == nullptr || profiles->GetCurrentProfile() == nullptr)
    {
        return;
    }
    profiles->GetCurrentProfile()->GetBool("live", "RememberRaceSelection", m_rememberRace);
    m_customBadges = ReadAllowCustomBadges();
}

int32_t OptionsSettings::GetSelection(int32_t id) const
{
    if (id < 0 || id >= OptionsTable::kDropDownCount)
    {
        return -1;
    }
    return m_dropDowns[static_cast<size_t>(id)].selected;
}

int32_t OptionsSettings::GetSelectedValue(int32_t id) const
{
    const int32_t selected = GetSelection(id);
    if (selected < 0)
    {
        return SystemConfig::kUnset;
    }
    // The index needs no check here: Select and OnSelectDropDownItem store only one that lies
    // within values, and refilling replaces the entries and the selection together.
    return m_dropDowns[static_cast<size_t>(id)].values[static_cast<size_t>(selected)];
}

float OptionsSettings::GetSliderPosition(int32_t id) const
{
    if (id < 0 || id >= OptionsTable::kSliderCount)
    {
        return 0.0f;
    }
    return m_sliders[static_cast<size_t>(id)];
}
