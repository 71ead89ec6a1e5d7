#pragma once

// The options screen ("options_form"). Its screen movie has a back button that returns to
// the main menu. Main thread.

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"

class OptionsForm : public BaseForm
{
public:
    static constexpr const char* kFormId = "options_form";
    static constexpr const char* kBackScreen = "main_menu";

    explicit OptionsForm(SFMovie* movie);
    ~OptionsForm() override;

    // Shows the screen movie and binds its back button.
    void Initialize(const ChildRequest& request) override;
    // Hides the screen movie.
    void OnUnload() override;

    // The back button's event: back to the main menu.
    void OnClickBack(const char* args);

    const FormScreen& GetScreen() const { return m_screen; }

private:
    FormScreen m_screen{kFormId};
};
