#pragma once

// The options dialog's binding: active while the dialog of panel slot 62 is visible in layer
// 6. Binding loads the settings into the controls; a slider's move is stored at once (the
// master volume is heard at once); save writes every control's value in one batch; cancel,
// and every other way the dialog goes (hidden, destroyed, the menu closed), puts the seven
// slider settings back to the values remembered at the last load or save: the unbind of the
// next update restores them. Main thread.
//
// Stored values: the sliders' positions (0..1) times 255, rounded (brightness "ScreenGamma"
// in 13 steps); each radio pair's selected index (0 off, 1 on); the effects-density entry's
// value 0..3. A slider answer outside 0..1 is clamped before it is stored; a drop-down
// selection outside its list is not stored.

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/util/dictionary.h"
#include "game/gamemodui/bindings/binding.h"
#include "game/gamemodui/panels/optionspanel.h"

class RadioButtonGroup;
class SFButton;
class SFWidget;
namespace ExtendedWidgets
{
class DropDownBox;
class Slider;
}  // namespace ExtendedWidgets

class BindingOptionsPanel : public Binding
{
public:
    static constexpr int32_t kPanelSlot = OptionsPanel::kPanelSlot;
    static constexpr int32_t kMenuPanelSlot = 3;
    static constexpr int32_t kMenuLayer = 6;
    static constexpr size_t kSliderCount = OptionsPanel::kSliderCount;
    static constexpr size_t kRadioCount = OptionsPanel::kRadioCount;
    static constexpr int32_t kEffectsDensityCount = 4;
    // The setting names: sliders, radio pairs and the drop-down, in the dialog's order.
    static constexpr std::array<const char*, kSliderCount> kSliderSettings = {
        "CameraPanSpeed", "CameraPanAcc", "ScreenGamma", "MasterVolume",
        "MusicVolume",    "SpeechVolume", "SfxVolume",
    };
    static constexpr std::array<int32_t, kSliderCount> kSliderSteps = {255, 255, 13, 255,
                                                                       255, 255, 255};
    static constexpr std::array<int32_t, kSliderCount> kSliderDefaults = {128, 128, 3,  255,
                                                                          192, 255, 255};
    static constexpr std::array<const char*, kRadioCount> kRadioSettings = {
        "CameraPanning",  "StickySelection", "AdvancedSubSelection", "GridKeys",
        "SquadEventCues", "ShowSubtitles",   "ShowQuicktips",        "PushToTalk",
    };
    static constexpr const char* kEffectsDensitySetting = "EffectsDensity";
    // The label ids of the radio entries (off, on) and of the drop-down's entries in order;
    // entry i of the drop-down stores kEffectsDensityValues[i].
    static constexpr std::array<uint32_t, 2> kRadioLabels = {2901, 2900};
    static constexpr std::array<uint32_t, kEffectsDensityCount> kEffectsDensityLabels = {
        2905, 2904, 2903, 2902};
    static constexpr std::array<int32_t, kEffectsDensityCount> kEffectsDensityValues = {0, 1, 2, 3};

    explicit BindingOptionsPanel(BindingHost* host);

    // The stored value of a slider at a position: position (clamped to 0..1) x steps + 0.5,
    // truncated; and the position a stored value shows (the default for -1).
    static int32_t SliderValue(size_t slider, double position);
    static double SliderPosition(size_t slider, int32_t value);

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;

    // The slider settings as the last load or save found them (-1: not set).
    const std::array<int32_t, kSliderCount>& GetSavedSliderValues() const
    {
        return m_savedSliderValues;
    }

    // The controls' handlers (public for the movie's delegates).
    void OnSliderChanged(ExtendedWidgets::Slider* slider, double position);
    void OnRadioChanged(RadioButtonGroup* group, int32_t index);
    void OnSave(SFWidget* widget, const char* argument);
    void OnCancel(SFWidget* widget, const char* argument);

private:
    void LoadSettings();
    void SaveSettings();
    void RestoreSliderSettings();
    void ClosePanel();
    void FillEffectsDensityDropDown();
    // The bound dialog while it still lives; null once it has gone.
    OptionsPanel* LivePanel() const;

    SFButton* m_cancel = nullptr;
    SFButton* m_save = nullptr;
    OptionsPanel* m_panel = nullptr;  // the dialog bound to, owned by the movie manager
    int32_t m_panelMovieId = 0;
    std::array<int32_t, kSliderCount> m_savedSliderValues{-1, -1, -1, -1, -1, -1, -1};
    bool m_haveSavedValues = false;
};
