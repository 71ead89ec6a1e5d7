#pragma once

// The concede window of skirmish games (the concede panel, panel slot 64): hidden (its "in"
// state parked) until Show(true) slides it in; continue or surrender slides it out, resumes the
// game and hands the local player's answer to the match's concession vote. Active for the whole
// of a skirmish with a local player. Main thread.

#include <cstdint>
#include <functional>

#include "game/gamemodui/bindings/binding.h"
#include "game/gamemodui/bindings/bindingingamemenu.h"

class SFButton;
class SFWidget;

class BindingConcedeMatch : public Binding, public ConcedeMatchPanelOpener
{
public:
    static constexpr int32_t kPanelSlot = 64;
    static constexpr uint32_t kSkirmishGameTypes = 0x14;
    // Where an answer goes: the local player's id and true for surrender, false for continue.
    using VoteHook = std::function<void(uint32_t playerId, bool surrender)>;
    // How the game is resumed after an answer; empty: the session's unpause.
    using ResumeHook = std::function<void()>;

    explicit BindingConcedeMatch(BindingHost* host);

    // The game session's concession vote (the session sets it when it starts the match's
    // interface); without one an answer only closes the window and resumes the game.
    static void SetVoteHook(VoteHook hook);
    // Replaces the session's unpause (tests).
    static void SetResumeHook(ResumeHook hook);

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;

    // True while hidden slides the window in; false while shown slides it out; otherwise
    // nothing. Nothing without the window's clip.
    void Show(bool show);
    bool IsShown() const { return m_shown; }

    // The buttons' releases.
    void OnContinue(SFWidget* widget, const char* argument);
    void OnSurrender(SFWidget* widget, const char* argument);

protected:
    // The menu's concede button: the window slides in; false without its clip.
    bool ShowConcedePanel() override;

private:
    void Answer(const SFWidget* widget, const char* argument, bool surrender);

    SFWidget* m_clip = nullptr;
    SFButton* m_continue = nullptr;
    SFButton* m_surrender = nullptr;
    uint32_t m_localPlayer = 0;
    bool m_shown = false;
};
