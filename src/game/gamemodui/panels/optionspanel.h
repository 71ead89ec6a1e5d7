#pragma once

// The in-game options dialog: seven sliders (scroll speed, mouse acceleration, brightness and
// the four volumes), the effects-density drop-down and eight on/off radio pairs, with save and
// cancel buttons. The in-game UI adds it hidden to layer 6; the game-options button of the menu
// shows it. The panel only holds the controls: the options binding reads and writes the
// settings. While it lives the panel holds its movie id in panel slot 62. Placed like the menu:
// scaled by the HUD scale and centred. Main thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class RadioButtonGroup;
namespace ExtendedWidgets
{
class DropDownBox;
class Slider;
}  // namespace ExtendedWidgets

class OptionsPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "UI\\movies\\hud\\ingame_game_options";
    static constexpr int32_t kPanelSlot = 62;
    static constexpr int32_t kLayer = 6;
    static constexpr const char* kCancelButton = "/btn_cancel";
    static constexpr const char* kSaveButton = "/btn_save";
    static constexpr size_t kSliderCount = 7;
    static constexpr size_t kRadioCount = 8;

    // The sliders and the radio pairs, in their order on the dialog.
    enum SliderIndex : size_t
    {
        kMouseScrollSpeed = 0,
        kMouseAcceleration,
        kBrightness,
        kMasterVolume,
        kMusicVolume,
        kSpeechVolume,
        kSfxVolume,
    };
    enum RadioIndex : size_t
    {
        kCameraPanning = 0,
        kStickySelection,
        kUnitSubSelection,
        kGridKeys,
        kEventCues,
        kShowSubtitles,
        kQuickTips,
        kPushToTalk,
    };

    static constexpr std::array<const char*, kSliderCount> kSliderPaths = {
        "/sliderMouseScrollSpeed_mc", "/sliderMouseAcceleration_mc", "/sliderBrightness_mc",
        "/sliderMasterVolume_mc",     "/sliderMusicVolume_mc",       "/sliderSpeechVolume_mc",
        "/sliderSFXVolume_mc",
    };
    static constexpr const char* kDropDownPath = "/dropdownEffectsDensity_mc";
    // Each pair: the off button, then the on button.
    static constexpr std::array<std::array<const char*, 2>, kRadioCount> kRadioPaths = {{
        {"/radioCameraPanningOff_btn", "/radioCameraPanningOn_btn"},
        {"/radioStickySelectionOff_btn", "/radioStickySelectionOn_btn"},
        {"/radioUnitSubSelectionOff_btn", "/radioUnitSubSelectionOn_btn"},
        {"/radioGridKeysOff_btn", "/radioGridKeysOn_btn"},
        {"/radioEventCuesOff_btn", "/radioEventCuesOn_btn"},
        {"/radioShowSubtitlesOff_btn", "/radioShowSubtitlesOn_btn"},
        {"/radioDisableQuicktipsOff_btn", "/radioDisableQuicktipsOn_btn"},
        {"/radioPushToTalkOff_btn", "/radioPushToTalkOn_btn"},
    }};

    OptionsPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit OptionsPanel(GFxMovieView* view);
    // The radio pairs go first (last to first), then the drop-down, then the sliders (last to
    // first), while the movie still exists; then the slot is freed.
    ~OptionsPanel() override;

    // The live dialog of slot 62 in layer 6; null when none lives.
    static OptionsPanel* Find();

    ExtendedWidgets::Slider* GetSlider(size_t index) const;
    ExtendedWidgets::DropDownBox* GetDropDown() const { return m_dropDown.get(); }
    RadioButtonGroup* GetRadioGroup(size_t index) const;

    // SFMovie
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();

    std::array<std::unique_ptr<ExtendedWidgets::Slider>, kSliderCount> m_sliders;
    std::unique_ptr<ExtendedWidgets::DropDownBox> m_dropDown;
    std::array<std::unique_ptr<RadioButtonGroup>, kRadioCount> m_radios;
};
