/*
 * Turns the end of a match into a result window with music and handles its two buttons. Show
 * raises the panel and sets two flags: one keeps the binding active from then on, the other is
 * used up by the next Update, which settles the result and starts one of three windows. Bind must
 * have found all three window roots by then, or no window starts. A button press is queued as a
 * number and comes back through OnWidgetPressed, which acts only for the window that was started.
 * Match data, music and leaving go through the session object, so another session can replace the
 * running match.
 */
#include "game/gamemodui/bindings/bindingmpgameover.h"

#include <string>
#include <utility>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/memory/mempool.h"
#include "engine/murmel/murmel.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemodui/bindings/bindingbutton.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/uiinterface.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// Indexed by Window, so the order must follow the enum. Each name is also the root of that
// window's widget paths: index 1 gives "/defeat" and "/defeat/window/buttons/continue_btn".
constexpr const char* kWindowNames[BindingMPGameOver::Window_Count] = {"victory", "defeat",
                                                                       "game_over"};

class MatchGameOverSession : public GameOverSession
{
public:
    int32_t GetGameType() override
    {
        const ModSetup* setup = ModSetup::Instance();
        // 0 has no bit in common with kNoWindowGameTypes, so without a setup the game type doesn't
        // keep the binding inactive.
        return setup != nullptr ? setup->GetRecord().gameType : 0;
    }

    std::string GetResultMusic(const ModPlayer& player, bool won, std::string& raceName) override
    {
        const PropertyBagGroup* race = player.GetRaceGroup();
        if (race == nullptr)
        {
            return {};
        }
        // Set before the bag is checked, so a race without a usable bag can still be named in the
        // missing-music message. Without a race group the caller's string stays as it was.
        raceName = race->GetFilename();
        const RaceBag* bag = RequireRaceBag(*race);
        if (bag == nullptr)
        {
            return {};
        }
        return won ? bag->victoryMusic : bag->defeatMusic;
    }

    void PlayMusic(const std::string& name) override { murmel::playMusic(name.c_str(), 0, 0); }

    void ReportMissingMusic(const std::string& raceName) override
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, raceName.c_str(), "%s",
                              BindingMPGameOver::kMissingMusic);
    }

    void LeaveMatch() override
    {
        ModUI* ui = ModUI::Instance();
        if (UIInterface* game = ui != nullptr ? ui->GetCreationContext().gameUI : nullptr)
        {
            game->LeaveMatch(false);
        }
    }
};

bool HasLost(const ModPlayer& player)
{
    // A player who is neither killed nor a winner has no result yet, so "not won" alone doesn't
    // count as lost.
    return player.IsKilled();
}

// The frame the window starts at, for the trace.
unsigned TickOf(const BindingUpdateContext& context)
{
    return context.GetWorld() != nullptr ? static_cast<unsigned>(context.GetWorld()->GetTick())
                                         : 0u;
}
}  // namespace

BindingMPGameOver::BindingMPGameOver(BindingHost* host)
    : BindingMPGameOver(host, std::make_unique<MatchGameOverSession>())
{
}

// Takes ownership of the session, which must not be null: it is used without a check.
BindingMPGameOver::BindingMPGameOver(BindingHost* host, std::unique_ptr<GameOverSession> session)
    : Binding(host), m_session(std::move(session))
{
    SetPanelSlot(kPanelSlot);
}

BindingMPGameOver::~BindingMPGameOver() = default;

bool BindingMPGameOver::IsActive(const BindingUpdateContext& context)
{
    // One shared bit is enough: type 0x08 & 0x6A gives 0x08, so the binding is inactive. This test
    // comes before m_shown, so even Show can't activate it in such a game.
    if ((static_cast<uint32_t>(m_session->GetGameType()) & kNoWindowGameTypes) != 0)
    {
        return false;
    }
    // An observer has no local player and would fail the test below; for one, this flag alone
    // makes the binding active.
    if (m_shown)
    {
        return true;
    }
    const ModPlayer* player = context.GetLocalPlayer();
    return player != nullptr && (player->HasPlayerWon() || HasLost(*player));
}

bool BindingMPGameOver::Bind()
{
    MemPoolCompactAll();
    Dictionary& keys = Dictionary::Instance();
    const auto press = fastdelegate::MakeDelegate(this, &BindingMPGameOver::OnButtonPressed);
    for (int32_t i = 0; i < Window_Count; ++i)
    {
        WindowWidgets& w = m_windows[static_cast<size_t>(i)];
        const std::string root = std::string("/") + kWindowNames[i];
        FindWidget(keys.GetKey(root.c_str()), w.root);
        FindWidget(keys.GetKey((root + "/window").c_str()), w.window);
        FindButton(keys.GetKey((root + "/window/buttons/view_battlefield_btn").c_str()),
                   w.viewBattlefield);
        FindButton(keys.GetKey((root + "/window/buttons/continue_btn").c_str()), w.continueButton);
        for (SFButton* button : {w.viewBattlefield, w.continueButton})
        {
            // A missing button is skipped and Bind still succeeds; the roots are checked later, in
            // StartWindow.
            if (button != nullptr)
            {
                button->SetPressDelegate(SFWidget::Press_Press, press);
                button->SetHoverDelegate(SFWidget::Hover_RollOver,
                                         SFWidget::HoverDelegate(&PlayRollOverSound));
            }
        }
    }
    return true;
}

void BindingMPGameOver::Unbind()
{
    for (WindowWidgets& w : m_windows)
    {
        ReleaseWidget(w.root);
        ReleaseWidget(w.window);
        ReleaseWidget(w.viewBattlefield);
        ReleaseWidget(w.continueButton);
    }
    Binding::Unbind();
}

void BindingMPGameOver::Show()
{
    if (SFMovie* panel = FindPanel(); panel != nullptr && !panel->IsVisible())
    {
        panel->SetVisible(true);
    }
    // Both flags are set even when no panel is found. Calling Show again makes the next Update
    // start the window and its music again.
    m_shown = true;
    m_pending = true;
}

void BindingMPGameOver::Update(const BindingUpdateContext& context)
{
    // Comes before the pending test, so a target pick is cancelled in every Update, not just the
    // one that starts the window.
    if (BindingHost* host = GetHost(); host != nullptr && host->GetTargetingBinding() != nullptr)
    {
        host->CancelTargeting();
    }
    if (!m_pending)
    {
        return;
    }
    // Cleared before the work, so the music and window start once for each Show.
    m_pending = false;
    if (const ModPlayer* player = context.GetLocalPlayer())
    {
        const bool won = player->HasPlayerWon();
        // A win takes precedence: a player who has won and is also killed gets the victory window.
        const bool lost = !won && HasLost(*player);
        if (won || lost)
        {
            std::string raceName;
            const std::string music = m_session->GetResultMusic(*player, won, raceName);
            if (music.empty())
            {
                m_session->ReportMissingMusic(raceName);
            }
            else
            {
                m_session->PlayMusic(music);
            }
            StartWindow(won ? Window_Victory : Window_Defeat);
            dbTracef("UI -- game over: %s window for player %u at frame %u",
                     won ? "victory" : "defeat", static_cast<unsigned>(player->GetID()),
                     TickOf(context));
        }
        // Keeps a local player, even one without a result, from falling through to the observer's
        // window.
        return;
    }
    StartWindow(Window_GameOver);
    dbTracef("UI -- game over: game-over window for the observer at frame %u", TickOf(context));
}

void BindingMPGameOver::StartWindow(int32_t window)
{
    // All roots are checked before anything changes. If one is missing, m_resultWindow keeps its
    // value; while that is Window_None, OnWidgetPressed ignores every button.
    for (const WindowWidgets& w : m_windows)
    {
        if (w.root == nullptr)
        {
            return;
        }
    }
    m_resultWindow = window;
    for (int32_t i = 0; i < Window_Count; ++i)
    {
        SFWidget* root = m_windows[static_cast<size_t>(i)].root;
        if (i == window)
        {
            root->SetFrameLabel("start", true);
        }
        else
        {
            root->SetVisible(false);
        }
    }
}

void BindingMPGameOver::OnButtonPressed(SFWidget* widget, const char* argument)
{
    for (int32_t i = 0; i < Window_Count; ++i)
    {
        const WindowWidgets& w = m_windows[static_cast<size_t>(i)];
        if (widget != nullptr && widget == w.viewBattlefield)
        {
            // The queued number is window * 2, plus 1 for continue. Continue in the defeat window
            // gives 1 * 2 + 1 = 3, which OnWidgetPressed splits into window 3 / 2 = 1 and button 3
            // % 2 = 1.
            QueueWidgetPressEndingTargeting(*this, widget, argument, i * 2);
        }
        else if (widget != nullptr && widget == w.continueButton)
        {
            QueueWidgetPressEndingTargeting(*this, widget, argument, i * 2 + 1);
        }
    }
}

void BindingMPGameOver::OnWidgetPressed(const BindingUpdateContext& /*context*/, int32_t argument)
{
    // The sign test is needed because division truncates toward zero: -1 / 2 is 0 and would pass
    // for the victory window, and -2 / 2 would equal Window_None.
    if (argument < 0 || argument / 2 != m_resultWindow)
    {
        return;  // a button of another window
    }
    if (argument % 2 == 0)
    {
        // View battlefield: the window goes, the battlefield stays in view.
        if (SFMovie* panel = FindPanel(); panel != nullptr && panel->IsVisible())
        {
            // m_shown stays set, so hiding the panel doesn't end the binding's activity.
            panel->SetVisible(false);
        }
        return;
    }
    if (m_continueHook)
    {
        // The hook replaces leaving: the session isn't asked to leave the match, so that is up to
        // the hook.
        m_continueHook();
        return;
    }
    m_session->LeaveMatch();
}

SFMovie* BindingMPGameOver::FindPanel()
{
    SFMovieManager* manager = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(kPanelSlot);
    // Looked up on each call instead of being kept, and null without a manager, a positive movie
    // id or a loaded movie, so callers must check the result.
    return manager != nullptr && id > 0 ? manager->FindMovieInLayer(id, kLayer) : nullptr;
}
