// The transition form's 3D background: each screen's answers keep, change or release the one
// model preview, the front end's owner slot releases it, and the background clip is fitted to
// one movie cell.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontendmodelscenetestsupport.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelscene.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfrendertarget.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/runtime/gfxmovieviewimpl.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
// A screen with its answers to the background queries.
template <const char* Id, bool Scene, bool Squad>
class AnsweringScreen : public BaseForm
{
public:
    static constexpr const char* kFormId = Id;
    explicit AnsweringScreen(SFMovie* movie) : BaseForm(movie) {}
    bool ShowsBackdrop() const override { return Scene; }
    bool ShowsBackdropSquad() const override { return Squad; }
};

constexpr char kUnitScreen[] = "unit_screen";
constexpr char kOtherUnitScreen[] = "other_unit_screen";
constexpr char kSceneScreen[] = "scene_screen";
constexpr char kPlainScreen[] = "plain_screen";
using UnitScreen = AnsweringScreen<kUnitScreen, true, true>;
using OtherUnitScreen = AnsweringScreen<kOtherUnitScreen, true, true>;
using SceneScreen = AnsweringScreen<kSceneScreen, true, false>;
using PlainScreen = AnsweringScreen<kPlainScreen, false, false>;

constexpr const char* kBackground = "/transition/bg3d";

class TransitionBackgroundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(blueprints.IsLoaded()) << blueprints.Errors();
        SFMovieManager::Create();
        manager = std::make_unique<FormManager>(view.Get());
        manager->RegisterFactory(std::make_unique<FactoryT<UnitScreen>>());
        manager->RegisterFactory(std::make_unique<FactoryT<OtherUnitScreen>>());
        manager->RegisterFactory(std::make_unique<FactoryT<SceneScreen>>());
        manager->RegisterFactory(std::make_unique<FactoryT<PlainScreen>>());
        Recording().RaiseFSCommand("OnLoadInit",
                                   "name:=_root.transition;url:=transition_movie.swf");
        form = dynamic_cast<TransitionControlForm*>(manager->FindForm("transition_movie"));
        ASSERT_NE(form, nullptr);
        form->SetFrontEnd(&frontEnd);
    }
    void TearDown() override
    {
        manager.reset();
        SFMovieManager::Destroy();
    }

    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
    // The screen's clip loads into the transition form's panel, replacing the one before.
    void Show(const char* screen) const
    {
        const std::string args =
            std::string("name:=_root.transition.screen;url:=") + screen + ".swf";
        Recording().RaiseFSCommand("OnLoadInit", args.c_str());
    }
    // The last visibility sent to the background clip; -1 when none was sent.
    int BackgroundVisible() const
    {
        const std::vector<GFxStoredValue>* args = Recording().LastInvokeArgs("Receive_SetVisible");
        if (args == nullptr || args->size() < 2 || (*args)[0].GetString() != kBackground)
        {
            return -1;
        }
        return (*args)[1].GetBool() ? 1 : 0;
    }
    size_t Models() const
    {
        return form->GetModelPreview() != nullptr ? form->GetModelPreview()->GetModelCount() : 0u;
    }

    stagetest::StageBlueprints blueprints;
    stagetest::RecordingFactory factory;
    ScaleformFrontEnd frontEnd;
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("tr.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    std::unique_ptr<FormManager> manager;
    TransitionControlForm* form = nullptr;
};

// Screens in a row: one preview while they want the background, its unit following each
// screen's answer; a screen without the background releases it.
TEST_F(TransitionBackgroundTest, ScreensInARowKeepOnePreviewAndChangeOnlyItsUnit)
{
    struct Case
    {
        const char* screen;
        bool preview;
        bool samePreview;  // as the screen before
        size_t models;
        size_t made;  // visuals made so far
    } cases[] = {
        {kUnitScreen, true, false, 1, 1},
        {kOtherUnitScreen, true, true, 1, 2},  // the unit shown again
        {kSceneScreen, true, true, 0, 2},      // the unit cleared
        {kUnitScreen, true, true, 1, 3},
        {kPlainScreen, false, false, 0, 3},  // the background released
        {kSceneScreen, true, false, 0, 4},   // made anew, its unit cleared at once
    };
    const FrontEndModelScene* before = nullptr;
    for (const Case& c : cases)
    {
        Show(c.screen);
        const FrontEndModelScene* preview = form->GetModelPreview();
        EXPECT_EQ(preview != nullptr, c.preview) << c.screen;
        if (c.samePreview)
        {
            EXPECT_EQ(preview, before) << c.screen;
        }
        EXPECT_EQ(Models(), c.models) << c.screen;
        EXPECT_EQ(factory.logs.size(), c.made) << c.screen;
        EXPECT_EQ(frontEnd.GetActiveOwnerKind(),
                  c.preview ? TransitionControlForm::kActiveOwner : 0)
            << c.screen;
        EXPECT_EQ(BackgroundVisible(), c.preview ? 1 : 0) << c.screen;
        before = preview;
    }
    // Every unit cleared away went back to the visualisation.
    for (size_t i = 0; i + 1 < factory.logs.size(); ++i)
    {
        EXPECT_TRUE(factory.logs[i]->released) << i;
        EXPECT_TRUE(factory.logs[i]->destroyed) << i;
    }
}

// The default unit is the main menu's squad of the campaign tuning, on the "main_menu" page.
TEST_F(TransitionBackgroundTest, TheBackgroundShowsTheMainMenuSquadAndFollowsTheFrames)
{
    form->OnVisibilityChanged(true);
    const FrontEndModelScene* preview = form->GetModelPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetStagePage(), 0);
    EXPECT_EQ(preview->GetPreviewFile(), "ui\\movies\\front_end\\mainmenuwindow");
    EXPECT_EQ(preview->GetPositionMarker(), "hero_spot");
    ASSERT_EQ(factory.logs.size(), 1u);
    EXPECT_EQ(factory.logs[0]->animator, "units\\sergeant");
    form->OnVisibilityChanged(true);  // already there: nothing new
    EXPECT_EQ(form->GetModelPreview(), preview);
    EXPECT_EQ(factory.logs.size(), 1u);

    form->OnUpdate(0.25f);
    form->OnUpdate(0.5f);
    EXPECT_FLOAT_EQ(factory.logs[0]->updated, 0.75f);

    form->OnVisibilityChanged(false);
    EXPECT_EQ(form->GetModelPreview(), nullptr);
    EXPECT_EQ(frontEnd.GetActiveOwnerKind(), 0);
    EXPECT_EQ(BackgroundVisible(), 0);
    EXPECT_TRUE(factory.logs[0]->released);
}

// Another owner taking the front end's 3D view releases the background at once.
TEST_F(TransitionBackgroundTest, AnotherOwnerOfTheViewReleasesTheBackground)
{
    Show(kUnitScreen);
    ASSERT_NE(form->GetModelPreview(), nullptr);
    frontEnd.SetActiveOwner(4, ScaleformFrontEnd::ActiveOwnerDelegate());
    EXPECT_EQ(form->GetModelPreview(), nullptr);
    EXPECT_EQ(BackgroundVisible(), 0);
    EXPECT_TRUE(form->GetBackgroundClip()->GetRenderTextureName().empty());
    EXPECT_TRUE(factory.logs.at(0)->released);
    EXPECT_EQ(frontEnd.GetActiveOwnerKind(), 4);

    // Hidden now, the form leaves the other owner alone.
    form->OnVisibilityChanged(false);
    EXPECT_EQ(frontEnd.GetActiveOwnerKind(), 4);
}

// Closing the form gives up the view, so the slot keeps no delegate into a dead form.
TEST_F(TransitionBackgroundTest, ClosingTheFormGivesUpTheView)
{
    Show(kUnitScreen);
    ASSERT_EQ(frontEnd.GetActiveOwnerKind(), TransitionControlForm::kActiveOwner);
    manager.reset();
    EXPECT_EQ(frontEnd.GetActiveOwnerKind(), 0);
    EXPECT_TRUE(factory.logs.at(0)->destroyed);
    frontEnd.SetActiveOwner(4, ScaleformFrontEnd::ActiveOwnerDelegate());  // no dead delegate
}

// The clip of one cell in stage units, centred: a 1280 x 1024 window with one column and one
// row, display scale 2 (1024 / 512) and stage width 1024 gives 640 x 512 at x 192.
TEST(FitRenderTargetWidget, OneCellInStageUnitsCentredOnTheStage)
{
    struct Case
    {
        int32_t bufferWidth;
        int32_t bufferHeight;
        int32_t columns;
        int32_t rows;
        float stageHeight;
        double width;
        double height;
        double x;
    } cases[] = {
        {1280, 1024, 1, 1, 512.0f, 640.0, 512.0, 192.0},
        {2560, 1024, 2, 1, 512.0f, 640.0, 512.0, 192.0},
        {1280, 1024, 1, 1, 1024.0f, 1280.0, 1024.0, -128.0},
        {1280, 0, 1, 1, 512.0f, -1.0e9, -1.0e9, -1.0e9},  // no viewport height: nothing sent
    };
    SFMovieManager::Create();
    for (const Case& c : cases)
    {
        GFxPtr<RecordingMovieDef> definition{
            GFxNew<RecordingMovieDef>("fit.uid", 1024.0f, c.stageHeight)};
        GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
        GFxViewport viewport;
        viewport.bufferWidth = c.bufferWidth;
        viewport.bufferHeight = c.bufferHeight;
        viewport.width = c.bufferWidth;
        viewport.height = c.bufferHeight;
        view->SetViewport(viewport);
        {
            FormManager movie(view.Get());
            movie.SetHorizontalMonitorCount(c.columns);
            movie.SetVerticalMonitorCount(c.rows);
            SFRenderTarget clip(&movie, kBackground);
            FitRenderTargetWidget(clip);
            auto& recording = static_cast<RecordingMovieView&>(*view);
            const auto sent = [&](const char* method)
            {
                const std::vector<GFxStoredValue>* args = recording.LastInvokeArgs(method);
                return args != nullptr && args->size() == 2 ? (*args)[1].GetNumber() : -1.0e9;
            };
            EXPECT_DOUBLE_EQ(sent("Receive_SetMovieClipWidth"), c.width) << c.bufferWidth;
            EXPECT_DOUBLE_EQ(sent("Receive_SetMovieClipHeight"), c.height) << c.bufferWidth;
            EXPECT_DOUBLE_EQ(sent("Receive_SetMovieClipX"), c.x) << c.bufferWidth;
        }
    }
    SFMovieManager::Destroy();
}

// On the form manager's own description the background clip is one of its clips.
TEST(TransitionBackgroundMovie, TheBackgroundClipIsPartOfTheTransitionClip)
{
    GFxMovieData data;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/front_end_fullscreen_display.uid",
        data, error))
        << error;
    GFxPtr<GFxMovieDef> definition(GFxMakeMovieDef(
        std::make_shared<const GFxMovieData>(std::move(data)), "front_end_fullscreen_display.uid"));
    ASSERT_TRUE(definition);
    GFxPtr<GFxMovieView> view(definition->CreateInstance(true));
    ASSERT_TRUE(view);
    SFMovieManager::Create();
    {
        FormManager manager(view.Get());
        manager.SetStartScreen("main_menu");
        auto* transition =
            dynamic_cast<TransitionControlForm*>(manager.FindForm(TransitionControlForm::kFormId));
        ASSERT_NE(transition, nullptr);
        ASSERT_NE(transition->GetBackgroundClip(), nullptr);
        EXPECT_EQ(transition->GetBackgroundClip()->GetClipPath(), kBackground);
        const auto* runtime = dynamic_cast<const GFxMovieViewImpl*>(view.Get());
        ASSERT_NE(runtime, nullptr);
        EXPECT_NE(runtime->FindClip(kBackground), nullptr);
        EXPECT_NE(runtime->FindClip(std::string(kBackground) + "/image"), nullptr);
        EXPECT_EQ(manager.ConvertNameToTarget("bg3d"), kBackground);
    }
    SFMovieManager::Destroy();
}
}  // namespace
