#pragma once

// The scripted prompt: a free text a scenario script puts up in the scripted prompt panel,
// through a task. Bound only in campaign games. Main thread.

#include <cstdint>

#include "game/gamemodui/bindings/binding.h"

class LocString;
class SFMovie;
class SFText;
class SFWidget;

class BindingScriptedPromptDialog : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 24;
    static constexpr int32_t kLayer = 6;

    explicit BindingScriptedPromptDialog(BindingHost* host);

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;

    // The text set (an unchanged text is not sent again) and the box played from "start".
    void ShowPrompt(const LocString& text);

    SFText* GetPromptText() const { return m_promptText; }
    SFWidget* GetPromptContainer() const { return m_promptContainer; }

    // The panel when it is in its layer; null otherwise.
    static SFMovie* FindPanel();

private:
    SFText* m_promptText = nullptr;
    SFWidget* m_promptContainer = nullptr;
};
