/*
 * Connects the in-game menu's movie widgets, and the button that opens the menu, to the running
 * match. A binding looks up its widgets in Bind, hooks its press handlers there and gives the
 * widgets back in Unbind; the simple buttons leave the lookup to their base class and supply an
 * Execute. Session state such as game type, connection and save permission is read through one
 * shared services object at the moment of use, so the answers follow the match. Saving and exiting
 * and quick loading first ask through the message box manager, and the work starts from the answer
 * callback. Saves are recorded as a state that Update carries out over two calls.
 */
#include "game/gamemodui/bindings/bindingingamemenu.h"

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingingamemessageboxmanager.h"
#include "game/gamemodui/bindings/menusessionservices.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/uiinterface.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// The menu's own widgets sit in one panel slot and the button that opens the menu in another. The
// layer serves to find the menu movie again when the options are opened over it.
constexpr int32_t kMenuSlot = 3;
constexpr int32_t kMenuButtonSlot = 2;
constexpr int32_t kMenuLayer = 6;

MenuSessionServices& Session()
{
    return MenuSessionServices::Instance();
}

// May be null, so callers test the result before asking the UI for anything.
UIInterface* SessionUI()
{
    return Session().GetGameUI();
}

Dictionary::Key Key(const char* path)
{
    return Dictionary::Instance().GetKey(path);
}

// Null when there is no movie manager or when the slot has no movie id; the id is checked before
// the lookup so that kNoMovie is never searched for.
SFMovie* FindPanelInLayer(int32_t slot, int32_t layer)
{
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(slot);
    return movies != nullptr && id != PanelMovieIDs::kNoMovie ? movies->FindMovieInLayer(id, layer)
                                                              : nullptr;
}

// A joined client of a connected network match (not its host).
bool IsNetworkClient()
{
    return Session().IsMatchConnected() && !Session().IsMatchHost();
}
}  // namespace

// The game type is a set of bits: test it with a mask, as the callers do, and not by equality.
uint32_t GetMenuGameType()
{
    return ModMatchRules::Instance().GetGameType();
}

bool IsMenuCampaignGame()
{
    return (GetMenuGameType() & MenuGameTypes::kCampaign) != 0;
}

// The flag is set only once ShowConcedePanel reports success. A failed attempt leaves it false, so
// the next press tries again; after a success further calls do nothing while the flag stands.
void ConcedeMatchPanelOpener::OpenConcedePanel()
{
    if (!m_concedePanelShown && ShowConcedePanel())
    {
        m_concedePanelShown = true;
    }
}

// Null for a null host, for an empty field and for a field holding a binding of another type,
// since dynamic_cast yields null in the last two cases. Callers must be ready for a menu without
// message boxes.
BindingInGameMessageBoxManager* FindInGameMessageBoxes(const BindingHost* host)
{
    return host != nullptr ? dynamic_cast<BindingInGameMessageBoxManager*>(
                                 host->GetFieldBinding(BindingHostField::InGameMessageBox))
                           : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Title and background

BindingTitleText::BindingTitleText(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kMenuSlot);
}

// Either condition alone turns the title off: a networked co-op campaign, or a game type with the
// multiplayer skirmish bit set.
bool BindingTitleText::IsActive(const BindingUpdateContext& /*context*/)
{
    return !Session().IsNetworkCampaign() &&
           (GetMenuGameType() & MenuGameTypes::kMultiplayerSkirmish) == 0;
}

bool BindingTitleText::Bind()
{
    return FindWidget(Key("/text_mc"), m_textWidget);
}

void BindingTitleText::Unbind()
{
    ReleaseWidget(m_textWidget);
    Binding::Unbind();
}

BindingBackgroundImage::BindingBackgroundImage(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kMenuSlot);
}

bool BindingBackgroundImage::Bind()
{
    if (!FindWidget(Key("/background"), m_background))
    {
        return false;
    }
    // The frame is chosen while binding, so the background reflects the game type at that moment.
    // The widget must have been found first, hence the early return above.
    m_background->SetFrameLabel(IsMenuCampaignGame() ? "background2" : "background", false);
    return true;
}

void BindingBackgroundImage::Unbind()
{
    ReleaseWidget(m_background);
    Binding::Unbind();
}

// ---------------------------------------------------------------------------------------------
// Simple buttons

BindingResumeButton::BindingResumeButton(BindingHost* host)
    : BindingButtonSimple("/btn_resume", host)
{
    SetPanelSlot(kMenuSlot);
}

void BindingResumeButton::Execute(const BindingUpdateContext& /*context*/)
{
    if (UIInterface* ui = SessionUI())
    {
        ui->RequestUnpause(false);
    }
}

BindingCloseButton::BindingCloseButton(BindingHost* host)
    : BindingButtonSimple("/button_close", host)
{
    SetPanelSlot(kMenuSlot);
}

// Closing the menu does the same as resuming: both ask the UI to lift the pause.
void BindingCloseButton::Execute(const BindingUpdateContext& /*context*/)
{
    if (UIInterface* ui = SessionUI())
    {
        ui->RequestUnpause(false);
    }
}

BindingGameOptionsButton::BindingGameOptionsButton(BindingHost* host)
    : BindingButtonSimple("/btn_game_options", host)
{
    SetPanelSlot(kMenuSlot);
}

void BindingGameOptionsButton::Execute(const BindingUpdateContext& /*context*/)
{
    SFMovie* options = FindPanelInLayer(kOptionsSlot, kOptionsLayer);
    // The options movie is looked up before the menu is touched. In the other order a missing
    // options movie would leave the player with a menu that no longer takes the pointer.
    if (options == nullptr)
    {
        return;
    }
    if (SFMovie* menu = FindPanelInLayer(kMenuSlot, kMenuLayer))
    {
        // The menu stays visible behind the options and loses just its pointer input, so a click
        // meant for the options does not also press a menu button. A menu movie that is not found
        // does not stop the options from opening.
        menu->SetPointerInputEnabled(false);
    }
    options->SetVisible(true);
}

BindingExitToWindowsButton::BindingExitToWindowsButton(BindingHost* host)
    : BindingButtonSimple("/btn_exittowindows", host)
{
    SetPanelSlot(kMenuSlot);
}

void BindingExitToWindowsButton::Execute(const BindingUpdateContext& /*context*/)
{
    if (UIInterface* ui = SessionUI())
    {
        ui->QuitGame(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Exit to menu

BindingExitToMenuButton::BindingExitToMenuButton(BindingHost* host)
    : BindingButtonSimple("/btn_exittomenu", host)
{
    SetPanelSlot(kMenuSlot);
}

// The label is optional: the result is that of the base class, with or without a label. The button
// may in turn be missing while the label exists, which is why it is tested for null before each
// use.
bool BindingExitToMenuButton::Bind()
{
    const bool found = BindingButtonSimple::Bind();
    if (!FindText(Key("/btn_exittomenu/text_exittomenu"), m_label))
    {
        return found;
    }
    // Starts from the plain menu text and changes it for a campaign with a manager, unless this
    // machine joined somebody else's match. A joined client keeps the plain text because Execute
    // makes it leave the match instead of returning to the campaign.
    uint32_t text = kTextExitToMenu;
    SFButton* button = GetButton();
    if (IsMenuCampaignGame())
    {
        if (Session().HasCampaignManager() && !IsNetworkClient())
        {
            text = kTextExitToCampaign;
            // The mission the campaign leaves only by its end offers no way back.
            if (Session().IsFinalMission() && button != nullptr)
            {
                button->SetEnabled(false);
            }
        }
    }
    else if (Session().IsPauseBlocked() && button != nullptr)
    {
        button->SetEnabled(false);
    }
    m_label->SetText(Localizer::GetString(text).c_str());
    return found;
}

void BindingExitToMenuButton::Unbind()
{
    ReleaseWidget(m_label);
    BindingButtonSimple::Unbind();
}

// Two ways out. A campaign played alone or as host goes back to the campaign; any other game, and
// a campaign joined as a client, leaves the match. For example, a connected campaign with
// IsMatchHost false counts as a network client and takes the LeaveMatch branch.
void BindingExitToMenuButton::Execute(const BindingUpdateContext& /*context*/)
{
    UIInterface* ui = SessionUI();
    if (ui == nullptr)
    {
        return;
    }
    if (!IsMenuCampaignGame() || IsNetworkClient())
    {
        ui->LeaveMatch(true);
    }
    else
    {
        ui->QuitToCampaign(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Concede

BindingConcedeMatchButton::BindingConcedeMatchButton(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kMenuSlot);
}

// Conceding needs a local player and a multiplayer skirmish. A count of exactly 1 switches the
// button off, as nobody is left to concede to; with 2 players it is offered.
bool BindingConcedeMatchButton::IsActive(const BindingUpdateContext& context)
{
    return context.GetLocalPlayer() != nullptr &&
           (GetMenuGameType() & MenuGameTypes::kMultiplayerSkirmish) != 0 &&
           Session().CountPlayersInMatch(context.GetWorld()) != 1;
}

bool BindingConcedeMatchButton::Bind()
{
    if (!FindButton(Key("/btn_concede_match"), m_button))
    {
        return false;
    }
    // The delegate keeps a plain pointer to this binding and does not own it, so the binding has
    // to stay alive for as long as the button can call it.
    m_button->SetPressDelegate(
        SFWidget::Press_Release,
        fastdelegate::MakeDelegate(this, &BindingConcedeMatchButton::OnButtonReleased));
    m_button->SetHoverDelegate(SFWidget::Hover_RollOver,
                               SFWidget::HoverDelegate(&PlayRollOverSound));
    return true;
}

void BindingConcedeMatchButton::Unbind()
{
    ReleaseWidget(m_button);
    Binding::Unbind();
}

// May be called before Bind or repeatedly: without a button, or with one already disabled, it does
// nothing.
void BindingConcedeMatchButton::Disable()
{
    if (m_button != nullptr && m_button->IsEnabled())
    {
        m_button->SetEnabled(false);
    }
}

void BindingConcedeMatchButton::OnButtonReleased(SFWidget* widget, const char* argument)
{
    // The separate null test matters: with no button bound, a null widget would equal m_button and
    // pass the first comparison. IsMovieEvent then filters by the event's argument.
    if (widget != m_button || m_button == nullptr || !IsMovieEvent(widget, argument))
    {
        return;
    }
    PlayHUDSound(HUDSounds::kButtonClick);
    BindingHost* host = GetHost();
    // The panel is reached through the host at press time and by its opener interface, so this
    // button need not know which binding shows it. Without an opener the press gives just the
    // click sound.
    auto* opener = host != nullptr ? dynamic_cast<ConcedeMatchPanelOpener*>(
                                         host->GetFieldBinding(BindingHostField::ConcedeMatch))
                                   : nullptr;
    if (opener != nullptr)
    {
        opener->OpenConcedePanel();
    }
}

// ---------------------------------------------------------------------------------------------
// Save buttons

BindingSaveGameButtons::BindingSaveGameButtons(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kMenuSlot);
}

// Needs a local player as well as a campaign with a manager that currently allows saving. This
// decides whether the buttons take part at all; IsSavingBlocked decides whether they can be
// pressed.
bool BindingSaveGameButtons::IsActive(const BindingUpdateContext& context)
{
    return context.GetLocalPlayer() != nullptr && IsMenuCampaignGame() &&
           Session().HasCampaignManager() && Session().IsSaveAllowed();
}

// Both buttons are looked up even if the first is missing, but success requires the two together.
// Update relies on the same rule and does nothing until both pointers are set.
bool BindingSaveGameButtons::Bind()
{
    if (FindButton(Key("/btn_saveandexittomenu"), m_saveAndExitButton))
    {
        m_saveAndExitButton->SetPressDelegate(
            SFWidget::Press_Release,
            fastdelegate::MakeDelegate(this, &BindingSaveGameButtons::OnSaveAndExitReleased));
    }
    if (FindButton(Key("/btn_quicksave"), m_quickSaveButton))
    {
        m_quickSaveButton->SetPressDelegate(
            SFWidget::Press_Release,
            fastdelegate::MakeDelegate(this, &BindingSaveGameButtons::OnQuickSaveReleased));
    }
    return m_saveAndExitButton != nullptr && m_quickSaveButton != nullptr;
}

void BindingSaveGameButtons::Unbind()
{
    ReleaseWidget(m_saveAndExitButton);
    ReleaseWidget(m_quickSaveButton);
    Binding::Unbind();
}

// Nothing is saved here. The press opens the question, and OnSaveAndExitAnswer records the
// decision for Update.
void BindingSaveGameButtons::OnSaveAndExitReleased(SFWidget* widget, const char* argument)
{
    BindingInGameMessageBoxManager* boxes = FindInGameMessageBoxes(GetHost());
    if (!IsMovieEvent(widget, argument) || boxes == nullptr)
    {
        return;
    }
    boxes->CreateMessageBox(
        Localizer::GetString(kTextQuestionTitle), Localizer::GetString(kTextQuestion), 1, 2,
        fastdelegate::MakeDelegate(this, &BindingSaveGameButtons::OnSaveAndExitAnswer), nullptr);
}

void BindingSaveGameButtons::OnSaveAndExitAnswer(int32_t /*boxId*/, int32_t buttonKind)
{
    // Kind 1 is the confirming answer; any other leaves the save state as it was, so the game
    // simply goes on.
    if (buttonKind == 1)
    {
        m_saveState = Save_AndExitConfirmed;
    }
}

void BindingSaveGameButtons::OnQuickSaveReleased(SFWidget* widget, const char* argument)
{
    if (IsMovieEvent(widget, argument))
    {
        // Quick saving asks no question. The handler just records the request, because the saving
        // box has to appear one update before the save runs.
        m_saveState = Save_QuickRequested;
    }
}

// One reason is enough to block saving. The block count works for overlapping blockers: with two
// of them, removing one brings the count from 2 to 1 and saving stays blocked until it reaches 0.
bool BindingSaveGameButtons::IsSavingBlocked() const
{
    const MenuSessionServices& session = Session();
    return session.IsNetworkCampaign() || m_blockCount >= 1 ||
           (GetMenuGameType() & MenuGameTypes::kMultiplayer) != 0 ||
           session.IsScriptedEventRunning() || session.IsBusy();
}

// Refreshes the buttons, then advances a pending save by one step per call. A quick save press
// sets Save_QuickRequested; the next Update opens the box and moves to Save_QuickBoxShown; the one
// after that saves, closes the box and returns to Save_Idle. Save and exit takes the same path
// through its own two states and then leaves the match.
void BindingSaveGameButtons::Update(const BindingUpdateContext& /*context*/)
{
    if (m_saveAndExitButton == nullptr || m_quickSaveButton == nullptr)
    {
        return;
    }
    const bool enabled = !IsSavingBlocked();
    m_saveAndExitButton->SetEnabled(enabled);
    m_quickSaveButton->SetEnabled(enabled);

    BindingInGameMessageBoxManager* boxes = FindInGameMessageBoxes(GetHost());
    switch (m_saveState)
    {
        case Save_AndExitConfirmed:
        case Save_QuickRequested:
            // The box is drawn this frame; the save waits for the next.
            m_saveState =
                m_saveState == Save_AndExitConfirmed ? Save_AndExitBoxShown : Save_QuickBoxShown;
            // An id of -1 means that no box was opened. The save does not depend on the box and
            // still runs in the next step.
            m_savingBoxId = boxes != nullptr ? boxes->CreateSimpleMessageBox(
                                                   Localizer::GetString(kTextSavingTitle),
                                                   Localizer::GetString(kTextSaving), 0, 0)
                                             : -1;
            break;
        case Save_AndExitBoxShown:
        case Save_QuickBoxShown:
        {
            // Must be read before the state goes back to idle on the next line, since both kinds
            // of save share this case and the exit below depends on which one it was.
            const bool exits = m_saveState == Save_AndExitBoxShown;
            m_saveState = Save_Idle;
            if (!Session().QuickSave())
            {
                dbTracef("UI -- The quick save was not written");
            }
            if (boxes != nullptr && m_savingBoxId >= 0)
            {
                // The box was created without an answer callback, so it is taken down by its id
                // once the save call has returned.
                boxes->DeactivateMessageBox(m_savingBoxId);
            }
            m_savingBoxId = -1;
            if (exits)
            {
                // The connection is closed before the UI is told to leave the match; without a
                // connected match that step is skipped.
                if (Session().IsMatchConnected())
                {
                    Session().DisconnectMatch();
                }
                if (UIInterface* ui = SessionUI())
                {
                    ui->LeaveMatch(false);
                }
            }
            break;
        }
        // Save_Idle ends up here: no save is pending.
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Restart and quick load

BindingRestartButton::BindingRestartButton(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kMenuSlot);
}

bool BindingRestartButton::IsActive(const BindingUpdateContext& /*context*/)
{
    return IsMenuCampaignGame();
}

bool BindingRestartButton::Bind()
{
    if (!FindButton(Key("/btn_restart"), m_button))
    {
        return false;
    }
    m_button->SetPressDelegate(
        SFWidget::Press_Release,
        fastdelegate::MakeDelegate(this, &BindingRestartButton::OnButtonReleased));
    return true;
}

void BindingRestartButton::Unbind()
{
    ReleaseWidget(m_button);
    Binding::Unbind();
}

// Evaluated on each update because a full-screen video can start or end while the button is bound.
// Without a movie manager, a movie id or a loaded movie the video counts as not shown, and the
// button then depends on the network campaign test alone.
void BindingRestartButton::Update(const BindingUpdateContext& /*context*/)
{
    if (m_button == nullptr)
    {
        return;
    }
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t videoId = GetPanelMovieID(PanelMovieIDs::kFullScreenDisplay);
    const SFMovie* video = movies != nullptr && videoId != PanelMovieIDs::kNoMovie
                               ? movies->FindMovie(videoId)
                               : nullptr;
    const bool videoShown = video != nullptr && video->IsVisible();
    m_button->SetEnabled(!Session().IsNetworkCampaign() && !videoShown);
}

void BindingRestartButton::OnButtonReleased(SFWidget* widget, const char* argument)
{
    if (widget != m_button || m_button == nullptr || !IsMovieEvent(widget, argument))
    {
        return;
    }
    // Restarts at once, without the question that quick loading asks.
    if (UIInterface* ui = SessionUI())
    {
        ui->RestartGame();
    }
}

BindingQuickLoadButton::BindingQuickLoadButton(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kMenuSlot);
}

bool BindingQuickLoadButton::IsActive(const BindingUpdateContext& /*context*/)
{
    return IsMenuCampaignGame();
}

bool BindingQuickLoadButton::Bind()
{
    if (!FindButton(Key("/btn_quickload"), m_button))
    {
        return false;
    }
    m_button->SetPressDelegate(
        SFWidget::Press_Release,
        fastdelegate::MakeDelegate(this, &BindingQuickLoadButton::OnButtonReleased));
    return true;
}

void BindingQuickLoadButton::Unbind()
{
    ReleaseWidget(m_button);
    Binding::Unbind();
}

void BindingQuickLoadButton::Update(const BindingUpdateContext& /*context*/)
{
    if (m_button == nullptr)
    {
        return;
    }
    const MenuSessionServices& session = Session();
    // Whether a quick save exists is asked again on each update, so a save written while the
    // button is bound enables it without a new Bind.
    const bool enabled = IsMenuCampaignGame() && session.HasCampaignManager() &&
                         !session.IsNetworkCampaign() && session.QuickSaveExists();
    m_button->SetEnabled(enabled);
}

// Pressing only opens the question; the load itself starts in OnAnswer. Without a message box
// manager the press has no effect, so a load cannot happen unconfirmed.
void BindingQuickLoadButton::OnButtonReleased(SFWidget* widget, const char* argument)
{
    if (widget != m_button || m_button == nullptr || !IsMovieEvent(widget, argument))
    {
        return;
    }
    if (BindingInGameMessageBoxManager* boxes = FindInGameMessageBoxes(GetHost()))
    {
        boxes->CreateMessageBox(Localizer::GetString(kTextTitle), Localizer::GetString(kText), 1, 2,
                                fastdelegate::MakeDelegate(this, &BindingQuickLoadButton::OnAnswer),
                                nullptr);
    }
}

void BindingQuickLoadButton::OnAnswer(int32_t /*boxId*/, int32_t buttonKind)
{
    // Kind 1 confirms, as for save and exit; any other answer leaves the running game alone.
    if (buttonKind == 1)
    {
        Session().QuickLoad();
    }
}

// ---------------------------------------------------------------------------------------------
// Menu button

BindingMenuButton::BindingMenuButton(BindingHost* host) : Binding(host)
{
    // This button lives in a slot of its own, apart from the menu it opens.
    SetPanelSlot(kMenuButtonSlot);
}

bool BindingMenuButton::Bind()
{
    if (!FindButton(Key("/menu_btn"), m_button))
    {
        return false;
    }
    m_button->SetPressDelegate(
        SFWidget::Press_Release,
        fastdelegate::MakeDelegate(this, &BindingMenuButton::OnButtonReleased));
    m_button->SetHoverDelegate(SFWidget::Hover_RollOver,
                               SFWidget::HoverDelegate(&PlayRollOverSound));
    // Shown explicitly, so that the button does not depend on the visibility it had before
    // binding.
    m_button->SetVisible(true);
    return true;
}

void BindingMenuButton::Unbind()
{
    ReleaseWidget(m_button);
    Binding::Unbind();
}

void BindingMenuButton::OnButtonReleased(SFWidget* widget, const char* argument)
{
    if (widget != m_button || m_button == nullptr || !IsMovieEvent(widget, argument))
    {
        return;
    }
    PlayHUDSound(HUDSounds::kButtonClick);
    UIInterface* ui = SessionUI();
    if (ui == nullptr)
    {
        return;
    }
    const bool paused = ui->IsPaused();
    dbTracef("WorldViewSM::ProcessWVEvents - setting pause to %d", paused ? 0 : 1);
    // A pause without the menu (a script's, the overlay's) is lifted so that the menu's pause
    // takes its place.
    if (paused)
    {
        ui->RequestUnpause(false);
    }
    // Reached whether or not the game was paused. An unpaused game gets this single request; a
    // paused one gets the unpause first and then this pause, and the order matters because the
    // reverse would end with the menu's pause lifted.
    ui->RequestPause(false, kMenuPauseMode);
}
