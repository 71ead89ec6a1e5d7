// The licence box's picture on the GL device (llvmpipe), 1024 x 768: the sample movie read by
// the movie loader, given the agreement by the start-up's calls, drawn by the UI renderer and
// read back. Skipped with the reason when there is no EGL device.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/filesystem/filepath.h"
#include "engine/platform/window.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/scaleform/sffontglue.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfrenderer.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/userinterfaceproxies/renderproxy.h"
#include "support/uipicture.h"

namespace
{
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr uint32_t kClearColour = 0xFF202020u;
constexpr const char* kDataSource = "licencepicture-data";

// The box's colours and places, as its description gives them (stage = window).
constexpr uint32_t kBoxFill = 0xFF20303Cu;
constexpr uint32_t kAcceptUp = 0xFF2F8F50u;
constexpr uint32_t kTextColour = 0xFFD8E0E8u;
constexpr int32_t kBoxLeft = 112;
constexpr int32_t kBoxTop = 64;
constexpr int32_t kBoxRight = 912;
constexpr int32_t kBoxBottom = 704;
constexpr int32_t kTextLeft = kBoxLeft + 32;
constexpr int32_t kTextTop = kBoxTop + 72;
constexpr int32_t kTextRight = kTextLeft + 736;
constexpr int32_t kTextBottom = kTextTop + 472;

using testsupport::Near;

class LicenceBoxPictureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kDataSource, AFL2_SAMPLE_DATA, 0));
        // The box lays itself out on the window when it shows.
        Plat::Window::SetClientSize(kWidth, kHeight);
        AFL2_REQUIRE_GL_THREADS("2", kWidth, kHeight);
        RenderProxy::Init();
        ASSERT_TRUE(testsupport::CreateDescriptionLoader(m_glyphs, m_renderer));
        m_view = testsupport::OpenWholeFrameView("ui/movies/front_end/eula_box", kWidth, kHeight);
        ASSERT_TRUE(m_view) << "ui/movies/front_end/eula_box";
    }
    void TearDown() override
    {
        m_view.Reset();
        SFMovieLoader::Destroy();
        m_renderer.Reset();
        m_glyphs.Reset();
        if (pm::Device::Instance() != nullptr)
        {
            RenderProxy::Shutdown();
            pm::Device::Shutdown();
        }
        fs::FilePath::RemoveAlias("DATA", kDataSource);
    }

    void Draw()
    {
        testsupport::DrawViewFrame(*m_view, kClearColour, kWidth, kHeight, m_frame, false);
    }
    // The pixel at (x, y), y downwards.
    uint32_t At(int32_t x, int32_t y) const { return testsupport::PixelAt(*m_frame, x, y); }

public:
    void OnAccept(const char*) {}

protected:
    GFxPtr<SFFontGlue> m_glyphs;
    GFxPtr<SFRenderer> m_renderer;
    GFxPtr<GFxMovieView> m_view;
    std::unique_ptr<pm::Device::FrameGrab> m_frame;
};

TEST_F(LicenceBoxPictureTest, TheAgreementShowsItsTextInsideTheBoxAndTheAcceptButton)
{
    LicenceAgreementBox box(m_view.Get(),
                            fastdelegate::MakeDelegate(this, &LicenceBoxPictureTest::OnAccept));
    Draw();
    // Hidden until the start-up shows it.
    EXPECT_TRUE(Near(At(120, 690), kClearColour, 2)) << std::hex << At(120, 690);

    box.ShowAgreement(
        u"Licence agreement of the sample build.\n"
        u"You may run this build to develop and test the game.\n"
        u"WWWWWWWW MMMMMMMM");
    box.Update(1.0f / 30.0f);
    Draw();
    EXPECT_TRUE(Near(At(120, 690), kBoxFill, 2)) << std::hex << At(120, 690);
    EXPECT_TRUE(Near(At(kBoxLeft + 310, kBoxTop + 570), kAcceptUp, 2))
        << std::hex << At(kBoxLeft + 310, kBoxTop + 570);
    EXPECT_TRUE(Near(At(40, 40), kClearColour, 2)) << std::hex << At(40, 40);

    // The text's pixels lie in its field, none outside the box.
    int inside = 0;
    int outside = 0;
    for (int32_t y = 0; y < kHeight; ++y)
    {
        for (int32_t x = 0; x < kWidth; ++x)
        {
            if (!Near(At(x, y), kTextColour, 24))
            {
                continue;
            }
            const bool inText =
                x >= kTextLeft && x < kTextRight && y >= kTextTop && y < kTextBottom;
            const bool inBox = x >= kBoxLeft && x < kBoxRight && y >= kBoxTop && y < kBoxBottom;
            inside += inText ? 1 : 0;
            outside += inBox ? 0 : 1;
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);

    box.HideAgreement();
    box.Update(1.0f / 30.0f);
    Draw();
    EXPECT_TRUE(Near(At(120, 690), kClearColour, 2)) << std::hex << At(120, 690);
}
}  // namespace
