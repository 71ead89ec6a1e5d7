// The options screen's picture on the GL device (llvmpipe), 1024 x 768: its movie played by the
// runtime, filled by the options logic from the settings store, drawn and read back. Skipped
// with the reason when there is no EGL device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/pngfile.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/game/src/frontend/scaleformfrontend/optionssettings.h"
#include "game/scaleform/sffontglue.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfrenderer.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/userinterfaceproxies/renderproxy.h"
#include "support/uipicture.h"

namespace
{
// The device, the view and the read-back frame share this one size. The pixel loops below compute
// indexes as row times kWidth plus x, so a view opened at another size would make them compare the
// wrong pixels.
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr uint32_t kClearColour = 0xFF202020u;
constexpr const char* kSource = "optionspicture";

// The options movie's colours and the preset drop-down's box, as its description gives them.
constexpr uint32_t kDropDownFill = 0xFF1B3F66u;
// Label and fill are far apart in each colour channel: 242 against 27, 63 and 102. That gap is
// what lets the wide tolerance in LabelPixelsInTheBox still tell text from background.
constexpr uint32_t kLabelText = 0xFFF2F2F2u;
constexpr uint32_t kButtonUp = 0xFF2F6FB0u;
// The box is 240 x 40 pixels. Right and bottom are exclusive: column 632 and row 260 already lie
// outside, so loops and range checks use "<" for them.
constexpr int32_t kBoxLeft = 392;
constexpr int32_t kBoxTop = 220;
constexpr int32_t kBoxRight = 632;
constexpr int32_t kBoxBottom = 260;

using testsupport::Channel;
using testsupport::Near;

// Passes the control calls on to the movie through its base and drops only the sounds, so the
// tests need no sound system. The inherited constructor takes a callable that returns the movie.
class NullSounds : public OptionsMovieSink
{
public:
    using OptionsMovieSink::OptionsMovieSink;
    void PlaySound(int32_t /*index*/) override {}
};

class OptionsPictureTest : public ::testing::Test
{
protected:
    // The data alias comes first and the view last, because the view needs the device, the texts,
    // the settings and the loader in place. A failed ASSERT leaves the function at once, so later
    // steps can rely on the earlier ones.
    void SetUp() override
    {
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kSource, AFL2_SAMPLE_DATA, 0));
        AFL2_REQUIRE_GL_THREADS("2", kWidth, kHeight);
        // Reached only when the macro above did not skip the test. GoogleTest calls TearDown even
        // after a skip in SetUp, and this flag tells it whether the proxy, the settings and the
        // texts are to be shut down.
        m_deviceStarted = true;
        std::string error;
        ASSERT_TRUE(
            Localizer::ResLoad(std::string(AFL2_SAMPLE_DATA) + "/../Locale/english", &error))
            << error;
        SystemConfig::Initialize();
        RenderProxy::Init();
        ASSERT_TRUE(testsupport::CreateDescriptionLoader(m_glyphs, m_renderer));
        m_view =
            testsupport::OpenWholeFrameView("ui/movies/front_end/options_form", kWidth, kHeight);
        ASSERT_TRUE(m_view) << "ui/movies/front_end/options_form";
        m_movie = std::make_unique<SFMovie>(m_view.Get(), "ui/movies/front_end/options_form");
    }
    void TearDown() override
    {
        // Releases in the reverse order of SetUp. The SFMovie was built on the raw pointer from
        // m_view, so it has to go before the view, and the view before the loader, the renderer
        // and the glyphs.
        m_movie.reset();
        m_view.Reset();
        SFMovieLoader::Destroy();
        m_renderer.Reset();
        m_glyphs.Reset();
        if (m_deviceStarted)
        {
            RenderProxy::Shutdown();
            SystemConfig::Shutdown();
            Localizer::ResUnload();
        }
        pm::Device::Shutdown();
        fs::FilePath::RemoveAlias("DATA", kSource);
    }

    // Replaces the contents of m_frame. A test that compares two pictures has to copy the pixels
    // of the first before it calls this again.
    void Draw() { testsupport::DrawViewFrame(*m_view, kClearColour, kWidth, kHeight, m_frame); }
    // Coordinates count from the top left of the screen. Draw must have run before, since m_frame
    // is empty until then.
    uint32_t At(int32_t x, int32_t y) const { return testsupport::PixelAt(*m_frame, x, y); }
    // Pixels of the label's colour inside the preset box.
    int LabelPixelsInTheBox() const
    {
        int count = 0;
        for (int32_t y = kBoxTop; y < kBoxBottom; ++y)
        {
            for (int32_t x = kBoxLeft; x < kBoxRight; ++x)
            {
                // The tolerance of 60 also counts glyph edges that are slightly blended with the
                // fill, while the plain fill stays out.
                count += Near(At(x, y), kLabelText, 60) ? 1 : 0;
            }
        }
        return count;
    }

    bool m_deviceStarted = false;
    GFxPtr<SFFontGlue> m_glyphs;
    GFxPtr<SFRenderer> m_renderer;
    GFxPtr<GFxMovieView> m_view;
    std::unique_ptr<SFMovie> m_movie;
    std::unique_ptr<pm::Device::FrameGrab> m_frame;
};

// Empty before the logic fills it; after, the preset box shows the recognised preset's text
// on its own colour, with the preset buttons below it.
TEST_F(OptionsPictureTest, ThePresetDropDownShowsTheRecognisedPreset)
{
    Draw();
    // The probe point (396, 224) is four pixels in from the box's corner, away from its edge. The
    // values are streamed in hex so that a failure shows the colour's channels.
    EXPECT_TRUE(Near(At(kBoxLeft + 4, kBoxTop + 4), kDropDownFill, 2))
        << std::hex << At(kBoxLeft + 4, kBoxTop + 4);
    EXPECT_EQ(LabelPixelsInTheBox(), 0);

    for (const GraphicsSettingSpec& setting : OptionsTable::GraphicsSettings())
    {
        // Writes straight into the store, as if the user had saved this preset earlier. It has to
        // happen before PopulateOptionControls, which reads the store.
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey(setting.key),
                                            setting.presets[3]);
    }
    NullSounds sink([this] { return m_movie.get(); });
    OptionsSettings::Environment environment;
    OptionsSettings settings(sink, environment);
    settings.PopulateOptionControls();
    // Stops here if the logic chose another entry, because the pixel checks below would then say
    // nothing about the drawing.
    ASSERT_EQ(settings.GetSelection(OptionsTable::kGraphicsPresetDropDown), 3);
    Draw();
    // Only a lower bound on the text's pixels: the exact number depends on how the glyphs are
    // rasterised.
    EXPECT_GT(LabelPixelsInTheBox(), 30);
    EXPECT_TRUE(Near(At(kBoxLeft + 4, kBoxTop + 4), kDropDownFill, 2))
        << std::hex << At(kBoxLeft + 4, kBoxTop + 4);
    EXPECT_TRUE(Near(At(516, 274), kButtonUp, 2)) << std::hex << At(516, 274);  // "/preset_2"

    // A change makes it custom: another text in the same box.
    std::vector<uint32_t> before(m_frame->pixels.begin(), m_frame->pixels.end());
    // Drop-down 12 is the shadows row. Preset 3 had put it on value 3, so entry 0 breaks the match
    // with that preset while the other rows still agree.
    settings.OnSelectDropDownItem(12, 0);
    ASSERT_EQ(settings.GetSelection(OptionsTable::kGraphicsPresetDropDown),
              OptionsTable::kCustomEntry);
    Draw();
    EXPECT_GT(LabelPixelsInTheBox(), 30);
    int changedInside = 0;
    int changedOutside = 0;
    for (int32_t y = 0; y < kHeight; ++y)
    {
        for (int32_t x = 0; x < kWidth; ++x)
        {
            // The frame holds its bottom row first, while y counts from the top. Row y = 0 is
            // therefore read from row 767, starting at index 767 x 1024 = 785408, and y = 767 from
            // index 0.
            const size_t at = static_cast<size_t>(kHeight - 1 - y) * kWidth + x;
            if (m_frame->pixels[at] == before[at])
            {
                continue;
            }
            const bool inPresetBox =
                x >= kBoxLeft && x < kBoxRight && y >= kBoxTop && y < kBoxBottom;
            // The shadows box (392, 340, 240 x 40) shows its new entry too.
            const bool inShadowsBox = x >= 392 && x < 632 && y >= 340 && y < 380;
            // Both boxes are expected to change, so they feed the same count. Only a pixel that
            // lies in neither of them counts as outside.
            ++(inPresetBox ? changedInside : (inShadowsBox ? changedInside : changedOutside));
        }
    }
    EXPECT_GT(changedInside, 0);
    EXPECT_EQ(changedOutside, 0);

    // The picture after the change as a PNG, read back whole: the custom preset's label in the
    // box, top row first.
    std::vector<uint32_t> rows(m_frame->pixels.size());
    for (int32_t y = 0; y < kHeight; ++y)
    {
        // Turns the picture over row by row: output row 0 comes from frame row 767. The PNG
        // functions get the top row first.
        std::copy_n(m_frame->pixels.begin() + static_cast<ptrdiff_t>(kHeight - 1 - y) * kWidth,
                    kWidth, rows.begin() + static_cast<ptrdiff_t>(y) * kWidth);
    }
    const std::vector<uint8_t> png = pm::EncodePNG(rows.data(), kWidth, kHeight);
    const std::optional<pm::PNGImage> image = pm::ReadPNG(png.data(), png.size());
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, kWidth);
    ASSERT_EQ(image->height, kHeight);
    // PNG is lossless, so encoding and reading back must give exactly the same pixels and no
    // tolerance is needed.
    EXPECT_EQ(image->pixels, rows);
    // The file name is fixed, so each run replaces the picture of the run before. TearDown does
    // not delete it, which leaves it there to be looked at.
    const std::string path =
        (std::filesystem::temp_directory_path() / "options_after_change.png").string();
    EXPECT_TRUE(pm::WritePNG(path, rows.data(), kWidth, kHeight));
}

// A preset chosen on the screen: the preset box and the rows the preset changes (the shadows
// box here) show the new entries, nothing else of the screen changes, and the picture is the one
// of a user whose settings are that preset.
TEST_F(OptionsPictureTest, APresetChangeShowsThePresetAndItsRows)
{
    const auto storePreset = [](size_t preset)
    {
        for (const GraphicsSettingSpec& setting : OptionsTable::GraphicsSettings())
        {
            SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey(setting.key),
                                                setting.presets[preset]);
        }
        // Stored after the loop, so this value stands even if the table has a column for the same
        // key. Preset 0 gets 0 and any other preset gets 2, the level soft particles need to stay
        // on.
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("PostProcessing"),
                                            preset == 0 ? 0 : 2);
    };
    storePreset(0);
    NullSounds sink([this] { return m_movie.get(); });
    OptionsSettings settings(sink, OptionsSettings::Environment{});
    settings.PopulateOptionControls();
    ASSERT_EQ(settings.GetSelection(OptionsTable::kGraphicsPresetDropDown), 0);
    Draw();
    // A copy, because the next Draw replaces the frame this would otherwise point into.
    const std::vector<uint32_t> before(m_frame->pixels.begin(), m_frame->pixels.end());
    EXPECT_GT(LabelPixelsInTheBox(), 30);

    // Takes the path of a user's choice: the logic moves the preset's rows itself, and nothing is
    // written to the store by the test here.
    settings.OnSelectDropDownItem(OptionsTable::kGraphicsPresetDropDown, 3);
    ASSERT_EQ(settings.GetSelection(OptionsTable::kGraphicsPresetDropDown), 3);
    ASSERT_EQ(settings.GetSelectedValue(12), 3);  // shadows: the highest entry
    Draw();
    const std::vector<uint32_t> after(m_frame->pixels.begin(), m_frame->pixels.end());
    EXPECT_GT(LabelPixelsInTheBox(), 30);
    EXPECT_TRUE(Near(At(kBoxLeft + 4, kBoxTop + 4), kDropDownFill, 2))
        << std::hex << At(kBoxLeft + 4, kBoxTop + 4);
    // Unlike in the test above, the two boxes are counted apart, so the preset text and the
    // shadows row each have to change on their own.
    int changedInPresetBox = 0;
    int changedInShadowsBox = 0;
    int changedElsewhere = 0;
    for (int32_t y = 0; y < kHeight; ++y)
    {
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const size_t at = static_cast<size_t>(kHeight - 1 - y) * kWidth + x;
            if (after[at] == before[at])
            {
                continue;
            }
            const bool inPresetBox =
                x >= kBoxLeft && x < kBoxRight && y >= kBoxTop && y < kBoxBottom;
            const bool inShadowsBox = x >= 392 && x < 632 && y >= 340 && y < 380;
            ++(inPresetBox ? changedInPresetBox
                           : (inShadowsBox ? changedInShadowsBox : changedElsewhere));
        }
    }
    EXPECT_GT(changedInPresetBox, 0);
    EXPECT_GT(changedInShadowsBox, 0);
    EXPECT_EQ(changedElsewhere, 0);

    // The same screen filled from settings that are preset 3.
    storePreset(3);
    // A second logic object on the same movie. Filling it from the store sets the controls again,
    // so the next picture shows the stored route instead of the chosen one.
    OptionsSettings stored(sink, OptionsSettings::Environment{});
    stored.PopulateOptionControls();
    ASSERT_EQ(stored.GetSelection(OptionsTable::kGraphicsPresetDropDown), 3);
    Draw();
    // Exact equality, since both pictures come from the same movie at the same size. The
    // three-iterator form reads as many pixels from the frame as `after` holds, so the sizes must
    // agree.
    EXPECT_TRUE(std::equal(after.begin(), after.end(), m_frame->pixels.begin()));

    // Built from `after`, the picture taken right after the choice on the screen, and not from the
    // frame drawn last.
    std::vector<uint32_t> rows(after.size());
    for (int32_t y = 0; y < kHeight; ++y)
    {
        std::copy_n(after.begin() + static_cast<ptrdiff_t>(kHeight - 1 - y) * kWidth, kWidth,
                    rows.begin() + static_cast<ptrdiff_t>(y) * kWidth);
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / "options_after_preset.png").string();
    EXPECT_TRUE(pm::WritePNG(path, rows.data(), kWidth, kHeight));
    const std::vector<uint8_t> png = pm::EncodePNG(rows.data(), kWidth, kHeight);
    const std::optional<pm::PNGImage> image = pm::ReadPNG(png.data(), png.size());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->pixels, rows);
}
}  // namespace
