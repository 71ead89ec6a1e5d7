#pragma once

// The options screen ("options_form"). Its screen movie shows the settings controls, filled
// and read by OptionsSettings; accepting writes them to the settings store and returns to the
// main menu, the back button returns without writing anything. Main thread.

#include <cstdint>
#include <functional>
#include <memory>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"

class OptionsMovieSink;
class OptionsSettings;

class OptionsForm : public BaseForm
{
public:
    static constexpr const char* kFormId = "options_form";
    static constexpr const char* kBackScreen = "main_menu";

    explicit OptionsForm(SFMovie* movie);
    ~OptionsForm() override;

    // Shows the screen movie, binds its events and fills the controls.
    void Initialize(const ChildRequest& request) override;
    // Hides the screen movie.
    void OnUnload() override;

    // The back button's event: back to the main menu, the settings as they were.
    void OnClickBack(const char* args);
    // The accept button's event: the confirmations, then the controls are written and the
    // screen returns to the main menu.
    void OnClickAccept(const char* args);
    // "<drop-down id>;<entry>" of a choice in the clip.
    void OnSelectDropDownItem(const char* args);
    // "<slider id>;<position 0 ... 1>".
    void OnSliderPositionChanged(const char* args);
    // The preset request ("lower" or a restore).
    void OnPresetChanged(const char* args);

    const FormScreen& GetScreen() const { return m_screen; }
    // Null before Initialize.
    OptionsSettings* GetSettings() const { return m_settings.get(); }

private:
    void OnConfirmAnswer(int32_t boxId, int32_t buttonKind);

    FormScreen m_screen{kFormId};
    std::unique_ptr<OptionsMovieSink> m_sink;
    std::unique_ptr<OptionsSettings> m_settings;
    std::function<void()> m_confirmed;  // what a confirmation of the open box runs
    int32_t m_confirmBoxId = -1;        // the open question, -1 for none
};
