// The army painter's picture on the GL device (llvmpipe), 1024 x 768: its movie played by the
// runtime, its preview stage showing a squad of a small blueprint database, a chapter
// randomised by the random button, drawn and read back. Skipped with the reason when there is
// no EGL device.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/window.h"
#include "engine/prismel/device.h"
#include "engine/prismel/devicetypes.h"
#include "engine/prismel/pngfile.h"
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
constexpr int32_t kImageCentreX = 32 + 220;
constexpr int32_t kImageCentreY = 96 + 280;

using testsupport::Near;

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
        GFxPtr<GFxMovieDef> definition(
            SFMovieLoader::CreateMovieDef("ui/movies/front_end/army_painter"));
        ASSERT_TRUE(definition);
        m_view = GFxPtr<GFxMovieView>(definition->CreateInstance(true));
        ASSERT_TRUE(m_view);
        testsupport::ShowWholeFrame(*m_view, kWidth, kHeight);
    }
    void TearDown() override
    {
        m_painter.reset();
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

    void Draw()
    {
        pm::Device& device = *pm::Device::Instance();
        ASSERT_TRUE(device.BeginScene());
        device.Clear(pm::kClearColour | pm::kClearDepth, kClearColour, 1.0f, 0);
        m_view->Advance(1.0f / 30.0f, 2);
        m_view->Display();
        device.EndScene();
        m_frame = device.GrabScreen();
        ASSERT_NE(m_frame, nullptr);
        ASSERT_EQ(m_frame->width, kWidth);
        ASSERT_EQ(m_frame->height, kHeight);
    }
    uint32_t At(int32_t x, int32_t y) const
    {
        return m_frame->pixels[static_cast<size_t>(kHeight - 1 - y) * kWidth + x];
    }

    bool m_deviceStarted = false;
    stagetest::StageBlueprints m_blueprints;
    stagetest::RecordingFactory m_factory;
    GFxPtr<SFFontGlue> m_glyphs;
    GFxPtr<SFRenderer> m_renderer;
    GFxPtr<GFxMovieView> m_view;
    std::unique_ptr<ArmyPainter> m_painter;
    std::unique_ptr<pm::Device::FrameGrab> m_frame;
};

// Randomised, the user's chapter paints the preview's trooper: the stage's figure at the
// centre of the preview clip shows the chapter's first paint; the backdrop shows around it.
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
    race.painterUnits = {{stagetest::StageBlueprints::Squad("sbps\\solo"), u"Trooper"}};
    data.races = {race};
    m_painter = std::make_unique<ArmyPainter>(m_view.Get(), std::move(data));
    m_painter->CreateWidgets();
    m_painter->SetRace(ArmyPainter::kEditableRace);
    m_painter->SetVisible(false);
    m_painter->SetVisible(true);
    ASSERT_TRUE(m_painter->GetPreview().IsRendered());
    // The trooper stands on the stage (each chapter applied shows him anew).
    ASSERT_FALSE(m_factory.logs.empty());
    EXPECT_EQ(std::count_if(m_factory.logs.begin(), m_factory.logs.end(),
                            [](const auto& log) { return !log->destroyed; }),
              1);

    m_painter->OnClick(m_painter->FindWidget("/heroes_mc/random_btn"), 0);
    EXPECT_EQ(m_painter->GetRandomDrawCount(), 6u);
    const Chapter& chapter = m_painter->GetChapter();
    const TeamColourInfo paint = TeamColourManager::Instance()->GetPaint(chapter.paintIndex[0]);
    const uint32_t expected = 0xFF000000u | static_cast<uint32_t>(paint.teamColour[0]) << 16 |
                              static_cast<uint32_t>(paint.teamColour[1]) << 8 |
                              static_cast<uint32_t>(paint.teamColour[2]);
    m_painter->OnUpdate(1.0f / 30.0f);
    Draw();
    EXPECT_TRUE(Near(At(kImageCentreX, kImageCentreY), expected, 3))
        << std::hex << At(kImageCentreX, kImageCentreY) << " " << expected;
    // Near the clip's corner the stage's backdrop shows.
    EXPECT_TRUE(Near(At(36, 100), FrontEndModelScene::kBackdropColour, 3))
        << std::hex << At(36, 100);

    std::vector<uint32_t> rows(m_frame->pixels.size());
    for (int32_t y = 0; y < kHeight; ++y)
    {
        std::copy_n(m_frame->pixels.begin() + static_cast<ptrdiff_t>(kHeight - 1 - y) * kWidth,
                    kWidth, rows.begin() + static_cast<ptrdiff_t>(y) * kWidth);
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / "army_painter_randomised.png").string();
    ASSERT_TRUE(pm::WritePNG(path, rows.data(), kWidth, kHeight));
    const std::string bytes = testsupport::ReadFile(path);
    const std::optional<pm::PNGImage> image =
        pm::ReadPNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(Near(image->pixels[static_cast<size_t>(kImageCentreY) * kWidth + kImageCentreX],
                     expected, 3));
}
}  // namespace
