// The match chat on the GL device (llvmpipe), 1600 x 1200 (the chat's own scale): the chat's
// movie loaded through the movie loader shows no line until one is received; a received line
// is drawn at the bottom of the message area, its name in amber left of its text in white, and
// the next line pushes it up by one line. Skipped with the reason when there is no EGL device.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/ingamechatpanelmp.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/gfx.h"
#include "support/uipicture.h"

namespace
{
constexpr uint32_t kClear = 0xFF808080u;
constexpr uint32_t kMessages = 0x80101820u;  // chat_panel_mp.uid: the message area
constexpr uint32_t kName = 0xFFE8C060u;      // a line's name
constexpr uint32_t kText = 0xFFF2F2F2u;      // a line's text

class ChatPictureTest : public testsupport::UIPictureTest
{
protected:
    ChatPictureTest() : UIPictureTest({"chatpicture-data", "2", kClear})
    {
        width = 1600;
        height = 1200;
        ResetHUDScaleForTest();
    }
    void TearDown() override
    {
        UIPictureTest::TearDown();
        ClearPanelMovieID(InGameChatPanelMP::kPanelSlot);
    }

    void Add(InGameChatPanelMP& panel, const char16_t* name, const char16_t* text, double kind)
    {
        const GFxValue args[3] = {GFxValue::MakeStringW(name), GFxValue::MakeStringW(text),
                                  GFxValue::MakeNumber(kind)};
        const GFxPtr<GFxMovieView> view(panel.GetMovieView());  // a reference of our own
        view->Invoke("Receive_AddMessage", nullptr, args, 3);
    }

    // The bands of rows inside `box` that hold pixels near `colour`, top first, with the
    // extent of those pixels.
    std::vector<testsupport::Extent> Bands(uint32_t colour, const testsupport::Extent& box) const
    {
        std::vector<testsupport::Extent> bands;
        bool inBand = false;
        for (int32_t y = box.top; y <= box.bottom; ++y)
        {
            bool hit = false;
            for (int32_t x = box.left; x <= box.right; ++x)
            {
                if (!testsupport::Near(At(x, y), colour, 24))
                {
                    continue;
                }
                if (!inBand)
                {
                    bands.emplace_back();
                    inBand = true;
                }
                testsupport::Extent& band = bands.back();
                band.left = std::min(band.left, x);
                band.top = std::min(band.top, y);
                band.right = std::max(band.right, x);
                band.bottom = std::max(band.bottom, y);
                ++band.count;
                hit = true;
            }
            // A line's glyphs may leave a row or two empty between their parts.
            inBand = hit || (inBand && y - bands.back().bottom < 4);
        }
        return bands;
    }
};

TEST_F(ChatPictureTest, AReceivedLineIsDrawnAtTheBottomAndTheNextPushesItUp)
{
    SFMovieManager& manager = *SFMovieManager::Instance();
    auto* panel = new InGameChatPanelMP(false);
    ASSERT_TRUE(panel->HasMovieView());
    manager.AddMovie(panel, InGameChatPanelMP::kLayer);
    manager.ProcessRequestQueue();
    SFWidget* chat = panel->FindWidget(InGameChatPanelMP::kChatPath);
    ASSERT_NE(chat, nullptr);
    chat->SetVisible(true);  // as the chat's binding shows it
    DrawFrame();
    const testsupport::Extent box = ExtentOf(OverClear(kMessages), 3);
    ASSERT_GT(box.count, 0) << "the message area is drawn";
    EXPECT_LT(box.left, width / 4) << "at the left";
    EXPECT_GT(box.top, height / 2) << "at the bottom";
    EXPECT_TRUE(Bands(kName, box).empty());
    EXPECT_TRUE(Bands(kText, box).empty());

    Add(*panel, u"Ana:", u"<b>hold the bridge</b>", 0);
    DrawFrame();
    const std::vector<testsupport::Extent> names = Bands(kName, box);
    const std::vector<testsupport::Extent> texts = Bands(kText, box);
    ASSERT_EQ(names.size(), 1u);
    ASSERT_EQ(texts.size(), 1u);
    // The bottom line of eight: below seven eighths of the area, the text right of the name
    // on the same row, and long enough for the markup shown as characters.
    EXPECT_GT(names[0].top, box.top + (box.bottom - box.top) * 3 / 4);
    EXPECT_LT(names[0].right, texts[0].left);
    EXPECT_LT(texts[0].top, names[0].bottom);
    EXPECT_LT(names[0].top, texts[0].bottom);
    EXPECT_GT(texts[0].right - texts[0].left, 150) << "the tags are drawn as text";

    Add(*panel, u"Bo (team):", u"on my way", 3);
    DrawFrame();
    const std::vector<testsupport::Extent> moved = Bands(kName, box);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_NEAR(moved[0].top, names[0].top - 26, 2) << "one line up";
    EXPECT_NEAR(moved[1].top, names[0].top, 2) << "the newest at the bottom";
    EXPECT_EQ(Bands(kText, box).size(), 2u);
}
}  // namespace
