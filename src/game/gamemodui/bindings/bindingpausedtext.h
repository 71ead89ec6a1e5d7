#pragma once

// The paused caption's binding: always active. ShowText keeps the text and asks for the
// caption; each update shows the paused-text panel once it exists (a request made before the
// panel was created shows at the first update after it is), writing the kept text into the
// panel's text. Hide drops a request not yet shown. Main thread.

#include <cstdint>
#include <string>

#include "game/gamemodui/bindings/binding.h"

class SFText;

class BindingPausedText : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 63;

    explicit BindingPausedText(BindingHost* host);

    // Binding
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;

    // The text is written at once while the panel's text is bound, else when it appears.
    void ShowText(const std::u16string& text);
    // Forgets a request the panel has not shown yet.
    void CancelShow() { m_showPending = false; }
    bool IsShowPending() const { return m_showPending; }
    SFText* GetPausedText() const { return m_pausedText; }

private:
    // The panel's text, found again when the panel came after the bind.
    bool FindPausedText();

    SFText* m_pausedText = nullptr;
    int32_t m_textMovieId = 0;  // the panel whose text m_pausedText is
    std::u16string m_text;
    bool m_showPending = false;
};
