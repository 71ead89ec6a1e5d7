// The main menu on the GL device (llvmpipe), 1024 x 768, as the front end shows it: its
// description loaded by the movie loader into the form manager, a frame drawn and read back
// and written as a PNG. Skipped with the reason when there is no EGL device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/prismel/pngfile.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/mainmenuform.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/scaleform/sfmoviemanager.h"
#include "shared/network/internal/interfaces/newsrecords.h"
#include "support/uipicture.h"

namespace
{
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
// The colours and places of the menu's description, and the backdrop it shows over.
constexpr uint32_t kScreenBackdrop = 0xFF1C2430u;
constexpr uint32_t kTickerBand = 0xFF0E1C2Eu;
constexpr uint32_t kVersionBox = 0xFF2A3644u;
constexpr int32_t kTickerTop = 736;
constexpr int32_t kTickerBottom = 764;
constexpr int32_t kVersionLeft = 24;
constexpr int32_t kVersionTop = 700;
constexpr int32_t kVersionWidth = 200;
constexpr int32_t kVersionHeight = 24;

using testsupport::Extent;
using testsupport::Near;

class MainMenuPictureTest : public testsupport::UIPictureTest
{
protected:
    MainMenuPictureTest() : UIPictureTest({"mainmenupicture-data", "0", 0xFF808080u}) {}

    void SetUp() override
    {
        UIPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
        {
            return;
        }
        forms = new FormManager();
        ASSERT_TRUE(forms->HasMovieView());
        SFMovieManager::Instance()->AddMovie(forms, FormScreenMovie::kLayer);
        forms->SetStartScreen(MainMenuForm::kFormId);
        TransitionToScreen(MainMenuForm::kFormId);
        menu = dynamic_cast<MainMenuForm*>(forms->FindForm(MainMenuForm::kFormId));
        ASSERT_NE(menu, nullptr);
    }

    // Bright pixels (the texts' light colours) inside a box.
    int64_t TextPixels(int32_t left, int32_t top, int32_t right, int32_t bottom) const
    {
        int64_t count = 0;
        for (int32_t y = top; y < bottom; ++y)
        {
            for (int32_t x = left; x < right; ++x)
            {
                const uint32_t pixel = At(x, y);
                count += ((pixel >> 16) & 0xFFu) > 0x90u && ((pixel >> 8) & 0xFFu) > 0x90u ? 1 : 0;
            }
        }
        return count;
    }

    FormManager* forms = nullptr;  // the movie manager owns it
    MainMenuForm* menu = nullptr;
};

// Once the announcements give ticker lines the ticker band holds their text; the version line
// stands in its own box, which is not the backdrop, with its text in it. The picture is written
// as a PNG and read back.
TEST_F(MainMenuPictureTest, TheTickerBandHoldsTextAndTheVersionLineHasItsBox)
{
    menu->SetAnnouncementSource([](std::vector<Net::NewsItem>&) { return false; });
    DrawFrame();
    EXPECT_EQ(TextPixels(0, kTickerTop, kWidth, kTickerBottom), 0) << "no ticker yet";

    menu->SetAnnouncementSource(
        [](std::vector<Net::NewsItem>& items)
        {
            items.resize(2);
            items[0].kind = Net::NewsItem::kScrolling;
            items[0].description = u"Season two begins on the ash fields";
            items[1].kind = Net::NewsItem::kScrolling;
            items[1].description = u"Servers rest on Tuesday";
            return true;
        });
    DrawFrame();  // the menu's update reads the announcements and shows the ticker
    DrawFrame();
    ASSERT_TRUE(menu->IsTickerShown());

    // The band spans the window's width at the bottom and holds text.
    const Extent band = ExtentOf(kTickerBand, 6);
    EXPECT_EQ(band.left, 0);
    EXPECT_EQ(band.right, kWidth - 1);
    EXPECT_EQ(band.top, kTickerTop);
    EXPECT_EQ(band.bottom, kTickerBottom - 1);
    EXPECT_GT(TextPixels(0, kTickerTop, kWidth, kTickerBottom), 300);
    EXPECT_TRUE(Near(At(4, kTickerTop + 2), kTickerBand, 6));

    // The version line's box: its own colour, not the backdrop, the backdrop around it, and
    // the version's text inside.
    const int32_t right = kVersionLeft + kVersionWidth;
    const int32_t bottom = kVersionTop + kVersionHeight;
    for (const auto& [x, y] :
         {std::pair{kVersionLeft + 2, kVersionTop + 2}, std::pair{right - 3, kVersionTop + 2},
          std::pair{kVersionLeft + 2, bottom - 3}})
    {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_TRUE(Near(At(x, y), kVersionBox, 6)) << std::hex << At(x, y);
        EXPECT_FALSE(Near(At(x, y), kScreenBackdrop, 6));
    }
    EXPECT_TRUE(Near(At(kVersionLeft - 4, kVersionTop + 4), kScreenBackdrop, 6));
    EXPECT_TRUE(Near(At(right + 4, kVersionTop + 4), kScreenBackdrop, 6));
    EXPECT_GT(TextPixels(kVersionLeft, kVersionTop, right, bottom), 20);

    std::vector<uint32_t> rows(frame->pixels.size());
    for (int32_t y = 0; y < kHeight; ++y)
    {
        std::copy_n(frame->pixels.begin() + static_cast<ptrdiff_t>(kHeight - 1 - y) * kWidth,
                    kWidth, rows.begin() + static_cast<ptrdiff_t>(y) * kWidth);
    }
    const std::vector<uint8_t> png = pm::EncodePNG(rows.data(), kWidth, kHeight);
    const std::optional<pm::PNGImage> back = pm::ReadPNG(png.data(), png.size());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, kWidth);
    EXPECT_EQ(back->height, kHeight);
    EXPECT_TRUE(
        pm::WritePNG((std::filesystem::temp_directory_path() / "main_menu_ticker.png").string(),
                     rows.data(), kWidth, kHeight));
}
}  // namespace
