/*
 * Drives the application's loading form over a movie view that records its calls, and checks what
 * the form sends to the movie and how it places it. The fixture builds definition, view and form
 * in turn; the tests then show, update or resize the form and read the recorded calls. Updates
 * have an order to mind: the first one after construction or a viewport change does no work, so a
 * test that wants a step of the loading list must call twice.
 */
#include "game/game/src/frontend/scaleformfrontend/apploadingform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/gfxmoviedata.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
// Members are made in the order they are declared: the form needs the view, the view needs the
// definition, and the completion callback counts into completions, which is set to 0 before the
// form exists.
struct Fixture
{
    explicit Fixture(int32_t region = 1)
        : definition(GFxNew<RecordingMovieDef>("app_loading.uid", 1024.0f, 768.0f)),
          view(definition->CreateInstance(true)),
          form(
              view.Get(), std::make_unique<FEHelpers::LoadingScreenHelper>([] {}),
              [this] { ++completions; }, region)
    {
    }
    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*view); }

    GFxPtr<RecordingMovieDef> definition;
    GFxPtr<GFxMovieView> view;
    int completions = 0;
    AppLoadingForm form;
};

TEST(AppLoadingForm, RatingImagesByRegion)
{
    // Regions 7 and -1 have no picture of their own and fall back to the ESRB one.
    struct Case
    {
        int32_t region;
        const char* image;
    } cases[] = {
        {0, "data:UI/textures/generic/fe/game_load/rating_esrb"},
        {1, "data:UI/textures/generic/fe/game_load/rating_pegi"},
        {4, "data:UI/textures/generic/fe/game_load/rating_oflc_nz"},
        {6, "data:UI/textures/generic/fe/game_load/rating_china"},
        {7, "data:UI/textures/generic/fe/game_load/rating_esrb"},
        {-1, "data:UI/textures/generic/fe/game_load/rating_esrb"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(AppLoadingForm::GetRatingImage(c.region), c.image) << c.region;
    }
}

TEST(AppLoadingForm, ShowingSendsRatingIdentityAndLegalText)
{
    Fixture f(2);
    // Hidden first, so that the next call is a real change; hiding alone sends no legal text.
    f.form.SetVisible(false);
    EXPECT_EQ(f.Recording().InvokeCount("Receive_SetLegalText"), 0u);
    f.form.SetVisible(true);
    const SFImage* rating = static_cast<const SFImage*>(f.form.FindWidget("/rating_mc"));
    ASSERT_NE(rating, nullptr);
    EXPECT_EQ(rating->GetImage(), "data:UI/textures/generic/fe/game_load/rating_usk");
    const auto* identity = f.Recording().LastInvokeArgs("Receive_SetProductIdentity");
    ASSERT_NE(identity, nullptr);
    ASSERT_EQ(identity->size(), 1u);
    EXPECT_DOUBLE_EQ((*identity)[0].GetNumber(), 0.0);
    EXPECT_EQ(f.Recording().InvokeCount("Receive_SetLegalText"), 1u);
    EXPECT_EQ(GetPanelMovieID(AppLoadingForm::kPanelSlot), f.form.GetMovieId());
}

TEST(AppLoadingForm, TheFirstUpdateAfterALayoutChangeIsSkipped)
{
    Fixture f;
    f.form.OnUpdate(0.1f);  // skipped: constructed with the flag set
    EXPECT_EQ(f.Recording().InvokeCount("Receive_SetFrame"), 0u);
    f.form.OnUpdate(0.1f);  // one step of the list and its progress
    EXPECT_EQ(f.Recording().InvokeCount("Receive_SetFrame"), 1u);
    int32_t left = 0, top = 0, w = 1024, h = 768;
    // The size equals the movie's own, yet the call still makes the next update a skipped one.
    f.form.AdjustViewport(1024, 768, 1.0f, left, top, w, h);
    f.form.OnUpdate(0.1f);  // skipped again
    EXPECT_EQ(f.Recording().InvokeCount("Receive_SetFrame"), 1u);
}

TEST(AppLoadingForm, ViewportFitsFourByThreeAndSkipsTheNextUpdate)
{
    Fixture f;
    struct Case
    {
        // At 1280 by 1024 the width gives 1280 * 3 / 4 = 960 rows and the 64 left over are split,
        // 32 above. At 1920 by 1080 the height gives 1440 columns and (1920 - 1440) / 2 = 240 at
        // the left.
        int32_t width, height;
        int32_t left, top, movieWidth, movieHeight;
    } cases[] = {
        {1024, 768, 0, 0, 1024, 768},
        {1280, 1024, 0, 32, 1280, 960},  // 5:4: 0.9375 of the height
        {1920, 1080, 240, 0, 1440, 1080},
    };
    for (const Case& c : cases)
    {
        int32_t left = 0, top = 0, w = 1024, h = 768;
        f.form.AdjustViewport(c.width, c.height, 1.0f, left, top, w, h);
        EXPECT_EQ(w, c.movieWidth) << c.width;
        EXPECT_EQ(h, c.movieHeight) << c.width;
        EXPECT_EQ(left, c.left) << c.width;
        EXPECT_EQ(top, c.top) << c.width;
    }
}

TEST(AppLoadingForm, AFailedListStopsWithoutCompleting)
{
    Fixture f;  // no application: "Mod Init" fails
    // The first of the four updates is skipped, so three are left to meet the failure.
    for (int i = 0; i < 4; ++i)
    {
        f.form.OnUpdate(0.1f);
    }
    EXPECT_FALSE(f.form.IsComplete());
    EXPECT_EQ(f.completions, 0);
}

TEST(AppLoadingForm, ProgressFrames)
{
    Fixture f;
    struct Case
    {
        // The frame is the fraction times 100, held in 0..100: 3.0 stops at 100 and -1.0 at 0.
        float fraction;
        double frame;
    } cases[] = {{0.0f, 0.0}, {0.25f, 25.0}, {1.0f, 100.0}, {3.0f, 100.0}, {-1.0f, 0.0}};
    for (const Case& c : cases)
    {
        f.form.SetProgress(c.fraction);
        const auto* args = f.Recording().LastInvokeArgs("Receive_SetFrame");
        ASSERT_NE(args, nullptr);
        ASSERT_GE(args->size(), 2u);
        EXPECT_EQ((*args)[0].GetString(), "/progress_bar");
        EXPECT_DOUBLE_EQ((*args)[1].GetNumber(), c.frame) << c.fraction;
    }
}
// Our movie of the loading screen holds the clips the form's widgets stand for and answers its
// calls.
TEST(AppLoadingForm, ItsMovieKeepsTheFormsContract)
{
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/app_loading.uid", movie, error))
        << error;
    UIContract contract;
    contract.widgetPaths = {"/progress_bar", "/rating_mc"};
    contract.calls = {"Receive_SetProductIdentity", "Receive_SetLegalText"};
    // An empty list of complaints means that the movie holds both clips and answers both calls.
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}
}  // namespace
