/*
 * Runs single loader steps by hand and checks the result each one reports, then tries the
 * front-end sound helper with and without the audio library. The steps act on process-wide objects
 * such as the minimap blip set and the shadow settings, so the first test asserts that no blip set
 * or effects manager exists before it starts, and it destroys the blip set it made. The sound
 * tests are split because one needs the library uninitialized, while the other takes its set-up
 * from the shared audio fixture.
 */
#include "game/game/src/gameobj/gameobjloader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "frontendaudiotest.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/viz/minimapblipset.h"
#include "shared/fx/fxmanager.h"
#include "shared/renderanim/shadowmapsettings.h"

namespace
{
TEST(GameObjLoaderSteps, EachStepReportsWhetherItDidItsWork)
{
    ASSERT_EQ(GetMiniMapBlipSet(), nullptr);
    ASSERT_EQ(FXManager::Instance(), nullptr);
    auto miniMap = GameObjLoader::LoaderMiniMapManager();
    struct Case
    {
        const char* name;
        InitList::Entry& step;
        InitList::LoadResult result;
    };
    auto secondMiniMap = GameObjLoader::LoaderMiniMapManager();
    auto effects = GameObjLoader::LoaderFXTexturePack();
    auto shadows = GameObjLoader::LoaderResetShadowSettings();
    int passes = 0;
    auto preDisplay = GameObjLoader::LoaderPreDisplay([&passes] { ++passes; });
    // The order counts: the second minimap step fails only because the first has already made the
    // blip set.
    const Case cases[] = {
        {"first minimap", *miniMap, InitList::Done},
        {"second minimap", *secondMiniMap, InitList::Failed},
        {"no effects manager", *effects, InitList::Failed},
        {"shadow settings", *shadows, InitList::Done},
        {"pre-display", *preDisplay, InitList::Done},
    };
    MiniMapBlipSet* first = nullptr;
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.step.Load(), c.result) << c.name;
        if (first == nullptr)
        {
            first = GetMiniMapBlipSet();
        }
    }
    // The second load left the first blip set alone.
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(GetMiniMapBlipSet(), first);
    EXPECT_EQ(passes, 1);
    DestroyMiniMapBlipSet();
}

TEST(GameObjLoaderSteps, TheShadowStepResetsTheObjectTheAccessorGives)
{
    ShadowMapSettings* settings = GetShadowMapSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(GetShadowMapSettings(), settings);
    const float depth = settings->GetEffectiveDepthBias(ShadowMapManager::kNearMap);
    // Moves the bias off its starting value first; otherwise the check after the step would also
    // pass for a step that did nothing.
    settings->SetDepthBias(ShadowMapManager::kNearMap, depth + 0.5f);
    EXPECT_NE(settings->GetEffectiveDepthBias(ShadowMapManager::kNearMap), depth);
    EXPECT_EQ(GameObjLoader::LoaderResetShadowSettings()->Load(), InitList::Done);
    EXPECT_FLOAT_EQ(settings->GetEffectiveDepthBias(ShadowMapManager::kNearMap), depth);
    ShadowMapManager::Destroy();
}

TEST(NamedFrontEndSound, FalseForANullNameOrWithoutTheAudioLibrary)
{
    ASSERT_FALSE(murmel::initialized());
    // With the front end reported as present, the false result below comes from the uninitialized
    // library and not from this rule.
    SetFrontEndPresentRule([] { return true; });
    EXPECT_FALSE(PlayNamedFrontEndSound("ui/fe/x_x_ui_button_click"));
    SetFrontEndPresentRule(nullptr);
}

class NamedFrontEndSoundTest : public formtest::FrontEndAudioTest
{
};

TEST_F(NamedFrontEndSoundTest, PlaysTheNameOnceAndANullNameNothing)
{
    EXPECT_FALSE(PlayNamedFrontEndSound(nullptr));
    EXPECT_TRUE(PlayNamedFrontEndSound("ui/fe/x_x_ui_button_click"));
    EXPECT_EQ(murmel::getPlayCount("ui/fe/x_x_ui_button_click"), 1);
}
}  // namespace
