// The form manager on its own movie description: the start screen, the first screen and one
// animated transition, run by the UI runtime.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
// Adds nothing to its base: the test only needs an object whose address it can recognise when it
// reaches the new screen.
struct ScreenData : BaseForm::InitInfoData
{
};

// Each id makes a distinct type, so a dynamic_cast to Screen<kOptions> cannot match the main
// menu's screen. The argument must be an array with static storage, such as the constants below; a
// string literal is not allowed there.
template <const char* Id>
class Screen : public BaseForm
{
public:
    static constexpr const char* kFormId = Id;
    explicit Screen(SFMovie* movie) : BaseForm(movie) {}
    // Keeps the request's handle so the test can compare its pointer after the transition call has
    // returned.
    void Initialize(const ChildRequest& request) override { data = request.initData; }
    InitDataHandle data;
};

constexpr char kMainMenu[] = "main_menu";
constexpr char kOptions[] = "test_options";  // a test screen, not the program's form

TEST(FrontEndMovie, ShowsTheFirstScreenThenAnimatesToTheNext)
{
    GFxMovieData data;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/front_end_fullscreen_display.uid",
        data, error))
        << error;
    // The description is moved into the definition, so data must not be read after this.
    GFxPtr<GFxMovieDef> definition(GFxMakeMovieDef(
        std::make_shared<const GFxMovieData>(std::move(data)), "front_end_fullscreen_display.uid"));
    ASSERT_TRUE(definition);
    GFxPtr<GFxMovieView> view(definition->CreateInstance(true));
    ASSERT_TRUE(view);

    SFMovieManager::Create();
    {
        // The inner scope ends the form manager's life before SFMovieManager::Destroy runs below.
        FormManager manager(view.Get());
        manager.RegisterFactory(std::make_unique<FactoryT<Screen<kMainMenu>>>());
        manager.RegisterFactory(std::make_unique<FactoryT<Screen<kOptions>>>());

        manager.SetStartScreen(kMainMenu);
        // The cast gives null both for a missing form and for one of another type, so the one
        // assertion covers both.
        auto* transition =
            dynamic_cast<TransitionControlForm*>(manager.FindForm(TransitionControlForm::kFormId));
        ASSERT_NE(transition, nullptr);
        EXPECT_EQ(transition->GetClipPath(), "_root.transition");

        TransitionToScreen(kMainMenu);
        BaseForm* menu = manager.FindForm(kMainMenu);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->GetParent(), transition);
        // The first screen appears at once, with no frame advanced.
        EXPECT_FALSE(IsInScreenTransition());

        auto* sent = new ScreenData;
        TransitionToScreenWithCallback(kOptions, sent);
        EXPECT_TRUE(IsInScreenTransition());
        EXPECT_FALSE(SFMovieManager::Instance()->IsInputEnabled());
        EXPECT_EQ(manager.FindForm(kMainMenu), nullptr);  // replaced in its panel
        auto* options = dynamic_cast<Screen<kOptions>*>(manager.FindForm(kOptions));
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(options->GetClipPath(), "_root.transition.screen");
        EXPECT_EQ(options->data.get(), sent);

        // At most 20 frames of 1/30 s, about 0.67 s of movie time. A transition that never ends
        // leaves the loop at the limit and fails the next check instead of hanging.
        for (int frame = 0; frame < 20 && IsInScreenTransition(); ++frame)
        {
            view->Advance(1.0f / 30.0f);
        }
        EXPECT_FALSE(IsInScreenTransition());
        EXPECT_TRUE(SFMovieManager::Instance()->IsInputEnabled());
    }
    SFMovieManager::Destroy();
}
}  // namespace
