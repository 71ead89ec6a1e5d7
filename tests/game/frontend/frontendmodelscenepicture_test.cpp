// The front-end stage drawn for real: the sample warden through the visualisation's animator
// visuals into the front-end scene's render texture (OpenGL through EGL on the software
// rasteriser), lit by the main menu's atmosphere, read back by RenderToImage. Skipped without an
// EGL device.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/util/dictionary.h"
#include "engine/util/resource/warehouse.h"
#include "frontendmodelscenepicturesupport.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelscene.h"
#include "game/game/src/frontend/scaleformfrontend/frontendvis.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/simvis/simvis.h"
#include "game/viz/vizmanager.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/cameramanager.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/renderanim.h"
#include "support/renderdevice.h"
#include "support/tracecapture.h"
#include "support/uipicture.h"

namespace
{
constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;
constexpr const char* kSampleSource = "stage-picture-sample";

class StagePictureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kSampleSource, AFL2_SAMPLE_DATA, 0));
        m_alias = true;
        AFL2_REQUIRE_GL(kWidth, kHeight);
        m_device = true;
        std::string error;
        ASSERT_TRUE(m_renderer.Start(error)) << error;
        m_vis = m_renderer.vis.get();
        m_environment = m_renderer.environment.get();
        TeamColourManager::Create();
        TeamColourManager::Instance()->LoadConfiguration(
            TeamColourManager::kPaintsPath, TeamColourManager::kChaptersPath,
            [](std::string_view) { return uint8_t{0}; });
        ASSERT_GE(TeamColourManager::Instance()->GetPaintCount(), 2u);
    }
    void TearDown() override
    {
        m_stage.reset();
        m_renderer.Stop();
        TeamColourManager::Destroy();
        if (m_device)
        {
            testsupport::StopTestDevice();
        }
        if (m_alias)
        {
            fs::FilePath::RemoveAlias("DATA", kSampleSource);
        }
    }

    // A main-menu stage over the scene with one warden, set up and stepped a few frames.
    FrontEndModelScene& Stage(const Chapter* chapter)
    {
        m_vis->Setup(kWidth, kHeight);
        m_stage = std::make_unique<FrontEndModelScene>(kWidth, kHeight);
        m_stage->SetRenderView(m_vis);
        m_stage->Load(Dictionary::Instance().GetKey("main_menu"), "ui\\movies\\front_end\\x");
        m_stage->SetChapter(chapter);
        EXPECT_EQ(m_stage->AddModel(nullptr, stagetest::kSampleWarden, {}, true), 0);
        m_stage->RandomiseVariations(0);
        for (int frame = 0; frame < 3; ++frame)
        {
            m_stage->Update(1.0f / 30.0f);
            m_renderer.Frame(1.0f / 30.0f);
        }
        return *m_stage;
    }

    static uint32_t At(const std::vector<uint32_t>& pixels, int32_t x, int32_t y)
    {
        return pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
    }

    bool m_alias = false;
    bool m_device = false;
    stagetest::StageRenderer m_renderer;
    FrontEndVis* m_vis = nullptr;
    WorldVisContext* m_environment = nullptr;
    std::unique_ptr<FrontEndModelScene> m_stage;
};

// The paint of the palette nearest the colour (the sum of the channel differences).
int32_t NearestPaint(uint32_t colour)
{
    const TeamColourManager& colours = *TeamColourManager::Instance();
    int32_t best = -1;
    int bestDistance = 0;
    for (size_t i = 0; i < colours.GetPaintCount(); ++i)
    {
        const TeamColourInfo paint = colours.GetPaint(static_cast<int32_t>(i));
        int distance = 0;
        for (int c = 0; c < 3; ++c)
        {
            distance += std::abs(testsupport::Channel(colour, 16 - 8 * c) -
                                 static_cast<int>(paint.teamColour[c]));
        }
        if (best < 0 || distance < bestDistance)
        {
            best = static_cast<int32_t>(i);
            bestDistance = distance;
        }
    }
    return best;
}

uint32_t PaintColour(int32_t index)
{
    const TeamColourInfo paint = TeamColourManager::Instance()->GetPaint(index);
    return 0xFF000000u | (static_cast<uint32_t>(paint.teamColour[0]) << 16) |
           (static_cast<uint32_t>(paint.teamColour[1]) << 8) |
           static_cast<uint32_t>(paint.teamColour[2]);
}
}  // namespace

// Lit by the main menu's atmosphere (its sun also lights the shadow views), the warden stands in
// the middle of the picture in the chapter's first paint, over the backdrop colour.
TEST_F(StagePictureTest, TheModelShowsTheChaptersFirstPaintAtItsCentreOverTheBackdrop)
{
    struct Case
    {
        int32_t paint;
        const char* name;
    };
    const Case cases[] = {{1, "deep_blue"}, {0, "ember_red"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture traces;
        Chapter chapter;
        chapter.paintIndex[0] = c.paint;
        FrontEndModelScene& stage = Stage(&chapter);
        ASSERT_NE(LightManager::Instance()->GetDirectionalLight(), nullptr);
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(stage.RenderToImage(pixels));
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
        int32_t x = 0;
        int32_t y = 0;
        ASSERT_TRUE(stage.GetModelCentre(0, x, y));
        ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << x << "," << y;
        const uint32_t centre = At(pixels, x, y);
        EXPECT_EQ(NearestPaint(centre), c.paint) << std::hex << centre;
        EXPECT_TRUE(testsupport::Near(centre, PaintColour(c.paint), 56)) << std::hex << centre;
        // Lit, not black: the shaded paint keeps most of its brightness.
        EXPECT_GT(testsupport::Channel(centre, 16) + testsupport::Channel(centre, 8) +
                      testsupport::Channel(centre, 0),
                  60);
        // The backdrop at the corners and beside the figure.
        for (const auto& [bx, by] : {std::pair{1, 1}, std::pair{kWidth - 2, kHeight - 2},
                                     std::pair{x - kWidth / 3, y}, std::pair{x + kWidth / 3, y}})
        {
            EXPECT_TRUE(testsupport::Near(At(pixels, bx, by), FrontEndVis::kBackdropColour, 2))
                << bx << "," << by << " " << std::hex << At(pixels, bx, by);
        }
        EXPECT_EQ(traces.Count("Light source for shadows is invalid"), 0u);
        EXPECT_EQ(traces.Count("could not be applied"), 0u);
    }
}

// The screens' UI-model atmosphere is a preset: applying it by name to a slot works.
TEST_F(StagePictureTest, TheUIModelAtmosphereAppliesByName)
{
    m_vis->Setup(kWidth, kHeight);
    EXPECT_TRUE(m_vis->ApplyAtmosphere(FrontEndVis::kPIPSlot, "frontend_day"));
    EXPECT_TRUE(m_vis->GetScene(FrontEndVis::kPIPSlot)->atmosphereValid);
}

// A screen without an atmosphere preset, or with one that cannot be read (traced), gets the
// stage light: a sun the views and their shadows can use.
TEST_F(StagePictureTest, WithoutAPresetTheStageLightIsUsed)
{
    struct Case
    {
        const char* table;
        size_t traced;
    };
    const Case cases[] = {
        {"ui_models = { main_menu = { default = { model = 'x' } } }", 0},
        {"ui_models = { main_menu = { default = { atmosphere = 'no_such_preset' } } }", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        testsupport::TraceCapture traces;
        ASSERT_TRUE(m_vis->GetUIModels().LoadText(c.table, "table"));
        m_vis->Setup(kWidth, kHeight);
        EXPECT_TRUE(m_vis->LightScreen(Dictionary::Instance().GetKey("main_menu")));
        ASSERT_NE(LightManager::Instance()->GetDirectionalLight(), nullptr);
        float heading = 0.0f;
        float pitch = 0.0f;
        m_environment->GetAtmosphere()->GetSunDirection(heading, pitch);
        EXPECT_FLOAT_EQ(heading, FrontEndVis::kStageSunHeading);
        EXPECT_FLOAT_EQ(pitch, FrontEndVis::kStageSunPitch);
        EXPECT_EQ(traces.Count("could not be applied: the stage light instead"), c.traced);
        EXPECT_TRUE(m_vis->GetScene(FrontEndVis::kPIPSlot)->atmosphereValid);
    }
    // A stage without a scene of its own draws in the front end's, the one made last.
    EXPECT_EQ(FrontEndModelScene(1, 1).GetRenderView(), m_vis);
    {
        FrontEndVis bare(nullptr);
        EXPECT_FALSE(bare.LightScreen(Dictionary::Instance().GetKey("main_menu")));
        EXPECT_EQ(FrontEndModelScene(1, 1).GetRenderView(), &bare);
    }
    EXPECT_EQ(FrontEndModelScene(1, 1).GetRenderView(), nullptr);
}
