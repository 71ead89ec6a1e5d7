#pragma once

// The game-over window of skirmish and multiplayer matches (MPGameOverPanel, panel slot 7):
// when the match ends the in-game interface shows the panel through Show, and the next frame
// starts the window of the local player's result (victory or defeat, with the race's result
// music) or, for an observer, the game-over window. View battlefield hides the panel and
// leaves the battlefield in view; continue leaves the match. Never active in campaign or
// survival games; once shown it stays active for the rest of the match. Main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/gamemodui/bindings/binding.h"

class ModPlayer;
class SFButton;
class SFMovie;
class SFWidget;

// What the game-over binding asks of the match; the running match's by default.
class GameOverSession
{
public:
    virtual ~GameOverSession() = default;
    // The match's game-type bits (0 without a match setup).
    virtual int32_t GetGameType() = 0;
    // The result music of the player's race: the victory or the defeat music (empty when the
    // race names none or is unknown), and the race's blueprint name for the content log.
    virtual std::string GetResultMusic(const ModPlayer& player, bool won,
                                       std::string& raceName) = 0;
    virtual void PlayMusic(const std::string& name) = 0;
    // The message of an undefined result music on the content log.
    virtual void ReportMissingMusic(const std::string& raceName) = 0;
    // Leaves the match at once, back to the menu.
    virtual void LeaveMatch() = 0;
};

class BindingMPGameOver : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 7;
    static constexpr int32_t kLayer = 1;
    // The layer Show hides first (message boxes and tooltips).
    static constexpr int32_t kHiddenLayer = 7;
    static constexpr uint32_t kNoWindowGameTypes = 0x6A;  // campaign and survival bits
    static constexpr const char* kMissingMusic =
        "The victory/defeat music for this race is undefined!";

    enum Window : int32_t
    {
        Window_None = -1,
        Window_Victory = 0,
        Window_Defeat = 1,
        Window_GameOver = 2,
        Window_Count = 3,
    };

    explicit BindingMPGameOver(BindingHost* host);
    BindingMPGameOver(BindingHost* host, std::unique_ptr<GameOverSession> session);
    ~BindingMPGameOver() override;

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;
    void OnWidgetPressed(const BindingUpdateContext& context, int32_t argument) override;

    // The match ended: the panel shown; the next Update starts the result's window.
    void Show();
    // What the continue button does instead of leaving the match (the post-game screen, once
    // there is one); empty: continue leaves the match.
    void SetContinueHook(std::function<void()> hook) { m_continueHook = std::move(hook); }

    // State
    int32_t GetResultWindow() const { return m_resultWindow; }
    bool IsPending() const { return m_pending; }
    bool IsShown() const { return m_shown; }

private:
    struct WindowWidgets
    {
        SFWidget* root = nullptr;
        SFWidget* window = nullptr;
        SFButton* viewBattlefield = nullptr;
        SFButton* continueButton = nullptr;
    };

    SFMovie* FindPanel();
    // The press of any of the six buttons: a movie event queues the button's index.
    void OnButtonPressed(SFWidget* widget, const char* argument);
    void StartWindow(int32_t window);

    std::unique_ptr<GameOverSession> m_session;
    std::function<void()> m_continueHook;
    int32_t m_resultWindow = Window_None;
    std::array<WindowWidgets, Window_Count> m_windows{};
    bool m_pending = false;
    bool m_shown = false;
};
