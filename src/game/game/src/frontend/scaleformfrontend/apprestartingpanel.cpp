/*
 * Picks one background picture from the bits of a game type and shows it on a movie scaled to the
 * screen's height. The choice and the placement are static functions without state, so they work
 * without a panel. ShowPicture stores the chosen path and hands it to the image widget, which
 * CreateWidgets binds during construction.
 */
#include "game/game/src/frontend/scaleformfrontend/apprestartingpanel.h"

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/frontend/scaleformfrontend/gameloadpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfimage.h"

AppRestartingPanel::AppRestartingPanel() : SFLoadMovie(kMovieName)
{
    CreateWidgets();
}

AppRestartingPanel::AppRestartingPanel(GFxMovieView* view) : SFLoadMovie(view, kMovieName)
{
    CreateWidgets();
}

AppRestartingPanel::~AppRestartingPanel()
{
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void AppRestartingPanel::CreateWidgets()
{
    m_background = static_cast<SFImage*>(AddBoundWidget(new SFImage(this, "/background")));
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

std::string AppRestartingPanel::ChoosePicture(uint32_t gameType, const PictureSources& sources)
{
    // The map's picture, named after the scenario's file (only its base part counts).
    const auto mapPicture = [&sources]
    {
        return sources.scenarioFileName.empty()
                   ? std::string()
                   : GameLoadPanel::JoinPicturePath(GameLoadPanel::kLoadingFolder,
                                                    sources.scenarioFileName);
    };
    std::string picture;
    // The masks are tested in this order, so a type with both a survival bit and a skirmish bit
    // gets the survival picture.
    if ((gameType & GameInfo::kBastionTypes) != 0)
    {
        picture = kSurvivalPicture;
    }
    else if ((gameType & (GameInfo::kSkirmishTypes | GameInfo::kFreeForAllTypes)) != 0)
    {
        picture = mapPicture();
    }
    else if ((gameType & GameInfo::kCampaignTypes) != 0)
    {
        // A mission path longer than kMaxPicturePath counts as a missing one, and the map's
        // picture takes its place.
        if (sources.campaignActive && !sources.missionPicture.empty() &&
            sources.missionPicture.size() <= GameLoadPanel::kMaxPicturePath)
        {
            picture = sources.missionPicture;
        }
        else
        {
            picture = mapPicture();
        }
    }
    // The one fallback for every branch: an unmatched type and an empty scenario name both arrive
    // here as an empty string.
    return picture.empty() ? std::string(kDefaultPicture) : picture;
}

void AppRestartingPanel::ShowPicture(uint32_t gameType, const PictureSources& sources)
{
    m_picture = ChoosePicture(gameType, sources);
    m_background->SetImage(m_picture.c_str());
    SetVisible(true);
}

void AppRestartingPanel::FitHeightCentred(int32_t width, int32_t height, int32_t& left,
                                          int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    if (movieWidth <= 0 || movieHeight <= 0 || height <= 0)
    {
        return;
    }
    // The product is formed in 64 bits so it cannot overflow before the division. A 1280x720 movie
    // on a 2560x1080 screen gets 1280 * 1080 / 720 = 1920 and left = 320; on a screen 1280 wide,
    // left is -320 and both sides are cut.
    const int64_t fitted = static_cast<int64_t>(movieWidth) * height / movieHeight;
    movieWidth = static_cast<int32_t>(fitted);
    movieHeight = height;
    left = (width - movieWidth) / 2;
    top = 0;
}

void AppRestartingPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                        int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    (void)scale;
    FitHeightCentred(width, height, left, top, movieWidth, movieHeight);
}
