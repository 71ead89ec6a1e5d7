// The picture of rendershot's "ui" scene: runs the tool and checks the written PNG at the
// places the scene puts things.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "rendershot/rendershotscene.h"
#include "rendershotrun.h"

namespace
{
using rendershot::Rect;
using testsupport::Near;

// The colour times a modulating vertex colour, as the UI shader multiplies them.
uint32_t Modulate(uint32_t colour, uint32_t by)
{
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const double product = ((colour >> shift) & 0xFF) * ((by >> shift) & 0xFF) / 255.0;
        result |= static_cast<uint32_t>(std::lround(product)) << shift;
    }
    return result;
}

// The stamp's blend of an opaque colour over the frame: each channel times 255 over 256.
uint32_t Stamped(uint32_t colour)
{
    return Modulate(colour, 0xFFFEFEFEu);
}

// The tool runs once for all the checks below.
class RendershotPictureTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new testsupport::TempFolder();
        s_printed =
            new std::string(testsupport::RunRendershot("ui", s_folder->File("render_ui.png")));
        s_picture = new std::optional<pm::PNGImage>(
            testsupport::ReadPicture(s_folder->File("render_ui.png")));
    }
    static void TearDownTestSuite()
    {
        delete s_picture;
        delete s_printed;
        delete s_folder;
    }
    void SetUp() override
    {
        const std::string& printed = *s_printed;
        if (printed.find("render: skipped") != std::string::npos)
        {
            GTEST_SKIP() << printed;
        }
        ASSERT_NE(printed.find("render: SCREEN:render_ui.png 1280 x 720 on "), std::string::npos)
            << printed;
        ASSERT_NE(printed.find(", 4 textures, 12 quads, 1 ribbon, 1 pack page\n"),
                  std::string::npos)
            << printed;
        ASSERT_TRUE(s_picture->has_value());
        ASSERT_EQ((*s_picture)->width, rendershot::kWidth);
        ASSERT_EQ((*s_picture)->height, rendershot::kHeight);
    }
    static uint32_t At(double x, double y)
    {
        const pm::PNGImage& picture = **s_picture;
        const auto column = static_cast<int32_t>(x);
        const auto row = static_cast<int32_t>(y);
        return picture.pixels[static_cast<size_t>(row) * picture.width + column];
    }

    static inline testsupport::TempFolder* s_folder = nullptr;
    static inline std::string* s_printed = nullptr;
    static inline std::optional<pm::PNGImage>* s_picture = nullptr;
};

TEST_F(RendershotPictureTest, QuadsShowTheirTexturesModulated)
{
    for (int32_t i = 0; i < rendershot::kQuadCount; ++i)
    {
        const Rect r = rendershot::QuadRect(i);
        const uint32_t expected =
            Modulate(rendershot::kQuadInsideColours[i % 4], rendershot::QuadVertexColour(i));
        EXPECT_TRUE(Near(At(r.CentreX(), r.CentreY()), expected))
            << "quad " << i << std::hex << ": 0x" << At(r.CentreX(), r.CentreY()) << " not 0x"
            << expected;
        // the texture's white border along the quad's edge, the clear colour outside it
        EXPECT_TRUE(Near(At(r.x + 2, r.CentreY()), rendershot::QuadVertexColour(i), 3))
            << "quad " << i;
        EXPECT_TRUE(Near(At(r.x - 3, r.CentreY()), rendershot::kClearColour)) << "quad " << i;
    }
}

// Across the middle of each segment: the ribbon's texture inside its band, the clear colour
// just beside it.
TEST_F(RendershotPictureTest, RibbonCoversItsBand)
{
    const auto& points = rendershot::kRibbonPoints;
    const double half = static_cast<double>(rendershot::kRibbonWidth) / 2.0;
    for (size_t s = 0; s + 1 < points.size(); ++s)
    {
        const double x0 = points[s][0];
        const double z0 = points[s][1];
        const double dx = static_cast<double>(points[s + 1][0]) - x0;
        const double dz = static_cast<double>(points[s + 1][1]) - z0;
        const double length = std::sqrt(dx * dx + dz * dz);
        const double nx = -dz / length;
        const double nz = dx / length;
        for (double t : {0.3, 0.5, 0.7})
        {
            const double cx = x0 + t * dx;
            const double cz = z0 + t * dz;
            for (double side : {-1.0, 1.0})
            {
                const double inside = side * (half - 5.0);
                const double outside = side * (half + 6.0);
                EXPECT_TRUE(Near(At(cx + nx * inside, cz + nz * inside), rendershot::kRibbonColour))
                    << "segment " << s << " at " << t;
                EXPECT_TRUE(
                    Near(At(cx + nx * outside, cz + nz * outside), rendershot::kClearColour))
                    << "segment " << s << " at " << t;
            }
        }
    }
}

// The stamp in the top-right corner: its plate, its border and its amber band.
TEST_F(RendershotPictureTest, StampTopRight)
{
    const int32_t left = rendershot::kWidth - rendershot::kPlugWidth;
    EXPECT_TRUE(Near(At(left + 64, 15), Stamped(0xFFF0C030u)));
    EXPECT_TRUE(Near(At(left + 4, 6), Stamped(0xFF1E3C78u)));
    EXPECT_TRUE(Near(At(left, 20), Stamped(0xFFFFFFFFu)));
    EXPECT_TRUE(Near(At(rendershot::kWidth - 1, 0), Stamped(0xFFFFFFFFu)));
    EXPECT_TRUE(Near(At(left - 2, 15), rendershot::kClearColour));
    EXPECT_TRUE(Near(At(left + 64, rendershot::kPlugHeight + 2), rendershot::kClearColour));
}

// Each fragment's place in the page (as the tool printed it) shows its colour, and the four
// places are four different quarters of the page.
TEST_F(RendershotPictureTest, PageFragmentsInPlace)
{
    std::istringstream lines(*s_printed);
    std::string line;
    std::vector<std::array<double, 4>> places(4);
    int found = 0;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string word, name;
        size_t index = 0;
        std::array<double, 4> uv{};
        if (fields >> word >> index >> name >> uv[0] >> uv[1] >> uv[2] >> uv[3] &&
            word == "fragment" && index < places.size() &&
            name == rendershot::kFragmentTextures[index])
        {
            places[index] = uv;
            ++found;
        }
    }
    ASSERT_EQ(found, 4) << *s_printed;
    const Rect page = rendershot::kPageRect;
    std::array<bool, 4> quarters{};
    for (size_t i = 0; i < places.size(); ++i)
    {
        const auto& [u, v, du, dv] = places[i];
        EXPECT_NEAR(du, 0.5, 1e-3) << i;
        EXPECT_NEAR(dv, 0.5, 1e-3) << i;
        const double x = page.x + (u + du / 2) * page.width;
        const double y = page.y + (v + dv / 2) * page.height;
        EXPECT_TRUE(Near(At(x, y), rendershot::kFragmentColours[i]))
            << "fragment " << i << std::hex << ": 0x" << At(x, y);
        const int quarter = (u >= 0.5 ? 1 : 0) + (v >= 0.5 ? 2 : 0);
        EXPECT_FALSE(quarters[quarter]) << "fragment " << i;
        quarters[quarter] = true;
    }
    EXPECT_TRUE(Near(At(page.x - 3, page.CentreY()), rendershot::kClearColour));
}
}  // namespace
