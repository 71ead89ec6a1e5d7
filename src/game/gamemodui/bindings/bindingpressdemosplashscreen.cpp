/*
 * Plays a closing movie and then leaves the match, as one short sequence. Bind hides the
 * background, shows the panel and starts the movie; the finished callback leads to
 * OnMovieFinished, which swaps the display for the background, and OnContinue repeats that step
 * before it quits. Questions and orders to the match go through the session object, so the
 * sequence works the same with the live match or with a session handed to the second constructor.
 * If no movie can start, Bind calls OnMovieFinished itself and waits for no callback.
 */
#include "game/gamemodui/bindings/bindingpressdemosplashscreen.h"

#include <utility>

#include "engine/util/dictionary.h"
#include "game/gamemodui/bindings/fullscreendisplaycontrol.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/uiinterface.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfwidget.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
// A mask of two bits, 2 and 8: a game type of 8 gives 8 & 0xA = 8 and counts as campaign, a type
// of 4 gives 0 and does not.
constexpr int32_t kCampaignTypes = 0xA;

UIInterface* SessionUI()
{
    ModUI* ui = ModUI::Instance();
    return ui != nullptr ? ui->GetCreationContext().gameUI : nullptr;
}

class LiveSession : public PressDemoSplashSession
{
public:
    bool IsCampaignGame() override
    {
        return (HUDQueries::GetSetupGameType() & kCampaignTypes) != 0;
    }
    bool IsNetworkClient() override
    {
        Net::NetworkManager* network = Net::NetworkManager::Get();
        const Net::MatchInterface* match =
            network != nullptr ? network->GetMatchInterface() : nullptr;
        Net::MatchInfo info;
        // Without a network manager, a match or readable match information the answer is false, so
        // OnContinue then takes the same way as for a host. The contents of `info` are not used.
        return match != nullptr && match->GetMatchInfo(info) && !match->IsHost();
    }
    void QuitToMenu() override
    {
        if (UIInterface* gameUI = SessionUI())
        {
            gameUI->LeaveMatch(false);
        }
    }
    void QuitToCampaign() override
    {
        if (UIInterface* gameUI = SessionUI())
        {
            gameUI->QuitToCampaign(false);
        }
    }
    FullScreenDisplayControl& GetDisplay() override { return *m_display; }

private:
    std::unique_ptr<FullScreenDisplayControl> m_display = MakeFullScreenDisplayControl();
};
}  // namespace

BindingPressDemoSplashScreen::BindingPressDemoSplashScreen(BindingHost* host)
    : BindingPressDemoSplashScreen(host, std::make_unique<LiveSession>())
{
}

BindingPressDemoSplashScreen::BindingPressDemoSplashScreen(
    BindingHost* host, std::unique_ptr<PressDemoSplashSession> session)
    : Binding(host), m_session(std::move(session))
{
}

BindingPressDemoSplashScreen::~BindingPressDemoSplashScreen() = default;

bool BindingPressDemoSplashScreen::IsActive(const BindingUpdateContext& /*context*/)
{
    // The request is tested first, so the game type is not looked up until a script has asked for
    // the screen.
    return m_requested && m_session->IsCampaignGame();
}

bool BindingPressDemoSplashScreen::Bind()
{
    Dictionary& keys = Dictionary::Instance();
    if (FindButton(keys.GetKey("/continue_btn"), m_continue))
    {
        m_continue->SetPressDelegate(
            SFWidget::Press_Release,
            fastdelegate::MakeDelegate(this, &BindingPressDemoSplashScreen::OnContinue));
    }
    if (FindWidget(keys.GetKey("/demo_back"), m_background) && m_background->IsVisible())
    {
        m_background->SetVisible(false);
    }
    if (SFMovie* panel = ResolveMovie(); panel != nullptr && !panel->IsVisible())
    {
        panel->SetVisible(true);
    }
    FullScreenDisplayControl& display = m_session->GetDisplay();
    if (display.Exists())
    {
        display.SetFinishedCallback(
            fastdelegate::MakeDelegate(this, &BindingPressDemoSplashScreen::OnMovieFinished));
        if (display.LoadMovie(kClosingMovie))
        {
            display.SetSkippable(true);
            display.SetModal(true);
            display.Play(false);
            if (!display.IsVisible())
            {
                display.SetVisible(true);
            }
            return true;
        }
        // The load failed, so the display must not keep a delegate into this binding for a movie
        // that never plays.
        display.SetFinishedCallback(FullScreenDisplayControl::FinishedDelegate());
    }
    // No movie to wait for: the screen is shown whole at once.
    OnMovieFinished(FullScreenDisplayPanel::Finish_Ended);
    return true;
}

void BindingPressDemoSplashScreen::Unbind()
{
    ReleaseWidget(m_continue);
    ReleaseWidget(m_background);
    Binding::Unbind();
}

// May run twice, at the movie's end and again on continue; the second run finds the display hidden
// and merely shows the background again.
void BindingPressDemoSplashScreen::OnMovieFinished(int32_t /*reason*/)
{
    FullScreenDisplayControl& display = m_session->GetDisplay();
    if (display.IsVisible())
    {
        display.SetVisible(false);
    }
    if (m_background != nullptr)
    {
        m_background->SetVisible(true);
    }
}

void BindingPressDemoSplashScreen::OnContinue(SFWidget* widget, const char* argument)
{
    if (!IsMovieEvent(widget, argument))
    {
        return;
    }
    OnMovieFinished(FullScreenDisplayPanel::Finish_Ended);
    if (m_session->IsNetworkClient())
    {
        m_session->QuitToMenu();
    }
    else
    {
        m_session->QuitToCampaign();
    }
}
