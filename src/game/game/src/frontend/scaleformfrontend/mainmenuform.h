#pragma once

// The main menu ("main_menu"): the front end's home screen. Its screen movie has the buttons
// options, credits and quit. Options moves to the options screen; credits rolls the credits
// screen over the menu's place (the menu's screen hidden until Escape or the roll's end hides
// the credits again; without a credits screen it only traces); quit asks with a front-end
// message box (yes / no) and quits the front end on yes, while no closes the box and the menu
// stays. A box still open when the menu goes is closed with it. While the pointer is over a
// button the menu asks the tooltip panel for that button's tooltip (its label and a line of
// text). Main thread.

#include <cstdint>
#include <functional>
#include <string>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"

class MainMenuForm : public BaseForm
{
public:
    static constexpr const char* kFormId = "main_menu";
    static constexpr const char* kOptionsScreen = "options_form";
    // The quit question: its title and text, and its buttons yes (1) and no (2).
    static constexpr uint32_t kQuitTitle = 703000;
    static constexpr uint32_t kQuitText = 550027;
    static constexpr int32_t kQuitYes = 1;
    static constexpr int32_t kQuitNo = 2;
    // The buttons' tooltip lines.
    static constexpr uint32_t kOptionsTooltip = 7300004;
    static constexpr uint32_t kCreditsTooltip = 7300005;
    static constexpr uint32_t kQuitTooltip = 7300006;

    explicit MainMenuForm(SFMovie* movie);
    ~MainMenuForm() override;

    // Shows the screen movie and binds its buttons.
    void Initialize(const ChildRequest& request) override;
    // Closes an open quit question and hides the screen movie.
    void OnUnload() override;
    bool IsHomeScreen() const override { return true; }
    bool KeepsSessionView() const override { return true; }

    // The buttons' events.
    void OnClickOptions(const char* args);
    void OnClickCredits(const char* args);
    void OnClickQuit(const char* args);
    // The pointer enters or leaves a clip of the screen (its path).
    void OnRollOver(const char* args);
    void OnRollOut(const char* args);
    // Fills the frame's tooltip request while a button is under the pointer (no other movie
    // over it) and nothing else asked for a tooltip.
    void OnUpdate(float seconds) override;
    // The clip path of the button under the pointer, or "".
    const std::string& GetHoveredButton() const { return m_hovered; }
    // The quit question's answer: yes quits, anything else keeps the menu.
    void OnQuitAnswer(int32_t boxId, int32_t buttonKind);

    // The id of the open quit question, or -1.
    int32_t GetQuitBoxId() const { return m_quitBoxId; }
    // What a yes does; by default the application's front end is asked to quit.
    void SetQuitHandler(std::function<void()> quit) { m_quit = std::move(quit); }
    const FormScreen& GetScreen() const { return m_screen; }

private:
    void CloseQuitBox();

    FormScreen m_screen{kFormId};
    int32_t m_quitBoxId = -1;
    std::string m_hovered;
    std::function<void()> m_quit;
};
