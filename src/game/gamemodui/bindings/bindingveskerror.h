#pragma once

// The script-error box: a title and a message in the small one-button box (panel slot 6,
// layer 7), shown at the first update after ShowError once the box's movie exists, and hidden
// again by its button, which also resumes a paused game. The session reports the scenario
// scripts' errors and its other basic messages through it. The message goes to the box as
// plain text (the box's text field reads no markup) and is cut at kMaxMessageLength UTF-16
// units. Always active. Main thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/gamemodui/bindings/binding.h"

class LocString;
class SFButton;
class SFMovie;
class SFText;
class SFWidget;

// The message as the box shows it: at most `limit` UTF-16 units, never ending inside a
// surrogate pair.
std::u16string CutErrorMessage(std::u16string_view message, size_t limit);

class BindingVeskError : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 6;
    static constexpr int32_t kLayer = 7;
    static constexpr size_t kMaxMessageLength = 1024;
    // The titles the session gives: a script error, any other basic message.
    static constexpr uint32_t kTitleScriptError = 1754;
    static constexpr uint32_t kTitleMessage = 1757;

    explicit BindingVeskError(BindingHost* host);

    // Binding
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;

    // Asks for the box; the texts are written at once when bound (otherwise they are lost, but
    // the box still shows).
    void ShowError(const LocString& title, const LocString& message);
    bool IsShowPending() const { return m_showPending; }

    SFButton* GetReturnButton() const { return m_returnButton; }
    SFText* GetTitleText() const { return m_titleText; }
    SFText* GetMessageText() const { return m_messageText; }

    // The box's movie in its layer; null when it is not there.
    static SFMovie* FindPanel();

private:
    void OnReturnPressed(SFWidget* widget, const char* argument);

    SFButton* m_returnButton = nullptr;
    SFText* m_titleText = nullptr;
    SFText* m_messageText = nullptr;
    bool m_showPending = false;
};
