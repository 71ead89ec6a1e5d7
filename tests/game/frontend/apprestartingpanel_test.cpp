/*
 * Checks how the restarting panel picks its picture, shows it and fits the screen. ChoosePicture
 * and FitHeightCentred work without a panel, so they are fed tables of cases; showing and the
 * panel slot need a live panel over a recording view. The choice goes by game type first and then
 * by what the match brings, with the default picture as the last resort.
 */
#include "game/game/src/frontend/scaleformfrontend/apprestartingpanel.h"

#include <gtest/gtest.h>

#include <string>

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
using Sources = AppRestartingPanel::PictureSources;

// Map pictures are this folder plus the map's base name.
const std::string kLoading = "DATA:ui/textures/generic/fe/loading/";

// The picture by game type and what the match brings.
TEST(AppRestartingPanel, PictureFollowsTheGameType)
{
    struct Case
    {
        const char* name;
        uint32_t gameType;
        // In order: the map's picture name, whether a campaign runs, the mission's picture. A
        // campaign takes the mission's picture while one runs, then the map's, then the default;
        // survival and replay keep a fixed picture although all three are given.
        Sources sources;
        std::string picture;
    } cases[] = {
        {"survival",
         GT_MULTIPLAYER_BASTION,
         {"ash_fields", true, "m01"},
         AppRestartingPanel::kSurvivalPicture},
        {"skirmish", GT_SINGLEPLAYER_SKIRMISH, {"ash_fields", false, ""}, kLoading + "ash_fields"},
        {"free-for-all",
         GT_MULTIPLAYER_FFA_TEAM,
         {"ash_fields", false, ""},
         kLoading + "ash_fields"},
        {"skirmish without a map picture",
         GT_MULTIPLAYER_SKIRMISH,
         {"", false, ""},
         AppRestartingPanel::kDefaultPicture},
        {"campaign with its mission",
         GT_SINGLEPLAYER_CAMPAIGN,
         {"ash_fields", true, "data:ui/missions/m01"},
         "data:ui/missions/m01"},
        {"campaign mission without a picture",
         GT_SINGLEPLAYER_CAMPAIGN,
         {"ash_fields", true, ""},
         kLoading + "ash_fields"},
        {"campaign without a running campaign",
         GT_MULTIPLAYER_CAMPAIGN,
         {"ash_fields", false, "data:ui/missions/m01"},
         kLoading + "ash_fields"},
        {"campaign with nothing",
         GT_SINGLEPLAYER_CAMPAIGN,
         {"", false, ""},
         AppRestartingPanel::kDefaultPicture},
        {"replay", GT_PLAYBACK, {"ash_fields", true, "m01"}, AppRestartingPanel::kDefaultPicture},
        {"no game type", 0, {"ash_fields", false, ""}, AppRestartingPanel::kDefaultPicture},
        // A scenario names a picture, never a folder: only its base name counts.
        {"map name with folders",
         GT_SINGLEPLAYER_SKIRMISH,
         {"..\\..\\secret/ash", false, ""},
         kLoading + "ash"},
        {"map name too long",
         GT_SINGLEPLAYER_SKIRMISH,
         {std::string(300, 'a'), false, ""},
         AppRestartingPanel::kDefaultPicture},
    };
    for (const Case& c : cases)
    {
        // Both kinds of slash are cut at, so the name with folders leaves "ash". The name of 300
        // characters is not shortened but gives the default picture.
        EXPECT_EQ(AppRestartingPanel::ChoosePicture(c.gameType, c.sources), c.picture) << c.name;
    }
}

TEST(AppRestartingPanel, ShowsItsPictureAndHoldsItsSlot)
{
    GFxPtr<RecordingMovieDef> definition(
        GFxNew<RecordingMovieDef>("app_restarting_panel.uid", 1024.0f, 768.0f));
    GFxPtr<GFxMovieView> view(definition->CreateInstance(true));
    {
        AppRestartingPanel panel(view.Get());
        EXPECT_EQ(GetPanelMovieID(AppRestartingPanel::kPanelSlot), panel.GetMovieId());
        // Survival needs no sources, so empty ones do.
        panel.ShowPicture(GT_MULTIPLAYER_BASTION, {});
        EXPECT_TRUE(panel.IsVisible());
        const SFWidget* background = panel.FindWidget("/background");
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(static_cast<const SFImage*>(background)->GetImage(),
                  AppRestartingPanel::kSurvivalPicture);
    }
    // The block above ended the panel's life, which gave its slot back; -1 means that no movie
    // holds it.
    EXPECT_EQ(GetPanelMovieID(AppRestartingPanel::kPanelSlot), -1);
}

// The screen's height, the movie's aspect, centred.
TEST(AppRestartingPanel, FillsTheHeightCentred)
{
    struct Case
    {
        int32_t width, height;
        // 800 by 768 is narrower than the movie's 1024 at that height, so left becomes (800 -
        // 1024) / 2 = -112 and both sides are cut off evenly.
        int32_t left, top, movieWidth, movieHeight;
    } cases[] = {
        {1024, 768, 0, 0, 1024, 768},
        {1920, 1080, 240, 0, 1440, 1080},
        {800, 768, -112, 0, 1024, 768},
    };
    for (const Case& c : cases)
    {
        int32_t left = 0;
        // Starts at 5 so that a top left unwritten would show, as 0 is expected.
        int32_t top = 5;
        int32_t movieWidth = 1024;
        int32_t movieHeight = 768;
        AppRestartingPanel::FitHeightCentred(c.width, c.height, left, top, movieWidth, movieHeight);
        EXPECT_EQ(left, c.left) << c.width << "x" << c.height;
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(movieWidth, c.movieWidth);
        EXPECT_EQ(movieHeight, c.movieHeight);
    }
}

TEST(AppRestartingPanelMovie, OurDescriptionHasTheBackground)
{
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/app_restarting_panel.uid", movie,
        error))
        << error;
    UIContract contract;
    contract.widgetPaths = {"/background"};
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}
}  // namespace
