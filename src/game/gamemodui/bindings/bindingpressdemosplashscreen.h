#pragma once

// The end of a demonstration campaign mission. When a scenario script asks for it
// ("UI_ShowPressDemoSplashScreen") the binding becomes active in a campaign game: it shows the
// splash panel with its background hidden and plays the closing movie "movies:press_demo.lua"
// in the full-screen display, skippable with Escape. When the movie ends (or is skipped) the
// display hides and the background shows; the continue button leaves the match: a client of a
// network match leaves it, the host or a single player quits to the campaign screens. The
// request is never withdrawn. Main thread.

#include <memory>

#include "game/gamemodui/bindings/binding.h"

class FullScreenDisplayControl;
class SFButton;
class SFWidget;

// What the binding asks of the match and the game session; the running match's by default.
class PressDemoSplashSession
{
public:
    virtual ~PressDemoSplashSession() = default;
    // The match set-up's game type has a campaign bit (2 or 8).
    virtual bool IsCampaignGame() = 0;
    // A network match runs and this machine is not its host.
    virtual bool IsNetworkClient() = 0;
    // Leaves the match for the front end, without confirmation.
    virtual void QuitToMenu() = 0;
    // Quits to the campaign screens, without confirmation.
    virtual void QuitToCampaign() = 0;
    virtual FullScreenDisplayControl& GetDisplay() = 0;
};

class BindingPressDemoSplashScreen : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 65;
    static constexpr const char* kClosingMovie = "movies:press_demo.lua";

    explicit BindingPressDemoSplashScreen(BindingHost* host);
    BindingPressDemoSplashScreen(BindingHost* host,
                                 std::unique_ptr<PressDemoSplashSession> session);
    ~BindingPressDemoSplashScreen() override;

    // The scripts' request; it stays for the rest of the match.
    void Request() { m_requested = true; }
    bool IsRequested() const { return m_requested; }

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;

    // The end of the closing movie, whatever the reason.
    void OnMovieFinished(int32_t reason);

    SFButton* GetContinueButton() const { return m_continue; }
    SFWidget* GetBackground() const { return m_background; }

private:
    void OnContinue(SFWidget* widget, const char* argument);

    std::unique_ptr<PressDemoSplashSession> m_session;
    SFButton* m_continue = nullptr;
    SFWidget* m_background = nullptr;
    bool m_requested = false;
};
