#pragma once

// The screen the application shows while it restarts its devices: one picture chosen from
// the match description (the survival exit picture, the map's loading picture, the campaign
// mission's or the default one). Takes panel slot 53 while it lives. Main thread.

#include <cstdint>
#include <string>

#include "game/game/src/frontend/scaleformfrontend/sfloadmovie.h"

class GameInfo;
class SFImage;

class AppRestartingPanel : public SFLoadMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\front_end\\app_restarting_panel";
    static constexpr int32_t kPanelSlot = 53;
    static constexpr const char* kSurvivalPicture =
        "DATA:ui/textures/generic/fe/loading/bastion_exit";
    static constexpr const char* kDefaultPicture =
        "DATA:ui/textures/generic/fe/loading/default_loading_screen";

    // What the picture choice reads besides the game type.
    struct PictureSources
    {
        std::string scenarioFileName;  // the scenario's file name, no folder, no extension
        bool campaignActive = false;
        std::string missionPicture;  // the current mission's loading picture; empty for none
    };

    // The movie by name through the loader, or around a view made elsewhere (tests).
    AppRestartingPanel();
    explicit AppRestartingPanel(GFxMovieView* view);
    ~AppRestartingPanel() override;

    // Shows the picture the match description asks for.
    void ShowPicture(uint32_t gameType, const PictureSources& sources);
    const std::string& GetPicture() const { return m_picture; }

    // The picture of a game type: survival types the exit picture; skirmish and free-for-all
    // the map's loading picture; campaign types the mission's while a campaign runs, else the
    // map's; the default when there is none and for every other type.
    static std::string ChoosePicture(uint32_t gameType, const PictureSources& sources);

    // The screen's height, the movie's aspect, centred horizontally.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;
    // The same placement for any movie that fills the height (the match loading screen too).
    static void FitHeightCentred(int32_t width, int32_t height, int32_t& left, int32_t& top,
                                 int32_t& movieWidth, int32_t& movieHeight);

private:
    void CreateWidgets();

    SFImage* m_background = nullptr;
    std::string m_picture;
};
