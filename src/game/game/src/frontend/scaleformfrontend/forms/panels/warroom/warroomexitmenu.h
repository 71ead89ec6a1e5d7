#pragma once

// The War Room's exit menu: close, save, exit to the main menu, quit, the overlay button.
// Panel slot 39, movie layer 5; created once by the front end, hidden. Main thread.
//
// Saving is offered, and the exit texts speak for the campaign, only where the local player
// may act for it: outside a co-operative campaign or on its host.

#include <cstdint>
#include <functional>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFButton;
class SFText;
class SFWidget;

class WarRoomExitMenu : public SFMovie
{
public:
    static constexpr const char* kMovieName = "UI\\movies\\war_room\\menu_panel";
    static constexpr int32_t kPanelSlot = 39;
    static constexpr int32_t kLayer = 5;

    static constexpr const char* kCloseButton = "/button_close";
    static constexpr const char* kSaveButton = "/btn_save";
    static constexpr const char* kExitToMenuButton = "/btn_exittomenu";
    static constexpr const char* kExitToMenuText = "/btn_exittomenu/txt";
    static constexpr const char* kExitToMenuHitArea = "/btn_exittomenu/hit_area";
    static constexpr const char* kExitToDesktopButton = "/btn_exittowindows";
    static constexpr const char* kExitToDesktopText = "/btn_exittowindows/txt";
    static constexpr const char* kExitToDesktopHitArea = "/btn_exittowindows/hit_area";
    static constexpr const char* kHomeButton = "/btn_home";

    // Labels and tooltips of the two exits: for the host or a single player, and for a client.
    static constexpr uint32_t kExitToMenuLabel = 9076284;
    static constexpr uint32_t kExitToMenuTooltip = 9108505;
    static constexpr uint32_t kExitToDesktopLabel = 9076285;
    static constexpr uint32_t kExitToDesktopTooltip = 9108506;
    static constexpr uint32_t kClientExitToMenuLabel = 9102338;
    static constexpr uint32_t kClientExitToMenuTooltip = 707504;
    static constexpr uint32_t kClientExitToDesktopLabel = 9032357;
    static constexpr uint32_t kClientExitToDesktopTooltip = 707503;
    // The quit question (buttons "yes" 1 and "no" 2).
    static constexpr uint32_t kQuitTitle = 9098813;
    static constexpr uint32_t kQuitText = 9098814;
    static constexpr int32_t kQuitYes = 1;
    static constexpr int32_t kQuitNo = 2;
    static constexpr const char* kQuitTrace = "WarRoomExitMenu::OnQuitCallback: shutdown requested";

    // The application's quit with an exit code; tests give one of their own (null restores it).
    using QuitHandler = std::function<void(int32_t exitCode)>;
    static void SetQuitHandler(QuitHandler quit);

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomExitMenu();
    explicit WarRoomExitMenu(GFxMovieView* view);
    ~WarRoomExitMenu() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomExitMenu* Find();

    // A release of one of the five buttons; acts only for flag 0 (a release the movie reports).
    void OnButtonRelease(SFWidget* widget, int32_t flag);
    // The quit question's answer.
    void OnQuitCallback(int32_t boxId, int32_t answer);
    // Outside a co-operative campaign, or on its host.
    static bool MayActForCampaign();

    // SFMovie
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;
    void OnVisibilityChanged() override;

private:
    void CreateWidgets();
    void OnRelease(SFWidget* widget, const char* args);
    void OnRollOver(SFWidget* widget);

    SFButton* m_close = nullptr;
    SFButton* m_save = nullptr;
    SFButton* m_exitToMenu = nullptr;
    SFText* m_exitToMenuText = nullptr;
    SFWidget* m_exitToMenuHitArea = nullptr;
    SFButton* m_exitToDesktop = nullptr;
    SFText* m_exitToDesktopText = nullptr;
    SFWidget* m_exitToDesktopHitArea = nullptr;
    SFButton* m_home = nullptr;
};
