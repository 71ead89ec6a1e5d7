/*
 * Runs the pause-style menu of the War Room and carries out its choices. CreateWidgets binds each
 * button to one release handler, and OnButtonRelease tells them apart by widget pointer. Leaving
 * the menu goes through the controller's modes; leaving the War Room goes through ExitToMainMenu,
 * or through a yes/no box whose answer saves, destroys the campaign and quits. Each time the panel
 * is shown, the save button and the exit texts are set again for what the local player may do.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomexitmenu.h"

#include <cstring>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomviewport.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "kits/steam/steamfriends.h"

namespace
{
constexpr int32_t kCancelSound = 1;
constexpr int32_t kClickSound = 2;
constexpr int32_t kRollOverSound = 6;
constexpr int32_t kWipeSound = 17;

void QuitApplication(int32_t exitCode)
{
    if (GameApp* app = GameApp::Instance())
    {
        app->Quit(exitCode);
    }
}

// One handler shared by all menus, made on first use and returned by reference so that
// SetQuitHandler can replace it.
WarRoomExitMenu::QuitHandler& Quit()
{
    static WarRoomExitMenu::QuitHandler quit = &QuitApplication;
    return quit;
}

void SetMode(uint32_t mode)
{
    if (WarRoomController* controller = WarRoomController::Instance())
    {
        controller->SetMode(mode);
    }
}

void SaveCampaign(bool notifyPartner)
{
    if (CampaignManager* manager = CampaignManager::Instance())
    {
        manager->SaveCampaignState(notifyPartner, true);
    }
}
}  // namespace

void WarRoomExitMenu::SetQuitHandler(QuitHandler quit)
{
    // Calling an empty std::function throws, so a null handler is replaced by the application's
    // quit and never stored.
    Quit() = quit ? std::move(quit) : QuitHandler(&QuitApplication);
}

WarRoomExitMenu::WarRoomExitMenu() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomExitMenu::WarRoomExitMenu(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomExitMenu::~WarRoomExitMenu()
{
    // Cleared only while the slot still names this movie, so destroying an old panel does not
    // unregister one that has since taken the slot.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomExitMenu* WarRoomExitMenu::Find()
{
    return dynamic_cast<WarRoomExitMenu*>(FindPanelMovie(kPanelSlot));
}

void WarRoomExitMenu::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    auto button = [this](const char* path)
    {
        auto* widget = static_cast<SFButton*>(AddBoundWidget(new SFButton(this, path)));
        widget->SetPressDelegate(SFWidget::Press_Release,
                                 fastdelegate::MakeDelegate(this, &WarRoomExitMenu::OnRelease));
        widget->SetHoverDelegate(SFWidget::Hover_RollOver,
                                 fastdelegate::MakeDelegate(this, &WarRoomExitMenu::OnRollOver));
        return widget;
    };
    m_close = button(kCloseButton);
    m_save = button(kSaveButton);
    m_exitToMenu = button(kExitToMenuButton);
    m_exitToMenuText = static_cast<SFText*>(AddBoundWidget(new SFText(this, kExitToMenuText)));
    m_exitToMenuHitArea = AddBoundWidget(new SFWidget(this, kExitToMenuHitArea));
    m_exitToDesktop = button(kExitToDesktopButton);
    m_exitToDesktopText =
        static_cast<SFText*>(AddBoundWidget(new SFText(this, kExitToDesktopText)));
    m_exitToDesktopHitArea = AddBoundWidget(new SFWidget(this, kExitToDesktopHitArea));
    m_home = button(kHomeButton);
}

bool WarRoomExitMenu::MayActForCampaign()
{
    if (!CampaignManager::IsNetworkCampaign())
    {
        return true;
    }
    // In a co-operative campaign without a match interface nobody can be shown to be the host, so
    // the answer is no, as for a client.
    const Net::MatchInterface* match = FEHelper::GetMatchInterface();
    return match != nullptr && match->IsHost();
}

void WarRoomExitMenu::OnRelease(SFWidget* widget, const char* /*args*/)
{
    OnButtonRelease(widget, 0);
}

void WarRoomExitMenu::OnRollOver(SFWidget* /*widget*/)
{
    PlayFrontEndSound(kRollOverSound);
}

void WarRoomExitMenu::OnButtonRelease(SFWidget* widget, int32_t flag)
{
    if (flag != 0 || widget == nullptr)
    {
        return;
    }
    if (widget == m_close)
    {
        SetMode(WarRoomController::kModeStarMap);
    }
    else if (widget == m_save)
    {
        // Saves before the switch to the star map, which takes this menu off the screen. A client
        // cannot get here by a click, as OnVisibilityChanged disables the button for it.
        SaveCampaign(true);
        SetMode(WarRoomController::kModeStarMap);
    }
    else if (widget == m_exitToMenu)
    {
        PlayFrontEndSound(kCancelSound);
        PlayFrontEndSound(kWipeSound);
        if (WarRoomController* controller = WarRoomController::Instance())
        {
            // The exit runs first because it needs the controller; DestroyWarRoomController
            // deletes it, so the local pointer must not be used afterwards.
            controller->ExitToMainMenu(true);
            DestroyWarRoomController();
        }
    }
    else if (widget == m_exitToDesktop)
    {
        PlayFrontEndSound(kCancelSound);
        FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
        if (boxes == nullptr)
        {
            dbTracef("WarRoomExitMenu - no message box to ask whether to quit");
            return;
        }
        // Nothing is saved or closed yet: the work waits for OnQuitCallback. The delegate points
        // at this panel, so the panel has to outlive the question.
        boxes->CreateMessageBox(
            Localizer::GetString(kQuitTitle), Localizer::GetString(kQuitText), kQuitYes, kQuitNo,
            fastdelegate::MakeDelegate(this, &WarRoomExitMenu::OnQuitCallback), nullptr);
    }
    else if (widget == m_home)
    {
        PlayFrontEndSound(kClickSound);
        if (ISteamFriends* friends = SteamFriends())
        {
            friends->ActivateGameOverlay("");
        }
    }
}

void WarRoomExitMenu::OnQuitCallback(int32_t /*boxId*/, int32_t answer)
{
    if (answer != kQuitYes)
    {
        return;
    }
    dbTracef("%s", kQuitTrace);
    // The order matters. Saving needs the campaign manager, which the next line destroys, and the
    // quit comes last with exit code 0. Here the save is asked not to notify the partner.
    SaveCampaign(false);
    CampaignManager::Destroy();
    Quit()(0);
}

void WarRoomExitMenu::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                     int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    FitWarRoomPanelCentred(width, height, scale, left, top, movieWidth, movieHeight);
}

void WarRoomExitMenu::OnVisibilityChanged()
{
    if (!IsVisible())
    {
        return;
    }
    // Worked out anew on each showing, since the campaign or the match may have changed while the
    // menu was hidden. One answer drives the save button and all four texts, so they cannot
    // disagree.
    const bool mayAct = MayActForCampaign();
    m_save->SetEnabled(mayAct);
    const LocString menuLabel =
        Localizer::GetString(mayAct ? kExitToMenuLabel : kClientExitToMenuLabel);
    const LocString menuTooltip =
        Localizer::GetString(mayAct ? kExitToMenuTooltip : kClientExitToMenuTooltip);
    const LocString desktopLabel =
        Localizer::GetString(mayAct ? kExitToDesktopLabel : kClientExitToDesktopLabel);
    const LocString desktopTooltip =
        Localizer::GetString(mayAct ? kExitToDesktopTooltip : kClientExitToDesktopTooltip);
    m_exitToMenuText->SetText(menuLabel.c_str());
    m_exitToMenuHitArea->GetTooltip().SetText1(menuTooltip.c_str());
    m_exitToDesktopText->SetText(desktopLabel.c_str());
    m_exitToDesktopHitArea->GetTooltip().SetText1(desktopTooltip.c_str());
}
