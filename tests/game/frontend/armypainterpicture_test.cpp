// The army painter's picture on the GL device (llvmpipe), 1024 x 768: its movie played by the
// runtime, its preview stage showing a squad of a small blueprint database, a chapter
// randomised by the random button, drawn and read back. Skipped with the reason when there is
// no EGL device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/window.h"
#include "engine/prismel/device.h"
#include "engine/prismel/devicetypes.h"
#include "engine/prismel/pngfile.h"
#include "frontendmodelscenepicturesupport.h"
#include "frontendmodelscenetestsupport.h"
#include "game/game/src/frontend/scaleformfrontend/forms/armypainter.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/simulation/propertybags/factionraceids.h"
#include "game/scaleform/sffontglue.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfrenderer.h"
#include "kits/gfx/gfx.h"
#include "shared/userinterfaceproxies/renderproxy.h"
#include "support/tempfolder.h"
#include "support/uipicture.h"

namespace
{
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr uint32_t kClearColour = 0xFF202020u;
constexpr const char* kSource = "armypainterpicture";
constexpr uint8_t kRace = 0;  // "ordovar" of the sample paints' badges
// The preview's clip "/image" of the description: 440 x 560 at (32, 96).
constexpr int32_t kImageX = 32;
constexpr int32_t kImageY = 96;
constexpr int32_t kImageWidth = 440;
constexpr int32_t kImageHeight = 560;

using testsupport::Channel;
using testsupport::Near;

uint32_t PaintColour(int32_t index)
{
    const TeamColourInfo paint = TeamColourManager::Instance()->GetPaint(index);
    return 0xFF000000u | static_cast<uint32_t>(paint.teamColour[0]) << 16 |
           static_cast<uint32_t>(paint.teamColour[1]) << 8 |
           static_cast<uint32_t>(paint.teamColour[2]);
}

// How far a lit pixel is from a paint: the paint darkened or brightened as the light does (0.3
// to 1.2 of it) that comes nearest to the pixel, as the root mean square of the three channels.
double LitDistance(uint32_t pixel, uint32_t paint)
{
    double dot = 0.0;
    double square = 0.0;
    for (const int shift : {16, 8, 0})
    {
        dot += static_cast<double>(Channel(pixel, shift)) * Channel(paint, shift);
        square += static_cast<double>(Channel(paint, shift)) * Channel(paint, shift);
    }
    const double light = std::clamp(square > 0.0 ? dot / square : 0.0, 0.3, 1.2);
    double distance = 0.0;
    for (const int shift : {16, 8, 0})
    {
        const double d = Channel(pixel, shift) - light * Channel(paint, shift);
        distance += d * d;
    }
    return std::sqrt(distance / 3.0);
}

// The paint a lit pixel shows: the nearest by LitDistance.
int32_t LitPaintOf(uint32_t pixel)
{
    int32_t best = -1;
    double bestDistance = 0.0;
    const auto count = static_cast<int32_t>(TeamColourManager::Instance()->GetPaintCount());
    for (int32_t index = 0; index < count; ++index)
    {
        const double distance = LitDistance(pixel, PaintColour(index));
        if (best < 0 || distance < bestDistance)
        {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

uint8_t SampleRace(std::string_view name)
{
    return name == "ordovar" ? kRace : TeamColourManager::kUnknownRace;
}

class ArmyPainterPictureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kSource, AFL2_SAMPLE_DATA, 0));
        AFL2_REQUIRE_GL_THREADS("2", kWidth, kHeight);
        ASSERT_TRUE(Plat::Window::SetClientSize(kWidth, kHeight));
        m_deviceStarted = true;
        std::string stageError;
        ASSERT_TRUE(m_stage.Start(stageError)) << stageError;
        std::string error;
        ASSERT_TRUE(
            Localizer::ResLoad(std::string(AFL2_SAMPLE_DATA) + "/../Locale/english", &error))
            << error;
        RenderProxy::Init();
        ASSERT_TRUE(testsupport::CreateDescriptionLoader(m_glyphs, m_renderer));
        ASSERT_TRUE(m_blueprints.IsLoaded()) << m_blueprints.Errors();
        FactionRaceIds::Set("nethrax_ordovars", kRace);
        TeamColourManager::Create();
        const std::string config = std::string(AFL2_SAMPLE_DATA) + "/config/";
        TeamColourManager::Instance()->LoadConfiguration(
            config + "armyPainterColours.lua", config + "defaultChapterColours.lua", &SampleRace);
        ASSERT_EQ(TeamColourManager::Instance()->GetPaintCount(), 5u);
        m_view =
            testsupport::OpenWholeFrameView("ui/movies/front_end/army_painter", kWidth, kHeight);
        ASSERT_TRUE(m_view) << "ui/movies/front_end/army_painter";
    }
    void TearDown() override
    {
        m_painter.reset();
        m_stage.Stop();
        m_view.Reset();
        TeamColourManager::Destroy();
        FactionRaceIds::Reset();
        SFMovieLoader::Destroy();
        m_renderer.Reset();
        m_glyphs.Reset();
        if (m_deviceStarted)
        {
            RenderProxy::Shutdown();
            Localizer::ResUnload();
        }
        pm::Device::Shutdown();
        fs::FilePath::RemoveAlias("DATA", kSource);
    }

    void Draw() { testsupport::DrawViewFrame(*m_view, kClearColour, kWidth, kHeight, m_frame); }
    uint32_t At(int32_t x, int32_t y) const { return testsupport::PixelAt(*m_frame, x, y); }

    bool m_deviceStarted = false;
    stagetest::StageBlueprints m_blueprints;
    stagetest::StageRenderer m_stage;
    GFxPtr<SFFontGlue> m_glyphs;
    GFxPtr<SFRenderer> m_renderer;
    GFxPtr<GFxMovieView> m_view;
    std::unique_ptr<ArmyPainter> m_painter;
    std::unique_ptr<pm::Device::FrameGrab> m_frame;
};

// Randomised, the user's chapter paints the preview's unit: drawn by the stage, lit, the unit
// shows the chapter's first paint at its projected centre; the backdrop shows around it.
TEST_F(ArmyPainterPictureTest, ARandomisedChapterPaintsThePreviewsUnit)
{
    ArmyPainterData data = ArmyPainterData::FromTeamColours(*TeamColourManager::Instance());
    Chapter mine;
    mine.keyName = u"Mine";
    mine.SetUsableRace(kRace);
    mine.armyPainterVisibility = true;
    data.userChapters[kRace] = {mine};
    FrontEndRace race;
    race.raceId = kRace;
    race.displayName = u"Ordovar";
    race.painterUnits = {{stagetest::StageBlueprints::Squad("sbps\\warden"), u"Warden"}};
    data.races = {race};
    m_painter = std::make_unique<ArmyPainter>(m_view.Get(), std::move(data));
    m_painter->CreateWidgets();
    m_painter->SetRace(ArmyPainter::kEditableRace);
    m_painter->SetVisible(false);
    m_painter->SetVisible(true);
    ASSERT_TRUE(m_painter->GetPreview().IsRendered());

    m_painter->OnClick(m_painter->FindWidget("/heroes_mc/random_btn"), 0);
    EXPECT_EQ(m_painter->GetRandomDrawCount(), 6u);
    const Chapter& chapter = m_painter->GetChapter();
    const int32_t paint = chapter.paintIndex[0];
    for (int frame = 0; frame < 3; ++frame)
    {
        m_stage.Frame(1.0f / 30.0f);
        m_painter->OnUpdate(1.0f / 30.0f);
    }
    Draw();
    // The unit's centre projected by the stage's camera, in the clip the stage's picture fills.
    const FrontEndModelScene* scene = m_painter->GetScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetModelCount(), 1u);  // each chapter applied shows the unit anew
    ASSERT_GT(scene->GetWidth(), 0);
    ASSERT_GT(scene->GetHeight(), 0);
    int32_t modelX = 0;
    int32_t modelY = 0;
    ASSERT_TRUE(scene->GetModelCentre(0, modelX, modelY));
    const int32_t x = kImageX + modelX * kImageWidth / scene->GetWidth();
    const int32_t y = kImageY + modelY * kImageHeight / scene->GetHeight();
    ASSERT_TRUE(x > kImageX && x < kImageX + kImageWidth && y > kImageY &&
                y < kImageY + kImageHeight)
        << x << "," << y;
    const uint32_t centre = At(x, y);
    EXPECT_EQ(LitPaintOf(centre), paint) << std::hex << centre;
    // The light shades the paint (by about 0.7) and tints it a little.
    EXPECT_LT(LitDistance(centre, PaintColour(paint)), 24.0) << std::hex << centre;
    EXPECT_FALSE(Near(centre, FrontEndModelScene::kBackdropColour, 3)) << std::hex << centre;
    // Beside the unit and near the clip's corner the stage's backdrop shows.
    for (const auto& [bx, by] :
         {std::pair{kImageX + 4, kImageY + 4}, std::pair{x - kImageWidth / 3, y},
          std::pair{x + kImageWidth / 3, y}})
    {
        EXPECT_TRUE(Near(At(bx, by), FrontEndModelScene::kBackdropColour, 3))
            << bx << "," << by << " " << std::hex << At(bx, by);
    }

    const std::string path =
        (std::filesystem::temp_directory_path() / "army_painter_randomised.png").string();
    ASSERT_TRUE(testsupport::WriteFramePNG(*m_frame, path));
    const std::string bytes = testsupport::ReadFile(path);
    const std::optional<pm::PNGImage> image =
        pm::ReadPNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(
        Near(image->pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)], centre, 1));
}
}  // namespace
