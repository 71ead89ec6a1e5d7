// The main menu over the transition form's 3D background: shown as the transition form's
// screen, it keeps the one model preview with its unit; a screen after it that wants neither
// releases it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frontendmodelscenetestsupport.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelscene.h"
#include "game/game/src/frontend/scaleformfrontend/mainmenuform.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"
#include "support/uiinputroad.h"

namespace
{
// A screen that wants no background.
class PlainScreen : public BaseForm
{
public:
    // The test appends ".swf" to this id to build the url it reports as loaded.
    static constexpr const char* kFormId = "plain_screen";
    explicit PlainScreen(SFMovie* movie) : BaseForm(movie) {}
};

TEST(MainMenuBackground, TheMenuKeepsThePreviewWithItsUnitUntilAPlainScreen)
{
    stagetest::StageBlueprints blueprints;
    ASSERT_TRUE(blueprints.IsLoaded()) << blueprints.Errors();
    stagetest::RecordingFactory factory;
    // Declared before the manager so that it outlives the form, which is handed its address below.
    ScaleformFrontEnd frontEnd;
    // The menu's own screen movie comes from its description.
    ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad("mainmenubackgroundtest"));
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("tr.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    auto& recording = static_cast<RecordingMovieView&>(*view);
    auto manager = std::make_unique<FormManager>(view.Get());
    manager->RegisterFactory(std::make_unique<FactoryT<PlainScreen>>());
    // The load event is raised by hand, as no real movie is played here. The form is then found
    // under the url without its extension: "transition_movie.swf" gives "transition_movie".
    recording.RaiseFSCommand("OnLoadInit", "name:=_root.transition;url:=transition_movie.swf");
    auto* form = dynamic_cast<TransitionControlForm*>(manager->FindForm("transition_movie"));
    ASSERT_NE(form, nullptr);
    form->SetFrontEnd(&frontEnd);

    struct Case
    {
        const char* screen;
        bool preview;
        size_t models;
    };
    // The order matters, because all three cases act on the same form. The plain screen must
    // release what the first menu made, and the second menu must build it again with one model,
    // not two.
    const Case cases[] = {
        {MainMenuForm::kFormId, true, 1},
        {PlainScreen::kFormId, false, 0},
        {MainMenuForm::kFormId, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.screen);
        const std::string args =
            std::string("name:=_root.transition.screen;url:=") + c.screen + ".swf";
        recording.RaiseFSCommand("OnLoadInit", args.c_str());
        const FrontEndModelScene* preview = form->GetModelPreview();
        EXPECT_EQ(preview != nullptr, c.preview);
        // Without a preview the count is taken as 0, so the null pointer is not followed.
        EXPECT_EQ(preview != nullptr ? preview->GetModelCount() : 0u, c.models);
        // An owner kind of 0 means that nobody holds the front end's model scene any more.
        EXPECT_EQ(frontEnd.GetActiveOwnerKind(),
                  c.preview ? TransitionControlForm::kActiveOwner : 0);
    }
    // The forms go while the input road is still open and the view and front end they were given
    // still exist.
    manager.reset();
    testsupport::CloseUIInputRoad("mainmenubackgroundtest");
}
}  // namespace
