#pragma once

// The options screen ("options_form"). Its screen movie shows the settings controls, filled
// and read by OptionsSettings; accepting writes them to the settings store and returns to the
// main menu. Gamma and the four volumes are stored while their sliders move (so they show and
// sound at once); the back button puts back the five values read when the screen opened and
// returns without writing anything else. While the screen shows, the settings store tells it
// of changes to the keys its drop-downs show. Every handler refuses while a front-end message
// box is open. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/util/systemconfig.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"

class OptionsMovieSink;
class OptionsSettings;

class OptionsForm : public BaseForm, private SystemConfig::Callback
{
public:
    static constexpr const char* kFormId = "options_form";
    static constexpr const char* kBackScreen = "main_menu";

    explicit OptionsForm(SFMovie* movie);
    ~OptionsForm() override;

    // Shows the screen movie, binds its events, registers the settings callback, fills the
    // controls and the profile switches, shows a waiting performance-test result and closes
    // the chat lobby.
    void Initialize(const ChildRequest& request) override;
    // Removes the settings callback and hides the screen movie.
    void OnUnload() override;

    // Fills every control from the store and records the gamma and volumes shown (clamped to
    // their sliders' ranges), which back restores.
    void LoadSettings();
    // The back button's event: the speech sample stopped, gamma and volumes as they were when
    // the screen opened, back to the main menu (the chat lobby shown unless "nochatlobby").
    void OnClickBack(const char* args);
    // The accept button's event: the confirmations, then the controls are written and the
    // screen returns to the main menu.
    void OnClickAccept(const char* args);
    // "<drop-down id>;<entry>" of a choice in the clip.
    void OnSelectDropDownItem(const char* args);
    // "<slider id>;<position 0 ... 1>" (ParseSliderEvent); text that does not read is ignored.
    void OnSliderPositionChanged(const char* args);
    // The preset request ("lower" or a restore).
    void OnPresetChanged(const char* args);
    // The credits over the screen.
    void OnClickCredits(const char* args);
    // Every graphics drop-down to the level the hardware suggests.
    void OnAutomaticSettings(const char* args);
    // The profile switches, written by accept.
    void OnRememberSelection(const char* args);
    void OnAllowCustomBadges(const char* args);
    void OnPerformanceTest(const char* args);
    // The result of the performance-test box (OptionsSettings::OnPerformanceTestAnswer).
    void OnPerformanceTestAnswer(int32_t answer);
    // The import of statistics of an earlier format: a question when there are any, else a
    // message saying whether the old files are there.
    void OnImportStats(const char* args);

    // The settings callback's id, -1 when none is registered.
    int32_t GetSettingsCallbackId() const { return m_callbackId; }

    const FormScreen& GetScreen() const { return m_screen; }
    // Null before Initialize.
    OptionsSettings* GetSettings() const { return m_settings.get(); }

    // The performance test's popup: its average, minimum and maximum frame rates and the
    // spread of the maxima kept for its size.
    void ShowPerformanceTestResult();

    // The live values read when the controls were loaded, in the order back stores them.
    struct ValuesAtOpen
    {
        int32_t gamma = 0;
        int32_t masterVolume = 0;
        int32_t musicVolume = 0;
        int32_t speechVolume = 0;
        int32_t sfxVolume = 0;
    };
    const ValuesAtOpen& GetValuesAtOpen() const { return m_atOpen; }

private:
    void OnConfirmAnswer(int32_t boxId, int32_t buttonKind);
    void OnImportAnswer(int32_t boxId, int32_t buttonKind);
    void OnSettingChanged(Dictionary::Key key, int32_t oldValue, int32_t newValue) override;
    // Sends one call to the screen movie's root.
    void InvokeScreen(const char* function, const std::vector<GFxValue>& args);

    FormScreen m_screen{kFormId};
    std::unique_ptr<OptionsMovieSink> m_sink;
    std::unique_ptr<OptionsSettings> m_settings;
    std::function<void()> m_confirmed;  // what a confirmation of the open box runs
    int32_t m_confirmBoxId = -1;        // the open question, -1 for none
    int32_t m_callbackId = -1;          // the settings callback, -1 for none
    ValuesAtOpen m_atOpen;
};
